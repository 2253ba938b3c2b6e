/*
 * Builds the shared frame of a dialog that asks for a path and shows progress, and leaves the work
 * to its subclass. The constructor loads the form, wires the buttons to handlers the subclass
 * overrides, and registers a callback for its colours. The subclass then supplies the wording
 * through setTexts and reaches the path and the bar through the accessors.
 */
#include "mainwin/BackupDialog.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/OptionsControls.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "platform/ui/AccessibleNames.h"
#include "ui_BackupDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

BackupDialog::BackupDialog(QWidget* parent, const QString& formName, QStyle::StandardPixmap icon, int helpTopic)
    : QDialog(parent), m_ui(std::make_unique<Ui::BackupDialog>()), m_helpTopic(helpTopic) {
    SetUpDialog(this, formName);
    m_ui->setupUi(this);
    m_ui->iconLabel->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    // The dialog keeps to its size hint, so it follows longer or shorter translated texts and the
    // user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The slot is virtual, so the click reaches the subclass's override although the base class
    // connects it.
    connect(m_ui->okButton, &QPushButton::clicked, this, &BackupDialog::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->pathEdit, &TButtonEdit::buttonClicked, this, &BackupDialog::cxButtonEdit1PropertiesButtonClick);
    RegisterColorSchemeWindow(formName, this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
}

// Defined here, where Ui::BackupDialog is complete, as the unique_ptr needs that to delete it.
BackupDialog::~BackupDialog() = default;

void BackupDialog::ApplyColorScheme() {
    ApplyContentColor(this);
    for (QFrame* line : {m_ui->lowerLine, m_ui->upperLine}) {
        QPalette pal = line->palette();
        pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
        line->setPalette(pal);
    }
}

void BackupDialog::setTexts(const QString& title, const QString& intro, const QString& pathCaption) {
    setWindowTitle(title);
    m_ui->okButton->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), m_ui->okButton->text()));
    m_ui->cancelButton->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), m_ui->cancelButton->text()));
    m_ui->introLabel->setText(intro);
    m_ui->pathLabel->setText(AddColon(pathCaption));
    m_ui->progressLabel->setText(AddColon(title));
    m_ui->progressBar->setAccessibleName(title);
    qv::nameByBuddies(this);
}

TButtonEdit* BackupDialog::pathEdit() const {
    return m_ui->pathEdit;
}

QProgressBar* BackupDialog::progressBar() const {
    return m_ui->progressBar;
}

void BackupDialog::setButtonsEnabled(bool enabled) {
    m_ui->okButton->setEnabled(enabled);
    m_ui->cancelButton->setEnabled(enabled);
}

void BackupDialog::keyPressEvent(QKeyEvent* event) {
    // Returning here keeps F1 from QDialog; other keys must go on to it, or Escape and Enter would
    // stop working.
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(m_helpTopic);
        return;
    }
    QDialog::keyPressEvent(event);
}
