#pragma once

#include "desktop/CalendarEntries.h"
#include "desktop/ShownMonth.h"
#include "platform/core/Colors.h"

#include <QDate>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <functional>

// Everything the month calendar's look depends on, filled from the applied settings (the
// wallpaper) or from the Options controls (the previews). The drawing reads nothing else.
struct CalendarSettings {
    int cellMode = 2;   // 0 skin, 1 picture, 2 colour
    QString skinName;   // resolved for skin cells
    QImage cellPicture; // loaded for picture cells; null falls back to the colour
    TColor cellColor = clWhite;
    bool showWeekNumbers = false;
    int cellSpacing = 0;
    int cellBorder = 0;
    int cellTransparency = 0;       // percent
    int cellBorderTransparency = 0; // percent
    bool drawShadows = false;
    TColor shadowColor = clBlack;
    int shadowHorOffset = 0;
    int shadowVertOffset = 0;
    int shadowTransparency = 0; // percent
    QString captionFontName = QStringLiteral("DejaVu Sans");
    int captionFontSize = 10;
    bool captionBold = false, captionItalic = false, captionUnderline = false;
    TColor captionColor = clBlack;
    TColor captionHolidayColor = clBlack;
    bool captionShadowed = false;
    QString recordFontName = QStringLiteral("DejaVu Sans");
    int recordFontSize = 10;
    bool recordBold = false, recordItalic = false, recordUnderline = false;
    TColor recordColor = clBlack;
    bool recordShadowed = false;
    QString workDays = QStringLiteral("0111110"); // Sunday first, "1" = working day
    bool weekStartsSunday = true;
    std::array<QString, 7> dayNames; // Monday ... Sunday
    QRect area;                      // the calendar-area box, in preview pixels
    int previewWidth = 0;            // width of the preview the box lies over
    int previewHeight = 0;
    QString sampleTitle = QStringLiteral("Sample Cells");
    QString sampleCellText = QStringLiteral("Cell text");
};

// Print: the wall calendar page, without arrows and today's glow, at an area given in target pixels.
enum class CalendarUse { Wallpaper, WholePreview, Sample, Print };

// Geometry of one drawing, in the target's pixels.
struct CalendarLayout {
    int HH = 0; // title and weekday row height
    int t = 0;  // spacing
    int wn = 0; // week-number column width
    int left0 = 0, top0 = 0;
    int cellW = 0, cellH = 0;
    int gridW = 0;
    int gridLeft = 0;
    int wdTop = 0;
    int gridTop = 0;
    QRect titleRect() const { return QRect(gridLeft, top0, gridW, HH); }
    QRect headerRect(int c) const { return QRect(gridLeft + c * (cellW + t), wdTop, cellW, HH); }
    QRect dayRect(int c, int r) const {
        return QRect(gridLeft + c * (cellW + t), gridTop + r * (cellH + t), cellW, cellH);
    }
    QRect weekNumberRect(int r) const { return QRect(left0, gridTop + r * (cellH + t), wn, cellH); }
};

// Area (left0, top0, aw x ah) already scaled to the target. Cell sizes that would fall to zero or
// below are held at one pixel, so a huge spacing or caption never breaks the drawing.
CalendarLayout layoutCalendar(const QSize& target, int left0, int top0, int aw, int ah, int captionSize, int spacing,
                              bool weekNumbers, bool sample);
// The calendar area scaled from preview pixels to a monitor of referenceWidth.
void scaleCalendarArea(const QRect& box, int previewWidth, int referenceWidth, int& left0, int& top0, int& aw, int& ah);

// Pixel size of a font given in points, as the desktop's 96 dpi makes it.
int pointsToPixels(int points);
QFont calendarFont(const QString& name, int points, bool bold, bool italic, bool underline);

// Week number of the row whose last day is d.
int weekNumber(const QDate& d, bool weekStartsSunday);
// Whether column c of the grid is a non-working day.
bool isNonWorkingColumn(const QString& workDays, bool weekStartsSunday, int column);

struct ArrowBoxes {
    QRect yearBack, monthBack, monthForward, yearForward;
};
// The four arrows of the title bar (left, top, width x height).
ArrowBoxes DrawNavigationArrows(QImage& bitmap, int left, int top, TColor shadowColour, bool shadowed, TColor colour,
                                int height, int width);

int CompareEventStarts(const CalendarEntry& a, const CalendarEntry& b);

// A plain button face, used when the skin has no such element.
QImage plainSkinElement(const QSize& size);

struct CalendarDrawInput {
    int year = 2000, month = 1, day = 1;
    QDate today;
    CalendarUse use = CalendarUse::Wallpaper;
    int referenceWidth = 0; // width of the monitor that carries the calendar
    CalendarEntrySource* entries = nullptr;
    // What target holds before the drawing, when the caller keeps it (same size); spares a copy.
    const QImage* background = nullptr;
    // Print only: the calendar area in target pixels, day cells without entries when blank, and
    // progress called after each of the 42 day cells with the number done.
    QRect area;
    bool blank = false;
    std::function<void(int done)> progress;
};

// Loads the fonts the calendar draws with (the font database first), so that a caller waiting for
// something else can do it meanwhile; the drawing itself needs no call to it.
void PrepareCalendarFonts(const CalendarSettings& settings);

// Draws the calendar over what target holds and returns the hit geometry in target pixels.
HitGeometry DrawCalendarImage(QImage& target, const CalendarSettings& settings, const CalendarDrawInput& input);
