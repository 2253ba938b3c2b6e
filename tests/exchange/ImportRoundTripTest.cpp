// An exported CSV file read back by the import: the same titles, times and notes, as one-time
// entries.
#include "ExportFixture.h"
#include "exchange/CsvReader.h"
#include "exchange/ImportRun.h"

namespace {

using exporttest::at;

// Exports a small calendar to CSV, empties the Calendar table and imports the file again, so that
// the entries can be compared with the rows the export was built from. The collected export rows
// are the reference, and they have to be taken before the table is emptied. The column mapping
// comes from the header of the written file, and the imported rows are then matched to the
// reference one by one, in order.
class ImportRoundTrip : public exporttest::ExportTest {};

TEST_F(ImportRoundTrip, AnExportedCsvComesBackAsOneTimeEntries) {
    addSmallCalendar();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString path = env->root() + "/out.csv";
    exportText(QDate(2026, 3, 1), QDate(2026, 3, 16), path, true);
    // The same date range as the export above, so this list describes the rows the file should
    // hold.
    const auto exported = qv::exchange::collectExportRows(EntriesStorage(), db->ADOConnection1, QDate(2026, 3, 1),
                                                          QDate(2026, 3, 16), {});
    ASSERT_GE(exported.size(), 4u);
    // With the table empty, whatever the query below finds was put there by the import.
    db->ADOConnection1.exec("DELETE FROM Calendar");

    // The export's header names, mapped to the destinations of the same meaning.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qv::exchange::CsvReader reader(&file, QLatin1Char(','));
    ASSERT_TRUE(reader.readHeader());
    const QStringList columns = reader.columns();
    qv::exchange::ImportMapping m;
    // Positions are looked up by header name, so the order of the columns in the file doesn't
    // matter; indexOf gives -1 for a name the header lacks.
    m[qv::exchange::DestTitle] = {int(columns.indexOf("Title"))};
    m[qv::exchange::DestStart] = {int(columns.indexOf("BeginDate"))};
    m[qv::exchange::DestEnd] = {int(columns.indexOf("EndDate"))};
    m[qv::exchange::DestCompletion] = {int(columns.indexOf("Completion"))};
    m[qv::exchange::DestDescription] = {int(columns.indexOf("Description"))};
    file.close();
    const qv::exchange::ImportCounts counts =
        qv::exchange::importTextFile(db->ADOConnection1, path, QLatin1Char(','), m, "Untitled", {}, us);
    EXPECT_EQ(counts.failed, 0);
    // The loop below pairs rows by position, so a different count ends the test here.
    ASSERT_EQ(counts.done, int(exported.size()));

    // Ordering by ID puts the entries in the order they were inserted, which has to be the order
    // of the exported rows.
    qv::db::Query q(
        db->ADOConnection1,
        "SELECT Title, B_Date, End_Date, Completion, Description, Repeat, OwnerID FROM Calendar ORDER BY ID");
    for (const qv::exchange::ExportRow& e : exported) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.textValue(0), e.title);
        // Dates are counted in days, so 1e-6 is a little under a tenth of a second.
        EXPECT_NEAR(q.doubleValue(1), e.begin.value_or(0), 1e-6) << e.title.toStdString();
        EXPECT_NEAR(q.doubleValue(2), e.end.value_or(0), 1e-6) << e.title.toStdString();
        EXPECT_EQ(q.intValue(3), e.completion);
        EXPECT_EQ(q.textValue(5), "0");
        EXPECT_EQ(q.intValue(6), 0);
        QString notes;
        if (!q.isNull(4)) {
            QTextDocument doc;
            ASSERT_TRUE(qv::rt::readNoteStream(&doc, q.blobValue(4)));
            notes = doc.toPlainText();
        }
        QString expected = e.description;
        // One closing line break is dropped and the others become "\n", as toPlainText separates
        // paragraphs: "a\r\nb\r\n" is expected as "a\nb".
        if (expected.endsWith("\r\n"))
            expected.chop(2);
        EXPECT_EQ(notes, expected.replace("\r\n", "\n")) << e.title.toStdString();
    }
    // A row left over here would be an entry the export never had.
    EXPECT_FALSE(q.next());
}

} // namespace
