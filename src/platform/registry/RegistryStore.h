#pragma once

#include "platform/registry/RegistryFormat.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace qv::regstore {

// Why the file could not be written; the caller adds which value and key.
class StoreError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// The tree as the file holds it now. Parsed trees are shared process-wide and reused while the file's
// identity (device, inode, size, times) is unchanged; the snapshot keeps the file open so that its inode
// cannot be reused by a later file while the identity is remembered. Never throws: a missing or unreadable
// file reads as empty, and a damaged one is renamed aside and reported first.
std::shared_ptr<const RegKey> load(const QString& filePath);

// One read-modify-write under the exclusive lock: reads the file, lets change() edit the tree, and when it
// returns true writes the whole tree to a temporary file, flushes it and renames it into place.
// Returns change()'s answer. Throws StoreError when the file cannot be read or written.
bool modify(const QString& filePath, const std::function<bool(RegKey& root)>& change);

// Writes made on this thread between beginBatch and the matching endBatch are held in memory (this
// thread's reads see them) and written in one read-modify-write when the outermost batch ends.
// endBatch throws StoreError when that write fails.
void beginBatch();
void endBatch();

// Settings files above this size are not ours: they are never read whole and count as damaged.
inline constexpr qsizetype kMaxFileSize = 4 * 1024 * 1024;

using DamageReporter = std::function<void(const QString& brokenCopy, const QString& reason)>;
void setDamageReporter(DamageReporter reporter);

} // namespace qv::regstore
