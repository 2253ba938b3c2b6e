#pragma once

#include <functional>

namespace qv {
class SchedulerEvent;
class SchedulerStorage;
}

// Installs the desktop calendar's services into the program's start-up, with the entry storage
// as the source of the wallpaper's entries.
void RegisterDesktopPart();

// The filter the wallpaper applies to the storage's entries (the main window hides completed
// entries with it); an empty filter shows all.
void SetDesktopEntryFilter(std::function<bool(const qv::SchedulerEvent&)> filter);

// While the start reads the rest of the calendar: the wallpaper's entries come from first, which
// holds those of [from, to); a window reaching past it calls whole(), which is to end the read and
// call SetDesktopWholeEntries.
void SetDesktopFirstEntries(const qv::SchedulerStorage* first, double from, double to, std::function<void()> whole);
// The entry storage is the wallpaper's source again; true when the weeks last drawn look different
// with it, so that the wallpaper wants drawing again.
bool SetDesktopWholeEntries();
