// The program itself sorting its grid by several columns: Shift+clicks on the headers under a real X
// server, the sort list the Exit leaves in the registry, and the next run's grid and records report
// in that order.
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "Accessibility.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qv::test::AccessibleNode;
using qv::test::programWindow;
using qv::test::xdotool;

const QStringList kTitles = {"Alpha", "beta", "delta", "gamma"};

// The titles in the order a reader meets them, row by row.
QStringList titlesIn(const AccessibleNode& table) {
    QStringList out;
    for (const AccessibleNode& c : table.children())
        if (c.role() == QLatin1String("cell") && kTitles.contains(c.name()))
            out << c.name();
    return out;
}

void clickHeader(const AccessibleNode& header, bool shift) {
    const QPoint at = header.extents().center();
    const QStringList click =
        shift ? QStringList{"keydown", "shift", "click", "1", "keyup", "shift"} : QStringList{"click", "1"};
    xdotool(QStringList{"mousemove", QString::number(at.x()), QString::number(at.y())} + click);
}

QString storedSortList(const QString& registryFile) {
    qv::Registry reg(registryFile);
    if (!reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\MainForm\\Calendar"), false) ||
        !reg.valueExists(QStringLiteral("CalendarSortList")))
        return QStringLiteral("<none>");
    return reg.readString(QStringLiteral("CalendarSortList"));
}

TEST(GridSortProgram, ShiftClicksSortBySeveralColumnsAndTheNextRunKeepsThem) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    const QDate today = QDate::currentDate();
    {
        // End ties Alpha and beta, so that the second key shows.
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        const auto add = [&](const char* title, double start, double end) {
            qv::test::insertCalendarRow(db, {{"Title", title}, {"B_Date", start}, {"End_Date", end}});
        };
        add("beta", qv::test::at(today, 9), qv::test::at(today, 11));
        add("Alpha", qv::test::at(today, 10), qv::test::at(today, 11));
        add("gamma", qv::test::at(today, 8), qv::test::at(today, 12));
        add("delta", qv::test::at(today, 7, 30), qv::test::at(today, 10));
    }
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    const auto main = [&] { return programWindow(bus, QStringLiteral("Quorvel")); };
    const auto gridOf = [&](AccessibleNode& grid) {
        return qv::test::waitFor([&] {
            grid = main().findNamed(QStringLiteral("table"), QStringLiteral("Records"));
            return !grid.isNull() && titlesIn(grid).size() == kTitles.size();
        });
    };
    // Starts the program and waits for its grid to list the entries: the main window, "" when either
    // does not come.
    const auto start = [&](qv::test::ProgramUnderTest& program, AccessibleNode& grid) {
        program.enableAccessibility();
        if (!program.start())
            return QString();
        const QString mainId = qv::test::waitForMainWindow();
        return !mainId.isEmpty() && gridOf(grid) ? mainId : QString();
    };
    const QStringList byEndDownTitleUp = {"gamma", "Alpha", "beta", "delta"};

    {
        qv::test::ProgramUnderTest program(env);
        AccessibleNode grid;
        const QString mainId = start(program, grid);
        ASSERT_FALSE(mainId.isEmpty()) << qPrintable(qv::test::windowNames(bus).join('|'));
        EXPECT_EQ(titlesIn(grid), (QStringList{"delta", "gamma", "beta", "Alpha"}));
        // Qt makes the header cells anew once the rows move: each is looked up when it is needed.
        const auto header = [&](const char* name) {
            return grid.findNamed(QStringLiteral("column header"), QLatin1String(name));
        };
        const auto heard = [&](const char* name) { return header(name).description(); };
        ASSERT_FALSE(header("Title").isNull());
        ASSERT_FALSE(header("End").isNull());
        qv::test::activate(mainId);

        // End alone, then Title as the second key, then End turned.
        clickHeader(header("End"), false);
        EXPECT_TRUE(qv::test::waitFor([&] { return heard("End") == QLatin1String("Sorted ascending"); }))
            << qPrintable(heard("End"));
        clickHeader(header("Title"), true);
        EXPECT_TRUE(qv::test::waitFor([&] {
            return titlesIn(grid) == QStringList{"delta", "Alpha", "beta", "gamma"};
        })) << qPrintable(titlesIn(grid).join('|'));
        clickHeader(header("End"), true);
        EXPECT_TRUE(qv::test::waitFor([&] { return titlesIn(grid) == byEndDownTitleUp; }))
            << qPrintable(titlesIn(grid).join('|'));
        EXPECT_EQ(heard("End"), QStringLiteral("Sorted descending, key 1"));
        EXPECT_EQ(heard("Title"), QStringLiteral("Sorted ascending, key 2"));

        ASSERT_TRUE(qv::test::chooseMenuItem(bus, main, QStringLiteral("File"), QStringLiteral("Exit")));
        ASSERT_TRUE(program.process().waitForFinished(qv::test::kProgramWaitMs)) << "Exit did not end the program";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    }
    EXPECT_EQ(storedSortList(env.registryFile()), QStringLiteral("tvAppointmentsEnd-D;tvAppointmentsTitle-A;"));

    // The next run sorts the grid so, and its records report follows the grid (the Print dialog on
    // screen).
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    AccessibleNode grid;
    const QString mainId = start(program, grid);
    ASSERT_FALSE(mainId.isEmpty()) << qPrintable(qv::test::windowNames(bus).join('|'));
    EXPECT_EQ(titlesIn(grid), byEndDownTitleUp);

    ASSERT_FALSE(qv::test::openFromFileMenu(mainId, "p", "Calendar - Print").isEmpty()) << "no Print dialog";
    const auto dialog = [&] { return programWindow(bus, QStringLiteral("Calendar - Print")); };
    ASSERT_TRUE(qv::test::clickNode(dialog, QStringLiteral("radio button"), QStringLiteral("Records list")))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    ASSERT_TRUE(qv::test::clickNode(dialog, QStringLiteral("push button"), QStringLiteral("OK")));
    const auto report = [&] { return programWindow(bus, QStringLiteral("Print Preview")); };
    QString text;
    ASSERT_TRUE(qv::test::waitFor([&] {
        const AccessibleNode r = report();
        const AccessibleNode document =
            r.isNull() ? AccessibleNode() : r.findNamed(QStringLiteral("text"), QStringLiteral("Document"));
        text = document.isNull() ? QString() : document.text();
        return text.contains(QLatin1String("delta"));
    })) << qPrintable(qv::test::windowNames(bus).join('|'));
    QList<qsizetype> places;
    for (const QString& t : byEndDownTitleUp)
        places << text.indexOf(t);
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()) && places.first() >= 0) << qPrintable(text);
    ASSERT_TRUE(program.end());
}

} // namespace
