#include "desktop/CalendarEntries.h"

namespace {
CalendarEntrySource* g_source = nullptr;
}

bool entryTouchesDay(const CalendarEntry& entry, const QDate& day) {
    const QDateTime dayEnd(day, QTime(23, 59, 59, 999));
    const QDateTime dayStart(day, QTime(0, 0, 0, 1));
    return entry.start <= dayEnd && entry.finish >= dayStart;
}

QList<CalendarEntry> ListEntrySource::entriesOfDay(const QDate& day) {
    QList<CalendarEntry> result;
    for (const CalendarEntry& e : entries)
        if (entryTouchesDay(e, day))
            result.append(e);
    return result;
}

void SetCalendarEntrySource(CalendarEntrySource* source) { g_source = source; }
CalendarEntrySource* calendarEntrySource() { return g_source; }
