#include "platform/db/Compaction.h"

#include "platform/db/Database.h"

#include <QFile>
#include <QFileInfo>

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

void compactInPlace(const QString& source, const QString& scratch, const QString& password, bool encrypt) {
    compactInto(source, scratch, password, encrypt);
    replaceFile(scratch, source);
}

} // namespace qv::db
