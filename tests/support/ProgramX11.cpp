/*
 * Starts the real program as a child process and drives it from outside through xdotool. Settings
 * and environment variables have to be in place before start; after that a test finds a window by
 * title, gives it the keyboard and sends keys or clicks. Window ids travel as the decimal text
 * xdotool prints, and an empty string means no window. Steps that depend on the screen poll with
 * waitFor, since the program answers in its own time.
 */
#include "ProgramX11.h"

#include "app/WinMain.h"
#include "platform/registry/Registry.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>

namespace qv::test {

void storeReturningUser(bool openMainWindow) {
    qv::Registry reg;
    reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\MainForm"), true);
    reg.writeInteger(QStringLiteral("ToolbarsVersion"), 4);
    reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options"), true);
    reg.writeBool(QStringLiteral("Open"), openMainWindow);
    reg.writeBool(QStringLiteral("Splash"), false);
    reg.writeBool(QStringLiteral("ShowTips"), false);
}

ProgramUnderTest::ProgramUnderTest(const TestEnvironment& env, Dialogs dialogs)
    : m_environment(env.processEnvironment()) {
    // Only this object's copy of the environment loses the variable; the test's own environment
    // keeps it.
    if (dialogs == Dialogs::OnScreen)
        m_environment.remove(QStringLiteral("QUORVEL_DIALOG_LOG"));
}

ProgramUnderTest::~ProgramUnderTest() {
    if (m_process.state() != QProcess::NotRunning) {
        // The wait lets the killed process really end before the test goes on to remove what it
        // was using.
        m_process.kill();
        m_process.waitForFinished(kStateWaitMs);
    }
}

void ProgramUnderTest::enableAccessibility() {
    setVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
}

void ProgramUnderTest::setVariable(const QString& name, const QString& value) {
    m_environment.insert(name, value);
}

bool ProgramUnderTest::start(const QStringList& args, QProcess::ProcessChannelMode channels) {
    // The process gets its environment here, so a variable set after start does not reach the
    // program already running.
    m_process.setProcessEnvironment(m_environment);
    m_process.setProcessChannelMode(channels);
    m_process.start(TestEnvironment::executable(), args);
    return m_process.waitForStarted(kStateWaitMs);
}

bool ProgramUnderTest::end(int timeoutMs) {
    if (m_process.state() == QProcess::NotRunning)
        return true;
    // The timeout is given to the message and again to the wait for the exit, so a slow end can
    // take about twice timeoutMs.
    if (!qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_CLOSE_INSTANCE, 0, 0,
                                           timeoutMs))
        return false;
    return m_process.waitForFinished(timeoutMs);
}

ProgramClock::ProgramClock(const TestEnvironment& env, ProgramUnderTest& program)
    : m_file(env.root() + QStringLiteral("/clock-offset")) {
    set(QDateTime::currentDateTime());
    program.setVariable(QStringLiteral("LD_PRELOAD"), library());
    program.setVariable(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), m_file);
    // libfaketime rereads the offset file after this many seconds; its longer default would delay
    // the effect of set().
    program.setVariable(QStringLiteral("FAKETIME_CACHE_DURATION"), QStringLiteral("1"));
    program.setVariable(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // File times stay the machine's own, so only the clock the program asks for is moved.
    program.setVariable(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1"));
    // An instrumented program wants its sanitizer's library first, and libfaketime comes before it.
    if (qEnvironmentVariableIsSet("ASAN_OPTIONS"))
        program.setVariable(QStringLiteral("ASAN_OPTIONS"),
                            qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
}

// Returns the first match among the folders of /usr/lib, or an empty string when none holds the
// library.
QString ProgramClock::library() {
    // Debian's multiarch folder, whichever the machine's.
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = QStringLiteral("/usr/lib/%1/faketime/libfaketimeMT.so.1").arg(arch);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

bool ProgramClock::set(const QDateTime& local) {
    // The save file replaces the old one in a single step on commit, so the program never reads a
    // half-written offset.
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The sign marks the number as relative: 90 minutes ahead is written as "+5400", one hour back
    // as "-3600", where the number brings its own minus.
    const qint64 offset = QDateTime::currentDateTime().secsTo(local);
    f.write((offset < 0 ? QByteArray() : QByteArrayLiteral("+")) + QByteArray::number(offset) + '\n');
    return f.commit();
}

QString xdotool(const QStringList& args, int* exitCode) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(kStateWaitMs);
    // A crashed xdotool has no exit code of its own and is reported as -1.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList windowsTitled(const QString& title) {
    // xdotool matches a pattern and ignores case: the exact title is checked on each match.
    static const QRegularExpression special(QStringLiteral("([\\\\.\\[\\](){}*+?|^$])"));
    QString pattern = title;
    pattern.replace(special, QStringLiteral("\\\\\\1"));
    QStringList out;
    for (const QString& w : xdotool({"search", "--onlyvisible", "--name", "^" + pattern + "$"})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (xdotool({"getwindowname", w}) == title)
            out << w;
    return out;
}

// Ids noted before a step can be passed in besides, so that a second window with the same title is
// told from the first. On timeout nothing was stored and the result is empty.
QString waitForWindow(const QString& title, int timeoutMs, const QStringList& besides) {
    QString found;
    waitFor(
        [&] {
            for (const QString& w : windowsTitled(title))
                if (!besides.contains(w)) {
                    found = w;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

void activate(const QString& window) {
    // windowactivate goes through a window manager, while windowfocus sets the focus at the X
    // server itself, which also works without one.
    xdotool({"windowactivate", "--sync", window});
    xdotool({"windowfocus", "--sync", window});
}

bool focusWindow(const QString& title) {
    const QString id = waitForWindow(title);
    if (id.isEmpty())
        return false;
    activate(id);
    return true;
}

void closeStartNotice(int timeoutMs) {
    // No notice within the time is a normal outcome, not an error.
    const QString box = waitForWindow(QStringLiteral("Quorvel"), timeoutMs);
    if (box.isEmpty())
        return;
    // Return once the notice has the keyboard; it is gone when it has handled the key.
    if (keys(box, {"Return"}))
        waitFor([&] { return !windowsTitled(QStringLiteral("Quorvel")).contains(box); });
}

QString waitForMainWindow(int timeoutMs) {
    // Both sides need at least three digits: 800x600 matches, 10x10 does not. If several windows
    // qualify, the last one listed is taken.
    static const QRegularExpression sized(QStringLiteral("Geometry: [0-9]{3,}x[0-9]{3,}"));
    QString main;
    waitFor(
        [&] {
            for (const QString& w : windowsTitled(QStringLiteral("Quorvel")))
                if (xdotool({"getwindowgeometry", w}).contains(sized))
                    main = w;
            return !main.isEmpty();
        },
        timeoutMs);
    return main;
}

QStringList programWindows() {
    return xdotool({"search", "--onlyvisible", "--classname", "quorvel"}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString focusedWindow() {
    // With -f the window holding the focus is reported itself; otherwise xdotool may climb to a
    // parent, and the comparison in keys() would not match.
    return xdotool({"getwindowfocus", "-f"});
}

bool keys(const QString& window, const QStringList& sequence) {
    // The X server queues keys in order, so keys to a window that keeps the keyboard need no pause; one
    // sent after another window took it would reach that window instead.
    const auto focused = [&] { return focusedWindow() == window; };
    if (!focused())
        xdotool({"windowfocus", "--sync", window});
    // The focus is checked before each key but not after the last, so a final key may close the
    // window and the result is still true, as closeStartNotice needs.
    for (const QString& k : sequence) {
        if (!waitFor(focused))
            return false;
        xdotool({"key", k});
    }
    return true;
}

bool pickFromMenu(const QString& window, int menuX, const QString& mnemonic, const std::function<bool()>& arrived) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        // The windows present before the click are noted, so that any new one counts as the opened
        // menu.
        const QStringList before = programWindows();
        xdotool({"mousemove", "--sync", "--window", window, QString::number(menuX), "8"});
        xdotool({"click", "1"});
        // The menu is a window of its own; a mnemonic typed before it is up goes to the window below.
        const bool menuUp = waitFor([&] {
            for (const QString& w : programWindows())
                if (!before.contains(w))
                    return true;
            return false;
        });
        if (menuUp) {
            xdotool({"key", mnemonic});
            if (arrived())
                return true;
        }
        // Clears a menu left open by this round; otherwise the next round would list it in before
        // and never see it as new.
        keys(window, {"Escape", "Escape"});
    }
    return false;
}

QString openFromMenu(const QString& window, int menuX, const QString& mnemonic, const QString& title,
                     const QString& shotOnFailure) {
    QString found;
    // The callback both waits and stores the id, so found is filled whenever pickFromMenu returns
    // true.
    if (pickFromMenu(window, menuX, mnemonic, [&] { return !(found = waitForWindow(title)).isEmpty(); }))
        return found;
    // Window 0 stands for the whole screen, so the picture shows whatever was in the way.
    if (!shotOnFailure.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(shotOnFailure);
    return {};
}

} // namespace qv::test
