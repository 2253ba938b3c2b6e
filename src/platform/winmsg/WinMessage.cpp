/*
 * Carries window-style messages through Qt's event queue: postMessage wraps a Message in a
 * WinMessageEvent, and an ApplicationHook, installed as a filter on the application object, gets
 * that event first and may change or consume it.
 */
#include "platform/winmsg/WinMessage.h"

#include <QCoreApplication>

namespace qv {

WinMessageEvent::WinMessageEvent(const Message& message) : QEvent(eventType()), m_message(message) {}

QEvent::Type WinMessageEvent::eventType() {
    // Registered once, on first use; C++ initialises a local static under a lock, so threads
    // posting their first message together share one type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void postMessage(QObject* target, unsigned message, quintptr wParam, qintptr lParam) {
    if (!target)
        return;
    QCoreApplication::postEvent(target, new WinMessageEvent(Message{target, message, wParam, lParam}));
}

ApplicationHook::ApplicationHook(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

ApplicationHook::~ApplicationHook() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool ApplicationHook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != WinMessageEvent::eventType() || !m_handler)
        return QObject::eventFilter(watched, event);
    bool handled = false;
    m_handler(static_cast<WinMessageEvent*>(event)->message(), handled);
    return handled;
}

} // namespace qv
