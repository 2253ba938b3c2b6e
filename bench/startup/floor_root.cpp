#include "floor_root.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <initializer_list>

namespace {

// A pixmap id from a root property, 0 when it is not there.
Pixmap rootPixmap(Display* dpy, Window root, const char* name) {
    const Atom prop = XInternAtom(dpy, name, True);
    if (prop == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Pixmap id = 0;
    if (XGetWindowProperty(dpy, root, prop, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_PIXMAP && format == 32 && count == 1)
        id = Pixmap(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return id;
}

} // namespace

bool setRootPixels(const unsigned char* pixels, int width, int height, int bytesPerLine) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const int depth = DefaultDepth(dpy, screen);
    XSetCloseDownMode(dpy, RetainPermanent);
    const Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(width), unsigned(height), unsigned(depth));
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(depth), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(pixels)), unsigned(width),
                                 unsigned(height), 32, bytesPerLine);
    XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    image->data = nullptr; // the caller's
    XDestroyImage(image);
    XFreeGC(dpy, gc);
    // The usual hand-over between root setters: the last one's retained pixmap is freed, and both
    // properties name the new one, so that runs after this one free it in turn.
    const Pixmap previous = rootPixmap(dpy, root, "ESETROOT_PMAP_ID");
    if (previous != 0 && previous == rootPixmap(dpy, root, "_XROOTPMAP_ID"))
        XKillClient(dpy, previous);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        XChangeProperty(dpy, root, XInternAtom(dpy, name, False), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XSetWindowBackgroundPixmap(dpy, root, pixmap);
    XClearWindow(dpy, root);
    XCloseDisplay(dpy);
    return true;
}
