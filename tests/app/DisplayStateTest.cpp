/*
 * Fixed monitor lists and saved records go through displayChanged and virtualDesktop, so no real
 * screen is needed. The record builders describe the same layout as the monitor constants, and
 * each case alters one side of that match to show which difference counts as a change.
 */
#include "app/DisplayState.h"

#include <gtest/gtest.h>

namespace {

using qv::app::MonitorInfo;
using qv::app::SavedDisplayState;

// The two stand edge to edge: the primary covers x 0 to 1919 and the secondary begins at 1920.
const MonitorInfo kPrimary{"HDMI-1", QRect(0, 0, 1920, 1080), true};
const MonitorInfo kSecondary{"DP-1", QRect(1920, 0, 1280, 1024), false};

SavedDisplayState twoMonitors() {
    SavedDisplayState s;
    s.primaryWidth = 1920;
    s.primaryHeight = 1080;
    s.secondaryWidth = 1280;
    s.secondaryHeight = 1024;
    s.secondaryLeft = 1920;
    s.secondaryTop = 0;
    s.primaryMonitor = "HDMI-1";
    return s;
}

// The secondary fields keep their defaults, which is how a record without a second monitor looks
// here.
SavedDisplayState oneMonitor() {
    SavedDisplayState s;
    s.primaryWidth = 1920;
    s.primaryHeight = 1080;
    s.primaryMonitor = "HDMI-1";
    return s;
}

struct Case {
    const char* name;
    // A monitor count passed beside the list; the first case gives 2 with a list of one, and that
    // mismatch alone must report a change.
    int firstCount;
    QList<MonitorInfo> monitors;
    SavedDisplayState saved;
    QSize screen;
    bool changed;
};

TEST(DisplayState, DecidesWhetherTheDisplayChanged) {
    MonitorInfo moved = kSecondary;
    moved.geometry.moveTo(-1280, 0);
    MonitorInfo otherPrimary = kPrimary;
    otherPrimary.handle = "HDMI-2";
    MonitorInfo resized = kSecondary;
    resized.geometry.setWidth(1600);
    const Case cases[] = {
        {"count changed while refreshing", 2, {kPrimary}, oneMonitor(), QSize(1920, 1080), true},
        {"two, as recorded", 2, {kPrimary, kSecondary}, twoMonitors(), QSize(1920, 1080), false},
        {"secondary moved left of the primary", 2, {kPrimary, moved}, twoMonitors(), QSize(1920, 1080), true},
        {"primary is another output", 2, {otherPrimary, kSecondary}, twoMonitors(), QSize(1920, 1080), true},
        {"secondary resized", 2, {kPrimary, resized}, twoMonitors(), QSize(1920, 1080), true},
        {"one, as recorded", 1, {kPrimary}, oneMonitor(), QSize(1920, 1080), false},
        {"one, but a secondary was recorded", 1, {kPrimary}, twoMonitors(), QSize(1920, 1080), true},
        {"one, resolution changed", 1, {kPrimary}, oneMonitor(), QSize(2560, 1440), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv::app::displayChanged(c.firstCount, c.monitors, c.saved, c.screen), c.changed);
    }
}

TEST(DisplayState, VirtualDesktopSpansEveryMonitor) {
    MonitorInfo left = kSecondary;
    left.geometry.moveTo(-1280, -200);
    // QRect built from two points includes both corners, so the right edge is 0 + 1920 - 1 = 1919.
    // The left monitor ends at y 823, so the primary sets the bottom, 1079.
    EXPECT_EQ(qv::app::virtualDesktop({kPrimary, left}), QRect(QPoint(-1280, -200), QPoint(1919, 1079)));
}

} // namespace
