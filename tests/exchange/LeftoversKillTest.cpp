/*
 * Runs the test binary a second time as a writer process, kills it in the middle of its work, lets
 * another child do a program start, and then looks at what is left on disk. The parent picks the
 * writer's job and folder through environment variables, and the child reports back by printing
 * "step" or "started" lines. killAtRandom drives backup, export and import this way; the restore
 * test instead watches TmpFiles and freezes the writer at the right moment. Parent and children
 * share one calendar file, so the parent gives up its own connection before any child starts and
 * opens the calendar again only once the children have ended.
 */
#include "ExportFixture.h"
#include "TestEnvironment.h"

#include "app/OptionSettings.h"
#include "app/SharedFunctions.h"
#include "exchange/DatabaseExport.h"
#include "exchange/ImportRun.h"
#include "platform/core/ProgramFolder.h"
#include "store/Backup.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <random>

#include <signal.h>

namespace {

// Standard output is a pipe here, which is buffered in blocks. Without the flush the parent would
// see steps late, and a kill would lose those still in the buffer.
void say(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// Hidden and system entries are asked for on purpose: a leftover whose name starts with a dot
// would otherwise make the folder look empty.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Without a row the result is a null string, whose toInt() is 0, so a count that could not be read
// does not pass for kRows.
QString scalar(qv::db::Connection& c, const char* sql) {
    qv::db::Query q(c, QString::fromLatin1(sql));
    return q.next() ? q.textValue(0) : QString();
}

// Runs one kind of write over and over, saying "step" at each of its moments, until it is killed.
// With "start" it does what the program's next start does and ends cleanly.
TEST(LeftoverChild, WritesUntilKilled) {
    // Only child() sets this variable. In an ordinary run of the whole binary it is empty, and the
    // skip keeps the endless loops below from being entered.
    const QString mode = qEnvironmentVariable("QV_LEFTOVER_CHILD");
    if (mode.isEmpty())
        GTEST_SKIP() << "started by the kill tests below";
    const QString folder = qEnvironmentVariable("QV_LEFTOVER_FOLDER");
    qv::test::DialogRecorder dialogs;
    TDatabasesDM dm;
    if (mode == "start") {
        // Both clean-ups run before the database is opened, and "started" is printed only after
        // the opening has succeeded.
        ClearTmpFiles();
        SweepLeftoversAtStart();
        ASSERT_TRUE(dm.OpenDatabase());
        say("started");
        return;
    }
    ASSERT_TRUE(dm.OpenDatabase());
    if (mode == "backup") {
        SaveBackupPath(folder);
        for (;;) {
            // A step before the compaction and another before the backup let a small step count
            // land in either; the progress callback adds steps inside the backup itself.
            say("step");
            ASSERT_TRUE(dm.CompactDatabase(dm.FDatabaseFile));
            say("step");
            ASSERT_TRUE(
                dm.CreateBackupFile(dm.FDatabaseFile, folder, [](std::uint64_t, std::uint64_t) { say("step"); }));
        }
    }
    if (mode == "export") {
        TDatabasesEx module;
        for (;;) {
            // Each round writes to the same copy.qvd, so from the second round on a kill hits an
            // export whose target already exists.
            ASSERT_TRUE(qv::exchange::exportToDatabase(dm.ADOConnection1, module,
                                                       qv::programPath("Templates/bases.tdb"), folder + "/copy.qvd",
                                                       false, {}, [](int) { say("step"); }));
        }
    }
    // This mode prints no steps. Its test finds the right moment by watching the disk.
    if (mode == "restore") {
        for (;;)
            dm.RestoreDatabase(folder + "/whole.qvd.copy");
    }
    if (mode == "import") {
        for (;;) {
            qv::db::Connection source;
            source.open(folder + "/source.qvd", qv::db::OpenMode::Shared);
            qv::exchange::importDatabase(dm.ADOConnection1, source, "Untitled", [](int, bool) { say("step"); });
        }
    }
}

constexpr int kRows = 120;

class LeftoversKillTest : public storetest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        folder = env->root() + "/chosen";
        QDir().mkpath(folder);
    }

    // The remainder keeps the day between 1 and 28: row 30 falls on 3 May and, by 30 % 26 = 4, has
    // a note of 400 letters "e".
    void addRows(qv::db::Connection& c, int count) {
        for (int i = 0; i < count; ++i)
            qv::test::insertCalendarRow(c, {{"Title", QStringLiteral("entry %1").arg(i)},
                                            {"B_Date", exporttest::at(2024, 5, 1 + i % 28, 9)},
                                            {"End_Date", exporttest::at(2024, 5, 1 + i % 28, 10)},
                                            {"Description", exporttest::note(QString(400, QChar(u'a' + i % 26)))}});
    }

    // The caller owns the returned process, which has been told to start but may not be running
    // yet. It gets the test's own environment, so it works on the same program folder.
    QProcess* child(const QString& mode) {
        auto* p = new QProcess;
        QProcessEnvironment e = env->processEnvironment();
        e.insert("QV_LEFTOVER_CHILD", mode);
        e.insert("QV_LEFTOVER_FOLDER", folder);
        e.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(e);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LeftoverChild.*"});
        return p;
    }

    // Kills the writer after a seeded random count of its steps, then starts the program again;
    // check() looks at what is left after each start.
    void killAtRandom(const QString& mode, int maxSteps, const std::function<void()>& check) {
        db.reset(); // the child holds the calendar
        // A fixed seed gives the same ten step counts in each run. The exact place of a kill still
        // varies, because the writer runs on while its lines are being read.
        std::mt19937 random(32);
        for (int kill = 0; kill < 10; ++kill) {
            SCOPED_TRACE(kill);
            std::unique_ptr<QProcess> writer(child(mode));
            const int steps = std::uniform_int_distribution<int>(1, maxSteps)(random);
            for (int seen = 0; seen < steps;) {
                // Only whole lines are taken. If the writer fails or ends early, the wait for more
                // output fails and its error output is shown.
                if (!writer->canReadLine()) {
                    ASSERT_TRUE(writer->waitForReadyRead(qv::test::kProgramWaitMs))
                        << writer->readAllStandardError().toStdString();
                    continue;
                }
                // The comparison adds 1 for a step and 0 for other lines, such as those the test
                // framework prints in the child.
                seen += writer->readLine().trimmed() == "step";
            }
            // On Unix this sends SIGKILL, so no destructor or handler in the writer can tidy up.
            // Waiting for the end matters: the next start must not meet a writer that still holds
            // the files.
            writer->kill();
            ASSERT_TRUE(writer->waitForFinished(qv::test::kProgramWaitMs));

            std::unique_ptr<QProcess> start(child("start"));
            ASSERT_TRUE(start->waitForFinished(qv::test::kProgramWaitMs));
            EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
            // A child whose assertion failed also exits normally, so the exit status alone does
            // not show that the database was opened; this line does.
            EXPECT_TRUE(start->readAllStandardOutput().contains("started"));

            const QString program = env->programFolder();
            for (const QString& name : entriesOf(program))
                EXPECT_FALSE(name.endsWith("-journal") || name.endsWith(".tmp")) << qPrintable(name);
            for (const QString& name : entriesOf(program + "/Templates"))
                EXPECT_FALSE(name.endsWith("-journal") || name.endsWith(".tmp")) << qPrintable(name);
            EXPECT_EQ(entriesOf(program + "/TmpFiles"), QStringList());
            qv::db::Connection calendar;
            calendar.open(program + "/calendar.qvd", qv::db::OpenMode::Exclusive);
            EXPECT_EQ(scalar(calendar, "PRAGMA integrity_check"), "ok");
            checkCalendar(calendar);
            // Closed before the next round, whose writer needs the calendar for itself.
            calendar.close();
            check();
        }
    }

    // The rule the calendar must meet after each start. By default its row count is unchanged; a
    // test whose writer changes the calendar or that uses other rows replaces this before the
    // first kill.
    std::function<void(qv::db::Connection&)> checkCalendar = [](qv::db::Connection& c) {
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM Calendar").toInt(), kRows);
    };
    QString folder;
};

TEST_F(LeftoversKillTest, ABackupKilledAnywhereLeavesOnlyWholeBackups) {
    addRows(db->ADOConnection1, kRows);
    killAtRandom("backup", 12, [&] {
        for (const QString& name : entriesOf(folder)) {
            SCOPED_TRACE(name.toStdString());
            // Matches names such as calendar2024-05-01.qvd.copy and
            // calendar2024-05-01(1).qvd.copy. A half-written file under another name fails here,
            // one under a proper name fails the next check.
            EXPECT_TRUE(
                QRegularExpression("^calendar\\d{4}-\\d\\d-\\d\\d(\\(\\d+\\))?\\.qvd\\.copy$").match(name).hasMatch());
            EXPECT_EQ(CheckBackupFile(folder + "/" + name), TRestoreRefusal::None);
        }
    });
    // If every kill came before the first backup was done, the loop above would have had nothing
    // to check.
    EXPECT_FALSE(entriesOf(folder).isEmpty()) << "no backup was ever finished";
}

TEST_F(LeftoversKillTest, AnExportKilledAnywhereLeavesTheTargetWholeOrAbsent) {
    addRows(db->ADOConnection1, kRows);
    bool finishedOnce = false;
    killAtRandom("export", 3 * kRows, [&] {
        const QStringList names = entriesOf(folder);
        // The folder is not emptied between kills. Once copy.qvd exists, later rounds test that an
        // interrupted overwrite leaves a whole file with all rows.
        EXPECT_TRUE(names.isEmpty() || names == QStringList{"copy.qvd"}) << qPrintable(names.join(", "));
        if (names.isEmpty())
            return;
        finishedOnce = true;
        qv::db::Connection copy;
        copy.open(folder + "/copy.qvd", qv::db::OpenMode::Shared);
        EXPECT_EQ(scalar(copy, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(scalar(copy, "SELECT count(*) FROM Calendar").toInt(), kRows);
    });
    EXPECT_TRUE(finishedOnce);
}

TEST_F(LeftoversKillTest, AnImportKilledAnywhereKeepsWholeRunsOnly) {
    // The rows to import sit in a database of their own; the calendar starts empty.
    const QString source = folder + "/source.qvd";
    ASSERT_TRUE(QFile::copy(qv::test::TestEnvironment::stagedProgramFolder() + "/calendar.qvd", source));
    // QFile::copy carries the permissions over, so a read-only original would give a source that
    // addRows cannot write to.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The block closes this exclusive connection before the child opens the same file.
        qv::db::Connection c;
        c.open(source, qv::db::OpenMode::Exclusive);
        addRows(c, kRows);
    }
    checkCalendar = [](qv::db::Connection& c) {
        // Finished imports add up over the rounds, so 0, 120 or 240 rows are fine, while 150
        // leaves a remainder of 30 and shows a partial run.
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM Calendar").toInt() % kRows, 0) << "half an import stayed";
    };
    killAtRandom("import", 3 * kRows, [&] { EXPECT_EQ(entriesOf(folder), QStringList{"source.qvd"}); });
}

// Whether the process is stopped by a signal, as its state letter in /proc says.
bool stopped(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state letter follows the program name, which stands in parentheses and may hold spaces
    // or ")" itself, hence the search from the end. In "12 (a b) T 1" the last ")" is at 7 and the
    // letter at 9.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
}

// A restore unpacks into a folder of its own inside TmpFiles. The start's emptying of TmpFiles takes
// its files only, so the folder a restore killed midway leaves is the sweep's to remove.
TEST_F(LeftoversKillTest, TheNextStartRemovesTheFolderARestoreKilledMidwayLeft) {
    // A calendar large enough that its unpacking lasts to be seen: random notes do not shrink.
    std::mt19937 random(7);
    const QString letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 160; ++i) {
        QString text(60000, u' ');
        for (QChar& c : text)
            c = letters.at(int(random() % letters.size()));
        qv::test::insertCalendarRow(db->ADOConnection1, {{"Title", QStringLiteral("entry %1").arg(i)},
                                                         {"B_Date", exporttest::at(2024, 5, 1 + i % 28, 9)},
                                                         {"End_Date", exporttest::at(2024, 5, 1 + i % 28, 10)},
                                                         {"Description", exporttest::note(text)}});
    }
    ASSERT_TRUE(db->CreateBackupFile(db->FDatabaseFile, folder));
    ASSERT_EQ(entriesOf(folder).size(), 1);
    // The restore child looks for exactly this name; the backup's own name contains a date.
    ASSERT_TRUE(QFile::rename(folder + "/" + entriesOf(folder).first(), folder + "/whole.qvd.copy"));
    checkCalendar = [](qv::db::Connection& c) { EXPECT_EQ(scalar(c, "SELECT count(*) FROM Calendar").toInt(), 160); };
    db.reset(); // the child holds the calendar

    const QString tmp = env->programFolder() + "/TmpFiles";
    const auto scratch = [&] { return entriesOf(tmp).filter(QRegularExpression("^\\.extract-[A-Za-z0-9]{6}$")); };
    // Stopped while the scratch is there, then killed: a write that got past it is tried again.
    bool stranded = false;
    for (int attempt = 0; attempt < 20 && !stranded; ++attempt) {
        std::unique_ptr<QProcess> writer(child("restore"));
        ASSERT_TRUE(writer->waitForStarted(qv::test::kProgramWaitMs));
        // The wait also ends when the writer exits, so a failed child is reported at once with its
        // error output.
        ASSERT_TRUE(qv::test::waitFor([&] { return !scratch().isEmpty() || writer->state() != QProcess::Running; },
                                      qv::test::kProgramWaitMs));
        ASSERT_EQ(writer->state(), QProcess::Running) << writer->readAllStandardError().toStdString();
        ::kill(pid_t(writer->processId()), SIGSTOP);
        // SIGSTOP takes effect a little after the call. Looking before the process is really
        // stopped could count a folder that it still goes on to remove.
        ASSERT_TRUE(qv::test::waitFor([&] { return stopped(writer->processId()); }, qv::test::kStateWaitMs));
        // With the writer frozen, a folder seen now is still there after the kill. If it vanished
        // just before the stop, the loop tries again with a new writer.
        stranded = !scratch().isEmpty();
        writer->kill();
        ASSERT_TRUE(writer->waitForFinished(qv::test::kProgramWaitMs));
    }
    ASSERT_TRUE(stranded) << "no kill landed while the scratch was on disk";

    std::unique_ptr<QProcess> start(child("start"));
    ASSERT_TRUE(start->waitForFinished(qv::test::kProgramWaitMs));
    EXPECT_TRUE(start->readAllStandardOutput().contains("started"));
    const QStringList left = entriesOf(tmp);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(", "));
    qv::db::Connection calendar;
    calendar.open(env->programFolder() + "/calendar.qvd", qv::db::OpenMode::Exclusive);
    EXPECT_EQ(scalar(calendar, "PRAGMA integrity_check"), "ok");
    checkCalendar(calendar);
}

} // namespace
