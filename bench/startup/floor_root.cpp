#include "floor_root.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    const Atom prop = XInternAtom(dpy, "_XROOTPMAP_ID", False);
    XChangeProperty(dpy, root, prop, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pixmap),
                    1);
    XSetWindowBackgroundPixmap(dpy, root, pixmap);
    XClearWindow(dpy, root);
    XCloseDisplay(dpy);
    return true;
}
