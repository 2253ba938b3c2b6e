#include "exchange/ImportRun.h"

#include "exchange/CsvReader.h"
#include "platform/core/DateSerial.h"
#include "platform/richtext/NoteStream.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace qv::exchange {

namespace {

// Every column a text row sets; the rest keep the table's defaults.
const QString kInsertText = QStringLiteral(
    "INSERT INTO Calendar (HasAttachment, Title, B_Date, End_Date, All_Day, Priority, Completion, Description, "
    "Remind, Remind_Check, Remind_Before, Remind_Before_Val, Alarm_Action, Play_Sound, Repeat, Repeat_Count, "
    "Per_Date, Per_Type, Count_Val, Day_M, Month_Y, W_NUM, DOW, Week_Days, DismissDate, Modified) "
    "VALUES ('N', ?, ?, ?, ?, 2, ?, ?, ?, 'N', 15, 0, 0, 'N', '0', 0, NULL, '0', 0, 0, 0, 0, 0, '', NULL, ?)");

// The columns a database row copies, and how.
enum class Copy { Text, Integer, Date, Field };
struct CopiedColumn {
    const char* name;
    Copy copy;
};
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
    {"Day_M", Copy::Integer},
    {"Month_Y", Copy::Integer},
    {"W_NUM", Copy::Integer},
    {"DOW", Copy::Integer},
    {"B_Date", Copy::Date},
    {"End_Date", Copy::Date},
    {"Per_Date", Copy::Date},
    {"Modified", Copy::Date},
    {"Alarm_Tasks", Copy::Field},
    {"Description", Copy::Field},
};

// Copies one foreign row into the open database with the owner given; returns the new ID.
class DatabaseRowCopier {
public:
    DatabaseRowCopier(qv::db::Connection& target, const qv::db::Query& source, const QString& untitled)
        : m_target(target), m_untitled(untitled) {
        QStringList names{QStringLiteral("OwnerID"),  QStringLiteral("HasAttachment"), QStringLiteral("Title"),
                          QStringLiteral("Priority"), QStringLiteral("Completion"),    QStringLiteral("Remind_Check")};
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

    qint64 copy(const qv::db::Query& row, qint64 owner) {
        qv::db::Query& q = *m_insert;
        q.reset();
        q.bindInt(1, owner);
        q.bindText(2, QStringLiteral("N"));
        // Values go across with their stored type and bytes; a note is a blob that text would ruin.
        if (row.isEmpty(m_title))
            q.bindText(3, m_untitled);
        else
            q.bindColumn(3, row, m_title);
        q.bindInt(4, 2);
        q.bindInt(5, row.intValue(m_completion) == 100 ? 100 : 0);
        q.bindText(6, QStringLiteral("N"));
        int index = 7;
        for (std::size_t i = 0; i < std::size(kCopied); ++i, ++index) {
            const int column = m_columns[i];
            switch (kCopied[i].copy) {
            case Copy::Text:
                if (row.isNull(column))
                    q.bindText(index, QString(QLatin1String("")));
                else
                    q.bindColumn(index, row, column);
                break;
            case Copy::Integer:
                if (row.isNull(column))
                    q.bindInt(index, 0);
                else
                    q.bindColumn(index, row, column);
                break;
            case Copy::Date:
                if (row.isEmpty(column))
                    q.bindNull(index);
                else
                    q.bindColumn(index, row, column);
                break;
            case Copy::Field:
                if (QByteArrayView(kCopied[i].name) == "Description" && row.isEmpty(column))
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
    int m_title = 0;
    int m_completion = 0;
    std::vector<int> m_columns;
    std::unique_ptr<qv::db::Query> m_insert;
};

} // namespace

QByteArray noteFromLines(QTextDocument& document, const QStringList& lines) {
    document.clear();
    QTextCursor cursor(&document);
    QTextCharFormat text;
    text.setFontFamilies({QStringLiteral("MS Sans Serif")});
    text.setFontPointSize(8);
    for (qsizetype i = 0; i < lines.size(); ++i) {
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
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Characters the document treats as structure rather than text.
bool plainLine(const QString& line) {
    for (QChar c : line) {
        const char16_t u = c.unicode();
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
    const QByteArray one = noteFromLines(*m_document, {QStringLiteral("a")});
    const QByteArray two = noteFromLines(*m_document, {QStringLiteral("a"), QStringLiteral("a")});
    const QByteArray withEmpty = noteFromLines(*m_document, {QStringLiteral("a"), QString()});
    QByteArray textA;
    appendU32(textA, 1);
    textA.append('a');
    const qsizetype blockLength = two.size() - one.size();
    const qsizetype textEnd = one.lastIndexOf(textA) + textA.size();
    if (blockLength <= 0 || textEnd < blockLength)
        return;
    m_tail = one.mid(textEnd);
    m_head = one.left(textEnd - blockLength);
    const QByteArray block = one.mid(textEnd - blockLength, blockLength);
    const qsizetype emptyStart = m_head.size() + blockLength;
    const qsizetype emptyLength = withEmpty.size() - emptyStart - m_tail.size() - 4;
    if (emptyLength <= 0)
        return;
    m_blockStart = withEmpty.mid(emptyStart, emptyLength);
    const qsizetype formatStart = m_blockStart.size() + 4;
    m_textFormat = block.mid(formatStart, block.size() - formatStart - textA.size());
    // Trusted only when it gives exactly what the document path gives.
    const QList<QStringList> samples{{QStringLiteral("a")},
                                     {QString(), QStringLiteral("z")},
                                     {QStringLiteral("x"), QString(), QStringLiteral("Grüße 日本 😀")},
                                     {QStringLiteral("  tab\there ")}};
    m_ready = true;
    for (const QStringList& lines : samples)
        if (note(lines) != noteFromLines(*m_document, lines))
            m_ready = false;
}

PlainNoteWriter::~PlainNoteWriter() = default;

QByteArray PlainNoteWriter::note(const QStringList& lines) {
    bool fast = m_ready;
    for (const QString& line : lines)
        fast = fast && plainLine(line);
    if (!fast)
        return noteFromLines(*m_document, lines);
    QByteArray out = m_head;
    for (const QString& line : lines) {
        out += m_blockStart;
        if (line.isEmpty()) {
            appendU32(out, 0);
            continue;
        }
        appendU32(out, 1);
        out += m_textFormat;
        const QByteArray utf8 = line.toUtf8();
        appendU32(out, quint32(utf8.size()));
        out += utf8;
    }
    out += m_tail;
    return out;
}

TextEntryWriter::TextEntryWriter(qv::db::Connection& connection, const QString& untitled)
    : m_connection(connection), m_insert(connection, kInsertText), m_untitled(untitled),
      m_now(qv::toDateSerial(QDateTime::currentDateTime())) {}

TextEntryWriter::~TextEntryWriter() = default;

qint64 TextEntryWriter::write(const ImportedEntry& entry) {
    m_insert.reset();
    m_insert.bindText(1, entry.title.isEmpty() ? m_untitled : entry.title);
    m_insert.bindDouble(2, entry.start);
    m_insert.bindDouble(3, entry.finish);
    m_insert.bindText(4, entry.allDay ? QStringLiteral("Y") : QStringLiteral("N"));
    m_insert.bindInt(5, entry.completion);
    if (entry.descriptionLines.isEmpty())
        m_insert.bindNull(6);
    else
        m_insert.bindBlob(6, m_notes.note(entry.descriptionLines));
    m_insert.bindDouble(7, entry.start);
    m_insert.bindDouble(8, m_now);
    m_insert.exec();
    return m_connection.lastInsertId();
}

ImportCounts importTextFile(qv::db::Connection& target, const QString& path, QChar separator,
                            const ImportMapping& mapping, const QString& untitled, const ImportProgress& progress,
                            const QLocale& locale) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw qv::db::DbError(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + file.errorString());
    CsvReader reader(&file, separator, CsvReader::Limits{kMaxCsvColumns, -1});
    ImportCounts counts;
    qv::db::Transaction transaction(target);
    TextEntryWriter writer(target, untitled);
    const DateTextReader dates(locale);
    if (reader.readHeader()) {
        QStringList fields;
        int row = 0;
        while (reader.readRecord(fields)) {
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
    if (reader.failed())
        throw qv::db::DbError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
    transaction.commit();
    return counts;
}

ImportCounts importDatabase(qv::db::Connection& target, qv::db::Connection& source, const QString& untitled,
                            const ImportProgress& progress) {
    ImportCounts counts;
    qv::db::Transaction transaction(target);
    qv::db::Query masters(source, QStringLiteral("SELECT * FROM Calendar WHERE OwnerID = 0 ORDER BY ID"));
    qv::db::Query exceptions(source, QStringLiteral("SELECT * FROM Calendar WHERE OwnerID = ? ORDER BY ID"));
    std::unique_ptr<DatabaseRowCopier> copier;
    int id = -1, repeat = -1, hasException = -1;
    while (masters.next()) {
        if (!copier) {
            copier = std::make_unique<DatabaseRowCopier>(target, masters, untitled);
            id = masters.columnIndex(QStringLiteral("ID"));
            repeat = masters.columnIndex(QStringLiteral("Repeat"));
            hasException = masters.columnIndex(QStringLiteral("HasException"));
        }
        const qint64 newId = copier->copy(masters, 0);
        ++counts.done;
        if (progress)
            progress(-1, false);
        if (masters.textValue(repeat) == QLatin1String("0") || masters.textValue(hasException) != QLatin1String("Y"))
            continue;
        exceptions.reset();
        exceptions.bindInt(1, masters.intValue(id));
        while (exceptions.next()) {
            copier->copy(exceptions, newId);
            ++counts.done;
            if (progress)
                progress(-1, false);
        }
    }
    transaction.commit();
    return counts;
}

} // namespace qv::exchange
