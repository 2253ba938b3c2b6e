// The real program: File > Import..., a copy of another calendar through the wizard, and every value
// in calendar.qvd afterwards. A test of its own, so it has an X server of its own.
#include "platform/db/Database.h"
#include "Accessibility.h"
#include "ProgramX11.h"
#include "RichEntries.h"
#include "TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using qv::test::accessibleDesktop;
using qv::test::AccessibleNode;
using qv::test::clickAt;
using qv::test::clickNode;
using qv::test::programWindow;

TEST(ImportDatabaseProgram, AUserImportsACalendarCopyAndEveryValueArrivesAsItWasStored) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    // A copy of another calendar whose notes hold pictures, tables and text beyond ASCII.
    const QString copy = env.root() + "/copy.qvd";
    ASSERT_TRUE(QFile::copy(env.programFolder() + "/Templates/bases.tdb", copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    int rows = 0;
    {
        qv::db::Connection c;
        c.open(copy, qv::db::OpenMode::Shared);
        rows = qv::test::insertRichEntries(c);
    }

    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());
    const auto main = [&] { return programWindow(bus, QStringLiteral("Quorvel")); };
    ASSERT_TRUE(qv::test::chooseMenuItem(bus, main, QStringLiteral("File"), QStringLiteral("Import...")))
        << qPrintable(qv::test::windowNames(bus).join('|'));

    // The second format of the list, from its drop-down (the box reads as the format it shows); the
    // wizard then imports at once.
    const auto wizard = [&] { return programWindow(bus, QStringLiteral("Import")); };
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("combo box"), QStringLiteral("Text files (*.CSV, *.TXT)")))
        << qPrintable(wizard().namesBelow(QStringLiteral("combo box")).join('|'));
    qv::test::xdotool({"key", "--delay", "60", "Down", "Return"});
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("text"), QStringLiteral("Source file")));
    qv::test::xdotool({"type", "--delay", "5", copy});
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Import")))
        << qPrintable(wizard().namesBelow(QStringLiteral("push button")).join('|'));

    ASSERT_TRUE(qv::test::waitFor(
        [&] { return !qv::test::windowWithLabel(bus, QStringLiteral("Operation completed successfully.")).isNull(); },
        30000))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    {
        const AccessibleNode ok = accessibleDesktop(bus).findNamed(QStringLiteral("push button"), QStringLiteral("OK"));
        ASSERT_FALSE(ok.isNull());
        clickAt(ok.extents().center());
    }
    const QStringList results = wizard().namesBelow(QStringLiteral("cell"));
    EXPECT_TRUE(results.contains(QStringLiteral("copy.qvd"))) << qPrintable(results.join('|'));
    EXPECT_TRUE(results.contains(QStringLiteral("Done"))) << qPrintable(results.join('|'));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Close")));
    EXPECT_TRUE(qv::test::waitFor([&] { return wizard().isNull(); }, qv::test::kStateWaitMs));
    ASSERT_TRUE(program.end());

    // Column by column, each value with the type and the bytes it has in the copy; the columns an
    // import fills with values of its own, and the links to the series, are left out.
    qv::db::Connection source, calendar;
    source.open(copy, qv::db::OpenMode::Shared);
    calendar.open(env.programFolder() + "/calendar.qvd", qv::db::OpenMode::Shared);
    const QStringList columns =
        qv::test::calendarColumnsBut(source, {"ID", "OwnerID", "Remind", "DismissDate", "Remind_Check", "Category"});
    const auto expected = qv::test::storedRows(source, columns);
    ASSERT_EQ(int(expected.size()), rows);
    EXPECT_EQ(qv::test::storedRows(calendar, columns), expected);
    EXPECT_EQ(qv::test::exceptionsOf(calendar, QStringLiteral("Wöchentlich ☕")), 2);
}

int calendarRows(const QString& path) {
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Shared);
    qv::db::Query q(c, QStringLiteral("SELECT count(*) FROM Calendar"));
    return q.next() ? int(q.intValue(0)) : -1;
}

// Escape pressed while a long import runs: it stops, says so, and the calendar file is as it was.
TEST(ImportDatabaseProgram, EscapeStopsARunningImportAndTheCalendarStaysAsItWas) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    const QString calendar = env.programFolder() + "/calendar.qvd";
    const QString big = env.root() + "/big.qvd";
    ASSERT_TRUE(QFile::copy(env.programFolder() + "/Templates/bases.tdb", big));
    QFile::setPermissions(big, QFile::ReadOwner | QFile::WriteOwner);
    {
        // Rows enough that the run outlasts finding it and pressing a key many times over.
        qv::db::Connection c;
        c.open(big, qv::db::OpenMode::Shared);
        qv::db::Transaction t(c);
        qv::db::Query add(c, QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date) VALUES (?, ?, ?)"));
        for (int i = 0; i < 300000; ++i) {
            add.reset();
            add.bindText(1, QStringLiteral("Row %1").arg(i));
            add.bindDouble(2, 46085.375);
            add.bindDouble(3, 46085.4166);
            add.exec();
        }
        t.commit();
    }
    const int before = calendarRows(calendar);
    ASSERT_GE(before, 0);

    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());
    const auto main = [&] { return programWindow(bus, QStringLiteral("Quorvel")); };
    ASSERT_TRUE(qv::test::chooseMenuItem(bus, main, QStringLiteral("File"), QStringLiteral("Import...")));
    const auto wizard = [&] { return programWindow(bus, QStringLiteral("Import")); };
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("combo box"), QStringLiteral("Text files (*.CSV, *.TXT)")));
    qv::test::xdotool({"key", "--delay", "60", "Down", "Return"});
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("text"), QStringLiteral("Source file")));
    qv::test::xdotool({"type", "--delay", "5", big});
    // The buttons are found before the run: while it runs the program answers between rows only,
    // too seldom for a walk of the whole window.
    const AccessibleNode import = wizard().findNamed(QStringLiteral("push button"), QStringLiteral("Import"));
    const AccessibleNode cancel = wizard().findNamed(QStringLiteral("push button"), QStringLiteral("Cancel"));
    ASSERT_FALSE(import.isNull());
    ASSERT_FALSE(cancel.isNull());
    clickAt(import.extents().center());

    // Running: Import is gone, and the one button left is an enabled Cancel (Close once it ends).
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            return !import.hasState(AccessibleNode::Showing) && cancel.name() == QStringLiteral("Cancel") &&
                   cancel.hasState(AccessibleNode::Enabled);
        },
        qv::test::kStateWaitMs))
        << qPrintable(cancel.name());
    qv::test::xdotool({"key", "Escape"});

    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            return !qv::test::windowWithLabel(bus,
                                              QStringLiteral("The import was cancelled. No entries were imported."))
                        .isNull();
        },
        30000))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    {
        const AccessibleNode ok = accessibleDesktop(bus).findNamed(QStringLiteral("push button"), QStringLiteral("OK"));
        ASSERT_FALSE(ok.isNull());
        clickAt(ok.extents().center());
    }
    EXPECT_TRUE(wizard().namesBelow(QStringLiteral("cell")).contains(QStringLiteral("Failed")));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Close")));
    EXPECT_TRUE(qv::test::waitFor([&] { return wizard().isNull(); }, qv::test::kStateWaitMs));
    ASSERT_TRUE(program.end());
    EXPECT_EQ(calendarRows(calendar), before);
}

} // namespace
