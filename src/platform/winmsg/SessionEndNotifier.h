#pragma once

#include <QObject>

class QSocketNotifier;

namespace qv {

// Turns SIGTERM (how the session and the service manager ask a process to end), SIGINT (Ctrl+C) and
// SIGHUP (a closed terminal) into the queued signal sessionEnding() on the thread that owns the
// notifier: all three end the program the same way. A signal the process was started with ignored
// (nohup) stays ignored, except SIGTERM. While the notifier lives, a write to a closed pipe fails
// instead of killing the process. One notifier per process; the previous dispositions come back
// when it is destroyed.
// Makes the end signals wait until a notifier watches them: a signal sent while the program starts
// would otherwise end it at once. Call first thing in main; the notifier lets them through.
void holdEndSignals();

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
