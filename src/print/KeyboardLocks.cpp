// Xlib only: its headers clash with Qt's.
#include "print/KeyboardLocks.h"

#include "platform/desktop/X11Detail.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace {

Display* display() {
    // One connection of our own for the life of the program; none without $DISPLAY.
    static Display* dpy = [] {
        const char* name = std::getenv("DISPLAY");
        Display* d = name && *name ? qv::x11::openHelperDisplay() : nullptr;
        // atexit takes a plain function, so the lambda cannot capture d. It runs after dpy is set,
        // and display() then returns the stored connection.
        if (d)
            std::atexit([] { qv::x11::closeHelperDisplay(display()); });
        return d;
    }();
    return dpy;
}

bool lit(Display* dpy, unsigned state, const char* name) {
    // True asks for an existing atom only; a name the server does not know gives None and reads as
    // unlit.
    const Atom atom = XInternAtom(dpy, name, True);
    if (atom == None)
        return false;
    int index = -1;
    if (!XkbGetNamedIndicator(dpy, atom, &index, nullptr, nullptr, nullptr) || index < 0)
        return false;
    // The index is a bit position: with index 1, state 2 gives 1, lit, and state 1 gives 0.
    return (state >> index) & 1u;
}

} // namespace

KeyboardLocks readKeyboardLocks() {
    KeyboardLocks locks;
    Display* dpy = display();
    unsigned state = 0;
    if (!dpy || qv::x11::helperBroken(dpy) || XkbGetIndicatorState(dpy, XkbUseCoreKbd, &state) != Success)
        return locks;
    locks.known = true;
    locks.caps = lit(dpy, state, "Caps Lock");
    locks.num = lit(dpy, state, "Num Lock");
    locks.scroll = lit(dpy, state, "Scroll Lock");
    return locks;
}
