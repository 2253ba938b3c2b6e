#pragma once

#include "platform/desktop/Wallpaper.h"

#include <QString>

#include <memory>

namespace qv {

std::unique_ptr<WallpaperBackend> makeX11RootWallpaper();
// GNOME's background settings through GIO's GSettings; Cinnamon keeps the same keys in its own schema.
std::unique_ptr<WallpaperBackend>
makeGnomeWallpaper(const QString& schema = QStringLiteral("org.gnome.desktop.background"),
                   const QString& name = QStringLiteral("gnome"));
// The xfce4-desktop channel of xfconfd, over D-Bus.
std::unique_ptr<WallpaperBackend> makeXfceWallpaper();
// plasmashell's scripting interface, over D-Bus.
std::unique_ptr<WallpaperBackend> makePlasmaWallpaper();

// GVariant text for a string: quoted and escaped, so gsettings stores exactly these characters.
QString gvariantString(const QString& value);
// The string inside GVariant text as gsettings prints it ("" when it is no string).
QString parseGVariantString(const QString& text);

} // namespace qv
