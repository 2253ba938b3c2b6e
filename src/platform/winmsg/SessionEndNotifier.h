#pragma once

#include <QObject>

class QSocketNotifier;

namespace qv {

// Turns SIGTERM (how the session and the service manager ask a process to end) into the queued
// signal sessionEnding() on the thread that owns the notifier. One notifier per process; the
// previous SIGTERM disposition comes back when it is destroyed.
class SessionEndNotifier : public QObject {
    Q_OBJECT
public:
    explicit SessionEndNotifier(QObject* parent = nullptr);
    ~SessionEndNotifier() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void sessionEnding();

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace qv
