#pragma once

// Caps Lock through the X server's keyboard extension. Qt-free.

namespace qv::x11 {

// Whether the keyboard's locks can be switched here: an X server with the keyboard extension
// answers, and the session is not Wayland (where the X server's lock is not the keyboard's).
bool keyboardLocksAvailable();
// Whether Caps Lock is on; false where no X server answers.
bool capsLockOn();
// Switches Caps Lock off; false where no X server answers.
bool switchCapsLockOff();

} // namespace qv::x11
