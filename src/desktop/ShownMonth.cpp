#include "desktop/ShownMonth.h"

#include "app/CalendarState.h"

#include <QLocale>

LocaleWeekInfo localeWeekInfo(const QLocale& locale) {
    LocaleWeekInfo info;
    info.weekStartsSunday = GridWeekStartsSunday(locale);
    for (int i = 0; i < 7; ++i)
        info.dayNames[i] = locale.dayName(i + 1, QLocale::ShortFormat).left(19);
    return info;
}

void normalizeMonth(int& year, int& month, int& day) {
    if (month <= 0) {
        --year;
        month = 12;
    } else if (month > 12) {
        ++year;
        month = 1;
    }
    day = 1;
}

QDate cellToDate(int year, int month, bool weekStartsSunday, int column, int row) {
    return GridFirstDay(year, month, weekStartsSunday).addDays(column + 7 * row);
}

namespace {

// The index of the cell that holds v along one axis, or -1 (outside, or in a gap).
int axisIndex(int origin, int size, int spacing, int count, int v) {
    if (v < origin || v > origin + count * size + (count - 1) * spacing)
        return -1;
    for (int i = 0; i < count; ++i) {
        const int l = origin + i * (size + spacing);
        if (v >= l && v <= l + size)
            return i;
    }
    return -1;
}

bool holds(const QRect& r, int x, int y) {
    // Boxes are stored from their (left, top) and (right, bottom) corners, every edge inclusive.
    return !r.isNull() && x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
}

} // namespace

CellPos cellFromPoint(const HitGeometry& g, int x, int y) {
    return {axisIndex(g.gridLeft, g.cellWidth, g.cellSpacing, 7, x),
            axisIndex(g.gridTop, g.cellHeight, g.cellSpacing, 6, y)};
}

ArrowHit arrowFromPoint(const HitGeometry& g, int x, int y) {
    if (holds(g.yearBack, x, y))
        return ArrowHit::YearBack;
    if (holds(g.monthBack, x, y))
        return ArrowHit::MonthBack;
    if (holds(g.yearForward, x, y))
        return ArrowHit::YearForward;
    if (holds(g.monthForward, x, y))
        return ArrowHit::MonthForward;
    return ArrowHit::None;
}

void LoadLocaleWeekInfo() {
    const LocaleWeekInfo info = localeWeekInfo(QLocale::system());
    SetShownWeek(CalendarWeek{info.weekStartsSunday, info.dayNames});
}

void NormalizeShownMonth() {
    normalizeMonth(ShownYear, ShownMonth, ShownDay);
}

QDate CellToDate(int column, int row) {
    return cellToDate(ShownYear, ShownMonth, ShownWeek().startsSunday, column, row);
}

namespace {
// Where the last drawing put the grid and the arrows; the clicks on the desktop are read against it.
HitGeometry g_hitGeometry;
} // namespace

HitGeometry StoredHitGeometry() {
    return g_hitGeometry;
}

void StoreHitGeometry(const HitGeometry& g) {
    g_hitGeometry = g;
}

CellPos CellFromPoint(int x, int y) {
    return cellFromPoint(StoredHitGeometry(), x, y);
}
