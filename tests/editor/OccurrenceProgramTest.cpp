// The real program under Xvfb: an occurrence's Title cell opened in place with nothing typed, then
// Records > Edit, "Open this occurrence": nothing is written until the editor's OK, which writes the
// one changed row of that occurrence.
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "Accessibility.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QDate>

#include <gtest/gtest.h>

namespace {

using qv::test::AccessibleNode;
using qv::test::programWindow;
using qv::test::waitForWindow;
using qv::test::windowNames;
using qv::test::xdotool;

void clickAt(const QPoint& p) {
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

TEST(OccurrenceProgram, ACellLeftAsItWasWritesNothingAndTheEditorMakesOneChangedRow) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser(true);
    const QDate today = QDate::currentDate();
    qint64 series = 0;
    {
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        // Daily from yesterday: today's is occurrence 1.
        series = qv::test::insertCalendarRow(db, {{"Title", "Standup"},
                                                  {"B_Date", qv::test::at(today.addDays(-1), 9)},
                                                  {"End_Date", qv::test::at(today.addDays(-1), 10)},
                                                  {"Repeat", "11"},
                                                  {"Per_Type", "0"},
                                                  {"Count_Val", 1}});
    }
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    const auto occurrenceRows = [&] {
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        qv::db::Query q(db, QStringLiteral("SELECT Type || '#' || RecurrenceIndex || ' ' || Title FROM Calendar "
                                           "WHERE OwnerID = ? ORDER BY ID"));
        q.bindInt(1, series);
        QStringList out;
        while (q.next())
            out << q.textValue(0);
        return out;
    };
    // A run of the program: a click selects today's row; F2, as a second click on it does, opens its
    // Title cell's editor (which the accessibility tree does not show), left with Tab or left open.
    // Then Records > Edit from the menu bar and "Open this occurrence" (the default answer); in the
    // entry editor a new subject and OK, or Esc.
    const auto run = [&](bool tabAway, const QString& subject) {
        qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
        program.enableAccessibility();
        ASSERT_TRUE(program.start());
        const QString mainWindow = qv::test::waitForMainWindow();
        ASSERT_FALSE(mainWindow.isEmpty()) << "the main window never showed";
        qv::test::activate(mainWindow);
        AccessibleNode main, cell;
        ASSERT_TRUE(qv::test::waitFor([&] {
            main = programWindow(bus, QStringLiteral("Quorvel"));
            return !main.isNull() &&
                   !(cell = main.findNamed(QStringLiteral("cell"), QStringLiteral("Standup"))).isNull();
        })) << qPrintable(windowNames(bus).join('|'));
        clickAt(cell.extents().center());
        ASSERT_TRUE(qv::test::waitFor([&] { return cell.hasState(AccessibleNode::Selected); }));
        xdotool({"key", "F2"});
        if (tabAway)
            xdotool({"key", "Tab"});
        const AccessibleNode records =
            main.find([](const AccessibleNode& n) { return n.name() == QLatin1String("Records"); });
        ASSERT_FALSE(records.isNull());
        clickAt(records.extents().center());
        xdotool({"key", "e"});
        const QString question = waitForWindow(QStringLiteral("Recurring Item"));
        ASSERT_FALSE(question.isEmpty()) << "Edit asked nothing";
        qv::test::activate(question);
        xdotool({"key", "Return"});
        const QString editor = waitForWindow(QStringLiteral("Standup - Quorvel"));
        ASSERT_FALSE(editor.isEmpty()) << "no editor opened";
        qv::test::activate(editor);
        const QString closed = subject.isEmpty() ? QStringLiteral("Standup - Quorvel") : subject + " - Quorvel";
        if (subject.isEmpty()) {
            xdotool({"key", "Escape"});
        } else {
            xdotool({"key", "--clearmodifiers", "ctrl+a"});
            xdotool({"type", "--delay", "20", subject});
            ASSERT_FALSE(waitForWindow(closed).isEmpty());
            xdotool({"key", "Return"});
        }
        ASSERT_TRUE(qv::test::waitFor([&] { return qv::test::windowsTitled(closed).isEmpty(); }));
        ASSERT_TRUE(program.end());
    };

    // Left with Tab, nothing typed, and the editor left with Esc: nothing is written.
    run(true, QString());
    EXPECT_EQ(occurrenceRows(), QStringList()) << "a cell left as it was wrote a row";
    // Left open for Edit: the new subject's OK writes the one changed row.
    run(false, QStringLiteral("Standup moved"));
    EXPECT_EQ(occurrenceRows(), QStringList{"4#1 Standup moved"});
    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    EXPECT_EQ(qv::test::readCalendarRow(db, series).value("Title").toString(), "Standup");
}

} // namespace
