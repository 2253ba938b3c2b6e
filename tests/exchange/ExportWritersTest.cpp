// The text writers and the database copy, on a real calendar file and the real scratch file.
#include "ExportFixture.h"

#include "exchange/DatabaseExport.h"
#include "platform/core/DateSerial.h"
#include "platform/core/ProgramFolder.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/TextFormat.h"
#include "mainwin/PasswordFrm.h"
#include "RichEntries.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <ctime>
#include <QRegularExpression>

using namespace exporttest;

namespace {

// Golden files are written again, for review, when QUORVEL_UPDATE_GOLDEN is set.
void expectGolden(const QString& produced, const QString& golden) {
    const QByteArray bytes = readBytes(produced);
    if (qEnvironmentVariableIsSet("QUORVEL_UPDATE_GOLDEN")) {
        QFile f(dataFile(golden));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // In an update run the block above has closed the file by now, so the new bytes are on disk
    // when they are read back. A golden file that cannot be opened reads as empty and fails
    // against any produced text.
    EXPECT_EQ(bytes.toStdString(), readBytes(dataFile(golden)).toStdString()) << golden.toStdString();
}

// Splits at CR LF only. A line break inside a note is written as a lone LF, so a note of several
// lines stays within its record.
QStringList csvRecords(const QString& path) {
    QString text = QString::fromUtf8(readBytes(path));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The last record ends in CR LF as well, so splitting "a\r\nb\r\n" gives a, b and an empty
    // string that is no record.
    if (lines.value(lines.size() - 1).isEmpty())
        lines.removeLast();
    return lines;
}

TEST_F(ExportTest, TheSmallCalendarGivesTheGoldenCsvAndXml) {
    addSmallCalendar();
    const QString csv = env->root() + "/Calendar.csv", xml = env->root() + "/Calendar.xml";
    // The range has an entry at each edge: one ends at midnight as 1 March begins, the other
    // starts on 17 March, the day after the last. A slip of a day at either end would change the
    // files.
    exportText(QDate(2026, 3, 1), QDate(2026, 3, 16), csv, true);
    exportText(QDate(2026, 3, 1), QDate(2026, 3, 16), xml, false);
    expectGolden(csv, "small.csv");
    expectGolden(xml, "small.xml");
    // The scratch table is left empty after each export.
    qv::db::Connection scratch;
    // A connection of its own, opened after the module has closed the table, sees what was really
    // stored in the file.
    scratch.open(qv::programPath("Templates/export.tdb"), qv::db::OpenMode::Shared);
    qv::db::Query count(scratch, "SELECT count(*) FROM CalendarExp");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.intValue(0), 0);
    EXPECT_FALSE(QFile::exists(qv::programPath("Templates/export.tmp")));
}

TEST_F(ExportTest, AWeeklyEntryGivesARowPerOccurrenceInTheRange) {
    addSmallCalendar();
    const QString csv = env->root() + "/weekly.csv";
    exportText(QDate(2026, 3, 1), QDate(2026, 3, 16), csv, true);
    QStringList weekly;
    for (const QString& line : csvRecords(csv))
        if (line.startsWith("\"Team meeting\""))
            weekly << line;
    // The Mondays are 2, 9 and 16 March; the last one is also the last day of the range, which
    // therefore counts in full.
    ASSERT_EQ(weekly.size(), 3);
    EXPECT_TRUE(weekly[0].contains("\"3/2/2026 2:00:00"));
    EXPECT_TRUE(weekly[1].contains("\"3/9/2026 2:00:00"));
    EXPECT_TRUE(weekly[2].contains("\"3/16/2026 2:00:00"));
    // The note is the last field. An entry without one gives an empty field with no quotes, so the
    // line ends in the comma.
    for (const QString& line : weekly)
        EXPECT_TRUE(line.endsWith(",\"Weekly\",")) << line.toStdString();
}

// A short range among many entries reads its rows one by one, a long one reads the table through:
// both give each event its row's Repeat and note, and leave out events whose row is gone.
TEST_F(ExportTest, ShortAndLongRangesGiveTheSameRows) {
    // The twenty fillers lie in May, away from the day compared. They make the table large beside
    // a range of one day.
    for (int i = 0; i < 20; ++i)
        addRow({{"Title", QString("filler %1").arg(i)},
                {"B_Date", at(2026, 5, 1 + i, 9)},
                {"End_Date", at(2026, 5, 1 + i, 10)}});
    addSmallCalendar();
    const qint64 gone = addRow({{"Title", "gone"}, {"B_Date", at(2026, 3, 2, 7)}, {"End_Date", at(2026, 3, 2, 8)}});
    LoadEntries();
    // The row is deleted only after the entries are loaded, so the event is still in memory while
    // its row is gone. Deleted earlier, the event would not exist and the case would not be
    // tested.
    db->ADOConnection1.exec(QString("DELETE FROM Calendar WHERE ID = %1").arg(gone));
    // Keeps only what begins on 2 March, so that a range of a day and one of a year can be
    // compared. Without this the long range would add the fillers and the other weeks of the
    // series.
    auto rowsOf = [&](const QDate& first, const QDate& last) {
        QStringList out;
        for (const auto& r : qv::exchange::collectExportRows(EntriesStorage(), db->ADOConnection1, first, last, {}))
            if (qv::dateFromSerial(*r.begin) == QDate(2026, 3, 2))
                out << r.title + "|" + r.repeat + "|" + r.description;
        return out;
    };
    // In these rows each line of a note ends in CR LF, the last one too, while an entry without a
    // note has an empty description.
    const QStringList expected{"Dentist \"Dr. Who\"|One time|First line\r\nSecond, with \"quotes\"\r\n",
                               "Team meeting|Weekly|"};
    EXPECT_EQ(rowsOf(QDate(2026, 3, 2), QDate(2026, 3, 2)), expected);
    EXPECT_EQ(rowsOf(QDate(2026, 1, 1), QDate(2026, 12, 31)), expected);
}

TEST_F(ExportTest, AnEmptyRangeGivesOnlyTheHeaderAndNoRows) {
    addSmallCalendar();
    const QString csv = env->root() + "/empty.csv", xml = env->root() + "/empty.xml";
    // The earliest entry is from February 2026, so neither a single entry nor the series can reach
    // into 2020.
    exportText(QDate(2020, 1, 1), QDate(2020, 12, 31), csv, true);
    exportText(QDate(2020, 1, 1), QDate(2020, 12, 31), xml, false);
    EXPECT_EQ(readBytes(csv),
              QByteArray("\"Title\",\"BeginDate\",\"EndDate\",\"Completion\",\"Repeat\",\"Description\"\r\n"));
    const QByteArray x = readBytes(xml);
    EXPECT_TRUE(x.contains("<s:Schema id=\"RowsetSchema\">"));
    EXPECT_FALSE(x.contains("<z:row"));
}

TEST_F(ExportTest, RepeatCodesGiveTheirNamesAndQuotesInNamesAreEscaped) {
    const qv::exchange::RecurrenceNames english;
    // Two codes share each of Daily, Monthly and Annually. An empty code and an unknown one such
    // as 9 fall back to One time instead of failing.
    const std::pair<const char*, const char*> codes[] = {
        {"0", "One time"}, {"", "One time"},  {"11", "Daily"},    {"12", "Daily"},    {"2", "Weekly"},
        {"31", "Monthly"}, {"32", "Monthly"}, {"41", "Annually"}, {"42", "Annually"}, {"9", "One time"}};
    for (const auto& [code, name] : codes)
        EXPECT_EQ(english.forCode(code), name) << code;

    // A translated name may hold a quote; the field stays one field.
    addSmallCalendar();
    qv::exchange::RecurrenceNames quoted;
    quoted.weekly = "Wo\"che";
    quoted.oneTime = "Ein,mal";
    const QString csv = env->root() + "/quoted.csv";
    // On this one day there is a one-time entry and an occurrence of the series, so both changed
    // names appear.
    exportText(QDate(2026, 3, 2), QDate(2026, 3, 2), csv, true, quoted);
    const QString text = QString::fromUtf8(readBytes(csv));
    EXPECT_TRUE(text.contains(",\"Wo\"\"che\","));
    // A comma needs no escape, because the quotes around the field already hold it together.
    EXPECT_TRUE(text.contains(",\"Ein,mal\","));
    // Only the quotes inside are doubled, four becoming eight here. The pair around the field is
    // left to the caller.
    EXPECT_EQ(qv::exchange::QuoteCsvValue("say \"hi\" \"\""), "say \"\"hi\"\" \"\"\"\"");
}

// The CSV is written straight from the events into a buffer of its own; each line must say what the
// rows the other exports read say, for titles past the ASCII range and past the buffer's size, notes
// of no text or kept as text, times with seconds, and row IDs far apart.
TEST_F(ExportTest, TheCsvLinesSayWhatTheExportRowsSay) {
    QString longTitle, wideTitle;
    // This makes 1,200 blocks of 1,000 characters, each ending in a quote. With the quotes doubled
    // the field takes 1,201,200 bytes.
    for (int i = 0; i < 1200; ++i)
        longTitle += QString(999, QLatin1Char('x')) + '"';
    // Each block has 1,000 characters but takes 2,000 bytes in UTF-8 (2 + 3 + 1 + 1,994), and
    // 2,001 once its quote is doubled. Room reckoned in characters would fall short by half.
    for (int i = 0; i < 400; ++i)
        wideTitle += QString::fromUtf8("\u00fc\u20ac\"") + QString(997, QChar(0x00e9));
    // The last character of the title lies beyond 16 bits: two units in a QString, four bytes in
    // UTF-8.
    addRow({{"Title", QString::fromUtf8("Gr\u00fc\u00dfe \"\u00dc\" \xF0\x9F\x98\x80")},
            {"B_Date", at(2026, 3, 2, 9, 15, 30)},
            {"End_Date", at(2026, 3, 2, 9, 45, 1)},
            {"Description", note(QString::fromUtf8("Z\u00fcrich \"Nord\"\n\u20ac 5"))}});
    // This note exists but has no text, which is not the same as no note: it must come out as a
    // pair of quotes and not as nothing.
    addRow({{"Title", ""}, {"B_Date", at(2026, 3, 3, 8)}, {"End_Date", at(2026, 3, 3, 9)}, {"Description", note("")}});
    // Latin-1 but not ASCII: kept a byte a character, written as UTF-8.
    addRow({{"Title", QString::fromUtf8("Caf\u00e9 \"cr\u00e8me\"")},
            {"B_Date", at(2026, 3, 3, 10)},
            {"End_Date", at(2026, 3, 3, 11)}});
    const qint64 asText = addRow({{"Title", "note kept as text"},
                                  {"B_Date", at(2026, 3, 4, 8)},
                                  {"End_Date", at(2026, 3, 4, 9)},
                                  {"Description", note("as text")}});
    // The cast changes the type SQLite stores for the value, so this note comes back as text where
    // the others are blobs.
    db->ADOConnection1.exec(
        QString("UPDATE Calendar SET Description = CAST(Description AS TEXT) WHERE ID = %1").arg(asText));
    addRow({{"Title", longTitle}, {"B_Date", at(2026, 3, 5, 8)}, {"End_Date", at(2026, 3, 5, 9)}});
    addRow({{"Title", wideTitle}, {"B_Date", at(2026, 3, 5, 10)}, {"End_Date", at(2026, 3, 5, 11)}});
    // Code 11 with a count of 2 repeats every second day, so the series falls on 6, 8, 10 March
    // and so on up to the 30th. The given ID lies far beyond those the other rows receive.
    addRow({{"ID", 1000000000},
            {"Title", "far away"},
            {"B_Date", at(2026, 3, 6, 8)},
            {"End_Date", at(2026, 3, 6, 9)},
            {"Repeat", "11"},
            {"Count_Val", 2},
            {"Description", note("daily")}});
    LoadEntries();

    const QDate first(2026, 3, 1), last(2026, 3, 31);
    const QString csv = env->root() + "/lines.csv";
    exportText(first, last, csv, true);
    // Must be the locale that exportText passes to the writer, or each date would differ.
    qv::exchange::DateTimeText dates(QLocale(QLocale::English, QLocale::UnitedStates));
    // An empty value leaves nothing between the commas; any other is quoted, numbers and dates
    // included.
    auto field = [](const QString& text) {
        return text.isEmpty() ? QString() : '"' + qv::exchange::QuoteCsvValue(text) + '"';
    };
    QString expected = "\"Title\",\"BeginDate\",\"EndDate\",\"Completion\",\"Repeat\",\"Description\"\r\n";
    const auto rows = qv::exchange::collectExportRows(EntriesStorage(), db->ADOConnection1, first, last, {});
    ASSERT_GE(rows.size(), 7u); // the series gives a line every other day
    for (const qv::exchange::ExportRow& r : rows) {
        QString description = r.description;
        // Takes off the CR LF after the last line, which the CSV does not write. A note of no text
        // is just that CR LF and becomes empty here, so the test for quotes further down looks at
        // the untouched r.description.
        description.chop(2);
        // Between the lines of a note the CSV has a lone LF, since CR LF is kept for the end of a
        // record.
        description.replace("\r\n", "\n");
        expected += field(r.title) + ',' + field(dates.text(*r.begin)) + ',' + field(dates.text(*r.end)) + ',' +
                    field(QString::number(r.completion)) + ',' + field(r.repeat) + ',' +
                    (r.description.isEmpty() ? QString() : '"' + qv::exchange::QuoteCsvValue(description) + '"') +
                    "\r\n";
    }
    const QByteArray written = readBytes(csv), want = expected.toUtf8();
    // The texts run to millions of bytes, so the first difference is searched for and only the 40
    // bytes on each side of it are printed. The search stops at the shorter text, hence the
    // separate check of the sizes.
    const auto differ = std::mismatch(written.begin(), written.end(), want.begin(), want.end());
    const qsizetype at = differ.first - written.begin();
    EXPECT_EQ(written.size(), want.size());
    EXPECT_EQ(at, want.size()) << "written: " << written.mid(at - 40, 80).toStdString()
                               << "\nexpected: " << want.mid(at - 40, 80).toStdString();
    // The fields the oracle above could get wrong alike are spelled out.
    EXPECT_TRUE(written.contains(
        QString::fromUtf8("\"Gr\u00fc\u00dfe \"\"\u00dc\"\" \xF0\x9F\x98\x80\",\"3/2/2026 9:15:30 AM\",\"3/2/2026 "
                          "9:45:01 AM\",\"0\",\"One time\",\"Z\u00fcrich \"\"Nord\"\"\n\u20ac 5\"\r\n")
            .toUtf8()));
    EXPECT_TRUE(written.contains(
        QString::fromUtf8("\"Caf\u00e9 \"\"cr\u00e8me\"\"\",\"3/3/2026 10:00:00 AM\",\"3/3/2026 11:00:00 AM\",")
            .toUtf8()));
    // The untitled entry starts its line with the comma, while its empty note still ends it with a
    // pair of quotes.
    EXPECT_TRUE(written.contains(",\"3/3/2026 8:00:00 AM\",\"3/3/2026 9:00:00 AM\",\"0\",\"One time\",\"\"\r\n"));
    EXPECT_TRUE(written.contains("\"note kept as text\",\"3/4/2026 8:00:00 AM\",\"3/4/2026 9:00:00 AM\",\"0\",\"One "
                                 "time\",\"as text\"\r\n"));
    // The second occurrence, two days after the series begins on 6 March, carries the series' name
    // and note.
    EXPECT_TRUE(
        written.contains("\"far away\",\"3/8/2026 8:00:00 AM\",\"3/8/2026 9:00:00 AM\",\"0\",\"Daily\",\"daily\""));
}

// Plain notes are read without a document; every note must give the lines the document gives.
TEST(ExportFormats, NotesGiveTheDocumentsLinesWithOrWithoutADocument) {
    using Build = std::function<void(QTextCursor&)>;
    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    struct Case {
        const char* name;
        Build build;
        bool plain; // read without a document
    };
    const Case cases[] = {
        {"empty", [](QTextCursor&) {}, true},
        {"two paragraphs", [](QTextCursor& c) { c.insertText("First line\nSecond, with \"quotes\""); }, true},
        {"empty paragraphs around", [](QTextCursor& c) { c.insertText("\n\na\n\n"); }, true},
        {"runs, breaks and blanks",
         [](QTextCursor& c) {
             // Bold text is still plain for this purpose: a change of character format must
             // neither cut the text nor call for a document.
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             c.insertText(QString::fromUtf8("Gr\u00fc\u00dfe\u00a0\xF0\x9F\x98\x80\t"));
             c.insertText("bold", bold);
             // A line separator breaks the line without starting a new paragraph, so both ways of
             // reading must treat it alike.
             c.insertText(QString(QChar::LineSeparator) + "after a break");
         },
         true},
        {"a list",
         [](QTextCursor& c) {
             c.insertText("head");
             c.insertList(QTextListFormat::ListDecimal);
             c.insertText("one\ntwo");
         },
         false},
        {"a table",
         [](QTextCursor& c) {
             c.insertText("before");
             QTextTable* t = c.insertTable(1, 2);
             t->cellAt(0, 0).firstCursorPosition().insertText("x");
             t->cellAt(0, 1).firstCursorPosition().insertText("y");
         },
         false},
        {"a picture",
         [&png](QTextCursor& c) {
             c.insertText("see ");
             ASSERT_TRUE(qv::rt::insertPicture(c, png));
         },
         false},
    };
    // The yardstick: loads the note into a document and ends each line of its text with CR LF. An
    // empty note gives "\r\n", so an empty result can only mean that the note could not be read.
    auto documentLines = [](const QByteArray& stream) {
        QTextDocument doc;
        if (!qv::rt::readNoteStream(&doc, stream))
            return QString();
        QString out;
        for (const QString& line : qv::rt::plainText(&doc).split('\n'))
            out += line + "\r\n";
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QTextCursor cursor(&doc);
        c.build(cursor);
        const QByteArray stream = qv::rt::writeNoteStream(&doc);
        QString text;
        // The short way must decline a list, a table or a picture. noteToLines must give the
        // document's lines for those as well, which the next check demands.
        EXPECT_EQ(qv::rt::plainTextOfParagraphs(stream, text), c.plain);
        EXPECT_EQ(qv::exchange::noteToLines(stream), documentLines(stream));
        // Two failures would compare as equal, so the result must also hold something.
        EXPECT_FALSE(documentLines(stream).isEmpty());
        // A damaged copy is refused by both ways alike.
        const QByteArray cut = stream.left(stream.size() - 1);
        EXPECT_FALSE(qv::rt::plainTextOfParagraphs(cut, text));
        EXPECT_EQ(qv::exchange::noteToLines(cut), QString());
    }
    EXPECT_EQ(qv::exchange::noteToLines(note("a\nb")), "a\r\nb\r\n");
}

TEST(ExportFormats, YearsAreWidenedToFourDigitsAndZonesDropped) {
    // Runs of one or two y become four, four stay as they are, and letters between single quotes
    // are plain text that must not change.
    const std::pair<const char*, const char*> dates[] = {
        {"M/d/yy", "M/d/yyyy"}, {"dd.MM.yy", "dd.MM.yyyy"}, {"yyyy-MM-dd", "yyyy-MM-dd"}, {"d 'yy' y", "d 'yy' yyyy"}};
    for (const auto& [in, out] : dates)
        EXPECT_EQ(qv::exchange::fourDigitYearFormat(in), out) << in;
    // The blank before the zone letters goes with them, so no space is left at the end. The t in
    // the quoted 'at' is text and stays.
    const std::pair<const char*, const char*> times[] = {{"h:mm:ss AP t", "h:mm:ss AP"},
                                                         {"HH:mm:ss t", "HH:mm:ss"},
                                                         {"HH:mm:ss", "HH:mm:ss"},
                                                         {"'at' HH:mm tttt", "'at' HH:mm"}};
    for (const auto& [in, out] : times)
        EXPECT_EQ(qv::exchange::timeFormatWithoutZone(in), out) << in;
    qv::exchange::DateTimeText text(QLocale(QLocale::German, QLocale::Germany));
    // A time of midnight is left out and only the date is written; any other time is written with
    // its seconds, even when they are zero.
    EXPECT_EQ(text.text(at(2026, 3, 2)), "02.03.2026");
    EXPECT_EQ(text.text(at(2026, 3, 2, 9, 5)), "02.03.2026 09:05:00");
}

// Stored times are wall-clock times: a time the local zone skips in spring is still written as stored.
TEST(ExportFormats, StoredTimesAreWrittenAsTheyStandInAnyTimeZone) {
    const QByteArray saved = qgetenv("TZ");
    // qgetenv gives an empty value both for an unset variable and for an empty one, so whether it
    // was set is remembered apart.
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library must be told to read TZ again, here and after the old value is put back.
    tzset();
    qv::exchange::DateTimeText text(QLocale(QLocale::German, QLocale::Germany));
    // In Berlin the clock goes from 2:00 to 3:00 on this night, so 2:30 does not exist. A
    // conversion through local time would move it.
    EXPECT_EQ(text.text(at(2026, 3, 29, 2, 30)), "29.03.2026 02:30:00");
    // On this night the hour from 2:00 to 3:00 comes twice, so 2:30 is ambiguous but must still be
    // written once and unchanged.
    EXPECT_EQ(text.text(at(2026, 10, 25, 2, 30)), "25.10.2026 02:30:00");
    had ? qputenv("TZ", saved) : qunsetenv("TZ");
    tzset();
}

// Rows of a database file, by title, with the columns the copy rules speak of.
QMap<QString, QVariantMap> rowsByTitle(const QString& path) {
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Shared);
    qv::db::Query q(c, "SELECT * FROM Calendar ORDER BY ID");
    QMap<QString, QVariantMap> out;
    while (q.next()) {
        QVariantMap row;
        for (int i = 0; i < q.columnCount(); ++i)
            row.insert(q.columnName(i), q.value(i));
        // Exceptions bear the title of their series, so their RecurrenceIndex is added to the key,
        // as in series#2. Under the bare title they would overwrite the series in the map.
        out.insert(row.value("Title").toString() +
                       (row.value("OwnerID").toInt() ? "#" + row.value("RecurrenceIndex").toString() : ""),
                   row);
    }
    return out;
}

TEST_F(ExportTest, ADatabaseCopyTakesEveryEntryByTheCopyRules) {
    addRow({{"Title", "one time"},
            {"B_Date", at(2020, 1, 1, 9)},
            {"Priority", 5},
            {"HasAttachment", "Y"},
            {"Description", note("kept")},
            {"Category", "Work"}});
    const qint64 series = addRow({{"Title", "series"},
                                  {"B_Date", at(2024, 5, 6, 9)},
                                  {"End_Date", at(2024, 5, 6, 10)},
                                  {"Repeat", "11"},
                                  {"Count_Val", 1},
                                  {"HasException", "Y"},
                                  {"Priority", 5}});
    // The two exceptions differ in type and priority, and the second is also moved from 9:00 to
    // 11:00, so a value taken from the series instead of the exception would show.
    addRow({{"OwnerID", series},
            {"Type", "3"},
            {"RecurrenceIndex", 2},
            {"Title", "series"},
            {"Priority", 5},
            {"B_Date", at(2024, 5, 8, 9)},
            {"End_Date", at(2024, 5, 8, 10)}});
    addRow({{"OwnerID", series},
            {"Type", "4"},
            {"RecurrenceIndex", 4},
            {"Title", "series"},
            {"Priority", 1},
            {"B_Date", at(2024, 5, 10, 11)},
            {"End_Date", at(2024, 5, 10, 12)}});
    // This series says it has no exceptions although the next row is one. The copy goes by the
    // mark and leaves that row out.
    const qint64 unmarked = addRow({{"Title", "unmarked"},
                                    {"B_Date", at(2024, 5, 6, 9)},
                                    {"Repeat", "11"},
                                    {"Count_Val", 1},
                                    {"HasException", "N"}});
    addRow({{"OwnerID", unmarked}, {"Type", "3"}, {"RecurrenceIndex", 1}, {"Title", "unmarked"}});

    const QString target = env->root() + "/copy.qvd";
    int maximum = -1, steps = 0;
    ASSERT_TRUE(qv::exchange::exportToDatabase(
        db->ADOConnection1, *module, qv::programPath("Templates/bases.tdb"), target, false, [&](int m) { maximum = m; },
        [&](int) { ++steps; }));
    // The maximum counts the six rows of the calendar, but only five are copied and reported as
    // steps, because the exception of the unmarked series is passed over.
    EXPECT_EQ(maximum, 6);
    EXPECT_EQ(steps, 5);
    const auto rows = rowsByTitle(target);
    ASSERT_EQ(rows.size(), 5) << rows.keys().join(", ").toStdString();
    const QVariantMap one = rows["one time"];
    // Entries and series get priority 2 in place of their stored 5, while the exceptions below
    // keep their own 5 and 1.
    EXPECT_EQ(one["Priority"].toInt(), 2);
    // The attachment mark and the category are reset in the copy, whatever the calendar holds.
    EXPECT_EQ(one["HasAttachment"].toString(), "N");
    EXPECT_EQ(one["Category"].toString(), "");
    EXPECT_TRUE(one["End_Date"].isNull());
    EXPECT_EQ(one["Description"].toByteArray(), note("kept"));
    const QVariantMap master = rows["series"];
    EXPECT_EQ(master["Priority"].toInt(), 2);
    for (const char* key : {"series#2", "series#4"}) {
        SCOPED_TRACE(key);
        // The owner is compared with the ID the series has in the copy, not with the one in the
        // calendar.
        EXPECT_EQ(rows[key]["OwnerID"].toLongLong(), master["ID"].toLongLong());
    }
    EXPECT_EQ(rows["series#2"]["Priority"].toInt(), 5);
    EXPECT_EQ(rows["series#4"]["Priority"].toInt(), 1);
    EXPECT_EQ(rows["series#4"]["Type"].toString(), "4");
    EXPECT_DOUBLE_EQ(rows["series#4"]["B_Date"].toDouble(), at(2024, 5, 10, 11));
    EXPECT_TRUE(rows.contains("unmarked"));
    // The copy's temporary files begin with a dot, so hidden files have to be listed to notice one
    // left behind.
    EXPECT_TRUE(QDir(env->root()).entryList({".export-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ExportTest, ADatabaseCopyKeepsEveryValuesStoredTypeAndBytesInEitherFormat) {
    const int rows = qv::test::insertRichEntries(db->ADOConnection1);
    for (const bool drevant : {false, true}) {
        SCOPED_TRACE(drevant ? "dvt" : "qvd");
        const QString target = env->root() + (drevant ? "/copy.dvt" : "/copy.qvd");
        // The template and the flag for the format go together, so both change with the loop.
        ASSERT_TRUE(qv::exchange::exportToDatabase(
            db->ADOConnection1, *module, qv::programPath(drevant ? "Templates/dv_bases.tdb" : "Templates/bases.tdb"),
            target, drevant));
        qv::db::Connection copy;
        copy.open(target, qv::db::OpenMode::Shared);
        // Masters get the priority the copy gives them; the rest comes over as it is stored.
        const QStringList columns =
            qv::test::calendarColumnsBut(copy, {"ID", "OwnerID", "Priority", "HasAttachment", "Category"});
        const auto expected = qv::test::storedRows(db->ADOConnection1, columns);
        // Checked before the contents, so that two equally incomplete lists cannot pass as equal.
        ASSERT_EQ(int(expected.size()), rows);
        EXPECT_EQ(qv::test::storedRows(copy, columns), expected);
        // OwnerID is not among the compared columns, so the link between the series and its
        // exceptions is checked here.
        EXPECT_EQ(qv::test::exceptionsOf(copy, QStringLiteral("Wöchentlich ☕")), 2);
    }
}

TEST_F(ExportTest, AFailedDatabaseCopyLeavesTheTargetAsItWas) {
    addRow({{"Title", "entry"}, {"B_Date", at(2024, 5, 6, 9)}});
    const QString target = env->root() + "/existing.qvd";
    {
        // The old content is not even a database, so nothing but leaving the file alone can keep
        // these bytes.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's old file");
    }
    // A template whose Calendar table lacks most columns: the copy fails half way.
    const QString broken = env->root() + "/broken.tdb";
    {
        QFile::copy(qv::programPath("Templates/export.tdb"), broken);
        qv::db::Connection c;
        c.open(broken, qv::db::OpenMode::Exclusive);
        // With only ID and Title the table is found, but the other columns have nowhere to go and
        // the copy throws.
        c.exec("CREATE TABLE Calendar (ID INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT)");
    }
    EXPECT_THROW(qv::exchange::exportToDatabase(db->ADOConnection1, *module, broken, target, false), std::exception);
    EXPECT_EQ(readBytes(target), QByteArray("the user's old file"));
    EXPECT_TRUE(QDir(env->root()).entryList({".export-*"}, QDir::Files | QDir::Hidden).isEmpty());
    // The module's connection must be closed on the way out of the exception too, or it would
    // still hold the file when the next copy begins.
    EXPECT_FALSE(module->ADOConnectionDVT.isConnected());
}

TEST_F(ExportTest, ATargetHeldByAnotherConnectionIsNotReplaced) {
    const QString target = env->root() + "/held.qvd";
    ASSERT_TRUE(QFile::copy(qv::programPath("Templates/bases.tdb"), target));
    const QByteArray before = readBytes(target);
    qv::db::Connection holder;
    // The exclusive hold makes the copy return false with a message, where a broken template makes
    // it throw.
    holder.open(target, qv::db::OpenMode::Exclusive);
    EXPECT_FALSE(qv::exchange::exportToDatabase(db->ADOConnection1, *module, qv::programPath("Templates/bases.tdb"),
                                                target, false));
    EXPECT_EQ(messages(), QStringList{"Database is already opened by another user."});
    // The hold is given up first so that the file can be read freely for the comparison.
    holder.close();
    EXPECT_EQ(readBytes(target), before);
}

TEST_F(ExportTest, CancellingTheDrevantPasswordEndsTheCopyWithoutAFile) {
    addRow({{"Title", "entry"}, {"B_Date", at(2024, 5, 6, 9)}});
    // A Drevant template with a password: the prompt comes, and the recorder cancels it.
    const QString templ = env->root() + "/dv_locked.tdb";
    {
        // The file is created empty and closed again at the end of this statement. SQLite takes an
        // empty file for an empty database, so ATTACH finds something to open.
        QFile(templ).open(QIODevice::WriteOnly);
        qv::db::Connection plain;
        plain.open(qv::programPath("Templates/dv_bases.tdb"), qv::db::OpenMode::Shared);
        qv::db::Query attach(plain, "ATTACH DATABASE ? AS locked KEY ?");
        attach.bindText(1, templ);
        attach.bindText(2, "secret");
        attach.exec();
        // Copies the tables and rows of the plain template into the attached file, which is
        // encrypted with the key given to ATTACH.
        qv::db::Query(plain, "SELECT sqlcipher_export('locked')").exec();
        // Detaching lets go of the new template before the export opens it.
        plain.exec("DETACH DATABASE locked");
    }
    const QString target = env->root() + "/copy.dvt";
    EXPECT_FALSE(qv::exchange::exportToDatabase(db->ADOConnection1, *module, templ, target, true));
    // One prompt only: cancelling ends the copy and does not ask again.
    EXPECT_EQ(dialogs->count(qv::DialogKind::Dialog), 1);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(env->root()).entryList({".export-*"}, QDir::Files | QDir::Hidden).isEmpty());

    // With the password typed, the copy is made and keeps the template's password.
    dialogs->answerNext([](const qv::DialogRequest& r) {
        // The recorder hands over the prompt itself, so the password is put into its field before
        // the dialog counts as accepted.
        static_cast<TPasswordFrm*>(r.dialog)->findChild<QLineEdit*>()->setText("secret");
        return qv::DialogAnswer::code(QDialog::Accepted);
    });
    ASSERT_TRUE(qv::exchange::exportToDatabase(db->ADOConnection1, *module, templ, target, true));
    qv::db::Connection c;
    // Opening the copy with the template's password and reading a row shows that the key came over
    // along with the data.
    c.open(target, qv::db::OpenMode::Shared, "secret");
    qv::db::Query q(c, "SELECT Title FROM Calendar");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.textValue(0), "entry");
}

} // namespace
