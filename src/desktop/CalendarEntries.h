#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// One entry as the calendar draws it.
struct CalendarEntry {
    QString caption;
    QDateTime start;
    QDateTime finish;
    bool allDay = false;
    int completion = 0; // 100 = completed
};

// Where the calendar takes a day's entries from: the entry storage of the running program
// (recurrences expanded, its filter applied), or a list in tests.
class CalendarEntrySource {
public:
    virtual ~CalendarEntrySource() = default;
    // Entries that may touch the day; the drawing applies the exact day rule itself.
    virtual QList<CalendarEntry> entriesOfDay(const QDate& day) = 0;
};

// A fixed list, for tests and benchmarks.
class ListEntrySource : public CalendarEntrySource {
public:
    QList<CalendarEntry> entries;
    QList<CalendarEntry> entriesOfDay(const QDate& day) override;
};

// Whether an entry shows on a day: it starts no later than the day's last millisecond and ends
// no earlier than its first (an entry ending at midnight is not on the next day).
bool entryTouchesDay(const CalendarEntry& entry, const QDate& day);

// The source the wallpaper uses; nullptr (the default) means no entries. Not owned.
void SetCalendarEntrySource(CalendarEntrySource* source);
CalendarEntrySource* calendarEntrySource();
