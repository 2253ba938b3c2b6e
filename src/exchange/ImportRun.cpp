/*
 * Imports calendar entries into the open database from a delimited text file or from another
 * database. Text records are built into entries and written by one prepared insert, with their
 * descriptions turned into note bytes; database rows are converted column by column and keep the
 * link between a series and its exceptions. A row that cannot be converted is counted as failed
 * and passed over, while an unusable source raises ImportRefused. Each run is one transaction, so
 * a stop rolls everything back and reports zero counts.
 */
#include "exchange/ImportRun.h"

#include "exchange/CsvReader.h"
#include "platform/core/DateSerial.h"
#include "platform/richtext/NoteStream.h"
#include "store/CalendarLayout.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <limits>
#include <optional>

namespace qv::exchange {

// The exception text joins path and detail, while the reason, path and columns are also kept
// apart, so a handler need not parse the message.
ImportRefused::ImportRefused(Reason reason, const QString& path, const QString& detail, const QStringList& columns)
    : std::runtime_error((path + QStringLiteral(": ") + detail).toStdString()), m_reason(reason), m_path(path),
      m_columns(columns) {}

namespace {

// Every column a text row sets; the rest keep the table's defaults.
const QString kInsertText = QStringLiteral(
    "INSERT INTO Calendar (HasAttachment, Title, B_Date, End_Date, All_Day, Priority, Completion, Description, "
    "Remind, Remind_Check, Remind_Before, Remind_Before_Val, Alarm_Action, Play_Sound, Repeat, Repeat_Count, "
    "Per_Date, Per_Type, Count_Val, Day_M, Month_Y, W_NUM, DOW, Week_Days, DismissDate, Modified) "
    "VALUES ('N', ?, ?, ?, ?, 2, ?, ?, ?, 'N', 15, 0, 0, 'N', '0', 0, NULL, '0', 0, 0, 0, 0, 0, '', NULL, ?)");

// The columns a database row copies, and how; whole numbers outside [low, high] are refused.
enum class Copy { Text, Integer, Date, Field };
// The range is tested for Copy::Integer alone, and by default spans the signed 32-bit numbers.
struct CopiedColumn {
    const char* name;
    Copy copy;
    qint64 low = std::numeric_limits<qint32>::min();
    qint64 high = std::numeric_limits<qint32>::max();
};
// This table drives the column list of the insert, the lookup in the source, the binding order and
// the check for missing columns. An entry added here therefore takes part in all four.
const CopiedColumn kCopied[] = {
    {"Type", Copy::Text},
    {"HasException", Copy::Text},
    {"All_Day", Copy::Text},
    {"Play_Sound", Copy::Text},
    {"Sound_File", Copy::Text},
    {"Repeat", Copy::Text},
    {"Per_Type", Copy::Text},
    {"Week_Days", Copy::Text},
    {"Remind_Before", Copy::Integer},
    {"Remind_Before_Val", Copy::Integer},
    {"Alarm_Action", Copy::Integer},
    {"RecurrenceIndex", Copy::Integer},
    {"Repeat_Count", Copy::Integer},
    {"Count_Val", Copy::Integer},
    // A recurrence reads these as a day of the month, a month, the week of the month (5 the last)
    // and a weekday (1 Sunday); 0 where the pattern has none.
    {"Day_M", Copy::Integer, 0, 31},
    {"Month_Y", Copy::Integer, 0, 12},
    {"W_NUM", Copy::Integer, 0, 5},
    {"DOW", Copy::Integer, 0, 7},
    {"B_Date", Copy::Date},
    {"End_Date", Copy::Date},
    {"Per_Date", Copy::Date},
    {"Modified", Copy::Date},
    {"Alarm_Tasks", Copy::Field},
    {"Description", Copy::Field},
};

// Read besides the copied columns.
const char* const kAlsoRead[] = {"ID", "OwnerID", "Title", "Completion"};

// Date serials of 1 Jan 0001 to 31 Dec 9999, and the "no date" mark below them.
constexpr double kFirstDate = -693593.0;
// This bound is exclusive, so that times during 31 Dec 9999, such as 2958465.75, still pass.
constexpr double kAfterLastDate = 2958466.0;
constexpr double kNoDate = -700000.0;

std::optional<qint64> integerOf(const qv::db::Query& row, int column) {
    switch (row.type(column)) {
    case qv::db::ValueType::Null:
        return 0;
    case qv::db::ValueType::Integer:
        return row.intValue(column);
    case qv::db::ValueType::Real: {
        const double d = row.doubleValue(column);
        // Up to 9e15, just under 2^53, a double holds whole numbers exactly, so the cast loses
        // nothing. NaN and infinity are turned away first.
        if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) > 9e15)
            return std::nullopt;
        return qint64(d);
    }
    case qv::db::ValueType::Text: {
        const QString text = row.textValue(column).trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    case qv::db::ValueType::Blob:
        break;
    }
    return std::nullopt;
}

// A date serial, or nothing for an empty value; false when the value is no date.
bool dateOf(const qv::db::Query& row, int column, const DateTextReader& dates, std::optional<double>* out) {
    *out = std::nullopt;
    // Success with nothing in out means "no date given", which the copier stores as NULL; only a
    // false result fails the row.
    if (row.isEmpty(column))
        return true;
    switch (row.type(column)) {
    case qv::db::ValueType::Integer:
    case qv::db::ValueType::Real: {
        const double d = row.doubleValue(column);
        const bool isDate = d >= kFirstDate && d < kAfterLastDate;
        // Truncation lets the mark carry a fraction: -700000.25 still means no date. The value is
        // passed on as it stands.
        const bool noDate = std::trunc(d) == kNoDate;
        if (!isDate && !noDate)
            return false;
        *out = d;
        return true;
    }
    case qv::db::ValueType::Text:
        *out = dates.read(row.textValue(column));
        // Text that the locale's orders cannot read fails the row instead of silently losing its
        // date.
        return out->has_value();
    case qv::db::ValueType::Null:
    case qv::db::ValueType::Blob:
        break;
    }
    return false;
}

// Binds the value as text: numbers in their text form, a blob only when it is UTF-8 text.
bool bindAsText(qv::db::Query& q, int index, const qv::db::Query& row, int column) {
    switch (row.type(column)) {
    case qv::db::ValueType::Null:
        // Null becomes an empty text, not a database NULL.
        q.bindText(index, QString(QLatin1String("")));
        return true;
    case qv::db::ValueType::Text:
        q.bindColumn(index, row, column);
        return true;
    case qv::db::ValueType::Integer:
    case qv::db::ValueType::Real:
        q.bindText(index, row.textValue(column));
        return true;
    case qv::db::ValueType::Blob: {
        // Stateless decoding makes a sequence cut off at the end an error instead of keeping it
        // for a next call. Assigning to a QString is what runs the decoder, so hasError has to be
        // asked afterwards.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(row.blobValue(column));
        if (utf8.hasError())
            return false;
        q.bindText(index, text);
        return true;
    }
    }
    return false;
}

// Copies one foreign row into the open database with the owner given.
class DatabaseRowCopier {
public:
    DatabaseRowCopier(qv::db::Connection& target, const qv::db::Query& source, const QString& untitled,
                      const DateTextReader& dates)
        : m_target(target), m_untitled(untitled), m_dates(dates) {
        // These six come first and are bound by hand as parameters 1 to 6 in copy; the columns of
        // kCopied follow from 7. A change to this list must be matched there.
        QStringList names{QStringLiteral("OwnerID"),  QStringLiteral("HasAttachment"), QStringLiteral("Title"),
                          QStringLiteral("Priority"), QStringLiteral("Completion"),    QStringLiteral("Remind_Check")};
        // Positions are looked up once and reused for each row, so every query passed to copy must
        // return its columns in the same order as source. importDatabase meets this by using
        // SELECT * on the same table for both of its queries.
        m_title = source.columnIndex(QStringLiteral("Title"));
        m_completion = source.columnIndex(QStringLiteral("Completion"));
        for (const CopiedColumn& c : kCopied) {
            names << QString::fromLatin1(c.name);
            m_columns.push_back(source.columnIndex(QString::fromLatin1(c.name)));
        }
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        m_insert = std::make_unique<qv::db::Query>(target, QStringLiteral("INSERT INTO Calendar (") + names.join(',') +
                                                               QStringLiteral(") VALUES (") + marks.join(',') +
                                                               QLatin1Char(')'));
    }

    // The new row's ID; nothing, and nothing written, when a value does not convert.
    std::optional<qint64> copy(const qv::db::Query& row, qint64 owner) {
        qv::db::Query& q = *m_insert;
        // The statement is reused. A row that fails midway leaves some parameters bound, but each
        // one is bound again before the next exec, so nothing carries over into another row.
        q.reset();
        q.bindInt(1, owner);
        q.bindText(2, QStringLiteral("N"));
        // Values go across with their stored type and bytes where the column takes them; a note is
        // a blob that text would ruin.
        if (row.isEmpty(m_title))
            q.bindText(3, m_untitled);
        else if (!bindAsText(q, 3, row, m_title))
            return std::nullopt;
        q.bindInt(4, 2);
        const std::optional<qint64> completion = integerOf(row, m_completion);
        // Only exactly 100 counts as done. Other numbers, and values that are no number, become 0
        // without failing the row, unlike the integers further down.
        q.bindInt(5, completion == 100 ? 100 : 0);
        q.bindText(6, QStringLiteral("N"));
        int index = 7;
        for (std::size_t i = 0; i < std::size(kCopied); ++i, ++index) {
            const CopiedColumn& c = kCopied[i];
            const int column = m_columns[i];
            switch (c.copy) {
            case Copy::Text:
                if (!bindAsText(q, index, row, column))
                    return std::nullopt;
                break;
            case Copy::Integer: {
                const std::optional<qint64> v = integerOf(row, column);
                // One value out of range rejects the entire row: a Day_M of 32 fails, while a null
                // one reads as 0 and passes.
                if (!v || *v < c.low || *v > c.high)
                    return std::nullopt;
                q.bindInt(index, *v);
                break;
            }
            case Copy::Date: {
                std::optional<double> date;
                if (!dateOf(row, column, m_dates, &date))
                    return std::nullopt;
                if (date)
                    q.bindDouble(index, *date);
                else
                    q.bindNull(index);
                break;
            }
            case Copy::Field:
                // An empty Description is stored as NULL, but a null Alarm_Tasks as empty text.
                // What remains is passed on in its stored form, without conversion.
                if (QByteArrayView(c.name) == "Description" && row.isEmpty(column))
                    q.bindNull(index);
                else if (row.isNull(column))
                    q.bindText(index, QString(QLatin1String("")));
                else
                    q.bindColumn(index, row, column);
                break;
            }
        }
        q.exec();
        return m_target.lastInsertId();
    }

private:
    qv::db::Connection& m_target;
    QString m_untitled;
    // Held by reference like the connection, so the reader must outlive the copier.
    const DateTextReader& m_dates;
    int m_title = 0;
    int m_completion = 0;
    // Source positions, index for index with kCopied.
    std::vector<int> m_columns;
    std::unique_ptr<qv::db::Query> m_insert;
};

bool stopped(const std::atomic<bool>* stop) {
    // A null pointer means the run cannot be stopped. Relaxed order is enough because the flag
    // announces no other data.
    return stop && stop->load(std::memory_order_relaxed);
}

} // namespace

QByteArray noteFromLines(QTextDocument& document, const QStringList& lines) {
    // Clearing first lets one document serve many notes.
    document.clear();
    QTextCursor cursor(&document);
    QTextCharFormat text;
    text.setFontFamilies({QStringLiteral("MS Sans Serif")});
    text.setFontPointSize(8);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A cleared document already has one block, so the first line fills that one and only
        // later lines insert their own. Setting the block's character format gives an empty first
        // line the same font as the rest.
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), text);
        else
            cursor.setBlockCharFormat(text);
        cursor.insertText(lines.at(i), text);
    }
    return qv::rt::writeNoteStream(&document);
}

namespace {

void appendU32(QByteArray& out, quint32 v) {
    // Lowest byte first on every machine: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Characters the document treats as structure rather than text.
bool plainLine(const QString& line) {
    for (QChar c : line) {
        const char16_t u = c.unicode();
        // U+2028 and U+2029 separate lines and paragraphs, U+FFFC stands for an embedded object,
        // and U+FDD0 and U+FDD1 mark the bounds of frames in a QTextDocument. Ordinary line breaks
        // are not tested, as splitTextLines leaves none in an entry's lines.
        if (u == 0 || u == 0x2028 || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1)
            return false;
    }
    return true;
}

} // namespace

// A note of plain paragraphs is the same bytes around each line's text every time: the pieces are
// learnt once from the document path, checked against it, and then joined per row, which is many
// times faster than building a document for each imported row.
PlainNoteWriter::PlainNoteWriter() : m_document(std::make_unique<QTextDocument>()) {
    // The three samples differ by one paragraph each, so their lengths show where the parts lie.
    // Suppose they take 100, 130 and 120 bytes: a text paragraph is 30 long and an empty one 20.
    const QByteArray one = noteFromLines(*m_document, {QStringLiteral("a")});
    const QByteArray two = noteFromLines(*m_document, {QStringLiteral("a"), QStringLiteral("a")});
    const QByteArray withEmpty = noteFromLines(*m_document, {QStringLiteral("a"), QString()});
    QByteArray textA;
    appendU32(textA, 1);
    textA.append('a');
    const qsizetype blockLength = two.size() - one.size();
    // The text ends with its length, 1, and the letter, five bytes in all. The last match is
    // taken, as the same bytes could occur earlier. If it ends at 90 of 100, the tail is 10 bytes,
    // the paragraph runs from 60 to 90 and the head is the first 60.
    const qsizetype textEnd = one.lastIndexOf(textA) + textA.size();
    if (blockLength <= 0 || textEnd < blockLength)
        return;
    m_tail = one.mid(textEnd);
    m_head = one.left(textEnd - blockLength);
    const QByteArray block = one.mid(textEnd - blockLength, blockLength);
    const qsizetype emptyStart = m_head.size() + blockLength;
    // The 4 bytes are the count that closes an empty paragraph. With the same numbers, 120 - 90 -
    // 10 - 4 leaves 16 bytes that start each paragraph.
    const qsizetype emptyLength = withEmpty.size() - emptyStart - m_tail.size() - 4;
    if (emptyLength <= 0)
        return;
    m_blockStart = withEmpty.mid(emptyStart, emptyLength);
    const qsizetype formatStart = m_blockStart.size() + 4;
    // What lies between the count and the text: from byte 20 of the 30, less the five of the text,
    // which leaves 5.
    m_textFormat = block.mid(formatStart, block.size() - formatStart - textA.size());
    // Trusted only when it gives exactly what the document path gives.
    const QList<QStringList> samples{{QStringLiteral("a")},
                                     {QString(), QStringLiteral("z")},
                                     {QStringLiteral("x"), QString(), QStringLiteral("Grüße 日本 😀")},
                                     {QStringLiteral("  tab\there ")}};
    // This has to be set before the comparison, because note takes the joined path only when it is
    // true; otherwise the document path would be compared with itself. One mismatch clears it for
    // good.
    m_ready = true;
    for (const QStringList& lines : samples)
        if (note(lines) != noteFromLines(*m_document, lines))
            m_ready = false;
}

PlainNoteWriter::~PlainNoteWriter() = default;

QByteArray PlainNoteWriter::note(const QStringList& lines) {
    // A single line with a structural character sends the whole note through the document.
    bool fast = m_ready;
    for (const QString& line : lines)
        fast = fast && plainLine(line);
    if (!fast)
        return noteFromLines(*m_document, lines);
    QByteArray out = m_head;
    for (const QString& line : lines) {
        out += m_blockStart;
        if (line.isEmpty()) {
            // A count of 0 ends an empty paragraph; no format or text follows.
            appendU32(out, 0);
            continue;
        }
        appendU32(out, 1);
        out += m_textFormat;
        const QByteArray utf8 = line.toUtf8();
        // The length is in UTF-8 bytes, not characters: "ü" counts as 2.
        appendU32(out, quint32(utf8.size()));
        out += utf8;
    }
    out += m_tail;
    return out;
}

// The time is taken once, so all rows of a run share the same Modified value.
TextEntryWriter::TextEntryWriter(qv::db::Connection& connection, const QString& untitled)
    : m_connection(connection), m_insert(connection, kInsertText), m_untitled(untitled),
      m_now(qv::toDateSerial(QDateTime::currentDateTime())) {}

TextEntryWriter::~TextEntryWriter() = default;

qint64 TextEntryWriter::write(const ImportedEntry& entry) {
    // The numbers below follow the question marks in kInsertText from left to right, so the two
    // must change together.
    m_insert.reset();
    m_insert.bindText(1, entry.title.isEmpty() ? m_untitled : entry.title);
    m_insert.bindDouble(2, entry.start);
    m_insert.bindDouble(3, entry.finish);
    m_insert.bindText(4, entry.allDay ? QStringLiteral("Y") : QStringLiteral("N"));
    m_insert.bindInt(5, entry.completion);
    // No lines means NULL, not a note without paragraphs.
    if (entry.descriptionLines.isEmpty())
        m_insert.bindNull(6);
    else
        m_insert.bindBlob(6, m_notes.note(entry.descriptionLines));
    // Remind gets the start as well, though the insert sets Remind_Check to 'N'.
    m_insert.bindDouble(7, entry.start);
    m_insert.bindDouble(8, m_now);
    m_insert.exec();
    return m_connection.lastInsertId();
}

ImportCounts importTextFile(qv::db::Connection& target, const QString& path, QChar separator,
                            const ImportMapping& mapping, const QString& untitled, const ImportProgress& progress,
                            const QLocale& locale, const std::atomic<bool>* stop) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportRefused(ImportRefused::Reason::Unreadable, path, file.errorString());
    CsvReader reader(&file, separator, CsvReader::Limits{kMaxCsvColumns, -1});
    // Checked before the transaction opens, so a damaged file is refused with the target
    // untouched.
    if (reader.damaged())
        throw ImportRefused(ImportRefused::Reason::Damaged, path,
                            QStringLiteral("text that breaks the encoding its byte-order mark names"));
    ImportCounts counts;
    qv::db::Transaction transaction(target);
    TextEntryWriter writer(target, untitled);
    const DateTextReader dates(locale);
    // The header record is consumed here and is neither imported nor counted; row 0 in the
    // progress calls is the first record after it.
    if (reader.readHeader()) {
        QStringList fields;
        int row = 0;
        while (!stopped(stop) && reader.readRecord(fields)) {
            const ImportedEntry entry = buildImportedEntry(fields, mapping, dates);
            if (entry.failed)
                ++counts.failed;
            else {
                writer.write(entry);
                ++counts.done;
            }
            if (progress)
                progress(row, entry.failed);
            ++row;
        }
    }
    // Asked again after the loop, so a stop that arrives during the last record still discards the
    // run.
    if (stopped(stop)) {
        transaction.rollback();
        return ImportCounts{0, 0, true};
    }
    // A read error ends the loop just as the end of the file does. It must be told apart before
    // the commit, or a partly read file would be kept as a complete import.
    if (reader.failed())
        throw ImportRefused(ImportRefused::Reason::Unreadable, path, file.errorString());
    transaction.commit();
    return counts;
}

// Goes from the widest cause to the narrowest, so the reason given is the first that applies: no
// tables at all, no Calendar, then missing columns, which are named.
void checkImportSource(qv::db::Connection& source) {
    const QString path = source.path();
    {
        // A file of no bytes opens as a database without a table.
        qv::db::Query tables(source, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (!tables.next() || tables.intValue(0) == 0)
            throw ImportRefused(ImportRefused::Reason::EmptyFile, path, QStringLiteral("no tables"));
    }
    // Only presence counts: the copy converts each value to the column's kind itself.
    QStringList read;
    for (const char* name : kAlsoRead)
        read << QString::fromLatin1(name);
    for (const CopiedColumn& c : kCopied)
        read << QString::fromLatin1(c.name);
    const store::CalendarLayout layout = store::readCalendarLayout(source, read);
    if (!layout.table)
        throw ImportRefused(ImportRefused::Reason::NoCalendarTable, path, QStringLiteral("no table Calendar"));
    const QStringList& missing = layout.missing;
    if (!missing.isEmpty())
        throw ImportRefused(ImportRefused::Reason::MissingColumns, path,
                            QStringLiteral("Calendar lacks ") + missing.join(QStringLiteral(", ")), missing);
}

ImportCounts importDatabase(qv::db::Connection& target, qv::db::Connection& source, const QString& untitled,
                            const ImportProgress& progress, const QLocale& locale, const std::atomic<bool>* stop) {
    // Comes first because the queries and the copier below look up these columns by name.
    checkImportSource(source);
    ImportCounts counts;
    const DateTextReader dates(locale);
    qv::db::Transaction transaction(target);
    // Rows with owner 0 stand on their own; the others are reached only through the row that owns
    // them.
    qv::db::Query masters(source, QStringLiteral("SELECT * FROM Calendar WHERE OwnerID = 0 ORDER BY ID"));
    qv::db::Query exceptions(source, QStringLiteral("SELECT * FROM Calendar WHERE OwnerID = ? ORDER BY ID"));
    std::unique_ptr<DatabaseRowCopier> copier;
    int id = -1, repeat = -1, hasException = -1;
    auto counted = [&](bool copied) {
        // Rows and their exceptions are counted alike. Progress gets -1, as no row number is kept
        // here.
        ++(copied ? counts.done : counts.failed);
        if (progress)
            progress(-1, !copied);
    };
    while (!stopped(stop) && masters.next()) {
        if (!copier) {
            copier = std::make_unique<DatabaseRowCopier>(target, masters, untitled, dates);
            id = masters.columnIndex(QStringLiteral("ID"));
            repeat = masters.columnIndex(QStringLiteral("Repeat"));
            hasException = masters.columnIndex(QStringLiteral("HasException"));
        }
        const std::optional<qint64> newId = copier->copy(masters, 0);
        counted(newId.has_value());
        // Only a repeating row marked "Y" has its exceptions fetched.
        if (masters.textValue(repeat) == QLatin1String("0") || masters.textValue(hasException) != QLatin1String("Y"))
            continue;
        exceptions.reset();
        // The search uses the ID in the source, while the copies get the ID just assigned: if
        // series 7 is stored as 52, rows owned by 7 are written with owner 52. When the series
        // itself failed, its exceptions are still walked, so that each is counted as failed.
        exceptions.bindInt(1, masters.intValue(id));
        // Without their series the changed and deleted occurrences would belong to nothing.
        while (!stopped(stop) && exceptions.next())
            counted(newId && copier->copy(exceptions, *newId));
    }
    if (stopped(stop)) {
        transaction.rollback();
        return ImportCounts{0, 0, true};
    }
    transaction.commit();
    return counts;
}

} // namespace qv::exchange
