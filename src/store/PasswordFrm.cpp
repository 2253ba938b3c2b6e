/*
 * Asks for a database password in a small fixed-size dialog and hands the typed text back through
 * password(). Each show that the program itself makes empties the field and, when FWrongPassword
 * is set, queues a message that the password was refused. OK accepts any text but an empty one,
 * and Cancel rejects. The password itself is not checked here, so the caller must read password()
 * after acceptance and before the dialog is shown again or destroyed, as both clear the field.
 */
#include "store/PasswordFrm.h"

#include "app/Localization.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesDM.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

// The constructor does not set this pointer; the destructor resets it.
TPasswordFrm* PasswordFrm = nullptr;

TPasswordFrm::TPasswordFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PasswordFrm"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setFixedSize(280, 120);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    Label2 = new QLabel(QStringLiteral("Database is password protected."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label1 = new QLabel(QStringLiteral("Enter password:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setEchoMode(QLineEdit::Password);
    cxTextEdit1->setFixedWidth(222);
    auto* Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::HLine);
    cxButton1 = new QPushButton(QStringLiteral("OK"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // Enter in the password field presses this button, so it goes through the same empty check as
    // a click.
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));

    auto* text = new QVBoxLayout;
    text->addWidget(Label2);
    text->addWidget(Label1);
    text->addWidget(cxTextEdit1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Shape1);
    layout->addLayout(buttons);

    // OK goes through a check that may keep the dialog open, while Cancel closes it at once.
    connect(cxButton1, &QPushButton::clicked, this, &TPasswordFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last because it writes to the labels and buttons created above, replacing their English
    // texts.
    ApplyLanguage();
}

TPasswordFrm::~TPasswordFrm() {
    cxTextEdit1->clear();
    // The pointer may already name another dialog, which must stay registered.
    if (PasswordFrm == this)
        PasswordFrm = nullptr;
}

void TPasswordFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window, and must not wipe a half-typed password.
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
            // The call runs from the event loop, by which time the user may have closed the
            // prompt.
            if (isVisible())
                qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Passwords message1"),
                                               QStringLiteral("The password is incorrect. Access denied.")),
                               MB_OK | MB_ICONWARNING, this);
        },
        Qt::QueuedConnection);
}

void TPasswordFrm::cxButton1Click() {
    // Only a text of no characters is refused; spaces count as a password.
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
    // The colon is added after the lookup, so the language entry and its fallback are both written
    // without one.
    Label1->setText(AddColon(GetLanguageText(QStringLiteral("Passwords"), QStringLiteral("Enter password"),
                                             QStringLiteral("Enter password"))));
    cxButton1->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cxButton2->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
}

QString TPasswordFrm::password() const {
    return cxTextEdit1->text();
}
