#include "StoreFixture.h"
#include "GcabTool.h"
#include "TestEnvironment.h"

#include "CabinetMaker.h"
#include "CalendarLocks.h"
#include "DamagedPages.h"
#include "SmallDisk.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "platform/cab/Cabinet.h"
#include "store/Backup.h"
#include "store/CalendarLayout.h"
#include "mainwin/BackupFrm.h"
#include "mainwin/RestoreFrm.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>

#include <csignal>
#include <functional>

#include <unistd.h>

using namespace storetest;

namespace {

const QString kDone = QStringLiteral("Operation completed successfully.");
const QString kNotBackup = QStringLiteral("Selected file is not a Quorvel Backup file.");
const QString kOtherLayout =
    QStringLiteral("The calendar in the backup file has another layout, which this program cannot use.");
const QString kTakesNoEntry = QStringLiteral(
    "The calendar in the backup file cannot take, keep and number a new entry: every later save would fail.");

std::string n(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

quint32 le32(const QByteArray& b, int at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
           quint32(uchar(b[at + 3])) << 24;
}

void putLe32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Where the first folder's first data block starts (after the header and one folder entry).
int firstBlock(const QByteArray& cab) {
    return int(le32(cab, 36));
}

int countRows(const QString& path, const QString& title = {}) {
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Shared);
    qv::db::Query q(c, title.isEmpty() ? QStringLiteral("SELECT count(*) FROM Calendar")
                                       : QStringLiteral("SELECT count(*) FROM Calendar WHERE Title = ?"));
    if (!title.isEmpty())
        q.bindText(1, title);
    return q.next() ? int(q.intValue(0)) : -1;
}

class BackupTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        backups = env->root() + QStringLiteral("/backups");
        QDir().mkpath(backups);
    }
    // Backs the calendar up through the dialog, as a user does; the message shown.
    QString backUpWithDialog(const QString& folderText) {
        auto* frm = new TBackupFrm;
        frm->show();
        frm->findChild<TButtonEdit*>(QStringLiteral("pathEdit"))->setValueByUser(folderText);
        const int before = dialogs->count();
        frm->cxButton1Click();
        const QString shown = dialogs->count() > before ? dialogs->lastMessageText() : QString();
        delete frm;
        return shown;
    }
    QString restoreWithDialog(const QString& file) {
        auto* frm = new TRestoreFrm;
        frm->show();
        frm->findChild<TButtonEdit*>(QStringLiteral("pathEdit"))->setValueByUser(file);
        const int before = dialogs->count();
        frm->cxButton1Click();
        const QString shown = dialogs->count() > before ? dialogs->lastMessageText() : QString();
        delete frm;
        return shown;
    }
    QString backups;
};

TEST_F(BackupTest, NamesCarryTheDateAndACounterWhenTaken) {
    const QDate day(2021, 4, 2);
    const QString db = folder("calendar.qvd");
    struct Case {
        QStringList existing;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "calendar2021-04-02.qvd.copy"},
        {{"calendar2021-04-02.qvd.copy"}, "calendar2021-04-02(1).qvd.copy"},
        {{"calendar2021-04-02.qvd.copy", "calendar2021-04-02(1).qvd.copy"}, "calendar2021-04-02(2).qvd.copy"},
    };
    for (const Case& c : cases) {
        for (const QString& name : filesIn(backups))
            QFile::remove(backups + "/" + name);
        for (const QString& name : c.existing)
            QFile(backups + "/" + name).open(QIODevice::WriteOnly);
        EXPECT_EQ(BackupFileName(db, backups, day), backups + "/" + c.expected);
    }
}

TEST_F(BackupTest, TheDialogWritesOneCabinetPerBackupAndRemembersTheFolder) {
    addDailySeries(QStringLiteral("kept"));
    EXPECT_EQ(backUpWithDialog(backups), kDone);
    EXPECT_EQ(backUpWithDialog(backups), kDone);
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(filesIn(backups), (QStringList{"calendar" + date + "(1).qvd.copy", "calendar" + date + ".qvd.copy"}));
    EXPECT_EQ(LoadBackupPath(), backups);
    EXPECT_TRUE(filesIn(folder("TmpFiles")).isEmpty());
    // The calendar stays open and writable after being closed for the copy.
    EXPECT_TRUE(db->ADOConnection1.isConnected());
    EXPECT_EQ(rowCount(), 1);

    // What an outside tool finds inside is the database itself.
    QProcess cabextract;
    cabextract.start("cabextract", {"-q", "-d", env->root() + "/out", backups + "/calendar" + date + ".qvd.copy"});
    ASSERT_TRUE(cabextract.waitForFinished(qv::test::kProgramWaitMs));
    EXPECT_EQ(countRows(env->root() + "/out/calendar.qvd", "kept"), 1);

    EXPECT_EQ(backUpWithDialog(backups + "/nowhere"), QStringLiteral("Cannot find specified path for Backup."));
    EXPECT_EQ(filesIn(backups).size(), 2);
}

// A calendar of the size users have, with titles no compressor shrinks, makes a cabinet of several MB:
// it must read back whole, by our reader and by another tool, and restore every row.
TEST_F(BackupTest, ABackupOfARealCalendarReadsBackAndRestoresEveryRow) {
    qv::test::insertRandomEntries(db->ADOConnection1, 20000);
    const QStringList columns{"Title", "B_Date", "End_Date"};
    const auto before = qv::test::storedRows(db->ADOConnection1, columns);
    ASSERT_EQ(before.size(), 20000u);

    EXPECT_EQ(backUpWithDialog(backups), kDone);
    ASSERT_EQ(filesIn(backups).size(), 1);
    const QString cabinet = backups + "/" + filesIn(backups).first();
    EXPECT_GT(QFileInfo(cabinet).size(), 2 * 1024 * 1024);
    EXPECT_TRUE(filesIn(folder("TmpFiles")).isEmpty());

    std::string detail;
    EXPECT_EQ(qv::cab::inspect(n(cabinet), std::uint64_t(1) << 31, detail), qv::cab::Verdict::Sound) << detail;
    const QString ours = env->root() + "/ours.qvd";
    ASSERT_TRUE(qv::cab::extractOnlyMember(n(cabinet), n(ours), detail)) << detail;
    EXPECT_EQ(qv::test::extractWithGcabTool(cabinet, env->root() + "/gcab"), QString());
    EXPECT_TRUE(readAll(env->root() + "/gcab/calendar.qvd") == readAll(ours));
    {
        qv::db::Connection copy;
        copy.open(ours, qv::db::OpenMode::Shared);
        EXPECT_TRUE(qv::test::storedRows(copy, columns) == before);
    }

    db->ADOConnection1.exec("DELETE FROM Calendar");
    db->ReloadEntries();
    ASSERT_EQ(rowCount(), 0);
    // The same cabinet cut off near its end is refused at once, and the calendar stays as it is.
    const QString cut = backups + "/cut.qvd.copy";
    writeAll(cut, readAll(cabinet).chopped(4096));
    EXPECT_EQ(restoreWithDialog(cut),
              "The backup file is incomplete: it was cut off before its end. (" + cut + ")");
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(restoreWithDialog(cabinet), kDone);
    EXPECT_TRUE(qv::test::storedRows(db->ADOConnection1, columns) == before);
    EXPECT_EQ(EntriesStorage().eventCount(), 20000);
    EXPECT_EQ(db->ADOConnection1.mode(), qv::db::OpenMode::Exclusive);
    EXPECT_TRUE(filesIn(folder("TmpFiles")).isEmpty());
}

TEST_F(BackupTest, TheCalendarStaysLockedThroughACompactionAndABackup) {
    qv::test::insertRandomEntries(db->ADOConnection1, 20000);
    const QString live = db->FDatabaseFile;
    qv::test::OutsideWriter writer(live);
    ASSERT_TRUE(writer.triesAgain());

    ASSERT_TRUE(db->CompactDatabase(live));
    EXPECT_TRUE(qv::test::locksHeldOn(live, ::getpid()) > 0);
    int sampled = 0;
    ASSERT_TRUE(db->CreateBackupFile(live, backups, [&](std::uint64_t, std::uint64_t) {
        // While the cabinet is written: the lock is ours, and a try from outside fails.
        if (sampled++ == 0) {
            EXPECT_TRUE(qv::test::locksHeldOn(live, ::getpid()) > 0);
            EXPECT_TRUE(writer.triesAgain());
        }
    }));
    EXPECT_GT(sampled, 0);
    ASSERT_TRUE(writer.triesAgain());
    writer.stop();
    EXPECT_EQ(writer.writes(), 0);
    EXPECT_EQ(rowCount("Title = 'outside'"), 0);
    EXPECT_TRUE(qv::test::locksHeldOn(live, ::getpid()) > 0);
    // The program goes on writing its calendar.
    addDailySeries(QStringLiteral("after"));
    EXPECT_EQ(rowCount(), 20001);
}

TEST_F(BackupTest, ABackupOntoAFullDiskNamesTheTargetAndTheReason) {
    addDailySeries(QStringLiteral("kept"));
    qv::test::SmallDisk disk(backups);
    QV_SKIP_WITHOUT(disk);
    ASSERT_TRUE(disk.fill());
    const QString target = BackupFileName(db->FDatabaseFile, backups, QDate::currentDate());
    EXPECT_EQ(backUpWithDialog(backups), "Cannot create a backup copy of " + db->FDatabaseFile +
                                             " file.\n\nThe disk is full. (" + target +
                                             ")\n\nFree some space on the disk, then try again.");
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(LoadBackupPath(), backups);
    EXPECT_TRUE(filesIn(folder("TmpFiles")).isEmpty());
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(BackupTest, ABackupThatWritesNothingFails) {
    EXPECT_FALSE(db->CreateBackupFile(folder("missing.qvd"), backups));
    EXPECT_FALSE(db->CreateBackupFile(folder("calendar.qvd"), backups + "/nowhere"));
    QFile::setPermissions(backups, QFile::ReadOwner | QFile::ExeOwner);
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(db->CreateBackupFile(folder("calendar.qvd"), backups));
    }
    QFile::setPermissions(backups, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(db->ADOConnection1.isConnected());
}

// The columns a restore requires are those of the program's own calendar, no more and no fewer.
TEST_F(BackupTest, TheProgramsOwnCalendarHasEveryColumnARestoreRequires) {
    const store::CalendarLayout layout = store::readCalendarLayout(db->ADOConnection1);
    EXPECT_TRUE(layout.usable()) << layout.missing.join(", ").toStdString() << " / "
                                 << layout.mistyped.join(", ").toStdString();
    QStringList required, stored;
    for (const store::CalendarColumn& c : store::calendarColumns())
        required << QString::fromLatin1(c.name);
    qv::db::Query info(db->ADOConnection1, "PRAGMA table_info(Calendar)");
    while (info.next())
        stored << info.textValue(1);
    EXPECT_EQ(required, stored);
}

// A backup into the folder the program empties after every backup and restore (or into a folder
// inside it, or reached through a link) would be deleted right after it was reported written.
TEST_F(BackupTest, ABackupIntoTheProgramsScratchFolderIsRefusedBeforeAnythingIsWritten) {
    addDailySeries(QStringLiteral("kept"));
    const QString scratch = folder("TmpFiles");
    QDir().mkpath(scratch + "/inner");
    const QString link = env->root() + "/looks-elsewhere";
    ASSERT_TRUE(QFile::link(scratch, link));
    const QString reason = QStringLiteral("This folder holds the program's temporary files, which it deletes: a "
                                          "backup there would not be kept. Choose another folder.");
    for (const QString& target : {scratch, scratch + "/inner", link, link + "/inner/.."}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(backUpWithDialog(target), reason + " (" + target + ")");
        QString why;
        EXPECT_FALSE(db->CreateBackupFile(db->FDatabaseFile, target, {}, &why));
        EXPECT_EQ(why, reason + " (" + target + ")");
        EXPECT_EQ(filesIn(scratch), QStringList());
        EXPECT_EQ(filesIn(scratch + "/inner"), QStringList());
    }
    EXPECT_EQ(rowCount(), 1);
    // The folder beside it is a folder like any other.
    EXPECT_EQ(backUpWithDialog(backups), kDone);
}

// The scratch folder mounted a second time elsewhere is the same folder, emptied all the same: told
// apart by what it is, not by how its path is spelt.
TEST_F(BackupTest, ABackupIntoABindMountOfTheScratchFolderIsRefused) {
    addDailySeries(QStringLiteral("kept"));
    const QString scratch = folder("TmpFiles");
    QDir().mkpath(scratch);
    const QString mounted = env->root() + "/mounted";
    QDir().mkpath(mounted);
    if (QProcess::execute("mount", {"--bind", scratch, mounted}) != 0)
        GTEST_SKIP() << "cannot bind-mount here (needs root and a mount namespace that allows it)";
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {mounted}); });
    QDir().mkpath(scratch + "/inner");
    const QString reason = QStringLiteral("This folder holds the program's temporary files, which it deletes: a "
                                          "backup there would not be kept. Choose another folder.");
    for (const QString& target : {mounted, mounted + "/inner"}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(backUpWithDialog(target), reason + " (" + target + ")");
        EXPECT_EQ(filesIn(scratch), QStringList());
        EXPECT_EQ(filesIn(scratch + "/inner"), QStringList());
    }
    // A folder beside the mount is a folder like any other.
    EXPECT_EQ(backUpWithDialog(backups), kDone);
    EXPECT_EQ(filesIn(backups).size(), 1);
}

// A save keeps its small journal, so the next one does not grow it again; a change of the whole
// file leaves no more than the limit, and a compaction none at all.
TEST_F(BackupTest, ASaveKeepsItsSmallJournalAndACompactionLeavesNone) {
    qv::test::insertRandomEntries(db->ADOConnection1, 20000);
    const QString journal = db->FDatabaseFile + "-journal";
    const auto journalBytes = [&] { return QFileInfo::exists(journal) ? QFileInfo(journal).size() : 0; };
    ASSERT_GT(QFileInfo(db->FDatabaseFile).size(), 2 * qv::db::kJournalSizeLimit);
    addDailySeries(QStringLiteral("first"));
    EXPECT_GT(journalBytes(), 0);
    EXPECT_LT(journalBytes(), 256 * 1024);
    db->ADOConnection1.exec("UPDATE Calendar SET Title = Title || '.'");
    EXPECT_GT(journalBytes(), 0);
    EXPECT_LE(journalBytes(), qv::db::kJournalSizeLimit);
    ASSERT_TRUE(db->CompactDatabase(db->FDatabaseFile));
    EXPECT_EQ(journalBytes(), 0);
    addDailySeries(QStringLiteral("second"));
    EXPECT_GT(journalBytes(), 0);
    EXPECT_LT(journalBytes(), 256 * 1024);
    EXPECT_EQ(rowCount(), 20002);
    EXPECT_GT(qv::test::locksHeldOn(db->FDatabaseFile, ::getpid()), 0);
}

// The rollback journal of the compaction and the restore, as large as the calendar, is not kept
// beside it until the program ends.
TEST_F(BackupTest, NoCopyOfTheCalendarStaysInItsJournalAfterABackupOrARestore) {
    qv::test::insertRandomEntries(db->ADOConnection1, 5000);
    const QString journal = db->FDatabaseFile + "-journal";
    const auto journalBytes = [&] { return QFileInfo::exists(journal) ? QFileInfo(journal).size() : 0; };
    ASSERT_GT(QFileInfo(db->FDatabaseFile).size(), 512 * 1024);
    EXPECT_EQ(backUpWithDialog(backups), kDone);
    EXPECT_EQ(journalBytes(), 0);
    EXPECT_EQ(restoreWithDialog(backups + "/" + filesIn(backups).first()), kDone);
    EXPECT_EQ(journalBytes(), 0);
    EXPECT_EQ(rowCount(), 5000);
    // The lock and the journal's safety are kept: the next change still goes through a journal.
    addDailySeries(QStringLiteral("after"));
    EXPECT_EQ(rowCount(), 5001);
    EXPECT_GT(qv::test::locksHeldOn(db->FDatabaseFile, ::getpid()), 0);
}

TEST_F(BackupTest, RestoreRefusesAnythingButOneWholeCabinetOfOnePlainDatabaseAndSaysWhy) {
    addDailySeries(QStringLiteral("live"));
    ASSERT_TRUE(db->CreateBackupFile(db->FDatabaseFile, backups));
    const QString good = backups + "/" + filesIn(backups).first();
    const QByteArray whole = readAll(good);
    ASSERT_GT(whole.size(), 200);
    QFile::copy(good, backups + "/x.QVD.COPY");
    ASSERT_TRUE(qv::test::makeCabinet(n(backups + "/dots.qvd.copy"), {{"../x.qvd", "SQLite"}}));
    ASSERT_TRUE(qv::test::makeCabinet(n(backups + "/two.qvd.copy"), {{"a.qvd", "1"}, {"b.qvd", "2"}}));
    ASSERT_TRUE(qv::test::makeCabinet(n(backups + "/text.qvd.copy"), {{"notes.txt", "1"}}));
    writeAll(backups + "/plain.qvd.copy", "not a cabinet");
    // Cut off half way, as by an interrupted copy.
    writeAll(backups + "/cut.qvd.copy", whole.left(whole.size() / 2));
    // One flipped bit in the compressed data of the first block.
    QByteArray flipped = whole;
    flipped[firstBlock(whole) + 8 + 20] = char(flipped[firstBlock(whole) + 8 + 20] ^ 0x10);
    writeAll(backups + "/flipped.qvd.copy", flipped);
    // A block without a checksum whose data does not start as compressed data must: only unpacking
    // finds it.
    QByteArray unsummed = whole;
    putLe32(unsummed, firstBlock(whole), 0);
    unsummed[firstBlock(whole) + 8] = 'X';
    writeAll(backups + "/unsummed.qvd.copy", unsummed);
    // A member whose entry claims nearly 4 GB, as an unpacking bomb would.
    QByteArray huge = whole;
    putLe32(huge, int(le32(whole, 16)), 0xFFFFFFF0u);
    writeAll(backups + "/huge.qvd.copy", huge);
    // Whole cabinets of one ".qvd" whose content is no calendar: only unpacking finds it.
    const QString scratch = env->root() + "/member.qvd";
    auto packed = [&](const char* name, const std::function<void()>& make) {
        QFile::remove(scratch);
        writeAll(scratch, {});
        make();
        const QByteArray member = readAll(scratch);
        ASSERT_TRUE(qv::test::makeCabinet(n(backups + "/" + name), {{"calendar.qvd", member.toStdString()}}));
    };
    packed("letter.qvd.copy", [&] { writeAll(scratch, QByteArray(6000, 'x')); });
    packed("foreign.qvd.copy", [&] {
        qv::db::Connection c;
        c.open(scratch, qv::db::OpenMode::Exclusive);
        c.exec("CREATE TABLE Contacts (ID INTEGER PRIMARY KEY, Name TEXT)");
    });
    // Calendars of another layout: restored, every entry would be gone and every save fail.
    const auto calendarWith = [&](const char* name, const char* table) {
        packed(name, [&] {
            qv::db::Connection c;
            c.open(scratch, qv::db::OpenMode::Exclusive);
            c.exec(QString::fromLatin1(table));
        });
    };
    calendarWith("oneColumn.qvd.copy", "CREATE TABLE Calendar (Title TEXT)");
    calendarWith("older.qvd.copy",
                 "CREATE TABLE Calendar (ID INTEGER PRIMARY KEY AUTOINCREMENT, OwnerID INTEGER, "
                 "Type TEXT, Title TEXT, B_Date REAL, End_Date REAL, All_Day TEXT, Description BLOB)");
    // Every column, one of them declared so that it cannot keep what the program writes: a key that
    // numbers no new row, a title that turns "007" into 7.
    const QString every = QStringLiteral(
        "CREATE TABLE Calendar (ID %1, OwnerID INTEGER, Type TEXT, Title %2, B_Date REAL, End_Date REAL, All_Day TEXT, "
        "Priority INTEGER, Completion INTEGER, Category TEXT, Description BLOB, HasAttachment TEXT, HasException "
        "TEXT, Remind REAL, Remind_Check TEXT, Remind_Before INTEGER, Remind_Before_Val INTEGER, Alarm_Action "
        "INTEGER, Alarm_Tasks TEXT, Play_Sound TEXT, Sound_File TEXT, Repeat TEXT, RecurrenceIndex INTEGER, "
        "Repeat_Count INTEGER, Per_Date REAL, Per_Type TEXT, Count_Val INTEGER, Week_Days TEXT, Day_M INTEGER, "
        "Month_Y INTEGER, W_NUM INTEGER, DOW INTEGER, DismissDate REAL, Modified REAL)");
    calendarWith("textKey.qvd.copy", qPrintable(every.arg("TEXT PRIMARY KEY", "TEXT")));
    calendarWith("titleNumber.qvd.copy", qPrintable(every.arg("INTEGER PRIMARY KEY", "INTEGER")));
    // A column of another program's that takes no row without a value of its own.
    calendarWith(
        "demanding.qvd.copy",
        qPrintable(
            every.arg("INTEGER PRIMARY KEY", "TEXT").replace("Modified REAL)", "Modified REAL, Room TEXT NOT NULL)")));
    // The same table without that column is one the program uses, though its types are spelt
    // otherwise and it has no defaults.
    calendarWith("spelt.qvd.copy", qPrintable(every.arg("INTEGER PRIMARY KEY", "VARCHAR(255)")));
    // Every column as the program's, and still no new entry would be saved, kept or found by its ID.
    const QString plain = every.arg("INTEGER PRIMARY KEY", "TEXT");
    calendarWith("noRowNumbers.qvd.copy", qPrintable(QString(plain).append(" WITHOUT ROWID")));
    calendarWith("oldDatesOnly.qvd.copy",
                 qPrintable(QString(plain).replace("B_Date REAL", "B_Date REAL CHECK (B_Date < 40000)")));
    calendarWith("refusing.qvd.copy", qPrintable(plain + "; CREATE TRIGGER refuse BEFORE INSERT ON Calendar "
                                                         "BEGIN SELECT RAISE(ABORT, 'read only'); END"));
    calendarWith("vanishing.qvd.copy", qPrintable(plain + "; CREATE TRIGGER vanish AFTER INSERT ON Calendar "
                                                          "BEGIN DELETE FROM Calendar WHERE rowid = new.rowid; END"));
    calendarWith("descendingKey.qvd.copy", qPrintable(every.arg("INTEGER PRIMARY KEY DESC", "TEXT")));
    packed("broken.qvd.copy", [&] {
        QFile::remove(scratch);
        QFile::copy(qv::test::TestEnvironment::stagedProgramFolder() + "/calendar.qvd", scratch);
        QFile(scratch).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        {
            qv::db::Connection c;
            c.open(scratch, qv::db::OpenMode::Exclusive);
            for (int i = 0; i < 20; ++i)
                qv::test::insertCalendarRow(
                    c, {{"Title", QStringLiteral("kept %1").arg(i)}, {"Description", QByteArray(900, 'k')}});
        }
        ASSERT_TRUE(qv::test::damagePageHolding(scratch, "kept 9"));
    });

    struct Case {
        const char* file;
        QString reason; // the message: the reason, then the file in brackets
    };
    const Case cases[] = {
        {"missing.qvd.copy", QStringLiteral("File not found.")},
        {"x.QVD.COPY", kNotBackup},
        {"dots.qvd.copy", kNotBackup},
        {"two.qvd.copy", kNotBackup},
        {"text.qvd.copy", kNotBackup},
        {"plain.qvd.copy", kNotBackup},
        {"cut.qvd.copy", QStringLiteral("The backup file is incomplete: it was cut off before its end.")},
        {"flipped.qvd.copy", QStringLiteral("The backup file is damaged: its checksum is wrong.")},
        {"unsummed.qvd.copy", QStringLiteral("The backup file is damaged: its data cannot be unpacked.")},
        {"huge.qvd.copy", QStringLiteral("The calendar in the backup file is too large to restore (more than 2 GB).")},
        {"letter.qvd.copy", QStringLiteral("The backup file does not hold a Quorvel calendar.")},
        {"foreign.qvd.copy", QStringLiteral("The backup file does not hold a Quorvel calendar.")},
        {"broken.qvd.copy", QStringLiteral("The calendar in the backup file is damaged.")},
        {"oneColumn.qvd.copy", kOtherLayout},
        {"older.qvd.copy", kOtherLayout},
        {"titleNumber.qvd.copy", kOtherLayout},
        {"textKey.qvd.copy", kOtherLayout},
        {"demanding.qvd.copy", kOtherLayout},
        {"noRowNumbers.qvd.copy", kTakesNoEntry},
        {"oldDatesOnly.qvd.copy", kTakesNoEntry},
        {"refusing.qvd.copy", kTakesNoEntry},
        {"vanishing.qvd.copy", kTakesNoEntry},
        {"descendingKey.qvd.copy", kTakesNoEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = backups + "/" + c.file;
        EXPECT_EQ(restoreWithDialog(path), c.reason + " (" + path + ")");
        EXPECT_TRUE(db->ADOConnection1.isConnected());
        EXPECT_EQ(rowCount("Title = 'live'"), 1);
        EXPECT_TRUE(filesIn(folder("TmpFiles")).isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(env->root() + "/x.qvd"));
    EXPECT_EQ(restoreWithDialog(backups + "/spelt.qvd.copy"), kDone);
    EXPECT_EQ(rowCount(), 0);
    addDailySeries(QStringLiteral("in the plain table"));
    EXPECT_EQ(rowCount(), 1);
    // The good one still restores.
    EXPECT_EQ(restoreWithDialog(good), kDone);
    EXPECT_EQ(rowCount("Title = 'live'"), 1);
}

TEST_F(BackupTest, ARestoreWithNoRoomToUnpackSaysTheDiskIsFullAndLeavesNothing) {
    addDailySeries(QStringLiteral("live"));
    ASSERT_TRUE(db->CreateBackupFile(db->FDatabaseFile, backups));
    const QString backup = backups + "/" + filesIn(backups).first();
    {
        // The program's scratch folder on a small disk, full.
        qv::test::SmallDisk disk(folder("TmpFiles"));
        QV_SKIP_WITHOUT(disk);
        ASSERT_TRUE(disk.fill());
        auto onDisk = [&] {
            return QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList before = onDisk();

        EXPECT_EQ(restoreWithDialog(backup),
                  "The backup could not be restored. The calendar was left as it was.\n\nThe disk is full. (" +
                      folder("TmpFiles") + ")");
        EXPECT_TRUE(db->ADOConnection1.isConnected());
        EXPECT_EQ(rowCount("Title = 'live'"), 1);
        EXPECT_EQ(onDisk(), before);
    }
    // The backup was not to blame: with room to unpack it, it restores.
    EXPECT_EQ(restoreWithDialog(backup), kDone);
}

TEST_F(BackupTest, RestorePutsTheBackupInPlaceAndReloadsIt) {
    addDailySeries(QStringLiteral("in the backup"));
    ASSERT_TRUE(db->CreateBackupFile(db->FDatabaseFile, backups));
    addDailySeries(QStringLiteral("after the backup"));
    db->ReloadEntries();
    ASSERT_EQ(EntriesStorage().eventCount(), 2);

    EXPECT_EQ(restoreWithDialog(backups + "/" + filesIn(backups).first()), kDone);
    EXPECT_TRUE(db->ADOConnection1.isConnected());
    EXPECT_EQ(db->ADOConnection1.mode(), qv::db::OpenMode::Exclusive);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(rowCount("Title = 'in the backup'"), 1);
    EXPECT_EQ(EntriesStorage().eventCount(), 1);
    EXPECT_TRUE(filesIn(folder("TmpFiles")).isEmpty());
}

// Run by the test below in a child process: a restore that is killed at the step it is told.
TEST(RestoreChild, DiesAtTheStepItIsGiven) {
    const QString backup = qEnvironmentVariable("QV_RESTORE_CHILD_BACKUP");
    if (backup.isEmpty())
        GTEST_SKIP() << "started by ARestoreKilledAtAnyStepLeavesOneWholeDatabase";
    const int killAt = qEnvironmentVariableIntValue("QV_RESTORE_CHILD_KILL_AT");
    qv::test::DialogRecorder dialogs;
    TDatabasesDM dm;
    ASSERT_TRUE(dm.OpenDatabase());
    SetRestoreStepHook([killAt](TRestoreStep step) {
        if (int(step) == killAt)
            std::raise(SIGKILL);
    });
    EXPECT_TRUE(dm.RestoreDatabase(backup));
}

TEST_F(BackupTest, ARestoreKilledAtAnyStepLeavesOneWholeDatabase) {
    addDailySeries(QStringLiteral("in the backup"));
    // More pages than one chunk of the copy, so that it can be stopped half way.
    qv::test::insertRandomEntries(db->ADOConnection1, 4000);
    ASSERT_TRUE(db->CreateBackupFile(db->FDatabaseFile, backups));
    addDailySeries(QStringLiteral("after the backup"));
    const QString live = db->FDatabaseFile;
    const QString backup = backups + "/" + filesIn(backups).first();
    db.reset();
    QFile liveFile(live);
    ASSERT_TRUE(liveFile.open(QIODevice::ReadOnly));
    const QByteArray before = liveFile.readAll();
    liveFile.close();

    for (int step = int(TRestoreStep::Extracted); step <= int(TRestoreStep::Done); ++step) {
        SCOPED_TRACE(step);
        QFile::remove(live);
        QFile f(live);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();

        QProcess child;
        QProcessEnvironment e = env->processEnvironment();
        e.insert("QV_RESTORE_CHILD_BACKUP", backup);
        e.insert("QV_RESTORE_CHILD_KILL_AT", QString::number(step));
        e.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(e);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RestoreChild.*"});
        ASSERT_TRUE(child.waitForFinished(qv::test::kProgramWaitMs));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

        const bool replaced = step >= int(TRestoreStep::Replaced);
        EXPECT_EQ(countRows(live), replaced ? 4001 : 4002);
        EXPECT_EQ(countRows(live, "in the backup"), 1);
        EXPECT_EQ(countRows(live, "after the backup"), replaced ? 0 : 1);
    }
}

} // namespace
