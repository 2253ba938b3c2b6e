#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;
namespace Ui {
class TGoToDateFrm;
}

// Picks a date: for the main window's date navigator (mode 0) or for the month the desktop
// calendar shows (mode 1). Created on demand; it releases itself when it closes.
class TGoToDateFrm : public QDialog {
    Q_OBJECT
public:
    explicit TGoToDateFrm(QWidget* parent = nullptr);
    ~TGoToDateFrm() override;

    quint8 FMode = 0;

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QDateEdit* cxDateEdit1 = nullptr;
    QFrame* Shape1 = nullptr;
    QPushButton* cxButton1 = nullptr; // OK
    QPushButton* cxButton2 = nullptr; // Cancel

    void ApplyColorScheme();
    void ApplyLanguage();
    void cxButton1Click();
    void cxButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormClose();
    std::unique_ptr<Ui::TGoToDateFrm> m_ui; // the layout (GoToDateFrm.ui)
    bool FRaisedModalFlag = false;
    bool m_closed = false;
};

extern TGoToDateFrm* GoToDateFrm;
