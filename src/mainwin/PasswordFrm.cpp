#include "mainwin/PasswordFrm.h"

#include "app/Localization.h"
#include "app/Services.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesDM.h"
#include "ui_PasswordFrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

TPasswordFrm* PasswordFrm = nullptr;

TPasswordFrm::TPasswordFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TPasswordFrm>()) {
    setObjectName(QStringLiteral("PasswordFrm"));
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    Label2 = m_ui->Label2;
    cxTextEdit1 = m_ui->cxTextEdit1;
    cxButton1 = m_ui->cxButton1;
    cxButton2 = m_ui->cxButton2;
    m_ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    layout()->setSizeConstraint(QLayout::SetFixedSize); // a prompt, not a window to resize

    connect(cxButton1, &QPushButton::clicked, this, &TPasswordFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
}

TPasswordFrm::~TPasswordFrm() {
    cxTextEdit1->clear();
    if (PasswordFrm == this)
        PasswordFrm = nullptr;
}

void TPasswordFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TPasswordFrm::FormShow() {
    cxTextEdit1->clear();
    raise();
    activateWindow();
    if (!FWrongPassword)
        return;
    // Once the prompt is on screen, so that the message stands over it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible())
                qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Passwords message1"),
                                               QStringLiteral("The password is incorrect. Access denied.")),
                               MB_OK | MB_ICONWARNING, this);
        },
        Qt::QueuedConnection);
}

void TPasswordFrm::cxButton1Click() {
    if (!cxTextEdit1->text().isEmpty()) {
        accept();
        return;
    }
    ShowStoreMessage(QStringLiteral("Passwords message2"), QStringLiteral("Password box cannot be empty."),
                     MB_ICONWARNING);
    cxTextEdit1->setFocus();
}

void TPasswordFrm::ApplyLanguage() {
    Label2->setText(GetLanguageText(QStringLiteral("Passwords"), QStringLiteral("Password protected text"),
                                    QStringLiteral("Database is password protected.")));
    Label1->setText(AddColon(GetLanguageText(QStringLiteral("Passwords"), QStringLiteral("Enter password"),
                                             QStringLiteral("Enter password"))));
    cxButton1->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cxButton2->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
}

QString TPasswordFrm::password() const {
    return cxTextEdit1->text();
}

namespace {

// The store's password question, asked in this dialog over the main window.
class PasswordDialogPrompt : public DatabasePasswordPrompt {
public:
    QString AskPassword(bool wrongPassword) override {
        if (!PasswordFrm)
            PasswordFrm = new TPasswordFrm(qv::app::mainWindow() ? qv::app::mainWindow()->mainWidget() : nullptr);
        TPasswordFrm* dialog = PasswordFrm;
        dialog->FWrongPassword = wrongPassword;
        const int result = qv::execDialog(dialog, QStringLiteral("PasswordFrm"));
        const QString password = result == QDialog::Accepted ? dialog->password() : QString();
        dialog->cxTextEdit1->clear();
        PasswordFrm = nullptr;
        dialog->deleteLater();
        return password;
    }
};

} // namespace

void RegisterPasswordDialog() {
    static PasswordDialogPrompt prompt;
    setDatabasePasswordPrompt(&prompt);
}
