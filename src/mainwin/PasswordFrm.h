#pragma once

#include <QDialog>

#include <memory>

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
    // Empties the box, so that the typed password lives no longer than the question.
    void clearPassword();

    bool FWrongPassword = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TPasswordFrm> m_ui; // the layout (PasswordFrm.ui)
};

// Makes this dialog the store's password prompt.
void RegisterPasswordDialog();
