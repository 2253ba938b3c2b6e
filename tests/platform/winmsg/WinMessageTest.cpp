/*
 * Checks how posted messages travel, how the modal flag is guarded and how the process's end
 * signals are turned into Qt signals. In the message tests a hook and a target append to one log,
 * so the order of its entries shows who saw a message first and with which values. The notifier
 * tests send the process real signals or change its signal dispositions, which are shared by the
 * whole process, so they also check what is in force once the notifier is gone.
 */
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/ModalDialog.h"
#include "platform/winmsg/SessionEndNotifier.h"
#include "platform/winmsg/WinMessage.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

struct Seen {
    // Either "target", or "hook:" with the addressee the hook saw; "hook:?" would mean a receiver
    // the test did not expect.
    QString who;
    unsigned message;
    qintptr lParam;
    QThread* thread;
};

class Target : public QObject {
public:
    explicit Target(std::vector<Seen>* log) : m_log(log) {}
    bool event(QEvent* e) override {
        // Other events go to QObject, because the cast below is valid only for the message event
        // type.
        if (e->type() != qv::WinMessageEvent::eventType())
            return QObject::event(e);
        const qv::Message& m = static_cast<qv::WinMessageEvent*>(e)->message();
        m_log->push_back({QStringLiteral("target"), m.message, m.lParam, QThread::currentThread()});
        return true;
    }

private:
    std::vector<Seen>* m_log;
};

std::unique_ptr<qv::ApplicationHook> recordingHook(std::vector<Seen>* log, QObject* target) {
    return std::make_unique<qv::ApplicationHook>([log, target](qv::Message& m, bool& handled) {
        // The entry is logged before the rewrite below, so the log shows the hook the original
        // lParam (5) and the target the changed one (99).
        log->push_back({m.target == qApp     ? QStringLiteral("hook:app")
                        : m.target == target ? QStringLiteral("hook:target")
                                             : QStringLiteral("hook:?"),
                        m.message, m.lParam, QThread::currentThread()});
        if (m.message == WM_HOTKEY)
            handled = true; // consumed: the target never sees it
        if (m.message == WM_DESKTOP_CLICK)
            m.lParam = 99; // the target gets the hook's rewrite
    });
}

TEST(WinMessage, HookSeesEveryMessageFirstAndConsumesHandledOnes) {
    std::vector<Seen> log;
    Target target(&log);
    // Declared last and so destroyed first: the hook holds raw pointers to the log and the target.
    auto hook = recordingHook(&log, &target);

    qv::postMessage(&target, WM_GRID_EDIT, 1, 2);
    qv::postMessage(&target, WM_HOTKEY, 0, 3);
    qv::postMessage(qApp, WM_ACTIVATE_INSTANCE, 0, 4);
    qv::postMessage(&target, WM_DESKTOP_CLICK, 0, 5);
    QCoreApplication::processEvents();

    // Four messages give six entries: 3 is consumed by the hook, and 4 goes to qApp, which has no
    // recorder of its own.
    const std::vector<std::pair<QString, qintptr>> expected = {
        {"hook:target", 2}, {"target", 2}, {"hook:target", 3}, {"hook:app", 4}, {"hook:target", 5}, {"target", 99}};
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log[i].who, expected[i].first) << i;
        EXPECT_EQ(log[i].lParam, expected[i].second) << i;
    }

    // Once the hook is gone, messages go straight to their target.
    hook.reset();
    log.clear();
    // The same message that the hook consumed above now has to reach the target.
    qv::postMessage(&target, WM_HOTKEY, 0, 6);
    QCoreApplication::processEvents();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].who, "target");
}

TEST(WinMessage, MessagesPostedFromWorkerThreadsArriveOnTheGuiThread) {
    std::vector<Seen> log;
    Target target(&log);
    auto hook = recordingHook(&log, &target);
    std::unique_ptr<QThread> worker(QThread::create([&target] {
        for (int i = 0; i < 50; ++i)
            qv::postMessage(&target, WM_GRID_EDIT, 0, i);
    }));
    worker->start();
    // This wait blocks the GUI thread until all 50 posts are made; the log is then filled while
    // waitFor runs.
    ASSERT_TRUE(worker->wait(10000));
    ASSERT_TRUE(qv::test::waitFor([&] { return log.size() == 100; }));
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].thread, QThread::currentThread()) << i;
        // Each message leaves two neighbouring entries, the hook's and the target's, so entries 6
        // and 7 both carry lParam 3.
        EXPECT_EQ(log[i].lParam, qintptr(i / 2)) << "posting order kept";
    }
}

TEST(ModalDialogGuard, RaisesOnlyWhenClearAndLowersOnlyWhatItRaised) {
    // The flag is global, so the test needs it clear at the start and clears it again at its end.
    ASSERT_FALSE(ModalDialogActive);
    {
        qv::ModalDialogGuard outer;
        EXPECT_TRUE(outer.raised());
        {
            qv::ModalDialogGuard inner;
            EXPECT_FALSE(inner.raised());
        }
        EXPECT_TRUE(ModalDialogActive) << "an inner guard lowered the outer one's flag";
    }
    EXPECT_FALSE(ModalDialogActive);

    ModalDialogActive = true; // raised by someone else
    { qv::ModalDialogGuard guard; }
    EXPECT_TRUE(ModalDialogActive);
    ModalDialogActive = false;
}

TEST(SessionEndNotifier, EachEndSignalBecomesAQueuedSignalAndTheOldHandlerComesBack) {
    // The session's end, Ctrl+C and a closed terminal.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        int endings = 0;
        {
            qv::SessionEndNotifier notifier;
            ASSERT_TRUE(notifier.isActive());
            QObject::connect(&notifier, &qv::SessionEndNotifier::sessionEnding, [&] { ++endings; });
            ASSERT_EQ(::kill(::getpid(), signal), 0);
            // The count must still be 0 straight after the kill; it rises only while waitFor runs.
            EXPECT_EQ(endings, 0) << "must not be emitted from inside the signal handler";
            ASSERT_TRUE(qv::test::waitFor([&] { return endings > 0; }));
        }
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        // Expects the default action, so the signal must have had that action when the notifier
        // was made.
        EXPECT_EQ(current.sa_handler, SIG_DFL);
    }
}

TEST(SessionEndNotifier, AStartUnderNohupKeepsIgnoringTheTerminalButNotTheSession) {
    const auto disposition = [](int signal) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        return current.sa_handler;
    };
    // Ignored dispositions are inherited by a started program; setting them here stands for such a
    // start.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_IGN);
    {
        qv::SessionEndNotifier notifier;
        ASSERT_TRUE(notifier.isActive());
        EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
        EXPECT_EQ(disposition(SIGINT), SIG_IGN);
        EXPECT_NE(disposition(SIGTERM), SIG_IGN) << "the session could not end the program";
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // SIGTERM, which the notifier had taken over, must be ignored again too. The default is
        // then put back for the tests that follow.
        EXPECT_EQ(disposition(signal), SIG_IGN) << ::strsignal(signal);
        ::signal(signal, SIG_DFL);
    }
}

TEST(SessionEndNotifier, AWriteToAClosedPipeFailsInsteadOfEndingTheProcess) {
    // Remembered rather than assumed to be the default, as the test runner may have set its own.
    struct sigaction before {};
    ::sigaction(SIGPIPE, nullptr, &before);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]); // the reader is gone, as a terminal's pager after Ctrl+C
    {
        qv::SessionEndNotifier notifier;
        // Cleared so that EPIPE below can only come from this write. Under SIGPIPE's default
        // action the write would end the test process instead of returning -1.
        errno = 0;
        EXPECT_EQ(::write(fds[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
    }
    ::close(fds[1]);
    struct sigaction current {};
    ::sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, before.sa_handler);
}

} // namespace
