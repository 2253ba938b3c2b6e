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
};
