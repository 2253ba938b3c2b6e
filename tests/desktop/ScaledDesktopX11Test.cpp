// The program at a screen scale (QT_SCALE_FACTOR=1.5 for the program only): the wallpaper covers
// the whole root window once, and a double click on a day opens its list at the cell, all in the X
// server's own pixels.
#include "app/OptionSettings.h"
#include "desktop/DesktopCalendar.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "CalendarRows.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"
#include "WallpaperCells.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using qv::test::xdotool;

QSize rootSize() {
    const QStringList wh = xdotool({"getdisplaygeometry"}).split(QLatin1Char(' '));
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

// A window's top-left on the root window, as xdotool reports it.
QPoint windowPosition(const QString& window) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(xdotool({"getwindowgeometry", window}));
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
}

TEST(ScaledDesktopProgram, TheWallpaperFillsTheRootOnceAndADayListOpensAtItsCell) {
    qv::test::TestEnvironment env;
    // A day of the month away from today's frame, in the upper half so that the list opens at the
    // cell. Some such cell exists whatever today is: the frame covers three columns at most.
    const QPoint dayCell = [] {
        for (int row : {1, 2, 0})
            for (int column = 0; column < 7; ++column)
                if (qv::test::dayInCell(column, row).month() == QDate::currentDate().month() &&
                    !qv::test::besideToday(column, row))
                    return QPoint(column, row);
        return QPoint(-1, -1);
    }();
    ASSERT_GE(dayCell.x(), 0);
    const QDate day = qv::test::dayInCell(dayCell.x(), dayCell.y());
    qv::test::storeReturningUser(false);
    {
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        const auto serial = [&](int h) { return qv::toDateSerial(QDateTime(day, QTime(h, 0))); };
        qv::test::insertCalendarRow(db, {{"Title", "Checkup"}, {"B_Date", serial(9)}, {"End_Date", serial(10)}});
    }

    qv::test::ProgramUnderTest program(env);
    program.setVariable(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(qv::test::waitFor([&] { return !qv::test::wallpaperFile(env).isNull(); }));
    qv::test::closeStartNotice();

    // Drawn in root pixels: one calendar over the whole screen, not a smaller picture the X server tiles.
    const QImage wallpaper = qv::test::wallpaperFile(env);
    EXPECT_EQ(wallpaper.size(), rootSize());

    LoadAllOptions();
    const HitGeometry g = qv::test::dayGrid(wallpaper, CalendarSettingsFromOptions(AppliedSettings()));
    ASSERT_GT(g.cellWidth, 0) << "no calendar found on the wallpaper";
    const QRect cell = qv::test::cellRect(g, dayCell.x(), dayCell.y());

    const QString caption = QLocale().toString(day, QLocale::LongFormat);
    QString list;
    // The first double click may come before the program listens to the desktop.
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            xdotool({"mousemove", QString::number(cell.center().x()), QString::number(cell.center().y()), "click",
                     "--repeat", "2", "--delay", "60", "1"});
            return !(list = qv::test::waitForWindow(caption, 10000)).isEmpty();
        },
        3 * qv::test::kStateWaitMs))
        << "no day list for " << qPrintable(caption);
    // At the cell, give or take the rounding of the scale.
    const QPoint at = windowPosition(list);
    EXPECT_LE(std::abs(at.x() - cell.left()), 2) << at.x() << " vs " << cell.left();
    EXPECT_LE(std::abs(at.y() - cell.top()), 2) << at.y() << " vs " << cell.top();
    EXPECT_TRUE(program.end());
}

} // namespace
