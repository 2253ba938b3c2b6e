#pragma once

#include <QString>

#include <functional>

namespace qv::db {

// Writes a compacted copy of the database at source into the new file target (which must not
// exist), encrypted with password when encrypt is set, and flushes it to disk. source is only read.
// Throws DbError.
void compactInto(const QString& source, const QString& target, const QString& password, bool encrypt);

// Puts from in place of to with one rename (same file system) and flushes the folder, so a crash
// leaves either the old or the new file, never a mix. Throws DbError.
void replaceFile(const QString& from, const QString& to);

// compactInto a scratch file, then replaceFile over source. On any failure source is untouched
// and the error is thrown; the scratch file may remain.
void compactInPlace(const QString& source, const QString& scratch, const QString& password, bool encrypt);

class Connection;

// Compacts the database of an open connection in place (VACUUM) inside the connection's own lock,
// which it never lets go. SQLite's journal keeps the file whole when it fails. Throws DbError.
void compactOpen(Connection& db);

// Copies the whole database of an open connection, page by page through SQLite's backup, into the
// new file target (which must not exist). The source is read through its own connection, inside
// its lock. The copy is not flushed: it is made to be read from, and whatever is kept of it is
// flushed by its writer. Throws DbError; a failed copy leaves no target behind.
void copyDatabase(Connection& source, const QString& target);

// Replaces the whole content of target's database with source's, in one write transaction of
// target's connection: the file stays held throughout, and a failure or a crash leaves it as it was.
// afterChunk, when given, runs between chunks of pages while the copy is not yet committed.
// Throws DbError.
void replaceDatabase(Connection& target, Connection& source, const std::function<void()>& afterChunk = {});

} // namespace qv::db
