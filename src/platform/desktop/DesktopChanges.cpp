/*
 * Gathers screen changes, the desktop's own settings and, on xcb, an X11 watcher's events into one
 * changed() signal. Each source calls schedule(), which restarts a 250 ms timer, so a burst ends
 * in a single signal once it goes quiet.
 */
#include "platform/desktop/DesktopChanges.h"

#include "platform/desktop/DesktopService.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/desktop/X11Input.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

namespace qv {

DesktopChangeNotifier::DesktopChangeNotifier(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // m_monitors is not cleared on this path, so a screen change is still reported after the
        // wait.
        if (desktop::callsInFlight() > 0) {
            m_timer->start(); // after the wallpaper being applied or read
            return;
        }
        // Cleared before emitting, so that a schedule(true) made by a slot is kept for the next
        // signal.
        const bool monitors = m_monitors;
        m_monitors = false;
        emit changed(monitors);
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
            watchScreen(s);
            schedule(true);
        });
        connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen*) { schedule(true); });
        connect(app, &QGuiApplication::primaryScreenChanged, this, [this](QScreen*) { schedule(true); });
        for (QScreen* s : QGuiApplication::screens())
            watchScreen(s);
    }
    // The desktop's own settings (GNOME, XFCE) say when the user set a wallpaper or a colour there.
    if (WallpaperBackend* backend = wallpaperBackend())
        backend->watchChanges(this, [this] { schedule(false); });
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        watchRoot();
}

DesktopChangeNotifier::~DesktopChangeNotifier() = default;

void DesktopChangeNotifier::watchRoot() {
    // The notifier goes before the watcher whose descriptor it listens to is replaced.
    delete m_notifier;
    m_notifier = nullptr;
    m_root = std::make_unique<x11::RootPropertyWatcher>();
    if (!m_root->open() || m_root->fd() < 0) {
        m_root.reset();
        return;
    }
    m_notifier = new QSocketNotifier(m_root->fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        const bool changed = m_root->takeChanges();
        if (m_root->broken()) {
            // Another client cut the connection: watch on a new one, and look at what was missed.
            QTimer::singleShot(0, this, [this] { watchRoot(); });
            m_notifier->setEnabled(false);
            schedule(false);
            return;
        }
        if (changed)
            schedule(false);
    });
}

void DesktopChangeNotifier::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this](const QRect&) { schedule(true); });
}

void DesktopChangeNotifier::schedule(bool monitors) {
    // A later false must not erase an earlier true: schedule(true) at 0 ms and schedule(false) at
    // 100 ms give one changed(true) at about 350 ms.
    m_monitors = m_monitors || monitors;
    m_timer->start();
}

} // namespace qv
