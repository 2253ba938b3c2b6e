#include "platform/desktop/DesktopService.h"
#include "platform/desktop/GSettings.h"
#include "platform/desktop/WallpaperBackends.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcDesktopService)

namespace qv {

QString gvariantString(const QString& value) {
    QString out = QStringLiteral("'");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\'':
            out += QStringLiteral("\\'");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('\'');
}

QString parseGVariantString(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("@s ")))
        t = t.mid(3).trimmed();
    if (t.size() < 2 || (t[0] != QLatin1Char('\'') && t[0] != QLatin1Char('"')))
        return {};
    const QChar quote = t[0];
    QString out;
    for (int i = 1; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == quote)
            return out;
        if (c != QLatin1Char('\\') || i + 1 >= t.size()) {
            out += c;
            continue;
        }
        const QChar e = t[++i];
        switch (e.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 'a':
            out += QChar(7);
            break;
        case 'b':
            out += QChar(8);
            break;
        case 'f':
            out += QChar(12);
            break;
        case 'v':
            out += QChar(11);
            break;
        case 'u':
        case 'U': {
            const int digits = e == QLatin1Char('u') ? 4 : 8;
            const uint code = t.mid(i + 1, digits).toUInt(nullptr, 16);
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            i += digits;
            break;
        }
        default:
            out += e;
        }
    }
    return out;
}

namespace {

const QStringList kKeys = {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark"),
                           QStringLiteral("picture-options"), QStringLiteral("primary-color")};
// Index = our style.
const QStringList kOptions = {QStringLiteral("centered"), QStringLiteral("wallpaper"), QStringLiteral("stretched"),
                              QStringLiteral("scaled"), QStringLiteral("zoom")};

using Keys = QMap<QString, QString>; // key -> GVariant text as gsettings prints it
// Keys to write as one change: GVariant text, or "" for the schema's default.
using Changes = std::vector<std::pair<std::string, std::string>>;

// Whether a key's text names a picture of ours (of any program folder).
bool namesOurPicture(const QString& text) {
    const QUrl url(parseGVariantString(text));
    return url.isLocalFile() && desktop::isOurPicture(url.toLocalFile());
}

// What a key held before our first wallpaper, from the kept desktop: its text, "" for the
// schema's default, nothing when it was not kept. A name of ours there (an earlier run left it
// behind) is no value of the user's: the default stands for it.
std::optional<QString> kept(const QJsonObject& saved, const QString& key) {
    if (!saved.contains(key))
        return std::nullopt;
    const QJsonValue v = saved.value(key);
    if (!v.isString() || namesOurPicture(v.toString()))
        return QString();
    return v.toString();
}

// Runs the settings' own main context from Qt's event loop: its fds and its time-out wake us, and
// each wake-up runs what is ready without blocking.
class ContextPump : public QObject {
public:
    ContextPump(QObject* parent, std::weak_ptr<gio::Settings> settings, std::function<void()> onChange)
        : QObject(parent), m_settings(std::move(settings)), m_timer(new QTimer(this)) {
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &ContextPump::run);
        if (auto s = m_settings.lock())
            s->watch([onChange](const std::string&) { onChange(); });
        run();
    }
    ~ContextPump() override {
        if (auto s = m_settings.lock())
            s->watch({});
    }

private:
    void run() {
        const std::shared_ptr<gio::Settings> s = m_settings.lock();
        if (!s) {
            qDeleteAll(m_notifiers);
            m_notifiers.clear();
            return;
        }
        const gio::Settings::Wait wait = s->dispatch();
        if (wait.fds != m_fds) {
            // Dropped later: one of them may be the notifier that called us.
            for (QSocketNotifier* n : std::as_const(m_notifiers)) {
                n->setEnabled(false);
                n->deleteLater();
            }
            m_notifiers.clear();
            m_fds = wait.fds;
            for (const auto& [fd, write] : m_fds) {
                auto* n = new QSocketNotifier(fd, write ? QSocketNotifier::Write : QSocketNotifier::Read, this);
                connect(n, &QSocketNotifier::activated, this, &ContextPump::run);
                m_notifiers.append(n);
            }
        }
        if (wait.timeoutMs >= 0)
            m_timer->start(wait.timeoutMs);
        else
            m_timer->stop();
    }

    std::weak_ptr<gio::Settings> m_settings;
    QTimer* m_timer;
    std::vector<std::pair<int, bool>> m_fds;
    QList<QSocketNotifier*> m_notifiers;
};

class GnomeWallpaper : public WallpaperBackend {
public:
    GnomeWallpaper(QString schema, QString name)
        : m_schema(std::move(schema)), m_name(std::move(name)),
          m_settings(gio::Settings::open(m_schema.toStdString())) {
        if (!m_settings)
            qCWarning(lcDesktopService, "The settings schema %s is not installed", qPrintable(m_schema));
    }

    QString name() const override { return m_name; }

    CurrentWallpaper current() override { return m_settings ? decode(readKeys()) : desktop::unknownWallpaper(); }

    bool setWallpaper(const QString& path, WallpaperStyle style, const QImage* image, QString* error) override {
        if (!usable(error))
            return false;
        if (!rememberBefore(error))
            return false;
        desktop::ShownFile shown;
        if (!desktop::prepareShownFile(path, style, image, &shown, error))
            return false;
        const QString uri = QUrl::fromLocalFile(shown.path).toString(QUrl::FullyEncoded);
        const QString options = shown.spanned ? QStringLiteral("spanned") : kOptions.value(int(style), kOptions[2]);
        // One change: the desktop never lays the new picture out with the old options.
        std::vector<std::pair<std::string, std::string>> values = {{"picture-uri", uri.toStdString()}};
        if (m_settings->hasKey("picture-uri-dark"))
            values.emplace_back("picture-uri-dark", uri.toStdString());
        values.emplace_back("picture-options", options.toStdString());
        std::string why;
        const bool ok = m_settings->setStrings(values, &why);
        if (!ok) {
            qCWarning(lcDesktopService, "Cannot set the picture of %s: %s", qPrintable(m_schema), why.c_str());
            if (error)
                *error = QString::fromStdString(why);
        }
        desktop::settleCopy(shown, ok);
        return ok;
    }

    bool setNoPicture(QString* error) override {
        if (!usable(error))
            return false;
        if (!rememberBefore(error))
            return false;
        return set(QStringLiteral("picture-options"), QStringLiteral("none"), error);
    }

    TColor desktopColor() override {
        const QColor c(m_settings ? QString::fromStdString(m_settings->string("primary-color")) : QString());
        return c.isValid() ? fromQColor(c) : clBlack;
    }

    bool setDesktopColor(TColor colour, QString* error) override {
        if (!usable(error))
            return false;
        if (!rememberBefore(error))
            return false;
        return set(QStringLiteral("primary-color"), desktop::solidColour(colour).name(), error);
    }

    void watchChanges(QObject* context, std::function<void()> onChange) override {
        // Every change, ours included, is reported; the caller sorts ours out.
        if (m_settings)
            new ContextPump(context, m_settings, std::move(onChange));
    }

    bool restorePrevious(const QString& picture, WallpaperStyle style, QString* error) override {
        const QJsonObject saved = desktop::savedDesktop(m_name);
        if (!m_settings || saved.isEmpty() || !desktop::isOurs(current()))
            return false;
        if (!desktop::showed(decode(keysOf(saved)), picture, style))
            return false;
        Changes changes;
        for (const QString& key : kKeys)
            if (saved.contains(key))
                changes.emplace_back(key.toStdString(), kept(saved, key).value_or(QString()).toStdString());
        if (!write(changes, error))
            return false;
        desktop::forgetDesktop(m_name);
        desktop::removeCopiesExcept({});
        return true;
    }

    // Every key we changed gets the user's value from before, but for what the background needs:
    // the picture's own file with its options, or options 'none' for the colour alone (the colour
    // itself is the background's already). No key is left naming a picture of ours.
    bool leave(const QString& picture, WallpaperStyle style, QString* error) override {
        if (!m_settings)
            return true; // nothing of ours can be up there
        const Keys now = readKeys();
        const QJsonObject saved = desktop::savedDesktop(m_name);
        const bool ours = desktop::isOurs(decode(now));
        const QStringList uriKeys = {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")};
        Changes changes;
        const auto change = [&](const QString& key, const QString& text) {
            if (now.contains(key))
                changes.emplace_back(key.toStdString(), text.toStdString());
        };
        if (ours) {
            // The desktop as it was, when it showed just this background.
            const bool same = !saved.isEmpty() && desktop::showed(decode(keysOf(saved)), picture, style);
            const QString uri = gvariantString(QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded));
            for (const QString& key : uriKeys) {
                if (!same && !picture.isEmpty())
                    change(key, uri);
                else if (const std::optional<QString> value = kept(saved, key))
                    change(key, *value);
                else if (namesOurPicture(now.value(key)))
                    change(key, QString());
            }
            const QString options = QStringLiteral("picture-options");
            if (same)
                change(options, kept(saved, options).value_or(QString()));
            else
                change(options, gvariantString(picture.isEmpty() ? QStringLiteral("none")
                                                                 : kOptions.value(int(style), kOptions[2])));
        } else {
            // Someone else's picture is up: only a name of ours left beside it goes.
            for (const QString& key : uriKeys)
                if (namesOurPicture(now.value(key)))
                    change(key, kept(saved, key).value_or(QString()));
        }
        if (!changes.empty() && !write(changes, error))
            return false;
        // Written before the process ends, however busy the machine.
        m_settings->sync();
        if (ours)
            desktop::forgetDesktop(m_name);
        desktop::removeCopiesExcept({});
        return true;
    }

private:
    bool usable(QString* error) const {
        if (!m_settings && error)
            *error = QStringLiteral("The settings schema %1 is not installed.").arg(m_schema);
        return bool(m_settings);
    }

    Keys readKeys() const {
        Keys keys;
        for (const QString& key : kKeys)
            if (m_settings->hasKey(key.toStdString()))
                keys.insert(key, QString::fromStdString(m_settings->text(key.toStdString())));
        return keys;
    }

    static CurrentWallpaper decode(const Keys& keys) {
        CurrentWallpaper w;
        const QString uri = parseGVariantString(keys.value(QStringLiteral("picture-uri")));
        const QString options = parseGVariantString(keys.value(QStringLiteral("picture-options")));
        if (options == QLatin1String("none") || uri.isEmpty())
            return w;
        const QUrl url(uri);
        // A slide show (an XML list of pictures) is no picture we can load.
        if (!url.isLocalFile() || url.path().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
            w.kind = CurrentWallpaper::Kind::Unknown;
            return w;
        }
        w.kind = CurrentWallpaper::Kind::File;
        w.path = desktop::originalOfCopy(url.toLocalFile());
        const int i = kOptions.indexOf(options);
        if (i >= 0)
            w.style = WallpaperStyle(i);
        else if (options == QLatin1String("spanned") && desktop::isProgramFile(w.path))
            w.style = WallpaperStyle::Tile; // our desktop-wide picture
        else
            w.style = WallpaperStyle::Stretch;
        return w;
    }

    // Keeps what the desktop shows while it is not ours, so Exit and "/uninstall" can put it back.
    // False when it cannot be kept: the desktop must then stay as it is.
    bool rememberBefore(QString* error) {
        const Keys keys = readKeys();
        if (desktop::isOurs(decode(keys)))
            return true;
        // A key at its default is kept as null: it goes back to the default, whatever that is then.
        // A name of ours left beside someone else's setting (the picture turned off outside while
        // ours showed) is no value of the user's: what was kept for that key before stays.
        const QJsonObject earlier = desktop::savedDesktop(m_name);
        QJsonObject state;
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            if (namesOurPicture(it.value()))
                state.insert(it.key(), earlier.value(it.key()).isString() ? earlier.value(it.key()) : QJsonValue());
            else
                state.insert(it.key(),
                             m_settings->isSet(it.key().toStdString()) ? QJsonValue(it.value()) : QJsonValue());
        }
        return desktop::saveDesktop(m_name, state, error);
    }

    // The kept desktop's keys as text, a default one as the schema's default.
    Keys keysOf(const QJsonObject& saved) const {
        Keys keys;
        for (auto it = saved.begin(); it != saved.end(); ++it)
            keys.insert(it.key(), it.value().isString()
                                      ? it.value().toString()
                                      : QString::fromStdString(m_settings->defaultText(it.key().toStdString())));
        return keys;
    }

    bool write(const Changes& changes, QString* error) {
        std::string why;
        if (m_settings->setOrReset(changes, &why))
            return true;
        qCWarning(lcDesktopService, "Cannot set %s: %s", qPrintable(m_schema), why.c_str());
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }

    bool set(const QString& key, const QString& value, QString* error) {
        std::string why;
        if (m_settings->setString(key.toStdString(), value.toStdString(), &why))
            return true;
        qCWarning(lcDesktopService, "Cannot set %s %s: %s", qPrintable(m_schema), qPrintable(key), why.c_str());
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }

    QString m_schema;
    QString m_name;
    std::shared_ptr<gio::Settings> m_settings;
};

} // namespace

std::unique_ptr<WallpaperBackend> makeGnomeWallpaper(const QString& schema, const QString& name) {
    return std::make_unique<GnomeWallpaper>(schema, name);
}

} // namespace qv
