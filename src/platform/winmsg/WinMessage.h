#pragma once

#include "platform/winmsg/Messages.h"

#include <QEvent>
#include <QObject>

#include <functional>

namespace qv {

// The one event type that carries a posted message.
class WinMessageEvent : public QEvent {
public:
    explicit WinMessageEvent(const Message& message);
    static QEvent::Type eventType();

    Message& message() { return m_message; }
    const Message& message() const { return m_message; }

private:
    Message m_message;
};

// Queues a message for target on target's thread. Safe to call from any thread.
void postMessage(QObject* target, unsigned message, quintptr wParam = 0, qintptr lParam = 0);

// The application-wide message hook: while it lives, it sees every WinMessageEvent delivered on the
// GUI thread before its target does. Setting handled consumes the message; the handler may also
// rewrite the message before the target gets it.
class ApplicationHook : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(Message& message, bool& handled)>;

    explicit ApplicationHook(Handler handler, QObject* parent = nullptr);
    ~ApplicationHook() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
};

} // namespace qv
