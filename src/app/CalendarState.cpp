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
