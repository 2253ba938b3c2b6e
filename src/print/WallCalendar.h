#pragma once

#include "desktop/CalendarDrawing.h"

#include <QDate>
#include <QImage>
#include <QMarginsF>
#include <QRect>
#include <QSize>

#include <functional>

class CalendarEntrySource;
class QPrinter;

namespace qv::print {

// What the Print dialog asks for the month wall calendar.
struct WallCalendarOptions {
    int year = 2000;
    int month = 1; // 1..12
    bool fullSize = true;
    bool printBackground = true;
    bool blank = false;
    bool blackFont = false;
    QMarginsF marginsMm{20, 20, 20, 20}; // left, top, right, bottom
};

// Where the page goes: the page is composed at screen resolution and enlarged onto the printer by an
// integer factor, never below 1, so a printer coarser than the screen still gets a defined page.
struct WallCalendarPage {
    int kx = 1, ky = 1;    // enlargement factors
    double px = 0, py = 0; // printer pixels per millimetre
    QRect pageRect;        // on the printer, in its pixels
    QSize bitmapSize;      // the page bitmap, in screen pixels
    QRect calendarRect;    // inside the bitmap, 5 mm in from its edges
};
WallCalendarPage wallCalendarPage(int printerDpiX, int printerDpiY, int screenDpi, const QSize& printable,
                                  const QMarginsF& marginsMm);

// The date of grid cell (column, row) of the month that starts on first.
QDate CellDate(int column, int row, const QDate& first, bool weekStartsSunday);

// The calendar's area on the page when it keeps its place on the desktop preview: the box scaled by
// the page's longer side over the preview's, then held inside the page.
QRect desktopPlacedArea(const QRect& box, const QSize& preview, const QSize& page);

// Fills page with the background: the picture laid out as on the desktop (stretch prints as fill), or
// the desktop colour, or white without "Print background". An unreadable picture is reported and the
// colour stands in.
void DrawPrintBackground(QImage& page, bool printBackground, const QString& pictureFile, int position,
                         TColor desktopColour);

// Draws the month over page. calendarRect is used as it is with fullSize; otherwise the area comes
// from settings (the desktop preview's box).
void DrawPrintCalendar(QImage& page, const QRect& calendarRect, const WallCalendarOptions& options,
                       CalendarSettings settings, CalendarEntrySource* entries,
                       const std::function<void(int done)>& progress = {});

// Composes and prints the one page. False when the printer could not start.
bool PrintWallCalendarPage(QPrinter* printer, int screenDpi, const WallCalendarOptions& options,
                           const std::function<void(QImage& page, const QRect& calendarRect)>& draw);

} // namespace qv::print
