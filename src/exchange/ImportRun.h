#pragma once

#include "exchange/ImportRules.h"
#include "platform/db/Database.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

class QTextDocument;

namespace qv::exchange {

struct ImportCounts {
    int done = 0;
    int failed = 0;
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
// Errors (a file that cannot be read, a refused write) roll everything back and are thrown as
// DbError; nothing of the run stays then.
// Dates are read as the locale writes them.
ImportCounts importTextFile(qv::db::Connection& target, const QString& path, QChar separator,
                            const ImportMapping& mapping, const QString& untitled, const ImportProgress& progress,
                            const QLocale& locale = QLocale());

// Copies the entries of another database's Calendar table: each master row, and the exception
// rows of a series, which then point at the series' new ID. One transaction, as above.
ImportCounts importDatabase(qv::db::Connection& target, qv::db::Connection& source, const QString& untitled,
                            const ImportProgress& progress);

} // namespace qv::exchange
