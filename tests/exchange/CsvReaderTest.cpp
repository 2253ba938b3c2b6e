// Reading delimited text files: fields, header names, records, line breaks and encodings.
#include "exchange/CsvReader.h"

#include <QBuffer>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using qv::exchange::CsvReader;
using qv::exchange::ReadCsvField;

namespace {

// Every field of the first line (and the lines a quoted field takes), as the reader sees them.
QStringList fieldsOf(const QStringList& lines, QChar separator = QLatin1Char(','), int* lastLine = nullptr) {
    QStringList out;
    int index = 0;
    QString line = lines.value(0);
    while (!line.isEmpty())
        out << ReadCsvField(line, separator, lines, index);
    if (lastLine)
        *lastLine = index;
    return out;
}

struct Records {
    QStringList columns;
    QList<QStringList> rows;
    bool columnsCut = false;
    bool recordCut = false;
};

Records readAll(const QByteArray& bytes, QChar separator = QLatin1Char(','), CsvReader::Limits limits = {}) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(&buffer, separator, limits);
    Records r;
    if (!reader.readHeader())
        return r;
    r.columns = reader.columns();
    QStringList fields;
    while (reader.readRecord(fields))
        r.rows << fields;
    r.columnsCut = reader.columnsCut();
    r.recordCut = reader.recordCut();
    return r;
}

TEST(CsvField, QuotingFollowsTheFileRules) {
    struct Case {
        const char* what;
        QStringList lines;
        QStringList fields;
        int lastLine;
    };
    const Case cases[] = {
        {"separator inside quotes", {R"("a,b",c)"}, {"a,b", "c"}, 0},
        {"doubled quotes", {R"("He said ""hi""",x)"}, {R"(He said "hi")", "x"}, 0},
        {"empty quoted field", {R"("",x)"}, {"", "x"}, 0},
        {"quotes inside an unquoted field stay", {R"(ab"c,d)"}, {"ab\"c", "d"}, 0},
        {"a field over two lines", {R"("first)", R"(second",x)"}, {"first\r\nsecond", "x"}, 1},
        {"empty lines inside a field", {R"("a)", "", R"(b",x)"}, {"a\r\n\r\nb", "x"}, 2},
        {"the opening mark ends the line", {"\"", R"(a",b)"}, {"\r\na", "b"}, 1},
        {"never closed", {R"("abc)"}, {"abc\r\n"}, 0},
        // The mark after ab is followed by a blank: it is dropped and the field goes on until an even
        // count of marks meets a separator.
        {"a mark before a blank does not close", {R"("ab" ,c)", R"(x"y",z)"}, {"ab ,c\r\nxy", "z"}, 1},
    };
    for (const Case& c : cases) {
        int last = -1;
        EXPECT_EQ(fieldsOf(c.lines, QLatin1Char(','), &last), c.fields) << c.what;
        EXPECT_EQ(last, c.lastLine) << c.what;
    }
    EXPECT_EQ(fieldsOf({"a;\"b;c\";d"}, QLatin1Char(';')), (QStringList{"a", "b;c", "d"}));
    EXPECT_EQ(fieldsOf({"a\tb c\t\"d\""}, QLatin1Char('\t')), (QStringList{"a", "b c", "d"}));
}

TEST(CsvHeader, NamesAreUniqueAndNeverBlank) {
    struct Case {
        const char* header;
        QStringList columns;
    };
    const Case cases[] = {
        {"Date,Date,,", {"Date", "Date1", "Field"}}, {",", {"Field"}},
        {" Title ,\t", {" Title ", "Field"}},        {"Name,NAME,name1", {"Name", "NAME1", "name11"}},
        {"\"two\nlines\",x", {"two", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAll(QByteArray(c.header) + "\n").columns, c.columns) << c.header;
}

TEST(CsvRecords, ShortLongAndEmptyLines) {
    const Records r = readAll("A,B,C\n1,2\n1,2,3,4,5\n\n\"x\ny\",z\nlast,,\n");
    ASSERT_EQ(r.rows.size(), 5);
    EXPECT_EQ(r.rows[0], (QStringList{"1", "2"})); // C has no value
    EXPECT_EQ(r.rows[1], (QStringList{"1", "2", "3"}));
    EXPECT_EQ(r.rows[2], QStringList());
    EXPECT_EQ(r.rows[3], (QStringList{"x\r\ny", "z"}));
    EXPECT_EQ(r.rows[4], (QStringList{"last", ""})); // the last separator reaches no field
    EXPECT_TRUE(readAll("").columns.isEmpty());
    EXPECT_TRUE(readAll("A,B").rows.isEmpty());
}

// A bounded reader keeps the first columns and the head of a long line or record, and still finds
// the records after it where an unbounded one does.
TEST(CsvRecords, BoundsCutColumnsAndLongRecordsButKeepTheRecordsAfterThem) {
    const CsvReader::Limits limits{3, 10};
    const QString longLine(100000, QLatin1Char('x'));
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList columns;
        QList<QStringList> rows;
        bool columnsCut, recordCut;
    };
    const Case cases[] = {
        {"within", "A,B,C\n1,2,3\n", {"A", "B", "C"}, {{"1", "2", "3"}}, false, false},
        {"more columns", "A,B,C,D,E\n1,2,3,4\n", {"A", "B", "C"}, {{"1", "2", "3"}}, true, false},
        // A quoted name past the bound still takes its lines with it.
        {"quoted column over lines", "A,B,C,\"D\nE\"\n1\n", {"A", "B", "C"}, {{"1"}}, true, false},
        {"long line", "A\n" + longLine.toLatin1() + "\nnext\n", {"A"}, {{"xxxxxxxxxx"}, {"next"}}, false, true},
        {"long line at the end", "A\n" + longLine.toLatin1(), {"A"}, {{"xxxxxxxxxx"}}, false, true},
        // The bound counts the line's separators too.
        {"long record", "A,B\n123456,7890123\nnext\n", {"A", "B"}, {{"123456", "789"}, {"next"}}, false, true},
        // A quoted field over many lines is cut, and its lines are used up all the same.
        {"long quoted field",
         "A,B\n\"a\nb\nc\nd\ne\nf\",z\nnext\n",
         {"A", "B"},
         {{"a\r\nb\r\nc\r\nd", ""}, {"next"}},
         false,
         true},
        {"long header", "ABCDEFGHIJKLMNOP\n1\n", {"ABCDEFGHIJ"}, {{"1"}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Records r = readAll(c.bytes, QLatin1Char(','), limits);
        EXPECT_EQ(r.columns, c.columns);
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_EQ(r.columnsCut, c.columnsCut);
        EXPECT_EQ(r.recordCut, c.recordCut);
        // Unbounded, the same file has the same number of records.
        EXPECT_EQ(readAll(c.bytes).rows.size(), c.rows.size());
    }
    // In UTF-16 the bound counts characters too.
    QStringEncoder le(QStringEncoder::Utf16LE);
    const QByteArray wide = QByteArray("\xFF\xFE") + QByteArray(le(QStringLiteral("A\r\n") + longLine + "\r\nnext"));
    const Records r = readAll(wide, QLatin1Char(','), limits);
    EXPECT_EQ(r.rows, (QList<QStringList>{{"xxxxxxxxxx"}, {"next"}}));
}

TEST(CsvRecords, EveryLineBreakEndsALine) {
    for (const char* text : {"T\r\na\r\nb\r\n", "T\ra\rb\r", "T\na\nb\n", "T\na\r\nb", "T\ra\nb"}) {
        const Records r = readAll(text);
        EXPECT_EQ(r.rows, (QList<QStringList>{{"a"}, {"b"}})) << QByteArray(text).toPercentEncoding().constData();
    }
    // Blank lines in between stay rows of their own.
    EXPECT_EQ(readAll("T\r\n\r\nb\r\n").rows, (QList<QStringList>{{}, {"b"}}));
}

TEST(CsvRecords, TheByteOrderMarkChoosesTheEncoding) {
    const QString text = QStringLiteral("Titel,Notiz\r\nGrüße,日本\r\n");
    const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    const QByteArray utf16le = QByteArray("\xFF\xFE") + QByteArray(le(text));
    const QByteArray utf16be = QByteArray("\xFE\xFF") + QByteArray(be(text));
    for (const QByteArray& bytes : {utf8, utf16le, utf16be}) {
        const Records r = readAll(bytes);
        EXPECT_EQ(r.columns, (QStringList{"Titel", "Notiz"}));
        EXPECT_EQ(r.rows, (QList<QStringList>{{QStringLiteral("Grüße"), QStringLiteral("日本")}}));
    }
}

// UTF-16 code units as they stand, each pair or not, after the byte-order mark.
QByteArray utf16(std::u16string_view units, bool bigEndian = false) {
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const char16_t u : units) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

bool damagedBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(&buffer, QLatin1Char(','));
    QStringList fields;
    // Damaged is read as nothing at all.
    return reader.damaged() && !reader.readHeader() && !reader.readRecord(fields);
}

// A file whose mark names an encoding its text breaks was cut or mangled: read as nothing, as one of
// an odd length is, rather than with replacement marks in its entries.
TEST(CsvRecords, TextThatBreaksTheEncodingItsMarkNamesIsDamaged) {
    // Padding that ends the first read (64 KiB after the mark) right inside a pair or a sequence.
    const std::u16string pad16(32 * 1024 - 4, u'x');
    const std::string pad8(64 * 1024 - 6, 'x');
    struct Case {
        const char* what;
        QByteArray bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"a pair", utf16(u"T\r\na\xD83D\xDE00z\r\n"), false},
        {"a pair, big-endian", utf16(u"T\r\na\xD83D\xDE00z\r\n", true), false},
        {"a lone high surrogate",
         utf16(u"T\r\na\xD800"
               u"z\r\n"),
         true},
        {"a lone low surrogate, big-endian",
         utf16(u"T\r\na\xDC00"
               u"z\r\n",
               true),
         true},
        {"two highs", utf16(u"T\r\na\xD800\xD800\xDC00\r\n"), true},
        {"a high surrogate last", utf16(u"T\r\na\r\n\xD83D"), true},
        {"a pair across two reads", utf16(u"T\r\n" + pad16 + u"\xD83D\xDE00\r\n"), false},
        {"a lone high at the end of a read",
         utf16(u"T\r\n" + pad16 +
               u"\xD83D"
               u"z\r\n"),
         true},
        {"an odd length", utf16(u"T\r\na\r\n") + "A", true},
        {"UTF-8 with a stray byte",
         QByteArray("\xEF\xBB\xBFT\r\na\xFF"
                    "b\r\n"),
         true},
        {"UTF-8 cut in a sequence", QByteArray("\xEF\xBB\xBFT\r\na\xF0\x9F\x98"), true},
        {"UTF-8 with a sequence across two reads",
         QByteArray("\xEF\xBB\xBFT\r\n") + QByteArray::fromStdString(pad8) + "\xF0\x9F\x98\x80\r\n", false},
        // Without a mark the text is the locale's, as it always was: nothing to break.
        {"no mark",
         QByteArray("T\r\na\xFF"
                    "b\r\n"),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(damagedBytes(c.bytes), c.damaged) << c.what;
}

TEST(CsvRecords, LinesAcrossTheReadChunksAndComingBackByOffset) {
    // A CR LF split between two reads must stay one break, in both code-unit widths.
    for (int unit : {1, 2}) {
        // The CR is the last code unit of the first chunk (64 KiB after the mark).
        const QString longField(64 * 1024 / unit - 4, QLatin1Char('x'));
        const QString text = QStringLiteral("T\r\n") + longField + QStringLiteral("\r\nsecond\r\nthird");
        QByteArray bytes;
        if (unit == 1) {
            bytes = text.toUtf8();
        } else {
            QStringEncoder le(QStringEncoder::Utf16LE);
            bytes = QByteArray("\xFF\xFE") + QByteArray(le(text));
        }
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        CsvReader reader(&buffer, QLatin1Char(','));
        ASSERT_TRUE(reader.readHeader());
        QStringList fields;
        QList<qint64> offsets;
        QList<QStringList> rows;
        qint64 offset = 0;
        while (reader.readRecord(fields, &offset)) {
            offsets << offset;
            rows << fields;
        }
        ASSERT_EQ(rows.size(), 3) << unit;
        EXPECT_EQ(rows[0].value(0).size(), longField.size());
        EXPECT_EQ(rows[1], QStringList{"second"});
        // Any record read again from its offset.
        for (int i : {2, 0, 1}) {
            ASSERT_TRUE(reader.seek(offsets[i]));
            ASSERT_TRUE(reader.readRecord(fields));
            EXPECT_EQ(fields, rows[i]) << unit << " " << i;
        }
    }
}

} // namespace
