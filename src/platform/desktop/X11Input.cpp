/*
 * Listens to the X server for pointer activity, one global key and changes of root properties,
 * each on a helper connection owned by its object. RawPointerWatcher runs a blocking loop of its
 * own: open() comes first, then run() reports through callbacks until the stop flag is set, and
 * wake() cuts its wait short. KeyGrabber and RootPropertyWatcher have no loop. Their owner watches
 * fd() and then calls takePresses() or takeChanges(), which empty the event queue.
 */
#include "platform/desktop/X11Input.h"

#include "platform/desktop/X11Detail.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace qv::x11 {

// ---- raw pointer events ------------------------------------------------------------------------

struct RawPointerWatcher::Impl {
    Display* dpy = nullptr;
    // The extension's number on this server, by which run() tells XInput events from other generic
    // ones.
    int xiOpcode = 0;
    // Read end, then write end; -1 marks an end that was never created, so that the destructor
    // skips it.
    int wakePipe[2] = {-1, -1};
    Atom windowType = None;
    Atom desktopType = None;
};

RawPointerWatcher::RawPointerWatcher() : d(new Impl) {}

// run() must have returned before this, as it uses the same connection and pipe.
RawPointerWatcher::~RawPointerWatcher() {
    if (d->dpy)
        closeHelperDisplay(d->dpy);
    for (int fd : d->wakePipe)
        if (fd >= 0)
            close(fd);
    delete d;
}

// After a failure, whatever was opened so far stays with the object until its destructor.
bool RawPointerWatcher::open(std::string* error) {
    d->dpy = openHelperDisplay();
    if (!d->dpy) {
        if (error)
            *error = "no X display";
        return false;
    }
    int event, err;
    if (!XQueryExtension(d->dpy, "XInputExtension", &d->xiOpcode, &event, &err)) {
        if (error)
            *error = "the X server has no XInput extension";
        return false;
    }
    // 2.2 or later: earlier versions lose raw events while another client grabs the pointer.
    int major = 2, minor = 2;
    // The version goes in as the one we want and comes back as the one the server supports: 2.1 is
    // refused, 2.2 accepted.
    if (XIQueryVersion(d->dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        if (error)
            *error = "the X server has no XInput 2.2";
        return false;
    }
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawButtonRelease);
    XISetMask(mask, XI_RawMotion);
    XIEventMask em;
    em.deviceid = XIAllMasterDevices;
    em.mask_len = sizeof(mask);
    em.mask = mask;
    // Raw events are delivered to selections on a root window only, whichever window the pointer
    // is over.
    XISelectEvents(d->dpy, DefaultRootWindow(d->dpy), &em, 1);
    d->windowType = XInternAtom(d->dpy, "_NET_WM_WINDOW_TYPE", False);
    d->desktopType = XInternAtom(d->dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XSync(d->dpy, False);
    if (pipe(d->wakePipe) != 0) {
        if (error)
            *error = "cannot create a pipe";
        return false;
    }
    // The read end must not block, or emptying the pipe in run() would hang after the last byte.
    // The write end must not, so that wake() returns at once even when the pipe is full.
    fcntl(d->wakePipe[0], F_SETFL, O_NONBLOCK);
    fcntl(d->wakePipe[1], F_SETFL, O_NONBLOCK);
    return true;
}

// The window may belong to another client and vanish at any moment, so callers hold an ErrorTrap.
// A failed read or a property of another type counts as no desktop.
bool isDesktopType(Display* dpy, Window w, Atom windowType, Atom desktopType) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool desktop = false;
    if (XGetWindowProperty(dpy, w, windowType, 0, 16, False, XA_ATOM, &actual, &format, &count, &after, &data) ==
            Success &&
        actual == XA_ATOM && format == 32) {
        // Xlib returns format 32 data as an array of longs, whatever their size, so it can be read
        // as Atom directly.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            desktop = desktop || atoms[i] == desktopType;
    }
    if (data)
        XFree(data);
    return desktop;
}

void RawPointerWatcher::run(const std::atomic<bool>& stop) {
    Display* dpy = d->dpy;
    if (!dpy)
        return;
    const Window root = DefaultRootWindow(dpy);
    const int xfd = ConnectionNumber(dpy);
    while (!stop.load()) {
        // Events already read into Xlib's queue never wake poll: drain first.
        while (XPending(dpy) > 0 && !stop.load()) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != GenericEvent || ev.xcookie.extension != d->xiOpcode || !XGetEventData(dpy, &ev.xcookie))
                continue;
            // Everything needed is copied out first, because raw points into data that
            // XFreeEventData releases.
            const int type = ev.xcookie.evtype;
            const auto* raw = static_cast<const XIRawEvent*>(ev.xcookie.data);
            const bool release = type == XI_RawButtonRelease && raw->detail == 1;
            const bool move = type == XI_RawMotion;
            const uint32_t time = uint32_t(raw->time);
            XFreeEventData(dpy, &ev.xcookie);
            if (!release && !move)
                continue;
            Window rootReturn, child;
            int rx = 0, ry = 0, wx, wy;
            unsigned int mask;
            // The raw event is not used for a position: the pointer is asked where it is now,
            // which may be slightly past where the event happened. child receives the top-level
            // window under it, or None over the bare root.
            if (!XQueryPointer(dpy, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask))
                rx = ry = 0;
            if (move) {
                if (onMove)
                    onMove(rx, ry);
                continue;
            }
            Release r;
            r.x = rx;
            r.y = ry;
            r.time = time;
            // Over the desktop: no window at all, or a desktop-type window (possibly inside a frame).
            r.overDesktop = child == None;
            ErrorTrap trap(dpy); // windows may vanish meanwhile
            // Window managers often put a client's window inside a frame, so the search follows
            // the pointer down through at most four levels. It overwrites rx and ry, but r already
            // holds the root position.
            for (int depth = 0; child != None && depth < 4 && !r.overDesktop; ++depth) {
                if (isDesktopType(dpy, child, d->windowType, d->desktopType)) {
                    r.overDesktop = true;
                    break;
                }
                Window next = None;
                if (!XQueryPointer(dpy, child, &rootReturn, &next, &rx, &ry, &wx, &wy, &mask))
                    break;
                child = next;
            }
            trap.sync();
            if (onRelease)
                onRelease(r);
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {d->wakePipe[0], POLLIN, 0}};
        // The time limit lets the loop see stop within about half a second even if nobody calls
        // wake().
        const int n = poll(fds, 2, 500);
        // An interrupted wait leaves no results to look at, so the loop starts over and checks
        // stop again.
        if (n < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            // Several wakes may have piled up. A byte left behind would make every later poll
            // return at once.
            while (read(d->wakePipe[0], buf, sizeof buf) > 0) {
            }
        }
        if (fds[0].revents & (POLLERR | POLLHUP))
            return; // the server went away
    }
}

// Set the stop flag before calling this, or the loop may check it too early and go back to
// waiting. A write that fails because the pipe is full loses nothing, as the reader has bytes
// waiting anyway.
void RawPointerWatcher::wake() {
    if (d->wakePipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const auto n = write(d->wakePipe[1], &c, 1);
    }
}

// ---- key grabs -----------------------------------------------------------------------------------

struct KeyGrabber::Impl {
    Display* dpy = nullptr;
    KeyCode code = 0;
    unsigned int modifiers = 0;
    bool grabbed = false;
};

namespace {

// The map has eight rows of max_keypermod key codes, one row for each modifier bit. Num Lock found
// in row 4 gives 1 << 4 = 16, which is Mod2Mask. The result is 0 when no row holds it.
unsigned int numLockMask(Display* dpy) {
    unsigned int mask = 0;
    XModifierKeymap* map = XGetModifierMapping(dpy);
    const KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
    // Unused slots of the map contain 0, so a missing Num Lock key, also code 0, would match them.
    if (map && numLock) {
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < map->max_keypermod; ++j)
                if (map->modifiermap[i * map->max_keypermod + j] == numLock)
                    mask = 1u << i;
    }
    if (map)
        XFreeModifiermap(map);
    return mask;
}

} // namespace

KeyGrabber::KeyGrabber() : d(new Impl) {}

KeyGrabber::~KeyGrabber() {
    ungrab();
    if (d->dpy)
        closeHelperDisplay(d->dpy);
    delete d;
}

// The previous key is released first, so one object holds one key at most and a failed call leaves
// it with none. The connection may be replaced here, so fd() has to be asked again afterwards.
KeyGrabber::Result KeyGrabber::grab(unsigned long keysym, bool ctrlAlt) {
    ungrab();
    if (d->dpy && helperBroken(d->dpy)) {
        closeHelperDisplay(d->dpy);
        d->dpy = nullptr;
    }
    if (!d->dpy)
        d->dpy = openHelperDisplay();
    if (!d->dpy)
        return Result::NoDisplay;
    const KeyCode code = XKeysymToKeycode(d->dpy, KeySym(keysym));
    if (code == 0)
        return Result::UnknownKey;
    const Window root = DefaultRootWindow(d->dpy);
    const unsigned int base = ctrlAlt ? (ControlMask | Mod1Mask) : 0;
    const unsigned int num = numLockMask(d->dpy);
    // X compares modifiers exactly, so a grab without Caps Lock or Num Lock would not fire while
    // one of them is on. Each combination gets its own grab.
    const unsigned int variants[] = {0, LockMask, num, num | LockMask};
    ErrorTrap trap(d->dpy);
    for (unsigned int v : variants)
        XGrabKey(d->dpy, code, base | v, root, True, GrabModeAsync, GrabModeAsync);
    // XGrabKey has no reply. A refusal arrives later as a BadAccess error, so the server must have
    // handled all four requests before the answer is known.
    const bool taken = trap.sync() == BadAccess;
    d->code = code;
    d->modifiers = base;
    if (taken) {
        // Someone else holds it: take back whatever variants we did get.
        for (unsigned int v : variants)
            XUngrabKey(d->dpy, code, base | v, root);
        XSync(d->dpy, False);
        return Result::Taken;
    }
    XSelectInput(d->dpy, root, KeyPressMask);
    d->grabbed = true;
    return Result::Ok;
}

void KeyGrabber::ungrab() {
    if (!d->dpy || !d->grabbed)
        return;
    const Window root = DefaultRootWindow(d->dpy);
    const unsigned int num = numLockMask(d->dpy);
    for (unsigned int v : {0u, unsigned(LockMask), num, num | LockMask})
        XUngrabKey(d->dpy, d->code, d->modifiers | v, root);
    XSync(d->dpy, False);
    d->grabbed = false;
}

int KeyGrabber::fd() const {
    return d->dpy ? ConnectionNumber(d->dpy) : -1;
}

bool KeyGrabber::broken() const {
    return d->dpy && helperBroken(d->dpy);
}

// Empties the queue even when nothing is grabbed, or fd() would stay readable.
int KeyGrabber::takePresses() {
    if (!d->dpy)
        return 0;
    int presses = 0;
    while (XPending(d->dpy) > 0) {
        XEvent ev;
        XNextEvent(d->dpy, &ev);
        // The lock keys are masked out, but Shift is kept. Ctrl+Alt with Num Lock on is 4 + 8 + 16
        // = 28, which the mask reduces to 12, equal to the stored modifiers; with Shift held as
        // well it gives 13 and is not counted.
        if (ev.type == KeyPress && d->grabbed && ev.xkey.keycode == d->code &&
            (ev.xkey.state & (ControlMask | Mod1Mask | ShiftMask)) == d->modifiers)
            ++presses;
    }
    return presses;
}

// Atoms belong to the server, not to the connection that asked, so the number can be used after
// this short-lived one closes.
unsigned long KeyGrabber::atom(const char* name) {
    const HelperDisplay dpy(openHelperDisplay());
    if (!dpy)
        return 0;
    return XInternAtom(dpy.get(), name, False);
}

// ---- root properties -----------------------------------------------------------------------------

struct RootPropertyWatcher::Impl {
    Display* dpy = nullptr;
    Atom watched[4] = {None, None, None, None};
};

RootPropertyWatcher::RootPropertyWatcher() : d(new Impl) {}

RootPropertyWatcher::~RootPropertyWatcher() {
    if (d->dpy)
        closeHelperDisplay(d->dpy);
    delete d;
}

bool RootPropertyWatcher::open() {
    if (d->dpy)
        return true;
    d->dpy = openHelperDisplay();
    if (!d->dpy)
        return false;
    const char* names[] = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID", "_QUORVEL_DESKTOP_COLOR", "_QUORVEL_WALLPAPER"};
    for (int i = 0; i < 4; ++i)
        d->watched[i] = XInternAtom(d->dpy, names[i], False);
    // The server reports property changes only to clients that selected them. The sync makes sure
    // the selection is in force when open() returns.
    XSelectInput(d->dpy, DefaultRootWindow(d->dpy), PropertyChangeMask);
    XSync(d->dpy, False);
    return true;
}

int RootPropertyWatcher::fd() const {
    return d->dpy ? ConnectionNumber(d->dpy) : -1;
}

bool RootPropertyWatcher::broken() const {
    return d->dpy && helperBroken(d->dpy);
}

// Any number of queued changes is folded into one true. Setting and deleting a property both
// count, since the event's state is not looked at.
bool RootPropertyWatcher::takeChanges() {
    if (!d->dpy)
        return false;
    bool changed = false;
    while (XPending(d->dpy) > 0) {
        XEvent ev;
        XNextEvent(d->dpy, &ev);
        if (ev.type != PropertyNotify)
            continue;
        for (Atom a : d->watched)
            changed = changed || ev.xproperty.atom == a;
    }
    return changed;
}

} // namespace qv::x11
