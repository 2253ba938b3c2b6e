#include "mainwin/GoToDateFrm.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "platform/winmsg/ModalDialog.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TGoToDateFrm* GoToDateFrm = nullptr;

TGoToDateFrm::TGoToDateFrm(QWidget* parent) : QDialog(parent) {
    GoToDateFrm = this;
    Panel1 = SetUpDialogPanel(this, QStringLiteral("GoToDateFrm"), QStringLiteral("Go To Date"));
    auto* v = new QVBoxLayout(Panel1);
    auto* row = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Date:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    cxDateEdit1 = new QDateEdit(QDate::currentDate(), Panel1);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    row->addWidget(Label1);
    row->addWidget(cxDateEdit1, 1);
    v->addLayout(row);
    Shape1 = new QFrame(Panel1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFixedHeight(1);
    Shape1->setAutoFillBackground(true);
    v->addWidget(Shape1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cxButton1 = new QPushButton(QStringLiteral("OK"), Panel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("Cancel"), Panel1);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    v->addLayout(buttons);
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
