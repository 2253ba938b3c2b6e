/*
 * Asks the user for the database password on behalf of the store. RegisterPasswordDialog installs
 * one prompt object, and its AskPassword runs a new dialog for each question. The answer is the
 * typed text, or an empty string when the user cancels; the two cannot be confused, because
 * cxButton1Click does not accept an empty box.
 */
#include "mainwin/PasswordFrm.h"

#include "app/Localization.h"
#include "app/Services.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WholeText.h"
#include "store/DatabasesDM.h"
#include "ui_PasswordFrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

TPasswordFrm::TPasswordFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TPasswordFrm>()) {
    setObjectName(QStringLiteral("PasswordFrm"));
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    m_ui->warningIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    layout()->setSizeConstraint(QLayout::SetFixedSize); // a prompt, not a window to resize

    // OK goes through cxButton1Click, which may keep the dialog open, while Cancel closes it at
    // once.
    connect(m_ui->okButton, &QPushButton::clicked, this, &TPasswordFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
}

// The body runs before m_ui and the child widgets are destroyed, so the box can still be emptied
// here.
TPasswordFrm::~TPasswordFrm() {
    clearPassword();
}

// Spontaneous show events come from the window system, for example when a minimized window is
// restored. They are skipped, or they would wipe a half-typed password and repeat the message.
void TPasswordFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TPasswordFrm::FormShow() {
    m_ui->passwordEdit->clear();
    raise();
    activateWindow();
    if (!FWrongPassword)
        return;
    // Once the prompt is on screen, so that the message stands over it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The call is queued, so the prompt may have been closed by the time it runs.
            if (isVisible())
                qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Passwords message1"),
                                               QStringLiteral("The password is incorrect. Access denied.")),
                               MB_OK | MB_ICONWARNING, this);
        },
        Qt::QueuedConnection);
}

// Only a truly empty box is refused. The text is not trimmed, so a password made of spaces goes
// through.
void TPasswordFrm::cxButton1Click() {
    if (!m_ui->passwordEdit->text().isEmpty()) {
        accept();
        return;
    }
    ShowStoreMessage(QStringLiteral("Passwords message2"), QStringLiteral("Password box cannot be empty."),
                     MessageIcon::Warning);
    m_ui->passwordEdit->setFocus();
}

void TPasswordFrm::ApplyLanguage() {
    m_ui->protectedText->setText(GetLanguageText(QStringLiteral("Passwords"), QStringLiteral("Password protected text"),
                                                 QStringLiteral("Database is password protected.")));
    m_ui->passwordLabel->setText(AddColon(GetLanguageText(QStringLiteral("Passwords"), QStringLiteral("Enter password"),
                                                          QStringLiteral("Enter password"))));
    m_ui->okButton->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(
        GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
}

QString TPasswordFrm::password() const {
    return m_ui->passwordEdit->text();
}

void TPasswordFrm::clearPassword() {
    m_ui->passwordEdit->clear();
}

namespace {

// The store's password question, asked in this dialog over the main window.
class PasswordDialogPrompt : public DatabasePasswordPrompt {
public:
    // FWrongPassword is set before the dialog runs, because FormShow reads it as the prompt
    // appears. The password is copied out before the box is emptied, and emptying does not wait
    // for deleteLater, which acts only once control is back in an event loop.
    QString AskPassword(bool wrongPassword) override {
        auto* dialog = new TPasswordFrm(qv::app::mainWindow() ? qv::app::mainWindow()->mainWidget() : nullptr);
        dialog->FWrongPassword = wrongPassword;
        const int result = qv::execDialog(dialog, QStringLiteral("PasswordFrm"));
        const QString password = result == QDialog::Accepted ? dialog->password() : QString();
        dialog->clearPassword();
        dialog->deleteLater();
        return password;
    }
};

} // namespace

// The prompt is static because the store is given its address, so it has to outlive this call.
void RegisterPasswordDialog() {
    static PasswordDialogPrompt prompt;
    setDatabasePasswordPrompt(&prompt);
}
