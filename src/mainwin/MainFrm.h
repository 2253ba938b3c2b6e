#pragma once

#include "app/Services.h"

#include <QMainWindow>

class QTimer;
class QThread;

// The main window.
class TMainFrm : public QMainWindow, public MainWindowServices {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr);
    ~TMainFrm() override;

    // Whether the creation completed; false when it asked the program to end.
    bool created() const { return m_created; }

    QWidget* mainWidget() override { return this; }
    bool isMainWindowVisible() const override { return isVisible(); }
    void dxBarButtonOpenCalendar() override;
    void dxBarButtonExit() override;
    void dxBarButtonOptions() override;
    void dxBarButtonTipOfTheDay() override;
    bool hasHookThread() const override { return FHookThread != nullptr; }
    void startHookThread() override;
    void enableHousekeepingTimer() override;

    QTimer* ReminderTimer = nullptr; // the one-second housekeeping timer
    QThread* FHookThread = nullptr;  // the desktop-click thread, when running
    bool FStorageUpdating = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    bool m_created = false;
};

extern TMainFrm* MainFrm;

// Installs the main window into the program's start-up.
void RegisterMainWindowPart();
