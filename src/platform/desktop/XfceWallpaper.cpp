/*
 * Reads and changes the XFCE desktop background through the xfce4-desktop channel of Xfconf, over
 * the session bus. Operations start from a fresh read of the properties under /backdrop into a
 * flat map; from its keys come the backdrop prefixes, one per monitor and workspace, to which an
 * image, style or colour suffix is added. The setters save the values from before through
 * rememberBefore ahead of their first write. Later restorePrevious or leave puts those back and
 * forgets them. The object itself holds no settings: they live in Xfconf and in the desktop saved
 * under name().
 */
#include "platform/desktop/DesktopService.h"
#include "platform/desktop/WallpaperBackends.h"

#include <QColor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QScreen>

#include <optional>
#include <set>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcDesktopService)

namespace qv {

namespace {

const QString kService = QStringLiteral("org.xfce.Xfconf");
const QString kPath = QStringLiteral("/org/xfce/Xfconf");
const QString kInterface = QStringLiteral("org.xfce.Xfconf");
const QString kChannel = QStringLiteral("xfce4-desktop");
// These suffixes have no leading slash because a backdrop prefix ends with one:
// "/backdrop/screen0/monitor0/workspace0/" + "last-image".
const QString kImage = QStringLiteral("last-image");
const QString kStyle = QStringLiteral("image-style");
const QString kColour = QStringLiteral("rgba1");

// xfdesktop's image-style: 0 none, 1 centred, 2 tiled, 3 stretched, 4 scaled, 5 zoomed, 6 spanning.
constexpr int kXfceStyle[] = {1, 2, 3, 4, 5};

// Unwraps bus values recursively, so that the rest of the class handles ordinary variants: a
// variant around an array of variants around doubles becomes a QVariantList of doubles, which
// desktopColor can index and convert.
QVariant plain(const QVariant& v) {
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        return plain(v.value<QDBusVariant>().variant());
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::ArrayType) {
            QVariantList list;
            arg.beginArray();
            // asVariant also moves past the element it returns, which is what brings the loop to
            // its end.
            while (!arg.atEnd())
                list.append(plain(arg.asVariant()));
            arg.endArray();
            return list;
        }
        return arg.asVariant();
    }
    if (v.userType() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant& e : v.toList())
            list.append(plain(e));
        return list;
    }
    return v;
}

using Properties = QMap<QString, QVariant>;

class XfceWallpaper : public WallpaperBackend {
public:
    QString name() const override { return QStringLiteral("xfce"); }

    // A failed read is reported as unknown, apart from a read that worked and found no picture,
    // which decode returns as an untouched CurrentWallpaper.
    CurrentWallpaper current() override {
        bool read = false;
        const Properties all = readAll(&read);
        return read ? decode(all) : desktop::unknownWallpaper();
    }

    bool setWallpaper(const QString& path, WallpaperStyle style, const QImage* image, QString* error) override {
        bool read = false;
        const Properties all = readAll(&read);
        if (!rememberBefore(all, read, error))
            return false;
        desktop::ShownFile shown;
        if (!desktop::prepareShownFile(path, style, image, &shown, error))
            return false;
        // The same picture goes to each known backdrop, so that all monitors and workspaces change
        // together.
        const QStringList prefixes = backdrops(all);
        // A file made to span the desktop needs style 6. Otherwise the style's number, held to
        // 0..4, indexes the table: 2 gives 3, and 7 is held to 4 and gives 5.
        const int xfceStyle = shown.spanned ? 6 : kXfceStyle[std::clamp(int(style), 0, 4)];
        bool ok = true;
        // The first failed write stops the ones after it, in this loop and the next, so error
        // keeps the message of that failure.
        for (const QString& p : prefixes)
            ok = ok && set(p + kImage, shown.path, error);
        for (const QString& p : prefixes)
            ok = ok && set(p + kStyle, xfceStyle, error);
        // Called after a failure as well as a success; ok tells it which of the two to settle for.
        desktop::settleCopy(shown, ok);
        return ok;
    }

    // Only the style changes: last-image keeps its name, and decode takes style 0 to mean no
    // picture whatever the name says. This is how a name of ours can remain beside a style that
    // shows nothing, a case leave has to deal with.
    bool setNoPicture(QString* error) override {
        bool read = false;
        const Properties all = readAll(&read);
        if (!rememberBefore(all, read, error))
            return false;
        bool ok = true;
        for (const QString& p : backdrops(all))
            ok = ok && set(p + kStyle, 0, error);
        return ok;
    }

    TColor desktopColor() override {
        bool read = false;
        const Properties all = readAll(&read);
        const QVariantList rgba = all.value(primaryBackdrop(all) + kColour).toList();
        // Red, green and blue are needed and a fourth value, the alpha, is ignored. A missing
        // property gives an empty list and so black, as does a failed read.
        if (rgba.size() < 3)
            return clBlack;
        QColor c;
        c.setRgbF(float(rgba[0].toDouble()), float(rgba[1].toDouble()), float(rgba[2].toDouble()));
        return fromQColor(c);
    }

    bool setDesktopColor(TColor colour, QString* error) override {
        bool read = false;
        const Properties all = readAll(&read);
        if (!rememberBefore(all, read, error))
            return false;
        const QColor c = desktop::solidColour(colour);
        // Xfconf gets four doubles from 0 to 1 in the order desktopColor reads them back; full red
        // is 1, 0, 0, 1.
        const QVariantList rgba = {double(c.redF()), double(c.greenF()), double(c.blueF()), 1.0};
        bool ok = true;
        for (const QString& p : backdrops(all))
            ok = ok && set(p + kColour, rgba, error);
        return ok;
    }

    void watchChanges(QObject* context, std::function<void()> onChange) override {
        auto* relay = new desktop::BusSignalRelay(context, [onChange](const QDBusMessage& m) {
            // The signals carry the channel and then the property. Changes in other channels, or
            // outside /backdrop/, are dropped here; our own writes are not told apart from those
            // of others.
            const QVariantList args = m.arguments();
            if (args.size() >= 2 && args[0].toString() == kChannel &&
                args[1].toString().startsWith(QLatin1String("/backdrop/")))
                onChange();
        });
        // The empty service name accepts the signal from whichever connection sends it.
        for (const char* signal : {"PropertyChanged", "PropertyRemoved"})
            QDBusConnection::sessionBus().connect(QString(), kPath, kInterface, QString::fromLatin1(signal), relay,
                                                  SLOT(relay(QDBusMessage)));
    }

    bool restorePrevious(const QString& picture, WallpaperStyle style, QString* error) override {
        // Acts only while our wallpaper is still the one shown and the saved settings amount to
        // the picture and style asked for. Otherwise it returns false before any write, and the
        // saved values stay.
        const QJsonObject saved = desktop::savedDesktop(name());
        if (saved.isEmpty() || !desktop::isOurs(current()))
            return false;
        Properties before;
        // A null entry stands for a property that was not there. It is left out of before, so
        // decode applies the same defaults as it did then, and the loop below resets it.
        for (auto it = saved.begin(); it != saved.end(); ++it)
            if (!it.value().isNull())
                before.insert(it.key(), desktop::variantFromText(it.value().toString()));
        if (!desktop::showed(decode(before), picture, style))
            return false;
        // Pictures first, then their styles, then the colour; properties we added go again.
        for (const QString& suffix : {kImage, kStyle, kColour}) {
            for (auto it = saved.begin(); it != saved.end(); ++it) {
                // The slash makes the suffix match the whole last part of the key, not just its
                // ending.
                if (!it.key().endsWith(QLatin1Char('/') + suffix))
                    continue;
                const bool ok =
                    it.value().isNull() ? reset(it.key(), error) : set(it.key(), before.value(it.key()), error);
                if (!ok)
                    return false;
            }
        }
        // Reached only when each write went through; a failure above returns with the saved values
        // intact, so the restore can be tried again. The copies go last because properties may
        // name them until then.
        desktop::forgetDesktop(name());
        desktop::removeCopiesExcept({});
        return true;
    }

    // Every property we changed gets the user's value from before, but for what the background
    // needs: the picture's own file with its style, or style 0 for the colour alone (the colour
    // itself is the background's already). No property is left naming a picture of ours.
    bool leave(const QString& picture, WallpaperStyle style, QString* error) override {
        bool read = false;
        const Properties now = readAll(&read);
        if (!read)
            return true; // nothing known, nothing touched
        const QJsonObject saved = desktop::savedDesktop(name());
        // Judged by the primary backdrop alone, as decode does; the other backdrops are looked at
        // one by one below.
        const bool ours = desktop::isOurs(decode(now));
        Properties before;
        std::set<QString> prefixes;
        for (const QString& p : backdrops(now))
            prefixes.insert(p);
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            // Saved keys add backdrops that the current settings no longer list, since their
            // values have to be put back too. Cutting after the last slash keeps it:
            // ".../workspace0/last-image" gives ".../workspace0/".
            prefixes.insert(it.key().left(it.key().lastIndexOf(QLatin1Char('/')) + 1));
            if (!it.value().isNull())
                before.insert(it.key(), desktop::variantFromText(it.value().toString()));
        }
        // When the user's own settings already showed this picture in this style, they are put
        // back as they were, backdrop by backdrop, instead of one picture and style being written
        // to all.
        const bool same = ours && !saved.isEmpty() && desktop::showed(decode(before), picture, style);
        // What a property held before our first wallpaper: its value, an invalid one where it was
        // not there (or named a picture of ours), nothing when it was not kept.
        const auto kept = [&](const QString& property) -> std::optional<QVariant> {
            if (!saved.contains(property))
                return std::nullopt;
            const QVariant value = before.value(property);
            if (property.endsWith(QLatin1Char('/') + kImage) && desktop::isOurPicture(value.toString()))
                return QVariant();
            return value;
        };
        QList<std::pair<QString, QVariant>> images, styles; // an invalid value: reset
        for (const QString& p : prefixes) {
            const QString image = p + kImage;
            const QString styleKey = p + kStyle;
            const bool namesOurs = desktop::isOurPicture(now.value(image).toString());
            // With our wallpaper up and another picture wanted, each backdrop gets that picture.
            // With the saved settings wanted, or the colour alone, it gets the name it had before.
            // What is left is a name of ours with nothing kept for it, or one beside someone
            // else's setting: it goes back to the kept value, or is reset.
            if (ours && !same && !picture.isEmpty())
                images.append({image, picture});
            else if (const std::optional<QVariant> value = ours ? kept(image) : std::nullopt)
                images.append({image, *value});
            else if (namesOurs)
                images.append({image, kept(image).value_or(QVariant())});
            // While someone else's setting shows, its styles are left alone; only image names of
            // ours are replaced.
            if (!ours)
                continue;
            // No picture means style 0, the plain colour. A style that was not kept is left as it
            // is when the saved settings come back.
            if (!same)
                styles.append({styleKey, picture.isEmpty() ? 0 : kXfceStyle[std::clamp(int(style), 0, 4)]});
            else if (const std::optional<QVariant> value = kept(styleKey))
                styles.append({styleKey, *value});
        }
        // The colour alone goes up before the pictures are named back, a picture before its style.
        const QList<std::pair<QString, QVariant>> all =
            ours && !same && picture.isEmpty() ? styles + images : images + styles;
        // An invalid value asks for a reset, which is skipped when the property is not there now.
        // A failure returns before the saved values are forgotten and the copies removed, so both
        // are still there for another try.
        for (const auto& [property, value] : all)
            if ((value.isValid() || now.contains(property)) &&
                !(value.isValid() ? set(property, value, error) : reset(property, error)))
                return false;
        if (ours)
            desktop::forgetDesktop(name());
        desktop::removeCopiesExcept({});
        return true;
    }

private:
    Properties readAll(bool* ok) {
        // The reply maps full property paths below /backdrop to their values, so the keys can be
        // passed to set and reset unchanged.
        QDBusMessage m =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetAllProperties"));
        m << kChannel << QStringLiteral("/backdrop");
        const QDBusMessage reply = desktop::callBus(m);
        Properties all;
        *ok = reply.type() == QDBusMessage::ReplyMessage;
        if (!*ok) {
            // A channel without properties answers with an error of its own; that is no failure.
            *ok = reply.errorName().startsWith(QLatin1String("org.xfce.Xfconf.Error"));
            if (!*ok)
                qCWarning(lcDesktopService, "Cannot read the XFCE desktop settings: %s",
                          qPrintable(reply.errorMessage()));
            return all;
        }
        const QVariantMap map = desktop::mapFromBus(reply.arguments().value(0));
        for (auto it = map.begin(); it != map.end(); ++it)
            all.insert(it.key(), plain(it.value()));
        return all;
    }

    // Every backdrop that has a picture or a style; without any, one per monitor as xfdesktop
    // names them (after the output), on the first workspace.
    static QStringList backdrops(const Properties& all) {
        // A backdrop with both a picture and a style is found twice; the set keeps its prefix once
        // and gives the list a sorted, repeatable order. A colour alone does not make a backdrop.
        std::set<QString> found;
        for (auto it = all.begin(); it != all.end(); ++it) {
            const QString& key = it.key();
            if (key.endsWith(QLatin1Char('/') + kImage) || key.endsWith(QLatin1Char('/') + kStyle))
                found.insert(key.left(key.lastIndexOf(QLatin1Char('/')) + 1));
        }
        QStringList out(found.begin(), found.end());
        if (out.isEmpty()) {
            for (const QScreen* s : QGuiApplication::screens())
                out.append(QStringLiteral("/backdrop/screen0/monitor%1/workspace0/").arg(s->name()));
            // Keeps the list from ever being empty, also without screens: primaryBackdrop takes
            // its first element unchecked.
            if (out.isEmpty())
                out.append(QStringLiteral("/backdrop/screen0/monitor0/workspace0/"));
        }
        return out;
    }

    // The backdrop that stands for the desktop: the primary monitor's first workspace if known.
    static QString primaryBackdrop(const Properties& all) {
        const QStringList all_ = backdrops(all);
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) {
            // Compared with the end of the prefix, so the screen part in front may be anything.
            // Without a match the first backdrop in the list stands in.
            const QString wanted = QStringLiteral("/monitor%1/workspace0/").arg(primary->name());
            for (const QString& p : all_)
                if (p.endsWith(wanted))
                    return p;
        }
        return all_.constFirst();
    }

    static CurrentWallpaper decode(const Properties& all) {
        CurrentWallpaper w;
        const QString p = primaryBackdrop(all);
        // A missing style counts as 5, which the table below turns into index 4.
        const int style = all.value(p + kStyle, 5).toInt();
        const QString image = all.value(p + kImage).toString();
        if (style == 0 || image.isEmpty())
            return w;
        w.kind = CurrentWallpaper::Kind::File;
        w.path = desktop::originalOfCopy(image);
        // The table read backwards: style 3 is found at index 2, which becomes the WallpaperStyle.
        // Style 6 is not in the table and is handled on its own.
        const int* end = std::end(kXfceStyle);
        const int* at = std::find(std::begin(kXfceStyle), end, style);
        if (at != end)
            w.style = WallpaperStyle(at - std::begin(kXfceStyle));
        else if (style == 6 && desktop::isProgramFile(w.path))
            w.style = WallpaperStyle::Tile; // our desktop-wide picture
        return w;
    }

    // False when what the desktop shows cannot be kept: the desktop must then stay as it is.
    bool rememberBefore(const Properties& all, bool read, QString* error) {
        // With our wallpaper already up, the current values are ours, and saving them would
        // overwrite the user's. So of two pictures set in a row, only the first saves anything.
        if (!read || desktop::isOurs(decode(all)))
            return true;
        // A name of ours left beside someone else's setting (the picture turned off outside while
        // ours showed) is no value of the user's: what was kept for it before stays.
        const QJsonObject earlier = desktop::savedDesktop(name());
        QJsonObject state;
        // All three properties are saved whichever setter runs, because another setter may follow
        // while our wallpaper shows and then saves nothing. Null records a property that was not
        // there.
        for (const QString& p : backdrops(all)) {
            for (const QString& suffix : {kImage, kStyle, kColour}) {
                const QString key = p + suffix;
                if (suffix == kImage && desktop::isOurPicture(all.value(key).toString()))
                    state.insert(key, earlier.value(key).isString() ? earlier.value(key) : QJsonValue());
                else
                    state.insert(key,
                                 all.contains(key) ? QJsonValue(desktop::variantToText(all.value(key))) : QJsonValue());
            }
        }
        // A failed save comes back as false, and the setters then return before writing anything.
        return desktop::saveDesktop(name(), state, error);
    }

    bool set(const QString& property, const QVariant& value, QString* error) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("SetProperty"));
        // SetProperty takes its value as a bus variant; without the QDBusVariant wrapper the value
        // would go out under its bare type and the call's signature would not match.
        m << kChannel << property << QVariant::fromValue(QDBusVariant(value));
        return answered(desktop::callBus(m), property, error);
    }

    bool reset(const QString& property, QString* error) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ResetProperty"));
        // The false limits the reset to this one property, leaving those beneath it alone.
        m << kChannel << property << false;
        return answered(desktop::callBus(m), property, error);
    }

    // Whatever is not a proper reply counts as a failure: it is logged with the property's name,
    // and the bus's message goes to error when the caller gave one.
    static bool answered(const QDBusMessage& reply, const QString& property, QString* error) {
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        qCWarning(lcDesktopService, "Cannot set %s: %s", qPrintable(property), qPrintable(reply.errorMessage()));
        if (error)
            *error = reply.errorMessage();
        return false;
    }
};

} // namespace

std::unique_ptr<WallpaperBackend> makeXfceWallpaper() {
    return std::make_unique<XfceWallpaper>();
}

} // namespace qv
