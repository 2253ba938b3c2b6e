#include "mainwin/MainFrm.h"

#include "app/OptionsFrm.h"
#include "app/WinMain.h"
#include "platform/ui/Dialogs.h"
#include "platform/winmsg/WinMessage.h"
#include "store/DatabasesDM.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

TMainFrm* MainFrm = nullptr;

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent) {
    MainFrm = this;
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("Quorvel"));
    resize(800, 560);
    qv::app::setMainWindow(this);
    FormCreate();
}

TMainFrm::~TMainFrm() {
    FormDestroy();
    qv::app::setMainWindow(nullptr);
    if (MainFrm == this)
        MainFrm = nullptr;
}

void TMainFrm::FormCreate() {
    ReminderTimer = new QTimer(this);
    ReminderTimer->setObjectName(QStringLiteral("ReminderTimer"));
    ReminderTimer->setInterval(1000);
    if (!DatabasesDM || !DatabasesDM->OpenDatabase()) {
        ApplicationTerminate();
        return;
    }
    m_created = true;
}

void TMainFrm::FormDestroy() {
    if (FHookThread) {
        FHookThread->requestInterruption();
        FHookThread->quit();
        FHookThread->wait();
        delete FHookThread;
        FHookThread = nullptr;
    }
}

void TMainFrm::dxBarButtonOpenCalendar() {
    if (ModalDialogActive) {
        QApplication::setActiveWindow(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this);
        return;
    }
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TMainFrm::dxBarButtonExit() {
    ApplicationTerminate();
}

void TMainFrm::dxBarButtonOptions() {
    if (!OptionsFrm)
        return;
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    QRect r(QPoint(), OptionsFrm->sizeHint());
    if (isVisible()) {
        r.moveCenter(geometry().center());
        if (r.top() < screen.top() || r.bottom() > screen.bottom())
            r.moveCenter(screen.center());
    } else {
        r.moveCenter(screen.center());
    }
    OptionsFrm->move(r.topLeft());
    qv::execDialog(OptionsFrm, QStringLiteral("OptionsFrm"));
}

void TMainFrm::dxBarButtonTipOfTheDay() {}

void TMainFrm::startHookThread() {}

void TMainFrm::enableHousekeepingTimer() {
    ReminderTimer->start();
}

void TMainFrm::closeEvent(QCloseEvent* event) {
    // Closing hides the window; the program lives on until Exit.
    event->ignore();
    hide();
}

void RegisterMainWindowPart() {
    qv::app::programParts().createMainFrm = [] { return static_cast<QWidget*>(new TMainFrm); };
}
