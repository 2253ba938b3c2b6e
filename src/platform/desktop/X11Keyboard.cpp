#include "platform/desktop/X11Keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qv::x11 {

namespace {

struct CloseDisplay {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

// A connection of its own: the switch is rare, and Qt's connection belongs to Qt's thread.
DisplayPtr openKeyboard() {
    int event = 0, error = 0, reason = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    return DisplayPtr(XkbOpenDisplay(nullptr, &event, &error, &major, &minor, &reason));
}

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
    if (!d || !XkbLockModifiers(d.get(), XkbUseCoreKbd, LockMask, 0))
        return false;
    XSync(d.get(), False);
    return true;
}

} // namespace qv::x11
