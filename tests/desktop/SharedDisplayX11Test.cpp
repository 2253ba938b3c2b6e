// Two runs of the real program on one display, each with its own program folder, settings and
// runtime folder, as two sessions sharing a display have them: each keeps its calendar on the root
// when it has a reason to draw, neither redraws because the other did, and both live on.
#include "platform/core/Colors.h"
#include "platform/desktop/X11Input.h"
#include "platform/desktop/X11Root.h"

#include "BackgroundSettings.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace qv::test;

namespace {

// Every change of the root's picture, as another client of the display sees them.
class RootPictureChanges {
public:
    RootPictureChanges() {
        // xprop watches only a property whose name the server knows already.
        qv::x11::KeyGrabber::atom("_XROOTPMAP_ID");
        m_spy.setProcessChannelMode(QProcess::MergedChannels);
        // Line by line, as the changes come, not when a pipe's buffer fills.
        m_spy.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("xprop"), QStringLiteral("-root"),
                                               QStringLiteral("-spy"), QStringLiteral("_XROOTPMAP_ID")});
    }
    ~RootPictureChanges() {
        m_spy.kill();
        m_spy.waitForFinished(kStateWaitMs);
    }
    bool started() { return m_spy.waitForStarted(kStateWaitMs); }
    bool watching() const { return m_spy.state() == QProcess::Running; }
    // How many values the root has shown so far (the first is the one it had when the spy began).
    int count() {
        m_spy.waitForReadyRead(0);
        m_text += QString::fromUtf8(m_spy.readAll());
        return int(m_text.count(QLatin1Char('\n')));
    }

private:
    QProcess m_spy;
    QString m_text;
};

// The calendar of the program folder is up on the root.
bool calendarOf(const QString& folder) {
    const qv::x11::RootState s = qv::x11::readRootState();
    return s.ours && QString::fromStdString(s.path) == folder + QStringLiteral("/Quorvel.bmp");
}

// The runtime folder of the program, where it finds a running instance, is a process variable.
bool endWithRuntime(ProgramUnderTest& program, const QString& runtime) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    const bool ended = program.end(kProgramWaitMs);
    qputenv("XDG_RUNTIME_DIR", saved);
    return ended && program.process().exitStatus() == QProcess::NormalExit && program.process().exitCode() == 0;
}

bool running(ProgramUnderTest& program) {
    return program.process().state() == QProcess::Running;
}

} // namespace

TEST(SharedDisplayX11, TwoProgramFoldersLiveSideBySide) {
    TestEnvironment env;
    storeReturningUser(false);
    storeBackground({0, {}, {}, {}, 0, int(qv::rgbColor(20, 60, 90))});
    // The second session's own folders, with the same settings to begin with.
    const QString secondProgram = env.root() + QStringLiteral("/second/program");
    const QString secondConfig = env.root() + QStringLiteral("/second/config");
    const QString secondRuntime = env.root() + QStringLiteral("/second/runtime");
    ASSERT_TRUE(copyTree(env.programFolder(), secondProgram));
    ASSERT_TRUE(copyTree(env.configHome(), secondConfig));
    ASSERT_TRUE(QDir().mkpath(secondRuntime));
    ASSERT_TRUE(QFile::setPermissions(secondRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    RootPictureChanges changes;
    ASSERT_TRUE(changes.started());
    ProgramUnderTest first(env);
    ProgramUnderTest second(env);
    second.setVariable(QStringLiteral("QUORVEL_HOME"), secondProgram);
    second.setVariable(QStringLiteral("XDG_CONFIG_HOME"), secondConfig);
    second.setVariable(QStringLiteral("XDG_RUNTIME_DIR"), secondRuntime);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(waitFor([&] { return calendarOf(env.programFolder()); }, kProgramWaitMs));
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(waitFor([&] { return calendarOf(secondProgram); }, kProgramWaitMs));

    // Neither has a reason of its own to draw for a while: the root stays as the second left it.
    // The watch ends early only when one of them dies or they take turns on the root.
    constexpr int kQuietChanges = 8;
    const int before = changes.count();
    waitFor([&] { return !running(first) || !running(second) || changes.count() - before > kQuietChanges; }, 20000);
    ASSERT_TRUE(changes.watching());
    EXPECT_LE(changes.count() - before, kQuietChanges);
    EXPECT_TRUE(running(first));
    EXPECT_TRUE(running(second));

    // An outside setter as the usual root-setting tools are: a retained pixmap that no one names.
    // Each run puts its calendar back once at most, the last one's stays, and both live on.
    const int beforeOutside = changes.count();
    const std::vector<uint32_t> grey(64 * 48, 0xff4d4d4du);
    std::string error;
    ASSERT_TRUE(qv::x11::setRootPicture(grey.data(), 64, 48, "/nowhere/user.png", 2, &error)) << error;
    qv::x11::dropRootMarks();
    EXPECT_TRUE(waitFor([&] { return calendarOf(env.programFolder()) || calendarOf(secondProgram); }));
    constexpr int kAfterOutside = 8; // its own, then each run's redraw (the colour goes twice)
    waitFor([&] { return !running(first) || !running(second) || changes.count() - beforeOutside > kAfterOutside; },
            10000);
    ASSERT_TRUE(changes.watching());
    EXPECT_LE(changes.count() - beforeOutside, kAfterOutside);
    EXPECT_TRUE(running(first));
    EXPECT_TRUE(running(second));

    EXPECT_TRUE(endWithRuntime(second, secondRuntime));
    EXPECT_TRUE(endWithRuntime(first, env.runtimeFolder()));
}
