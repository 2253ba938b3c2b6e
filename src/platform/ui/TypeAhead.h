#pragma once

class QWidget;

namespace qv {

// Keys typed right after a command that opens a window belong to that window. X11 sends a key to
// the window that had the keyboard when it was pressed, and the new window gets the keyboard only
// once the window manager (or the server) has given it, so the first keys reach the window the
// command came from, or whichever of ours had the keyboard. From this call until the window is
// active, hidden or gone, or the user clicks elsewhere, every key that reaches another window of
// the program goes on to the window's focus widget in the order typed; none runs a shortcut of the
// window it reached. Call it once the window is shown and asked to activate.
void passTypeAheadTo(QWidget* window);

// Whether keys are being passed on to a window now.
bool typeAheadPending();

} // namespace qv
