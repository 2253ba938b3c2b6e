#pragma once

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>

namespace qv {

// Scratch files a crash can leave behind. Each names only what our own code creates.
struct LeftoverKind {
    QRegularExpression name; // the whole file name
    bool folder = false;     // a private folder of ours (its files go with it)
};

// A cabinet being written beside its final name: ".<name>.qvd.copy.XXXXXX".
LeftoverKind backupScratch();
// A database copy being built beside its target, with SQLite's own files of it: ".export-XXXXXX[-journal]".
LeftoverKind exportScratch();
// A cabinet being extracted: ".extract-XXXXXX/".
LeftoverKind extractScratch();
// A program database being compacted: "PrintTemplates.tmp" or "export.tmp", with its journal.
LeftoverKind compactionScratch();

// When this process started; files of ours modified before then belong to no running write.
QDateTime processStartTime();

// Removes from folder (not below it) what matches one of kinds, is ours (owner, no symbolic link)
// and was last modified before olderThan; nothing else. Each removal is logged under category.
// Returns how many went.
int sweepLeftovers(const QString& folder, const QList<LeftoverKind>& kinds, const QLoggingCategory& category,
                   const QDateTime& olderThan = processStartTime());

} // namespace qv
