#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TButtonEdit;
namespace Ui {
class TRestoreFrm;
}

// Puts a backup back in place of the open calendar, then shows it in the grid and on the wallpaper.
class TRestoreFrm : public QDialog {
    Q_OBJECT
public:
    explicit TRestoreFrm(QWidget* parent = nullptr);
    ~TRestoreFrm() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TButtonEdit* cxButtonEdit1 = nullptr;
    QProgressBar* cxProgressBar1 = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Shape3 = nullptr;
    QPushButton* cxButton1 = nullptr; // OK
    QPushButton* cxButton2 = nullptr; // Cancel

    void ApplyColorScheme();
    void ApplyLanguage();
    void cxButton1Click();
    void cxButtonEdit1PropertiesButtonClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TRestoreFrm> m_ui;
};

extern TRestoreFrm* RestoreFrm;
