#pragma once

class QWidget;

// The program entry: single instance, "/uninstall", splash, the five long-lived objects in
// their order, the first wallpaper, then the message loop. Returns the exit status.
int WinMain(int argc, char** argv);

// Asks the program to end: ends the message loop when it runs, and keeps it from starting
// when start-up is still going on.
// Everything modal is cancelled at once, and nothing modal is shown from then on.
void ApplicationTerminate();
bool ApplicationTerminated();
// The status the program ends with; start-up failures (an unusable calendar file) and settings
// that the end could not write set 1.
void ApplicationSetExitStatus(int status);

// Exit and the end of the session: the desktop keeps the user's background and nothing of ours.
void LeaveDesktop();
// The end of the desktop session (or SIGTERM, SIGINT, SIGHUP), with or without an Options dialog:
// open editors save without a question, the desktop gets the background alone and the program ends.
void WMQueryEndSession();

namespace qv::app {
// The hidden palette window whose caption names a running instance (nullptr before it exists).
QWidget* paletteWindow();
// The caption of that window, which also names the instance channel.
extern const char* const kPaletteCaption;
} // namespace qv::app
