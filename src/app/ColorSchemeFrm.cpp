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

TColorSchemeFrm* ColorSchemeFrm = nullptr;

TColorSchemeFrm::TColorSchemeFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TColorSchemeFrm>()) {
    ColorSchemeFrm = this;
    SetUpDialog(this, QStringLiteral("ColorSchemeFrm"));
    m_ui->setupUi(this);
    Panel1 = m_ui->Panel1;
    cxLabel1 = m_ui->cxLabel1;
    cxRadioButton1 = m_ui->cxRadioButton1;
    cxComboBox1 = m_ui->cxComboBox1;
    cxRadioButton2 = m_ui->cxRadioButton2;
    Shape3 = m_ui->Shape3;
    cxButton1 = m_ui->cxButton1;
    cxButton2 = m_ui->cxButton2;
    m_ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
    cxComboBox1->setMaxVisibleItems(10);

    connect(cxButton1, &QPushButton::clicked, this, &TColorSchemeFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TColorSchemeFrm::cxButton2Click);
    connect(cxRadioButton1, &QRadioButton::clicked, this, &TColorSchemeFrm::cxRadioButton1Click);
    connect(cxRadioButton2, &QRadioButton::clicked, this, &TColorSchemeFrm::cxRadioButton1Click);
    connect(cxComboBox1, &QComboBox::currentIndexChanged, this, &TColorSchemeFrm::cxComboBox1PropertiesChange);

    RegisterColorSchemeWindow(QStringLiteral("ColorSchemeFrm"), this, [this] { ApplyColorScheme(); });
    m_ok = false;
    FillSkinList();
    ApplyColorScheme();
    ApplyLanguage();
    adjustSize(); // as tall as the wrapped text needs at this font
}

TColorSchemeFrm::~TColorSchemeFrm() {
    FormClose();
    if (ColorSchemeFrm == this)
        ColorSchemeFrm = nullptr;
}

void TColorSchemeFrm::FillSkinList() {
    m_nativeAtStart = cxLookAndFeelController1.NativeStyle;
    m_skinAtStart = cxLookAndFeelController1.SkinName;
    const QSignalBlocker block(cxComboBox1);
    cxComboBox1->clear();
    cxComboBox1->addItems(qv::SkinLibrary::names());
    cxComboBox1->setCurrentIndex(cxComboBox1->findText(m_skinAtStart));
    cxRadioButton1->setChecked(!m_nativeAtStart);
    cxRadioButton2->setChecked(m_nativeAtStart);
    // The ribbon styles are always skinned.
    cxRadioButton2->setEnabled(!qv::app::mainWindow() || qv::app::mainWindow()->isStandardStyle());
}

void TColorSchemeFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(Panel1);
    QPalette pal = Shape3->palette();
    pal.setColor(QPalette::Window, paletteColor(colorPalette().ShadowColor));
    Shape3->setPalette(pal);
}

void TColorSchemeFrm::ApplyLanguage() {
    setWindowTitle(GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Color Scheme"), windowTitle()));
    cxButton1->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cxButton2->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    cxLabel1->setText(
        GetLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Color scheme text"), cxLabel1->text()));
    cxRadioButton1->setText(AddColon(windowTitle()));
    cxRadioButton2->setText(
        GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Native Colors"), QStringLiteral("Native Colors")));
    // The scheme list's caption is the radio button that selects it.
    cxComboBox1->setAccessibleName(qv::spokenCaption(cxRadioButton1->text()));
}

void TColorSchemeFrm::showEvent(QShowEvent* event) {
    if (!event->spontaneous() && !m_raisedModal) {
        m_raisedModal = true;
        ModalDialogActive = true;
    }
    QDialog::showEvent(event);
}

void TColorSchemeFrm::ApplySkin(bool Native, const QString& SkinName) {
    cxLookAndFeelController1.NativeStyle = Native;
    if (!SkinName.isEmpty())
        cxLookAndFeelController1.SkinName = SkinName;
    if (MainWindowServices* main = qv::app::mainWindow())
        main->SetWindowColor(m_ok);
}

void TColorSchemeFrm::cxRadioButton1Click() {
    if (isVisible())
        ApplySkin(cxRadioButton2->isChecked(), cxComboBox1->currentText());
}

void TColorSchemeFrm::cxComboBox1PropertiesChange() {
    if (!isVisible())
        return;
    if (cxRadioButton1->isChecked()) {
        ApplySkin(cxRadioButton2->isChecked(), cxComboBox1->currentText());
    } else {
        cxRadioButton1->setChecked(true);
        cxRadioButton1Click();
    }
}

void TColorSchemeFrm::cxButton1Click() {
    m_ok = true;
    accept();
}

void TColorSchemeFrm::cxButton2Click() {
    reject();
}

void TColorSchemeFrm::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TColorSchemeFrm::FormClose() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_ok)
        ApplySkin(cxRadioButton2->isChecked(), cxComboBox1->currentText());
    else
        ApplySkin(m_nativeAtStart, m_skinAtStart);
    if (m_raisedModal)
        ModalDialogActive = false;
    if (ColorSchemeFrm == this)
        ColorSchemeFrm = nullptr;
}
