#pragma once

#include <QDate>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

// Where the last desktop drawing put the day grid and the four arrows, in desktop coordinates
// (origin at the primary monitor's top-left).
struct HitGeometry {
    int gridLeft = 0;
    int gridTop = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int cellSpacing = 0;
    QRect yearBack, monthBack, yearForward, monthForward;
};

struct CellPos {
    int column = -1;
    int row = -1;
    bool valid() const { return column >= 0 && row >= 0; }
    bool operator==(const CellPos&) const = default;
};

struct LocaleWeekInfo {
    bool weekStartsSunday = true;
    std::array<QString, 7> dayNames; // Monday ... Sunday
};

// Pure forms, used by the drawing and the tests.
// The first weekday of the locale: Sunday-first unless it is Monday.
LocaleWeekInfo localeWeekInfo(const class QLocale& locale);
// Month 0 and 13 wrap into the neighbouring year; the day becomes 1.
void normalizeMonth(int& year, int& month, int& day);
QDate cellToDate(int year, int month, bool weekStartsSunday, int column, int row);
CellPos cellFromPoint(const HitGeometry& g, int x, int y);
// Which arrow box holds the point, edges included. Tested in the order year back,
// month back, year forward, month forward; the first wins.
enum class ArrowHit { None, YearBack, MonthBack, YearForward, MonthForward };
ArrowHit arrowFromPoint(const HitGeometry& g, int x, int y);

// On the program's calendar state (ShownYear/ShownMonth/ShownDay, ShownWeek) and the last drawing.
void LoadLocaleWeekInfo();
void NormalizeShownMonth();
QDate CellToDate(int column, int row);
CellPos CellFromPoint(int x, int y);
HitGeometry StoredHitGeometry();
void StoreHitGeometry(const HitGeometry& g);
