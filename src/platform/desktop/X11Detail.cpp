#include "platform/desktop/X11Detail.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace qv::x11 {

namespace {

struct Helper {
    Display* dpy;
    bool broken;
};

std::mutex g_mutex;
std::vector<Helper> g_helpers;
std::atomic<XErrorHandler> g_previousError{nullptr};
std::atomic<XIOErrorHandler> g_previousIOError{nullptr};
thread_local ErrorTrap* t_trap = nullptr;

Helper* findHelper(Display* dpy) {
    auto it = std::find_if(g_helpers.begin(), g_helpers.end(), [dpy](const Helper& h) { return h.dpy == dpy; });
    return it == g_helpers.end() ? nullptr : &*it;
}

bool isHelper(Display* dpy) {
    std::lock_guard lock(g_mutex);
    return findHelper(dpy) != nullptr;
}

int onError(Display* dpy, XErrorEvent* e) {
    if (!isHelper(dpy)) {
        // The toolkit's own connection keeps the handler it had.
        const XErrorHandler previous = g_previousError.load();
        return previous ? previous(dpy, e) : 0;
    }
    if (ErrorTrap* trap = ErrorTrap::find(dpy)) {
        trap->record(e->error_code);
        return 0;
    }
    char text[160] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error on a helper connection: %s (request %d.%d, resource 0x%lx)\n", text,
                 int(e->request_code), int(e->minor_code), e->resourceid);
    return 0;
}

int onIOError(Display* dpy) {
    {
        std::lock_guard lock(g_mutex);
        if (Helper* h = findHelper(dpy)) {
            if (!h->broken)
                std::fprintf(stderr, "An X helper connection was closed by the server; the program goes on.\n");
            h->broken = true;
            return 0; // onIOExit below keeps the process
        }
    }
    const XIOErrorHandler previous = g_previousIOError.load();
    return previous ? previous(dpy) : 0;
}

void onIOExit(Display*, void*) {}

// Xlib's handlers are process-wide, and the toolkit sets its own when it connects: ours go in
// front of whatever is there at each open, and pass on what is not ours.
void installHandlers() {
    const XErrorHandler error = XSetErrorHandler(onError);
    if (error != onError)
        g_previousError.store(error);
    const XIOErrorHandler io = XSetIOErrorHandler(onIOError);
    if (io != onIOError)
        g_previousIOError.store(io);
}

} // namespace

Display* openHelperDisplay() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return nullptr;
    {
        std::lock_guard lock(g_mutex);
        g_helpers.push_back({dpy, false});
        installHandlers();
    }
    XSetIOErrorExitHandler(dpy, onIOExit, nullptr);
    return dpy;
}

void closeHelperDisplay(Display* dpy) {
    if (!dpy)
        return;
    XCloseDisplay(dpy); // it may still report errors, as a helper's
    std::lock_guard lock(g_mutex);
    // The first entry: a connection opened meanwhile on another thread may have the same address.
    auto it = std::find_if(g_helpers.begin(), g_helpers.end(), [dpy](const Helper& h) { return h.dpy == dpy; });
    if (it != g_helpers.end())
        g_helpers.erase(it);
}

bool helperBroken(Display* dpy) {
    std::lock_guard lock(g_mutex);
    const Helper* h = findHelper(dpy);
    return h && h->broken;
}

ErrorTrap::ErrorTrap(Display* dpy) : m_dpy(dpy), m_outer(t_trap) {
    XSync(dpy, False); // errors of earlier requests are not this trap's
    t_trap = this;
}

ErrorTrap::~ErrorTrap() {
    XSync(m_dpy, False);
    t_trap = m_outer;
}

int ErrorTrap::sync() {
    XSync(m_dpy, False);
    return m_code;
}

ErrorTrap* ErrorTrap::find(Display* dpy) {
    for (ErrorTrap* t = t_trap; t; t = t->m_outer)
        if (t->m_dpy == dpy)
            return t;
    return nullptr;
}

} // namespace qv::x11
