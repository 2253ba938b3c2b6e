#include "platform/core/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace qv {

namespace {

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const Identity& o) const { return dev == o.dev && ino == o.ino; }
};

bool identityOf(const QString& path, Identity& id) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

} // namespace

bool isSameFile(const QString& a, const QString& b) {
    Identity x, y;
    return identityOf(a, x) && identityOf(b, y) && x == y;
}

bool isInFolder(const QString& path, const QString& folder) {
    Identity wanted, at;
    if (!identityOf(folder, wanted) || !identityOf(path, at))
        return false;
    // The parents of what the path reaches once its links are followed, each asked for its identity:
    // a bind mount of the folder, or of a folder above the path, is found as surely as the folder.
    QString walk = QFileInfo(path).canonicalFilePath();
    for (int depth = 0; !walk.isEmpty() && depth < 4096; ++depth) {
        if (identityOf(walk, at) && at == wanted)
            return true;
        const QString parent = QFileInfo(walk).absolutePath();
        if (parent == walk)
            break;
        walk = parent;
    }
    return false;
}

} // namespace qv
