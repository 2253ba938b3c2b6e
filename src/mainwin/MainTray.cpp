/*
 * Shows today's day number in a system tray icon and turns clicks on it into hiding or opening the
 * main window, or popping up a menu. buildTray creates the icon and routes its signal to
 * WMTrayIcon; NotifyTrayIcon sets the picture and shows or hides it, and does nothing until
 * buildTray has run. ReminderTimerTimer is the periodic step: it refreshes the clock label,
 * changes the wallpaper when that is due, calls DayChanged once the date differs from FLastDate,
 * and rebuilds the icon when a tray appears.
 */
#include "mainwin/MainFrm.h"

#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsView.h"
#include "app/PaintHelpers.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "app/WinMain.h"
#include "mainwin/CommandReport.h"
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/GoToDateFrm.h"
#include "mainwin/GridEditing.h"
#include "mainwin/GridPainting.h"
#include "mainwin/GridView.h"
#include "mainwin/MainWindowHelpers.h"
#include "platform/core/DateSerial.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/Ribbon.h"
#include "platform/winmsg/ModalDialog.h"

#include <QAction>
#include <QCursor>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>

using namespace mainwin;

namespace {

// buildTray translates Qt's activation reasons into these two values, so WMTrayIcon has just mouse
// message numbers to deal with.
constexpr int WM_LBUTTONUP = 514;
constexpr int WM_RBUTTONUP = 517;

} // namespace

// The tray icon and its menu, and the housekeeping timers (reminders, the day change).

void TMainFrm::buildTray() {
    // The icon has no picture yet and stays hidden until NotifyTrayIcon is called with NIM_ADD.
    FTrayIcon = new QSystemTrayIcon(this);
    FTrayIcon->setObjectName(QStringLiteral("FTrayIcon"));
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            WMTrayIcon(WM_LBUTTONUP);
        else if (reason == QSystemTrayIcon::Context)
            WMTrayIcon(WM_RBUTTONUP);
    });
    // The starting value for the comparison in ReminderTimerTimer: a tray that is already there
    // now must not count as one that has just arrived.
    m_trayWasAvailable = QSystemTrayIcon::isSystemTrayAvailable();
}

// ---------------------------------------------------------------------------------------------
// Tray and housekeeping

QImage TMainFrm::TrayIconImage(int day) {
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 80), 1));
    p.setBrush(Qt::white);
    // The half-pixel offsets put the one-pixel outline on whole pixels: the left edge at 1.5
    // covers 1 to 2.
    p.drawRoundedRect(QRectF(1.5, 2.5, 29, 28), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 50, 40));
    // The band ends at y = 11, where the rectangle for the number begins, so the two do not
    // overlap.
    p.drawRect(QRectF(2, 3, 28, 8));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // Two digits need a smaller font to fit the width: day 9 is drawn at 18 pixels, day 10 at 16.
    f.setPixelSize(day >= 10 ? 16 : 18);
    p.setFont(f);
    p.setPen(QColor(30, 30, 40));
    p.drawText(QRect(1, 11, 30, 20), Qt::AlignCenter, QString::number(day));
    return img;
}

QIcon TMainFrm::GetTrayIconHandle() {
    return QIcon(QPixmap::fromImage(TrayIconImage(QDate::currentDate().day())));
}

// Adding and modifying both redraw the picture for the current date, but a modify does not show a
// hidden icon. For these two the result tells whether the system has a tray, not whether the icon
// is on screen.
bool TMainFrm::NotifyTrayIcon(int Operation) {
    if (!FTrayIcon)
        return false;
    switch (Operation) {
    case NIM_ADD:
    case NIM_MODIFY:
        FTrayIcon->setIcon(GetTrayIconHandle());
        FTrayIcon->setToolTip(QStringLiteral("Quorvel"));
        if (Operation == NIM_ADD)
            FTrayIcon->show();
        return QSystemTrayIcon::isSystemTrayAvailable();
    case NIM_DELETE:
        FTrayIcon->hide();
        return true;
    default:
        return false;
    }
}

void TMainFrm::TaskbarCreated() {
    // The tray host came (back): the icon returns whatever the start-up options say.
    if (!FTrayIcon)
        return;
    NotifyTrayIcon(NIM_DELETE);
    delete FTrayIcon;
    buildTray();
    NotifyTrayIcon(NIM_ADD);
}

// While a modal dialog is up, either click just brings that dialog forward, so neither the menu
// nor the main window can be reached behind it.
void TMainFrm::WMTrayIcon(int MouseMessage) {
    if (MouseMessage == WM_RBUTTONUP) {
        if (ModalDialogActive) {
            bringApplicationToFront();
            return;
        }
        if (QWidget* hidden = qv::app::paletteWindow())
            hidden->activateWindow();
        currentTrayMenu()->popup(QCursor::pos());
    } else if (MouseMessage == WM_LBUTTONUP && !FTrayBusy) {
        if (ModalDialogActive)
            bringApplicationToFront();
        else if (isVisible() && !isMinimized())
            dxBarButtonHideClick();
        else
            dxBarButtonOpenCalendar();
    }
}

// The tag is 1 only while close() runs, which marks this close as a hide request. FTrayBusy makes
// WMTrayIcon ignore left clicks that arrive in the meantime.
void TMainFrm::dxBarButtonHideClick() {
    QAction* hideAction = action(QStringLiteral("dxBarButtonHide"));
    FTrayBusy = true;
    hideAction->setProperty("tag", 1);
    close();
    hideAction->setProperty("tag", 0);
    FTrayBusy = false;
}

void TMainFrm::dxBarButtonGoToTodayTrayClick() {
    ChangeDesktopMonth(QDate::currentDate());
}

void TMainFrm::dxBarButtonGoToDateTrayClick() {
    auto* dlg = TGoToDateFrm::openFor(this);
    // The size has to be settled first, because the centred position is worked out from it.
    dlg->adjustSize();
    // The screen's middle, whether or not the main window shows.
    dlg->move(CentredOverMainWindow(nullptr, dlg->size()));
    dlg->FMode = 1;
    dlg->setDate(QDate::currentDate());
    qv::execDialog(dlg, QStringLiteral("GoToDateFrm"));
}

void TMainFrm::ReminderTimerTimer() {
    if (isVisible()) {
        timeLabel->setText(FTimeText + QLatin1Char(' ') + shortTime(QTime::currentTime()));
        // The label sits in no layout, so it has to be resized by hand when the text changes
        // length.
        timeLabel->adjustSize();
    }
    DesktopServices* desktop = qv::app::desktop();
    // The open dialog holds the changer's settings as the user edits them: no change under it.
    const bool optionsOpen = qv::app::optionsView().isOpen();
    // A change is due once the stored time is equal to or earlier than now. FChangingBackground
    // keeps a timer tick that arrives during the change from starting a second one.
    if (desktop && !FChangingBackground && !optionsOpen &&
        qv::settings::instance().intValue(qv::settings::Key::BackgroundMode) == 2 &&
        qv::settings::instance().boolValue(qv::settings::Key::EnableRotation) &&
        qv::settings::instance().doubleValue(qv::settings::Key::ChangerTime) <=
            qv::toDateSerial(QDateTime::currentDateTime())) {
        FChangingBackground = true;
        desktop->ChangeWallpaperPicture();
        FChangingBackground = false;
    }
    // Comparing dates, not counting hours, also covers sleep and clock changes: after three days
    // asleep DayChanged runs once. FLastDate is set first because DayChanged passes it to the date
    // navigator.
    if (QDate::currentDate() != FLastDate) {
        FLastDate = QDate::currentDate();
        DayChanged();
    }
    if (desktop)
        desktop->hookWatchdogStep();
    const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // Only the step from no tray to tray rebuilds the icon; a tray that stays or goes away needs
    // nothing here.
    if (trayAvailable && !m_trayWasAvailable)
        TaskbarCreated();
    m_trayWasAvailable = trayAvailable;
}

void TMainFrm::DayChanged() {
    if (DesktopServices* desktop = qv::app::desktop()) {
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
        qv::app::optionsView().drawPreview();
    }
    updateDateLabels();
    dateHeader->update();
    dateNavigator->setToday(FLastDate);
    entriesGrid->viewport()->update();
    NotifyTrayIcon(NIM_MODIFY);
    if (autoCheckUpdatesDue())
        CheckUpdateTimer->start();
}
