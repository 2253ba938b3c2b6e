/*
 * Posts one message to the notification service over the session bus and reports failure through a
 * callback, which on both failure paths runs from the event loop and not inside the call.
 */
#include "platform/desktop/Notifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QTimer>
#include <QVariantMap>

Q_DECLARE_LOGGING_CATEGORY(lcDesktopService)

namespace qv::desktop {

void showNotification(const QString& summary, const QString& body, std::function<void()> unavailable) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // The zero timer keeps the callback out of the caller's own stack, as with a late bus
        // error.
        QTimer::singleShot(0, QCoreApplication::instance(), unavailable);
        return;
    }
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"), service,
                                                    QStringLiteral("Notify"));
    // D-Bus matches arguments by order and type, so the replaced id must stay unsigned (0 replaces
    // nothing) and the timeout signed (-1 leaves it to the service).
    m << QStringLiteral("Quorvel") << 0u << QString() << summary << body << QStringList() << QVariantMap()
      << qint32(-1);
    // Asked without a nested event loop: start-up goes on while the service answers.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, unavailable] {
        if (watcher->isError()) {
            qCWarning(lcDesktopService) << "no desktop notification:" << watcher->error().message();
            unavailable();
        }
        // Deletion waits for the event loop because this lambda runs inside the watcher's own
        // signal.
        watcher->deleteLater();
    });
}

} // namespace qv::desktop
