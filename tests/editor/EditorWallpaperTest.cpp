// The real program under Xvfb, on a wallpaper of its own: a double click on an empty day of the
// wallpaper opens a new entry for that day; its title, OK, and the day shows the entry.
#include "app/OptionSettings.h"
#include "desktop/DesktopCalendar.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"
#include "WallpaperCells.h"

#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

namespace {

TEST(EditorWallpaper, ADoubleClickOnAnEmptyWallpaperDayTakesANewEntryOntoIt) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser(false); // the main window stays off the wallpaper
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    ASSERT_TRUE(program.start());

    QImage before;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(before = qv::test::wallpaperFile(env)).isNull(); }));
    qv::test::closeStartNotice();
    LoadAllOptions();
    const CalendarSettings settings = CalendarSettingsFromOptions(AppliedSettings());
    const HitGeometry g = qv::test::dayGrid(before, settings);
    ASSERT_GT(g.cellWidth, 0) << "no calendar found on the wallpaper";
    // Two working days side by side in a row of this month, away from today's frame: the left one
    // takes the entry, the right one stays empty beside it.
    const int firstColumnDay = qv::test::dayInCell(0, 0).dayOfWeek();
    const QPoint day = qv::test::quietPair({2, 1, 3, 4, 0}, [&](const QDate& d) {
        return !isNonWorkingColumn(settings.workDays, settings.weekStartsSunday,
                                   (d.dayOfWeek() - firstColumnDay + 7) % 7);
    });
    ASSERT_GE(day.x(), 0);
    const QDate date = qv::test::dayInCell(day.x(), day.y());
    const QRect cell = qv::test::cellRect(g, day.x(), day.y());
    const QRect beside = qv::test::cellRect(g, day.x() + 1, day.y());
    ASSERT_TRUE(qv::test::cellsLookAlike(before, cell, beside)) << "the day is not empty to start with";

    // The first double click may come before the program listens to the desktop.
    QString editor;
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            qv::test::xdotool({"mousemove", QString::number(cell.center().x()), QString::number(cell.center().y()),
                               "click", "--repeat", "2", "--delay", "60", "1"});
            return !(editor = qv::test::waitForWindow(QStringLiteral("Untitled - Quorvel"), 10000)).isEmpty();
        },
        3 * qv::test::kStateWaitMs))
        << "a double click on an empty day opened no editor";
    qv::test::activate(editor);
    qv::test::xdotool({"type", "--delay", "20", "Picnic"});
    ASSERT_FALSE(qv::test::waitForWindow(QStringLiteral("Picnic - Quorvel")).isEmpty());
    qv::test::xdotool({"key", "Return"}); // OK
    ASSERT_TRUE(
        qv::test::waitFor([] { return qv::test::windowsTitled(QStringLiteral("Picnic - Quorvel")).isEmpty(); }));

    // The entry is drawn into its day and nowhere beside it.
    QImage after;
    EXPECT_TRUE(qv::test::waitFor([&] {
        after = qv::test::wallpaperFile(env);
        return !after.isNull() && !qv::test::cellsLookAlike(after, cell, beside);
    })) << "the wallpaper does not show the entry in its day";
    EXPECT_EQ(after.copy(beside), before.copy(beside));

    ASSERT_TRUE(program.end());
    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    qv::db::Query q(db, QStringLiteral("SELECT Title, All_Day, B_Date, End_Date FROM Calendar"));
    ASSERT_TRUE(q.next()) << "the entry was not written";
    EXPECT_EQ(q.textValue(0), "Picnic");
    EXPECT_EQ(q.textValue(1), "Y");
    EXPECT_DOUBLE_EQ(q.doubleValue(2), qv::toDateSerial(date));
    EXPECT_DOUBLE_EQ(q.doubleValue(3), qv::toDateSerial(date.addDays(1)));
    EXPECT_FALSE(q.next());
}

} // namespace
