// Backup and restore in the real program, driven from the keyboard as a user does.
#include "platform/cab/Cabinet.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using qv::test::keys;
using qv::test::waitForWindow;
using qv::test::windowsTitled;

// A command of the File menu by its mnemonic.
QString openFromMenu(const QString& main, const QString& mnemonic, const QString& title) {
    return qv::test::openFromFileMenu(main, mnemonic, title, QStringLiteral(QV_TEST_OUTPUT "/backup-e2e.png"));
}

int countRows(const QString& path, const QString& title) {
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Shared);
    qv::db::Query q(c, QStringLiteral("SELECT count(*) FROM Calendar WHERE Title = ?"));
    q.bindText(1, title);
    return q.next() ? int(q.intValue(0)) : -1;
}

void addEntry(const QString& database, const QString& title) {
    qv::db::Connection c;
    c.open(database, qv::db::OpenMode::Shared);
    const double start = qv::test::at(QDate::currentDate(), 9);
    qv::test::insertCalendarRow(c, {{"Title", title}, {"B_Date", start}, {"End_Date", start + 1.0 / 24}});
}

TEST(BackupEndToEnd, AUserBacksUpAndRestoresTheCalendarInTheRealProgram) {
    qv::test::TestEnvironment env;
    const QString calendar = env.programFolder() + "/calendar.qvd";
    const QString backups = env.root() + "/backups";
    QDir().mkpath(backups);
    addEntry(calendar, "before the backup");

    // A backup made elsewhere, to be restored later.
    const QString otherDb = env.root() + "/other.qvd";
    ASSERT_TRUE(QFile::copy(qv::test::TestEnvironment::stagedProgramFolder() + "/calendar.qvd", otherDb));
    addEntry(otherDb, "from the other backup");
    const QString otherBackup = backups + "/other2026-01-01.qvd.copy";
    std::string error;
    ASSERT_TRUE(qv::cab::writeSingleFileCabinet(QFile::encodeName(otherBackup).toStdString(), "other.qvd",
                                                QFile::encodeName(otherDb).toStdString(), error))
        << error;
    qv::test::storeReturningUser();
    {
        qv::Registry reg;
        reg.openKey("\\Software\\Velmora\\Quorvel\\Options", true);
        reg.writeString("BackupPath", backups);
    }
    // The real dialogs and message boxes, as a user meets them.
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";

    // File > Backup..., the remembered folder, OK, then the message.
    const QString backup = openFromMenu(main, "b", "Backup");
    ASSERT_FALSE(backup.isEmpty());
    keys(backup, {"Return"});
    const QString done = waitForWindow("Quorvel", qv::test::kStateWaitMs, {main});
    ASSERT_FALSE(done.isEmpty()) << "no message after the backup";
    keys(done, {"Return"});
    const QString name = "calendar" + QDate::currentDate().toString("yyyy-MM-dd") + ".qvd.copy";
    ASSERT_TRUE(QFile::exists(backups + "/" + name));
    ASSERT_TRUE(qv::cab::extractOnlyMember(QFile::encodeName(backups + "/" + name).toStdString(),
                                           QFile::encodeName(env.root() + "/check.qvd").toStdString(), error));
    EXPECT_EQ(countRows(env.root() + "/check.qvd", "before the backup"), 1);

    // File > Restore..., the other backup typed in, OK, then the message.
    ASSERT_TRUE(qv::test::waitFor([&] { return windowsTitled("Quorvel").size() == 1; }));
    const QString restore = openFromMenu(main, "r", "Restore");
    ASSERT_FALSE(restore.isEmpty());
    qv::test::xdotool({"windowfocus", "--sync", restore});
    qv::test::xdotool({"type", "--delay", "5", otherBackup});
    keys(restore, {"Return"});
    const QString restored = waitForWindow("Quorvel", qv::test::kStateWaitMs, {main});
    ASSERT_FALSE(restored.isEmpty()) << "no message after the restore";
    keys(restored, {"Return"});

    ASSERT_TRUE(program.end());
    EXPECT_EQ(countRows(calendar, "from the other backup"), 1);
    EXPECT_EQ(countRows(calendar, "before the backup"), 0);
    EXPECT_TRUE(QDir(env.programFolder() + "/TmpFiles").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
