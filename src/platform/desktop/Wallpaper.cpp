#include "platform/desktop/Wallpaper.h"

#include "platform/desktop/X11Root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace qv {

namespace {

QColor colourOf(TColor c) {
    const QColor q = toQColor(c);
    return q.isValid() ? q : QColor(Qt::black);
}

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
        w.style = WallpaperStyle(std::clamp(s.style, 0, 4));
        return w;
    }

    bool setWallpaper(const QString& path, WallpaperStyle style, const QImage* image, QString* error) override {
        QImage picture;
        if (image && !image->isNull())
            picture = *image;
        else if (!picture.load(path)) {
            if (error)
                *error = QStringLiteral("Cannot read %1.").arg(path);
            return false;
        }
        const QImage root = layoutForRoot(picture, style, desktopColor()).convertToFormat(QImage::Format_RGB32);
        std::string why;
        const bool ok = x11::setRootPicture(reinterpret_cast<const uint32_t*>(root.constBits()), root.width(),
                                            root.height(), path.toStdString(), int(style), &why);
        if (!ok && error)
            *error = QString::fromStdString(why);
        return ok;
    }

    bool setNoPicture(QString* error) override {
        std::string why;
        const bool ok = x11::clearRootPicture(uint32_t(desktopColor()), &why);
        if (!ok && error)
            *error = QString::fromStdString(why);
        return ok;
    }

    TColor desktopColor() override {
        const x11::RootState s = x11::readRootState();
        return s.hasColour ? TColor(s.colour & 0xFFFFFF) : clBlack;
    }

    bool setDesktopColor(TColor colour, QString* error) override {
        std::string why;
        const bool ok = x11::setRootColour(uint32_t(colour) & 0xFFFFFF, &why);
        if (!ok && error)
            *error = QString::fromStdString(why);
        return ok;
    }
};

// GNOME caches pictures by path, so each apply writes a fresh copy into our own folder.
class GnomeBackend : public WallpaperBackend {
public:
    QString name() const override { return QStringLiteral("gnome"); }

    CurrentWallpaper current() override {
        CurrentWallpaper w;
        const QString uri = get(QStringLiteral("picture-uri"));
        const QString options = get(QStringLiteral("picture-options"));
        if (options == QLatin1String("none") || uri.isEmpty())
            return w;
        const QUrl url(uri);
        if (!url.isLocalFile()) {
            w.kind = CurrentWallpaper::Kind::Unknown;
            return w;
        }
        w.kind = CurrentWallpaper::Kind::File;
        w.path = url.toLocalFile();
        // Our own copies stand for the file they were made from.
        const QString recorded = m_copies.value(w.path);
        if (!recorded.isEmpty())
            w.path = recorded;
        static const QStringList names = {QStringLiteral("centered"), QStringLiteral("wallpaper"),
                                          QStringLiteral("stretched"), QStringLiteral("scaled"),
                                          QStringLiteral("zoom")};
        const int i = names.indexOf(options);
        w.style = i >= 0 ? WallpaperStyle(i) : WallpaperStyle::Stretch;
        return w;
    }

    bool setWallpaper(const QString& path, WallpaperStyle style, const QImage*, QString* error) override {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir().mkpath(dir);
        const QString copy =
            dir + QStringLiteral("/wallpaper-%1.%2")
                      .arg(++m_serial)
                      .arg(QFileInfo(path).suffix().isEmpty() ? QStringLiteral("bmp") : QFileInfo(path).suffix());
        QFile::remove(copy);
        if (!QFile::copy(path, copy)) {
            if (error)
                *error = QStringLiteral("Cannot copy %1.").arg(path);
            return false;
        }
        if (!m_lastCopy.isEmpty())
            QFile::remove(m_lastCopy);
        m_lastCopy = copy;
        m_copies.insert(copy, path);
        static const char* names[] = {"centered", "wallpaper", "stretched", "scaled", "zoom"};
        const QString uri = QUrl::fromLocalFile(copy).toString();
        return set(QStringLiteral("picture-uri"), uri, error) && set(QStringLiteral("picture-uri-dark"), uri, error) &&
               set(QStringLiteral("picture-options"), QString::fromLatin1(names[int(style)]), error);
    }

    bool setNoPicture(QString* error) override {
        return set(QStringLiteral("picture-options"), QStringLiteral("none"), error);
    }

    TColor desktopColor() override {
        const QColor c(get(QStringLiteral("primary-color")));
        return c.isValid() ? fromQColor(c) : clBlack;
    }

    bool setDesktopColor(TColor colour, QString* error) override {
        return set(QStringLiteral("primary-color"), colourOf(colour).name(), error);
    }

private:
    static QString get(const QString& key) {
        QProcess p;
        p.start(QStringLiteral("gsettings"),
                {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
        if (!p.waitForFinished(5000) || p.exitCode() != 0)
            return {};
        QString v = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    static bool set(const QString& key, const QString& value, QString* error) {
        // Arguments go straight to the program, never through a shell.
        QProcess p;
        p.start(QStringLiteral("gsettings"),
                {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"), key, value});
        const bool ok = p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && error)
            *error = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return ok;
    }

    int m_serial = 0;
    QString m_lastCopy;
    QHash<QString, QString> m_copies;
};

WallpaperBackend* g_override = nullptr;

} // namespace

QImage layoutForRoot(const QImage& picture, WallpaperStyle style, TColor colour) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect desktop = primary ? primary->virtualGeometry() : QRect(QPoint(0, 0), picture.size());
    // Our own composition already is the whole desktop from the primary's corner: nothing to lay out.
    const QPoint primaryOrigin = primary ? primary->geometry().topLeft() : QPoint();
    const bool identity =
        !picture.isNull() && picture.size() == desktop.size() && primaryOrigin == desktop.topLeft() &&
        (style == WallpaperStyle::Tile || (style == WallpaperStyle::Stretch && QGuiApplication::screens().size() <= 1));
    if (identity)
        return picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    QImage root(desktop.size(), QImage::Format_RGB32);
    root.fill(colourOf(colour));
    if (picture.isNull() || root.isNull())
        return root;
    QPainter p(&root);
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
        areas.append(s->geometry());
    if (areas.isEmpty())
        areas.append(desktop);
    for (const QRect& area : areas) {
        QSize size = picture.size();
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
        const QImage scaled =
            size == picture.size() ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.save();
        p.setClipRect(area);
        p.drawImage(
            QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2),
            scaled);
        p.restore();
    }
    return root;
}

WallpaperBackend* wallpaperBackend() {
    if (g_override)
        return g_override;
    static std::unique_ptr<WallpaperBackend> backend;
    static bool chosen = false;
    if (!chosen) {
        chosen = true;
        const QByteArray forced = qgetenv("QUORVEL_WALLPAPER_BACKEND");
        const bool gnomeSession = qgetenv("XDG_CURRENT_DESKTOP").toLower().contains("gnome");
        const bool hasGsettings = !QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty();
        if (forced == "gnome" || (forced.isEmpty() && gnomeSession && hasGsettings))
            backend = std::make_unique<GnomeBackend>();
        else if (x11::displayAvailable())
            backend = std::make_unique<X11RootBackend>();
    }
    return backend.get();
}

void setWallpaperBackend(WallpaperBackend* backend) {
    g_override = backend;
}

} // namespace qv
