// Export in the real program, driven from the keyboard as a user does: CSV, XML and a database copy.
#include "platform/db/Database.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ExportProgram.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using qv::test::exportAs;

// Seeds a calendar file, runs the program as a process of its own, exports three times through its
// dialog and reads the results once the program has ended. Today's entry must arrive with its
// accent and quotes intact, while the entry 400 days on must be missing from the CSV and present
// in the database copy, which is not bound to the range.
TEST(ExportEndToEnd, AUserExportsTodaysEntriesToCsvXmlAndADatabaseCopy) {
    qv::test::TestEnvironment env;
    {
        qv::db::Connection c;
        c.open(env.programFolder() + "/calendar.qvd", qv::db::OpenMode::Shared);
        // Dates are stored as days, so 0.05 is 72 minutes and the entry ends at 10:12.
        const double nine = qv::test::at(QDate::currentDate(), 9);
        qv::test::insertCalendarRow(c,
                                    {{"Title", "Café \"round\" table"}, {"B_Date", nine}, {"End_Date", nine + 0.05}});
        qv::test::insertCalendarRow(c, {{"Title", "next year"}, {"B_Date", nine + 400}, {"End_Date", nine + 400.05}});
    }
    qv::test::storeReturningUser();
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";

    // The dialog opens on today's range and the program's Export folder; Enter exports.
    exportAs(main, 0);
    // The number counts Down keys from CSV, so each newly opened dialog must start there again.
    exportAs(main, 1);
    exportAs(main, 2);

    ASSERT_TRUE(program.end());
    const QString folder = env.programFolder() + "/Export/";
    const QString csv = QString::fromUtf8(qv::test::readTextFile(folder + "Calendar.csv").toUtf8());
    EXPECT_TRUE(csv.startsWith("\"Title\",\"BeginDate\""));
    EXPECT_TRUE(csv.contains("\"Café \"\"round\"\" table\"")) << csv.toStdString();
    EXPECT_FALSE(csv.contains("next year"));
    const QString xml = qv::test::readTextFile(folder + "Calendar.xml");
    EXPECT_TRUE(xml.contains("Title=\"Café &quot;round&quot; table\"")) << xml.toStdString();
    qv::db::Connection copy;
    copy.open(folder + "Calendar.qvd", qv::db::OpenMode::Shared);
    qv::db::Query q(copy, "SELECT count(*) FROM Calendar");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.intValue(0), 2);
}

} // namespace
