/*
 * Owns the desktop calendar and its entry source for the whole program and hands out plain
 * pointers to both. The source is created by whichever function needs it first, so a filter or
 * first entries set before registration are kept.
 */
#include "desktop/DesktopPart.h"

#include "app/Services.h"
#include "desktop/CalendarEntries.h"
#include "desktop/DesktopCalendar.h"
#include "desktop/StorageEntrySource.h"
#include "store/EntryStorage.h"

#include <memory>

namespace {
std::unique_ptr<TDesktopCalendar> g_calendar;
std::unique_ptr<StorageEntrySource> g_entries;
} // namespace

void RegisterDesktopPart() {
    // A repeated call reuses the existing objects, so pointers handed out earlier stay valid.
    if (!g_calendar)
        g_calendar = std::make_unique<TDesktopCalendar>();
    if (!g_entries)
        g_entries = std::make_unique<StorageEntrySource>(&EntriesStorageAsIs());
    SetCalendarEntrySource(g_entries.get());
    qv::app::setDesktop(g_calendar.get());
}

void SetDesktopEntryFilter(std::function<bool(const qv::SchedulerEvent&)> filter) {
    if (!g_entries)
        g_entries = std::make_unique<StorageEntrySource>(&EntriesStorageAsIs());
    g_entries->setFilter(std::move(filter));
}

void SetDesktopFirstEntries(const qv::SchedulerStorage* first, double from, double to, std::function<void()> whole) {
    if (!g_entries)
        g_entries = std::make_unique<StorageEntrySource>(&EntriesStorageAsIs());
    g_entries->setFirstEntries(first, from, to, std::move(whole));
}

bool SetDesktopWholeEntries() {
    // Without a source there is nothing to switch back, hence no redraw to ask for.
    if (!g_entries)
        return false;
    return g_entries->setWholeStorage(&EntriesStorageAsIs());
}
