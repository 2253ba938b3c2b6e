#pragma once

#include <QObject>

#include <memory>

class QScreen;
class QSocketNotifier;
class QTimer;

namespace qv {

namespace x11 {
class RootPropertyWatcher;
}

// Tells when the monitors, the wallpaper or the desktop colour may have changed: Qt's screen
// signals, the wallpaper backend's own change signal and the root window's wallpaper properties.
// Bursts come out as one notification.
class DesktopChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopChangeNotifier(QObject* parent = nullptr);
    ~DesktopChangeNotifier() override;

signals:
    // monitors: the screen list or a screen's geometry changed; otherwise the wallpaper or the
    // desktop colour may have.
    void changed(bool monitors);

private:
    void watchRoot();
    void watchScreen(QScreen* screen);
    void schedule(bool monitors);

    std::unique_ptr<x11::RootPropertyWatcher> m_root;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
    bool m_monitors = false;
};

} // namespace qv
