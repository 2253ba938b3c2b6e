#pragma once

#include "mainwin/BackupDialog.h"

// Puts a backup back in place of the open calendar, then shows it in the grid and on the wallpaper.
class TRestoreFrm : public BackupDialog {
    Q_OBJECT
public:
    explicit TRestoreFrm(QWidget* parent = nullptr);

    void ApplyLanguage();
    void cxButton1Click() override;
    void cxButtonEdit1PropertiesButtonClick() override;

    // Closes every window that holds entries by ID before the calendar is replaced under it (the
    // entry editors as File > Exit does, the day list, the Find window); false when the user kept
    // an editor open.
    static bool LetGoOfEntries();
};
