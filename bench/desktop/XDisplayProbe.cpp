/*
 * Tests for an X server by opening a short-lived connection.
 */
#include "XDisplayProbe.h"

#include <X11/Xlib.h>

bool xDisplayReachable() {
    // Null takes the name from DISPLAY.
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XCloseDisplay(dpy);
    return true;
}
