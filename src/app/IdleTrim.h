#pragma once

#include <QObject>
#include <QTimer>

namespace qv::app {

// Hands freed heap memory back to the system once the event loop has been quiet for a moment
// and the process grew since the last time: a month switch, a loading thread or a dialog leave
// freed pages behind that glibc keeps for itself.
class IdleTrim : public QObject {
public:
    explicit IdleTrim(QObject* parent = nullptr, int quietMs = 250);
    // How often a quiet moment handed memory back.
    int trims() const { return m_trims; }
    // The process's resident size in bytes.
    static qint64 residentBytes();

private:
    void busy();
    void quiet();

    QTimer m_timer;
    qint64 m_after = 0; // resident size after the last trim
    bool m_ownWakeup = false;
    int m_trims = 0;
};

} // namespace qv::app
