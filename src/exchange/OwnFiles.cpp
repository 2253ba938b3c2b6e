/*
 * Resolves a path to the file it really names and tells whether that file is the open database or
 * one of three templates. ownFileAt compares files rather than text, so a link to a template still
 * counts as that template.
 */
#include "exchange/OwnFiles.h"

#include "platform/core/FileIdentity.h"
#include "platform/core/ProgramFolder.h"
#include "store/DatabasesDM.h"

#include <QDir>
#include <QFileInfo>

namespace qv::exchange {

QString canonicalTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    // The folder resolves to an empty string when it does not exist either; the absolute path is
    // then returned unresolved.
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

bool isSameFile(const QString& a, const QString& b) {
    // A file that does not exist yet is none of the program's own.
    return qv::isSameFile(a, b);
}

OwnFile ownFileAt(const QString& path) {
    if (databasesDM() && isSameFile(path, databasesDM()->FDatabaseFile))
        return OwnFile::OpenDatabase;
    for (const char* own : {"Templates/bases.tdb", "Templates/dv_bases.tdb", "Templates/export.tdb"})
        if (isSameFile(path, qv::programPath(QString::fromLatin1(own))))
            return OwnFile::Template;
    return OwnFile::None;
}

} // namespace qv::exchange
