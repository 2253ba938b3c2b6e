// The root pixmap's hand-over between setters, on the test's own X server. Xlib only (its headers
// clash with Qt's); the test's main is a Qt application on that server, whose own Xlib handlers are
// the ones a running program has.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "platform/desktop/X11Detail.h"
#include "platform/desktop/X11Root.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

using namespace qv::x11;

namespace {

// A plain client of the test's, as another program on the display.
struct Client {
    Display* dpy = XOpenDisplay(nullptr);
    ~Client() {
        if (dpy)
            XCloseDisplay(dpy);
    }
};

bool publishPicture(unsigned long* pixmap) {
    const std::vector<uint32_t> pixels(64 * 48, 0xff336699u);
    std::string error;
    const bool ok = setRootPicture(pixels.data(), 64, 48, "/nowhere/a.png", 2, &error, pixmap);
    EXPECT_TRUE(ok) << error;
    return ok;
}

bool exists(Display* dpy, unsigned long drawable) {
    ErrorTrap trap(dpy);
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(dpy, drawable, &root, &x, &y, &w, &h, &border, &depth);
    return trap.sync() == 0;
}

} // namespace

TEST(RootPixmap, ASetterFreesTheRetainedPixmapBeforeIt) {
    const HelperDisplay look(openHelperDisplay());
    ASSERT_TRUE(look);
    unsigned long first = 0, second = 0;
    ASSERT_TRUE(publishPicture(&first));
    EXPECT_TRUE(exists(look.get(), first));
    ASSERT_TRUE(publishPicture(&second));
    EXPECT_FALSE(exists(look.get(), first));
    EXPECT_TRUE(exists(look.get(), second));
    EXPECT_TRUE(readRootState().ours);
}

// The root still names a pixmap that someone freed without saying so. Its client number goes to the
// next connection, whose first resource then has that very id: the next setter must not take it for
// the retained pixmap and cut that connection off.
TEST(RootPixmap, AStaleNameNeverCutsOffTheConnectionThatGotItsNumber) {
    unsigned long stale = 0;
    ASSERT_TRUE(publishPicture(&stale));
    {
        Client killer;
        ASSERT_TRUE(killer.dpy);
        XKillClient(killer.dpy, stale);
        XSync(killer.dpy, False);
    }
    const HelperDisplay live(openHelperDisplay());
    ASSERT_TRUE(live);
    const Window w = XCreateSimpleWindow(live.get(), DefaultRootWindow(live.get()), 0, 0, 10, 10, 0, 0, 0);
    ASSERT_EQ(w, stale) << "the server gave the number to another client";
    XSync(live.get(), False);

    unsigned long next = 0;
    ASSERT_TRUE(publishPicture(&next));
    XSync(live.get(), False);
    EXPECT_FALSE(helperBroken(live.get()));
    EXPECT_TRUE(exists(live.get(), w));
    EXPECT_TRUE(exists(live.get(), next));
}

// Another client kills a helper connection of ours: the process goes on, and so do its other
// connections; an X error on a helper without a trap is only logged.
TEST(RootPixmap, AHelperConnectionCutOffOrRefusedNeverEndsTheProcess) {
    Display* helper = openHelperDisplay();
    ASSERT_TRUE(helper);
    XFreePixmap(helper, 0x1fffff); // no such pixmap
    XSync(helper, False);
    EXPECT_FALSE(helperBroken(helper));

    const Pixmap p = XCreatePixmap(helper, DefaultRootWindow(helper), 4, 4, unsigned(DefaultDepth(helper, 0)));
    XSync(helper, False);
    {
        Client killer;
        ASSERT_TRUE(killer.dpy);
        XKillClient(killer.dpy, p);
        XSync(killer.dpy, False);
    }
    XSync(helper, False);
    XInternAtom(helper, "WM_NAME", False);
    EXPECT_TRUE(helperBroken(helper));
    closeHelperDisplay(helper);

    EXPECT_TRUE(readRootState().connected);
    unsigned long next = 0;
    EXPECT_TRUE(publishPicture(&next));
}
