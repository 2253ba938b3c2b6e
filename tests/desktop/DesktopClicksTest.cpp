#include "desktop/DesktopClicks.h"
#include "platform/ui/MessageBox.h"

#include "dialogs/DialogRecorder.h"

#include <gtest/gtest.h>

TEST(ClickPairing, DoubleClicksNeedTheSamePointInTime) {
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        int x2, y2;
        double t1, t2;
        int expected;
    };
    const Case cases[] = {
        {100, 100, 1000, 1500, 2},        // same point, within 500 ms
        {101, 100, 1000, 1500, 1},        // a pixel apart
        {100, 100, 1000, 1501, 1},        // a millisecond too late
        {100, 100, 4294967290.0, 200, 2}, // the server clock wrapped
    };
    for (const Case& c : cases) {
        ClickPairing p;
        EXPECT_EQ(PairDesktopClick(p, 100, 100, c.t1, screen, 500), 1);
        EXPECT_EQ(PairDesktopClick(p, c.x2, c.y2, c.t2, screen, 500), c.expected) << c.t2;
    }
    ClickPairing triple;
    PairDesktopClick(triple, 5, 5, 10, screen, 500);
    EXPECT_EQ(PairDesktopClick(triple, 5, 5, 20, screen, 500), 2);
    EXPECT_EQ(PairDesktopClick(triple, 5, 5, 30, screen, 500), 1); // the third release starts a new pair
    EXPECT_EQ(PairDesktopClick(triple, 5, 5, 40, screen, 500), 2);
    // The first release at the start position (-1, -1) outside the screen is never a pair.
    ClickPairing first;
    first.state = 1;
    EXPECT_EQ(PairDesktopClick(first, -1, -1, 2, screen, 500), 1);
}

TEST(HookWatchdog, RestartsOnlyWhenTheHookWentQuiet) {
    const double now = 45000.5;
    const double old = now - 4.0 / 86400.0, recent = now - 1.0 / 86400.0;
    struct Case {
        QPoint cursor;
        int lastX, lastY;
        double lastMove;
        bool restart;
    };
    const Case cases[] = {
        {{100, 100}, 200, 100, old, true},                                        // moved away, quiet for 4 s
        {{100, 100}, 110, 90, old, false},                                        // within 10 pixels, however old
        {{100, 100}, 111, 100, old, true}, {{100, 100}, 200, 100, recent, false}, // moved recently
        {{100, 100}, -1, -1, 0, false},                                           // no move seen yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(HookNeedsRestart(c.cursor, c.lastX, c.lastY, c.lastMove, now), c.restart) << c.lastX;
}

TEST(HookWatchdog, NoClicksInThisSessionIsToldOnce) {
    // Without an X display (or under Wayland) clicks cannot be watched.
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    qv::test::DialogRecorder dialogs;
    DesktopClicks clicks(nullptr);
    clicks.start();
    EXPECT_FALSE(clicks.running());
    EXPECT_TRUE(clicks.FHookFailed);
    EXPECT_EQ(dialogs.count(), 0); // nothing until the housekeeping tick
    clicks.watchdogStep();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.lastMessageText().startsWith(QStringLiteral("Unable to monitor mouse activity.")));
    EXPECT_EQ(dialogs.entries().back().request.flags & 0xF0, MB_ICONWARNING);
    EXPECT_FALSE(clicks.FHookWatchdog);
    clicks.watchdogStep();
    clicks.start(); // a failed hook is never replaced
    clicks.watchdogStep();
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(clicks.threadsStarted(), 1);
    if (!display.isNull())
        qputenv("DISPLAY", display);
}
