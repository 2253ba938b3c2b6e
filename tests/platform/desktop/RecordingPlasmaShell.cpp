// A stand-in for plasmashell's scripting interface on a private test bus: it answers as the
// shell does and writes every call it receives, with the D-Bus types of its arguments, as one
// JSON line to the file named by its first argument. The second names the screens ("0,1"), the
// third the picture screen 0 shows at first.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUrl>
#include <QVariantMap>

class RecordingShell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    RecordingShell(const QString& log, const QString& screens, const QString& picture) : m_log(log) {
        m_log.open(QIODevice::WriteOnly | QIODevice::Append);
        for (const QString& s : screens.split(QLatin1Char(','))) {
            Screen& screen = m_state[s.toUInt()];
            screen.plugin = QStringLiteral("org.kde.image");
            screen.configs[screen.plugin] =
                QVariantMap{{QStringLiteral("Image"), QUrl::fromLocalFile(picture).toString()},
                            {QStringLiteral("FillMode"), 2},
                            {QStringLiteral("Color"), QStringLiteral("#1e90ff")}};
        }
    }

public slots:
    Q_SCRIPTABLE QString evaluateScript(const QString& script) {
        record(QJsonArray{script});
        QStringList screens;
        for (uint s : m_state.keys())
            screens.append(QString::number(s));
        return screens.join(QLatin1Char(','));
    }
    Q_SCRIPTABLE void setWallpaper(const QString& plugin, const QVariantMap& params, uint screen) {
        QJsonObject typed;
        for (auto it = params.begin(); it != params.end(); ++it)
            typed.insert(it.key(), QJsonObject{{QStringLiteral("type"), QString::fromLatin1(it.value().typeName())},
                                               {QStringLiteral("value"), QJsonValue::fromVariant(it.value())}});
        record(QJsonArray{plugin, typed, qint64(screen)});
        // As the shell does: each plugin keeps its settings while another one shows.
        Screen& state = m_state[screen];
        state.plugin = plugin;
        for (auto it = params.begin(); it != params.end(); ++it)
            state.configs[plugin].insert(it.key(), it.value());
    }
    Q_SCRIPTABLE QVariantMap wallpaper(uint screen) {
        record(QJsonArray{qint64(screen)});
        const Screen state = m_state.value(screen);
        QVariantMap map = state.configs.value(state.plugin);
        map.insert(QStringLiteral("wallpaperPlugin"), state.plugin);
        return map;
    }

private:
    void record(const QJsonArray& args) {
        const QJsonObject call{{QStringLiteral("method"), message().member()},
                               {QStringLiteral("signature"), message().signature()},
                               {QStringLiteral("args"), args}};
        m_log.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n');
        m_log.flush();
    }

    struct Screen {
        QString plugin;
        QMap<QString, QVariantMap> configs;
    };
    QFile m_log;
    QMap<uint, Screen> m_state;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    RecordingShell shell(args[1], args[2], args[3]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/PlasmaShell"), &shell, QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QStringLiteral("org.kde.plasmashell")))
        return 1;
    return app.exec();
}

#include "RecordingPlasmaShell.moc"
