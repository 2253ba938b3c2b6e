/*
 * Lets the user pick a date and, on OK, hands it to the date navigator or the desktop calendar,
 * depending on FMode. A caller gets the dialog from openFor, sets mode and date, and then shows
 * it, which takes the modal guard. Closing it runs through done to FormClose, which gives the
 * guard back and marks the dialog closed, so that openFor passes over it from then on.
 */
#include "mainwin/GoToDateFrm.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "platform/ui/DateEditButtons.h"
#include "platform/ui/TypedDateEdit.h"
#include "platform/winmsg/ModalDialog.h"
#include "ui_GoToDateFrm.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TGoToDateFrm::TGoToDateFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TGoToDateFrm>()) {
    SetUpDialog(this, QStringLiteral("GoToDateFrm"));
    m_ui->setupUi(this);
    m_ui->dateEdit->setDate(QDate::currentDate());
    m_ui->dateEdit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    qv::addNowTodayButtons(m_ui->dateEdit, {});
    resize(253, 79);

    connect(m_ui->okButton, &QPushButton::clicked, this, &TGoToDateFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &TGoToDateFrm::cxButton2Click);
    // The field is never left blank: an emptied text puts today back.
    connect(m_ui->dateEdit->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited reports only the user's own edits, so setting the date here does not call
        // this again. A text of blanks alone counts as empty.
        if (text.trimmed().isEmpty())
            m_ui->dateEdit->setDate(QDate::currentDate());
    });
    RegisterColorSchemeWindow(QStringLiteral("GoToDateFrm"), this, [this] { ApplyColorScheme(); });
    FormCreate();
}

TGoToDateFrm::~TGoToDateFrm() {
    FormClose();
}

void TGoToDateFrm::FormCreate() {
    ApplyColorScheme();
    ApplyLanguage();
}

void TGoToDateFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->datePanel);
    QPalette pal = m_ui->buttonDivider->palette();
    pal.setColor(QPalette::Window, paletteColor(colorPalette().ShadowColor));
    m_ui->buttonDivider->setPalette(pal);
}

void TGoToDateFrm::ApplyLanguage() {
    setWindowTitle(GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Go To Date"), windowTitle()));
    m_ui->okButton->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), m_ui->okButton->text()));
    m_ui->cancelButton->setText(
        GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), m_ui->cancelButton->text()));
    m_ui->dateLabel->setText(AddColon(
        GetLanguageText(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Date"), QStringLiteral("Date"))));
}

void TGoToDateFrm::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored, and take no guard. The second test keeps a guard already held from being replaced
    // by a new one.
    if (!event->spontaneous() && !m_modal)
        m_modal.emplace();
    QDialog::showEvent(event);
}

void TGoToDateFrm::cxButton1Click() {
    // Take what was typed, not what the field held before; a text that names no date goes nowhere.
    if (!m_ui->dateEdit->takeTypedText())
        return;
    const QDate date = m_ui->dateEdit->date();
    // Any other mode just closes the dialog. The date is passed on before accept(), while the
    // modal guard is still held.
    if (FMode == 0)
        GoToNavigatorDate(date);
    else if (FMode == 1)
        ChangeDesktopMonth(date);
    accept();
}

void TGoToDateFrm::cxButton2Click() {
    reject();
}

// Both accept() and reject() come through here. The guard is released after the base class has
// hidden the dialog.
void TGoToDateFrm::done(int result) {
    QDialog::done(result);
    FormClose();
}

// Runs from done and again from the destructor, where the flag makes the second call do nothing. A
// dialog destroyed without being closed still releases its guard this way.
void TGoToDateFrm::FormClose() {
    if (m_closed)
        return;
    m_closed = true;
    m_modal.reset();
}

// Looks only among the direct children of parent, which must not be null. A dialog found open
// keeps its mode and date, so the caller has to set both.
TGoToDateFrm* TGoToDateFrm::openFor(QWidget* parent) {
    // A closed one is on its way out: it is never shown again.
    for (TGoToDateFrm* open : parent->findChildren<TGoToDateFrm*>(QString(), Qt::FindDirectChildrenOnly))
        if (!open->m_closed)
            return open;
    return new TGoToDateFrm(parent);
}

QDate TGoToDateFrm::date() const {
    return m_ui->dateEdit->date();
}

void TGoToDateFrm::setDate(const QDate& date) {
    m_ui->dateEdit->setDate(date);
}
