#pragma once

#include "platform/core/Colors.h"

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

// What this run last did to the desktop's wallpaper. Program state, never stored.
struct WallpaperState {
    SavedDisplayState display; // the monitors the last composition was laid out for
    QString file;              // the wallpaper file last put on the desktop
    TColor desktopColor = clNone;
    bool tiled = false;
    bool stretched = false;
    bool centered = false;
    bool fitted = false;
    bool filled = false;
    // Our own change is under way: the desktop's notification of it is not a user's change.
    bool settingWallpaper = false;
    // The calendar went on the desktop this run; the exit puts the plain background back only then.
    bool calendarShown = false;
};
WallpaperState& wallpaperState();

// Monitors in the order the windowing system lists them, primary first when it is first.
QList<MonitorInfo> currentMonitors();
// The union of every monitor's geometry, in desktop coordinates.
QRect virtualDesktop(const QList<MonitorInfo>& monitors);

// Whether the display differs from what the last composition recorded. firstCount is the
// monitor count taken before the list was refreshed; screenSize is the primary screen's size.
bool displayChanged(int firstCount, const QList<MonitorInfo>& monitors, const SavedDisplayState& saved,
                    const QSize& screenSize);

} // namespace qv::app
