/*
 * Watches pointer input on a worker thread and reports it in two ways: each release as a posted
 * heap record, moves as atomics that other threads can read. start() opens the watcher on the
 * caller's thread, so a failure is returned directly, and only then launches the loop. stop() ends
 * and joins that loop before the watcher is destroyed, because the loop runs inside it.
 */
#include "platform/desktop/DesktopClickThread.h"

#include "platform/core/DateSerial.h"
#include "platform/desktop/X11Input.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/WinMessage.h"

#include <QDateTime>
#include <QGuiApplication>

namespace qv {

struct DesktopClickThread::Watcher {
    x11::RawPointerWatcher raw;
};

bool desktopClicksAvailable(QString* why) {
    const QString platform = QGuiApplication::platformName();
    // The platform name is tested before DISPLAY because a Wayland session can have DISPLAY set
    // for XWayland. An empty name goes on to the DISPLAY test.
    if (!platform.isEmpty() && platform != QLatin1String("xcb") && platform != QLatin1String("offscreen")) {
        if (why)
            *why = QStringLiteral("desktop clicks need an X11 session (this one is %1)").arg(platform);
        return false;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (why)
            *why = QStringLiteral("no X display");
        return false;
    }
    return true;
}

DesktopClickThread::DesktopClickThread(QObject* receiver) : m_receiver(receiver) {}

DesktopClickThread::~DesktopClickThread() {
    stop();
}

bool DesktopClickThread::start(QString* error) {
    stop();
    if (!desktopClicksAvailable(error))
        return false;
    m_watcher = std::make_unique<Watcher>();
    std::string why;
    if (!m_watcher->raw.open(&why)) {
        if (error)
            *error = QString::fromStdString(why);
        m_watcher.reset();
        return false;
    }
    m_watcher->raw.onMove = [this](int x, int y) {
        m_lastMoveTime.store(toDateSerial(QDateTime::currentDateTime()));
        m_lastX.store(x);
        m_lastY.store(y);
    };
    QObject* receiver = m_receiver;
    m_watcher->raw.onRelease = [receiver](const x11::RawPointerWatcher::Release& r) {
        auto* record = new DesktopClickRecord{r.x, r.y, double(r.time), r.overDesktop};
        postMessage(receiver, WM_DESKTOP_CLICK, reinterpret_cast<quintptr>(record), 0);
    };
    m_stop.store(false);
    m_lastX.store(-1);
    m_lastY.store(-1);
    m_lastMoveTime.store(0);
    // Set before the thread exists, so that this true cannot overwrite the false stored when run()
    // returns.
    m_running.store(true);
    m_thread = std::thread([this] {
        m_watcher->raw.run(m_stop);
        m_running.store(false);
    });
    return true;
}

void DesktopClickThread::stop() {
    if (m_thread.joinable()) {
        // The flag goes up before the wake, so the woken loop finds it set.
        m_stop.store(true);
        m_watcher->raw.wake();
        m_thread.join();
    }
    m_running.store(false);
    m_watcher.reset();
}

} // namespace qv
