#include "platform/desktop/Notifications.h"

#include "platform/desktop/DesktopService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QVariantMap>

Q_DECLARE_LOGGING_CATEGORY(lcDesktopService)

namespace qv::desktop {

bool showNotification(const QString& summary, const QString& body) {
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    if (!QDBusConnection::sessionBus().isConnected() || !busNameHasOwner(service))
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"), service,
                                                    QStringLiteral("Notify"));
    m << QStringLiteral("Quorvel") << 0u << QString() << summary << body << QStringList() << QVariantMap()
      << qint32(-1);
    const QDBusMessage reply = callBus(m);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcDesktopService) << "the notification service did not take the message:" << reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace qv::desktop
