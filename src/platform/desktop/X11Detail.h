#pragma once

// Xlib helpers shared by our Xlib-only source files. Never include it beside Qt headers.

#include <X11/Xlib.h>

namespace qv::x11 {

// Whether window w carries the desktop window type among its _NET_WM_WINDOW_TYPE atoms.
bool isDesktopType(Display* dpy, Window w, Atom windowType, Atom desktopType);

} // namespace qv::x11
