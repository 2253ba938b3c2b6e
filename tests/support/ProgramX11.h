#pragma once

// The real program under Xvfb, as the end-to-end tests start and drive it: its settings, its
// process, and xdotool for the windows, the keyboard and the mouse. Xvfb has no window manager, so
// menus open by a click and a mnemonic and windows are found by their exact titles.
// Xvfb without a window manager can show a Qt window black where it overlaps other windows (a
// message box over the Options dialog over the main window); a bare Qt program does the same. A
// failure screenshot may show that: the window is painted and answers keys, the server hides it.

#include "TestEnvironment.h"

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv::test {

// A returning user's settings: the window settings' key (without it the first run puts every option
// to its default), the main window shown at start or not, no splash, no tip of the day.
void storeReturningUser(bool openMainWindow = true);

// The staged program, run in a test environment; killed at the end of the test if still running.
class ProgramUnderTest {
public:
    enum class Dialogs { Logged, OnScreen };
    explicit ProgramUnderTest(const TestEnvironment& env, Dialogs dialogs = Dialogs::Logged);
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // Before start: its windows reach the accessibility bus of the test's session.
    void enableAccessibility();
    void setVariable(const QString& name, const QString& value);
    void setWorkingDirectory(const QString& folder) { m_process.setWorkingDirectory(folder); }
    bool start(const QStringList& args = {}, QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);
    // Asks it to end as the session does and waits for it.
    bool end(int timeoutMs = kStateWaitMs);
    QProcess& process() { return m_process; }

private:
    QProcessEnvironment m_environment;
    QProcess m_process;
};

// The program's own clock, moved for it alone: the program runs under libfaketime, which adds an
// offset it reads from a file of the test's (again at most a second after the file changes). Only
// the wall clock moves; the program's timers keep the machine's steady clock.
class ProgramClock {
public:
    // Before the program starts. Until set, the program's clock is the machine's.
    ProgramClock(const TestEnvironment& env, ProgramUnderTest& program);
    static QString library();
    // From now on the program's clock reads this local time, and runs on from it.
    bool set(const QDateTime& local);

private:
    QString m_file;
};

// xdotool's output, trimmed; the exit code when asked for.
QString xdotool(const QStringList& args, int* exitCode = nullptr);

// The visible windows titled exactly so.
QStringList windowsTitled(const QString& title);
// The first visible window titled so that is none of besides, once it shows ("" when it never does).
QString waitForWindow(const QString& title, int timeoutMs = kStateWaitMs, const QStringList& besides = {});
void activate(const QString& window);
// Waits for the window titled so and gives it the keyboard.
bool focusWindow(const QString& title);
// A hidden start without a tray leaves a notice in the middle of the screen, over the calendar: it
// is closed here, so that clicks meant for the wallpaper reach it. Call only while the main window
// is hidden (it bears the same title).
void closeStartNotice(int timeoutMs = kStateWaitMs);
// The main window: the "Quorvel" window with a size (Qt maps small helper windows by that name too).
QString waitForMainWindow(int timeoutMs = kStateWaitMs);
// The program's mapped windows (its menus and helper windows too).
QStringList programWindows();
// The window that has the keyboard, as the X server sees it.
QString focusedWindow();
// Keys typed into the window, each while it has the keyboard. A key that opens another window ends the
// sequence: wait for that window and type into it. False when the window lost the keyboard on the way.
bool keys(const QString& window, const QStringList& sequence);
// A click on a top-level menu of the window's menu bar (x from its left edge), then an item's mnemonic once
// the menu is up; tried again while the menu has not come or arrived() (which waits for what the item
// does) says false. False when it never comes.
bool pickFromMenu(const QString& window, int menuX, const QString& mnemonic, const std::function<bool()>& arrived);
// The same for an item that opens a window: that window once it is there. A screenshot goes to
// shotOnFailure when it never comes.
QString openFromMenu(const QString& window, int menuX, const QString& mnemonic, const QString& title,
                     const QString& shotOnFailure = {});
inline QString openFromFileMenu(const QString& window, const QString& mnemonic, const QString& title,
                                const QString& shotOnFailure = {}) {
    return openFromMenu(window, 14, mnemonic, title, shotOnFailure);
}

} // namespace qv::test
