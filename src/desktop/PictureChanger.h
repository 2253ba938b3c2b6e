#pragma once

// The pictures-folder wallpaper changer: the step the housekeeping tick runs and its schedule.

// The next change time (date serials) after base for an interval of count units (0 seconds,
// 1 minutes, 2 hours, 3 days): the time of day is cut to the unit, milliseconds always; a result
// not after now counts from now instead. base -700000 means "not set": from now.
double NextWallpaperChangeTime(double base, double now, int count, int unit);

// One changer step: the next usable picture becomes the background; with none the changer turns
// itself off.
void ChangeWallpaperPictureStep();
// Sets the applied next change time from the applied interval.
void ScheduleNextWallpaperChangeTime();
