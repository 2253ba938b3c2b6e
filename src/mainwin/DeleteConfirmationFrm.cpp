/*
 * Asks whether to delete the selected items and can store the wish not to be asked again.
 * ConfirmEntryDeletion creates the dialog, shows the check box, centres the window and runs it;
 * the answer passes through done, which calls FormClose to save the box and release m_modal. The
 * destructor calls FormClose too, so a dialog destroyed without an answer gets the same clean-up,
 * and m_closed lets that happen just once.
 */
#include "mainwin/DeleteConfirmationFrm.h"

#include "ui_DeleteConfirmationFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "platform/ui/Dialogs.h"
#include "platform/winmsg/ModalDialog.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

TDeleteConfirmationFrm::TDeleteConfirmationFrm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TDeleteConfirmationFrm>()) {
    m_ui->setupUi(this);
    // Closing deletes the dialog, so code holding it across its run needs a guarded pointer, as
    // ConfirmEntryDeletion does.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->questionIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    RegisterColorSchemeWindow(QStringLiteral("DeleteConfirmationFrm"), this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
    ApplyLanguage();
}

TDeleteConfirmationFrm::~TDeleteConfirmationFrm() {
    // The members still exist here, so FormClose can read the check box.
    FormClose();
}

void TDeleteConfirmationFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->questionPanel);
    for (QFrame* rule : {m_ui->questionDivider, m_ui->checkBoxDivider}) {
        QPalette pal = rule->palette();
        pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
        rule->setPalette(pal);
    }
}

void TDeleteConfirmationFrm::ApplyLanguage() {
    setWindowTitle(ReadLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Confirmation"),
                                    QStringLiteral("Confirmation")));
    m_ui->okButton->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    m_ui->questionText->setText(
        GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Records message12"),
                        QStringLiteral("Are you sure that you want to delete the selected item(s)? You "
                                       "won't be able to undo this operation.")));
    m_ui->dontShowAgainBox->setText(ReadLanguageText(QStringLiteral("Backup and Restore"),
                                                     QStringLiteral("Don't show this message again"),
                                                     QStringLiteral("Don't show this message again")));
    setAccessibleName(windowTitle());
    m_ui->okButton->setAccessibleName(m_ui->okButton->text());
    m_ui->cancelButton->setAccessibleName(m_ui->cancelButton->text());
    m_ui->dontShowAgainBox->setAccessibleName(m_ui->dontShowAgainBox->text());
}

void TDeleteConfirmationFrm::showEvent(QShowEvent* event) {
    // Created on the first show only; a later show of the same dialog keeps the one it has.
    if (!m_modal)
        m_modal.emplace();
    ShowCheckBox();
    QDialog::showEvent(event);
}

void TDeleteConfirmationFrm::ShowCheckBox() {
    m_ui->dontShowAgainBox->setVisible(FShowCheckBox);
    m_ui->checkBoxDivider->setVisible(FShowCheckBox);
    // Hidden widgets take no room in the layout, so the dialog shrinks or grows to fit.
    adjustSize();
}

void TDeleteConfirmationFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(11);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDeleteConfirmationFrm::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TDeleteConfirmationFrm::FormClose() {
    // After OK, done brings the first call and the destructor a second, which must not save again.
    if (m_closed)
        return;
    m_closed = true;
    // The box counts whichever way the dialog closed.
    if (FShowCheckBox && m_ui->dontShowAgainBox->isChecked())
        SaveDeleteConfirmation(false);
    m_modal.reset();
}

bool ConfirmEntryDeletion(QWidget* over) {
    QPointer<TDeleteConfirmationFrm> dlg = new TDeleteConfirmationFrm(over);
    dlg->FShowCheckBox = true;
    // Comes before the move, since centring needs the size that includes the check box.
    dlg->ShowCheckBox();
    dlg->move(CentredOverMainWindow(over, dlg->size()));
    // The result is kept in a local because dlg may be null once the run ends.
    const int result = qv::execDialog(dlg, QStringLiteral("DeleteConfirmationFrm"));
    // A dialog answered without being shown still closes as the user would have closed it.
    if (dlg && !dlg->isClosed()) {
        dlg->FShowCheckBox = true;
        // Runs FormClose for this case; a dialog that is gone or already closed is skipped.
        dlg->done(result);
    }
    return result == QDialog::Accepted;
}
