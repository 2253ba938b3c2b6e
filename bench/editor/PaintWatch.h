// For the editor benches that time up to what the user sees: waiting for a window's next paint, and
// a quiet offscreen platform.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace qvbench {

// Notes when a widget of a window paints.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QWidget* window) : m_window(window) {}
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget* m_window;
};

// Runs work, then the events up to the next paint of window.
template <typename F> void runToPaint(const QWidget* window, F&& work) {
    PaintWatch watch(window);
    qApp->installEventFilter(&watch);
    work();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&watch);
}

// CPU milliseconds the process has used so far.
inline double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline void waitForPaint(const QWidget* window) {
    runToPaint(window, [] {});
}

// Runs what a closed window left behind.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Runs offscreen, without the warning that platform gives on each window it cannot raise or give
// size hints (the real one never does): its writes would be timed with the windows.
inline void useQuietOffscreen() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

} // namespace qvbench
