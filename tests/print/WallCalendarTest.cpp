// The month wall calendar: page geometry, cell dates, and the printed page read back from a PDF.
#include "print/WallCalendar.h"

#include "desktop/CalendarDrawing.h"
#include "desktop/CalendarEntries.h"
#include "desktop/DesktopCalendar.h"
#include "dialogs/DialogRecorder.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv::print;

namespace {

CalendarSettings printSettings() {
    CalendarSettings s;
    s.cellMode = 2;
    s.cellColor = qv::rgbColor(0, 0, 255);
    s.cellSpacing = 4;
    s.captionColor = clWhite;
    s.captionHolidayColor = clWhite;
    s.recordColor = qv::rgbColor(255, 0, 0);
    s.workDays = QStringLiteral("1111111");
    s.weekStartsSunday = false;
    s.dayNames = {QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
                  QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};
    return s;
}

CalendarEntry entry(const QString& title, const QDateTime& start, const QDateTime& finish) {
    return {title, start, finish, false, 0};
}

bool near(QRgb a, QRgb b, int tolerance = 24) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels of the box where the record colour (red) outweighs the cells' blue: entry text.
int inkIn(const QImage& img, const QRect& box) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            n += qRed(p) > qBlue(p) + 60 && qGreen(p) < 120;
        }
    return n;
}

struct Printed {
    QImage bitmap; // what was composed
    QImage page;   // the PDF's page, rendered so that one composed pixel is one pixel
    QPoint origin; // where the composed bitmap starts on the rendered page
    CalendarLayout layout;
    int pages = 0;
};

Printed printToPdf(const QString& dir, const WallCalendarOptions& o, const CalendarSettings& s,
                   CalendarEntrySource* entries) {
    Printed out;
    const QString pdf = dir + "/wall.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QRect area;
    int progressed = 0;
    EXPECT_TRUE(PrintWallCalendarPage(&printer, 96, o, [&](QImage& page, const QRect& r) {
        DrawPrintBackground(page, false, {}, 0, clBlack);
        DrawPrintCalendar(page, r, o, s, entries, [&](int done) { progressed = done; });
        out.bitmap = page;
        area = r;
    }));
    EXPECT_EQ(progressed, 42);
    out.layout = layoutCalendar(out.bitmap.size(), area.x(), area.y(), area.width(), area.height(), s.captionFontSize,
                                s.cellSpacing, s.showWeekNumbers, false);
    const WallCalendarPage g = wallCalendarPage(printer.logicalDpiX(), printer.logicalDpiY(), 96,
                                                QSize(printer.width(), printer.height()), o.marginsMm);
    // At printer dpi / k one composed pixel is one rendered pixel.
    const int dpi = printer.logicalDpiX() / g.kx;
    QProcess::execute("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", pdf, dir + "/wall"});
    out.page = QImage(dir + "/wall.png").convertToFormat(QImage::Format_RGB32);
    out.origin = QPoint(g.pageRect.x() / g.kx, g.pageRect.y() / g.ky);
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished();
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(text);
    out.pages = m.hasMatch() ? m.captured(1).toInt() : -1;
    return out;
}

} // namespace

TEST(WallCalendarPage, IntegerEnlargementNeverBelowOne) {
    struct Case {
        int printerDpi, screenDpi, k;
    };
    // 600 over 96 enlarges 6 times, not 6.25; a printer coarser than the screen draws one to one.
    for (const Case c :
         {Case{600, 96, 6}, Case{300, 96, 3}, Case{1200, 144, 8}, Case{96, 96, 1}, Case{72, 96, 1}, Case{60, 0, 1}}) {
        const double perMm = c.printerDpi / 25.4;
        const QSize printable(int(297 * perMm), int(210 * perMm));
        const WallCalendarPage g =
            wallCalendarPage(c.printerDpi, c.printerDpi, c.screenDpi, printable, {20, 10, 20, 10});
        EXPECT_EQ(g.kx, c.k) << c.printerDpi << "/" << c.screenDpi;
        EXPECT_EQ(g.ky, c.k);
        EXPECT_EQ(g.pageRect.left(), qRound(20 * perMm));
        EXPECT_EQ(g.pageRect.top(), qRound(10 * perMm));
        // The bitmap, enlarged, covers the page rectangle to within one factor.
        EXPECT_LE(g.bitmapSize.width() * g.kx, g.pageRect.width());
        EXPECT_GT((g.bitmapSize.width() + 1) * g.kx, g.pageRect.width());
        // The calendar sits 5 mm inside the bitmap.
        EXPECT_EQ(g.calendarRect.left(), int(5 * perMm / g.kx));
        EXPECT_EQ(g.calendarRect.left() + g.calendarRect.width(), int(g.bitmapSize.width() - 5 * perMm / g.kx));
    }
}

TEST(WallCalendarPage, CellDatesAndTheRowsWeekNumbers) {
    struct Case {
        QDate first;
        bool sundayFirst;
        QDate cell00, cell65;
        int weekOfRow0;
    };
    const Case cases[] = {
        // The 1st on the week's first day starts row 0; the rest of the 42 cells reach into the next month.
        {QDate(2015, 6, 1), false, QDate(2015, 6, 1), QDate(2015, 7, 12), 23},
        {QDate(2015, 2, 1), true, QDate(2015, 2, 1), QDate(2015, 3, 14), 5},
        // Sunday-first: 1 January on a Thursday lies in the previous year's last week, on a Wednesday in week 1.
        {QDate(2026, 1, 1), true, QDate(2025, 12, 28), QDate(2026, 2, 7), 53},
        {QDate(2025, 1, 1), true, QDate(2024, 12, 29), QDate(2025, 2, 8), 1},
        // ISO: Friday 1 January 2021 belongs to week 53 of 2020.
        {QDate(2021, 1, 1), false, QDate(2020, 12, 28), QDate(2021, 2, 7), 53},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CellDate(0, 0, c.first, c.sundayFirst), c.cell00) << qPrintable(c.first.toString());
        EXPECT_EQ(CellDate(6, 5, c.first, c.sundayFirst), c.cell65) << qPrintable(c.first.toString());
        EXPECT_EQ(weekNumber(CellDate(6, 0, c.first, c.sundayFirst), c.sundayFirst), c.weekOfRow0)
            << qPrintable(c.first.toString());
    }
}

TEST(WallCalendarPage, DesktopPlacedAreaStaysOnThePage) {
    const QSize preview(400, 300), page(1000, 700); // scale 2.5
    EXPECT_EQ(desktopPlacedArea(QRect(41, 21, 100, 80), preview, page), QRect(100, 50, 250, 200));
    // Near the preview's right edge: moved left to end at the page edge.
    EXPECT_EQ(desktopPlacedArea(QRect(361, 21, 100, 80), preview, page), QRect(750, 50, 250, 200));
    // Wider than the page: the page's width from its left edge.
    EXPECT_EQ(desktopPlacedArea(QRect(11, 1, 500, 80), preview, page), QRect(0, 0, 1000, 200));
    // No preview measured: one to one.
    EXPECT_EQ(desktopPlacedArea(QRect(11, 11, 100, 80), QSize(), page), QRect(10, 10, 100, 80));
}

TEST(WallCalendarPdf, OnePageOfFortyTwoCellsWithTheNeighbourMonthsDimmed) {
    QTemporaryDir dir;
    WallCalendarOptions o;
    o.year = 2015;
    o.month = 6; // Monday 1 June: row 0 starts with it
    ListEntrySource entries;
    const Printed p = printToPdf(dir.path(), o, printSettings(), &entries);
    ASSERT_FALSE(p.page.isNull());
    EXPECT_EQ(p.pages, 1);
    const CalendarLayout& L = p.layout;
    int full = 0, dimmed = 0;
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 6; ++r) {
            const QRect cell = L.dayRect(c, r);
            // Low in the cell, clear of the day number.
            const QPoint at(cell.center().x(), cell.bottom() - 4);
            const QRgb composed = p.bitmap.pixel(at);
            const QRgb printed = p.page.pixel(at + p.origin);
            EXPECT_TRUE(near(composed, printed)) << c << "," << r;
            const bool inJune = CellDate(c, r, QDate(2015, 6, 1), false).month() == 6;
            if (inJune) {
                EXPECT_TRUE(near(printed, qRgb(0, 0, 255))) << c << "," << r;
                ++full;
            } else {
                EXPECT_TRUE(near(printed, composed) && !near(printed, qRgb(0, 0, 255), 60)) << c << "," << r;
                ++dimmed;
            }
        }
    EXPECT_EQ(full, 30);
    EXPECT_EQ(dimmed, 12);
    // Nothing below the sixth row: the page's white.
    const QRect last = L.dayRect(6, 5);
    EXPECT_TRUE(near(p.page.pixel(QPoint(last.center().x(), last.bottom() + 12) + p.origin), qRgb(255, 255, 255)));
    // Row 0 column 0 is the 1st: its number in the caption colour (white), not in the neighbours' silver.
    const QRect first = L.dayRect(0, 0);
    int white = 0;
    for (int y = first.top(); y < first.top() + 16; ++y)
        for (int x = first.left(); x < first.left() + 16; ++x)
            white += near(p.bitmap.pixel(x, y), qRgb(255, 255, 255), 30);
    EXPECT_GT(white, 3);
}

TEST(WallCalendarPdf, EntriesMidnightCutOffAndBlank) {
    QTemporaryDir dir;
    WallCalendarOptions o;
    o.year = 2015;
    o.month = 6;
    o.marginsMm = QMarginsF(20, 60, 20, 60); // short cells: a crowded day cannot show all its entries
    ListEntrySource entries;
    const QDate d1(2015, 6, 1), d3(2015, 6, 3);
    // Ends exactly at midnight: on the 1st only.
    entries.entries.append(entry("Late", QDateTime(d1, QTime(22, 0)), QDateTime(d1.addDays(1), QTime(0, 0))));
    for (int i = 0; i < 30; ++i)
        entries.entries.append(
            entry(QString("Crowded %1").arg(i), QDateTime(d3, QTime(8, i)), QDateTime(d3, QTime(9, i))));
    const Printed p = printToPdf(dir.path(), o, printSettings(), &entries);
    ASSERT_FALSE(p.page.isNull());
    const CalendarLayout& L = p.layout;
    const auto textBox = [&](int c) { return L.dayRect(c, 0).adjusted(2, 16, -2, -10); };
    // The composed page, which the first test shows to be what the PDF holds.
    EXPECT_GT(inkIn(p.bitmap, textBox(0)), 10); // 1 June shows its entry
    EXPECT_EQ(inkIn(p.bitmap, textBox(1)), 0);  // 2 June does not
    EXPECT_GT(inkIn(p.bitmap, textBox(2)), 10); // 3 June
    // The crowded day ends in the "more" mark: ink in its bottom strip, which a day with one entry keeps free.
    const QRect strip3 = L.dayRect(2, 0).adjusted(2, L.cellH - 10, -2, 0);
    const QRect strip1 = L.dayRect(0, 0).adjusted(2, L.cellH - 10, -2, 0);
    EXPECT_GT(inkIn(p.bitmap, strip3), 0);
    EXPECT_EQ(inkIn(p.bitmap, strip1), 0);

    // A blank calendar writes no entries.
    o.blank = true;
    QTemporaryDir blankDir;
    const Printed blank = printToPdf(blankDir.path(), o, printSettings(), &entries);
    EXPECT_EQ(inkIn(blank.bitmap, textBox(0)), 0);
    EXPECT_EQ(inkIn(blank.bitmap, textBox(2)), 0);
}

TEST(WallCalendarPdf, BlackFontBlackensTextButKeepsTheNeighboursSilver) {
    QTemporaryDir dir;
    WallCalendarOptions o;
    o.year = 2015;
    o.month = 6;
    o.blackFont = true;
    CalendarSettings s = printSettings();
    s.cellColor = clWhite;
    s.captionShadowed = s.recordShadowed = true;
    ListEntrySource entries;
    const Printed p = printToPdf(dir.path(), o, s, &entries);
    const auto count = [&](const QRect& box, auto pred) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += pred(p.bitmap.pixel(x, y));
        return n;
    };
    const auto dark = [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; };
    const QRect june1 = p.layout.dayRect(0, 0).adjusted(0, 0, 0, -(p.layout.cellH - 18));
    const QRect july1 = p.layout.dayRect(2, 4).adjusted(0, 0, 0, -(p.layout.cellH - 18)); // 1 July
    EXPECT_GT(count(june1, dark), 3);
    EXPECT_EQ(count(july1, dark), 0); // silver, never black
}

TEST(WallCalendarPdf, ACellPictureThatCannotBeReadPrintsLikeAMissingOne) {
    QTemporaryDir dir;
    const QString unreadable = dir.path() + "/cells.jpg";
    {
        QFile f(unreadable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    WallCalendarOptions o;
    o.year = 2015;
    o.month = 6;
    ListEntrySource entries;
    for (const QString& path : {dir.path() + "/gone.jpg", unreadable}) {
        SCOPED_TRACE(qPrintable(path));
        qv::test::DialogRecorder recorder;
        CalendarSettings s = printSettings();
        s.cellMode = 1;
        LoadCellPicture(s, path, true);
        // Both warn the same way and fall back to the cell colour.
        EXPECT_EQ(s.cellMode, 2);
        ASSERT_EQ(recorder.count(qv::DialogKind::MessageBox), 1);
        EXPECT_TRUE(recorder.entries().back().request.flags & MB_ICONWARNING);
        QTemporaryDir out;
        const Printed p = printToPdf(out.path(), o, s, &entries);
        const QRect cell = p.layout.dayRect(3, 2);
        EXPECT_TRUE(near(p.page.pixel(QPoint(cell.center().x(), cell.bottom() - 4) + p.origin), qRgb(0, 0, 255)));
    }
    // No picture named at all: the colour cells, and no file to call missing.
    qv::test::DialogRecorder recorder;
    CalendarSettings s = printSettings();
    s.cellMode = 1;
    LoadCellPicture(s, QString(), true);
    EXPECT_EQ(s.cellMode, 2);
    EXPECT_EQ(recorder.count(qv::DialogKind::MessageBox), 0) << qPrintable(recorder.lastMessageText());
}
