#pragma once

#include <QDialog>

#include <memory>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TButtonEdit;
namespace Ui {
class TBackupFrm;
}

// Writes a backup of the open calendar into a folder the user picks; the folder is remembered.
class TBackupFrm : public QDialog {
    Q_OBJECT
public:
    explicit TBackupFrm(QWidget* parent = nullptr);
    ~TBackupFrm() override;

    QLabel* Label1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label2 = nullptr;
    TButtonEdit* cxButtonEdit1 = nullptr;
    QProgressBar* cxProgressBar1 = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Shape3 = nullptr;
    QPushButton* cxButton1 = nullptr; // OK
    QPushButton* cxButton2 = nullptr; // Cancel
    QString FCaption;

    void ApplyColorScheme();
    void ApplyLanguage();
    void cxButton1Click();
    void cxButtonEdit1PropertiesButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TBackupFrm> m_ui;
};

extern TBackupFrm* BackupFrm;
