#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// One entry as the calendar draws it.
struct CalendarEntry {
    QString caption;
    QDateTime start; // only their date() and time() are read: the day and time as written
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
    // The drawing is about to ask for every day of [first, last], and shows at most perDay
    // entries of a day in start order. A source may fetch the whole window at once here and then
    // give only the first perDay entries of a day (with the exact day rule applied, in start
    // order, ties in the source's order) until releaseWindow().
    virtual void prepareWindow(const QDate& first, const QDate& last, int perDay) {
        Q_UNUSED(first);
        Q_UNUSED(last);
        Q_UNUSED(perDay);
    }
    virtual void releaseWindow() {}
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
