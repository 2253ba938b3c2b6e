/*
 * Describes the monitors relative to the primary one and tells whether they still match the saved
 * layout. currentMonitors builds the kind of list that virtualDesktop and displayChanged take, and
 * the wallpaper state is one instance shared by the program.
 */
#include "app/DisplayState.h"

#include "platform/desktop/ScreenPixels.h"

#include <QGuiApplication>
#include <QScreen>

namespace qv::app {

WallpaperState& wallpaperState() {
    static WallpaperState state;
    return state;
}

QList<MonitorInfo> currentMonitors() {
    QList<MonitorInfo> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return result;
    // Positions are measured from the primary's corner, so a monitor to its left gets a negative
    // left edge.
    const QPoint origin = primary->geometry().topLeft();
    for (const QScreen* s : QGuiApplication::screens()) {
        MonitorInfo m;
        m.handle = s->name();
        m.geometry = qv::desktop::pixelGeometry(s).translated(-origin);
        m.primary = s == primary;
        result.append(m);
    }
    return result;
}

QRect virtualDesktop(const QList<MonitorInfo>& monitors) {
    // Uniting with a null rectangle gives the other one, so this start adds nothing; an empty list
    // returns it null.
    QRect r;
    for (const MonitorInfo& m : monitors)
        r = r.united(m.geometry);
    return r;
}

bool displayChanged(int firstCount, const QList<MonitorInfo>& monitors, const SavedDisplayState& saved,
                    const QSize& screenSize) {
    const int count = monitors.size();
    if (count != firstCount)
        return true;
    if (count == 2) {
        for (const MonitorInfo& m : monitors) {
            if (m.primary && m.handle != saved.primaryMonitor)
                return true;
            if (!m.primary && (m.geometry.left() != saved.secondaryLeft || m.geometry.top() != saved.secondaryTop))
                return true;
        }
        const QRect& m0 = monitors[0].geometry;
        const QRect& m1 = monitors[1].geometry;
        return m0.width() != saved.primaryWidth || m0.height() != saved.primaryHeight ||
               m1.width() != saved.secondaryWidth || m1.height() != saved.secondaryHeight;
    }
    // A nonzero saved secondary width means two monitors were recorded, so a drop from two to one
    // is noticed even when firstCount is already 1.
    return saved.secondaryWidth != 0 || screenSize.width() != saved.primaryWidth ||
           screenSize.height() != saved.primaryHeight;
}

} // namespace qv::app
