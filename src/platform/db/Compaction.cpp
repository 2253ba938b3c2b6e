#include "platform/db/Compaction.h"

#include "platform/db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qv::db {

namespace {

void syncPath(const QString& path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0)
        throw DbError(
            QStringLiteral("Cannot open %1 to flush it: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw DbError(QStringLiteral("Cannot flush %1: %2").arg(path, QString::fromLocal8Bit(strerror(err))));
}

} // namespace

void compactInto(const QString& source, const QString& target, const QString& password, bool encrypt) {
    if (QFileInfo::exists(target))
        throw DbError(QStringLiteral("The compaction target already exists: ") + target);
    Connection db;
    db.open(source, OpenMode::Shared, password);
    {
        // Connections here never create files, so the target starts as an empty (valid) file.
        QFile empty(target);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DbError(QStringLiteral("Cannot create ") + target + QStringLiteral(": ") + empty.errorString());
    }
    {
        Query attach(db, QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"));
        attach.bindText(1, target);
        attach.bindText(2, encrypt ? password : QString());
        attach.exec();
    }
    bool attached = true;
    try {
        Query copy(db, QStringLiteral("SELECT sqlcipher_export('compacted')"));
        copy.exec();
        db.exec(QStringLiteral("DETACH DATABASE compacted"));
        attached = false;
    } catch (...) {
        if (attached) {
            try {
                db.exec(QStringLiteral("DETACH DATABASE compacted"));
            } catch (...) {
            }
        }
        throw;
    }
    db.close();
    syncPath(target, false);
}

void replaceFile(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbError(QStringLiteral("Cannot replace %1: %2").arg(to, QString::fromLocal8Bit(strerror(errno))));
    syncPath(QFileInfo(to).absolutePath(), true);
}

namespace {

Q_LOGGING_CATEGORY(lcCompaction, "qv.db")

// A change that rewrites the whole file journals the whole file: its commit empties the journal,
// which would otherwise keep a copy of the calendar's size beside it until the program ends.
class EmptiedJournal {
public:
    explicit EmptiedJournal(Connection& db) : m_db(db) {
        Query limit(db, QStringLiteral("PRAGMA journal_size_limit"));
        m_limit = limit.next() ? limit.intValue(0) : -1;
        limit.reset();
        db.exec(QStringLiteral("PRAGMA journal_size_limit=0"));
    }
    ~EmptiedJournal() {
        try {
            m_db.exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(m_limit));
        } catch (const std::exception& e) {
            qCWarning(lcCompaction) << "Cannot set the journal's size limit back:" << e.what();
        }
    }
    EmptiedJournal(const EmptiedJournal&) = delete;
    EmptiedJournal& operator=(const EmptiedJournal&) = delete;

private:
    Connection& m_db;
    qint64 m_limit = -1;
};

} // namespace

void compactOpen(Connection& db) {
    const EmptiedJournal emptied(db);
    db.exec(QStringLiteral("VACUUM"));
}

namespace {

// Runs a backup from source to target in steps of pagesPerStep (-1: all at once); afterChunk runs
// between steps. Throws with the failing side's text.
void runBackup(Connection& target, Connection& source, int pagesPerStep, const std::function<void()>& afterChunk) {
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        target.fail(sqlite3_errcode(target.handle()), QStringLiteral("Cannot copy ") + source.path());
    int rc = SQLITE_OK;
    for (;;) {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc != SQLITE_OK)
            break;
        if (afterChunk)
            afterChunk();
    }
    // Finishing rolls back an unfinished copy and leaves the step's error on the target's handle.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        target.fail(rc, QStringLiteral("Cannot copy ") + source.path() + QStringLiteral(" to ") + target.path());
}

} // namespace

void copyDatabase(Connection& source, const QString& target) {
    {
        // Connections never create files: an empty file is an empty database.
        QFile empty(target);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DbError(QStringLiteral("Cannot create ") + target + QStringLiteral(": ") + empty.errorString(), 0,
                          SQLITE_CANTOPEN, empty.error() == QFileDevice::ResourceError ? ENOSPC : EACCES, target);
    }
    auto dropTarget = qScopeGuard([&] { QFile::remove(target); });
    {
        Connection copy;
        copy.open(target, OpenMode::Exclusive);
        runBackup(copy, source, -1, {});
    }
    dropTarget.dismiss();
}

void replaceDatabase(Connection& target, Connection& source, const std::function<void()>& afterChunk) {
    const EmptiedJournal emptied(target);
    // In one step unless someone looks in between, which only tests that stop it part way do.
    runBackup(target, source, afterChunk ? 64 : -1, afterChunk);
}

void compactInPlace(const QString& source, const QString& scratch, const QString& password, bool encrypt) {
    compactInto(source, scratch, password, encrypt);
    replaceFile(scratch, source);
}

} // namespace qv::db
