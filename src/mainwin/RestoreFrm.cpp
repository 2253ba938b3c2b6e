#include "mainwin/RestoreFrm.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "store/Backup.h"
#include "store/DatabasesDM.h"
#include "ui_RestoreFrm.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

TRestoreFrm* RestoreFrm = nullptr;

TRestoreFrm::TRestoreFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TRestoreFrm>()) {
    RestoreFrm = this;
    SetUpDialog(this, QStringLiteral("RestoreFrm"));
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    Label2 = m_ui->Label2;
    Label3 = m_ui->Label3;
    cxButtonEdit1 = m_ui->cxButtonEdit1;
    cxProgressBar1 = m_ui->cxProgressBar1;
    Shape1 = m_ui->Shape1;
    Shape3 = m_ui->Shape3;
    cxButton1 = m_ui->cxButton1;
    cxButton2 = m_ui->cxButton2;
    m_ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(cxButton1, &QPushButton::clicked, this, &TRestoreFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxButtonEdit1, &TButtonEdit::buttonClicked, this, &TRestoreFrm::cxButtonEdit1PropertiesButtonClick);
    RegisterColorSchemeWindow(QStringLiteral("RestoreFrm"), this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
    ApplyLanguage();
}

TRestoreFrm::~TRestoreFrm() {
    if (RestoreFrm == this)
        RestoreFrm = nullptr;
}

void TRestoreFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    for (QFrame* shape : {Shape1, Shape3}) {
        QPalette pal = shape->palette();
        pal.setColor(QPalette::WindowText, paletteColor(PaletteShadowColor));
        shape->setPalette(pal);
    }
}

void TRestoreFrm::ApplyLanguage() {
    setWindowTitle(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Restore"), QStringLiteral("Restore")));
    cxButton1->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), cxButton1->text()));
    cxButton2->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), cxButton2->text()));
    Label1->setText(GetLanguageText(
        QStringLiteral("Backup and Restore"), QStringLiteral("Restore text"),
        QStringLiteral("Using this dialog box you can restore the current database from the backup copy.")));
    Label2->setText(AddColon(ReadLanguageText(QStringLiteral("Backup and Restore"), QStringLiteral("Restore from file"),
                                              QStringLiteral("Restore from file"))));
    Label3->setText(AddColon(windowTitle()));
    cxProgressBar1->setAccessibleName(windowTitle());
    qv::nameByBuddies(this);
}

void TRestoreFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(17);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRestoreFrm::cxButtonEdit1PropertiesButtonClick() {
    QString start = cxButtonEdit1->text();
    if (start.isEmpty()) {
        start = LoadBackupPath();
        if (start.isEmpty())
            start = GetBackgroundPictureFile(true);
    }
    const QString chosen = qv::getOpenFileName(this, {}, start, QStringLiteral("Quorvel backup (*qvd.copy)"));
    if (!chosen.isEmpty())
        cxButtonEdit1->setValueByUser(chosen);
}

void TRestoreFrm::cxButton1Click() {
    const QString file = cxButtonEdit1->text();
    if (file.isEmpty()) {
        cxButtonEdit1PropertiesButtonClick();
        return;
    }
    if (const TRestoreRefusal refusal = CheckBackupFile(file); refusal != TRestoreRefusal::None) {
        qv::messageBox(RestoreRefusalText(refusal, file), MB_OK | MB_ICONWARNING);
        cxButtonEdit1->lineEdit()->setFocus();
        return;
    }
    if (!DatabasesDM)
        return;
    repaint();
    cxProgressBar1->setRange(0, 3);
    cxProgressBar1->setValue(0);
    cxButton1->setEnabled(false);
    cxButton2->setEnabled(false);
    const bool restored = DatabasesDM->RestoreDatabase(file, [this] {
        cxProgressBar1->setValue(cxProgressBar1->value() + 1);
        cxProgressBar1->repaint();
    });
    cxButton1->setEnabled(true);
    cxButton2->setEnabled(true);
    if (!restored) {
        // The old calendar is open again; show it as it is.
        cxProgressBar1->setValue(0);
        return;
    }
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    ShowStoreMessage(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully."),
                     MB_ICONINFORMATION);
    ClearTmpFiles();
    accept();
}
