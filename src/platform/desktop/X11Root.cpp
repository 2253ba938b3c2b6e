#include "platform/desktop/X11Root.h"

#include "platform/desktop/X11Detail.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>

namespace qv::x11 {

namespace {

using DisplayPtr = HelperDisplay;

DisplayPtr openDisplay() {
    return DisplayPtr(openHelperDisplay());
}

// For the setters, which report why they could not start.
DisplayPtr openDisplay(std::string* error) {
    DisplayPtr d = openDisplay();
    if (!d && error)
        *error = "cannot open the X display";
    return d;
}

bool readCardinal(Display* d, Window w, const char* name, Atom type, unsigned long& value) {
    Atom prop = XInternAtom(d, name, True);
    if (prop == None)
        return false;
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool ok = false;
    if (XGetWindowProperty(d, w, prop, 0, 1, False, type, &actual, &format, &count, &after, &data) == Success &&
        (actual == type || (type == AnyPropertyType && actual != None)) && format == 32 && count == 1) {
        value = *reinterpret_cast<unsigned long*>(data);
        ok = true;
    }
    if (data)
        XFree(data);
    return ok;
}

bool readString(Display* d, Window w, const char* name, std::string& value) {
    Atom prop = XInternAtom(d, name, True);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (prop == None)
        return false;
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool ok = false;
    if (XGetWindowProperty(d, w, prop, 0, 65536, False, utf8, &actual, &format, &count, &after, &data) == Success &&
        actual == utf8 && format == 8) {
        value.assign(reinterpret_cast<char*>(data), count);
        ok = true;
    }
    if (data)
        XFree(data);
    return ok;
}

void writeCardinal(Display* d, Window w, const char* name, Atom type, unsigned long value) {
    Atom prop = XInternAtom(d, name, False);
    XChangeProperty(d, w, prop, type, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
}

void writeString(Display* d, Window w, const char* name, const std::string& value) {
    Atom prop = XInternAtom(d, name, False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, w, prop, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(value.data()),
                    int(value.size()));
}

void deleteProperty(Display* d, Window w, const char* name) {
    Atom prop = XInternAtom(d, name, True);
    if (prop != None)
        XDeleteProperty(d, w, prop);
}

// Whether id names a pixmap of the root's depth on the server now (a window answers too, hence
// the second look).
bool isRootPixmap(Display* d, unsigned long id) {
    ErrorTrap trap(d);
    Window rootOut;
    int x, y;
    unsigned w = 0, h = 0, border, depth = 0;
    const Status geometry = XGetGeometry(d, id, &rootOut, &x, &y, &w, &h, &border, &depth);
    if (trap.sync() != 0 || !geometry || int(depth) != DefaultDepth(d, DefaultScreen(d)))
        return false;
    XWindowAttributes a;
    XGetWindowAttributes(d, id, &a);
    return trap.sync() == BadWindow && !helperBroken(d);
}

// Frees the pixmap an earlier setter left retained, the convention every root setter follows: it
// names its pixmap in both properties only once it is to be freed by the next one, and keeps it in
// a connection closed with RetainPermanent, so killing its client reaches no live connection.
// The caller holds the server grabbed and publishes its own pixmap before releasing it, so that no
// one else reads these names in between. A name that no longer is such a pixmap is stale (someone
// freed it without saying so): its client number may be a new, live connection's by now, so it is
// left alone; so is ours, the pixmap the caller is about to publish, when a stale name is its id.
void killPreviousPixmap(Display* d, Window root, unsigned long ours) {
    unsigned long esetroot = 0, xroot = 0;
    const bool haveE = readCardinal(d, root, "ESETROOT_PMAP_ID", XA_PIXMAP, esetroot);
    const bool haveX = readCardinal(d, root, "_XROOTPMAP_ID", XA_PIXMAP, xroot);
    if (!haveE || !haveX || esetroot != xroot || esetroot == 0)
        return;
    if (esetroot == ours || !isRootPixmap(d, esetroot))
        return;
    ErrorTrap trap(d);
    XKillClient(d, esetroot);
    trap.sync();
}

unsigned long pixelOf(Display* d, uint32_t colour) {
    XColor c;
    c.red = static_cast<unsigned short>((colour & 0xFF) * 257);
    c.green = static_cast<unsigned short>(((colour >> 8) & 0xFF) * 257);
    c.blue = static_cast<unsigned short>(((colour >> 16) & 0xFF) * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &c))
        return c.pixel;
    return 0;
}

} // namespace

bool displayAvailable() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    return bool(openDisplay());
}

RootState readRootState() {
    RootState s;
    DisplayPtr d = openDisplay();
    if (!d)
        return s;
    s.connected = true;
    const Window root = DefaultRootWindow(d.get());
    // All of it as one setter left it, never half of the next one's.
    ServerGrab grab(d.get());
    unsigned long pixmap = 0, ours = 0, style = 0, colour = 0;
    // Setters differ in the type they give the property; any 32-bit value counts.
    s.hasPicture = readCardinal(d.get(), root, "_XROOTPMAP_ID", AnyPropertyType, pixmap) && pixmap != 0;
    if (s.hasPicture && readCardinal(d.get(), root, "_QUORVEL_WALLPAPER_PIXMAP", XA_PIXMAP, ours) && ours == pixmap) {
        s.ours = readString(d.get(), root, "_QUORVEL_WALLPAPER", s.path);
        if (readCardinal(d.get(), root, "_QUORVEL_WALLPAPER_STYLE", XA_CARDINAL, style))
            s.style = int(style);
    }
    if (readCardinal(d.get(), root, "_QUORVEL_DESKTOP_COLOR", XA_CARDINAL, colour)) {
        s.hasColour = true;
        s.colour = uint32_t(colour);
    }
    return s;
}

namespace {

// Puts rows [y0, y0 + rows) x columns [x0, x0 + cols) of pixels (w wide) into drawable at the same place,
// in bands so that a large desktop never needs one huge request. The bands point into the
// caller's pixels, which already have the server's 32-bit layout.
void putPixels(Display* dpy, Drawable drawable, Visual* visual, int depth, const uint32_t* pixels, int w, int x0,
               int y0, int cols, int rows) {
    const GC gc = XCreateGC(dpy, drawable, 0, nullptr);
    const int band = std::max(1, (512 * 1024) / std::max(cols * 4, 1));
    for (int y = y0; y < y0 + rows; y += band) {
        const int n = std::min(band, y0 + rows - y);
        char* data = const_cast<char*>(reinterpret_cast<const char*>(pixels + size_t(y) * w + x0));
        XImage* image =
            XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, data, unsigned(cols), unsigned(n), 32, w * 4);
        if (!image)
            break;
        image->byte_order = LSBFirst;
        XPutImage(dpy, drawable, gc, image, 0, 0, x0, y, unsigned(cols), unsigned(n));
        image->data = nullptr; // not ours to free
        XDestroyImage(image);
    }
    XFreeGC(dpy, gc);
}

} // namespace

bool updateRootPicture(unsigned long published, const uint32_t* pixels, int w, int h, int x, int y, int rw, int rh,
                       const std::string& path, int style) {
    DisplayPtr d = openDisplay();
    if (!d)
        return false;
    Display* dpy = d.get();
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    // No other setter frees the pixmap between the look and the drawing.
    ServerGrab grab(dpy);
    unsigned long pixmap = 0, ours = 0;
    if (published == 0 || !readCardinal(dpy, root, "_XROOTPMAP_ID", AnyPropertyType, pixmap) || pixmap != published ||
        !readCardinal(dpy, root, "_QUORVEL_WALLPAPER_PIXMAP", XA_PIXMAP, ours) || ours != pixmap)
        return false;
    // The pixmap may be gone with a client that freed it: ask for its size with errors caught.
    ErrorTrap trap(dpy);
    Window rootOut;
    int px, py;
    unsigned pw = 0, ph = 0, border, depth = 0;
    const bool alive = XGetGeometry(dpy, pixmap, &rootOut, &px, &py, &pw, &ph, &border, &depth) && trap.sync() == 0 &&
                       !helperBroken(dpy);
    if (!alive || int(pw) != w || int(ph) != h || int(depth) != DefaultDepth(dpy, screen))
        return false;
    if (rw > 0 && rh > 0)
        putPixels(dpy, pixmap, DefaultVisual(dpy, screen), int(depth), pixels, w, x, y, rw, rh);
    writeString(dpy, root, "_QUORVEL_WALLPAPER", path);
    writeCardinal(dpy, root, "_QUORVEL_WALLPAPER_STYLE", XA_CARDINAL, static_cast<unsigned long>(style));
    if (rw > 0 && rh > 0) {
        // Told again, so that clients that copy the root's picture read it anew.
        writeCardinal(dpy, root, "_XROOTPMAP_ID", XA_PIXMAP, pixmap);
        writeCardinal(dpy, root, "ESETROOT_PMAP_ID", XA_PIXMAP, pixmap);
        XSetWindowBackgroundPixmap(dpy, root, pixmap);
        XClearArea(dpy, root, x, y, unsigned(rw), unsigned(rh), False);
    }
    return trap.sync() == 0 && !helperBroken(dpy);
}

bool setRootPicture(const uint32_t* pixels, int w, int h, const std::string& path, int style, std::string* error,
                    unsigned long* published) {
    if (w <= 0 || h <= 0) {
        if (error)
            *error = "empty picture";
        return false;
    }
    // A connection of its own whose pixmap survives it.
    DisplayPtr d = openDisplay(error);
    if (!d)
        return false;
    Display* dpy = d.get();
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const int depth = DefaultDepth(dpy, screen);
    Visual* visual = DefaultVisual(dpy, screen);
    if (depth < 24 || visual->c_class != TrueColor) {
        if (error)
            *error = "the X screen is not a true-colour screen of 24 bits or more";
        return false;
    }
    ErrorTrap trap(dpy);
    const Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(w), unsigned(h), unsigned(depth));
    putPixels(dpy, pixmap, visual, depth, pixels, w, 0, 0, w, h);
    if (trap.sync() != 0 || helperBroken(dpy)) {
        if (error)
            *error = "the X server could not take the picture";
        return false; // the pixmap goes with the connection
    }

    // From here until this connection has closed, retaining the pixmap, no other client is served:
    // whoever next reads the names below finds a pixmap that may be freed, never a live connection.
    ServerGrab grab(dpy);
    killPreviousPixmap(dpy, root, pixmap);
    writeCardinal(dpy, root, "_XROOTPMAP_ID", XA_PIXMAP, pixmap);
    writeCardinal(dpy, root, "ESETROOT_PMAP_ID", XA_PIXMAP, pixmap);
    writeCardinal(dpy, root, "_QUORVEL_WALLPAPER_PIXMAP", XA_PIXMAP, pixmap);
    writeString(dpy, root, "_QUORVEL_WALLPAPER", path);
    writeCardinal(dpy, root, "_QUORVEL_WALLPAPER_STYLE", XA_CARDINAL, static_cast<unsigned long>(style));
    XSetWindowBackgroundPixmap(dpy, root, pixmap);
    XClearWindow(dpy, root);
    XSetCloseDownMode(dpy, RetainPermanent);
    const bool ok = trap.sync() == 0 && !helperBroken(dpy);
    grab.keepUntilClose();
    if (!ok) {
        if (error)
            *error = "the X server refused the wallpaper";
        return false;
    }
    if (published)
        *published = pixmap;
    return true;
}

void dropRootMarks() {
    DisplayPtr d = openDisplay();
    if (!d)
        return;
    const Window root = DefaultRootWindow(d.get());
    deleteProperty(d.get(), root, "_QUORVEL_WALLPAPER_PIXMAP");
    deleteProperty(d.get(), root, "_QUORVEL_WALLPAPER");
    deleteProperty(d.get(), root, "_QUORVEL_WALLPAPER_STYLE");
    XSync(d.get(), False);
}

bool clearRootPicture(uint32_t colour, std::string* error) {
    DisplayPtr d = openDisplay(error);
    if (!d)
        return false;
    Display* dpy = d.get();
    const Window root = DefaultRootWindow(dpy);
    ServerGrab grab(dpy);
    killPreviousPixmap(dpy, root, 0);
    deleteProperty(dpy, root, "_XROOTPMAP_ID");
    deleteProperty(dpy, root, "ESETROOT_PMAP_ID");
    deleteProperty(dpy, root, "_QUORVEL_WALLPAPER_PIXMAP");
    deleteProperty(dpy, root, "_QUORVEL_WALLPAPER");
    deleteProperty(dpy, root, "_QUORVEL_WALLPAPER_STYLE");
    XSetWindowBackground(dpy, root, pixelOf(dpy, colour));
    XClearWindow(dpy, root);
    XSync(dpy, False);
    return true;
}

bool setRootColour(uint32_t colour, std::string* error) {
    DisplayPtr d = openDisplay(error);
    if (!d)
        return false;
    Display* dpy = d.get();
    const Window root = DefaultRootWindow(dpy);
    ServerGrab grab(dpy);
    writeCardinal(dpy, root, "_QUORVEL_DESKTOP_COLOR", XA_CARDINAL, colour);
    unsigned long pixmap = 0;
    if (!readCardinal(dpy, root, "_XROOTPMAP_ID", XA_PIXMAP, pixmap) || pixmap == 0) {
        XSetWindowBackground(dpy, root, pixelOf(dpy, colour));
        XClearWindow(dpy, root);
    }
    XSync(dpy, False);
    return true;
}

bool captureRoot(std::vector<uint32_t>& pixels, int& w, int& h) {
    DisplayPtr d = openDisplay();
    if (!d)
        return false;
    Display* dpy = d.get();
    const int screen = DefaultScreen(dpy);
    w = DisplayWidth(dpy, screen);
    h = DisplayHeight(dpy, screen);
    XImage* image = XGetImage(dpy, RootWindow(dpy, screen), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return false;
    pixels.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = uint32_t(XGetPixel(image, x, y)) | 0xFF000000u;
    XDestroyImage(image);
    return true;
}

bool desktopWindowPresent() {
    DisplayPtr d = openDisplay();
    if (!d)
        return false;
    Display* dpy = d.get();
    const Atom windowType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    const Atom desktopType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    auto isDesktop = [&](Window w) {
        XWindowAttributes a;
        return isDesktopType(dpy, w, windowType, desktopType) && XGetWindowAttributes(dpy, w, &a) &&
               a.map_state == IsViewable;
    };
    // The window manager's client list names reparented windows; without one, the root's children.
    std::vector<Window> candidates;
    Atom actual;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST", False), 0, 4096, False,
                           XA_WINDOW, &actual, &format, &count, &after, &data) == Success &&
        actual == XA_WINDOW && format == 32) {
        const auto* w = reinterpret_cast<const Window*>(data);
        candidates.assign(w, w + count);
    }
    if (data)
        XFree(data);
    Window rootOut, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &rootOut, &parent, &children, &n)) {
        candidates.insert(candidates.end(), children, children + n);
        if (children)
            XFree(children);
    }
    ErrorTrap trap(dpy); // windows may vanish meanwhile
    return std::any_of(candidates.begin(), candidates.end(), isDesktop);
}

} // namespace qv::x11
