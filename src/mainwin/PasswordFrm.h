#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
namespace Ui {
class TPasswordFrm;
}

// The database password prompt. The password goes back to the caller only; nothing keeps it.
class TPasswordFrm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordFrm(QWidget* parent = nullptr);
    ~TPasswordFrm() override;

    // Runs as the prompt appears: empties the box and, when FWrongPassword is set, says over the
    // prompt that the last password was wrong.
    void FormShow();
    void cxButton1Click();
    void ApplyLanguage();
    QString password() const;

    bool FWrongPassword = false;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* cxTextEdit1 = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* cxButton2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TPasswordFrm> m_ui; // the layout (PasswordFrm.ui)
};

extern TPasswordFrm* PasswordFrm;

// Makes this dialog the store's password prompt.
void RegisterPasswordDialog();
