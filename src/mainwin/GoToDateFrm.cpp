#include "mainwin/GoToDateFrm.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "platform/winmsg/ModalDialog.h"
#include "ui_GoToDateFrm.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TGoToDateFrm* GoToDateFrm = nullptr;

TGoToDateFrm::TGoToDateFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TGoToDateFrm>()) {
    GoToDateFrm = this;
    SetUpDialog(this, QStringLiteral("GoToDateFrm"));
    m_ui->setupUi(this);
    Panel1 = m_ui->Panel1;
    Label1 = m_ui->Label1;
    cxDateEdit1 = m_ui->cxDateEdit1;
    Shape1 = m_ui->Shape1;
    cxButton1 = m_ui->cxButton1;
    cxButton2 = m_ui->cxButton2;
    cxDateEdit1->setDate(QDate::currentDate());
    cxDateEdit1->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    resize(253, 79);

    connect(cxButton1, &QPushButton::clicked, this, &TGoToDateFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TGoToDateFrm::cxButton2Click);
    // The field is never left blank: an emptied text puts today back.
    connect(cxDateEdit1->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            cxDateEdit1->setDate(QDate::currentDate());
    });
    RegisterColorSchemeWindow(QStringLiteral("GoToDateFrm"), this, [this] { ApplyColorScheme(); });
    FormCreate();
}

TGoToDateFrm::~TGoToDateFrm() {
    FormClose();
    if (GoToDateFrm == this)
        GoToDateFrm = nullptr;
}

void TGoToDateFrm::FormCreate() {
    ApplyColorScheme();
    ApplyLanguage();
}

void TGoToDateFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(Panel1);
    QPalette pal = Shape1->palette();
    pal.setColor(QPalette::Window, paletteColor(PaletteShadowColor));
    Shape1->setPalette(pal);
}

void TGoToDateFrm::ApplyLanguage() {
    setWindowTitle(GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Go To Date"), windowTitle()));
    cxButton1->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), cxButton1->text()));
    cxButton2->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), cxButton2->text()));
    Label1->setText(AddColon(
        GetLanguageText(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Date"), QStringLiteral("Date"))));
}

void TGoToDateFrm::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        FRaisedModalFlag = !ModalDialogActive;
        if (FRaisedModalFlag)
            ModalDialogActive = true;
    }
    QDialog::showEvent(event);
}

void TGoToDateFrm::cxButton1Click() {
    // Take what was typed, not what the field held before.
    cxDateEdit1->interpretText();
    const QDate date = cxDateEdit1->date();
    if (FMode == 0)
        GoToNavigatorDate(date);
    else if (FMode == 1)
        ChangeDesktopMonth(date);
    accept();
}

void TGoToDateFrm::cxButton2Click() {
    reject();
}

void TGoToDateFrm::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TGoToDateFrm::FormClose() {
    if (m_closed)
        return;
    m_closed = true;
    if (FRaisedModalFlag) {
        ModalDialogActive = false;
        FRaisedModalFlag = false;
    }
    if (GoToDateFrm == this)
        GoToDateFrm = nullptr;
}
