// The program itself under a real X server: double clicks on the wallpaper's days, the day list,
// its table, its close button and its Delete, driven with xdotool and read back through the
// accessibility bus, calendar.qvd and the wallpaper bitmap.
#include "app/OptionSettings.h"
#include "desktop/CalendarDrawing.h"
#include "desktop/DesktopCalendar.h"
#include "desktop/ShownMonth.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "Accessibility.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"
#include "WallpaperCells.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using qv::test::accessibilityBus;
using qv::test::AccessibleNode;
using qv::test::programWindow;
using qv::test::windowNames;
using qv::test::xdotool;

void clickAt(const QPoint& p, int clicks = 1) {
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "--repeat", QString::number(clicks),
             "--delay", "60", "1"});
}

using qv::test::cellRect;
using qv::test::cellsLookAlike;
using qv::test::dayGrid;
using qv::test::dayInCell;
using qv::test::wallpaperFile;

TEST(DayListProgram, DoubleClicksOnTheWallpaperOpenTheDayAndDeleteEmptiesIt) {
    qv::test::TestEnvironment env;
    // Cells apart, so that a list open at one does not cover the next one clicked; the cell with the
    // single entry is never today's, whose frame would hide a change.
    const QPoint busyCell(4, 1), emptyCell(5, 4);
    // The single entry's cell and the plain one beside it are compared by their looks: two working
    // days, away from today's frame.
    const QPoint singleCell =
        qv::test::quietPair({3, 4, 0, 2}, [](const QDate& d) { return d.dayOfWeek() <= 5; }, {busyCell, emptyCell});
    ASSERT_GE(singleCell.x(), 0);
    const QDate busy = dayInCell(busyCell.x(), busyCell.y()), empty = dayInCell(emptyCell.x(), emptyCell.y()),
                single = dayInCell(singleCell.x(), singleCell.y());
    qv::test::storeReturningUser(false);
    {
        qv::Registry reg(env.registryFile());
        reg.openKey("\\Software\\Velmora\\Quorvel\\Options", true);
        reg.writeBool("DeleteConfirmation", true);
    }
    qint64 dentist = 0, review = 0, lone = 0;
    {
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        dentist = qv::test::insertCalendarRow(
            db, {{"Title", "Dentist"}, {"B_Date", qv::test::at(busy, 9)}, {"End_Date", qv::test::at(busy, 10)}});
        review = qv::test::insertCalendarRow(
            db, {{"Title", "Review"}, {"B_Date", qv::test::at(busy, 14)}, {"End_Date", qv::test::at(busy, 15, 30)}});
        lone = qv::test::insertCalendarRow(
            db,
            {{"Title", "Lone entry"}, {"B_Date", qv::test::at(single, 11)}, {"End_Date", qv::test::at(single, 12)}});
    }

    // The confirmation is answered on screen.
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    const QDBusConnection bus = accessibilityBus(); // before the program, so that it registers there
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());

    // The program's first wallpaper carries the entries.
    ASSERT_TRUE(qv::test::waitFor([&] { return !wallpaperFile(env).isNull(); }));
    qv::test::closeStartNotice();

    // Where the days are: the calendar's layout with the program's settings, at the scale that puts
    // its title strip where the wallpaper shows it.
    LoadAllOptions();
    const HitGeometry g = dayGrid(wallpaperFile(env), CalendarSettingsFromOptions(AppliedSettings()));
    ASSERT_GT(g.cellWidth, 0) << "no calendar found on the wallpaper";
    const auto cellOf = [&](const QDate& d) {
        for (const QPoint c : {busyCell, emptyCell, singleCell})
            if (dayInCell(c.x(), c.y()) == d)
                return cellRect(g, c.x(), c.y());
        return QRect();
    };
    const QRect loneCell = cellOf(single);
    const QPoint plain(singleCell.x() + 1, singleCell.y());
    const QRect plainCell = cellRect(g, plain.x(), plain.y());
    ASSERT_FALSE(cellsLookAlike(wallpaperFile(env), loneCell, plainCell)) << "the entry is not on the wallpaper";

    // A day with entries: its list opens at the cell and shows them.
    const QString busyCaption = QLocale().toString(busy, QLocale::LongFormat);
    AccessibleNode list;
    // The first double click may come before the program listens to the desktop; a later one
    // on the same day opens the same list.
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            clickAt(cellOf(busy).center(), 2);
            return qv::test::waitFor([&] { return !(list = programWindow(bus, busyCaption)).isNull(); }, 10000);
        },
        3 * qv::test::kStateWaitMs))
        << "no day list for " << qPrintable(busyCaption) << " at " << cellOf(busy).center().x() << ","
        << cellOf(busy).center().y() << "; windows: " << qPrintable(windowNames(bus).join('|'));
    const QStringList cells = list.namesBelow(QStringLiteral("cell"));
    EXPECT_TRUE(cells.contains("Dentist")) << qPrintable(cells.join('|'));
    EXPECT_TRUE(cells.contains("Review")) << qPrintable(cells.join('|'));
    EXPECT_EQ(list.namesBelow(QStringLiteral("table")), QStringList{QStringLiteral("Records")});
    const QRect listRect = list.extents();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(listRect.left(), std::min(cellOf(busy).left(), screen.right() + 1 - listRect.width()));
    EXPECT_EQ(listRect.top(), std::min(cellOf(busy).top(), screen.bottom() + 1 - listRect.height()));
    // Its grid as a table: the columns shown, none of the hidden keys, a row per entry.
    const AccessibleNode records = list.findNamed(QStringLiteral("table"), QStringLiteral("Records"));
    ASSERT_FALSE(records.isNull());
    QStringList described;
    for (int c = 0; c < records.columnCount(); ++c)
        described << records.columnDescription(c);
    EXPECT_EQ(described, (QStringList{"Icon", "Title", "Start", "End", "Completed", "Info"}))
        << qPrintable(described.join(QLatin1Char('|')));
    EXPECT_EQ(records.rowCount(), 2);
    EXPECT_EQ(records.cellAt(0, 1).name(), QStringLiteral("Dentist"));

    // Without a window manager, closed by its close button's action, as a screen reader presses it,
    // and by Alt+F4 once opened again.
    const AccessibleNode close = list.findNamed(QStringLiteral("push button"), QStringLiteral("Close"));
    ASSERT_FALSE(close.isNull()) << "no close button";
    EXPECT_TRUE(close.doAction(QStringLiteral("Press")));
    EXPECT_TRUE(qv::test::waitFor([&] { return programWindow(bus, busyCaption).isNull(); }))
        << "the close button's action left the list open";
    clickAt(cellOf(busy).center(), 2);
    ASSERT_TRUE(qv::test::waitFor([&] { return !programWindow(bus, busyCaption).isNull(); }));
    const QString listWindow = qv::test::waitForWindow(busyCaption);
    ASSERT_FALSE(listWindow.isEmpty());
    ASSERT_TRUE(qv::test::keys(listWindow, {"alt+F4"}));
    EXPECT_TRUE(qv::test::waitFor([&] { return programWindow(bus, busyCaption).isNull(); }))
        << "Alt+F4 left the list open";

    // The day with one entry: Delete in its list, confirmed, empties the list and the wallpaper's cell.
    const QString singleCaption = QLocale().toString(single, QLocale::LongFormat);
    clickAt(loneCell.center(), 2);
    ASSERT_TRUE(qv::test::waitFor([&] { return !(list = programWindow(bus, singleCaption)).isNull(); }));
    EXPECT_EQ(list.namesBelow(QStringLiteral("cell")).count("Lone entry"), 1);
    const AccessibleNode deleteButton = list.findNamed(QStringLiteral("push button"), QStringLiteral("Delete"));
    ASSERT_FALSE(deleteButton.isNull());
    clickAt(deleteButton.extents().center());
    AccessibleNode confirmation;
    ASSERT_TRUE(qv::test::waitFor(
        [&] { return !(confirmation = programWindow(bus, QStringLiteral("Confirmation"))).isNull(); }));
    const AccessibleNode ok = confirmation.findNamed(QStringLiteral("push button"), QStringLiteral("OK"));
    ASSERT_FALSE(ok.isNull());
    clickAt(ok.extents().center());
    EXPECT_TRUE(qv::test::waitFor([&] { return programWindow(bus, singleCaption).isNull(); }))
        << "the emptied list stayed open";
    EXPECT_TRUE(qv::test::waitFor([&] { return cellsLookAlike(wallpaperFile(env), loneCell, plainCell); }))
        << "the deleted entry stayed on the wallpaper";

    // An empty day while a list is open: the list goes, and an editor takes a new entry for that day.
    clickAt(cellOf(busy).center(), 2);
    ASSERT_TRUE(qv::test::waitFor([&] { return !programWindow(bus, busyCaption).isNull(); }));
    clickAt(cellOf(empty).center(), 2);
    EXPECT_TRUE(qv::test::waitFor([&] { return programWindow(bus, busyCaption).isNull(); }));
    AccessibleNode editor;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(editor = programWindow(bus, "Untitled - Quorvel")).isNull(); }))
        << qPrintable(windowNames(bus).join('|'));
    const AccessibleNode subject = editor.findNamed(QStringLiteral("text"), QStringLiteral("Subject"));
    ASSERT_FALSE(subject.isNull());
    clickAt(subject.extents().center());
    xdotool({"type", "--delay", "30", "Lunch"});
    clickAt(editor.findNamed(QStringLiteral("push button"), QStringLiteral("OK")).extents().center());
    EXPECT_TRUE(qv::test::waitFor([&] {
        const QStringList open = windowNames(bus);
        return !open.contains("Quorvel/Lunch - Quorvel") && !open.contains("Quorvel/Untitled - Quorvel");
    })) << "the editor stayed open";

    ASSERT_TRUE(program.end());

    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    EXPECT_TRUE(qv::test::readCalendarRow(db, lone).isEmpty());
    EXPECT_EQ(qv::test::readCalendarRow(db, dentist).value("Title"), "Dentist");
    EXPECT_EQ(qv::test::readCalendarRow(db, review).value("Title"), "Review");
    qv::db::Query q(db, QStringLiteral("SELECT B_Date FROM Calendar WHERE Title = 'Lunch'"));
    ASSERT_TRUE(q.next()) << "the new entry was not written";
    EXPECT_EQ(qv::fromDateSerial(q.value(0).toDouble()).date(), empty);
}

} // namespace
