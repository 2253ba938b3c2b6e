#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TNewsletterFrm;
}

// "Information about updates": subscribes to or unsubscribes from the newsletter by opening a
// prepared e-mail.
class TNewsletterFrm : public QDialog {
    Q_OBJECT

public:
    explicit TNewsletterFrm(QWidget* parent = nullptr);
    ~TNewsletterFrm() override;

    void ApplyColorScheme();
    void ApplyLanguage();

    // The mail link for the chosen radio button.
    QString MailLink() const;
    void cxButton1Click();

    static void ShowNewsletter();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TNewsletterFrm> m_ui;
};
