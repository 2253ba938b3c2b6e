// Backup and restore in the real program, driven from the keyboard as a user does.
#include "platform/cab/Cabinet.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "CalendarLocks.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramX11.h"
#include "GcabTool.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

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

// The user's backup folder remembered, as by an earlier backup.
void rememberBackupFolder(const QString& backups) {
    qv::test::storeReturningUser();
    qv::Registry reg;
    reg.openKey("\\Software\\Velmora\\Quorvel\\Options", true);
    reg.writeString("BackupPath", backups);
}

// File > Backup..., the remembered folder, OK (duringBackup runs once it is pressed), then the
// message answered. What did not come; empty when all did.
QString backUpFromMenu(const QString& main, const std::function<void()>& duringBackup = {}) {
    const QString backup = openFromMenu(main, "b", "Backup");
    if (backup.isEmpty())
        return "no Backup dialog";
    keys(backup, {"Return"});
    if (duringBackup)
        duringBackup();
    const QString done = waitForWindow("Quorvel", qv::test::kProgramWaitMs, {main});
    if (done.isEmpty())
        return "no message after the backup";
    keys(done, {"Return"});
    return qv::test::waitFor([&] { return windowsTitled("Quorvel").size() == 1; }) ? QString()
                                                                                   : "the message stayed";
}

// File > Restore..., the file typed in, OK, then the message answered. What did not come; empty when
// all did.
QString restoreFromMenu(const QString& main, const QString& file) {
    const QString restore = openFromMenu(main, "r", "Restore");
    if (restore.isEmpty())
        return "no Restore dialog";
    qv::test::xdotool({"windowfocus", "--sync", restore});
    qv::test::xdotool({"type", "--delay", "5", file});
    keys(restore, {"Return"});
    const QString restored = waitForWindow("Quorvel", qv::test::kProgramWaitMs, {main});
    if (restored.isEmpty())
        return "no message after the restore";
    keys(restored, {"Return"});
    return qv::test::waitFor([&] { return windowsTitled("Quorvel").size() == 1; }) ? QString()
                                                                                   : "the message stayed";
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
    rememberBackupFolder(backups);
    // The real dialogs and message boxes, as a user meets them.
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";

    EXPECT_EQ(backUpFromMenu(main), QString());
    const QString name = "calendar" + QDate::currentDate().toString("yyyy-MM-dd") + ".qvd.copy";
    ASSERT_TRUE(QFile::exists(backups + "/" + name));
    ASSERT_TRUE(qv::cab::extractOnlyMember(QFile::encodeName(backups + "/" + name).toStdString(),
                                           QFile::encodeName(env.root() + "/check.qvd").toStdString(), error));
    EXPECT_EQ(countRows(env.root() + "/check.qvd", "before the backup"), 1);

    // The other backup typed in.
    EXPECT_EQ(restoreFromMenu(main, otherBackup), QString());

    ASSERT_TRUE(program.end());
    EXPECT_EQ(countRows(calendar, "from the other backup"), 1);
    EXPECT_EQ(countRows(calendar, "before the backup"), 0);
    EXPECT_TRUE(QDir(env.programFolder() + "/TmpFiles").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// An editor left open over File > Restore: it asks first (Yes saves into the calendar being
// replaced) and closes, so the entry that takes its ID in the restored calendar is never hit.
TEST(BackupEndToEnd, ARestoreClosesAChangedEditorFirstAndTheNextEntryKeepsItsRow) {
    qv::test::TestEnvironment env;
    const QString calendar = env.programFolder() + "/calendar.qvd";
    const QString backups = env.root() + "/backups";
    QDir().mkpath(backups);
    addEntry(calendar, "Alpha");
    rememberBackupFolder(backups);
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";
    ASSERT_EQ(backUpFromMenu(main), QString());
    const QString backup = backups + "/calendar" + QDate::currentDate().toString("yyyy-MM-dd") + ".qvd.copy";
    ASSERT_TRUE(QFile::exists(backup));

    // Beta, made and opened again; OK leaves its row selected.
    auto newEntry = [&](const char* title) {
        qv::test::activate(main);
        qv::test::xdotool({"key", "--clearmodifiers", "ctrl+n"});
        const QString editor = waitForWindow("Untitled - Quorvel");
        ASSERT_FALSE(editor.isEmpty()) << "New opened no editor";
        qv::test::activate(editor);
        qv::test::xdotool({"type", "--delay", "20", title});
        ASSERT_FALSE(waitForWindow(QString::fromLatin1(title) + " - Quorvel").isEmpty());
        qv::test::xdotool({"key", "Return"});
        ASSERT_TRUE(
            qv::test::waitFor([&] { return windowsTitled(QString::fromLatin1(title) + " - Quorvel").isEmpty(); }));
    };
    ASSERT_NO_FATAL_FAILURE(newEntry("Beta"));
    qv::test::activate(main);
    qv::test::xdotool({"key", "--clearmodifiers", "ctrl+Return"});
    const QString beta = waitForWindow("Beta - Quorvel");
    ASSERT_FALSE(beta.isEmpty()) << "Beta's row was not selected";
    qv::test::activate(beta);
    qv::test::xdotool({"key", "--clearmodifiers", "ctrl+a"});
    qv::test::xdotool({"type", "--delay", "20", "Beta edited"});
    ASSERT_FALSE(waitForWindow("Beta edited - Quorvel").isEmpty());

    const QString restore = openFromMenu(main, "r", "Restore");
    ASSERT_FALSE(restore.isEmpty()) << "no Restore dialog";
    qv::test::xdotool({"windowfocus", "--sync", restore});
    qv::test::xdotool({"type", "--delay", "5", backup});
    keys(restore, {"Return"});
    // "Save changes?" first; Yes (its default button).
    const QString question = waitForWindow("Quorvel", qv::test::kProgramWaitMs, {main});
    ASSERT_FALSE(question.isEmpty()) << "the editor did not ask";
    keys(question, {"Return"});
    const QString done = waitForWindow("Quorvel", qv::test::kProgramWaitMs, {main, question});
    ASSERT_FALSE(done.isEmpty()) << "no message after the restore";
    keys(done, {"Return"});
    ASSERT_TRUE(qv::test::waitFor([&] { return windowsTitled("Quorvel").size() == 1; }));
    EXPECT_TRUE(windowsTitled("Beta edited - Quorvel").isEmpty()) << "the editor stayed open";

    // Gamma takes the ID the restored calendar gives out next, which was Beta's.
    ASSERT_NO_FATAL_FAILURE(newEntry("Gamma"));
    ASSERT_TRUE(program.end());
    EXPECT_EQ(qv::test::storedCalendarTitles(calendar), (QStringList{"Alpha", "Gamma"}));
}

// A calendar of the size users have, whose titles no compressor shrinks: the backup keeps the
// calendar locked throughout (no outside write goes through, another session is refused), its
// cabinet of several MB reads back by another tool, and it restores every row over an emptied
// calendar.
TEST(BackupEndToEnd, ARealCalendarsBackupKeepsTheLockAndRestoresEveryRow) {
    qv::test::TestEnvironment env;
    const QString calendar = env.programFolder() + "/calendar.qvd";
    const QString backups = env.root() + "/backups";
    QDir().mkpath(backups);
    const QStringList columns{"Title", "B_Date", "End_Date"};
    std::map<std::string, std::string> before;
    {
        qv::db::Connection c;
        c.open(calendar, qv::db::OpenMode::Exclusive);
        qv::test::insertRandomEntries(c, 20000);
        before = qv::test::storedRows(c, columns);
    }
    ASSERT_EQ(before.size(), 20000u);
    rememberBackupFolder(backups);
    {
        qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
        ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
        const QString main = qv::test::waitForMainWindow();
        ASSERT_FALSE(main.isEmpty()) << "the main window did not show";
        qv::test::OutsideWriter writer(calendar);
        ASSERT_TRUE(writer.triesAgain());
        EXPECT_EQ(backUpFromMenu(main,
                                 [&] {
                                     // Another session started while the backup runs finds the calendar taken.
                                     QTemporaryDir other;
                                     QProcess second;
                                     qv::test::startOtherSession(second, env, other);
                                     ASSERT_TRUE(second.waitForFinished(qv::test::kProgramWaitMs));
                                     EXPECT_EQ(second.exitCode(), 1);
                                     EXPECT_TRUE(qv::test::readTextFile(other.path() + "/dialogs.jsonl")
                                                     .contains("Database is already opened by another user."));
                                 }),
                  QString());
        ASSERT_TRUE(writer.triesAgain());
        writer.stop();
        EXPECT_GT(writer.tries(), 2);
        EXPECT_EQ(writer.writes(), 0) << "an outside write went through";
        ASSERT_TRUE(program.end());
    }
    const QString cabinet = backups + "/calendar" + QDate::currentDate().toString("yyyy-MM-dd") + ".qvd.copy";
    ASSERT_TRUE(QFile::exists(cabinet));
    EXPECT_GT(QFileInfo(cabinet).size(), 2 * 1024 * 1024);
    EXPECT_EQ(qv::test::extractWithGcabTool(cabinet, env.root() + "/gcab"), QString());
    {
        qv::db::Connection c;
        c.open(env.root() + "/gcab/calendar.qvd", qv::db::OpenMode::Shared);
        EXPECT_TRUE(qv::test::storedRows(c, columns) == before);
        // The outside writer never got in, so neither are its rows.
        qv::db::Connection live;
        live.open(calendar, qv::db::OpenMode::Exclusive);
        EXPECT_TRUE(qv::test::storedRows(live, columns) == before);
        live.exec("DELETE FROM Calendar");
    }

    {
        qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
        ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
        const QString main = qv::test::waitForMainWindow();
        ASSERT_FALSE(main.isEmpty()) << "the main window did not show";
        EXPECT_EQ(restoreFromMenu(main, cabinet), QString());
        ASSERT_TRUE(program.end());
    }
    qv::db::Connection c;
    c.open(calendar, qv::db::OpenMode::Shared);
    EXPECT_TRUE(qv::test::storedRows(c, columns) == before);
    EXPECT_TRUE(QDir(env.programFolder() + "/TmpFiles").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
