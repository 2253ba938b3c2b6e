// The program itself as a screen reader meets its main window, over the accessibility bus: the
// entries grid is a table of the columns shown that says what its cells show, the date navigator
// is a table of weeks and days that the keys move through (the grid following), and a toggle
// command and the panel's pin changed by their accessibility actions do their work. And on a
// clock of its own, the navigator frames each new day as today.
#include "platform/db/Database.h"
#include "Accessibility.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using qv::test::AccessibleNode;
using qv::test::programWindow;

QString monthName(const QDate& d) {
    return QLocale().standaloneMonthName(d.month()) + QLatin1Char(' ') + QString::number(d.year());
}

// The names of the cells a reader is shown (the key columns the grid hides are not).
QStringList shownCells(const AccessibleNode& table) {
    QStringList out;
    for (const AccessibleNode& c : table.children())
        if (c.role() == QLatin1String("cell") && c.hasState(AccessibleNode::Showing))
            out << c.name();
    return out;
}

// The first day the navigator draws for a month: the start of the week the month begins in.
QDate weekStart(const QDate& month) {
    const QDate first(month.year(), month.month(), 1);
    return first.addDays(-((first.dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7));
}

// The navigator's cell of a day, reached by its row and column; the first month shown starts it.
AccessibleNode dayCell(const AccessibleNode& navigator, const QDate& firstMonth, const QDate& day) {
    const int index = int(weekStart(firstMonth).daysTo(day));
    return navigator.cellAt(index / 7, index % 7);
}

// The navigator's day that has the keyboard, by its name.
QString focusedDay(const AccessibleNode& navigator) {
    for (const AccessibleNode& c : navigator.children())
        if (c.hasState(AccessibleNode::Focused))
            return c.name();
    return {};
}

TEST(GridAndNavigatorProgram, AScreenReaderReadsTheGridAndMovesThroughTheDays) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    const QDate today = QDate::currentDate();
    {
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        qv::test::insertCalendarRow(db, {{"Title", "Daily stand-up"},
                                         {"B_Date", qv::test::at(today, 9)},
                                         {"End_Date", qv::test::at(today, 9, 15)},
                                         {"Repeat", "11"},
                                         {"Per_Type", "0"},
                                         {"Count_Val", 1}});
        qv::test::insertCalendarRow(db, {{"Title", "Dentist"},
                                         {"B_Date", qv::test::at(today, 10)},
                                         {"End_Date", qv::test::at(today, 11, 30)},
                                         {"Completion", 100},
                                         {"Description", QByteArray("Bring the card")}});
    }
    qv::test::ProgramUnderTest program(env);
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());
    const QString mainId = qv::test::waitForMainWindow();
    ASSERT_FALSE(mainId.isEmpty());
    const auto main = [&] { return programWindow(bus, QStringLiteral("Quorvel")); };

    // The grid: its headers named, the cells as drawn (times on the one day in view).
    AccessibleNode grid;
    ASSERT_TRUE(qv::test::waitFor([&] {
        grid = main().findNamed(QStringLiteral("table"), QStringLiteral("Records"));
        return !grid.isNull() && shownCells(grid).contains(QStringLiteral("Dentist"));
    })) << qPrintable(qv::test::windowNames(bus).join('|'));
    const QStringList headers = grid.namesBelow(QStringLiteral("column header"));
    for (const char* h : {"Icon", "Title", "Start", "End", "Completed", "Info"})
        EXPECT_TRUE(headers.contains(QLatin1String(h))) << h << " among " << qPrintable(headers.join('|'));
    const QLocale locale;
    const QStringList cells = shownCells(grid);
    for (const QString& c :
         {QStringLiteral("Recurring"), QStringLiteral("One time"), QStringLiteral("Completed"),
          QStringLiteral("Not completed"), QStringLiteral("Has a note"), QStringLiteral("No note"),
          locale.toString(QTime(10, 0), QLocale::ShortFormat), locale.toString(QTime(11, 30), QLocale::ShortFormat)})
        EXPECT_TRUE(cells.contains(c)) << qPrintable(c) << " among " << qPrintable(cells.join('|'));
    for (const QString& raw :
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("N"), QStringLiteral("Y")})
        EXPECT_FALSE(cells.contains(raw)) << qPrintable(raw) << " among " << qPrintable(cells.join('|'));
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT"));
    EXPECT_TRUE(cells.filter(isoDate).isEmpty()) << qPrintable(cells.join('|'));

    // As a table: the columns shown, each described as its header is heard, and a row of cells per
    // entry, moved through by row and column; no cell of a hidden key column is among them.
    const QStringList columns = {"Icon", "Title", "Start", "End", "Completed", "Info"};
    ASSERT_EQ(grid.columnCount(), columns.size());
    for (int c = 0; c < columns.size(); ++c)
        EXPECT_EQ(grid.columnDescription(c), columns.at(c)) << c;
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.children().size(), (grid.rowCount() + 1) * grid.columnCount());
    const QStringList dentistRow = {"One time",
                                    "Dentist",
                                    locale.toString(QTime(10, 0), QLocale::ShortFormat),
                                    locale.toString(QTime(11, 30), QLocale::ShortFormat),
                                    "Completed",
                                    "Has a note"};
    QStringList heard;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const AccessibleNode cell = grid.cellAt(1, c); // sorted by start: the stand-up comes first
        ASSERT_FALSE(cell.isNull()) << c;
        heard << cell.name();
        const int index = cell.indexInParent();
        EXPECT_EQ(grid.rowAtIndex(index), 1) << c;
        EXPECT_EQ(grid.columnAtIndex(index), c) << c;
    }
    EXPECT_EQ(heard, dentistRow);

    // A header of a sortable column is pressed as it is clicked: the grid sorts by it, then turns
    // the direction. A picture column's header sorts nothing and offers no press. The grid makes its
    // cells anew once the rows move: each header is looked up when it is needed.
    const auto headerNamed = [&](const char* name) {
        return grid.find([&](const AccessibleNode& n) {
            return n.role() == QLatin1String("column header") && n.name() == QLatin1String(name);
        });
    };
    ASSERT_FALSE(headerNamed("Title").isNull());
    EXPECT_TRUE(headerNamed("Icon").actionNames().isEmpty());
    const auto titlesShown = [&] { return QStringList{grid.cellAt(0, 1).name(), grid.cellAt(1, 1).name()}; };
    const QStringList byTitle = {"Daily stand-up", "Dentist"}, byTitleDown = {"Dentist", "Daily stand-up"};
    for (const QStringList& wanted : {byTitle, byTitleDown}) {
        const AccessibleNode title = headerNamed("Title");
        ASSERT_TRUE(title.doAction(QStringLiteral("Press"))) << qPrintable(title.actionNames().join('|'));
        EXPECT_TRUE(qv::test::waitFor([&] { return titlesShown() == wanted; })) << qPrintable(titlesShown().join('|'));
    }
    EXPECT_EQ(headerNamed("Title").description(), QStringLiteral("Sorted descending"));
    // Back to the start's order for what follows.
    ASSERT_TRUE(headerNamed("Start").doAction(QStringLiteral("Press")));
    ASSERT_TRUE(qv::test::waitFor([&] { return titlesShown() == byTitle; }));

    // By keyboard: Up from the top row reaches the header, heard as the focused header cell; Right
    // moves on, Space sorts there as a click does, and Escape goes back to the rows.
    const auto headerFocused = [&](const char* name) { return headerNamed(name).hasState(AccessibleNode::Focused); };
    qv::test::activate(mainId);
    qv::test::clickAt(grid.cellAt(0, 0).extents().center());
    ASSERT_TRUE(qv::test::keys(mainId, {"Up"}));
    ASSERT_TRUE(qv::test::waitFor([&] { return headerFocused("Title"); })) << "the header has not the keyboard";
    ASSERT_TRUE(qv::test::keys(mainId, {"Right"}));
    EXPECT_TRUE(qv::test::waitFor([&] { return headerFocused("Start") && !headerFocused("Title"); }));
    for (const QStringList& wanted : {byTitleDown, byTitle}) {
        ASSERT_TRUE(qv::test::keys(mainId, {"space"}));
        EXPECT_TRUE(qv::test::waitFor([&] { return titlesShown() == wanted; })) << qPrintable(titlesShown().join('|'));
    }
    ASSERT_TRUE(qv::test::keys(mainId, {"Escape"}));
    EXPECT_TRUE(qv::test::waitFor(
        [&] { return !headerFocused("Start") && grid.cellAt(0, 0).hasState(AccessibleNode::Focused); }));

    // The navigator: a table named by its month, today's cell selected. A click on it gives it the
    // keyboard.
    AccessibleNode navigator;
    ASSERT_TRUE(qv::test::waitFor([&] {
        navigator = main().findNamed(QStringLiteral("table"), monthName(today));
        return !navigator.isNull();
    })) << "no table named "
        << qPrintable(monthName(today));
    const QString todayName = locale.toString(today, QLocale::LongFormat);
    const AccessibleNode todayCell = navigator.findNamed(QStringLiteral("cell"), todayName);
    ASSERT_FALSE(todayCell.isNull());
    // As a table: whole weeks of seven days, each column a day of the week, every place a day;
    // today's cell sits at its row and column.
    ASSERT_EQ(navigator.columnCount(), 7);
    ASSERT_GE(navigator.rowCount(), 6);
    EXPECT_EQ(navigator.children().size(), navigator.rowCount() * 7);
    for (int c = 0; c < 7; ++c) {
        const QDate day = weekStart(today).addDays(c);
        EXPECT_EQ(navigator.columnDescription(c), locale.dayName(day.dayOfWeek(), QLocale::LongFormat)) << c;
        const AccessibleNode header = navigator.columnHeader(c);
        EXPECT_EQ(header.role(), QStringLiteral("column header")) << c;
        EXPECT_EQ(header.name(), locale.dayName(day.dayOfWeek(), QLocale::LongFormat)) << c;
        EXPECT_EQ(navigator.cellAt(0, c).name(), locale.toString(day, QLocale::LongFormat)) << c;
    }
    EXPECT_EQ(navigator.cellAt(navigator.rowCount() - 1, 6).name(),
              locale.toString(weekStart(today).addDays(navigator.rowCount() * 7 - 1), QLocale::LongFormat));
    EXPECT_TRUE(dayCell(navigator, today, today) == todayCell);
    // Today is heard as the frame shows it; no other day says so.
    EXPECT_EQ(todayCell.description(), QStringLiteral("Today"));
    EXPECT_EQ(dayCell(navigator, today, today.addDays(1)).description(), QString());
    const int todayIndex = todayCell.indexInParent();
    EXPECT_EQ(navigator.rowAtIndex(todayIndex), int(weekStart(today).daysTo(today)) / 7);
    EXPECT_EQ(navigator.columnAtIndex(todayIndex), int(weekStart(today).daysTo(today)) % 7);
    qv::test::activate(mainId);
    qv::test::clickAt(todayCell.extents().center());
    ASSERT_TRUE(qv::test::waitFor([&] { return focusedDay(navigator) == todayName; }))
        << "the clicked day has not the keyboard";

    struct Step {
        const char* key;
        QDate day;
    };
    const Step steps[] = {
        {"Right", today.addDays(1)},  {"Left", today},
        {"Down", today.addDays(7)},   {"Up", today},
        {"Next", today.addMonths(1)}, {"Prior", today.addMonths(1).addMonths(-1)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        ASSERT_TRUE(qv::test::keys(mainId, {QLatin1String(s.key)}));
        const QString name = locale.toString(s.day, QLocale::LongFormat);
        EXPECT_TRUE(qv::test::waitFor([&] {
            return navigator.name() == monthName(s.day) && focusedDay(navigator) == name;
        })) << "heard "
            << qPrintable(navigator.name()) << " / " << qPrintable(focusedDay(navigator)) << ", wanted "
            << qPrintable(name);
        // The grid follows the day, as after a click: the one-time entry only on its day.
        EXPECT_TRUE(qv::test::waitFor([&] {
            const QStringList now = shownCells(grid);
            return now.contains(QStringLiteral("Daily stand-up")) &&
                   now.contains(QStringLiteral("Dentist")) == (s.day == today);
        })) << qPrintable(shownCells(grid).join('|'));
    }

    // Show Completed toggled by its accessibility action: the completed entry goes and comes back,
    // and the button's check follows.
    const AccessibleNode showCompleted = main().find([](const AccessibleNode& n) {
        return n.name() == QLatin1String("Show Completed") && n.actionNames().contains(QStringLiteral("Toggle"));
    });
    ASSERT_FALSE(showCompleted.isNull());
    ASSERT_TRUE(showCompleted.hasState(AccessibleNode::Checked));
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(showCompleted.doAction(QStringLiteral("Toggle")));
        EXPECT_TRUE(qv::test::waitFor([&] { return shownCells(grid).contains(QStringLiteral("Dentist")) == shown; }))
            << qPrintable(shownCells(grid).join('|'));
        EXPECT_EQ(showCompleted.hasState(AccessibleNode::Checked), shown);
    }

    // The panel's pin, pressed as a screen reader presses it, lets the panel slide away.
    const AccessibleNode pin = main().findNamed(QStringLiteral("push button"), QStringLiteral("Floating Panel"));
    ASSERT_FALSE(pin.isNull()) << "no pin";
    ASSERT_TRUE(navigator.hasState(AccessibleNode::Showing));
    ASSERT_TRUE(pin.doAction(QStringLiteral("Press")));
    EXPECT_TRUE(qv::test::waitFor([&] { return !navigator.hasState(AccessibleNode::Showing); }))
        << "the panel stayed in place";

    // Find is a window of its own, heard as a frame.
    ASSERT_TRUE(qv::test::keys(mainId, {"ctrl+f"}));
    AccessibleNode find;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(find = programWindow(bus, QStringLiteral("Find"))).isNull(); }))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    EXPECT_EQ(find.role(), QStringLiteral("frame"));

    ASSERT_TRUE(program.end());
}

// Whether the navigator draws today's frame around the cell: its left and top edges in the frame's
// colour, as the X server shows them.
bool framedAsToday(const AccessibleNode& cell) {
    const QRect r = cell.extents();
    if (r.width() < 4 || r.height() < 4)
        return false;
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    const auto frame = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return std::abs(c.red() - 200) < 8 && std::abs(c.green() - 60) < 8 && std::abs(c.blue() - 40) < 8;
    };
    return frame(0, r.height() / 2) && frame(r.width() / 2, 0);
}

// Across midnight, which here ends a month and a year, and when the clock is put back a day: the
// navigator frames the new day as today, as the tray, the wallpaper and the "Today:" label do. The
// shown month stays as it was.
TEST(GridAndNavigatorProgram, TheNavigatorFramesEachNewDayAsToday) {
    ASSERT_FALSE(qv::test::ProgramClock::library().isEmpty()) << "libfaketime is missing: run scripts/install-deps";
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    qv::test::ProgramUnderTest program(env);
    program.enableAccessibility();
    qv::test::ProgramClock clock(env, program);
    const QDate lastDay(2027, 12, 31), newYear(2028, 1, 1), dayBefore(2027, 12, 30);
    ASSERT_TRUE(clock.set(QDateTime(lastDay, QTime(12, 0))));
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());
    ASSERT_FALSE(qv::test::waitForMainWindow().isEmpty());
    const auto main = [&] { return programWindow(bus, QStringLiteral("Quorvel")); };
    AccessibleNode navigator;
    ASSERT_TRUE(qv::test::waitFor([&] {
        navigator = main().findNamed(QStringLiteral("table"), monthName(lastDay));
        return !navigator.isNull();
    })) << "no table named "
        << qPrintable(monthName(lastDay)) << " in " << qPrintable(qv::test::windowNames(bus).join('|'));
    const auto cell = [&](const QDate& day) { return dayCell(navigator, lastDay, day); };
    ASSERT_EQ(cell(newYear).name(), QLocale().toString(newYear, QLocale::LongFormat));
    ASSERT_TRUE(qv::test::waitFor([&] { return framedAsToday(cell(lastDay)); })) << "the first day is not framed";
    EXPECT_FALSE(framedAsToday(cell(newYear)));

    // Two seconds before midnight; the program's clock crosses it by itself.
    ASSERT_TRUE(clock.set(QDateTime(lastDay, QTime(23, 59, 58))));
    EXPECT_TRUE(qv::test::waitFor([&] { return framedAsToday(cell(newYear)) && !framedAsToday(cell(lastDay)); }))
        << "the new year's first day is not framed alone";
    EXPECT_EQ(navigator.name(), monthName(lastDay));

    // The clock put back to the day before.
    ASSERT_TRUE(clock.set(QDateTime(dayBefore, QTime(10, 0))));
    EXPECT_TRUE(qv::test::waitFor([&] { return framedAsToday(cell(dayBefore)) && !framedAsToday(cell(newYear)); }))
        << "the day the clock went back to is not framed alone";

    ASSERT_TRUE(program.end());
}

} // namespace
