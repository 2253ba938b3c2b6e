#include "app/SiblingPrograms.h"

#include "app/Settings.h"
#include "platform/core/ProgramFolder.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/registry/Registry.h"

#include <QFileInfo>
#include <QProcess>

namespace {

QString registeredFile(qv::settings::Key key) {
    return qv::settings::readValue(key).toString();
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
    return launch(registeredFile(qv::settings::Key::DrevantAsterFile)) ||
           launch(registeredFile(qv::settings::Key::DrevantBirchFile));
}

bool LaunchFerrolin() {
    return launch(registeredFile(qv::settings::Key::FerrolinFile));
}

void RestoreUserWallpaper() {
    qv::WallpaperBackend* backend = qv::wallpaperBackend();
    if (!backend)
        return;
    const qv::CurrentWallpaper current = backend->current();
    if (current.kind != qv::CurrentWallpaper::Kind::File ||
        current.path != qv::programPath(QStringLiteral("Quorvel.bmp")))
        return; // not ours: leave it
    using qv::settings::Key;
    using qv::settings::nameOf;
    qv::Registry reg;
    reg.openKey(qv::settings::pathOf(qv::settings::Path::Calendar), true);
    // Missing values fail the read; the start-up reports it and the wallpaper stays.
    const int mode = reg.readInteger(nameOf(Key::BackgroundMode));
    QString path;
    if (mode == 1) {
        path = reg.readString(nameOf(Key::BackgroundPicturePath));
    } else if (mode == 2) {
        path = reg.readString(nameOf(Key::BackgroundFolderPath)) + QLatin1Char('/') +
               reg.readString(nameOf(Key::FolderPictureName));
    }
    const int position = reg.readInteger(nameOf(Key::BackgroundPicturePosition));
    // The user's picture, or none when it is gone; nothing of ours stays on the desktop.
    qv::leaveWallpaper(path, position);
}
