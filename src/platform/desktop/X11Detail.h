#pragma once

// Xlib helpers shared by our Xlib-only source files. Never include it beside Qt headers.

#include <X11/Xlib.h>

#include <memory>

namespace qv::x11 {

// Whether window w carries the desktop window type among its _NET_WM_WINDOW_TYPE atoms.
bool isDesktopType(Display* dpy, Window w, Atom windowType, Atom desktopType);

// A connection of our own beside the toolkit's. An X error on it is logged (or caught by an
// ErrorTrap) and a broken connection is logged, never the end of the process: another client may
// kill it, and Xlib's defaults would exit. Null without a display.
Display* openHelperDisplay();
void closeHelperDisplay(Display* dpy);
// Whether the server dropped the connection (it is then only good for closing).
bool helperBroken(Display* dpy);

struct HelperDisplayCloser {
    void operator()(Display* dpy) const { closeHelperDisplay(dpy); }
};
using HelperDisplay = std::unique_ptr<Display, HelperDisplayCloser>;

// Catches the X errors of one helper connection on this thread for as long as it lives, for
// requests that may fail (windows and pixmaps of other clients vanish at any time).
class ErrorTrap {
public:
    explicit ErrorTrap(Display* dpy);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to handle everything sent so far; the first error code caught since the
    // trap was set or last cleared (0: none; also 0 on a broken connection, see helperBroken).
    int sync();
    void clear() { m_code = 0; }

    // For the error handler: the innermost trap of this thread for dpy, or null.
    static ErrorTrap* find(Display* dpy);
    void record(int code) {
        if (m_code == 0)
            m_code = code;
    }

private:
    Display* m_dpy;
    ErrorTrap* m_outer;
    int m_code = 0;
};

// Holds the server for the caller's requests alone, so that what other clients read and write
// between them can never be half of it. Released at destruction (or when the connection closes).
class ServerGrab {
public:
    explicit ServerGrab(Display* dpy) : m_dpy(dpy) { XGrabServer(dpy); }
    ~ServerGrab() { release(); }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;
    void release() {
        if (m_dpy) {
            XUngrabServer(m_dpy);
            XFlush(m_dpy);
            m_dpy = nullptr;
        }
    }
    // Leaves the grab to end with the connection.
    void keepUntilClose() { m_dpy = nullptr; }

private:
    Display* m_dpy;
};

} // namespace qv::x11
