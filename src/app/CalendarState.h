#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <optional>

// The month the desktop calendar shows, and the day of it that is remembered.
// Set to today when the Options form is created; changed by the month arrows and the commands
// that move the desktop calendar.
extern int ShownYear;
extern int ShownMonth; // 1 to 12
extern int ShownDay;

// The week as the locale lays it out, shared by the desktop calendar, printing and the editors.
struct CalendarWeek {
    bool startsSunday = true;
    std::array<QString, 7> dayNames; // Monday ... Sunday
};
// The week the program read at its start (refined by the desktop part), else the locale's now.
CalendarWeek ShownWeek();
// Set when the program starts; cleared when it ends.
void SetShownWeek(const std::optional<CalendarWeek>& week);
// The locale's week, with the full day names.
CalendarWeek LocaleWeek();

// The month grid's week: it starts on Sunday unless the locale's starts on Monday.
bool GridWeekStartsSunday(const class QLocale& locale);
// The first of the 42 days a month's grid shows: the first day of the week the month begins in.
QDate GridFirstDay(int year, int month, bool weekStartsSunday);
