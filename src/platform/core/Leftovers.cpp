/*
 * Removes scratch files and folders that an interrupted run left behind, judging entries by name,
 * owner, type and age. Small functions build the name patterns; the sweep goes through a folder's
 * entries, and the first pattern that fits decides what becomes of an entry. The default age limit
 * is the moment this process loaded, so files it has written to since are kept.
 */
#include "platform/core/Leftovers.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv {

namespace {

// mkstemp's and QTemporaryFile's six random letters and digits.
const QString kRandom = QStringLiteral("[A-Za-z0-9]{6}");

// A pattern must keep its alternatives in parentheses: ^a|b$ would anchor a only at the start and
// b only at the end.
LeftoverKind kind(const QString& pattern, bool folder = false) {
    return {QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')), folder};
}

// Taken while the program loads, before any code of ours can write a file.
const QDateTime g_processStart = QDateTime::currentDateTimeUtc();

// lstat does not follow links, so a symbolic link is neither folder nor regular file and is
// refused.
bool olderOwnEntry(const QString& path, bool folder, const QDateTime& olderThan) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return false;
    // Cut to whole milliseconds: 12 s and 345678901 ns give 12345. An entry changed in the same
    // millisecond as olderThan stays.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return ms < olderThan.toMSecsSinceEpoch();
}

} // namespace

LeftoverKind backupScratch() {
    return kind(QStringLiteral("\\..+\\.qvd\\.copy\\.") + kRandom);
}

LeftoverKind exportScratch() {
    return kind(QStringLiteral("\\.export-") + kRandom + QStringLiteral("(-journal|-wal|-shm)?"));
}

LeftoverKind extractScratch() {
    return kind(QStringLiteral("\\.extract-") + kRandom, true);
}

LeftoverKind compactionScratch() {
    return kind(QStringLiteral("(PrintTemplates|export)\\.tmp(-journal)?"));
}

QDateTime processStartTime() {
    return g_processStart;
}

int sweepLeftovers(const QString& folder, const QList<LeftoverKind>& kinds, const QLoggingCategory& category,
                   const QDateTime& olderThan) {
    // QDir takes an empty path for the current folder, which would be swept instead.
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    int swept = 0;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        for (const LeftoverKind& k : kinds) {
            if (!k.name.match(name).hasMatch())
                continue;
            const QString path = dir.filePath(name);
            if (!olderOwnEntry(path, k.folder, olderThan))
                break;
            bool gone;
            if (k.folder) {
                // Only plain files of ours from before inside; anything else keeps the folder.
                const QDir inner(path);
                const QStringList files =
                    inner.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                // All files are checked before the first is removed, so a folder refused here
                // keeps its whole content.
                if (!std::all_of(files.begin(), files.end(), [&](const QString& f) {
                        return olderOwnEntry(inner.filePath(f), false, olderThan);
                    }))
                    break;
                // Stops at the first file that cannot be removed. rmdir takes only an empty
                // folder, so one that gained a file meanwhile stays.
                gone = std::all_of(files.begin(), files.end(),
                                   [&](const QString& f) { return QFile::remove(inner.filePath(f)); }) &&
                       QDir().rmdir(path);
            } else {
                gone = QFile::remove(path);
            }
            if (gone) {
                ++swept;
                qCInfo(category).noquote() << "Removed" << path << "left by an interrupted write";
            } else {
                qCWarning(category).noquote() << "Cannot remove" << path << "left by an interrupted write:"
                                              << QString::fromLocal8Bit(std::strerror(errno));
            }
            break;
        }
    }
    return swept;
}

} // namespace qv
