#include "platform/db/Database.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>

namespace qv::db {

namespace {

Q_LOGGING_CATEGORY(lcDb, "qv.db")

const char kPlainHeader[] = "SQLite format 3";

// The files this process's connections have open, by device and inode. Closing any descriptor of
// a file drops every POSIX lock the process holds on it, SQLite's included, so nothing may open
// and close one of these outside SQLite while a connection has it.
struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

std::mutex g_heldMutex;
std::map<FileId, int> g_held;

bool fileId(const QString& path, FileId& id) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// Reads the file's first bytes through SQLite's own descriptor, so no lock is lost.
QByteArray headerThrough(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return {};
    QByteArray head(16, '\0');
    if (file->pMethods->xRead(file, head.data(), head.size(), 0) != SQLITE_OK)
        return {};
    return head;
}

// An encrypted file has no plain header: NOTADB on it means a wrong or missing key, not a damaged file.
bool looksEncrypted(sqlite3* db, const QString& path) {
    QByteArray head = headerThrough(db);
    if (head.isEmpty() && !heldByThisProcess(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        head = f.read(16);
    }
    return head.size() == 16 && !head.startsWith(kPlainHeader);
}

int helpContextFor(int code, sqlite3* db, const QString& path) {
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kHelpContextInUse;
    case SQLITE_NOTADB:
        return looksEncrypted(db, path) ? kHelpContextBadPassword : 0;
    default:
        return 0;
    }
}

// Whether the connection keeps SQLite's temporary tables and sorts in files: the build's default
// unless a pragma changed it, within what the build allows.
bool tempFilesOnDisk(sqlite3* db) {
    if (sqlite3_compileoption_used("TEMP_STORE=0"))
        return true;
    if (sqlite3_compileoption_used("TEMP_STORE=3"))
        return false;
    int chosen = 0; // 0 the default, 1 files, 2 memory
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA temp_store", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        chosen = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (chosen != 0)
        return chosen == 1;
    return !sqlite3_compileoption_used("TEMP_STORE=2");
}

// Connections may be opened on more than one thread.
std::atomic<bool> g_cipherChecked{false};

} // namespace

bool heldByThisProcess(const QString& path) {
    FileId id{};
    if (!fileId(path, id))
        return false;
    std::lock_guard lock(g_heldMutex);
    return g_held.count(id) != 0;
}

DbError::DbError(const QString& message, int helpContext, int code)
    : std::runtime_error(message.toStdString()), m_helpContext(helpContext), m_code(code) {}

DbError::DbError(const QString& message, int helpContext, int code, int systemErrno, const QString& path, Access access)
    : std::runtime_error(message.toStdString()), m_helpContext(helpContext), m_code(code), m_systemErrno(systemErrno),
      m_path(path), m_access(access) {}

FailureCause DbError::cause() const {
    // The system's error is read only for the codes SQLite keeps it for: it may be a stale one.
    // A read that had no room wrote only its temporary files.
    const FailureCause full = m_access == Access::ReadTempFiles ? FailureCause::TempFull : FailureCause::DiskFull;
    auto bySystemError = [this, full] {
        switch (m_systemErrno) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return full;
        case EROFS:
        case EACCES:
        case EPERM:
            return FailureCause::ReadOnly;
        case ENOENT:
        case ENOTDIR:
            return FailureCause::Missing;
        default:
            return FailureCause::InputOutput;
        }
    };
    switch (m_code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FailureCause::InUse;
    case SQLITE_FULL:
        // SQLite says the same of a page number past any a file may have, which only a damaged page
        // holds: with no temporary file to fill, a read that reports it met one.
        return m_access == Access::Read ? FailureCause::Damaged : full;
    case SQLITE_READONLY:
        // Moved: the name no longer leads to the file the connection writes.
        return m_code == SQLITE_READONLY_DBMOVED ? FailureCause::Missing : FailureCause::ReadOnly;
    case SQLITE_PERM:
        return FailureCause::ReadOnly;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return bySystemError();
    case SQLITE_CORRUPT:
        return FailureCause::Damaged;
    case SQLITE_NOTADB:
        return FailureCause::NotDatabase;
    default:
        return m_helpContext == kHelpContextInUse ? FailureCause::InUse : FailureCause::Other;
    }
}

Connection::~Connection() {
    close();
}

Connection::Connection(Connection&& other) noexcept {
    *this = std::move(other);
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        // Its statements name the other connection object; the new owner prepares its own.
        other.dropCachedQueries();
        m_db = std::exchange(other.m_db, nullptr);
        m_held = std::exchange(other.m_held, false);
        m_fileDev = other.m_fileDev;
        m_fileIno = other.m_fileIno;
        m_mode = other.m_mode;
        m_path = std::move(other.m_path);
        m_lastPath = std::move(other.m_lastPath);
        m_lastMode = other.m_lastMode;
    }
    return *this;
}

void Connection::fail(int code, const QString& what, bool onlyRead) const {
    QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    if (!what.isEmpty())
        text = what + QStringLiteral(": ") + text;
    // The system's error tells a full disk from a broken one behind the same I/O error code; taken
    // first, before anything else reaches the file.
    const int systemErrno = m_db ? sqlite3_system_errno(m_db) : 0;
    Access access = Access::Write;
    if (onlyRead && m_db) {
        // Asked only where the room decides the cause: the question is a statement of its own.
        const int primary = code & 0xFF;
        const bool room = primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
        access = room && tempFilesOnDisk(m_db) ? Access::ReadTempFiles : Access::Read;
    }
    throw DbError(text, helpContextFor(code, m_db, m_path), code, systemErrno, m_path, access);
}

void Connection::open(const QString& path, OpenMode mode, const QString& password) {
    close();
    m_path = path;
    m_mode = mode;
    m_lastPath = path;
    m_lastMode = mode;
    sqlite3* db = nullptr;
    // A connection serves one thread at a time (a read on a thread of its own hands it over whole),
    // so SQLite's lock around every call, a column's value included, buys nothing.
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    m_db = db;
    if (rc == SQLITE_OK) {
        FileId id{};
        if (fileId(path, id)) {
            std::lock_guard lock(g_heldMutex);
            ++g_held[id];
            m_held = true;
            m_fileDev = id.dev;
            m_fileIno = id.ino;
        }
    }
    auto bail = [&](int code, const QString& what) {
        try {
            fail(code, what);
        } catch (...) {
            close();
            throw;
        }
    };
    if (rc != SQLITE_OK)
        bail(rc, QStringLiteral("Cannot open ") + path);
    sqlite3_extended_result_codes(m_db, 1);
    if (!password.isEmpty()) {
        QByteArray key = password.toUtf8();
        const int krc = sqlite3_key(m_db, key.constData(), key.size());
        key.fill('\0');
        if (krc != SQLITE_OK)
            bail(krc, {});
    }
    if (!g_cipherChecked) {
        // Plain SQLite linked instead of SQLCipher would ignore keys and write clear files.
        if (cipherVersion(*this).isEmpty()) {
            close();
            throw DbError(QStringLiteral("The database engine is not SQLCipher; refusing to work."));
        }
        g_cipherChecked = true;
    }
    try {
        if (QFileInfo::exists(path + QStringLiteral("-journal")))
            dropStaleJournal();
        if (mode == OpenMode::Exclusive) {
            exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
            // This locking mode keeps the journal after each commit. A save's small journal stays, so
            // the next save does not grow it again; what a large change leaves is cut to this.
            exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(kJournalSizeLimit));
        }
        {
            // Reading the schema proves the key and finds a holder of an exclusive lock.
            Query probe(*this, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            probe.next();
        }
        if (mode == OpenMode::Exclusive) {
            // A write transaction takes the exclusive lock, which this locking mode keeps until close.
            exec(QStringLiteral("BEGIN EXCLUSIVE"));
            exec(QStringLiteral("COMMIT"));
        }
    } catch (...) {
        close();
        throw;
    }
}

void Connection::dropStaleJournal() {
    // A journal left by a process that ended without closing. A hot one must be rolled back by
    // SQLite, never removed by hand; an exclusive connection that writes nothing would otherwise
    // keep even a spent one forever. Leaving PERSIST for DELETE makes SQLite take its locks, roll
    // back what is hot and delete the file itself.
    qCInfo(lcDb).noquote() << "Found a journal beside" << m_path << "left by an earlier process; recovering";
    exec(QStringLiteral("PRAGMA journal_mode=PERSIST"));
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    if (QFileInfo::exists(m_path + QStringLiteral("-journal")))
        qCWarning(lcDb).noquote() << "The journal beside" << m_path << "stays: another process holds the file";
}

void Connection::dropCachedQueries() {
    m_cached.clear();
}

void Connection::close() {
    // Statements left alive would keep the closed file open behind the connection's back.
    dropCachedQueries();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (m_held) {
        m_held = false;
        std::lock_guard lock(g_heldMutex);
        const auto it = g_held.find(FileId{static_cast<dev_t>(m_fileDev), static_cast<ino_t>(m_fileIno)});
        if (it != g_held.end() && --it->second == 0)
            g_held.erase(it);
    }
}

QString Connection::connectionString() const {
    if (!m_db)
        return {};
    return QStringLiteral("Data Source=") + m_path +
           (m_mode == OpenMode::Exclusive ? QStringLiteral(";Mode=Share Deny Read|Share Deny Write;")
                                          : QStringLiteral(";Mode=Share Deny None;"));
}

void Connection::reopen() {
    open(m_lastPath, m_lastMode);
}

void Connection::beginTransaction() {
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::commit() {
    exec(QStringLiteral("COMMIT"));
}

void Connection::rollback() {
    if (inTransaction())
        exec(QStringLiteral("ROLLBACK"));
}

bool Connection::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

void Connection::exec(const QString& sql) {
    if (!m_db)
        throw DbError(QStringLiteral("The database is not open."));
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

namespace {

// A large blob (a photo in a note) is read into fresh memory. Faulted in 4 KiB at a time, a 35 MB one
// cost some 9000 page faults, more than the read itself; in huge pages where the system offers them
// on request it takes a few dozen.
void preferHugePages(QByteArray& bytes) {
    constexpr quintptr huge = 2 * 1024 * 1024;
    if (bytes.size() < qsizetype(4 * huge))
        return;
    const auto from = (reinterpret_cast<quintptr>(bytes.data()) + huge - 1) & ~(huge - 1);
    const auto to = (reinterpret_cast<quintptr>(bytes.data()) + quintptr(bytes.size())) & ~(huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // a hint: a refusal changes nothing
}

} // namespace

std::optional<QByteArray> Connection::readBlob(const QString& table, const QString& column, qint64 rowid) {
    if (!m_db)
        throw DbError(QStringLiteral("The database is not open."));
    const bool onlyRead = sqlite3_get_autocommit(m_db);
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(m_db, "main", table.toUtf8().constData(), column.toUtf8().constData(), rowid, 0, &blob) !=
        SQLITE_OK) {
        sqlite3_blob_close(blob);
        return std::nullopt;
    }
    const int size = sqlite3_blob_bytes(blob);
    QByteArray bytes(size, Qt::Uninitialized);
    preferHugePages(bytes);
    const int rc = size > 0 ? sqlite3_blob_read(blob, bytes.data(), size, 0) : SQLITE_OK;
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK)
        fail(rc, {}, onlyRead);
    return bytes;
}

void Connection::releaseMemory() {
    if (m_db)
        sqlite3_db_release_memory(m_db);
}

CachedQuery Connection::cachedQuery(const QString& sql) {
    for (const auto& [text, query] : m_cached)
        if (text == sql)
            return CachedQuery(*query);
    auto query = std::make_unique<Query>(*this, sql);
    Query& q = *query;
    m_cached.emplace_back(sql, std::move(query));
    return CachedQuery(q);
}

qint64 Connection::lastInsertId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

Query::Query(Connection& connection, const QString& sql) : m_connection(connection) {
    if (!connection.handle())
        throw DbError(QStringLiteral("The database is not open."));
    const QByteArray utf8 = sql.toUtf8();
    const bool outsideTransaction = sqlite3_get_autocommit(connection.handle());
    const int rc = sqlite3_prepare_v2(connection.handle(), utf8.constData(), utf8.size(), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        connection.fail(rc, {}, outsideTransaction); // preparing reads the schema, nothing else
    m_readOnly = sqlite3_stmt_readonly(m_stmt);
}

Query::~Query() {
    sqlite3_finalize(m_stmt);
}

void Query::bind(int index, const QVariant& value) {
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        bindInt(index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        bindDouble(index, value.toDouble());
        break;
    case QMetaType::QByteArray:
        bindBlob(index, value.toByteArray());
        break;
    default:
        bindText(index, value.toString());
        break;
    }
}

void Query::bindNull(int index) {
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        m_connection.fail(rc);
}

void Query::bindInt(int index, qint64 value) {
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        m_connection.fail(rc);
}

void Query::bindDouble(int index, double value) {
    const int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK)
        m_connection.fail(rc);
}

void Query::bindText(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    const int rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        m_connection.fail(rc);
}

void Query::bindBlob(int index, const QByteArray& value) {
    // An empty blob must stay a blob, not NULL: sqlite treats a null pointer as NULL.
    static const char empty = 0;
    // Large bytes are bound where they lie, held here until the reset: a copy would add a photo's
    // size to what saving a note with it costs. Bytes this array does not own are copied.
    QByteArray held = value;
    if (value.size() >= 64 * 1024 && held.data_ptr().d_ptr()) {
        m_boundBlobs.push_back(held);
        const int rc = sqlite3_bind_blob64(m_stmt, index, held.constData(), sqlite3_uint64(held.size()), SQLITE_STATIC);
        if (rc != SQLITE_OK)
            m_connection.fail(rc);
        return;
    }
    const int rc =
        sqlite3_bind_blob(m_stmt, index, value.isEmpty() ? &empty : value.constData(), value.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        m_connection.fail(rc);
}

void Query::bindColumn(int index, const Query& source, int column) {
    switch (source.storedType(column)) {
    case SQLITE_INTEGER:
        bindInt(index, source.intValue(column));
        break;
    case SQLITE_FLOAT:
        bindDouble(index, source.doubleValue(column));
        break;
    case SQLITE_TEXT: {
        // The stored bytes as they are, never through a QString.
        const QByteArrayView text = source.utf8View(column);
        const int rc =
            sqlite3_bind_text(m_stmt, index, text.isNull() ? "" : text.data(), int(text.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            m_connection.fail(rc);
        break;
    }
    case SQLITE_BLOB:
        bindBlob(index, source.blobValue(column));
        break;
    default:
        bindNull(index);
        break;
    }
}

bool Query::next() {
    m_types.clear();
    // Taken before the step: a failure may roll the transaction back.
    const bool onlyRead = m_readOnly && sqlite3_get_autocommit(m_connection.handle());
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_types.assign(std::size_t(sqlite3_column_count(m_stmt)), -1);
        return true;
    }
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    m_connection.fail(rc, {}, onlyRead);
}

void Query::exec() {
    while (next()) {
    }
}

void Query::reset() {
    m_types.clear();
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_boundBlobs.clear();
}

int Query::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString Query::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

int Query::columnIndex(const QString& name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw DbError(QStringLiteral("No column named ") + name);
}

int Query::storedType(int column) const {
    if (column < 0 || std::size_t(column) >= m_types.size())
        return sqlite3_column_type(m_stmt, column); // no row, or no such column: NULL
    signed char& type = m_types[std::size_t(column)];
    if (type < 0)
        type = static_cast<signed char>(sqlite3_column_type(m_stmt, column));
    return type;
}

ValueType Query::type(int column) const {
    switch (storedType(column)) {
    case SQLITE_INTEGER:
        return ValueType::Integer;
    case SQLITE_FLOAT:
        return ValueType::Real;
    case SQLITE_TEXT:
        return ValueType::Text;
    case SQLITE_BLOB:
        return ValueType::Blob;
    default:
        return ValueType::Null;
    }
}

bool Query::isNull(int column) const {
    return storedType(column) == SQLITE_NULL;
}

bool Query::isEmpty(int column) const {
    switch (storedType(column)) {
    case SQLITE_NULL:
        return true;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        // The length of text or a blob is read without converting it.
        return sqlite3_column_bytes(m_stmt, column) == 0;
    default:
        return false;
    }
}

// A number read from any value leaves its stored type as it was: nothing to keep first.
qint64 Query::intValue(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double Query::doubleValue(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

QString Query::textValue(int column) const {
    const QByteArrayView text = utf8View(column);
    return text.isNull() ? QString() : QString::fromUtf8(text);
}

QByteArrayView Query::utf8View(int column) const {
    // A blob is read as its bytes: asking SQLite for its text would convert it in place.
    const bool blob = storedType(column) == SQLITE_BLOB;
    const auto* text = static_cast<const char*>(blob ? sqlite3_column_blob(m_stmt, column)
                                                     : static_cast<const void*>(sqlite3_column_text(m_stmt, column)));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

QByteArray Query::blobValue(int column) const {
    storedType(column);
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

QVariant Query::value(int column) const {
    switch (storedType(column)) {
    case SQLITE_INTEGER:
        return QVariant(intValue(column));
    case SQLITE_FLOAT:
        return QVariant(doubleValue(column));
    case SQLITE_BLOB:
        return QVariant(blobValue(column));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(textValue(column));
    }
}

CachedQuery::~CachedQuery() {
    m_query->reset();
}

Transaction::Transaction(Connection& connection) : m_connection(connection) {
    connection.beginTransaction();
}

Transaction::~Transaction() {
    if (m_open) {
        try {
            m_connection.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    m_connection.commit();
    m_open = false;
}

void Transaction::rollback() {
    m_open = false;
    m_connection.rollback();
}

QString cipherVersion(Connection& connection) {
    Query q(connection, QStringLiteral("PRAGMA cipher_version"));
    return q.next() ? q.textValue(0) : QString();
}

} // namespace qv::db
