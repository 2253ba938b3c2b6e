/*
 * Chooses how this session's wallpaper is set and implements the backend that paints the X11 root
 * window. That backend has layoutForRoot turn a picture into one image of the whole desktop, hands
 * its pixels to the x11 functions and remembers the published pixmap, so that a later update can
 * send just the changed rectangle. wallpaperBackend() makes its choice once and keeps it for the
 * process, unless an override is in place. On leaving, leaveWallpaper() checks the stored picture
 * and lets the chosen backend's leave() put it back.
 */
#include "platform/desktop/Wallpaper.h"

#include "platform/desktop/DesktopService.h"
#include "platform/desktop/WallpaperBackends.h"
#include "platform/desktop/X11Root.h"
#include "platform/desktop/ScreenPixels.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>

#include <memory>

Q_LOGGING_CATEGORY(lcWallpaper, "qv.desktop.wallpaper")

namespace qv {

namespace {

// Asks the server for the root's state at each query instead of caching it, since other programs
// may change it at any time. The one thing remembered between calls is m_published.
class X11RootBackend : public WallpaperBackend {
public:
    QString name() const override { return QStringLiteral("x11"); }

    CurrentWallpaper current() override {
        const x11::RootState s = x11::readRootState();
        CurrentWallpaper w;
        if (!s.hasPicture)
            return w;
        if (!s.ours) {
            w.kind = CurrentWallpaper::Kind::Unknown;
            return w;
        }
        w.kind = CurrentWallpaper::Kind::File;
        w.path = QString::fromStdString(s.path);
        // The number is read back from the root, so it is forced into the enumerators' range
        // before the cast: 7 would become 4, CropToFit.
        w.style = WallpaperStyle(std::clamp(s.style, 0, 4));
        return w;
    }

    bool setWallpaper(const QString& path, WallpaperStyle style, const QImage* image, QString* error) override {
        QImage picture;
        // A null image counts as none given, and the file is read instead.
        if (image && !image->isNull())
            picture = *image;
        else if (!picture.load(path)) {
            if (error)
                *error = QStringLiteral("Cannot read %1.").arg(path);
            return false;
        }
        // RGB32 takes four bytes a pixel, so the rows follow each other without padding and the
        // bits can be passed on as one array of width x height values.
        const QImage root = layoutForRoot(picture, style, desktopColor()).convertToFormat(QImage::Format_RGB32);
        std::string why;
        // Cleared before the attempt, so that a failed call does not leave the id of an earlier
        // pixmap for updateWallpaper to draw into.
        m_published = 0;
        const bool ok = x11::setRootPicture(reinterpret_cast<const uint32_t*>(root.constBits()), root.width(),
                                            root.height(), path.toStdString(), int(style), &why, &m_published);
        if (!ok && error)
            *error = QString::fromStdString(why);
        return ok;
    }

    bool updateWallpaper(const QString& path, WallpaperStyle style, const QImage& image, const QRect& changed,
                         QString* error) override {
        // The colour matters only where the picture needs laying out, which goes the whole way below.
        const QImage root = layoutForRoot(image, style, clBlack);
        // Equal addresses mean that layoutForRoot handed back the caller's own pixels, which
        // QImage shares between copies. Only then is a position in image also the position on the
        // root, so that changed can be used as it stands. After any scaling, tiling or conversion
        // the buffer is another one and the whole picture is set.
        if (root.constBits() == image.constBits() && root.format() == QImage::Format_RGB32) {
            // Keeps the rectangle inside the pixel array: one starting at x = -10 and 50 wide
            // becomes x = 0 and 40 wide.
            const QRect r = changed.intersected(root.rect());
            if (x11::updateRootPicture(m_published, reinterpret_cast<const uint32_t*>(root.constBits()), root.width(),
                                       root.height(), r.x(), r.y(), r.width(), r.height(), path.toStdString(),
                                       int(style)))
                return true;
        }
        // Laid out anew, or the desktop shows something else by now.
        return setWallpaper(path, style, &image, error);
    }

    // Unlike the base version this does not try restorePrevious(). It puts up the picture, or the
    // bare colour when there is none or it cannot be set. The marks are dropped last, because
    // current() needs them to recognise our wallpaper and setWallpaper() passes a path and style
    // of its own to the root. They go even when another program's picture is up.
    bool leave(const QString& picture, WallpaperStyle style, QString* error) override {
        bool ok = true;
        if (desktop::isOurs(current()))
            ok = (!picture.isEmpty() && setWallpaper(picture, style, nullptr, error)) || setNoPicture(error);
        forgetOurs();
        return ok;
    }

    bool showsPixels() const override { return true; }

    void forgetOurs() override {
        // The pixels stay; the names that would make a later start take them for ours go.
        x11::dropRootMarks();
        m_published = 0;
    }

    bool setNoPicture(QString* error) override {
        m_published = 0;
        std::string why;
        const bool ok = x11::clearRootPicture(uint32_t(desktopColor()), &why);
        if (!ok && error)
            *error = QString::fromStdString(why);
        return ok;
    }

    TColor desktopColor() override {
        const x11::RootState s = x11::readRootState();
        // Just the low 24 bits are colour. Black stands in when the root has none stored.
        return s.hasColour ? TColor(s.colour & 0xFFFFFF) : clBlack;
    }

    bool setDesktopColor(TColor colour, QString* error) override {
        std::string why;
        const bool ok = x11::setRootColour(uint32_t(colour) & 0xFFFFFF, &why);
        if (!ok && error)
            *error = QString::fromStdString(why);
        return ok;
    }

private:
    unsigned long m_published = 0; // the root pixmap our last setWallpaper made
};

// Not owned here: whoever sets it keeps it alive until it is replaced or reset.
WallpaperBackend* g_override = nullptr;

} // namespace

QImage layoutForRoot(const QImage& picture, WallpaperStyle style, TColor colour) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a screen the picture's own size serves as the desktop, so the layout still gives an
    // image.
    const QRect desktop = primary ? desktop::pixelVirtualGeometry() : QRect(QPoint(0, 0), picture.size());
    // Our own composition already is the whole desktop from the primary's corner: nothing to lay out.
    const QPoint primaryOrigin = primary ? primary->geometry().topLeft() : QPoint();
    // The style matters even when the sizes agree. With two 1920 x 1080 monitors side by side, a
    // 3840 x 1080 picture tiled from the left one covers the desktop exactly once, whereas Stretch
    // would squeeze all of it onto each monitor. With a single screen Stretch changes nothing
    // either.
    const bool identity =
        !picture.isNull() && picture.size() == desktop.size() && primaryOrigin == desktop.topLeft() &&
        (style == WallpaperStyle::Tile || (style == WallpaperStyle::Stretch && QGuiApplication::screens().size() <= 1));
    if (identity)
        return picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    QImage root(desktop.size(), QImage::Format_RGB32);
    root.fill(desktop::solidColour(colour));
    // Without a picture the plain colour is the result. A desktop of no size gives a null image,
    // which a painter cannot draw on.
    if (picture.isNull() || root.isNull())
        return root;
    QPainter p(&root);
    // From here on drawing is in root coordinates: with the desktop's corner at (100, 0), a point
    // at x = 100 lands in column 0 of the image.
    p.translate(-desktop.topLeft());
    if (style == WallpaperStyle::Tile) {
        QBrush brush(picture);
        // The tiling starts at the primary monitor's top-left.
        brush.setTransform(
            QTransform::fromTranslate(primary ? primary->geometry().x() : 0, primary ? primary->geometry().y() : 0));
        p.fillRect(desktop, brush);
        return root;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> areas;
    for (const QScreen* s : screens)
        areas.append(desktop::pixelGeometry(s));
    // No screens listed: the whole desktop is treated as one monitor.
    if (areas.isEmpty())
        areas.append(desktop);
    for (const QRect& area : areas) {
        QSize size = picture.size();
        // For a 4000 x 3000 picture on a 1920 x 1080 monitor, KeepAspect gives 1440 x 1080 with
        // bars of 240 at the left and right. CropToFit gives 1920 x 1440, drawn 180 above the
        // monitor's top so that as much is cut off below. Center falls to the default and keeps
        // the picture's size.
        switch (style) {
        case WallpaperStyle::Stretch:
            size = area.size();
            break;
        case WallpaperStyle::KeepAspect:
            size.scale(area.size(), Qt::KeepAspectRatio);
            break;
        case WallpaperStyle::CropToFit:
            size.scale(area.size(), Qt::KeepAspectRatioByExpanding);
            break;
        default:
            break;
        }
        // The proportions are already settled in size, so the scaling itself must not correct them
        // again.
        const QImage scaled =
            size == picture.size() ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.save();
        // A picture larger than its monitor would otherwise spill onto the neighbours. The restore
        // below lifts the clip and keeps the translation for the next area.
        p.setClipRect(area);
        p.drawImage(
            QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2),
            scaled);
        p.restore();
    }
    return root;
}

bool WallpaperBackend::updateWallpaper(const QString& path, WallpaperStyle style, const QImage& image, const QRect&,
                                       QString* error) {
    return setWallpaper(path, style, &image, error);
}

void WallpaperBackend::watchChanges(QObject*, std::function<void()>) {}

// The base keeps no earlier settings, so leave() goes on to set the picture.
bool WallpaperBackend::restorePrevious(const QString&, WallpaperStyle, QString*) {
    return false;
}

bool WallpaperBackend::leave(const QString& picture, WallpaperStyle style, QString* error) {
    if (!desktop::isOurs(current()))
        return true; // the user or another program has put something else up
    if (restorePrevious(picture, style, error))
        return true;
    // A picture the desktop cannot take leaves the colour alone rather than our calendar.
    const bool ok = (!picture.isEmpty() && setWallpaper(picture, style, nullptr, error)) || setNoPicture(error);
    // On failure the desktop may still be showing a file of ours, so the copies stay.
    if (ok)
        desktop::removeCopiesExcept({});
    return ok;
}

std::unique_ptr<WallpaperBackend> makeX11RootWallpaper() {
    return std::make_unique<X11RootBackend>();
}

// Goes from the most explicit hint to the weakest: the forced name, the session's declared
// desktop, the shells found on the bus, and last the bare root. The bus is asked only when the
// steps before have not decided.
QString chooseWallpaperBackend(const QByteArray& forced, const QByteArray& currentDesktop,
                               const std::function<bool(const QString&)>& hasOwner, bool hasX11) {
    static const QStringList known = {QStringLiteral("x11"), QStringLiteral("gnome"), QStringLiteral("cinnamon"),
                                      QStringLiteral("xfce"), QStringLiteral("plasma")};
    const QString wanted = QString::fromUtf8(forced).trimmed().toLower();
    // A forced name that is not in the list is ignored, not an error: " Plasma " selects plasma,
    // but "kde" falls through to detection.
    if (known.contains(wanted))
        return wanted;
    // XDG_CURRENT_DESKTOP lists the desktop's names, most specific first.
    for (const QByteArray& part : currentDesktop.toLower().split(':')) {
        const QByteArray name = part.trimmed();
        if (name == "gnome" || name == "unity" || name == "budgie" || name == "budgie-desktop" ||
            name == "gnome-classic")
            return QStringLiteral("gnome");
        if (name == "x-cinnamon" || name == "cinnamon")
            return QStringLiteral("cinnamon");
        if (name == "xfce")
            return QStringLiteral("xfce");
        // Plasma only with its shell running: without it every call would wait for its time-out.
        if (name == "kde" && hasOwner(QStringLiteral("org.kde.plasmashell")))
            return QStringLiteral("plasma");
    }
    if (hasOwner(QStringLiteral("org.kde.plasmashell")))
        return QStringLiteral("plasma");
    if (hasOwner(QStringLiteral("org.gnome.Shell")))
        return QStringLiteral("gnome");
    if (hasOwner(QStringLiteral("org.xfce.xfdesktop")))
        return QStringLiteral("xfce");
    // An empty name makes makeWallpaperBackend return null, which callers of wallpaperBackend()
    // have to expect.
    return hasX11 ? QStringLiteral("x11") : QString();
}

std::unique_ptr<WallpaperBackend> makeWallpaperBackend(const QString& name) {
    if (name == QLatin1String("x11"))
        return makeX11RootWallpaper();
    if (name == QLatin1String("gnome"))
        return makeGnomeWallpaper();
    // Same implementation as GNOME, pointed at another schema and reporting its own name.
    if (name == QLatin1String("cinnamon"))
        return makeGnomeWallpaper(QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("cinnamon"));
    if (name == QLatin1String("xfce"))
        return makeXfceWallpaper();
    if (name == QLatin1String("plasma"))
        return makePlasmaWallpaper();
    return nullptr;
}

WallpaperBackend* wallpaperBackend() {
    if (g_override)
        return g_override;
    static std::unique_ptr<WallpaperBackend> backend;
    // Null is a valid outcome, so the pointer alone cannot tell whether the choice was made.
    // Without the flag a session with no backend would repeat the detection at every call.
    static bool chosen = false;
    if (!chosen) {
        chosen = true;
        const QString name =
            chooseWallpaperBackend(qgetenv("QUORVEL_WALLPAPER_BACKEND"), qgetenv("XDG_CURRENT_DESKTOP"),
                                   desktop::busNameHasOwner, x11::displayAvailable());
        backend = makeWallpaperBackend(name);
        qCInfo(lcWallpaper, "Wallpaper backend: %s", name.isEmpty() ? "none" : qPrintable(name));
    }
    return backend.get();
}

bool wallpaperHiddenByDesktop() {
    WallpaperBackend* backend = wallpaperBackend();
    // Only the root backend can be covered this way, so the windows are not looked at for the
    // others.
    return backend && backend->name() == QLatin1String("x11") && x11::desktopWindowPresent();
}

// Stored positions are numbered differently from WallpaperStyle, so a cast would be wrong:
// position 1 is Center, whose enumerator is 0.
WallpaperStyle styleForPosition(int position) {
    switch (position) {
    case 1:
        return WallpaperStyle::Center;
    case 2:
        return WallpaperStyle::KeepAspect;
    case 3:
        return WallpaperStyle::CropToFit;
    case 4:
        return WallpaperStyle::Tile;
    default:
        return WallpaperStyle::Stretch; // also for a position out of range
    }
}

bool leaveWallpaper(const QString& picture, int position) {
    WallpaperBackend* backend = wallpaperBackend();
    if (!backend)
        return false;
    const QFileInfo file(picture);
    // A missing file or a directory becomes an empty path, which leave() takes as no picture. A
    // relative path is made absolute, so that it does not depend on the working directory.
    const QString shown = !picture.isEmpty() && file.isFile() ? file.absoluteFilePath() : QString();
    QString error;
    const bool ok = backend->leave(shown, styleForPosition(position), &error);
    if (!ok)
        qCWarning(lcWallpaper, "The desktop did not take the background back: %s", qPrintable(error));
    return ok;
}

void setWallpaperBackend(WallpaperBackend* backend) {
    g_override = backend;
}

} // namespace qv
