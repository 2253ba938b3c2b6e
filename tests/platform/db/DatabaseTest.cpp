/*
 * Exercises the SQLite layer on real files: locking between connections and processes, passwords,
 * the table cursor, value types, transactions, compaction and the sorting of failures into causes.
 * Tests built on the fixture start from a new folder holding one plain database with an empty
 * Calendar table, and open their own connections to it. Scopes matter throughout, because a
 * connection has to be closed before another can take the file exclusively or the file can be
 * compared, compacted or replaced. Where another process is needed, a helper program holds or
 * writes the file and reports its progress line by line on its output.
 */
#include "platform/db/Compaction.h"
#include "DamagedPages.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <functional>
#include <random>

using namespace qv::db;

namespace {

// Each value of every row of a table as its stored type and bytes, the way SQL itself reads them.
QStringList storedValues(Connection& c, const QString& table, const QStringList& columns) {
    // Each column becomes one text such as "blob:X''" or "real:2.5". quote() turns NULL into the
    // word NULL, so a null gives "null:NULL" instead of making the whole expression null. The
    // rowid order lets two lists be compared directly.
    QStringList select;
    for (const QString& column : columns)
        select << "typeof(" + column + ") || ':' || quote(" + column + ")";
    Query q(c, "SELECT " + select.join(", ") + " FROM " + table + " ORDER BY rowid");
    QStringList out;
    while (q.next()) {
        for (int i = 0; i < q.columnCount(); ++i)
            out << q.textValue(i);
    }
    return out;
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Gives each test its own folder and an unencrypted test.qvd, so nothing a test does to the file
// reaches the next one.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("test.qvd");
        makeDatabase(path, {});
    }

    // A fresh file with one table; encrypted when a password is given.
    static void makeDatabase(const QString& file, const QString& password) {
        // The file is created first because opening a path that does not exist is refused. SQLite
        // takes an empty file as a new database, and the password given at this first open decides
        // whether it is written encrypted.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        Connection c;
        c.open(file, OpenMode::Shared, password);
        // AUTOINCREMENT makes SQLite remember the highest ID ever given, which the compaction test
        // relies on after deleting rows.
        c.exec("CREATE TABLE Calendar (ID INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT, OwnerID INTEGER DEFAULT 0, "
               "Description BLOB, B_Date REAL)");
    }

    // Tries to open the file and returns -1 on success, or the help context of the error. 0
    // therefore means a failure that is neither a file in use nor a bad password. The connection
    // is local, so a successful try does not keep the file locked for the next one.
    int helpContextOf(const QString& file, OpenMode mode, const QString& password = {}) {
        Connection c;
        try {
            c.open(file, mode, password);
        } catch (const DbError& e) {
            EXPECT_FALSE(c.isConnected());
            return e.helpContext();
        }
        return -1;
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(DatabaseTest, ExclusiveOpenLocksOutOtherProcessesAndThisOne) {
    QProcess holder;
    holder.start(QStringLiteral(QV_DB_HOLDER), {path});
    ASSERT_TRUE(holder.waitForReadyRead(qv::test::kProgramWaitMs));
    // Waiting for this line makes sure the helper has got as far as holding the file; a check made
    // sooner could win the race and open it.
    ASSERT_EQ(holder.readLine().trimmed(), "ready");

    EXPECT_EQ(helpContextOf(path, OpenMode::Shared), kHelpContextInUse);
    EXPECT_EQ(helpContextOf(path, OpenMode::Exclusive), kHelpContextInUse);

    // The end of its input is the helper's signal to let go and exit. Waiting for the exit comes
    // before the next open, which would otherwise still meet the lock.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(qv::test::kProgramWaitMs));
    EXPECT_EQ(helpContextOf(path, OpenMode::Exclusive), -1);

    // Within one process a second connection is refused just the same.
    Connection first;
    first.open(path, OpenMode::Exclusive);
    EXPECT_TRUE(first.connectionString().contains("Mode=Share Deny Read|Share Deny Write;"));
    EXPECT_EQ(helpContextOf(path, OpenMode::Shared), kHelpContextInUse);
    first.close();
    EXPECT_EQ(helpContextOf(path, OpenMode::Shared), -1);
}

TEST_F(DatabaseTest, AProcessKilledWhileWritingLeavesNoJournalAfterTheNextSession) {
    const QString journal = path + "-journal";
    auto count = [&](Connection& c, const char* sql) {
        Query q(c, QString::fromLatin1(sql));
        return q.next() ? q.textValue(0) : QString();
    };
    // The fixed seed gives the same step counts on every run, though the exact moment of each kill
    // still varies.
    std::mt19937 random(32);
    int committedSeen = 0, midTransaction = 0;
    for (int kill = 0; kill < 10; ++kill) {
        SCOPED_TRACE(kill);
        QProcess writer;
        writer.start(QStringLiteral(QV_DB_HOLDER), {path, "writes"});
        // A random number of the writer's own steps, some inside a transaction, some between two.
        const int steps = std::uniform_int_distribution<int>(1, 8)(random);
        QByteArray last;
        // Reads until the chosen number of steps has been reported. The "ready" line is read but
        // not counted, and when no full line has arrived the loop waits and tries again.
        for (int seen = 0; seen < steps;) {
            if (!writer.canReadLine()) {
                ASSERT_TRUE(writer.waitForReadyRead(qv::test::kProgramWaitMs));
                continue;
            }
            last = writer.readLine().trimmed();
            // Batches count from 0, so "committed 2" means three batches are in the file and at
            // least 60 rows must be found later.
            if (last.startsWith("committed"))
                committedSeen = last.split(' ').at(1).toInt() + 1;
            seen += !last.startsWith("ready");
        }
        // When the last line seen is "begun", the kill is counted as falling inside an open
        // transaction.
        midTransaction += last.startsWith("begun");
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(qv::test::kProgramWaitMs));
        ASSERT_TRUE(QFileInfo::exists(journal)); // what the writer's crash left

        // The next session reads only and ends cleanly: SQLite has rolled back what was hot and
        // the spent journal is gone.
        {
            Connection c;
            c.open(path, OpenMode::Exclusive);
            EXPECT_EQ(count(c, "PRAGMA integrity_check"), "ok");
            const int rows = count(c, "SELECT count(*) FROM Calendar").toInt();
            // A batch is 20 rows sharing one title, so any other remainder means part of one was
            // kept.
            EXPECT_EQ(rows % 20, 0) << "a half transaction survived";
            // Looks at the titles one by one, since two halves of 10 rows from different batches
            // would still add up to a multiple of 20.
            EXPECT_EQ(
                count(c, "SELECT count(*) FROM (SELECT Title FROM Calendar GROUP BY Title HAVING count(*) <> 20)"),
                "0");
            // Not an exact count: the writer may have committed further batches between its last
            // line read here and the kill.
            EXPECT_GE(rows, 20 * committedSeen);
        }
        EXPECT_FALSE(QFileInfo::exists(journal));
        // Each run starts its batches from 0 again: the titles repeat, so clear them.
        Connection c;
        c.open(path, OpenMode::Exclusive);
        c.exec("DELETE FROM Calendar");
        committedSeen = 0;
    }
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_GT(midTransaction, 0) << "no kill fell inside a transaction; change the seed";
}

TEST_F(DatabaseTest, PasswordsEncryptTheFileAndWrongOnesAreToldApart) {
    const QString secret = dir.filePath("secret.dvt");
    makeDatabase(secret, QStringLiteral("s3cr\u00e9t"));
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A plain SQLite file begins with these letters, while an encrypted one has them scrambled or
    // replaced along with the rest.
    EXPECT_FALSE(f.read(16).startsWith("SQLite format 3"));
    f.close();

    EXPECT_EQ(helpContextOf(secret, OpenMode::Exclusive), kHelpContextBadPassword);
    EXPECT_EQ(helpContextOf(secret, OpenMode::Shared, "wrong"), kHelpContextBadPassword);
    EXPECT_EQ(helpContextOf(secret, OpenMode::Exclusive, QStringLiteral("s3cr\u00e9t")), -1);
    // A missing file is neither in use nor a password matter.
    EXPECT_EQ(helpContextOf(dir.filePath("none.qvd"), OpenMode::Shared), 0);
    // Nor is a damaged plain file.
    QFile junk(dir.filePath("junk.qvd"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file starts like a plain database but holds nothing usable after that, so the failure
    // must not be blamed on a password.
    junk.write(QByteArray("SQLite format 3") + QByteArray(200, 'x'));
    junk.close();
    EXPECT_EQ(helpContextOf(junk.fileName(), OpenMode::Shared), 0);
}

TEST_F(DatabaseTest, TableCursorAppendsEditsLocatesAndKeepsValuesLiteral) {
    Connection c;
    c.open(path, OpenMode::Exclusive);
    Table t(c, "Calendar");
    t.open();
    // Pasted into a statement, this title would end the string and drop the table; it has to
    // arrive as plain data and come back unchanged.
    const QString nasty = QStringLiteral("x'); DROP TABLE Calendar; --");
    t.append();
    t.setValue("Title", nasty);
    // The length is given because the first byte is NUL, where a C string would already end.
    t.setValue("Description", QByteArray("\0\1\2", 3));
    t.post();
    // After post() the cursor stands on the new row, so its key can be kept to find the row again.
    const qint64 first = t.key();
    t.append();
    t.setValue("Title", "second");
    t.post();
    EXPECT_EQ(t.recordCount(), 2);

    ASSERT_TRUE(t.locate(first));
    EXPECT_EQ(t.value("Title").toString(), nasty);
    EXPECT_EQ(t.value("Description").toByteArray(), QByteArray("\0\1\2", 3));
    EXPECT_EQ(t.value("OwnerID").toInt(), 0); // the column default
    EXPECT_TRUE(t.isNull("B_Date"));

    t.edit();
    t.setValue("Title", "changed");
    t.cancel();
    // Reads the row from the file again, so the old title shows that the cancelled edit was not
    // written, not merely dropped from memory.
    t.refresh();
    EXPECT_EQ(t.value("Title").toString(), nasty);

    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.value("Title").toString();
    EXPECT_EQ(seen, (QStringList{nasty, "second"}));

    // The loop above left the cursor past the last row, so the row to delete has to be found again
    // first.
    t.locate(first);
    t.deleteRow();
    EXPECT_FALSE(t.locate(first));
    EXPECT_THROW(t.value("NoSuchColumn"), DbError);
}

// What SQLite itself has allocated at most since the last call.
qint64 sqlitePeakSinceLast() {
    sqlite3_int64 current = 0, peak = 0;
    // The final 1 resets the peak to the present use, so each call starts the next measurement,
    // and a call whose result is ignored serves only as a starting mark. What is returned is the
    // peak less what is still allocated.
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &peak, 1);
    return peak - current;
}

// A note with a photo is a blob of many megabytes: the row is read without it, it is read when asked
// for straight into its bytes, and written from them, so that SQLite never holds a second copy.
TEST_F(DatabaseTest, ALargeBlobIsReadOnlyWhenAskedForAndWrittenWithoutACopy) {
    Connection c;
    c.open(path, OpenMode::Exclusive);
    Table t(c, "Calendar");
    t.open();
    QByteArray big(8 * 1024 * 1024, Qt::Uninitialized);
    std::mt19937 random(5);
    for (char& b : big)
        b = char(random());
    const QString longText(2 * 1024 * 1024, QLatin1Char('t'));
    struct Case {
        const char* what;
        QVariant value;
        bool empty;
        bool large; // read apart from its row
    };
    // The second blob is one byte short of 1 MiB and is expected to come with its row, as is the
    // text, which is long but not a blob. An empty blob and NULL both count as empty, yet only the
    // second is null.
    const Case cases[] = {
        {"large blob", big, false, true},
        {"blob just under the size left out", big.left(1024 * 1024 - 1), false, false},
        {"empty blob", QByteArray(""), true, false},
        {"NULL", QVariant(), true, false},
        {"long text", longText, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        t.append();
        t.setValue("Title", "photo");
        t.setValue("Description", k.value);
        sqlitePeakSinceLast();
        t.post();
        const qint64 bytes = k.value.typeId() == QMetaType::QByteArray ? k.value.toByteArray().size() : 0;
        if (k.large) {
            // For the 8 MiB blob the limit is 12 MiB: room for the one row being written, but not
            // for a second copy, which would need 16.
            EXPECT_LT(sqlitePeakSinceLast(), bytes * 3 / 2); // the row SQLite writes, and no copy beside it
        }
        const qint64 key = t.key();

        // Closing and opening again makes locate() read the row anew, so the values checked below
        // are not those left over from post().
        t.close();
        t.open();
        sqlitePeakSinceLast();
        ASSERT_TRUE(t.locate(key));
        // SQLite's page cache takes its 2 MB or so whatever is read; the blob would take 8.
        if (k.large) {
            // Half the blob is 4 MiB, above what the page cache takes and well below what loading
            // the blob with the row would cost.
            EXPECT_LT(sqlitePeakSinceLast(), bytes / 2);
        }
        EXPECT_EQ(t.value("Title").toString(), "photo");
        EXPECT_EQ(t.isNull("Description"), k.value.isNull());
        EXPECT_EQ(t.isEmpty("Description"), k.empty);
        sqlitePeakSinceLast();
        const QVariant read = t.value("Description");
        if (k.large) {
            // The same limit applies to fetching the blob itself: its bytes go straight to the
            // returned value, not through a full copy held by SQLite.
            EXPECT_LT(sqlitePeakSinceLast(), bytes / 2);
        }
        // Comparing the type as well tells an empty blob from NULL, which must come back as an
        // invalid variant.
        EXPECT_EQ(read.typeId(), k.value.typeId());
        EXPECT_EQ(read, k.value);
        EXPECT_EQ(t.value("Description"), k.value); // asked again
    }
}

TEST_F(DatabaseTest, LocateReadsTheFileAsItIsNowAndHoldsNoReadBetweenLocates) {
    Connection reader;
    reader.open(path, OpenMode::Shared);
    reader.exec("INSERT INTO Calendar (Title) VALUES ('one')");
    const qint64 key = reader.lastInsertId();
    Table t(reader, "Calendar");
    t.open();
    ASSERT_TRUE(t.locate(key));
    ASSERT_TRUE(t.locate(key)); // the second time through the kept statement

    // A read left open would keep the writer from committing.
    Connection writer;
    writer.open(path, OpenMode::Shared);
    writer.exec("UPDATE Calendar SET Title = 'two'");
    writer.close();
    ASSERT_TRUE(t.locate(key));
    // The new title shows that the kept statement is run again for each locate and does not answer
    // from the row it found before.
    EXPECT_EQ(t.value("Title").toString(), "two");
    EXPECT_FALSE(t.locate(key + 1));

    // Closed, the file can be replaced; opened again, the table reads the new one.
    t.close();
    // The table goes first and its connection after it, and only then is the file removed, so
    // nothing still refers to the old one.
    reader.close();
    ASSERT_TRUE(QFile::remove(path));
    makeDatabase(path, {});
    Connection other;
    other.open(path, OpenMode::Shared);
    // The new row takes the same key as the old one, so a result remembered from the first file
    // would show up as the wrong title.
    other.exec("INSERT INTO Calendar (ID, Title) VALUES (" + QString::number(key) + ", 'new file')");
    other.close();
    reader.open(path, OpenMode::Exclusive);
    t.open();
    ASSERT_TRUE(t.locate(key));
    EXPECT_EQ(t.value("Title").toString(), "new file");
}

TEST_F(DatabaseTest, AValueKeepsItsTypeAndBytesWhateverIsAskedOfItFirst) {
    Connection c;
    c.open(path, OpenMode::Exclusive);
    // Columns without a declared type keep what they are given.
    c.exec("CREATE TABLE Mixed (ID INTEGER PRIMARY KEY, v)");
    c.exec("CREATE TABLE Copied (ID INTEGER PRIMARY KEY, v)");
    c.exec("CREATE TABLE Bound (ID INTEGER PRIMARY KEY, v)");
    struct Case {
        const char* literal;
        ValueType type;
        QVariant value;
    };
    // The integer is -(2^53 + 1), which a double cannot hold: on a way through floating point it
    // would come back as -9007199254740992. The real values and the accented text check in the
    // same way that nothing is rounded or recoded.
    const Case cases[] = {
        // Not UTF-8, with NULs inside: read as text, SQLite would turn it into text in place.
        {"X'00FF80FE51E000C3'", ValueType::Blob, QByteArray("\x00\xff\x80\xfe\x51\xe0\x00\xc3", 8)},
        {"X''", ValueType::Blob, QByteArray()},
        {"2.5", ValueType::Real, 2.5},
        {"45000.000011574", ValueType::Real, 45000.000011574},
        {"-9007199254740993", ValueType::Integer, qint64(-9007199254740993LL)},
        {"'Grüße 日本 😀'", ValueType::Text, QString::fromUtf8("Grüße 日本 😀")},
        {"''", ValueType::Text, QString("")},
        {"NULL", ValueType::Null, QVariant()},
    };
    for (const Case& k : cases)
        c.exec(QStringLiteral("INSERT INTO Mixed (v) VALUES (") + QString::fromUtf8(k.literal) + ')');
    // Taken before any read through Query, this is the reference for the file after the reads and
    // for both copies.
    const QStringList before = storedValues(c, "Mixed", {"v"});
    ASSERT_EQ(before, (QStringList{"blob:X'00FF80FE51E000C3'", "blob:X''", "real:2.5", "real:45000.000011574",
                                   "integer:-9007199254740993", QString::fromUtf8("text:'Grüße 日本 😀'"), "text:''",
                                   "null:NULL"}));

    Query rows(c, "SELECT v FROM Mixed ORDER BY ID");
    Query copy(c, "INSERT INTO Copied (v) VALUES (?)");
    Query bind(c, "INSERT INTO Bound (v) VALUES (?)");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.literal);
        ASSERT_TRUE(rows.next());
        const QVariant& expected = k.value;
        // Text first, as a caller testing whether a value is given would ask.
        const QString asText = rows.textValue(0);
        if (k.type == ValueType::Text) {
            EXPECT_EQ(asText, expected.toString());
        }
        // The type must still be the stored one although the value has just been read as text, a
        // request that can make SQLite convert the value it holds for the row.
        EXPECT_EQ(rows.type(0), k.type);
        EXPECT_EQ(rows.isNull(0), k.type == ValueType::Null);
        EXPECT_EQ(rows.isEmpty(0),
                  k.type == ValueType::Null ||
                      (k.type != ValueType::Integer && k.type != ValueType::Real && expected.toByteArray().isEmpty()));
        const QVariant value = rows.value(0);
        EXPECT_EQ(value.typeId(), expected.typeId());
        EXPECT_EQ(value, expected);
        if (k.type == ValueType::Blob) {
            EXPECT_EQ(rows.blobValue(0), expected.toByteArray());
        }
        // Asked the other way round, nothing changes either.
        EXPECT_EQ(rows.type(0), k.type);
        EXPECT_EQ(rows.value(0), expected);

        // SQLite refuses new bindings on a statement that has been run until it is reset, so the
        // reset comes before the next value.
        copy.reset();
        // Hands the column over from one statement to the other, while the second insert sends the
        // value through a QVariant. Each way has its own table so that a difference can be traced
        // to one of them.
        copy.bindColumn(1, rows, 0);
        copy.exec();
        bind.reset();
        bind.bind(1, value);
        bind.exec();
    }
    EXPECT_FALSE(rows.next());
    // A number asked for first, as a reader of dates and flags does, changes no type either.
    Query numbersFirst(c, "SELECT v FROM Mixed ORDER BY ID");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.literal);
        ASSERT_TRUE(numbersFirst.next());
        // The results are not used; the calls are there only to ask for a conversion before the
        // type and value are read.
        numbersFirst.intValue(0);
        numbersFirst.doubleValue(0);
        EXPECT_EQ(numbersFirst.type(0), k.type);
        EXPECT_EQ(numbersFirst.value(0), k.value);
    }
    // The file itself was never touched by the reads, and both ways of copying give the same values.
    EXPECT_EQ(storedValues(c, "Mixed", {"v"}), before);
    EXPECT_EQ(storedValues(c, "Copied", {"v"}), before);
    EXPECT_EQ(storedValues(c, "Bound", {"v"}), before);
}

TEST_F(DatabaseTest, TransactionRollsBackOnEveryEarlyExit) {
    Connection c;
    c.open(path, OpenMode::Exclusive);
    try {
        Transaction tx(c);
        c.exec("INSERT INTO Calendar (Title) VALUES ('gone')");
        // Leaves the block without a commit, so the rollback has to come from the destructor of tx
        // while the exception passes through.
        throw std::runtime_error("early exit");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(c.inTransaction());
    // Checked on the same connection: no open transaction and no row together show that the insert
    // was undone and not committed.
    Query q(c, "SELECT count(*) FROM Calendar");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.intValue(0), 0);
}

TEST_F(DatabaseTest, CompactionReplacesAtomicallyAndLeavesTheFileAloneOnFailure) {
    {
        Connection c;
        c.open(path, OpenMode::Exclusive);
        // Deleting 47 of the 50 rows leaves their pages free inside the file, which SQLite does
        // not shrink by itself, so compaction has something to gain.
        for (int i = 0; i < 50; ++i)
            c.exec("INSERT INTO Calendar (Title, Description) VALUES ('t', zeroblob(4000))");
        c.exec("DELETE FROM Calendar WHERE ID > 3");
    }
    const qint64 before = QFileInfo(path).size();
    compactInPlace(path, dir.filePath("scratch.tmp"), {}, false);
    EXPECT_LT(QFileInfo(path).size(), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("scratch.tmp")));
    {
        Connection c;
        c.open(path, OpenMode::Exclusive);
        c.exec("INSERT INTO Calendar (Title) VALUES ('next')");
        Query q(c, "SELECT max(ID), count(*) FROM Calendar");
        ASSERT_TRUE(q.next());
        // Three rows remain with IDs 1 to 3. The next ID is 51 only if compaction carries over
        // SQLite's record of the highest one; without it the row would get 4.
        EXPECT_EQ(q.intValue(0), 51); // IDs are never reused, compacted or not
        EXPECT_EQ(q.intValue(1), 4);
    }

    // A target that cannot be written: the original stays byte for byte.
    const QByteArray hash = fileHash(path);
    // A folder standing where the scratch file should go makes writing it fail before the original
    // can be replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir("blocked.tmp"));
    EXPECT_THROW(compactInPlace(path, dir.filePath("blocked.tmp"), {}, false), DbError);
    EXPECT_EQ(fileHash(path), hash);
}

TEST_F(DatabaseTest, CompactionKeepsEveryValuesTypeAndBytes) {
    {
        Connection c;
        c.open(path, OpenMode::Exclusive);
        c.exec("CREATE TABLE Mixed (ID INTEGER PRIMARY KEY, v)");
        // One value of each stored type, with an empty blob beside an empty text, since a copy
        // that goes through text could mix them up. char(233) puts an accented letter in without
        // writing it in the source.
        c.exec("INSERT INTO Mixed (v) VALUES (X'00FF80FE'), (X''), (2.5), (7), (''), (NULL), ('caf' || char(233))");
        // A note that is not valid text, in the column the program keeps notes in.
        c.exec("INSERT INTO Calendar (Title, Description, B_Date) VALUES ('n', X'51564E00FFFE0102', 45000.25)");
    }
    // Opens and closes its own connection each time, so none is left on the file while it is being
    // compacted.
    const auto snapshot = [&] {
        Connection c;
        c.open(path, OpenMode::Shared);
        return storedValues(c, "Mixed", {"ID", "v"}) +
               storedValues(c, "Calendar", {"ID", "Title", "OwnerID", "Description", "B_Date"});
    };
    const QStringList before = snapshot();
    compactInPlace(path, dir.filePath("scratch.tmp"), {}, false);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DatabaseTest, CompactionKeepsEncryption) {
    const QString secret = dir.filePath("secret.qvd");
    makeDatabase(secret, "pw");
    compactInPlace(secret, dir.filePath("s.tmp"), "pw", true);
    // Both checks are needed: refusal without the password shows that the result is still
    // encrypted, and the next one that the old password still opens it.
    EXPECT_EQ(helpContextOf(secret, OpenMode::Shared), kHelpContextBadPassword);
    EXPECT_EQ(helpContextOf(secret, OpenMode::Shared, "pw"), -1);
}

// The error what raised; one without a cause's code when it raised none.
DbError failureOf(const std::function<void()>& what) {
    try {
        what();
    } catch (const DbError& e) {
        return e;
    }
    return DbError(QStringLiteral("nothing failed"));
}

TEST_F(DatabaseTest, FailuresNameTheirFileAndTellTheirCauseApart) {
    qv::test::SmallDisk disk({}, 1 << 20);
    QV_SKIP_WITHOUT(disk);
    const auto insertNote = [](Connection& c) {
        Query q(c, "INSERT INTO Calendar (Title, Description) VALUES ('note', ?)");
        // At 256 KiB the note cannot fit into space the small table already has, so the insert has
        // to make the file grow.
        q.bindBlob(1, QByteArray(256 * 1024, 'n'));
        q.exec();
    };
    // Each case brings about one failure on a new database and returns the error. The disk is
    // shared, so a case that fills it has to release it again before the next one starts.
    const struct Case {
        const char* name;
        std::function<DbError(const QString& file)> fail; // file: a fresh database on the small disk
        FailureCause cause;
    } cases[] = {
        {"disk full",
         [&](const QString& file) {
             Connection c;
             c.open(file, OpenMode::Exclusive);
             // Filled only after the open, so that it is the insert that runs out of room.
             EXPECT_TRUE(disk.fill());
             const DbError e = failureOf([&] { insertNote(c); });
             disk.release();
             return e;
         },
         FailureCause::DiskFull},
        {"moved away while open",
         [&](const QString& file) {
             Connection c;
             c.open(file, OpenMode::Exclusive);
             // The open connection still reaches the file under its new name, so the cause has to
             // come from noticing that the path no longer leads to it.
             EXPECT_TRUE(QFile::rename(file, file + ".moved"));
             const DbError e = failureOf([&] { insertNote(c); });
             c.close();
             // The loop below removes only the usual name and its journal, so the moved file is
             // cleared away here.
             QFile::remove(file + ".moved");
             return e;
         },
         FailureCause::Missing},
        {"damaged page",
         [&](const QString& file) {
             {
                 Connection c;
                 c.open(file, OpenMode::Exclusive);
                 // 40 blobs of 600 bytes make 24,000 bytes, spread over several pages. The titles
                 // are padded to three digits, so row 20 is "row 020", the text by which the page
                 // to damage is found.
                 for (int i = 0; i < 40; ++i)
                     c.exec(QStringLiteral("INSERT INTO Calendar (Title, Description) VALUES ('row %1', zeroblob(600))")
                                .arg(i, 3, 10, QLatin1Char('0')));
             }
             EXPECT_TRUE(qv::test::damagePageHolding(file, "row 020"));
             // A new connection has nothing cached and must read the damaged page from the file.
             // The open is inside the measured call too, so the damage may be met there or while
             // reading.
             Connection c;
             return failureOf([&] {
                 c.open(file, OpenMode::Exclusive);
                 Query q(c, "SELECT Title, Description FROM Calendar");
                 while (q.next()) {
                 }
             });
         },
         FailureCause::Damaged},
        // Only a write fills a disk: a read that SQLite reports so met a damaged link.
        {"a link past any page of the file",
         [&](const QString& file) {
             {
                 Connection c;
                 c.open(file, OpenMode::Exclusive);
                 Query q(c, "INSERT INTO Calendar (Title, Description) VALUES ('long', ?)");
                 q.bindBlob(1, qv::test::noteOverPages("the marker"));
                 q.exec();
             }
             EXPECT_TRUE(qv::test::damageLinkHolding(file, "the marker"));
             Connection c;
             c.open(file, OpenMode::Exclusive);
             const DbError e = failureOf([&] {
                 Query q(c, "SELECT Description FROM Calendar");
                 while (q.next()) {
                 }
             });
             // Makes sure the case tests what it is meant to: SQLite says "full", and the cause
             // must still be damage because the statement only read.
             EXPECT_EQ(e.code(), SQLITE_FULL) << "the fixture no longer makes SQLite say full";
             return e;
         },
         FailureCause::Damaged},
        // A read inside a transaction writes the changes its pages push out of the cache.
        {"a read that has to write a change of its transaction on a full disk",
         [&](const QString& file) {
             {
                 Connection c;
                 c.open(file, OpenMode::Exclusive);
                 // About 120,000 bytes of other rows, saved beforehand, give the later read enough
                 // pages to push the note's out of the cache.
                 for (int i = 0; i < 40; ++i)
                     c.exec("INSERT INTO Calendar (Title, Description) VALUES ('row', zeroblob(3000))");
             }
             Connection c;
             c.open(file, OpenMode::Exclusive);
             Transaction t(c);
             // The insert comes before the disk is filled, so it succeeds and its changed pages
             // wait in memory until the read forces them out.
             insertNote(c);
             EXPECT_TRUE(disk.fill());
             // Too small for the note's pages: reading others pushes them out to the file.
             c.exec("PRAGMA cache_size = 2");
             const DbError e = failureOf([&] {
                 Query q(c, "SELECT Description FROM Calendar");
                 while (q.next()) {
                 }
             });
             disk.release();
             return e;
         },
         FailureCause::DiskFull},
        {"no room for the temporary files of a read",
         [&](const QString& file) {
             Connection c;
             c.open(file, OpenMode::Exclusive);
             c.exec("INSERT INTO Calendar (Title) VALUES ('one')");
             // Sorted in files on the full disk, as a build that keeps them on disk would.
             c.exec("PRAGMA temp_store = FILE");
             c.exec("PRAGMA temp_store_directory = '" + disk.path() + "'");
             EXPECT_TRUE(disk.fill());
             const DbError e = failureOf([&] {
                 // Yields 4000 rows of 2000 random bytes, about 8 MB to sort. The order is a
                 // random value, so no index can supply it and the sorter needs its temporary
                 // files.
                 Query q(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                            "SELECT i, randomblob(2000) FROM n, Calendar ORDER BY randomblob(8)");
                 while (q.next()) {
                 }
             });
             // SQLite keeps this folder for the whole process, so it is cleared before later cases
             // run.
             c.exec("PRAGMA temp_store_directory = ''");
             disk.release();
             return e;
         },
         FailureCause::TempFull},
        {"not a database",
         [&](const QString& file) {
             QFile f(file);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // Truncating and refilling the file removes the database made for this case, so its
             // start is no longer that of a SQLite file.
             f.write(QByteArray(8192, 'x'));
             f.close();
             Connection c;
             return failureOf([&] { c.open(file, OpenMode::Shared); });
         },
         FailureCause::NotDatabase},
        {"held by another process",
         [&](const QString& file) {
             QProcess holder;
             holder.start(QStringLiteral(QV_DB_HOLDER), {file});
             EXPECT_TRUE(holder.waitForReadyRead(qv::test::kProgramWaitMs));
             Connection c;
             const DbError e = failureOf([&] { c.open(file, OpenMode::Shared); });
             holder.closeWriteChannel();
             holder.waitForFinished(qv::test::kProgramWaitMs);
             return e;
         },
         FailureCause::InUse},
        // Last: the disk stays read-only.
        {"read-only disk",
         [&](const QString& file) {
             EXPECT_TRUE(disk.makeReadOnly());
             Connection c;
             return failureOf([&] {
                 c.open(file, OpenMode::Shared);
                 insertNote(c);
             });
         },
         FailureCause::ReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = disk.path() + "/calendar.qvd";
        makeDatabase(file, {});
        const DbError e = c.fail(file);
        EXPECT_EQ(e.cause(), c.cause) << e.what();
        // The error names the database even when the trouble lay in a temporary file or the
        // database had been moved away.
        EXPECT_EQ(e.path(), file);
        QFile::remove(file);
        // A journal left by a failed write would otherwise be taken for that of the next database,
        // which gets the same name.
        QFile::remove(file + "-journal");
    }

    // What the system said, and whether the call could write, decide between causes that share a code.
    const struct {
        int code;
        // 0 means the system gave no reason. For SQLITE_FULL the access then decides: a write
        // means a full disk, a read a damaged file. A clear code such as SQLITE_CORRUPT stays
        // damage even beside ENOSPC.
        int systemErrno;
        // The same lack of space counts as a full disk for a write to the database, but as full
        // temporary storage for a read that uses temporary files.
        Access access;
        FailureCause cause;
    } codes[] = {
        {SQLITE_IOERR_WRITE, ENOSPC, Access::Write, FailureCause::DiskFull},
        {SQLITE_IOERR_WRITE, EFBIG, Access::Write, FailureCause::DiskFull},
        {SQLITE_IOERR_WRITE, EDQUOT, Access::ReadTempFiles, FailureCause::TempFull},
        {SQLITE_IOERR_READ, EIO, Access::Read, FailureCause::InputOutput},
        {SQLITE_CANTOPEN, EACCES, Access::Write, FailureCause::ReadOnly},
        {SQLITE_CANTOPEN, ENOENT, Access::Write, FailureCause::Missing},
        {SQLITE_CORRUPT, ENOSPC, Access::Write, FailureCause::Damaged},
        {SQLITE_FULL, 0, Access::Write, FailureCause::DiskFull},
        {SQLITE_FULL, 0, Access::Read, FailureCause::Damaged},
        {SQLITE_FULL, ENOSPC, Access::ReadTempFiles, FailureCause::TempFull},
        {SQLITE_CONSTRAINT, 0, Access::Read, FailureCause::Other},
    };
    for (const auto& c : codes)
        EXPECT_EQ(DbError("x", 0, c.code, c.systemErrno, path, c.access).cause(), c.cause)
            << c.code << " " << c.systemErrno << " " << int(c.access);
}

} // namespace
