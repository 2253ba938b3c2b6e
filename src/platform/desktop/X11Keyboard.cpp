/*
 * Each call opens a fresh X connection that has Xkb, uses it for one query or change of Caps Lock,
 * and keeps none for the next call.
 */
#include "platform/desktop/X11Keyboard.h"

#include "platform/desktop/X11Detail.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qv::x11 {

namespace {

using DisplayPtr = HelperDisplay;

// A connection of its own: the switch is rare, and Qt's connection belongs to Qt's thread.
DisplayPtr openKeyboard() {
    DisplayPtr d(openHelperDisplay());
    int opcode = 0, event = 0, error = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (d && !XkbQueryExtension(d.get(), &opcode, &event, &error, &major, &minor))
        d.reset();
    return d;
}

// Either variable is enough on its own; a WAYLAND_DISPLAY that is set but empty does not count.
bool waylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (type && std::strcmp(type, "wayland") == 0) || (wayland && *wayland);
}

} // namespace

bool keyboardLocksAvailable() {
    return !waylandSession() && openKeyboard() != nullptr;
}

bool capsLockOn() {
    const DisplayPtr d = openKeyboard();
    XkbStateRec state;
    return d && XkbGetState(d.get(), XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask) != 0;
}

bool switchCapsLockOff() {
    const DisplayPtr d = openKeyboard();
    // The mask picks the Lock modifier alone and 0 clears it, so NumLock and the other locks keep
    // their state.
    if (!d || !XkbLockModifiers(d.get(), XkbUseCoreKbd, LockMask, 0))
        return false;
    XSync(d.get(), False);
    return true;
}

} // namespace qv::x11
