// The rows the first wallpaper's 42 days need: the start-up's floor reads exactly those, and so does
// the program's first read, on the days the wallpaper draws.
#include "StoreFixture.h"

#include "desktop/ShownMonth.h"
#include "ReadFloors.h"

#include <QLocale>

#include <set>
#include <string>
#include <vector>

namespace storetest {
namespace {

double midnight(const QDate& d) {
    return at(d);
}

// The days the wallpaper draws for a month: its grid's first cell to the day after its last.
qvbench::Days gridDays(int year, int month, const QLocale& locale) {
    const bool sunday = localeWeekInfo(locale).weekStartsSunday;
    return {midnight(cellToDate(year, month, sunday, 0, 0)), midnight(cellToDate(year, month, sunday, 6, 5)) + 1};
}

} // namespace

TEST(FirstWallpaperDays, AreTheDaysOfTheWallpapersGrid) {
    // Months that begin on a Sunday, a Monday and a Saturday, under weeks that begin on each.
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic, QLocale::Egypt)};
    for (const QDate today : {QDate(2024, 9, 17), QDate(2024, 7, 1), QDate(2024, 6, 30), QDate(2026, 12, 17)}) {
        for (const QLocale& locale : locales) {
            SCOPED_TRACE(qPrintable(today.toString(Qt::ISODate) + QLatin1Char(' ') + locale.name()));
            const qvbench::Days floor = qvbench::shownDays(today, locale);
            const qvbench::Days drawn = gridDays(today.year(), today.month(), locale);
            EXPECT_EQ(floor.from, drawn.from);
            EXPECT_EQ(floor.to, drawn.to);
        }
        // The program's own first read, under the locale the wallpaper takes its week from.
        const EntryWindow program = FirstWallpaperDays(today);
        const qvbench::Days drawn = gridDays(today.year(), today.month(), QLocale::system());
        EXPECT_EQ(program.from, drawn.from);
        EXPECT_EQ(program.to, drawn.to);
    }
}

class FirstWallpaperRowsTest : public StoreTest {
protected:
    FirstWallpaperRowsTest() { openAtStart = false; }
};

// A calendar with entries inside the 42 days, outside them and on their edges. The grid of May 2024,
// weeks from Sunday: 28 April to 8 June.
TEST_F(FirstWallpaperRowsTest, TheFloorAndTheFirstReadTakeExactlyTheRowsTheDaysNeed) {
    const QString path = folder("calendar.qvd");
    const qvbench::Days days = gridDays(2024, 5, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(days.from, at(2024, 4, 28));
    ASSERT_EQ(days.to, at(2024, 6, 9));
    const std::multiset<std::string> needed = {
        "inside", "first day", "last day, late", "reaches in", "all year", "all day on the last day",
        "no length, inside", "series ended long ago",
        // Daily from 2 January 2023; its changed and deleted occurrences.
        "daily", "deleted on the first day", "deleted on the last day", "deleted inside", "moved out of the days",
        "moved into the days",
        // Every Thursday for four days: the one of 25 April reaches in, the one of 6 June starts inside.
        "thursdays", "deleted, reaching in", "deleted, starting on the last Thursday",
        // Its flag says it has none: its rows are not read.
        "not flagged"};
    {
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Exclusive);
        const auto single = [&](const char* title, double start, double finish, const char* allDay = "N") {
            qv::test::insertCalendarRow(
                c, {{"Title", title}, {"B_Date", start}, {"End_Date", finish}, {"All_Day", allDay}});
        };
        single("inside", at(2024, 5, 10, 9), at(2024, 5, 10, 10));
        single("first day", at(2024, 4, 28), at(2024, 4, 28, 1));
        single("last day, late", at(2024, 6, 8, 23), at(2024, 6, 9));
        single("ends at the first midnight", at(2024, 4, 27, 22), at(2024, 4, 28));
        single("starts at the end", at(2024, 6, 9), at(2024, 6, 9, 1));
        single("day before", at(2024, 4, 27, 9), at(2024, 4, 27, 10));
        single("day after", at(2024, 6, 9, 9), at(2024, 6, 9, 10));
        single("reaches in", at(2024, 4, 25, 9), at(2024, 4, 28, 9));
        single("all year", at(2024, 1, 1), at(2025, 1, 1), "Y");
        single("long, ends before", at(2024, 1, 1), at(2024, 4, 27));
        single("all day on the last day", at(2024, 6, 8), at(2024, 6, 9), "Y");
        single("no length at the first midnight", at(2024, 4, 28), at(2024, 4, 28));
        single("no length, inside", at(2024, 5, 10, 12), at(2024, 5, 10, 12));

        const auto series = [&](const char* title, double start, double finish, const QVariantMap& pattern,
                                const char* flagged = "Y") {
            return qv::test::insertSeriesRow(c, title, start, finish, pattern, flagged);
        };
        const auto occurrence = [&](qint64 owner, const char* type, int index, const char* title, double start,
                                    double finish) {
            qv::test::insertOccurrenceRow(c, owner, type, index, title, start, finish);
        };
        const QDate dailyFrom(2023, 1, 2);
        const qint64 daily = series("daily", at(dailyFrom, 9), at(dailyFrom, 10),
                                    {{"Repeat", "11"}, {"Per_Type", "0"}, {"Count_Val", 1}});
        // The occurrence of a day, here deleted, or changed to other times.
        const auto onDay = [&](const char* type, const QDate& day, const char* title, double start = 0,
                               double finish = 0) {
            occurrence(daily, type, int(dailyFrom.daysTo(day)), title, start ? start : at(day, 9),
                       finish ? finish : at(day, 10));
        };
        onDay("3", QDate(2024, 4, 28), "deleted on the first day");
        onDay("3", QDate(2024, 6, 8), "deleted on the last day");
        onDay("3", QDate(2024, 5, 20), "deleted inside");
        onDay("3", QDate(2024, 4, 27), "deleted the day before");
        onDay("3", QDate(2024, 6, 9), "deleted the day after");
        onDay("3", QDate(2023, 1, 10), "deleted long before");
        onDay("4", QDate(2024, 5, 5), "moved out of the days", at(2024, 7, 1, 9), at(2024, 7, 1, 10));
        onDay("4", QDate(2023, 1, 20), "moved into the days", at(2024, 5, 20, 14), at(2024, 5, 20, 15));
        onDay("4", QDate(2023, 2, 1), "changed long before", at(2023, 2, 2, 9), at(2023, 2, 2, 10));
        onDay("4", QDate(2024, 4, 27), "changed the day before", at(2024, 4, 27, 14), at(2024, 4, 27, 15));
        onDay("5", QDate(2024, 5, 7), "another kind of row");

        // Thursdays from 4 January 2024, each until the Monday after: index n starts n weeks later.
        const qint64 thursdays =
            series("thursdays", at(2024, 1, 4, 9), at(2024, 1, 8, 9),
                   {{"Repeat", "2"}, {"Per_Type", "0"}, {"Count_Val", 1}, {"Week_Days", "0000100"}});
        occurrence(thursdays, "3", 15, "deleted, ending before", at(2024, 4, 18, 9), at(2024, 4, 22, 9));
        occurrence(thursdays, "3", 16, "deleted, reaching in", at(2024, 4, 25, 9), at(2024, 4, 29, 9));
        occurrence(thursdays, "3", 22, "deleted, starting on the last Thursday", at(2024, 6, 6, 9), at(2024, 6, 10, 9));
        occurrence(thursdays, "3", 23, "deleted, the Thursday after", at(2024, 6, 13, 9), at(2024, 6, 17, 9));

        series("series starting at the end", at(2024, 6, 9, 9), at(2024, 6, 9, 10),
               {{"Repeat", "11"}, {"Per_Type", "0"}, {"Count_Val", 1}});
        // Whether a series meets the days only its row tells.
        series("series ended long ago", at(2020, 1, 15, 9), at(2020, 1, 15, 10),
               {{"Repeat", "31"}, {"Per_Type", "1"}, {"Repeat_Count", 3}, {"Count_Val", 1}, {"Day_M", 15}}, "N");
        const qint64 unflagged = series("not flagged", at(2024, 5, 1, 9), at(2024, 5, 1, 10),
                                        {{"Repeat", "11"}, {"Per_Type", "0"}, {"Count_Val", 1}}, "N");
        occurrence(unflagged, "3", 3, "deleted, unflagged", at(2024, 5, 4, 9), at(2024, 5, 4, 10));
    }

    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Exclusive);
    EnsureWindowIndex(c);
    const auto titles = [&](const std::vector<qint64>& ids) {
        std::multiset<std::string> out;
        qv::db::Query q(c, QStringLiteral("SELECT Title FROM Calendar WHERE ID = ?"));
        for (const qint64 id : ids) {
            q.reset();
            q.bindInt(1, id);
            out.insert(q.next() ? q.textValue(0).toStdString() : "(no row " + std::to_string(id) + ")");
        }
        return out;
    };
    std::vector<qint64> floorRows;
    ASSERT_GE(qvbench::rawReadShownDays(c.handle(), days, qvbench::occurrencesOnDays(c.handle(), days), &floorRows), 0)
        << sqlite3_errmsg(c.handle());
    EXPECT_EQ(titles(floorRows), needed);

    // The program's first read makes one entry of each row it takes.
    qv::SchedulerStorage first(EntriesStorage().customFields());
    const EntryWindow window{days.from, days.to};
    ReadEntries(c, first, &window);
    std::vector<qint64> programRows;
    for (int i = 0; i < first.eventCount(); ++i)
        programRows.push_back(first.event(i)->resourceId().toLongLong());
    EXPECT_EQ(titles(programRows), needed);
}

} // namespace storetest
