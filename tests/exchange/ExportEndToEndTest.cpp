// Export in the real program, driven from the keyboard as a user does: CSV, XML and a database copy.
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "CalendarRows.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using qv::test::keys;
using qv::test::windowsTitled;

// Exports with the format that downs steps below CSV in the list, then confirms the message.
void exportAs(const QString& main, int downs) {
    const QString dialog =
        qv::test::openFromFileMenu(main, "e", "Export - Calendar", QStringLiteral(QV_TEST_OUTPUT "/export-e2e.png"));
    ASSERT_FALSE(dialog.isEmpty()) << "the export dialog did not open";
    QStringList sequence;
    for (int i = 0; i < downs; ++i)
        sequence << "Down";
    sequence << "Return";
    keys(dialog, sequence);
    QString done;
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            for (const QString& w : windowsTitled("Quorvel"))
                if (w != main)
                    done = w;
            return !done.isEmpty();
        },
        20000))
        << "no message after the export";
    keys(done, {"Return"});
    ASSERT_TRUE(qv::test::waitFor([&] { return windowsTitled("Quorvel").size() == 1; }, 10000));
}

TEST(ExportEndToEnd, AUserExportsTodaysEntriesToCsvXmlAndADatabaseCopy) {
    qv::test::TestEnvironment env;
    {
        qv::db::Connection c;
        c.open(env.programFolder() + "/calendar.qvd", qv::db::OpenMode::Shared);
        const double nine = qv::toDateSerial(QDateTime(QDate::currentDate(), QTime(9, 0)));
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
