// The real program ended from outside: by the session (SIGTERM), by Ctrl+C in its terminal (SIGINT)
// or by closing that terminal (SIGHUP). Each ends it as the end of a session does, whatever is on
// the screen at the time, and nothing of that end waits for an answer.
#include "platform/db/Database.h"
#include "app/WinMain.h"
#include "platform/desktop/X11Root.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "BackgroundSettings.h"
#include "CalendarRows.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace qv::test;

namespace {

// The root's picture as xprop shows it: a new one each time anything is put on the desktop.
QString rootPixmap() {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_XROOTPMAP_ID")});
    p.waitForFinished(kStateWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The program's standard error as a terminal's: read while it lives, gone when the terminal closes,
// so that whatever the program writes after that meets a pipe without a reader.
class TerminalOutput {
public:
    explicit TerminalOutput(QProcess& process) {
        if (::pipe2(m_fds, O_CLOEXEC) != 0)
            return;
        ::fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
        process.setChildProcessModifier([fd = m_fds[1]] { ::dup2(fd, STDERR_FILENO); });
        m_reader = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
        QObject::connect(m_reader.get(), &QSocketNotifier::activated, [this] { drain(); });
    }
    ~TerminalOutput() { close(); }
    bool isOpen() const { return m_reader != nullptr; }
    // Once the program has started: it holds the writing end.
    void started() { closeFd(m_fds[1]); }
    void close() {
        m_reader.reset();
        closeFd(m_fds[0]);
        closeFd(m_fds[1]);
    }

private:
    void drain() {
        char buffer[4096];
        while (::read(m_fds[0], buffer, sizeof buffer) > 0) {
        }
    }
    static void closeFd(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_reader;
};

TEST(SessionEndX11, EachEndSignalSavesTheOpenEditorAndHandsTheDesktopBack) {
    const struct {
        int signal;
        const char* title;
        bool terminalGone; // the closed terminal takes the program's output with it
    } cases[] = {
        {SIGTERM, "Dentist at nine", false},
        {SIGINT, "Plumber at ten", false},
        {SIGHUP, "Haircut at noon", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::strsignal(c.signal));
        TestEnvironment env;
        storeReturningUser();
        ProgramUnderTest program(env);
        TerminalOutput terminal(program.process());
        ASSERT_TRUE(terminal.isOpen());
        ASSERT_TRUE(program.start());
        terminal.started();
        const QString main = waitForMainWindow();
        ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
        ASSERT_TRUE(waitFor([] { return qv::x11::readRootState().ours; })) << "the calendar never reached the root";

        activate(main);
        xdotool({"key", "--clearmodifiers", "ctrl+n"});
        const QString editor = waitForWindow(QStringLiteral("Untitled - Quorvel"));
        ASSERT_FALSE(editor.isEmpty()) << "New opened no editor";
        activate(editor);
        xdotool({"type", "--delay", "20", c.title});
        ASSERT_FALSE(waitForWindow(QString::fromLatin1(c.title) + QStringLiteral(" - Quorvel")).isEmpty());

        if (c.terminalGone)
            terminal.close();
        ::kill(pid_t(program.process().processId()), c.signal);
        ASSERT_TRUE(program.process().waitForFinished(kProgramWaitMs));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << "killed by the signal";
        EXPECT_EQ(program.process().exitCode(), 0);
        EXPECT_EQ(qv::test::storedCalendarTitles(env.programFolder() + QStringLiteral("/calendar.qvd")), QStringList{c.title});
        EXPECT_FALSE(qv::x11::readRootState().ours) << "the calendar stayed on the desktop";
        EXPECT_FALSE(readTextFile(env.dialogLog()).contains(QStringLiteral("Save changes?")));
    }
}

// A SIGTERM that comes before the program watches for it (held here by the starter, as it is in the
// program's own first moments) still ends it as the session's end does, once it can.
TEST(SessionEndX11, ASignalSentAsTheProgramStartsEndsItCleanly) {
    TestEnvironment env;
    storeReturningUser();
    ProgramUnderTest program(env);
    program.process().setChildProcessModifier([] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
    });
    ASSERT_TRUE(program.start());
    ::kill(pid_t(program.process().processId()), SIGTERM);
    ASSERT_TRUE(program.process().waitForFinished(kProgramWaitMs)) << "the signal was never handled";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << "killed by the signal";
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_FALSE(qv::x11::readRootState().ours) << "the calendar stayed on the desktop";
}

// The signal comes while the program waits for an answer about the very editor the end must save,
// asked by the editor's own close or by Exit: the question goes, and the entry is saved all the same.
TEST(SessionEndX11, TheEndDuringTheSaveQuestionSavesTheEntry) {
    for (const bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "Exit" : "the editor's close");
        TestEnvironment env;
        storeReturningUser();
        ProgramUnderTest program(env, ProgramUnderTest::Dialogs::OnScreen);
        ASSERT_TRUE(program.start());
        const QString main = waitForMainWindow();
        ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
        activate(main);
        xdotool({"key", "--clearmodifiers", "ctrl+n"});
        const QString editor = waitForWindow(QStringLiteral("Untitled - Quorvel"));
        ASSERT_FALSE(editor.isEmpty()) << "New opened no editor";
        activate(editor);
        xdotool({"type", "--delay", "20", "Vet at four"});
        ASSERT_FALSE(waitForWindow(QStringLiteral("Vet at four - Quorvel")).isEmpty());
        if (exit)
            ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption),
                                                          WM_CLOSE_INSTANCE, 0, 0, kStateWaitMs));
        else
            xdotool({"key", "Escape"});
        ASSERT_FALSE(waitForWindow(QStringLiteral("Quorvel"), kStateWaitMs, {main}).isEmpty()) << "no question";

        ::kill(pid_t(program.process().processId()), SIGTERM);
        ASSERT_TRUE(program.process().waitForFinished(kProgramWaitMs)) << "the end waits on the question";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
        EXPECT_EQ(qv::test::storedCalendarTitles(env.programFolder() + QStringLiteral("/calendar.qvd")), QStringList{"Vet at four"});
        EXPECT_FALSE(qv::x11::readRootState().ours) << "the calendar stayed on the desktop";
    }
}

// A folder of the test's own on a file system mounted read-only, or empty when this machine does not
// let the test mount one.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const QString& folder) : m_folder(folder) {
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder);
        if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=128m,mode=0700") != 0) {
            m_error = std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~ReadOnlyMount() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    bool makeReadOnly() {
        return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};

TEST(SessionEndX11, TheStartsRefusalOnAReadOnlyDiskGivesWayToTheSessionsEnd) {
    TestEnvironment env;
    storeReturningUser();
    const QString folder = env.root() + QStringLiteral("/readonly");
    ReadOnlyMount mount(folder);
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a file system here (" << qPrintable(mount.error()) << ")";
    const QString program = folder + QStringLiteral("/Quorvel");
    ASSERT_TRUE(copyTree(env.programFolder(), program));
    ASSERT_TRUE(mount.makeReadOnly());

    // The refusal names the disk, not the user's rights.
    {
        ProgramUnderTest logged(env);
        logged.setVariable(QStringLiteral("QUORVEL_HOME"), program);
        ASSERT_TRUE(logged.start());
        ASSERT_TRUE(logged.process().waitForFinished(kProgramWaitMs));
        EXPECT_EQ(logged.process().exitCode(), 1);
        const QString said = readTextFile(env.dialogLog());
        EXPECT_TRUE(said.contains(QStringLiteral("read-only file system"))) << qPrintable(said);
        EXPECT_TRUE(said.contains(QStringLiteral("a disk you can write to"))) << qPrintable(said);
        EXPECT_FALSE(said.contains(QStringLiteral("Give your user permission"))) << qPrintable(said);
    }

    // The box really up, then the session ends: the box goes, and the desktop the start never
    // reached is left as it was (no wallpaper written there, no second box about it).
    const QString rootBefore = rootPixmap();
    ProgramUnderTest onScreen(env, ProgramUnderTest::Dialogs::OnScreen);
    onScreen.setVariable(QStringLiteral("QUORVEL_HOME"), program);
    ASSERT_TRUE(onScreen.start());
    ASSERT_FALSE(waitForWindow(QStringLiteral("Quorvel")).isEmpty()) << "no refusal on the screen";
    ::kill(pid_t(onScreen.process().processId()), SIGTERM);
    // The bound only turns a hang into a failure.
    ASSERT_TRUE(onScreen.process().waitForFinished(kProgramWaitMs)) << "the end waits on a box";
    EXPECT_EQ(onScreen.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(onScreen.process().exitCode(), 1) << "the start failed, whatever ended it";
    EXPECT_EQ(rootPixmap(), rootBefore);
}

// A box of the start is up when the session ends: it goes, and the same fault met again while the
// desktop is handed back is logged, not asked about.
TEST(SessionEndX11, ABoxUpAtTheSignalGoesAndTheEndLogsWhatItMeets) {
    TestEnvironment env;
    storeReturningUser();
    const QString broken = env.root() + QStringLiteral("/broken.png");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(4096, '\x5a'));
    }
    storeBackground({1, broken, {}, {}, 0, 0});
    ProgramUnderTest program(env, ProgramUnderTest::Dialogs::OnScreen);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    ASSERT_FALSE(waitForWindow(QStringLiteral("Quorvel")).isEmpty()) << "the broken picture was not reported";

    ::kill(pid_t(program.process().processId()), SIGTERM);
    ASSERT_TRUE(program.process().waitForFinished(kProgramWaitMs)) << "the end waits on a box";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    const QString log = QString::fromLocal8Bit(program.process().readAllStandardError());
    EXPECT_TRUE(log.contains(QStringLiteral("qv.ui: Not shown while the program ends: Quorvel")) &&
                log.contains(broken))
        << qPrintable(log);
    EXPECT_FALSE(qv::x11::readRootState().ours) << "the calendar stayed on the desktop";
}

} // namespace
