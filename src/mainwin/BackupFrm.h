#pragma once

#include "mainwin/BackupDialog.h"

// Writes a backup of the open calendar into a folder the user picks; the folder is remembered.
class TBackupFrm : public BackupDialog {
    Q_OBJECT
public:
    explicit TBackupFrm(QWidget* parent = nullptr);

    QString FCaption;

    void ApplyLanguage();
    void cxButton1Click() override;
    void cxButtonEdit1PropertiesButtonClick() override;

protected:
    void showEvent(QShowEvent* event) override;
};
