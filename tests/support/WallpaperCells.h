#pragma once

// Where the month calendar's day cells are on the wallpaper the program wrote, for tests that click
// them and look at what the program drew there.

#include "app/OptionSettings.h"
#include "desktop/CalendarDrawing.h"
#include "desktop/ShownMonth.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QRect>

#include <functional>
#include <initializer_list>

namespace qv::test {

inline QRect cellRect(const HitGeometry& g, int column, int row) {
    return QRect(g.gridLeft + column * (g.cellWidth + g.cellSpacing), g.gridTop + row * (g.cellHeight + g.cellSpacing),
                 g.cellWidth, g.cellHeight);
}

// The options dialog's preview sets the scale from preview to screen; the test's own dialog is laid
// out differently, so the scale is found from the first drawn pixels, the title strip's top left.
inline HitGeometry dayGrid(const QImage& bmp, CalendarSettings s) {
    const QRgb bg = bmp.pixel(0, 0);
    int top = -1, left = -1;
    for (int y = 0; y < bmp.height() && top < 0; ++y)
        for (int x = 0; x < bmp.width(); ++x)
            if (bmp.pixel(x, y) != bg) {
                top = y;
                break;
            }
    if (top < 0)
        return {};
    for (int x = 0; x < bmp.width(); ++x)
        if (bmp.pixel(x, top + 3) != bg) {
            left = x;
            break;
        }
    for (int pw = 100; pw <= bmp.width(); ++pw) {
        int left0, top0, aw, ah;
        scaleCalendarArea(s.area, pw, bmp.width(), left0, top0, aw, ah);
        const CalendarLayout L =
            layoutCalendar(bmp.size(), left0, top0, aw, ah, s.captionFontSize, s.cellSpacing, s.showWeekNumbers, false);
        if (L.gridLeft == left && L.top0 == top) {
            // The arrows as the drawing places them, drawn on a scratch copy.
            QImage scratch(bmp.size(), QImage::Format_RGB32);
            const ArrowBoxes a = DrawNavigationArrows(scratch, L.gridLeft, L.top0, 0, false, 0, L.HH, L.gridW);
            return HitGeometry{L.gridLeft, L.gridTop,   L.cellW,       L.cellH,       L.t,
                               a.yearBack, a.monthBack, a.yearForward, a.monthForward};
        }
    }
    return {};
}

// Two day cells of one row look alike apart from their day numbers (at the left) and their entries.
inline bool cellsLookAlike(const QImage& bmp, const QRect& a, const QRect& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 25; x < a.width(); ++x)
            if (bmp.pixel(a.left() + x, a.top() + y) != bmp.pixel(b.left() + x, b.top() + y))
                return false;
    return true;
}

inline QImage wallpaperFile(const TestEnvironment& env) {
    return QImage(env.programFolder() + QStringLiteral("/Quorvel.bmp")).convertToFormat(QImage::Format_RGB32);
}

// The shown month's day in a cell (column, row) of the wallpaper's grid.
inline QDate dayInCell(int column, int row) {
    const QDate today = QDate::currentDate();
    return cellToDate(today.year(), today.month(), QLocale().firstDayOfWeek() == Qt::Sunday, column, row);
}

// Today's cell is framed, and the frame reaches into the cells around it: cells compared by their
// looks keep a cell away from it.
inline bool besideToday(int column, int row) {
    const QDate today = QDate::currentDate();
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            if (dayInCell(column + dc, row + dr) == today)
                return true;
    return false;
}

// The left cell of two working days side by side in the shown month, searched in rows in the given
// order, away from today's frame and from the cells to avoid; (-1, -1) when there are none.
inline QPoint quietPair(std::initializer_list<int> rows, const std::function<bool(const QDate&)>& working,
                        const QList<QPoint>& avoid = {}) {
    const int month = QDate::currentDate().month();
    for (int r : rows)
        for (int c = 0; c + 1 < 7; ++c) {
            const QDate a = dayInCell(c, r), b = dayInCell(c + 1, r);
            if (a.month() == month && b.month() == month && working(a) && working(b) && !besideToday(c, r) &&
                !besideToday(c + 1, r) && !avoid.contains(QPoint(c, r)) && !avoid.contains(QPoint(c + 1, r)))
                return {c, r};
        }
    return {-1, -1};
}

} // namespace qv::test
