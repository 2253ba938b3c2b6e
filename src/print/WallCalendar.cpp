/*
 * Composes the month wall calendar as a bitmap of about screen resolution and prints it enlarged
 * on one page. PrintWallCalendarPage works out the geometry, lets the caller's draw function paint
 * the bitmap, and only then starts the printer. Within such a function DrawPrintBackground has to
 * run before DrawPrintCalendar, because it overwrites the whole page.
 */
#include "print/WallCalendar.h"

#include "desktop/WallpaperComposer.h"
#include "platform/ui/MessageBox.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcPrint, "qv.print")

namespace qv::print {

WallCalendarPage wallCalendarPage(int printerDpiX, int printerDpiY, int screenDpi, const QSize& printable,
                                  const QMarginsF& mm) {
    WallCalendarPage g;
    if (screenDpi <= 0)
        screenDpi = 96;
    g.px = printerDpiX / 25.4;
    // At 600 dpi this is 23.6 pixels per millimetre, so a 20 mm margin takes 472 pixels.
    g.py = printerDpiY / 25.4;
    // A printer coarser than the screen would give a factor of 0: draw one to one instead.
    g.kx = std::max(1, printerDpiX / screenDpi);
    // Integer division: 600 dpi over 96 gives 6, not 6.25.
    g.ky = std::max(1, printerDpiY / screenDpi);
    const int left = int(std::lround(mm.left() * g.px));
    const int top = int(std::lround(mm.top() * g.py));
    const int right = int(std::lround(printable.width() - mm.right() * g.px));
    const int bottom = int(std::lround(printable.height() - mm.bottom() * g.py));
    // Right and bottom are exclusive edges. Margins that meet or cross still leave a rectangle of
    // one pixel.
    g.pageRect = QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
    // With 600 dpi, 20 mm margins and 4960 printable pixels, the page runs from 472 to 4488, and
    // 4016 / 6 gives a bitmap 669 wide.
    const int w = std::max(1, int(double(right - left) / g.kx));
    const int h = std::max(1, int(double(bottom - top) / g.ky));
    g.bitmapSize = QSize(w, h);
    const int cl = int(5 * g.px / g.kx), ct = int(5 * g.py / g.ky);
    const int cr = int(w - 5 * g.px / g.kx), cb = int(h - 5 * g.py / g.ky);
    // In that example the 5 mm inset is 19.7 bitmap pixels, so the calendar runs from 19 to 649.
    // On a tiny page the rectangle becomes empty rather than negative.
    g.calendarRect = QRect(cl, ct, std::max(cr - cl, 0), std::max(cb - ct, 0));
    return g;
}

QDate CellDate(int column, int row, const QDate& first, bool weekStartsSunday) {
    // Weekday of the 1st counted from the week's first day, 0-based.
    const int dow = first.dayOfWeek(); // Monday 1 ... Sunday 7
    // For a month starting on Wednesday this is 3 with Sunday weeks and 2 with Monday weeks, so
    // cell (0, 0) lies that many days before the 1st, in the previous month.
    const int e0 = weekStartsSunday ? dow % 7 : dow - 1;
    return first.addDays(column + 7 * row - e0);
}

QRect desktopPlacedArea(const QRect& box, const QSize& preview, const QSize& page) {
    const int previewSide = std::max(preview.width(), preview.height());
    const double s = previewSide > 0 ? double(std::max(page.width(), page.height())) / previewSide : 1.0;
    // A box at 1 maps to the page's edge. With a 200 x 150 preview and a 669 x 1000 page the
    // factor is 5, so a box at 101, 80 wide, becomes 400 wide at 500.
    int x = int((box.left() - 1) * s), y = int((box.top() - 1) * s);
    int w = int(box.width() * s), h = int(box.height() * s);
    const auto hold = [](int& pos, int& size, int limit) {
        if (pos < 0)
            pos = 0;
        // Moves before it shrinks: that box would end at 900, so it slides back to 269 and keeps
        // its width. Only a box larger than the page is cut to the page's size.
        if (pos + size > limit) {
            pos = limit - size;
            if (pos < 0) {
                pos = 0;
                size = limit;
            }
        }
    };
    hold(x, w, page.width());
    hold(y, h, page.height());
    return QRect(x, y, w, h);
}

void DrawPrintBackground(QImage& page, bool printBackground, const QString& pictureFile, int position,
                         TColor desktopColour) {
    QImage picture;
    // A picture file that does not exist falls back to the colour without a message; only one that
    // fails to load is reported.
    if (printBackground && !pictureFile.isEmpty() && QFileInfo(pictureFile).isFile()) {
        QString error;
        if (!loadPictureFile(pictureFile, picture, &error)) {
            qCWarning(lcPrint) << "background picture" << pictureFile << error;
            qv::messageBox(error.isEmpty() ? pictureFile : error, MB_OK | MB_ICONERROR);
            // Drops whatever a failed load left, so that the null check below picks the colour.
            picture = QImage();
        }
    }
    if (picture.isNull()) {
        page.fill(printBackground ? qv::toQColor(desktopColour) : QColor(Qt::white));
        return;
    }
    // Stretching would distort the page's other aspect: it prints as fill.
    const int layout = position == bpStretch ? bpFill : position;
    page = drawDesktopBackground(BackgroundTarget{page.size(), QPoint(), true, page.size()}, picture, layout,
                                 desktopColour);
}

void DrawPrintCalendar(QImage& page, const QRect& calendarRect, const WallCalendarOptions& o, CalendarSettings s,
                       CalendarEntrySource* entries, const std::function<void(int done)>& progress) {
    // Settings were passed by value, so blackening them does not touch the caller's copy.
    if (o.blackFont) {
        s.captionColor = s.captionHolidayColor = s.recordColor = clBlack;
        s.captionShadowed = s.recordShadowed = false;
    }
    CalendarDrawInput in;
    in.year = o.year;
    in.month = o.month;
    in.use = CalendarUse::Print;
    in.entries = entries;
    in.blank = o.blank;
    in.progress = progress;
    // The stored area is in preview pixels and has to be scaled to this page.
    in.area =
        o.fullSize ? calendarRect : desktopPlacedArea(s.area, QSize(s.previewWidth, s.previewHeight), page.size());
    DrawCalendarImage(page, s, in);
}

bool PrintWallCalendarPage(QPrinter* printer, int screenDpi, const WallCalendarOptions& o,
                           const std::function<void(QImage& page, const QRect& calendarRect)>& draw) {
    const WallCalendarPage g = wallCalendarPage(printer->logicalDpiX(), printer->logicalDpiY(), screenDpi,
                                                QSize(printer->width(), printer->height()), o.marginsMm);
    QImage page(g.bitmapSize, QImage::Format_RGB32);
    if (page.isNull()) {
        qCWarning(lcPrint) << "no memory for a page of" << g.bitmapSize;
        return false;
    }
    // A new QImage has undefined contents; whatever draw leaves untouched prints white.
    page.fill(Qt::white);
    draw(page, g.calendarRect);
    printer->setDocName(QStringLiteral("Quorvel"));
    QPainter painter;
    // Begun only once the page is composed, so a lack of memory above starts no print job.
    if (!painter.begin(printer)) {
        qCWarning(lcPrint) << "the printer did not start" << printer->printerName() << printer->outputFileName();
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing into pageRect does the enlarging, and the smooth transform set above softens the
    // scaled pixels.
    painter.drawImage(g.pageRect, page);
    return painter.end();
}

} // namespace qv::print
