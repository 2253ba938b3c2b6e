#include "desktop/CalendarDrawing.h"
#include "desktop/CellEffects.h"
#include "LongTitles.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

CalendarSettings colourSettings() {
    CalendarSettings s;
    s.cellMode = 2;
    s.cellColor = qv::rgbColor(255, 0, 0);
    s.cellTransparency = 0; // the colour covers the background
    s.captionFontName = QStringLiteral("DejaVu Sans");
    s.recordFontName = QStringLiteral("DejaVu Sans");
    s.captionColor = clWhite;
    s.recordColor = qv::rgbColor(0, 0, 255);
    s.workDays = QStringLiteral("1111111");
    s.weekStartsSunday = false;
    s.dayNames = {QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
                  QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};
    // Preview and monitor at the same width: the box maps one to one (less the frame pixel).
    s.previewWidth = 800;
    s.area = QRect(11, 11, 600, 500);
    return s;
}

CalendarDrawInput wallpaperInput(int year, int month) {
    CalendarDrawInput in;
    in.year = year;
    in.month = month;
    in.today = QDate(1990, 1, 1); // far away: no glow unless a test wants one
    in.referenceWidth = 800;
    return in;
}

QImage blackTarget(int w = 800, int h = 600) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

} // namespace

TEST(CalendarLayout, SixHundredByFiveHundredWithWeekNumbers) {
    const CalendarLayout L = layoutCalendar(QSize(1920, 1080), 100, 200, 600, 500, 10, 1, true, false);
    EXPECT_EQ(L.HH, 20);
    EXPECT_EQ(L.cellW, 81);
    EXPECT_EQ(L.cellH, 74);
    EXPECT_EQ(L.gridW, 573);
    EXPECT_EQ(L.gridLeft, 124);
    EXPECT_EQ(L.gridTop, 248);
    EXPECT_EQ(L.wdTop, 224);
    const int right = L.dayRect(6, 5).right() + 1, bottom = L.dayRect(6, 5).bottom() + 1;
    EXPECT_EQ(right - 100, 597);
    EXPECT_EQ(bottom - 200, 497); // the whole calendar is 597 x 497
}

TEST(CalendarLayout, KeepsInsideTheMonitorAndClampsCells) {
    // Area at the right edge: with week numbers the calendar ends exactly at the monitor's edge.
    const CalendarLayout L = layoutCalendar(QSize(1920, 1080), 1800, 900, 600, 500, 10, 1, true, false);
    EXPECT_EQ(L.dayRect(6, 0).right() + 1, 1920);
    // Spacing 100 and a 72 pt caption would make cells of zero or less.
    const CalendarLayout tiny = layoutCalendar(QSize(400, 300), 0, 0, 300, 200, 72, 100, true, false);
    EXPECT_GE(tiny.cellW, 1);
    EXPECT_GE(tiny.cellH, 1);
    QImage target = blackTarget(400, 300);
    CalendarSettings s = colourSettings();
    s.cellSpacing = 100;
    s.captionFontSize = 72;
    s.showWeekNumbers = true;
    s.drawShadows = true;
    s.cellBorder = 50;
    DrawCalendarImage(target, s, wallpaperInput(2025, 1)); // must not crash
}

TEST(CalendarLayout, WeekNumbers) {
    EXPECT_EQ(weekNumber(QDate(2020, 12, 31), false), 53); // ISO
    EXPECT_EQ(weekNumber(QDate(2021, 1, 3), false), 53);
    EXPECT_EQ(weekNumber(QDate(2021, 1, 4), false), 1);
    // Sunday-first, 1 January 2026 is a Thursday: its row ends on Saturday 3 January and carries
    // the previous year's last week.
    EXPECT_EQ(weekNumber(QDate(2026, 1, 3), true), 53);
    EXPECT_EQ(weekNumber(QDate(2026, 1, 10), true), 1);
    EXPECT_EQ(weekNumber(QDate(2025, 1, 4), true), 1); // 1 January 2025 is a Wednesday
}

TEST(CalendarLayout, NonWorkingColumns) {
    const QString workDays = QStringLiteral("0111110"); // Sunday and Saturday off
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(isNonWorkingColumn(workDays, true, c), c == 0 || c == 6) << c;
        EXPECT_EQ(isNonWorkingColumn(workDays, false, c), c == 5 || c == 6) << c;
    }
}

TEST(NavigationArrows, BoxesAndTrianglesForHeightTwenty) {
    QImage img = blackTarget(400, 100);
    const int L = 50, T = 10;
    const ArrowBoxes boxes = DrawNavigationArrows(img, L, T, clBlack, false, clWhite, 20, 300);
    EXPECT_EQ(boxes.yearBack, QRect(QPoint(L, T), QPoint(L + 30, T + 20)));
    EXPECT_EQ(boxes.monthBack, QRect(QPoint(L + 30, T), QPoint(L + 60, T + 20)));
    EXPECT_EQ(boxes.yearForward, QRect(QPoint(L + 270, T), QPoint(L + 300, T + 20)));
    EXPECT_EQ(boxes.monthForward, QRect(QPoint(L + 240, T), QPoint(L + 270, T + 20)));
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    for (int base : {L + 20, L + 15, L + 47}) {
        for (int y = T + 6; y <= T + 14; ++y)
            EXPECT_EQ(img.pixel(base, y), white) << base << "," << y;
        EXPECT_EQ(img.pixel(base, T + 5), black);
        EXPECT_EQ(img.pixel(base, T + 15), black);
        EXPECT_EQ(img.pixel(base - 4, T + 10), white); // the point, 5 columns wide
        EXPECT_EQ(img.pixel(base - 4, T + 9), black);
    }
    EXPECT_EQ(img.pixel(L + 21, T + 10), black);
    // Right-pointing: bases at r2 + b2 - k and r2 + b2, and the month one at (2 r2 - R) + b2 - k/2.
    const int r2 = L + 270, b2 = 15;
    for (int base : {r2 + b2 - 5, r2 + b2, (2 * r2 - (L + 300)) + b2 - 2}) {
        EXPECT_EQ(img.pixel(base, T + 6), white) << base;
        EXPECT_EQ(img.pixel(base + 4, T + 10), white) << base;
    }
}

TEST(DrawCalendar, ColourCellsGeometryAndOtherMonthVeil) {
    QImage target = blackTarget();
    const CalendarSettings s = colourSettings();
    const HitGeometry hit = DrawCalendarImage(target, s, wallpaperInput(2025, 1));
    EXPECT_EQ(hit.gridLeft, 10);
    EXPECT_EQ(hit.gridTop, 10 + 2 * (20 + 0 + 3));
    EXPECT_EQ(hit.cellWidth, 600 / 7);
    EXPECT_EQ(hit.cellSpacing, 0);
    EXPECT_EQ(hit.yearBack.left(), 10);
    // A cell of the shown month, away from its text: the colour over black at alpha 0.
    const QRect jan15(hit.gridLeft + 2 * hit.cellWidth, hit.gridTop + 2 * hit.cellHeight, hit.cellWidth,
                      hit.cellHeight); // Monday-first, January 2025: (2, 2) is the 15th
    const QRgb inside = target.pixel(jan15.right() - 3, jan15.bottom() - 3);
    EXPECT_EQ(qRed(inside), BlendChannel(0, 255, 0));
    EXPECT_EQ(qGreen(inside), 0);
    // (0, 0) is 30 December: veiled with silver at weight 127.
    const QRgb dec30 = target.pixel(hit.gridLeft + hit.cellWidth - 3, hit.gridTop + hit.cellHeight - 3);
    const int base = BlendChannel(0, 255, 127);
    EXPECT_EQ(qRed(dec30), BlendChannel(base, 192, 127));
    EXPECT_EQ(qGreen(dec30), BlendChannel(0, 192, 127));
}

TEST(DrawCalendar, PreviewAndSampleStoreNoGeometry) {
    for (CalendarUse use : {CalendarUse::WholePreview, CalendarUse::Sample}) {
        QImage target = blackTarget();
        CalendarDrawInput in = wallpaperInput(2025, 1);
        in.use = use;
        const HitGeometry hit = DrawCalendarImage(target, colourSettings(), in);
        EXPECT_EQ(hit.cellWidth, 0);
        EXPECT_TRUE(hit.yearBack.isNull());
    }
}

TEST(DrawCalendar, TodayGlows) {
    QImage plain = blackTarget(), glowing = blackTarget();
    CalendarDrawInput in = wallpaperInput(2025, 1);
    const HitGeometry hit = DrawCalendarImage(plain, colourSettings(), in);
    in.today = QDate(2025, 2, 2); // next month, still among the 42 cells: (6, 4) Monday-first
    DrawCalendarImage(glowing, colourSettings(), in);
    const int x = hit.gridLeft + 6 * hit.cellWidth + 3;
    const int y = hit.gridTop + 5 * hit.cellHeight; // first row under the cell: the next row's top line
    EXPECT_NE(plain.pixel(x, y), glowing.pixel(x, y));
    EXPECT_EQ(plain.pixel(x, hit.gridTop + 3), glowing.pixel(x, hit.gridTop + 3));
}

TEST(DrawCalendar, EntriesAndTheMoreMark) {
    CalendarSettings s = colourSettings();
    ListEntrySource source;
    const QDate day(2025, 1, 15);
    for (int i = 0; i < 5; ++i)
        source.entries.append({QStringLiteral("Entry %1").arg(i), QDateTime(day, QTime(9 + i, 0)),
                               QDateTime(day, QTime(10 + i, 0)), false, 0});
    // Small cells: 5 entries never fit.
    s.area = QRect(11, 11, 420, 300);
    QImage target = blackTarget();
    CalendarDrawInput in = wallpaperInput(2025, 1);
    in.entries = &source;
    const HitGeometry hit = DrawCalendarImage(target, s, in);
    const int cellLeft = hit.gridLeft + 2 * hit.cellWidth, cellTop = hit.gridTop + 2 * hit.cellHeight;
    const int boxRight = cellLeft + hit.cellWidth - 2, boxBottom = cellTop + hit.cellHeight;
    const int cy = boxBottom - 10 + 5;
    const QRgb ink = qRgb(0, 0, 255);
    EXPECT_EQ(target.pixel(boxRight - 11, cy + 1), ink); // the triangle's tip
    EXPECT_EQ(target.pixel(boxRight - 19, cy - 3), ink); // the first dot
    // One entry that fits: no mark.
    source.entries.resize(1);
    QImage one = blackTarget();
    DrawCalendarImage(one, s, in);
    EXPECT_NE(one.pixel(boxRight - 11, cy + 1), ink);
}

TEST(DrawCalendar, CompletedEntriesAreStruckOut) {
    ListEntrySource open, done;
    const QDate day(2025, 1, 15);
    open.entries.append(
        {QStringLiteral("Meeting"), QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)), false, 0});
    done.entries = open.entries;
    done.entries[0].completion = 100;
    QImage a = blackTarget(), b = blackTarget();
    CalendarDrawInput in = wallpaperInput(2025, 1);
    in.entries = &open;
    DrawCalendarImage(a, colourSettings(), in);
    in.entries = &done;
    DrawCalendarImage(b, colourSettings(), in);
    EXPECT_NE(a, b);
}

// Entry titles of 10 to 20,000 characters, in several scripts, each in a day of its own: every cell
// shows what the title shortened to the cell's box gives, drawn as a title that needs no shortening.
TEST(DrawCalendar, LongTitlesAreShortenedToTheirBox) {
    const CalendarSettings s = colourSettings();
    const std::vector<qv::test::LongTitle> titles = qv::test::longTitles();
    CalendarDrawInput in = wallpaperInput(2025, 1);
    QImage probe = blackTarget();
    const HitGeometry hit = DrawCalendarImage(probe, s, in);
    const int boxWidth = hit.cellWidth - 2 * (std::max(s.cellBorder, 0) + 2);
    const QFontMetrics fm(
        calendarFont(s.recordFontName, s.recordFontSize, s.recordBold, s.recordItalic, s.recordUnderline));
    ListEntrySource given, expected;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const QDate day = QDate(2025, 1, 6).addDays(qint64(i));
        const CalendarEntry entry{titles[i].text, QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)), false, 0};
        given.entries.append(entry);
        expected.entries.append(entry);
        expected.entries.last().caption = qv::test::expectedFit(titles[i].text, fm, boxWidth);
        ASSERT_LE(fm.horizontalAdvance(expected.entries.last().caption), boxWidth) << titles[i].name;
    }
    QImage drawn = blackTarget(), wanted = blackTarget();
    in.entries = &given;
    DrawCalendarImage(drawn, s, in);
    in.entries = &expected;
    DrawCalendarImage(wanted, s, in);
    EXPECT_EQ(drawn, wanted);
    // The entries were drawn at all: the same days without them differ.
    EXPECT_NE(drawn, probe);
}

// A letter under 100,000 marks, as the second entry of a day, paints within its own line: the day's
// number and the entry above look as they did under a plain letter.
TEST(DrawCalendar, ATallClusterKeepsToItsEntrysLine) {
    CalendarSettings s = colourSettings();
    s.recordFontSize = 9; // a size at which the font stacks the marks
    const QDate day(2025, 1, 15);
    ListEntrySource plain;
    plain.entries.append(
        {QStringLiteral("Meeting"), QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)), false, 0});
    plain.entries.append({QStringLiteral("a"), QDateTime(day, QTime(11, 0)), QDateTime(day, QTime(12, 0)), false, 0});
    ListEntrySource tall = plain;
    tall.entries[1].caption += QString(100000, QChar(0x0301));
    QImage before = blackTarget(), after = blackTarget();
    CalendarDrawInput in = wallpaperInput(2025, 1);
    in.entries = &plain;
    DrawCalendarImage(before, s, in);
    in.entries = &tall;
    DrawCalendarImage(after, s, in);
    QRect changed;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty()) << "the marks are drawn";
    const QFontMetrics fm(
        calendarFont(s.recordFontName, s.recordFontSize, s.recordBold, s.recordItalic, s.recordUnderline));
    EXPECT_LE(changed.height(), fm.height() + 1) << "painted beyond the entry's line";
}

TEST(CalendarEntries, DayRule) {
    const QDate day(2025, 3, 10);
    const CalendarEntry allDay{QStringLiteral("a"), QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)),
                               true, 0};
    EXPECT_TRUE(entryTouchesDay(allDay, day));
    EXPECT_FALSE(entryTouchesDay(allDay, day.addDays(1))); // ends at midnight
    EXPECT_FALSE(entryTouchesDay(allDay, day.addDays(-1)));
    const CalendarEntry overnight{QStringLiteral("b"), QDateTime(day, QTime(22, 0)),
                                  QDateTime(day.addDays(1), QTime(1, 0)), false, 0};
    EXPECT_TRUE(entryTouchesDay(overnight, day.addDays(1)));
}
