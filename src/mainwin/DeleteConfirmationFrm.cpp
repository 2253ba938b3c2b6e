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
#include <QPushButton>
#include <QStyle>

TDeleteConfirmationFrm* DeleteConfirmationFrm = nullptr;

TDeleteConfirmationFrm::TDeleteConfirmationFrm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TDeleteConfirmationFrm>()) {
    DeleteConfirmationFrm = this;
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    Panel1 = ui->Panel1;
    Image4 = ui->Image4;
    Label1 = ui->Label1;
    Shape4 = ui->Shape4;
    cxButton1 = ui->cxButton1;
    cxButton2 = ui->cxButton2;
    Shape1 = ui->Shape1;
    cxCheckBox1 = ui->cxCheckBox1;
    Image4->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    RegisterColorSchemeWindow(QStringLiteral("DeleteConfirmationFrm"), this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
    ApplyLanguage();
}

TDeleteConfirmationFrm::~TDeleteConfirmationFrm() {
    FormClose();
    if (DeleteConfirmationFrm == this)
        DeleteConfirmationFrm = nullptr;
}

void TDeleteConfirmationFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(Panel1);
    for (QFrame* rule : {Shape4, Shape1}) {
        QPalette pal = rule->palette();
        pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
        rule->setPalette(pal);
    }
}

void TDeleteConfirmationFrm::ApplyLanguage() {
    setWindowTitle(ReadLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Confirmation"),
                                    QStringLiteral("Confirmation")));
    cxButton1->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cxButton2->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    Label1->setText(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Records message12"),
                                    QStringLiteral("Are you sure that you want to delete the selected item(s)? You "
                                                   "won't be able to undo this operation.")));
    cxCheckBox1->setText(ReadLanguageText(QStringLiteral("Backup and Restore"),
                                          QStringLiteral("Don't show this message again"),
                                          QStringLiteral("Don't show this message again")));
    setAccessibleName(windowTitle());
    cxButton1->setAccessibleName(cxButton1->text());
    cxButton2->setAccessibleName(cxButton2->text());
    cxCheckBox1->setAccessibleName(cxCheckBox1->text());
}

void TDeleteConfirmationFrm::showEvent(QShowEvent* event) {
    if (!FRaisedModalFlag && !ModalDialogActive) {
        FRaisedModalFlag = true;
        ModalDialogActive = true;
    }
    cxCheckBox1->setVisible(FShowCheckBox);
    Shape1->setVisible(FShowCheckBox);
    adjustSize();
    QDialog::showEvent(event);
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
    if (m_closed)
        return;
    m_closed = true;
    // The box counts whichever way the dialog closed.
    if (FShowCheckBox && cxCheckBox1->isChecked())
        SaveDeleteConfirmation(false);
    if (FRaisedModalFlag) {
        ModalDialogActive = false;
        FRaisedModalFlag = false;
    }
    if (DeleteConfirmationFrm == this)
        DeleteConfirmationFrm = nullptr;
}

bool ConfirmEntryDeletion(QWidget* over) {
    auto* dlg = DeleteConfirmationFrm ? DeleteConfirmationFrm : new TDeleteConfirmationFrm(over);
    dlg->FShowCheckBox = true;
    dlg->cxCheckBox1->setVisible(true);
    dlg->Shape1->setVisible(true);
    dlg->adjustSize();
    dlg->move(CentredOverMainWindow(over, dlg->size()));
    const int result = qv::execDialog(dlg, QStringLiteral("DeleteConfirmationFrm"));
    // A dialog answered without being shown still closes as the user would have closed it.
    if (DeleteConfirmationFrm == dlg) {
        dlg->FShowCheckBox = true;
        dlg->done(result);
    }
    return result == QDialog::Accepted;
}
