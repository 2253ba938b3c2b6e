#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace qv::app {

// One monitor in desktop coordinates (origin at the primary monitor's top-left).
struct MonitorInfo {
    QString handle; // stable name of the output
    QRect geometry;
    bool primary = false;
};

// The display as the last wallpaper composition recorded it.
struct SavedDisplayState {
    int primaryWidth = 0;
    int primaryHeight = 0;
    int secondaryWidth = 0;
    int secondaryHeight = 0;
    int secondaryLeft = 0;
    int secondaryTop = 0;
    QString primaryMonitor;
};

// Monitors in the order the windowing system lists them, primary first when it is first.
QList<MonitorInfo> currentMonitors();
// The union of every monitor's geometry, in desktop coordinates.
QRect virtualDesktop(const QList<MonitorInfo>& monitors);

// Whether the display differs from what the last composition recorded. firstCount is the
// monitor count taken before the list was refreshed; screenSize is the primary screen's size.
bool displayChanged(int firstCount, const QList<MonitorInfo>& monitors, const SavedDisplayState& saved,
                    const QSize& screenSize);

} // namespace qv::app
