#pragma once

#include "exchange/ImportRules.h"
#include "platform/db/Database.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

class QTextDocument;

namespace qv::exchange {

struct ImportCounts {
    int done = 0;
    int failed = 0;
    bool cancelled = false; // stopped on request and rolled back: nothing of the run stays
};

// A source that cannot be imported at all, and why.
class ImportRefused : public std::runtime_error {
public:
    enum class Reason {
        EmptyFile,       // a database without any table, as a file of no bytes opens
        NoCalendarTable, // a database without the table of entries
        MissingColumns,  // the table lacks columns the copy reads
        Unreadable,      // the text file cannot be opened or read to its end
        Damaged,         // the text file is cut or mangled (UTF-16 of an odd number of bytes)
    };
    ImportRefused(Reason reason, const QString& path, const QString& detail, const QStringList& columns = {});
    Reason reason() const { return m_reason; }
    const QString& path() const { return m_path; }
    // The missing columns, for MissingColumns.
    const QStringList& columns() const { return m_columns; }

private:
    Reason m_reason;
    QString m_path;
    QStringList m_columns;
};

// The note stream of a description: one plain paragraph per line.
QByteArray noteFromLines(QTextDocument& document, const QStringList& lines);

// The same notes, made fast for many rows.
class PlainNoteWriter {
public:
    PlainNoteWriter();
    ~PlainNoteWriter();
    QByteArray note(const QStringList& lines);

private:
    std::unique_ptr<QTextDocument> m_document;
    QByteArray m_head, m_blockStart, m_textFormat, m_tail;
    bool m_ready = false;
};

// Appends entries made from text rows to the Calendar table through one prepared statement.
class TextEntryWriter {
public:
    TextEntryWriter(qv::db::Connection& connection, const QString& untitled);
    ~TextEntryWriter();
    // Writes the entry (an empty title becomes the untitled text) and returns the new row's ID.
    qint64 write(const ImportedEntry& entry);

private:
    qv::db::Connection& m_connection;
    qv::db::Query m_insert;
    QString m_untitled;
    PlainNoteWriter m_notes;
    double m_now; // Modified of every row of one run
};

// Called after each row with its index and whether it failed; the database run passes -1.
using ImportProgress = std::function<void(int row, bool failed)>;

// Imports every record of a delimited text file into the Calendar table in one transaction.
// Errors roll everything back and are thrown: ImportRefused for a file that cannot be read, DbError
// for a refused write; nothing of the run stays then. Setting stop ends the run before its next
// row, rolled back, with counts.cancelled set.
// Dates are read as the locale writes them.
ImportCounts importTextFile(qv::db::Connection& target, const QString& path, QChar separator,
                            const ImportMapping& mapping, const QString& untitled, const ImportProgress& progress,
                            const QLocale& locale = QLocale(), const std::atomic<bool>* stop = nullptr);

// Throws ImportRefused when another database has no Calendar table the copy can read.
void checkImportSource(qv::db::Connection& source);

// Copies the entries of another database's Calendar table: each master row, and the exception
// rows of a series, which then point at the series' new ID. Each value is converted to its
// column's type (dates written as text are read as the locale writes them); a row holding a value
// that does not convert, or a recurrence number out of range, is not written and counts as failed,
// and so do the exception rows of a series that failed. One transaction, refusals and stop as above.
ImportCounts importDatabase(qv::db::Connection& target, qv::db::Connection& source, const QString& untitled,
                            const ImportProgress& progress, const QLocale& locale = QLocale(),
                            const std::atomic<bool>* stop = nullptr);

} // namespace qv::exchange
