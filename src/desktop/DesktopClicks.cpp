/*
 * Turns mouse releases over the desktop into month changes and day lists on the wallpaper
 * calendar. Each release arrives at event() as a record, and WMDesktopClick moves it to
 * coordinates based on the primary monitor, pairs it with the release before it and hands it to
 * HandleDesktopClick. A periodic watchdogStep replaces a click thread that has ended or gone
 * quiet, and reports once when a thread could not be started.
 */
#include "desktop/DesktopClicks.h"

#include "app/CalendarState.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Services.h"
#include "desktop/DesktopCalendar.h"
#include "platform/core/DateSerial.h"
#include "platform/desktop/DesktopClickThread.h"
#include "platform/desktop/ScreenPixels.h"
#include "platform/ui/MessageBox.h"
#include "platform/winmsg/ModalDialog.h"
#include "platform/winmsg/WinMessage.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStyleHints>
#include <QWidget>

#include <memory>

int PairDesktopClick(ClickPairing& p, int x, int y, double time, const QRect& virtualScreen, unsigned doubleClickMs) {
    // Unsigned arithmetic keeps the gap right across the wrap: lastTime 4294967290 and time 4 give
    // 10 ms.
    const auto elapsed = quint32(quint64(time) - quint64(p.lastTime)); // modulo 2^32
    // Requiring state 1 keeps a third quick release from pairing with the second: three at one
    // spot give 1, 2, 1. The position has to match to the pixel.
    const bool isDouble = p.lastX >= virtualScreen.left() && p.lastY >= virtualScreen.top() && p.lastTime != 0 &&
                          p.state == 1 && p.lastX == x && p.lastY == y && elapsed <= doubleClickMs;
    p.state = isDouble ? 2 : 1;
    p.lastX = x;
    p.lastY = y;
    p.lastTime = time;
    return p.state;
}

bool HookNeedsRestart(const QPoint& cursor, int lastX, int lastY, double lastMoveTime, double now) {
    // Date serials count days, so 3.0 / 86400.0 is three seconds.
    const double limit = now - 3.0 / 86400.0;
    // With the cursor at x 100, a last x of 110 still counts as near and 111 as moved away; one
    // axis is enough.
    const bool movedAway =
        cursor.x() + 10 < lastX || lastX < cursor.x() - 10 || cursor.y() + 10 < lastY || lastY < cursor.y() - 10;
    return movedAway && int(lastMoveTime) > 0 && lastMoveTime < limit;
}

namespace {
Q_LOGGING_CATEGORY(lcDesktop, "qv.desktop")
} // namespace

DesktopClicks::DesktopClicks(TDesktopCalendar* calendar) : m_calendar(calendar) {
    setObjectName(QStringLiteral("DesktopClicks"));
}

DesktopClicks::~DesktopClicks() {
    stop();
}

void DesktopClicks::start() {
    // A failed start is not tried again, as nothing in this class clears FHookFailed.
    if (running() || FHookFailed)
        return;
    m_thread = std::make_unique<qv::DesktopClickThread>(this);
    ++m_started;
    if (!m_thread->start(&m_failure)) {
        // No clicks in this session: the next watchdog tick says so, once.
        m_thread.reset();
        FHookFailed = true;
    }
}

void DesktopClicks::stop() {
    if (m_thread) {
        m_thread->stop();
        m_thread.reset();
    }
}

bool DesktopClicks::running() const {
    return m_thread && m_thread->running();
}

void DesktopClicks::watchdogStep() {
    if (!FHookWatchdog)
        return;
    // Without a thread there is nothing to replace, so a deliberate stop() is not undone here.
    if (m_thread) {
        const QPoint cursor = qv::desktop::rootPixel(QCursor::pos());
        if (!m_thread->running() ||
            HookNeedsRestart(cursor, m_thread->lastX(), m_thread->lastY(), m_thread->lastMoveTime(),
                             qv::toDateSerial(QDateTime::currentDateTime()))) {
            // stop() has to come first, because start() returns at once while the old thread is
            // still running.
            stop();
            start();
        }
    }
    // A restart that failed just above is reported in this same tick. FHookWatchdog is cleared
    // before the box opens, so a tick that arrives meanwhile returns early; it also ends later
    // restarts.
    if (FHookFailed) {
        FHookWatchdog = false;
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Calendar message1"),
                                       QStringLiteral("Unable to monitor mouse activity. The Calendar on your desktop "
                                                      "won't respond to mouse clicks. This desktop session does not "
                                                      "let Quorvel watch mouse clicks (a Wayland session, or an X "
                                                      "server without the XInput extension).")),
                       MB_OK | MB_ICONWARNING);
    }
}

bool DesktopClicks::event(QEvent* e) {
    if (e->type() == qv::WinMessageEvent::eventType()) {
        qv::Message& msg = static_cast<qv::WinMessageEvent*>(e)->message();
        if (msg.message == WM_DESKTOP_CLICK) {
            // The message carries the record as a bare pointer, and WMDesktopClick takes ownership
            // of it.
            WMDesktopClick(reinterpret_cast<qv::DesktopClickRecord*>(msg.wParam));
            return true;
        }
    }
    return QObject::event(e);
}

void DesktopClicks::WMDesktopClick(qv::DesktopClickRecord* record) {
    const std::unique_ptr<qv::DesktopClickRecord> owned(record); // freed on every path
    if (!record || !record->OverDesktop)
        return;
    const QPoint origin = qv::desktop::pixelPrimaryOrigin();
    const QPoint p = qv::rootToDesktop(QPoint(record->X, record->Y), origin);
    // Shifted by the same origin as the click, so that the pairing compares positions in one
    // coordinate system; monitors left of or above the primary have negative coordinates.
    const QRect virtualScreen = qv::desktop::pixelVirtualGeometry().translated(-origin);
    const unsigned interval = unsigned(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const int state = PairDesktopClick(FClicks, p.x(), p.y(), record->Time, virtualScreen, interval);
    // Both releases of a double click pass through here as single clicks, so a double click on an
    // arrow moves two steps before the double is handled.
    HandleDesktopClick(false, p.x(), p.y());
    if (state == 2)
        HandleDesktopClick(true, p.x(), p.y());
}

void DesktopClicks::HandleDesktopClick(bool IsDouble, int X, int Y) {
    // X11 desktops keep no icon selection that a click could be meant for.
    if (!IsDouble) {
        switch (arrowFromPoint(StoredHitGeometry(), X, Y)) {
        case ArrowHit::YearBack:
            --ShownYear;
            break;
        case ArrowHit::MonthBack:
            --ShownMonth;
            break;
        case ArrowHit::YearForward:
            ++ShownYear;
            break;
        case ArrowHit::MonthForward:
            ++ShownMonth;
            break;
        case ArrowHit::None:
            return;
        }
        // The steps above change the month or year without a range check, so this has to run
        // before the redraw reads them.
        NormalizeShownMonth();
        if (m_calendar)
            m_calendar->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
        return;
    }
    // An open modal dialog is brought forward instead of opening a day list. Single clicks have
    // returned by now, so the arrows keep working behind a dialog.
    if (ModalDialogActive) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    const CellPos cell = CellFromPoint(X, Y);
    if (!cell.valid())
        return;
    const HitGeometry g = StoredHitGeometry();
    // The pitch is cell size plus spacing: gridLeft 100, width 50 and spacing 2 put column 3 at
    // 256.
    const QRect rect(g.gridLeft + cell.column * (g.cellWidth + g.cellSpacing),
                     g.gridTop + cell.row * (g.cellHeight + g.cellSpacing), g.cellWidth, g.cellHeight);
    // Worked out now and captured by value, since the list may open later, when another month is
    // shown.
    const QDate day = CellToDate(cell.column, cell.row);
    // Without the main window part (a start cut short) there is no day list to open. A double click
    // while the start still builds its windows opens the day it was on once they are there.
    if (qv::app::entryViews() || qv::app::mainWindowPart())
        qv::app::whenEntryViews([day, rect](EntryViewServices& views) { views.ShowDayEntriesList(day, rect); });
    else
        qCInfo(lcDesktop) << "No day list to open for" << day;
}
