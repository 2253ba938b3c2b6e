// The program as a user starts it: real processes on a real X server.
#include "platform/desktop/X11Root.h"
#include "platform/registry/Registry.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "Accessibility.h"
#include "BackgroundSettings.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kChannel = QStringLiteral("PopupMenuControlsFrm (Quorvel)");

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(qv::test::kStateWaitMs);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool mainWindowVisible() {
    int code = 0;
    run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Quorvel$"}, &code);
    return code == 0;
}

// The root window's wallpaper pixmap as xprop shows it ("" when none is set). The X server keeps
// it between tests, so tests compare it before and after rather than expect it absent.
QString rootWallpaper() {
    const QString out = run(QStringLiteral("xprop"), {"-root", "_XROOTPMAP_ID"});
    return out.contains(QStringLiteral("_XROOTPMAP_ID(PIXMAP)")) ? out.trimmed() : QString();
}

// The picture the running copy has put on the root ("" while it has none). Its pixmap changes each
// time the calendar is composed again; the program's own mark stays until it hands the desktop back.
QString programsWallpaper() {
    const QString out = run(QStringLiteral("xprop"), {"-root", "_QUORVEL_WALLPAPER"});
    return out.contains(QLatin1Char('"')) ? out.trimmed() : QString();
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { env = std::make_unique<qv::test::TestEnvironment>(); }
    void TearDown() override {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(qv::test::kStateWaitMs);
            }
        }
    }

    QProcess* start(const QStringList& args = {}) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env->processEnvironment());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(qv::test::TestEnvironment::executable(), args);
        EXPECT_TRUE(p->waitForStarted(qv::test::kStateWaitMs));
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    bool listening() const { return QFileInfo::exists(qv::SingleInstance::socketPathFor(kChannel)); }

    static bool finished(QProcess* p, int timeoutMs = qv::test::kStateWaitMs) {
        return p->state() == QProcess::NotRunning || p->waitForFinished(timeoutMs);
    }

    QString dialogs() const { return qv::test::readTextFile(env->dialogLog()); }

    std::unique_ptr<qv::test::TestEnvironment> env;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(StartupTest, SecondStartActivatesTheFirstAndEnds) {
    qv::test::storeReturningUser(false);
    QProcess* first = start();
    ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }));
    QString wallpaperBefore;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(wallpaperBefore = programsWallpaper()).isEmpty(); }));
    EXPECT_FALSE(mainWindowVisible());

    // "/uninstall" changes nothing while another copy runs: it only activates it.
    QProcess* second = start({"/uninstall"});
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(qv::test::waitFor([] { return mainWindowVisible(); }));
    EXPECT_EQ(programsWallpaper(), wallpaperBefore);
    EXPECT_EQ(first->state(), QProcess::Running);

    // 8035 from another local process of the same user ends it.
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, qv::test::kStateWaitMs));
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(StartupTest, QuickStartsLeaveExactlyOneRunning) {
    qv::test::storeReturningUser(false);
    QList<QProcess*> started;
    for (int i = 0; i < 4; ++i)
        started.append(start());
    ASSERT_TRUE(qv::test::waitFor([&] {
        int running = 0;
        for (QProcess* p : started)
            running += p->state() == QProcess::Running;
        return running == 1;
    }));
    for (QProcess* p : started) {
        if (p->state() == QProcess::NotRunning) {
            EXPECT_EQ(p->exitCode(), 0);
        }
    }
    // The losers handed their activation to the winner.
    EXPECT_TRUE(qv::test::waitFor([] { return mainWindowVisible(); }));
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, qv::test::kStateWaitMs));
    for (QProcess* p : started)
        EXPECT_TRUE(finished(p));
}

TEST_F(StartupTest, UninstallIsExactAndCaseSensitive) {
    qv::test::storeReturningUser(false);
    QProcess* uninstall = start({"/uninstall"});
    ASSERT_TRUE(finished(uninstall));
    EXPECT_EQ(uninstall->exitCode(), 0);
    EXPECT_FALSE(listening());

    QProcess* capitals = start({"/UNINSTALL"});
    ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }));
    EXPECT_EQ(capitals->state(), QProcess::Running);
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, qv::test::kStateWaitMs));
    ASSERT_TRUE(finished(capitals));
}

TEST_F(StartupTest, MissingDatabaseEndsTheStartCleanly) {
    qv::test::storeReturningUser(true);
    ASSERT_TRUE(QFile::remove(env->programFolder() + "/calendar.qvd"));
    const QString wallpaperBefore = rootWallpaper();
    QProcess* p = start();
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p->exitCode(), 1); // the start failed, and the status says so
    EXPECT_TRUE(dialogs().contains("Database not found."));
    EXPECT_FALSE(dialogs().contains("OptionsFrm"));
    EXPECT_FALSE(mainWindowVisible());
    EXPECT_FALSE(listening());
    EXPECT_EQ(rootWallpaper(), wallpaperBefore);
}

TEST_F(StartupTest, FirstRunOpensTheOptionsOnceWhenTheMainWindowShows) {
    QProcess* p = start();
    ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }));
    EXPECT_TRUE(qv::test::waitFor([&] { return dialogs().contains("OptionsFrm"); }));
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, qv::test::kStateWaitMs));
    ASSERT_TRUE(finished(p));

    QFile::remove(env->dialogLog());
    QProcess* again = start();
    ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }));
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, qv::test::kStateWaitMs));
    ASSERT_TRUE(finished(again));
    EXPECT_FALSE(dialogs().contains("OptionsFrm"));
}

// A first start adopts what the desktop shows. A picture another program put up has no file to
// adopt: the calendar goes over the desktop colour, and the background stored is the None that
// shows, as on a bare X server; the Options dialog that the first start opens then takes a change
// and OK without a word of a missing file.
TEST(FirstStart, StoresTheBackgroundItShowsWhateverTheDesktopShowed) {
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    for (const bool pictureUp : {true, false}) {
        SCOPED_TRACE(pictureUp ? "a picture nobody names" : "the bare colour");
        qv::test::TestEnvironment env;
        std::string error;
        if (pictureUp) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(qRgb(120, 30, 160));
            ASSERT_TRUE(qv::x11::setRootPicture(reinterpret_cast<const uint32_t*>(picture.constBits()), picture.width(),
                                                picture.height(), "/elsewhere/holiday.png", 2, &error))
                << error;
            qv::x11::dropRootMarks(); // set by another program: no name of ours beside it
        } else {
            ASSERT_TRUE(qv::x11::clearRootPicture(0x203040, &error)) << error;
        }
        qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
        program.enableAccessibility();
        ASSERT_TRUE(program.start());
        // The first start opens the dialog once its wallpaper is up.
        ASSERT_FALSE(qv::test::waitForWindow(QStringLiteral("Options"), qv::test::kProgramWaitMs).isEmpty());
        const auto options = [&] { return qv::test::programWindow(bus, QStringLiteral("Options")); };
        ASSERT_TRUE(qv::test::waitFor([&] { return !options().isNull(); }))
            << qPrintable(qv::test::windowNames(bus).join('|'));
        EXPECT_EQ(qv::test::storedBackground().mode, 0);
        EXPECT_TRUE(options()
                        .findNamed(QStringLiteral("radio button"), QStringLiteral("None"))
                        .hasState(qv::test::AccessibleNode::Checked));

        ASSERT_TRUE(qv::test::clickNode(options, QStringLiteral("page tab"), QStringLiteral("General")));
        ASSERT_TRUE(
            qv::test::clickNode(options, QStringLiteral("check box"), QStringLiteral("Show splash screen at startup")));
        ASSERT_TRUE(qv::test::clickNode(options, QStringLiteral("push button"), QStringLiteral("OK")));
        const auto missingFile = [&] { return qv::test::windowWithLabel(bus, QStringLiteral("File not found. ()")); };
        // The form outlives its dialog: closed is no longer on screen.
        const auto closed = [] { return qv::test::windowsTitled(QStringLiteral("Options")).isEmpty(); };
        ASSERT_TRUE(qv::test::waitFor([&] { return closed() || !missingFile().isNull(); }));
        EXPECT_TRUE(missingFile().isNull());
        EXPECT_TRUE(closed());
        EXPECT_EQ(qv::test::storedBackground().mode, 0);
        qv::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options")));
        EXPECT_FALSE(reg.readBool(QStringLiteral("Splash"))); // OK saved the change
        program.process().kill();
        program.process().waitForFinished(qv::test::kStateWaitMs);
    }
    std::string error;
    qv::x11::clearRootPicture(0, &error); // the next test's desktop as a fresh server shows it
}

} // namespace
