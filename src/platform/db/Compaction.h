#pragma once

#include <QString>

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

} // namespace qv::db
