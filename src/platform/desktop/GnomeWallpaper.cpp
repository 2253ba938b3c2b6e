#include "platform/desktop/DesktopService.h"
#include "platform/desktop/WallpaperBackends.h"

#include <QColor>
#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QUrl>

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

class GnomeWallpaper : public WallpaperBackend {
public:
    GnomeWallpaper(QString schema, QString name) : m_schema(std::move(schema)), m_name(std::move(name)) {}

    QString name() const override { return m_name; }

    CurrentWallpaper current() override {
        bool read = false;
        const Keys keys = readKeys(&read);
        return read ? decode(keys) : desktop::unknownWallpaper();
    }

    bool setWallpaper(const QString& path, WallpaperStyle style, const QImage* image, QString* error) override {
        rememberBefore();
        desktop::ShownFile shown;
        if (!desktop::prepareShownFile(path, style, image, &shown, error))
            return false;
        const QString uri = gvariantString(QUrl::fromLocalFile(shown.path).toString(QUrl::FullyEncoded));
        const QString options = shown.spanned ? QStringLiteral("spanned") : kOptions.value(int(style), kOptions[2]);
        bool ok = set(QStringLiteral("picture-uri"), uri, error);
        if (ok && hasDarkKey())
            ok = set(QStringLiteral("picture-uri-dark"), uri, error);
        ok = ok && set(QStringLiteral("picture-options"), gvariantString(options), error);
        desktop::settleCopy(shown, ok);
        return ok;
    }

    bool setNoPicture(QString* error) override {
        rememberBefore();
        return set(QStringLiteral("picture-options"), gvariantString(QStringLiteral("none")), error);
    }

    TColor desktopColor() override {
        bool read = false;
        const QColor c(parseGVariantString(readKeys(&read).value(QStringLiteral("primary-color"))));
        return c.isValid() ? fromQColor(c) : clBlack;
    }

    bool setDesktopColor(TColor colour, QString* error) override {
        rememberBefore();
        return set(QStringLiteral("primary-color"), gvariantString(desktop::solidColour(colour).name()), error);
    }

    void watchChanges(QObject* context, std::function<void()> onChange) override {
        // gsettings prints one line per change, made by anyone; ours are sorted out by the caller.
        auto* monitor = new QProcess(context);
        QObject::connect(monitor, &QProcess::readyReadStandardOutput, monitor, [monitor, onChange] {
            monitor->readAllStandardOutput();
            onChange();
        });
        monitor->start(QStringLiteral("gsettings"), {QStringLiteral("monitor"), m_schema});
    }

    bool restorePrevious(const QString& picture, WallpaperStyle style, QString* error) override {
        const QJsonObject saved = desktop::savedDesktop(m_name);
        if (saved.isEmpty() || !desktop::isOurs(current()))
            return false;
        Keys before;
        for (auto it = saved.begin(); it != saved.end(); ++it)
            before.insert(it.key(), it.value().toString());
        if (!desktop::showed(decode(before), picture, style))
            return false;
        // The values go back as the GVariant text gsettings gave us, key by key, in the desktop's
        // order: the picture, its options, then the colour.
        for (const QString& key : kKeys) {
            if (before.contains(key) && !set(key, before.value(key), error))
                return false;
        }
        desktop::forgetDesktop(m_name);
        desktop::removeCopiesExcept({});
        return true;
    }

private:
    Keys readKeys(bool* ok) {
        const desktop::ToolResult r =
            desktop::runTool(QStringLiteral("gsettings"), {QStringLiteral("list-recursively"), m_schema});
        Keys keys;
        *ok = r.ok;
        if (!r.ok) {
            qCWarning(lcDesktopService, "Cannot read %s: %s", qPrintable(m_schema), qPrintable(r.error));
            return keys;
        }
        // "<schema> <key> <value>", one line per key: strings keep their newlines escaped.
        for (const QString& line : QString::fromUtf8(r.output).split(QLatin1Char('\n'))) {
            const int a = line.indexOf(QLatin1Char(' '));
            const int b = a < 0 ? -1 : line.indexOf(QLatin1Char(' '), a + 1);
            if (b > 0 && line.left(a) == m_schema)
                keys.insert(line.mid(a + 1, b - a - 1), line.mid(b + 1));
        }
        m_hasDark = keys.contains(QStringLiteral("picture-uri-dark"));
        return keys;
    }

    bool hasDarkKey() {
        if (m_hasDark < 0) {
            bool read = false;
            readKeys(&read);
        }
        return m_hasDark > 0;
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
    void rememberBefore() {
        bool read = false;
        const Keys keys = readKeys(&read);
        if (!read || desktop::isOurs(decode(keys)))
            return;
        QJsonObject state;
        for (const QString& key : kKeys)
            if (keys.contains(key))
                state.insert(key, keys.value(key));
        desktop::saveDesktop(m_name, state);
    }

    bool set(const QString& key, const QString& gvariantText, QString* error) {
        const desktop::ToolResult r =
            desktop::runTool(QStringLiteral("gsettings"), {QStringLiteral("set"), m_schema, key, gvariantText});
        if (!r.ok) {
            qCWarning(lcDesktopService, "Cannot set %s %s: %s", qPrintable(m_schema), qPrintable(key),
                      qPrintable(r.error));
            if (error)
                *error = r.error;
        }
        return r.ok;
    }

    QString m_schema;
    QString m_name;
    int m_hasDark = -1;
};

} // namespace

std::unique_ptr<WallpaperBackend> makeGnomeWallpaper(const QString& schema, const QString& name) {
    return std::make_unique<GnomeWallpaper>(schema, name);
}

} // namespace qv
