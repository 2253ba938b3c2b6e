#include "app/IdleTrim.h"

#include "FakeParts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

class CountingDesktop : public qv::test::FakeDesktop {
public:
    void ReleaseIdleMemory() override { ++releases; }
    int releases = 0;
};

// Runs the event loop, waiting for events as the program's loop does, until done() holds; false
// when it never did.
bool runUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(30000);
    QTimer guard; // wakes the loop once the time is up
    guard.setSingleShot(true);
    guard.start(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Some work in the loop: a call that comes through it.
void work(const std::function<void()>& what = [] {}) {
    QTimer::singleShot(0, what);
}

// Grows the heap by about 32 MB of touched blocks and frees them; pin, allocated after them,
// stays, so that the heap's end cannot shrink back on its own.
void churn(std::unique_ptr<char[]>& pin) {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 512; ++i) {
        blocks.emplace_back(new char[64 * 1024]);
        std::memset(blocks.back().get(), i, 64 * 1024);
    }
    pin.reset(new char[64 * 1024]);
}

} // namespace

TEST(IdleTrim, AQuietMomentAfterWorkReleasesAndTrimsOnlyWhatGrew) {
    CountingDesktop desktop;
    qv::app::setDesktop(&desktop);
    qv::app::IdleTrim trim(nullptr, 10);

    work();
    ASSERT_TRUE(runUntil([&] { return desktop.releases == 1; }));
    EXPECT_EQ(trim.trims(), 1); // the first quiet moment finds the whole process grown

    // Its own wake-up is no work: nothing more comes until something else happens. A later
    // timer, many quiet intervals on, still finds one release.
    bool later = false;
    int releasesThen = -1;
    QTimer::singleShot(200, [&] {
        later = true;
        releasesThen = desktop.releases;
    });
    ASSERT_TRUE(runUntil([&] { return later; }));
    EXPECT_EQ(releasesThen, 1);
    // That timer was work: another quiet moment, with nothing grown to trim.
    ASSERT_TRUE(runUntil([&] { return desktop.releases == 2; }));
    EXPECT_EQ(trim.trims(), 1);

    std::unique_ptr<char[]> pin;
    work([&] { churn(pin); });
    ASSERT_TRUE(runUntil([&] { return desktop.releases == 3; }));
    EXPECT_EQ(trim.trims(), 2);
    qv::app::setDesktop(nullptr);
}
