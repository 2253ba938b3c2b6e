#pragma once

#include "desktop/ShownMonth.h"

#include <QObject>
#include <QPoint>
#include <QRect>

#include <memory>

class TDesktopCalendar;
namespace qv {
class DesktopClickThread;
struct DesktopClickRecord;
} // namespace qv

// Pairing of releases into double clicks. Times are server milliseconds that wrap at 2^32.
struct ClickPairing {
    int lastX = -1, lastY = -1;
    double lastTime = 1;
    int state = 0; // 0 before the first release, 1 single, 2 completed a double click
};
// Takes one accepted release and returns the new state (1 or 2).
int PairDesktopClick(ClickPairing& pairing, int x, int y, double time, const QRect& virtualScreen,
                     unsigned doubleClickMs);

// Whether the watchdog should replace the click thread: the cursor is more than 10 pixels from
// the last move the thread saw, and that move (a date serial; 0 = none yet) is over 3 s old.
bool HookNeedsRestart(const QPoint& cursor, int lastX, int lastY, double lastMoveTime, double now);

// The desktop's side of clicks on the wallpaper calendar: it owns the click thread, receives
// WM_DESKTOP_CLICK and turns releases into month changes and day lists.
class DesktopClicks : public QObject {
    Q_OBJECT
public:
    explicit DesktopClicks(TDesktopCalendar* calendar);
    ~DesktopClicks() override;

    void start();
    void stop();
    bool running() const;
    // One tick of the housekeeping timer.
    void watchdogStep();

    void WMDesktopClick(qv::DesktopClickRecord* record);
    // X, Y in desktop coordinates.
    void HandleDesktopClick(bool IsDouble, int X, int Y);

    bool FHookFailed = false;
    bool FHookWatchdog = true;
    ClickPairing FClicks;
    QString failureReason() const { return m_failure; }
    // How many threads were started (the watchdog's restarts included).
    int threadsStarted() const { return m_started; }

protected:
    bool event(QEvent* e) override;

private:
    TDesktopCalendar* m_calendar;
    std::unique_ptr<qv::DesktopClickThread> m_thread;
    QString m_failure;
    int m_started = 0;
};
