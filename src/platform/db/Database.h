#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qv::db {

// Help contexts that callers tell database errors apart by.
inline constexpr int kHelpContextInUse = 5003045;       // the file is held by someone else
inline constexpr int kHelpContextBadPassword = 5003031; // wrong or missing password

// What lies behind a database error, as far as it decides what the user is told.
enum class FailureCause {
    InUse,       // another connection holds the file's lock
    DiskFull,    // no room for the file or its journal to grow
    TempFull,    // no room for the temporary files a read needs
    ReadOnly,    // the file or its folder cannot be written
    Missing,     // the file or its folder is gone
    InputOutput, // the disk failed to read or write
    Damaged,     // pages or their links are broken
    NotDatabase, // no database of ours: another format, or encrypted with another key
    Other,       // a refused value or a fault of the program: nothing the user can mend
};

// What a failing call did with its file, as far as it decides the cause: only a write can fill a disk.
enum class Access {
    Write,         // it may have written the file or its journal
    Read,          // it only read, with SQLite's temporary files in memory
    ReadTempFiles, // it only read, with SQLite's temporary files on disk
};

class DbError : public std::runtime_error {
public:
    DbError(const QString& message, int helpContext = 0, int code = 0);
    // A failure of the connection to path; systemErrno is the system's error behind it, 0 when none.
    DbError(const QString& message, int helpContext, int code, int systemErrno, const QString& path,
            Access access = Access::Write);
    int helpContext() const { return m_helpContext; }
    int code() const { return m_code; }
    int systemErrno() const { return m_systemErrno; }
    // The file the failing connection had open; empty when it was none.
    const QString& path() const { return m_path; }
    QString message() const { return QString::fromUtf8(what()); }
    FailureCause cause() const;

private:
    int m_helpContext;
    int m_code;
    int m_systemErrno = 0;
    QString m_path;
    Access m_access = Access::Write;
};

enum class OpenMode { Shared, Exclusive };

// The most an exclusive connection keeps of its journal after a commit: a few saves' worth, far
// below a copy of the whole calendar.
inline constexpr qint64 kJournalSizeLimit = qint64(1) << 20;

// Whether a connection of this process has the file open. Such a file must not be opened and
// closed outside SQLite: on Linux the close drops every lock the process holds on it.
bool heldByThisProcess(const QString& path);

class Query;
class CachedQuery;

// One connection to a database file. Exclusive opens hold a write lock on the file until close(),
// so any other connection (this process included) fails with kHelpContextInUse.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Hands an open connection over (one opened on another thread, say); other is left closed.
    // No query of either may be alive.
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;

    // Throws DbError. An empty password opens a plain file; otherwise the file is encrypted with it.
    // The file must exist; nothing is created.
    void open(const QString& path, OpenMode mode, const QString& password = {});
    void close();
    bool isConnected() const { return m_db != nullptr; }
    OpenMode mode() const { return m_mode; }
    QString path() const { return m_path; }
    // The connection in force, as text: data source and share mode (never the password).
    QString connectionString() const;
    // Opens again with the path and mode of the last open (files without a password only).
    void reopen();

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Runs statements without parameters (schema, pragmas). Values always go through Query.
    void exec(const QString& sql);
    qint64 lastInsertId() const;
    // The bytes of one blob, read straight into the result: a row's read would have SQLite hold a copy
    // of its own as well. Nothing when the row has no such value or it is no blob.
    std::optional<QByteArray> readBlob(const QString& table, const QString& column, qint64 rowid);
    // Gives back the cache's pages that nothing holds, after a large read that will not come again.
    void releaseMemory();
    sqlite3* handle() const { return m_db; }
    // A statement kept prepared until the connection closes, for a read repeated often. It is
    // reset when the returned lease ends, so no read stays open between uses. Not reentrant for
    // the same text.
    CachedQuery cachedQuery(const QString& sql);

    // Raises a DbError for the connection's last failure with the given result code. onlyRead: the
    // failing call could not write: it reads, and began outside a transaction, with nothing of this
    // connection's waiting to be written.
    [[noreturn]] void fail(int code, const QString& what = {}, bool onlyRead = false) const;

private:
    void dropCachedQueries();
    void dropStaleJournal();

    sqlite3* m_db = nullptr;
    // The file's identity while it counts as held (see heldByThisProcess).
    bool m_held = false;
    unsigned long long m_fileDev = 0;
    unsigned long long m_fileIno = 0;
    std::vector<std::pair<QString, std::unique_ptr<Query>>> m_cached;
    OpenMode m_mode = OpenMode::Shared;
    QString m_path;
    QString m_lastPath;
    OpenMode m_lastMode = OpenMode::Shared;
};

// The type a column value is stored with.
enum class ValueType { Null, Integer, Real, Text, Blob };

// A prepared statement with bound parameters.
//
// Each column's stored type is read before any access to its value and kept for the row: asking
// SQLite for a blob's text converts the value in place, and a later read would then see lossy text.
class Query {
public:
    Query(Connection& connection, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Parameters count from 1, as in SQL.
    void bind(int index, const QVariant& value);
    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString& value);
    void bindBlob(int index, const QByteArray& value);
    // Binds a column of another query's current row with its stored type and bytes.
    void bindColumn(int index, const Query& source, int column);
    // Steps once: true while a row is there.
    bool next();
    // Runs a statement to its end.
    void exec();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString& name) const;
    ValueType type(int column) const;
    bool isNull(int column) const;
    // NULL, or text or a blob of no bytes; a number is never empty. Converts nothing.
    bool isEmpty(int column) const;
    qint64 intValue(int column) const;
    double doubleValue(int column) const;
    QString textValue(int column) const;
    // The column's UTF-8 bytes, valid until the next step; compares short codes without a copy.
    QByteArrayView utf8View(int column) const;
    QByteArray blobValue(int column) const;
    // The value with its stored type: qint64, double, QString, QByteArray, or a null QVariant.
    QVariant value(int column) const;

private:
    int storedType(int column) const;

    Connection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_readOnly = false; // the statement changes nothing
    // The current row's column types as SQLite codes; -1 until first read.
    mutable std::vector<signed char> m_types;
    // Large blobs bound where they lie, held until the statement is reset.
    std::vector<QByteArray> m_boundBlobs;
};

// A statement of Connection::cachedQuery, reset when this ends.
class CachedQuery {
public:
    explicit CachedQuery(Query& query) : m_query(&query) {}
    ~CachedQuery();
    CachedQuery(const CachedQuery&) = delete;
    CachedQuery& operator=(const CachedQuery&) = delete;
    Query& operator*() const { return *m_query; }
    Query* operator->() const { return m_query; }

private:
    Query* m_query;
};

// Begins a transaction; rolls back on every way out unless commit() ran.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    Connection& m_connection;
    bool m_open = true;
};

// The SQLCipher version in use; empty when the engine linked in is not SQLCipher.
QString cipherVersion(Connection& connection);

} // namespace qv::db
