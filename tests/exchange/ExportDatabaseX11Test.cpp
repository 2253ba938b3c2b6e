// The real program: a database copy of a calendar whose notes hold pictures, tables and text beyond
// ASCII, compared value by value. A test of its own, so it has an X server of its own.
#include "platform/db/Database.h"
#include "ExportProgram.h"
#include "ProgramX11.h"
#include "RichEntries.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportDatabaseProgram, ADatabaseCopyKeepsEveryValueAsItIsStored) {
    qv::test::TestEnvironment env;
    const QString calendarPath = env.programFolder() + "/calendar.qvd";
    int rows = 0;
    {
        qv::db::Connection c;
        c.open(calendarPath, qv::db::OpenMode::Shared);
        rows = qv::test::insertRichEntries(c);
    }
    qv::test::storeReturningUser();
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";
    qv::test::exportAs(main, 2);
    ASSERT_TRUE(program.end());

    qv::db::Connection calendar, copy;
    calendar.open(calendarPath, qv::db::OpenMode::Shared);
    copy.open(env.programFolder() + "/Export/Calendar.qvd", qv::db::OpenMode::Shared);
    // Masters get the priority the copy gives them; the rest comes over as it is stored.
    const QStringList columns =
        qv::test::calendarColumnsBut(copy, {"ID", "OwnerID", "Priority", "HasAttachment", "Category"});
    const auto expected = qv::test::storedRows(calendar, columns);
    ASSERT_EQ(int(expected.size()), rows);
    EXPECT_EQ(qv::test::storedRows(copy, columns), expected);
    EXPECT_EQ(qv::test::exceptionsOf(copy, QStringLiteral("Wöchentlich ☕")), 2);
}

} // namespace
