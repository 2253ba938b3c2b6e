#pragma once

#include <QString>

namespace qv::exchange {

// The file a path names once links and other spellings are resolved; for a file that does not
// exist yet, its folder resolved and its name kept.
QString canonicalTarget(const QString& path);

// The same file by another spelling or through a link.
bool isSameFile(const QString& a, const QString& b);

// The files the program keeps open or copies new databases from: an export must never write over
// one of them, and the open calendar cannot be read as a foreign database while it is held.
enum class OwnFile { None, OpenDatabase, Template };
OwnFile ownFileAt(const QString& path);

} // namespace qv::exchange
