#include "desktop/CalendarEntries.h"

namespace {
CalendarEntrySource* g_source = nullptr;
}

bool entryTouchesDay(const CalendarEntry& entry, const QDate& day) {
    // start <= the day's last millisecond and finish >= its first one past midnight. Compared by
    // date and time of day: local times compared as a whole go through the time zone each time.
    const bool startsInTime = entry.start.date() <= day;
    const QDate finishDate = entry.finish.date();
    const bool endsInTime = finishDate > day || (finishDate == day && entry.finish.time() >= QTime(0, 0, 0, 1));
    return startsInTime && endsInTime;
}

QList<CalendarEntry> ListEntrySource::entriesOfDay(const QDate& day) {
    QList<CalendarEntry> result;
    for (const CalendarEntry& e : entries)
        if (entryTouchesDay(e, day))
            result.append(e);
    return result;
}

void SetCalendarEntrySource(CalendarEntrySource* source) {
    g_source = source;
}
CalendarEntrySource* calendarEntrySource() {
    return g_source;
}
