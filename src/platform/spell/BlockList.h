#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// One item of an AutoCorrect block list: the text as typed and, in replacement lists, what it
// becomes (empty in exception lists).
struct BlockListItem {
    QString abbreviated;
    QString name;
    bool operator==(const BlockListItem&) const = default;
};

// Reads a block-list file: the children of the root block-list element, in order. A well-formed
// file with another root is an empty list; a file that cannot be read or parsed gives nullopt and
// the reason, so that nobody mistakes it for an empty list.
std::optional<QList<BlockListItem>> readBlockList(const QString& path, QString* error = nullptr);
// Writes the list, indented, replacing the file in one step. withNames: replacement list (both
// attributes) rather than exception list (abbreviated name only).
bool writeBlockList(const QString& path, const QList<BlockListItem>& items, bool withNames, QString* error = nullptr);

} // namespace qv
