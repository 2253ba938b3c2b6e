// The program as a user starts it: real processes on a real X server.
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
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

} // namespace
