#include "desktop/ShownMonth.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(ShownMonth, NormalizeWrapsIntoTheNeighbouringYear) {
    struct Case {
        int year, month, day, ey, em;
    };
    const Case cases[] = {{2025, 0, 17, 2024, 12}, {2025, 13, 3, 2026, 1}, {2025, 6, 30, 2025, 6}};
    for (Case c : cases) {
        normalizeMonth(c.year, c.month, c.day);
        EXPECT_EQ(c.year, c.ey);
        EXPECT_EQ(c.month, c.em);
        EXPECT_EQ(c.day, 1);
    }
}

TEST(ShownMonth, CellToDateFollowsTheFirstWeekday) {
    // January 2025 starts on a Wednesday.
    EXPECT_EQ(cellToDate(2025, 1, false, 0, 0), QDate(2024, 12, 30));
    EXPECT_EQ(cellToDate(2025, 1, false, 2, 0), QDate(2025, 1, 1));
    EXPECT_EQ(cellToDate(2025, 1, true, 3, 0), QDate(2025, 1, 1));
    // June 2025 starts on a Sunday: no day of May is shown Sunday-first.
    EXPECT_EQ(cellToDate(2025, 6, true, 0, 0), QDate(2025, 6, 1));
    EXPECT_EQ(cellToDate(2025, 6, true, 6, 5), QDate(2025, 6, 1).addDays(41));
    // September 2025 starts on a Monday.
    EXPECT_EQ(cellToDate(2025, 9, false, 0, 0), QDate(2025, 9, 1));
}

TEST(ShownMonth, CellFromPointEdgesAndGaps) {
    HitGeometry g;
    g.gridLeft = 100;
    g.gridTop = 50;
    g.cellWidth = 81;
    g.cellHeight = 74;
    g.cellSpacing = 3;
    struct Case {
        int x, y, col, row;
    };
    const Case cases[] = {
        {100, 50, 0, 0},
        {181, 124, 0, 0}, // right and bottom edges belong to the cell
        {182, 60, -1, 0},
        {110, 125, 0, -1}, // in the gaps
        {184, 128, 1, 1},
        {99, 60, -1, 0}, // next cell; left of the grid
        {100 + 7 * 81 + 6 * 3, 50 + 6 * 74 + 5 * 3, 6, 5},
        {100 + 7 * 81 + 6 * 3 + 1, 60, -1, 0},
    };
    for (const Case& c : cases) {
        const CellPos p = cellFromPoint(g, c.x, c.y);
        EXPECT_EQ(p.column, c.col) << c.x;
        EXPECT_EQ(p.row, c.row) << c.y;
    }
    g.cellSpacing = 0; // a shared line belongs to the left or upper cell
    EXPECT_EQ(cellFromPoint(g, 181, 124), (CellPos{0, 0}));
    // Before any drawing only (0, 0) maps to a cell.
    const HitGeometry zero;
    EXPECT_EQ(cellFromPoint(zero, 0, 0), (CellPos{0, 0}));
    EXPECT_FALSE(cellFromPoint(zero, 1, 0).valid());
    // Negative coordinates (a monitor left of the primary) work unchanged.
    g.gridLeft = -1800;
    EXPECT_EQ(cellFromPoint(g, -1800 + 81 + 5, 60).column, 1);
}

TEST(ShownMonth, ArrowsAreTestedInOrderWithInclusiveEdges) {
    HitGeometry g;
    g.yearBack = QRect(QPoint(0, 0), QPoint(30, 20));
    g.monthBack = QRect(QPoint(30, 0), QPoint(60, 20));
    g.monthForward = QRect(QPoint(500, 0), QPoint(530, 20));
    g.yearForward = QRect(QPoint(530, 0), QPoint(560, 20));
    EXPECT_EQ(arrowFromPoint(g, 30, 20), ArrowHit::YearBack); // shared edge: the first wins
    EXPECT_EQ(arrowFromPoint(g, 31, 0), ArrowHit::MonthBack);
    EXPECT_EQ(arrowFromPoint(g, 530, 10), ArrowHit::YearForward);
    EXPECT_EQ(arrowFromPoint(g, 529, 10), ArrowHit::MonthForward);
    EXPECT_EQ(arrowFromPoint(g, 560, 20), ArrowHit::YearForward);
    EXPECT_EQ(arrowFromPoint(g, 561, 10), ArrowHit::None);
    EXPECT_EQ(arrowFromPoint(g, 100, 10), ArrowHit::None);
}

TEST(ShownMonth, LocaleWeekStart) {
    EXPECT_TRUE(localeWeekInfo(QLocale(QLocale::English, QLocale::UnitedStates)).weekStartsSunday);
    EXPECT_FALSE(localeWeekInfo(QLocale(QLocale::German, QLocale::Germany)).weekStartsSunday);
    // Saturday-first locales lay out Sunday-first.
    const QLocale saturday(QLocale::Arabic, QLocale::Egypt);
    if (saturday.firstDayOfWeek() == Qt::Saturday) {
        EXPECT_TRUE(localeWeekInfo(saturday).weekStartsSunday);
    }
    const LocaleWeekInfo en = localeWeekInfo(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(en.dayNames[0], QStringLiteral("Mon"));
    EXPECT_EQ(en.dayNames[6], QStringLiteral("Sun"));
}
