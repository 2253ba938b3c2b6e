// The program itself as a screen reader meets its main window, over the accessibility bus: the
// entries grid says what its cells show, the date navigator is a table of days that the keys
// move through (the grid following), and a toggle command changed by its accessibility action
// does its work.
#include "platform/db/Database.h"
#include "Accessibility.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QLocale>
#include <QRegularExpression>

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

    // Find is a window of its own, heard as a frame.
    ASSERT_TRUE(qv::test::keys(mainId, {"ctrl+f"}));
    AccessibleNode find;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(find = programWindow(bus, QStringLiteral("Find"))).isNull(); }))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    EXPECT_EQ(find.role(), QStringLiteral("frame"));

    ASSERT_TRUE(program.end());
}

} // namespace
