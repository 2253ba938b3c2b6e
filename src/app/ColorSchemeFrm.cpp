#include "app/ColorSchemeFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/DialogPanel.h"
#include "platform/ui/Skins.h"
#include "platform/winmsg/ModalDialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>

TColorSchemeFrm* ColorSchemeFrm = nullptr;

TColorSchemeFrm::TColorSchemeFrm(QWidget* parent) : QDialog(parent) {
    ColorSchemeFrm = this;
    Panel1 = SetUpDialogPanel(this, QStringLiteral("ColorSchemeFrm"), QStringLiteral("Color Scheme"));
    auto* grid = new QGridLayout(Panel1);
    auto* picture = new QLabel(Panel1);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
    grid->addWidget(picture, 0, 0, Qt::AlignTop);
    cxLabel1 = new QLabel(QStringLiteral("Using this dialog box you can set up the interface color scheme. Please "
                                         "select one of available color schemes below."),
                          Panel1);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->setWordWrap(true);
    grid->addWidget(cxLabel1, 0, 1, 1, 2);
    cxRadioButton1 = new QRadioButton(QStringLiteral("Color sheme:"), Panel1);
    cxRadioButton1->setObjectName(QStringLiteral("cxRadioButton1"));
    cxRadioButton1->setChecked(true);
    cxComboBox1 = new QComboBox(Panel1);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxComboBox1->setMaxVisibleItems(10);
    cxComboBox1->setEditable(false);
    grid->addWidget(cxRadioButton1, 1, 1);
    grid->addWidget(cxComboBox1, 1, 2);
    cxRadioButton2 = new QRadioButton(QStringLiteral("Use Windows native colors"), Panel1);
    cxRadioButton2->setObjectName(QStringLiteral("cxRadioButton2"));
    grid->addWidget(cxRadioButton2, 2, 1, 1, 2);
    Shape3 = new QFrame(Panel1);
    Shape3->setObjectName(QStringLiteral("Shape3"));
    Shape3->setFixedHeight(1);
    Shape3->setAutoFillBackground(true);
    grid->addWidget(Shape3, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cxButton1 = new QPushButton(QStringLiteral("OK"), Panel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("Cancel"), Panel1);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    grid->addLayout(buttons, 4, 0, 1, 3);
    setTabOrder(cxRadioButton1, cxComboBox1);
    setTabOrder(cxComboBox1, cxRadioButton2);
    setTabOrder(cxRadioButton2, cxButton1);
    setTabOrder(cxButton1, cxButton2);
    resize(377, 166);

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
    cxRadioButton2->setEnabled(qv::app::mainWindow().isStandardStyle());
}

void TColorSchemeFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(Panel1);
    QPalette pal = Shape3->palette();
    pal.setColor(QPalette::Window, paletteColor(PaletteShadowColor));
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
    qv::app::mainWindow().SetWindowColor(m_ok);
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
