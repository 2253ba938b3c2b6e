#pragma once

#include "platform/core/Colors.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QObject;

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
    // As setWallpaper, when the desktop shows what the last call put up from image's size and
    // only the pixels inside changed differ: a backend that can sends only those. The default
    // sets the whole picture.
    virtual bool updateWallpaper(const QString& path, WallpaperStyle style, const QImage& image, const QRect& changed,
                                 QString* error);
    // No picture: the desktop colour alone.
    virtual bool setNoPicture(QString* error) = 0;
    virtual TColor desktopColor() = 0;
    virtual bool setDesktopColor(TColor colour, QString* error) = 0;
    // Calls onChange, for as long as context lives, when the wallpaper or the colour is changed in
    // the desktop's own settings. Nothing where the desktop gives no such signal.
    virtual void watchChanges(QObject* context, std::function<void()> onChange);
    // While the desktop shows our wallpaper: puts back exactly what it showed before our first one,
    // when that was picture (empty: no picture) with style. False when there is nothing like it.
    virtual bool restorePrevious(const QString& picture, WallpaperStyle style, QString* error);
    // Exit and "/uninstall": while the desktop shows ours, it gets the user's background back
    // (picture with style, empty for none; its own earlier settings where they showed just that).
    // A desktop with settings of its own gets each one we changed back as the user had it, but for
    // what that background needs. Afterwards nothing on the desktop names a file of ours that a
    // later start, of this program folder or another, could take for the user's, or a file that
    // goes with us. Written when it returns.
    virtual bool leave(const QString& picture, WallpaperStyle style, QString* error);
    // Whether the desktop shows the pixels we hand it rather than a file it reads by name: Exit
    // then composes the background itself and calls forgetOurs() instead of leave().
    virtual bool showsPixels() const { return false; }
    // Takes every name of ours off the desktop and leaves what it shows.
    virtual void forgetOurs() {}
};

// The backend of this session, from XDG_CURRENT_DESKTOP and the desktop services running: GNOME
// (and Budgie, Unity, Cinnamon), XFCE, KDE Plasma, else the X11 root window (also the one tests
// use). QUORVEL_WALLPAPER_BACKEND=x11|gnome|cinnamon|xfce|plasma picks one. Null without any.
WallpaperBackend* wallpaperBackend();
// The choice itself: hasOwner tells whether a D-Bus name is taken, hasX11 whether a display is there.
QString chooseWallpaperBackend(const QByteArray& forced, const QByteArray& currentDesktop,
                               const std::function<bool(const QString&)>& hasOwner, bool hasX11);
std::unique_ptr<WallpaperBackend> makeWallpaperBackend(const QString& name);
// True when we paint the bare root window and a desktop program covers it with a window of its own:
// the calendar cannot be seen there.
bool wallpaperHiddenByDesktop();
// The stored picture position (0 Stretch, 1 Center, 2 Fit, 3 Fill, 4 Tile); others stretch.
WallpaperStyle styleForPosition(int position);
// Exit and "/uninstall": leave() of the session's backend with the stored position. A picture that
// is no file any more leaves no picture.
bool leaveWallpaper(const QString& picture, int position);
// Tests and benchmarks may put their own in place (nullptr restores the default).
void setWallpaperBackend(WallpaperBackend* backend);

// Lays a picture out over the whole virtual desktop (root coordinates) by style: tile from the
// primary monitor's top-left, the other styles per monitor. Used by backends that paint the root.
QImage layoutForRoot(const QImage& picture, WallpaperStyle style, TColor colour);

} // namespace qv
