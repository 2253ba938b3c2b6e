#include "app/SiblingPrograms.h"

#include "platform/core/ProgramFolder.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/registry/Registry.h"

#include <QFileInfo>
#include <QProcess>

namespace {

QString registeredFile(const QString& key) {
    qv::Registry reg;
    if (!reg.openKeyReadOnly(key) || !reg.valueExists(QStringLiteral("File")))
        return {};
    try {
        return reg.readString(QStringLiteral("File"));
    } catch (const qv::RegistryError&) {
        return {};
    }
}

bool launch(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isExecutable())
        return false;
    // The program itself, with no arguments and no shell in between.
    return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
}

} // namespace

bool LaunchDrevant() {
    // A first edition that cannot be started leaves the second one to try.
    return launch(registeredFile(QStringLiteral("\\Software\\Velmora\\DrevantAster"))) ||
           launch(registeredFile(QStringLiteral("\\Software\\Velmora\\DrevantBirch")));
}

bool LaunchFerrolin() {
    return launch(registeredFile(QStringLiteral("\\Software\\Velmora\\Ferrolin")));
}

void RestoreUserWallpaper() {
    qv::WallpaperBackend* backend = qv::wallpaperBackend();
    if (!backend)
        return;
    const qv::CurrentWallpaper current = backend->current();
    if (current.kind != qv::CurrentWallpaper::Kind::File ||
        current.path != qv::programPath(QStringLiteral("Quorvel.bmp")))
        return; // not ours: leave it
    qv::Registry reg;
    reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar"), true);
    // Missing values fail the read; the start-up reports it and the wallpaper stays.
    const int mode = reg.readInteger(QStringLiteral("BackgroundMode"));
    QString path;
    if (mode == 1) {
        path = reg.readString(QStringLiteral("BackgroundPicturePath"));
    } else if (mode == 2) {
        path = reg.readString(QStringLiteral("BackgroundFolderPath")) + QLatin1Char('/') +
               reg.readString(QStringLiteral("FolderPictureName"));
    }
    const int position = reg.readInteger(QStringLiteral("BackgroundPicturePosition"));
    // The user's picture, or none when it is gone; nothing of ours stays on the desktop.
    qv::leaveWallpaper(path, position);
}
