/*
 * Holds the shown date and an optional fixed week for the calendar, falling back to the locale's
 * week while none is set.
 */
#include "app/CalendarState.h"

#include <QLocale>

int ShownYear = 0;
int ShownMonth = 1;
int ShownDay = 1;

namespace {
std::optional<CalendarWeek> g_week;
} // namespace

CalendarWeek LocaleWeek() {
    const QLocale locale;
    CalendarWeek w;
    w.startsSunday = locale.firstDayOfWeek() == Qt::Sunday;
    for (int d = 0; d < 7; ++d)
        w.dayNames[d] = locale.dayName(d + 1, QLocale::LongFormat);
    return w;
}

CalendarWeek ShownWeek() {
    return g_week ? *g_week : LocaleWeek();
}

void SetShownWeek(const std::optional<CalendarWeek>& week) {
    g_week = week;
}

bool GridWeekStartsSunday(const QLocale& locale) {
    return locale.firstDayOfWeek() != Qt::Monday;
}

QDate GridFirstDay(int year, int month, bool weekStartsSunday) {
    const QDate first(year, month, 1);
    const int dow = first.dayOfWeek(); // Monday 1 ... Sunday 7
    // 1 May 2024 is a Wednesday, dow 3: a Sunday grid steps back 3 days to 28 April, a Monday grid
    // 2 days to 29 April.
    return first.addDays(-(weekStartsSunday ? dow % 7 : dow - 1));
}
