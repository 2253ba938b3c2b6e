/*
 * Lets the user try a colour scheme live: a choice goes through ApplySkin, which writes the shared
 * controller and calls the main window's SetWindowColor. FillSkinList records the scheme in force
 * at opening, and FormClose either applies the chosen one with m_ok set or puts the recorded one
 * back. Both done and the destructor call FormClose, and m_closed makes the second call do
 * nothing. The change handlers act only while the dialog is visible, so filling the controls
 * starts no preview.
 */
#include "app/ColorSchemeFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/DialogPanel.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Skins.h"
#include "platform/winmsg/ModalDialog.h"
#include "ui_ColorSchemeFrm.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>

TColorSchemeFrm::TColorSchemeFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TColorSchemeFrm>()) {
    SetUpDialog(this, QStringLiteral("ColorSchemeFrm"));
    m_ui->setupUi(this);
    m_ui->schemeIcon->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
    m_ui->skinCombo->setMaxVisibleItems(10);

    connect(m_ui->okButton, &QPushButton::clicked, this, &TColorSchemeFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &TColorSchemeFrm::cxButton2Click);
    connect(m_ui->skinRadio, &QRadioButton::clicked, this, &TColorSchemeFrm::cxRadioButton1Click);
    connect(m_ui->nativeColorsRadio, &QRadioButton::clicked, this, &TColorSchemeFrm::cxRadioButton1Click);
    connect(m_ui->skinCombo, &QComboBox::currentIndexChanged, this, &TColorSchemeFrm::cxComboBox1PropertiesChange);

    RegisterColorSchemeWindow(QStringLiteral("ColorSchemeFrm"), this, [this] { ApplyColorScheme(); });
    m_ok = false;
    FillSkinList();
    ApplyColorScheme();
    ApplyLanguage();
    adjustSize(); // as tall as the wrapped text needs at this font
}

// Covers a dialog destroyed without passing through done. The members still exist in the
// destructor's body, and FormClose needs m_ui to read the controls.
TColorSchemeFrm::~TColorSchemeFrm() {
    FormClose();
}

void TColorSchemeFrm::FillSkinList() {
    m_nativeAtStart = lookAndFeelController().NativeStyle;
    m_skinAtStart = lookAndFeelController().SkinName;
    const QSignalBlocker block(m_ui->skinCombo);
    m_ui->skinCombo->clear();
    m_ui->skinCombo->addItems(qv::SkinLibrary::names());
    // A skin name missing from the list gives index -1 and an empty current text, which ApplySkin
    // takes as "keep the present name".
    m_ui->skinCombo->setCurrentIndex(m_ui->skinCombo->findText(m_skinAtStart));
    m_ui->skinRadio->setChecked(!m_nativeAtStart);
    m_ui->nativeColorsRadio->setChecked(m_nativeAtStart);
    // The ribbon styles are always skinned.
    m_ui->nativeColorsRadio->setEnabled(!qv::app::mainWindow() || qv::app::mainWindow()->isStandardStyle());
}

void TColorSchemeFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->schemePanel);
    QPalette pal = m_ui->buttonDivider->palette();
    pal.setColor(QPalette::Window, paletteColor(colorPalette().ShadowColor));
    m_ui->buttonDivider->setPalette(pal);
}

void TColorSchemeFrm::ApplyLanguage() {
    setWindowTitle(GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Color Scheme"), windowTitle()));
    m_ui->okButton->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(
        GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    m_ui->schemeText->setText(GetLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Color scheme text"),
                                              m_ui->schemeText->text()));
    m_ui->skinRadio->setText(AddColon(windowTitle()));
    m_ui->nativeColorsRadio->setText(
        GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Native Colors"), QStringLiteral("Native Colors")));
    // The scheme list's caption is the radio button that selects it.
    m_ui->skinCombo->setAccessibleName(qv::spokenCaption(m_ui->skinRadio->text()));
}

void TColorSchemeFrm::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. The guard is created once and held until FormClose.
    if (!event->spontaneous() && !m_modal)
        m_modal.emplace();
    QDialog::showEvent(event);
}

void TColorSchemeFrm::ApplySkin(bool Native, const QString& SkinName) {
    lookAndFeelController().NativeStyle = Native;
    if (!SkinName.isEmpty())
        lookAndFeelController().SkinName = SkinName;
    // m_ok is false for previews and for Cancel and true only after OK, so the main window can
    // tell a trial from the final choice.
    if (MainWindowServices* main = qv::app::mainWindow())
        main->SetWindowColor(m_ok);
}

void TColorSchemeFrm::cxRadioButton1Click() {
    if (isVisible())
        ApplySkin(m_ui->nativeColorsRadio->isChecked(), m_ui->skinCombo->currentText());
}

void TColorSchemeFrm::cxComboBox1PropertiesChange() {
    if (!isVisible())
        return;
    if (m_ui->skinRadio->isChecked()) {
        ApplySkin(m_ui->nativeColorsRadio->isChecked(), m_ui->skinCombo->currentText());
    } else {
        // setChecked emits no clicked signal, so the handler is called by hand to apply the skin
        // just picked.
        m_ui->skinRadio->setChecked(true);
        cxRadioButton1Click();
    }
}

void TColorSchemeFrm::cxButton1Click() {
    // Must be set before accept, which runs done and through it FormClose, where m_ok decides
    // between applying and restoring.
    m_ok = true;
    accept();
}

void TColorSchemeFrm::cxButton2Click() {
    reject();
}

// Escape and the window's close button reach this through reject, so they restore the starting
// scheme just as Cancel does.
void TColorSchemeFrm::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TColorSchemeFrm::FormClose() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_ok)
        ApplySkin(m_ui->nativeColorsRadio->isChecked(), m_ui->skinCombo->currentText());
    else
        ApplySkin(m_nativeAtStart, m_skinAtStart);
    // Released last, so the modal guard is still held while the final scheme is applied.
    m_modal.reset();
}
