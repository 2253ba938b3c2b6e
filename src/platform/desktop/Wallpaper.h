#pragma once

#include "platform/core/Colors.h"

#include <QImage>
#include <QString>

namespace qv {

// Styles as the program stores and applies them.
enum class WallpaperStyle { Center = 0, Tile = 1, Stretch = 2, KeepAspect = 3, CropToFit = 4 };

// The wallpaper the desktop shows now. Unknown means a picture is up whose file we cannot name
// (set by another program): never the same as "no picture".
struct CurrentWallpaper {
    enum class Kind { None, File, Unknown };
    Kind kind = Kind::None;
    QString path;
    WallpaperStyle style = WallpaperStyle::Stretch;
};

// One way of putting a picture on the desktop.
class WallpaperBackend {
public:
    virtual ~WallpaperBackend() = default;
    virtual QString name() const = 0;
    virtual CurrentWallpaper current() = 0;
    // Sets path as the wallpaper with style and applies it. image, when given, is the decoded
    // file, which spares reading it again. False with error when the desktop refused.
    virtual bool setWallpaper(const QString& path, WallpaperStyle style, const QImage* image, QString* error) = 0;
    // No picture: the desktop colour alone.
    virtual bool setNoPicture(QString* error) = 0;
    virtual TColor desktopColor() = 0;
    virtual bool setDesktopColor(TColor colour, QString* error) = 0;
};

// The backend of this session: GNOME's settings under a GNOME session, else the X11 root window
// (also the one tests use). QUORVEL_WALLPAPER_BACKEND=x11|gnome picks one. Null without either.
WallpaperBackend* wallpaperBackend();
// Tests and benchmarks may put their own in place (nullptr restores the default).
void setWallpaperBackend(WallpaperBackend* backend);

// Lays a picture out over the whole virtual desktop (root coordinates) by style: tile from the
// primary monitor's top-left, the other styles per monitor. Used by backends that paint the root.
QImage layoutForRoot(const QImage& picture, WallpaperStyle style, TColor colour);

} // namespace qv
