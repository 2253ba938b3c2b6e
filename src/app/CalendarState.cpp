#include "app/CalendarState.h"

#include <QLocale>

int ShownYear = 0;
int ShownMonth = 1;
int ShownDay = 1;

CalendarWeek& ShownWeek() {
    // The locale's week until the desktop part reads the system's.
    static CalendarWeek week = [] {
        const QLocale locale;
        CalendarWeek w;
        w.startsSunday = locale.firstDayOfWeek() == Qt::Sunday;
        for (int d = 0; d < 7; ++d)
            w.dayNames[d] = locale.dayName(d + 1, QLocale::LongFormat);
        return w;
    }();
    return week;
}
