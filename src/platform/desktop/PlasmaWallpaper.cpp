/*
 * Shows, reads and puts back the wallpaper of KDE Plasma through bus calls to plasmashell. Reading
 * goes through screens and wallpaperOf, and decode turns one screen's settings into a
 * CurrentWallpaper; writing goes through setOn, one screen per call. The methods that set a
 * picture or colour call rememberBefore first, so that the settings from before are saved ahead of
 * the first change. restorePrevious and leave read that saved state back, and drop it only once
 * each screen has accepted its settings.
 */
#include "platform/core/AtomicFile.h"
#include "platform/desktop/DesktopService.h"
#include "platform/desktop/WallpaperBackends.h"
#include "platform/desktop/ScreenPixels.h"

#include <QColor>
#include <QDBusArgument>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcDesktopService)

namespace qv {

namespace {

const QString kService = QStringLiteral("org.kde.plasmashell");
const QString kPath = QStringLiteral("/PlasmaShell");
const QString kInterface = QStringLiteral("org.kde.PlasmaShell");
const QString kImagePlugin = QStringLiteral("org.kde.image");
const QString kColourPlugin = QStringLiteral("org.kde.color");
const QString kPluginKey = QStringLiteral("wallpaperPlugin");

// The screens that carry a desktop containment. The script is fixed text: nothing of ours goes
// into it; every value travels as a typed argument of setWallpaper.
const QString kScreensScript = QStringLiteral("print(desktops().filter(function (d) { return d.screen >= 0; "
                                              "}).map(function (d) { return d.screen; }).join(','))");

// The image plugin's FillMode (Qt Quick's Image.fillMode) for our styles.
constexpr int kFillMode[] = {6 /* Pad: centred */, 3 /* Tile */, 0 /* Stretch */, 1 /* PreserveAspectFit */,
                             2 /* PreserveAspectCrop */};

class PlasmaWallpaper : public WallpaperBackend {
public:
    QString name() const override { return QStringLiteral("plasma"); }

    // The first listed screen answers for the whole desktop. constFirst needs a non-empty list,
    // which screens() guarantees by falling back to screen 0.
    CurrentWallpaper current() override {
        bool read = false;
        const QVariantMap first = wallpaperOf(screens().constFirst(), &read);
        return read ? decode(first) : desktop::unknownWallpaper();
    }

    bool setWallpaper(const QString& path, WallpaperStyle style, const QImage* image, QString* error) override {
        const QList<uint> all = screens();
        if (!rememberBefore(all, error))
            return false;
        // Cutting the tiled picture up matters only with several monitors; with one, its corner is
        // the desktop's corner and the shared path below gives the same layout.
        if (desktop::isProgramFile(path) && style == WallpaperStyle::Tile && QGuiApplication::screens().size() > 1)
            return setPerScreen(all, path, image, error);
        desktop::ShownFile shown;
        if (!desktop::prepareShownFile(path, style, image, &shown, error))
            return false;
        QVariantMap params;
        params.insert(QStringLiteral("Image"), QUrl::fromLocalFile(shown.path).toString(QUrl::FullyEncoded));
        // The clamp keeps a style outside the table from indexing past it. A style of 4 gives
        // FillMode 2, and decode makes the reverse step.
        params.insert(QStringLiteral("FillMode"), kFillMode[std::clamp(int(style), 0, 4)]);
        bool ok = true;
        // After the first refusal the && skips the remaining screens, so error keeps the message
        // of the call that failed.
        for (uint screen : all)
            ok = ok && setOn(screen, kImagePlugin, params, error);
        // This has to follow the loop, since the outcome for all the screens decides what becomes
        // of the prepared copy.
        desktop::settleCopy(shown, ok);
        return ok;
    }

    // Switches each screen to the colour plugin with the colour the desktop already has, read from
    // the first screen, so that only the picture goes away.
    bool setNoPicture(QString* error) override {
        const QList<uint> all = screens();
        if (!rememberBefore(all, error))
            return false;
        const QColor c = desktop::solidColour(desktopColor());
        bool ok = true;
        for (uint screen : all)
            ok = ok && setOn(screen, kColourPlugin, {{QStringLiteral("Color"), c.name()}}, error);
        return ok;
    }

    // A failed read gives an empty map, and a missing or malformed "Color" an invalid QColor; both
    // end as black.
    TColor desktopColor() override {
        bool read = false;
        const QColor c(wallpaperOf(screens().constFirst(), &read).value(QStringLiteral("Color")).toString());
        return c.isValid() ? fromQColor(c) : clBlack;
    }

    bool setDesktopColor(TColor colour, QString* error) override {
        const QList<uint> all = screens();
        if (!rememberBefore(all, error))
            return false;
        const QColor c = desktop::solidColour(colour);
        bool ok = true;
        // The plugin is looked up per screen because setWallpaper names a plugin with its
        // settings: a screen showing a plain colour must stay on the colour plugin, or setting the
        // colour would switch it to a picture. Any other plugin, or a failed read, ends as the
        // image plugin.
        for (uint screen : all) {
            bool read = false;
            QString plugin = wallpaperOf(screen, &read).value(kPluginKey).toString();
            if (plugin != kColourPlugin)
                plugin = kImagePlugin;
            ok = ok && setOn(screen, plugin, {{QStringLiteral("Color"), c.name()}}, error);
        }
        return ok;
    }

    // Puts the saved settings back only while our wallpaper is still up and the saved state showed
    // this same picture and style. In the other cases it returns false with error untouched, so
    // false alone does not mean that plasmashell refused something.
    bool restorePrevious(const QString& picture, WallpaperStyle style, QString* error) override {
        const QJsonObject saved = desktop::savedDesktop(name());
        if (saved.isEmpty() || !desktop::isOurs(current()))
            return false;
        // The map sorts screens by number, whereas JSON keys sort as text, with "10" ahead of "2".
        // before.first() is therefore the lowest-numbered saved screen.
        QMap<uint, QVariantMap> before;
        for (auto it = saved.begin(); it != saved.end(); ++it)
            before.insert(it.key().toUInt(), desktop::variantFromText(it.value().toString()).toMap());
        if (before.isEmpty())
            return false;
        if (!desktop::showed(decode(before.first()), picture, style))
            return false;
        for (auto it = before.begin(); it != before.end(); ++it) {
            QVariantMap params = it.value();
            // take also removes the plugin's name from the map, since setOn sends it as an
            // argument of its own and the rest as the plugin's settings.
            const QString plugin = params.take(kPluginKey).toString();
            if (!setOn(it.key(), plugin.isEmpty() ? kImagePlugin : plugin, params, error))
                return false;
        }
        // Reached only when each saved screen took its settings. An earlier return keeps the saved
        // state, so a later call can try again.
        desktop::forgetDesktop(name());
        desktop::removeCopiesExcept({});
        return true;
    }

    // Each screen gets the user's wallpaper from before, but for what the background needs: the
    // picture's own file with its fill mode, or the colour plugin for the colour alone; the colour
    // is the background's already. The image plugin keeps its settings while another plugin
    // shows, so they go back too, and never keep a name of ours.
    bool leave(const QString& picture, WallpaperStyle style, QString* error) override {
        if (!desktop::isOurs(current()))
            return true; // the user or another program has put something else up
        const QJsonObject saved = desktop::savedDesktop(name());
        QMap<uint, QVariantMap> before;
        for (auto it = saved.begin(); it != saved.end(); ++it)
            before.insert(it.key().toUInt(), desktop::variantFromText(it.value().toString()).toMap());
        // Judged once, from the lowest-numbered saved screen, and then applied to all of them:
        // either the saved settings still stand for the picture asked for, or they are passed over
        // for it.
        const bool same = !before.isEmpty() && desktop::showed(decode(before.first()), picture, style);
        const QString colour = desktop::solidColour(desktopColor()).name();
        const QString key = QStringLiteral("Color");
        for (uint screen : screens()) {
            // A screen that was not there at saving time yields an empty map and an empty plugin
            // name, which sends it to the branches for the picture or the plain colour.
            QVariantMap was = before.value(screen);
            const QString plugin = was.take(kPluginKey).toString();
            const QString image = QUrl(was.value(QStringLiteral("Image")).toString()).toLocalFile();
            // The image plugin's settings as they were, where they are known and no name of ours.
            QVariantMap imageParams{{QStringLiteral("Image"), QString()}, {key, colour}};
            if (plugin == kImagePlugin && !desktop::isOurPicture(image)) {
                imageParams = was;
                imageParams.insert(key, colour);
            }
            bool ok = true;
            if (same && before.contains(screen) && !plugin.isEmpty()) {
                // The colour in force now replaces the saved one, so a colour changed in the
                // meantime survives.
                was.insert(key, colour);
                // With another plugin saved, two calls are needed and their order counts: the
                // image plugin gets its settings first, then the saved plugin goes on top, because
                // the last one set is the one that shows. If the image plugin was the saved one, a
                // single call does both.
                ok = (plugin == kImagePlugin || setOn(screen, kImagePlugin, imageParams, error)) &&
                     setOn(screen, plugin, plugin == kImagePlugin ? imageParams : was, error);
            } else if (!picture.isEmpty()) {
                ok = setOn(screen, kImagePlugin,
                           {{QStringLiteral("Image"), QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded)},
                            {QStringLiteral("FillMode"), kFillMode[std::clamp(int(style), 0, 4)]},
                            {key, colour}},
                           error);
            } else {
                // The same order as above: the image plugin is first given settings without our
                // file name, then the colour plugin takes over the screen.
                ok = setOn(screen, kImagePlugin, imageParams, error) &&
                     setOn(screen, kColourPlugin, {{key, colour}}, error);
            }
            if (!ok)
                return false;
        }
        // The copies may go only now, when no screen handled above refers to them any more;
        // removing them before the loop would take away files still on show.
        desktop::forgetDesktop(name());
        desktop::removeCopiesExcept({});
        return true;
    }

private:
    // Plasma tiles each monitor from its own corner: each gets the part of our desktop-wide picture
    // it shows, laid out from the primary monitor's corner as the other desktops show it.
    bool setPerScreen(const QList<uint>& all, const QString& path, const QImage* image, QString* error) {
        const QImage picture = image && !image->isNull() ? *image : QImage(path);
        const QScreen* primary = QGuiApplication::primaryScreen();
        // error may be null, so it is tested before each write. Without a primary screen there is
        // no corner to lay the tiles out from.
        if (picture.isNull() || !primary) {
            if (error)
                *error = QStringLiteral("Cannot read %1.").arg(path);
            return false;
        }
        // One picture the size of the whole desktop, from which each monitor's part is cut below.
        const QImage whole = layoutForRoot(picture, WallpaperStyle::Tile, clBlack);
        // Plasma numbers the primary monitor 0 and the others after it.
        QList<QScreen*> ordered = QGuiApplication::screens();
        // Moving the primary to the front makes the list index equal Plasma's number: with screens
        // A, B, C and B primary the order becomes B, A, C, so screen 1 is A.
        ordered.removeOne(const_cast<QScreen*>(primary));
        ordered.prepend(const_cast<QScreen*>(primary));
        QStringList files;
        bool ok = true;
        for (uint screen : all) {
            // A number beyond the list falls back to the primary monitor.
            const QScreen* s = ordered.value(int(screen), const_cast<QScreen*>(primary));
            const QString file = desktop::freshCopyPath(path);
            AtomicFile out(file, AtomicFile::Durability::Unsynced, AtomicFile::Links::Replace);
            // The shift turns desktop coordinates into picture coordinates, which start at 0. If
            // the desktop's left edge is at -1920, a monitor at x = 0 is cut from x = 1920. The
            // file must be committed before setOn names it to plasmashell.
            if (!out.open() ||
                !whole.copy(desktop::pixelGeometry(s).translated(-desktop::pixelVirtualGeometry().topLeft()))
                     .save(&out, "BMP") ||
                !out.commit()) {
                // A failed save may leave the file without an error code, hence the general
                // message.
                if (error)
                    *error = out.error().code ? out.error().message() : QStringLiteral("Cannot write %1.").arg(file);
                ok = false;
                break;
            }
            // Listed before the call, so that a refusal also removes the file just written.
            files.append(file);
            // A picture of the monitor's size, tiled: shown 1:1, and read back as our tiled one.
            ok = setOn(screen, kImagePlugin,
                       {{QStringLiteral("Image"), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)},
                        {QStringLiteral("FillMode"), kFillMode[int(WallpaperStyle::Tile)]}},
                       error);
            if (!ok)
                break;
        }
        if (ok)
            desktop::removeCopiesExcept(files);
        else
            for (const QString& f : files)
                QFile::remove(f);
        return ok;
    }

    // Asks plasmashell for its screen numbers as comma-separated text, "0,1" for two monitors.
    // Parts that are not numbers and repeats are dropped, so each screen is handled once.
    QList<uint> screens() {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("evaluateScript"));
        m << kScreensScript;
        const QDBusMessage reply = desktop::callBus(m);
        QList<uint> out;
        if (reply.type() == QDBusMessage::ReplyMessage) {
            for (const QString& part : reply.arguments().value(0).toString().trimmed().split(QLatin1Char(','))) {
                bool ok = false;
                const uint n = part.toUInt(&ok);
                if (ok && !out.contains(n))
                    out.append(n);
            }
        } else {
            qCWarning(lcDesktopService, "plasmashell did not list its desktops: %s", qPrintable(reply.errorMessage()));
        }
        // A failed call or an empty answer still yields screen 0. Callers rely on at least one
        // entry.
        if (out.isEmpty())
            out.append(0);
        return out;
    }

    // ok tells a failed call from a wallpaper without settings, as both can give an empty map. It
    // is written on each path and must not be null.
    QVariantMap wallpaperOf(uint screen, bool* ok) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("wallpaper"));
        m << screen;
        const QDBusMessage reply = desktop::callBus(m);
        *ok = reply.type() == QDBusMessage::ReplyMessage;
        if (!*ok) {
            qCWarning(lcDesktopService, "plasmashell did not tell its wallpaper: %s", qPrintable(reply.errorMessage()));
            return {};
        }
        return desktop::mapFromBus(reply.arguments().value(0));
    }

    // All changes to the desktop pass through here. The arguments go by order and type, so screen
    // has to stay an unsigned integer. error is written only on refusal and may be null.
    bool setOn(uint screen, const QString& plugin, const QVariantMap& params, QString* error) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setWallpaper"));
        m << plugin << params << screen;
        const QDBusMessage reply = desktop::callBus(m);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        qCWarning(lcDesktopService, "plasmashell refused the wallpaper: %s", qPrintable(reply.errorMessage()));
        if (error)
            *error = reply.errorMessage();
        return false;
    }

    // Translates one screen's settings. The colour plugin leaves the result as constructed, with
    // no picture; a plugin other than these two, or an image that is not a local file, gives
    // Unknown.
    static CurrentWallpaper decode(const QVariantMap& map) {
        CurrentWallpaper w;
        const QString plugin = map.value(kPluginKey).toString();
        if (plugin == kColourPlugin)
            return w;
        const QUrl url(map.value(QStringLiteral("Image")).toString());
        if (plugin != kImagePlugin || !url.isLocalFile()) {
            w.kind = CurrentWallpaper::Kind::Unknown;
            return w;
        }
        w.kind = CurrentWallpaper::Kind::File;
        // The file on show may be a copy made for this desktop, so the path is traced back to its
        // original before anyone compares it.
        w.path = desktop::originalOfCopy(url.toLocalFile());
        // A missing FillMode counts as 2, which is the last entry of the table.
        const int fill = map.value(QStringLiteral("FillMode"), 2).toInt();
        const int* end = std::end(kFillMode);
        const int* at = std::find(std::begin(kFillMode), end, fill);
        // The position in the table is the style: 3 is found at index 1. Modes the table lacks,
        // such as 4, become Stretch.
        w.style = at != end ? WallpaperStyle(at - std::begin(kFillMode)) : WallpaperStyle::Stretch;
        return w;
    }

    // Only plain values can be kept; the image plugin's settings are all plain.
    static QString toText(const QVariantMap& map) {
        QVariantMap plain;
        // A value still wrapped as QDBusArgument is a bus container that was not unpacked, and is
        // left out.
        for (auto it = map.begin(); it != map.end(); ++it)
            if (it.value().userType() != qMetaTypeId<QDBusArgument>())
                plain.insert(it.key(), it.value());
        return desktop::variantToText(plain);
    }

    // False when what the desktop shows cannot be kept: the desktop must then stay as it is.
    bool rememberBefore(const QList<uint>& all, QString* error) {
        QJsonObject state;
        for (uint screen : all) {
            bool read = false;
            const QVariantMap map = wallpaperOf(screen, &read);
            if (!read || desktop::isOurs(decode(map)))
                return true;
            state.insert(QString::number(screen), toText(map));
        }
        return desktop::saveDesktop(name(), state, error);
    }
};

} // namespace

std::unique_ptr<WallpaperBackend> makePlasmaWallpaper() {
    return std::make_unique<PlasmaWallpaper>();
}

} // namespace qv
