// The real program under Xvfb with a calendar large enough that its rest is still being read after
// the first wallpaper: month arrows clicked at once, while it loads, each move the month once.
#include "app/OptionSettings.h"
#include "desktop/DesktopCalendar.h"
#include "desktop/ShownMonth.h"
#include "CalendarFill.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"
#include "WallpaperCells.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using qv::test::xdotool;

QString wallpaperPath(const qv::test::TestEnvironment& env) {
    return env.programFolder() + QStringLiteral("/Quorvel.bmp");
}

QDateTime wallpaperWritten(const qv::test::TestEnvironment& env) {
    return QFileInfo(wallpaperPath(env)).lastModified();
}

// The day list of the day in the middle cell of the month `months` on from today's.
QString dayListCaption(int months) {
    const QDate month = QDate::currentDate().addMonths(months);
    const QDate day = cellToDate(month.year(), month.month(), QLocale().firstDayOfWeek() == Qt::Sunday, 3, 2);
    return QLocale().toString(day, QLocale::LongFormat);
}

TEST(LoadingClicksProgram, EachArrowClickDuringTheLoadMovesTheMonthOnce) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser(false);
    const QString calendar = env.programFolder() + QStringLiteral("/calendar.qvd");
    const QString empty = env.root() + QStringLiteral("/empty.qvd");
    ASSERT_TRUE(QFile::copy(calendar, empty));

    // Where the arrows and days are, from a start on the empty calendar; the drawing is the same
    // with any entries.
    HitGeometry g;
    {
        qv::test::ProgramUnderTest program(env);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(qv::test::waitFor([&] { return !qv::test::wallpaperFile(env).isNull(); }));
        LoadAllOptions();
        g = qv::test::dayGrid(qv::test::wallpaperFile(env), CalendarSettingsFromOptions(AppliedSettings()));
        ASSERT_TRUE(program.end());
    }
    ASSERT_GT(g.cellWidth, 0) << "no calendar found on the wallpaper";
    ASSERT_FALSE(g.monthForward.isEmpty());

    // Enough entries that the rest is still being read when the clicks come.
    qvbench::fillCalendar(calendar, 100000, QDate::currentDate());
    const QDateTime before = wallpaperWritten(env);

    constexpr int kClicks = 3;
    qv::test::ProgramUnderTest program(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(qv::test::waitFor([&] { return wallpaperWritten(env) > before; }, qv::test::kProgramWaitMs));
    // At once, while the rest of the calendar is read: the arrow, then a double click on a day,
    // whose list names the month the clicks came to.
    const QPoint arrow = g.monthForward.center();
    const QPoint day = qv::test::cellRect(g, 3, 2).center();
    xdotool({"mousemove", QString::number(arrow.x()), QString::number(arrow.y()), "click", "--repeat",
             QString::number(kClicks), "--delay", "40", "1"});
    xdotool({"mousemove", QString::number(day.x()), QString::number(day.y()), "click", "--repeat", "2", "--delay", "60",
             "1"});

    QString shown;
    const bool listed = qv::test::waitFor(
        [&] {
            for (int months = 0; months <= kClicks + 1; ++months)
                if (!qv::test::windowsTitled(dayListCaption(months)).isEmpty()) {
                    shown = dayListCaption(months);
                    return true;
                }
            return false;
        },
        qv::test::kProgramWaitMs);
    ASSERT_TRUE(listed) << "no day list opened; windows: "
                        << qPrintable(xdotool({"search", "--name", ".", "getwindowname", "%@"}).replace('\n', '|'));
    EXPECT_EQ(shown.toStdString(), dayListCaption(kClicks).toStdString());
    EXPECT_TRUE(program.end());
}

} // namespace
