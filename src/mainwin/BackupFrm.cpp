#include "mainwin/BackupFrm.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesDM.h"
#include "ui_BackupFrm.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

TBackupFrm* BackupFrm = nullptr;

namespace {
// Steps of the bar per database, so the cabinet's bytes show while they are written.
constexpr int kBarSteps = 1000;
} // namespace

TBackupFrm::TBackupFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TBackupFrm>()) {
    BackupFrm = this;
    SetUpDialog(this, QStringLiteral("BackupFrm"));
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    Label8 = m_ui->Label8;
    Label2 = m_ui->Label2;
    cxButtonEdit1 = m_ui->cxButtonEdit1;
    cxProgressBar1 = m_ui->cxProgressBar1;
    Shape1 = m_ui->Shape1;
    Shape3 = m_ui->Shape3;
    cxButton1 = m_ui->cxButton1;
    cxButton2 = m_ui->cxButton2;
    m_ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(cxButton1, &QPushButton::clicked, this, &TBackupFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxButtonEdit1, &TButtonEdit::buttonClicked, this, &TBackupFrm::cxButtonEdit1PropertiesButtonClick);
    RegisterColorSchemeWindow(QStringLiteral("BackupFrm"), this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
    ApplyLanguage();
}

TBackupFrm::~TBackupFrm() {
    if (BackupFrm == this)
        BackupFrm = nullptr;
}

void TBackupFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    for (QFrame* shape : {Shape1, Shape3}) {
        QPalette pal = shape->palette();
        pal.setColor(QPalette::WindowText, paletteColor(PaletteShadowColor));
        shape->setPalette(pal);
    }
}

void TBackupFrm::ApplyLanguage() {
    FCaption = QStringLiteral("Backup");
    FCaption = ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Backup"), FCaption);
    setWindowTitle(FCaption);
    cxButton1->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), cxButton1->text()));
    cxButton2->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), cxButton2->text()));
    Label1->setText(
        GetLanguageText(QStringLiteral("Backup and Restore"), QStringLiteral("Backup text"),
                        QStringLiteral("Using this dialog box you can create a backup copy of the databases.")));
    Label8->setText(AddColon(ReadLanguageText(QStringLiteral("Options"), QStringLiteral("Backup file destination"),
                                              QStringLiteral("Backup file destination"))));
    Label2->setText(AddColon(FCaption));
    cxProgressBar1->setAccessibleName(FCaption);
    qv::nameByBuddies(this);
}

void TBackupFrm::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        cxButtonEdit1->setText(LoadBackupPath());
    QDialog::showEvent(event);
}

void TBackupFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(16);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TBackupFrm::cxButtonEdit1PropertiesButtonClick() {
    const QString chosen = qv::getExistingDirectory(this, {}, cxButtonEdit1->text());
    if (!chosen.isEmpty())
        cxButtonEdit1->setValueByUser(chosen);
    QLineEdit* edit = cxButtonEdit1->lineEdit();
    edit->setFocus();
    edit->deselect();
    edit->setCursorPosition(edit->text().size());
}

void TBackupFrm::cxButton1Click() {
    const QString folder = cxButtonEdit1->text();
    if (folder.isEmpty()) {
        cxButtonEdit1PropertiesButtonClick();
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        ShowStoreMessage(QStringLiteral("Options message3"), QStringLiteral("Cannot find specified path for Backup."),
                         MB_ICONWARNING);
        cxButtonEdit1->lineEdit()->setFocus();
        return;
    }
    if (!DatabasesDM)
        return;
    const QStringList databases{DatabasesDM->FDatabaseFile};
    cxProgressBar1->setRange(0, int(databases.size()) * kBarSteps);
    cxProgressBar1->setValue(0);
    bool failed = false;
    cxButton1->setEnabled(false);
    cxButton2->setEnabled(false);
    for (int i = 0; i < databases.size(); ++i) {
        const QString& db = databases[i];
        const auto progress = [this, i](std::uint64_t done, std::uint64_t total) {
            if (total > 0)
                cxProgressBar1->setValue(i * kBarSteps + int(done * kBarSteps / total));
        };
        if (!DatabasesDM->CompactDatabase(db) || !DatabasesDM->CreateBackupFile(db, folder, progress)) {
            const QString english = QStringLiteral("Cannot create a backup copy of %s file.");
            QString text = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message1"), english);
            if (!text.contains(QLatin1String("%s")))
                text = english;
            const int at = int(text.indexOf(QLatin1String("%s")));
            text.replace(at, 2, db);
            qv::messageBox(text, MB_OK | MB_ICONWARNING);
            failed = true;
        }
        cxProgressBar1->setValue((i + 1) * kBarSteps);
    }
    cxProgressBar1->setValue(cxProgressBar1->maximum());
    repaint();
    cxButton1->setEnabled(true);
    cxButton2->setEnabled(true);
    if (!failed)
        ShowStoreMessage(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully."),
                         MB_ICONINFORMATION);
    SaveBackupPath(folder);
    accept();
}
