#pragma once

#include <functional>

namespace qv {
class SchedulerEvent;
}

// Installs the desktop calendar's services into the program's start-up, with the entry storage
// as the source of the wallpaper's entries.
void RegisterDesktopPart();

// The filter the wallpaper applies to the storage's entries (the main window hides completed
// entries with it); an empty filter shows all.
void SetDesktopEntryFilter(std::function<bool(const qv::SchedulerEvent&)> filter);
