#pragma once

#include <QObject>
#include <QPoint>

#include <atomic>
#include <memory>
#include <thread>

namespace qv {

// One left-button release, posted (as WM_DESKTOP_CLICK, wParam = the record) to the receiver,
// which owns and frees it.
struct DesktopClickRecord {
    qint32 X = 0; // root coordinates
    qint32 Y = 0;
    double Time = 0; // server time in milliseconds, taken as unsigned 32 bits
    bool OverDesktop = false;
};

// The thread that reports desktop clicks: its own X connection, XInput2 raw events. It hands
// releases to the GUI thread only as posted messages and records the last pointer move for the
// watchdog.
class DesktopClickThread {
public:
    explicit DesktopClickThread(QObject* receiver);
    ~DesktopClickThread(); // stops and joins

    // False when clicks cannot be watched here (no X11, Wayland, no XInput 2.2); error says why.
    bool start(QString* error = nullptr);
    void stop();
    bool running() const { return m_running.load(); }

    // The last move the thread saw: root coordinates (-1 before the first) and local time as a
    // date serial (0 before the first).
    int lastX() const { return m_lastX.load(); }
    int lastY() const { return m_lastY.load(); }
    double lastMoveTime() const { return m_lastMoveTime.load(); }

private:
    QObject* m_receiver;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_lastX{-1};
    std::atomic<int> m_lastY{-1};
    std::atomic<double> m_lastMoveTime{0};
    struct Watcher;
    std::unique_ptr<Watcher> m_watcher;
};

// Whether desktop clicks can be watched in this session at all.
bool desktopClicksAvailable(QString* why = nullptr);

// X11 root coordinates to desktop coordinates (origin at the primary monitor's top-left).
inline QPoint rootToDesktop(const QPoint& root, const QPoint& primaryOrigin) {
    return root - primaryOrigin;
}

} // namespace qv
