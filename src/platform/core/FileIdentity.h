#pragma once

#include <QString>

// Files and folders told apart by what they are (device and inode), not by how a path spells them:
// links, "..", a second spelling and a bind mount all name the same thing.
namespace qv {

// Both paths exist and name the same file or folder.
bool isSameFile(const QString& a, const QString& b);

// path is folder, or lies in it or in a folder below it. False when either does not exist.
bool isInFolder(const QString& path, const QString& folder);

} // namespace qv
