// Imports into a real calendar.qvd: text files and other databases, one transaction each.
#include "exchange/ImportRun.h"
#include "exchange/OwnFiles.h"
#include "platform/richtext/NoteStream.h"
#include "RichEntries.h"
#include "StoreFixture.h"

#include <QProcess>
#include <QTextDocument>

#include <atomic>

using namespace qv::exchange;
using storetest::at;
using storetest::folder;

namespace {

// The helpers put their files under env->root(), while folder() points into the program folder
// where the open calendar.qvd and the templates lie. The two places have to stay apart: a test
// below relies on a calendar.qvd in the root not being taken for the open one.
class ImportRunTest : public storetest::StoreTest {
protected:
    // Opened without the Text flag, so line ends reach the importer byte for byte on every
    // platform. The QFile closes as the function returns, which flushes the bytes before a caller
    // can import the path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = env->root() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // An empty database of the program's own kind, beside the open one.
    QString foreignDatabase(const QString& name) {
        const QString path = env->root() + QLatin1Char('/') + name;
        // QFile::copy refuses an existing target, so a name can be used once per test. It also
        // takes the template's permissions along, and a write-protected template would give a copy
        // that the inserts could not fill; hence the explicit owner rights.
        EXPECT_TRUE(QFile::copy(folder("Templates/bases.tdb"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // Each destination gets a list of zero-based source columns, here one apiece, in the order
    // Title, Start, End, Done, Notes. Tests with two-column files use the same mapping: the
    // columns 2 to 4 are then missing from the line, which must count as empty and not as a
    // failure.
    static ImportMapping titleStartEndNotes() {
        ImportMapping m;
        m[DestTitle] = {0};
        m[DestStart] = {1};
        m[DestEnd] = {2};
        m[DestCompletion] = {3};
        m[DestDescription] = {4};
        return m;
    }

    // Decodes the stored note stream back to text. A blob that cannot be read fails the test here
    // but does not stop it, so the comparison at the caller then reports its difference too.
    static QString noteText(const QVariant& blob) {
        QTextDocument doc;
        EXPECT_TRUE(qv::rt::readNoteStream(&doc, blob.toByteArray()));
        return doc.toPlainText();
    }
};

TEST_F(ImportRunTest, TextRowsBecomeOneTimeEntries) {
    // One row for each outcome: a complete one whose quoted note contains a line break, one with
    // neither title nor time, and one whose start is no date. The break inside the quotes must not
    // end the row, or the row numbers below would shift.
    const QString path = writeFile("in.csv", "Title,Start,End,Done,Notes\r\n"
                                             "Dentist,2026-03-04 09:00,2026-03-04 10:00,50,\"first\r\nsecond\"\r\n"
                                             ",2026-03-05,,,\r\n"
                                             "No date,soon,,,\r\n");
    std::vector<std::pair<int, bool>> seen;
    const ImportCounts counts =
        importTextFile(db->ADOConnection1, path, QLatin1Char(','), titleStartEndNotes(), "Untitled",
                       [&](int row, bool failed) { seen.emplace_back(row, failed); });
    EXPECT_EQ(counts.done, 2);
    EXPECT_EQ(counts.failed, 1);
    // Rows are numbered from 0 without the header line, and a failed row is reported like a good
    // one. The unreadable "soon" costs its own row and leaves the two before it in place.
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}}));
    ASSERT_EQ(rowCount(), 2);

    // The entries are told apart by insertion order, as the second one has no title of its own in
    // the file. Ascending IDs give the file's order: Dentist first, the untitled row next.
    qv::db::Query ids(db->ADOConnection1, "SELECT ID FROM Calendar ORDER BY ID");
    ASSERT_TRUE(ids.next());
    const QVariantMap dentist = row(ids.intValue(0));
    EXPECT_EQ(dentist["Title"].toString(), "Dentist");
    // Dates are stored as floating-point day numbers, so they are compared with a tolerance. 1e-8
    // of a day is about 0.9 milliseconds, far below the minutes the file can express.
    EXPECT_NEAR(dentist["B_Date"].toDouble(), at(2026, 3, 4, 9), 1e-8);
    EXPECT_NEAR(dentist["End_Date"].toDouble(), at(2026, 3, 4, 10), 1e-8);
    // The reminder time is filled with the start although the reminder itself stays off, as
    // Remind_Check shows below.
    EXPECT_NEAR(dentist["Remind"].toDouble(), at(2026, 3, 4, 9), 1e-8);
    EXPECT_EQ(dentist["All_Day"].toString(), "N");
    // The file says 50 and the row holds 100. The database import in the series test below turns
    // the same 50 into 0, so the two runs do not share one rule for completion.
    EXPECT_EQ(dentist["Completion"].toInt(), 100);
    EXPECT_EQ(dentist["OwnerID"].toInt(), 0);
    EXPECT_EQ(dentist["Repeat"].toString(), "0");
    EXPECT_EQ(dentist["Priority"].toInt(), 2);
    EXPECT_EQ(dentist["Remind_Check"].toString(), "N");
    EXPECT_TRUE(dentist["Per_Date"].isNull());
    EXPECT_TRUE(dentist["DismissDate"].isNull());
    EXPECT_GT(dentist["Modified"].toDouble(), at(2026, 1, 1));
    // The CR LF inside the quoted field divides two lines of the note, and the document gives them
    // back joined by a single LF.
    EXPECT_EQ(noteText(dentist["Description"]), "first\nsecond");

    ASSERT_TRUE(ids.next());
    const QVariantMap untitled = row(ids.intValue(0));
    EXPECT_EQ(untitled["Title"].toString(), "Untitled");
    EXPECT_EQ(untitled["All_Day"].toString(), "Y");
    // A start without a time makes an all-day entry. With no end given it runs to the next
    // midnight: 5 March becomes an end of 6 March, 00:00.
    EXPECT_NEAR(untitled["End_Date"].toDouble(), at(2026, 3, 6), 1e-8);
    EXPECT_TRUE(untitled["Description"].isNull()); // no lines: no note

    // The storage reads the new rows like any other.
    LoadEntries();
    EXPECT_EQ(EntriesStorage().eventCount(), 2);
}

TEST_F(ImportRunTest, AFailingRowInTheMiddleLeavesTheTableAsItWas) {
    addRow({{"Title", "kept"}, {"B_Date", at(2026, 1, 1, 9)}, {"End_Date", at(2026, 1, 1, 10)}});
    // A real refusal of the database for one row.
    db->ADOConnection1.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.Calendar WHEN NEW.Title = 'boom' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The refused row stands between two good ones. "first" is inserted and reported, "boom" makes
    // the trigger abort, and "third" is not reached, so the single report and the unchanged table
    // together show that a written row was taken back.
    const QString path = writeFile("in.csv", "Title,Start\nfirst,2026-03-04 09:00\nboom,2026-03-04 10:00\n"
                                             "third,2026-03-04 11:00\n");
    int reported = 0;
    EXPECT_THROW(importTextFile(db->ADOConnection1, path, QLatin1Char(','), titleStartEndNotes(), "Untitled",
                                [&](int, bool) { ++reported; }),
                 qv::db::DbError);
    // Progress is reported after a row has gone in, so the refused row does not appear: one call
    // for "first", none for "boom".
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(rowCount("Title = 'kept'"), 1);
    // The exception must not leave the transaction open, or whatever the program writes next on
    // this connection would become part of the abandoned import.
    EXPECT_FALSE(db->ADOConnection1.inTransaction());
}

TEST_F(ImportRunTest, ASeriesWithTwoExceptionsComesOverLinkedToItsNewId) {
    addRow({{"Title", "already here"}, {"B_Date", at(2026, 1, 1, 9)}, {"End_Date", at(2026, 1, 1, 10)}});
    const QString path = foreignDatabase("other.qvd");
    qv::db::Connection source;
    source.open(path, qv::db::OpenMode::Shared);
    // IDs in the foreign file that collide with ours, and rows that must not come over.
    source.exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('Calendar', 40)");
    // With the sequence set to 40, this row gets an ID above 40, away from the few IDs in use in
    // the target. A link copied over unchanged would therefore point at nothing there, and the
    // checks on newMaster would catch it.
    const qint64 master = qv::test::insertCalendarRow(source, {{"Title", "weekly"},
                                                               {"B_Date", at(2026, 3, 2, 9)},
                                                               {"End_Date", at(2026, 3, 2, 10)},
                                                               {"Repeat", "21"},
                                                               {"HasException", "Y"},
                                                               {"Completion", 50},
                                                               {"Description", QByteArray("note bytes")},
                                                               {"Alarm_Tasks", "a\r\nb"}});
    // Two moved occurrences of the weekly series: i = 1 falls on 9 March and i = 2 on 16 March,
    // each at 11 instead of 9 o'clock. Their OwnerID holds the foreign master ID, which the import
    // has to replace by the new one.
    for (int i : {1, 2})
        qv::test::insertCalendarRow(source, {{"Title", QString("moved %1").arg(i)},
                                             {"OwnerID", master},
                                             {"Type", "3"},
                                             {"B_Date", at(2026, 3, 2 + 7 * i, 11)},
                                             {"End_Date", at(2026, 3, 2 + 7 * i, 12)},
                                             {"RecurrenceIndex", i}});
    // The plain entry comes over and gets the substitute title. The two rows after it must stay
    // behind: "stray" belongs to an entry that is no series, and "orphan" to an ID that does not
    // exist in the source.
    const qint64 plain = qv::test::insertCalendarRow(source, {{"Title", ""}, {"B_Date", at(2026, 4, 1)}});
    qv::test::insertCalendarRow(source, {{"Title", "stray"}, {"OwnerID", plain}});
    qv::test::insertCalendarRow(source, {{"Title", "orphan"}, {"OwnerID", 999}});

    int steps = 0;
    // The database run passes -1 in place of a row number, and the comparison adds 1 for each such
    // call. Four calls match the four rows written: the series, its two exceptions and the plain
    // entry.
    const ImportCounts counts =
        importDatabase(db->ADOConnection1, source, "Untitled", [&](int row, bool) { steps += row == -1; });
    EXPECT_EQ(counts.done, 4);
    EXPECT_EQ(steps, 4);
    // The four imported rows and the one that was there before.
    EXPECT_EQ(rowCount(), 5);

    qv::db::Query q(db->ADOConnection1, "SELECT ID FROM Calendar WHERE Title = 'weekly'");
    ASSERT_TRUE(q.next());
    const qint64 newMaster = q.intValue(0);
    // The new ID was looked up by title because the target hands out its own. If both IDs happened
    // to be equal, the OwnerID check below could not tell a remapped link from a copied one.
    EXPECT_NE(newMaster, master);
    const QVariantMap series = row(newMaster);
    EXPECT_EQ(series["Repeat"].toString(), "21");
    EXPECT_EQ(series["Completion"].toInt(), 0); // 50 is not done
    EXPECT_EQ(series["Description"].toByteArray(), QByteArray("note bytes"));
    EXPECT_EQ(series["Alarm_Tasks"].toString(), "a\r\nb");
    EXPECT_EQ(series["OwnerID"].toInt(), 0);
    EXPECT_EQ(rowCount(QString("OwnerID = %1").arg(newMaster)), 2);
    EXPECT_EQ(rowCount(QString("OwnerID = %1 AND Type = '3' AND RecurrenceIndex IN (1, 2)").arg(newMaster)), 2);
    EXPECT_EQ(rowCount("Title = 'Untitled' AND OwnerID = 0"), 1);
    EXPECT_EQ(rowCount("Title IN ('stray', 'orphan')"), 0);
    // The source is left as it was.
    qv::db::Query left(source, "SELECT count(*) FROM Calendar");
    ASSERT_TRUE(left.next());
    // The series, two exceptions, the plain entry, the stray and the orphan: rows that are passed
    // over stay in the source as well.
    EXPECT_EQ(left.intValue(0), 6);
}

TEST_F(ImportRunTest, EveryCopiedValueKeepsItsStoredTypeAndBytesFromEitherFormat) {
    // Ours as a plain copy, Drevant's with a password: the same rows from both.
    struct Source {
        const char* name;
        const char* templ;
        QString password;
    };
    for (const Source& from : {Source{"copy.qvd", "Templates/bases.tdb", {}},
                               Source{"copy.dvt", "Templates/dv_bases.tdb", QStringLiteral("geheim")}}) {
        SCOPED_TRACE(from.name);
        // Both formats go into the same calendar. Without emptying it, the rows of the first pass
        // would be compared along with those of the second.
        db->ADOConnection1.exec("DELETE FROM Calendar");
        const QString path = env->root() + QLatin1Char('/') + from.name;
        {
            // The temporary QFile leaves an empty file behind and closes it again at once. SQLite
            // takes an empty file for a database without tables, which ATTACH can then fill.
            QFile(path).open(QIODevice::WriteOnly);
            qv::db::Connection plain;
            plain.open(folder(from.templ), qv::db::OpenMode::Shared);
            qv::db::Query attach(plain, "ATTACH DATABASE ? AS copy KEY ?");
            attach.bindText(1, path);
            attach.bindText(2, from.password);
            attach.exec();
            // Copies schema and rows of the opened template into the attached file, which is
            // encrypted with the key given to ATTACH. The DETACH after it closes that file before
            // it is opened as the import's source.
            qv::db::Query(plain, "SELECT sqlcipher_export('copy')").exec();
            plain.exec("DETACH DATABASE copy");
        }
        qv::db::Connection source;
        source.open(path, qv::db::OpenMode::Shared, from.password);
        const int rows = qv::test::insertRichEntries(source);

        const ImportCounts counts = importDatabase(db->ADOConnection1, source, "Untitled", {});
        EXPECT_EQ(counts.done, rows);
        // The columns an import writes with its own values, and the links, are checked apart.
        const QStringList columns = qv::test::calendarColumnsBut(
            source, {"ID", "OwnerID", "Remind", "DismissDate", "Remind_Check", "Category"});
        // The expected values are read from the source itself with their storage types, so new
        // entries in insertRichEntries are covered without a change here.
        const auto expected = qv::test::storedRows(source, columns);
        // Guards the comparison that follows: two equally short lists would otherwise pass as
        // equal.
        ASSERT_EQ(int(expected.size()), rows);
        EXPECT_EQ(qv::test::storedRows(db->ADOConnection1, columns), expected);
        // OwnerID is left out of the compared columns because the IDs differ, so the link is
        // checked by counting the exceptions that belong to the imported series.
        EXPECT_EQ(qv::test::exceptionsOf(db->ADOConnection1, QStringLiteral("Wöchentlich ☕")), 2);

        // The notes open as the documents they were.
        qv::db::Query notes(db->ADOConnection1, "SELECT Description FROM Calendar WHERE Description IS NOT NULL");
        int opened = 0;
        while (notes.next()) {
            QTextDocument doc;
            EXPECT_TRUE(qv::rt::readNoteStream(&doc, notes.blobValue(0)));
            EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("Zürich"))) << doc.toPlainText().toStdString();
            ++opened;
        }
        // Without this count the loop would also pass if the notes had come over as NULL.
        EXPECT_EQ(opened, 3);
    }
}

TEST_F(ImportRunTest, AForeignTableWithoutAColumnImportsNothing) {
    const QString path = env->root() + "/odd.qvd";
    {
        qv::db::Connection make;
        QFile(path).open(QIODevice::WriteOnly);
        make.open(path, qv::db::OpenMode::Shared);
        // Only ID, OwnerID and Title exist here. The refusal must list what is absent, such as
        // B_Date, and must not list a column that is there.
        make.exec("CREATE TABLE Calendar (ID INTEGER PRIMARY KEY, OwnerID INTEGER DEFAULT 0, Title TEXT)");
        make.exec("INSERT INTO Calendar (Title) VALUES ('x')");
    }
    qv::db::Connection source;
    source.open(path, qv::db::OpenMode::Shared);
    // Caught by hand and not with EXPECT_THROW, because the reason and the column list of the
    // exception are examined. Reaching ADD_FAILURE means that nothing was thrown.
    try {
        importDatabase(db->ADOConnection1, source, "Untitled", {});
        ADD_FAILURE() << "imported a table without the columns";
    } catch (const ImportRefused& e) {
        EXPECT_EQ(e.reason(), ImportRefused::Reason::MissingColumns);
        EXPECT_TRUE(e.columns().contains("B_Date"));
        EXPECT_FALSE(e.columns().contains("Title"));
    }
    EXPECT_EQ(rowCount(), 0);
}

// A stop asked for between rows ends either run at once, and what it wrote is gone again.
TEST_F(ImportRunTest, AStoppedRunLeavesTheTableAsItWas) {
    addRow({{"Title", "kept"}, {"B_Date", at(2026, 1, 1, 9)}, {"End_Date", at(2026, 1, 1, 10)}});
    QByteArray csv = "Title,Start\n";
    for (int i = 0; i < 50; ++i)
        csv += "Row " + QByteArray::number(i) + ",2026-03-04 09:00\n";
    const QString text = writeFile("rows.csv", csv);
    const QString other = foreignDatabase("rows.qvd");
    qv::db::Connection source;
    source.open(other, qv::db::OpenMode::Shared);
    for (int i = 0; i < 50; ++i)
        qv::test::insertCalendarRow(source, {{"Title", QString("Row %1").arg(i)}, {"B_Date", at(2026, 3, 4, 9)}});
    // Both runs write to the same calendar, so the second pass also starts from whatever the first
    // one left. The flag is new in each pass, since a stop still set would end the second run
    // before its tenth row.
    for (const bool database : {false, true}) {
        SCOPED_TRACE(database ? "database" : "text file");
        std::atomic<bool> stop{false};
        int rows = 0;
        // Asks for the stop from inside the tenth report. That rows is still 10 afterwards shows
        // that the flag is looked at before another row is reported.
        const auto progress = [&](int, bool) {
            if (++rows == 10)
                stop = true;
        };
        const ImportCounts counts =
            database ? importDatabase(db->ADOConnection1, source, "Untitled", progress, QLocale(), &stop)
                     : importTextFile(db->ADOConnection1, text, QLatin1Char(','), titleStartEndNotes(), "Untitled",
                                      progress, QLocale(), &stop);
        EXPECT_TRUE(counts.cancelled);
        // Ten rows had been written when the stop came, but the count tells what remains in the
        // calendar after the rollback, which is nothing.
        EXPECT_EQ(counts.done, 0);
        EXPECT_EQ(rows, 10);
        EXPECT_EQ(rowCount(), 1);
        EXPECT_FALSE(db->ADOConnection1.inTransaction());
    }
}

TEST(ImportNotes, TheFastNotesAreTheDocumentsOwnBytes) {
    // The same writer and the same document serve all cases in turn. Anything carried over from
    // one note to the next, such as a length or leftover text, would show as a difference in the
    // bytes.
    PlainNoteWriter fast;
    QTextDocument doc;
    const QList<QStringList> cases{{"one line"},
                                   {"", "", ""},
                                   {"first", "", "third with \"quotes\" and, commas"},
                                   {QString::fromUtf8("Grüße"), QString::fromUtf8("日本語 😀 ✓")},
                                   {QString(2000, QLatin1Char('x'))},
                                   // Structure characters go the document's way.
                                   {QString("a") + QChar(0x2029) + "b", QString("c") + QChar(0xFFFC)}};
    for (const QStringList& lines : cases) {
        const QByteArray got = fast.note(lines);
        EXPECT_EQ(got, noteFromLines(doc, lines)) << lines.join('|').toStdString();
        QTextDocument back;
        ASSERT_TRUE(qv::rt::readNoteStream(&back, got));
        // The last case is recognised by its address, as lines refers to the element within cases.
        // It is left out because U+2029 separates paragraphs and reads back as a line feed, so the
        // joined input cannot match; its bytes are compared above all the same.
        if (&lines != &cases.last()) {
            EXPECT_EQ(back.toPlainText(), lines.join('\n'));
        }
    }
}

TEST_F(ImportRunTest, TheSameFileByAnotherSpellingOrALink) {
    const QString calendar = folder("calendar.qvd");
    EXPECT_TRUE(isSameFile(calendar, env->programFolder() + "/./Templates/../calendar.qvd"));
    ASSERT_TRUE(QFile::link(calendar, env->root() + "/link.qvd"));
    EXPECT_TRUE(isSameFile(calendar, env->root() + "/link.qvd"));
    EXPECT_FALSE(isSameFile(calendar, folder("Templates/bases.tdb")));
    // A path without a file behind it equals nothing, so a new name for an export is not mistaken
    // for the calendar.
    EXPECT_FALSE(isSameFile(calendar, env->root() + "/missing.qvd"));
}

// What the export refuses to write and the import refuses to read, through one check.
TEST_F(ImportRunTest, TheProgramsOwnFilesAreKnownByAnySpelling) {
    const QString templates = env->programFolder() + "/Templates";
    ASSERT_TRUE(QFile::link(templates, env->root() + "/linked"));
    ASSERT_TRUE(QFile::link(folder("calendar.qvd"), env->root() + "/mine.qvd"));
    // The last two entries bound the rule. A new name inside the linked Templates folder is no
    // template, and a calendar.qvd in another folder is not the open database: the file itself
    // decides, neither its folder nor its name alone.
    const std::pair<QString, OwnFile> cases[] = {
        {folder("calendar.qvd"), OwnFile::OpenDatabase},
        {env->root() + "/mine.qvd", OwnFile::OpenDatabase},
        {templates + "/../calendar.qvd", OwnFile::OpenDatabase},
        {env->root() + "/linked/bases.tdb", OwnFile::Template},
        {env->root() + "/linked/./dv_bases.tdb", OwnFile::Template},
        {folder("Templates/export.tdb"), OwnFile::Template},
        {env->root() + "/linked/new.qvd", OwnFile::None},
        {env->root() + "/calendar.qvd", OwnFile::None},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(ownFileAt(path), kind) << path.toStdString();
}

// The calendar stays locked against other processes while an import writes it: a reader from
// outside is refused at any row, and the file is whole afterwards.
TEST_F(ImportRunTest, AnOutsideReaderDuringAnImportIsRefusedAndTheCalendarStaysWhole) {
    QByteArray csv = "Title,Start,End,Done,Notes\r\n";
    for (int i = 0; i < 2000; ++i)
        csv += "Row " + QByteArray::number(i) + ",2026-03-04 09:00,2026-03-04 10:00,0,note\r\n";
    const QString path = writeFile("many.csv", csv);
    const QString calendar = db->FDatabaseFile;
    ASSERT_FALSE(calendar.isEmpty());
    int outsideReads = 0, outsideRefused = 0;
    importTextFile(db->ADOConnection1, path, QLatin1Char(','), titleStartEndNotes(), "Untitled", [&](int row, bool) {
        // Lets rows 250, 750, 1250 and 1750 through, so four readers are started, spread over the
        // run of 2000 rows.
        if (row % 500 != 250)
            return;
        // The reader has to be another process, because POSIX file locks do not conflict within
        // one. With a timeout of 0 it gives up at once and does not wait for the import to finish.
        QProcess reader;
        reader.start(QStringLiteral("sqlcipher"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 0"), calendar,
                                                   QStringLiteral("SELECT count(*) FROM Calendar;")});
        // An ASSERT in a lambda leaves just the lambda, and the import goes on. The reader is then
        // not counted, and the expected total of 4 fails after the run.
        ASSERT_TRUE(reader.waitForFinished(60000));
        ++outsideReads;
        outsideRefused += reader.readAllStandardError().contains("locked");
    });
    EXPECT_EQ(outsideReads, 4);
    EXPECT_EQ(outsideRefused, outsideReads);
    EXPECT_EQ(rowCount(), 2000);
    qv::db::Query check(db->ADOConnection1, QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.textValue(0), QStringLiteral("ok"));
}

} // namespace
