#include "print/PageSetupFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "editor/RichTextActionsDM.h"
#include "platform/ui/Dialogs.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintSettings.h"
#include "print/ReportCommands.h"
#include "ui_PageSetupFrm.h"

#include <QKeyEvent>
#include <QPrinter>

#include <cmath>

TPageSetupFrm::TPageSetupFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TPageSetupFrm>()) {
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_ui->cxButton1, &QPushButton::clicked, this, [this] { cxButtonFontClick(m_ui->cxButton1); });
    connect(m_ui->cxButton2, &QPushButton::clicked, this, [this] { cxButtonFontClick(m_ui->cxButton2); });
    connect(m_ui->cxButton5, &QPushButton::clicked, this, &TPageSetupFrm::cxButton5Click);
    connect(m_ui->cxButton3, &QPushButton::clicked, this, &TPageSetupFrm::cxButton3Click);
    connect(m_ui->cxButton4, &QPushButton::clicked, this, &TPageSetupFrm::cxButton4Click);
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("PageSetupFrm"), this, [this] { ApplyColorScheme(); });
    LoadPageSetup();
    ApplyLanguage();
}

TPageSetupFrm::~TPageSetupFrm() = default;

void TPageSetupFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->Panel1);
    QPalette pal = m_ui->Shape5->palette();
    pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    pal.setColor(QPalette::Window, cxLookAndFeelController1.NativeStyle ? palette().color(QPalette::ToolTipBase)
                                                                        : paletteColor(colorPalette().InfoColor));
    m_ui->Shape5->setPalette(pal);
}

void TPageSetupFrm::ApplyLanguage() {
    auto text = [](const char* section, const char* key) {
        return GetLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
    };
    Ui::TPageSetupFrm& u = *m_ui;
    setWindowTitle(text("Text Editor Toolbars", "Page Setup"));
    u.cxPageControl1->setTabText(0, text("Toolbars", "General"));
    u.cxButton3->setText(text("Buttons", "OK"));
    u.cxButton4->setText(text("Buttons", "Cancel"));
    u.cxButton5->setText(AddEllipsis(text("Buttons", "Paper")));
    u.cxButton1->setText(text("Text Editor Toolbars", "Font"));
    u.cxButton2->setText(text("Text Editor Toolbars", "Font"));
    // The alignment buttons show a letter; they are heard by their hint.
    const auto hint = [&](QToolButton* b, const char* key) {
        b->setToolTip(text("Text Editor Toolbars", key));
        b->setAccessibleName(b->toolTip());
    };
    for (QToolButton* b : {u.BtnLeft, u.BtnLeft1})
        hint(b, "Align Left");
    for (QToolButton* b : {u.BtnCenter, u.BtnCenter1})
        hint(b, "Align Center");
    for (QToolButton* b : {u.BtnRight, u.BtnRight1})
        hint(b, "Align Right");
    u.cxGroupBox1->setTitle(text("Page Setup", "Margins (millimeters)"));
    u.Label12->setText(AddColon(text("Options", "Top")));
    u.Label14->setText(AddColon(text("Options", "Left")));
    u.Label13->setText(AddColon(text("Options", "Bottom")));
    u.Label15->setText(AddColon(text("Options", "Right")));
    u.cxGroupBox2->setTitle(text("Page Setup", "Header"));
    u.Label1->setText(AddColon(text("Page Setup", "Text")));
    u.cxCheckBox1->setText(text("Page Setup", "Print on the first page"));
    u.cxGroupBox3->setTitle(text("Page Setup", "Footer"));
    u.Label2->setText(AddColon(text("Page Setup", "Text")));
    u.cxCheckBox2->setText(text("Page Setup", "Print on the first page"));
    u.Label3->setText(AddColon(text("Page Setup", "Special character combinations")));
    u.Label4->setText(
        GetLanguageText(QStringLiteral("Page Setup"), QStringLiteral("Character combinations text"),
                        QStringLiteral("&p - page number, &P - count of pages, &d - current date, &t - current time")));
    for (QToolButton* b : findChildren<QToolButton*>())
        b->setAccessibleName(b->toolTip());
}

void TPageSetupFrm::showFont(QLineEdit* Edit, const QFont& Font) {
    QFont shown = Font;
    if (shown.pointSizeF() > 10)
        shown.setPointSizeF(10);
    Edit->setFont(shown);
}

void TPageSetupFrm::LoadPageSetup() {
    if (!RichTextActionsDM)
        return;
    const TRichTextActionsDM& m = *RichTextActionsDM;
    Ui::TPageSetupFrm& u = *m_ui;
    u.cxSpinEdit8->setValue(int(std::lround(m.FPrintMarginTop)));
    u.cxSpinEdit9->setValue(int(std::lround(m.FPrintMarginBottom)));
    u.cxSpinEdit10->setValue(int(std::lround(m.FPrintMarginLeft)));
    u.cxSpinEdit11->setValue(int(std::lround(m.FPrintMarginRight)));
    FHeaderFont = m.FPrintHeaderFont;
    showFont(u.cxTextEdit1, FHeaderFont);
    u.cxTextEdit1->setText(m.FPrintHeaderText);
    u.cxCheckBox1->setChecked(m.FPrintHeaderOnFirstPage);
    FFooterFont = m.FPrintFooterFont;
    showFont(u.cxTextEdit2, FFooterFont);
    u.cxTextEdit2->setText(m.FPrintFooterText);
    u.cxCheckBox2->setChecked(m.FPrintFooterOnFirstPage);
    // Any other alignment text leaves the design state (left).
    auto press = [](const QString& alignment, QToolButton* left, QToolButton* center, QToolButton* right) {
        if (alignment == QLatin1String("Left"))
            left->setChecked(true);
        else if (alignment == QLatin1String("Center"))
            center->setChecked(true);
        else if (alignment == QLatin1String("Right"))
            right->setChecked(true);
    };
    press(m.FPrintHeaderAlignment, u.BtnLeft, u.BtnCenter, u.BtnRight);
    press(m.FPrintFooterAlignment, u.BtnLeft1, u.BtnCenter1, u.BtnRight1);
}

void TPageSetupFrm::StorePageSetup() {
    if (!RichTextActionsDM)
        return;
    TRichTextActionsDM& m = *RichTextActionsDM;
    Ui::TPageSetupFrm& u = *m_ui;
    m.FPrintMarginTop = u.cxSpinEdit8->value();
    m.FPrintMarginBottom = u.cxSpinEdit9->value();
    m.FPrintMarginLeft = u.cxSpinEdit10->value();
    m.FPrintMarginRight = u.cxSpinEdit11->value();
    m.FPrintHeaderFont = FHeaderFont;
    m.FPrintHeaderText = u.cxTextEdit1->text();
    m.FPrintHeaderOnFirstPage = u.cxCheckBox1->isChecked();
    m.FPrintFooterFont = FFooterFont;
    m.FPrintFooterText = u.cxTextEdit2->text();
    m.FPrintFooterOnFirstPage = u.cxCheckBox2->isChecked();
    auto alignment = [](QToolButton* left, QToolButton* center) {
        return left->isChecked()     ? QStringLiteral("Left")
               : center->isChecked() ? QStringLiteral("Center")
                                     : QStringLiteral("Right");
    };
    m.FPrintHeaderAlignment = alignment(u.BtnLeft, u.BtnCenter);
    m.FPrintFooterAlignment = alignment(u.BtnLeft1, u.BtnCenter1);
    if (qv::print::reportWindow())
        qv::print::FormatReport();
}

void TPageSetupFrm::cxButtonFontClick(QAbstractButton* Sender) {
    const bool header = Sender == m_ui->cxButton1;
    QFont& working = header ? FHeaderFont : FFooterFont;
    bool ok = false;
    const QFont chosen = qv::getFont(&ok, working, this);
    if (!ok)
        return;
    working = chosen;
    showFont(header ? m_ui->cxTextEdit1 : m_ui->cxTextEdit2, working);
}

void TPageSetupFrm::cxButton5Click() {
    if (!qv::execPageSetupDialog(qv::print::ReportPrinter(), this))
        return;
    // The paper stays chosen even when this dialog is cancelled; the pages follow it now.
    if (qv::print::reportWindow())
        qv::print::FormatReport();
}

void TPageSetupFrm::cxButton3Click() {
    StorePageSetup();
    if (RichTextActionsDM)
        SavePrintSettings(*RichTextActionsDM);
    accept();
}

void TPageSetupFrm::cxButton4Click() {
    reject();
}

void TPageSetupFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_ui->cxSpinEdit8->setFocus();
    m_ui->cxSpinEdit8->selectAll();
}

void TPageSetupFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(13);
        return;
    }
    QDialog::keyPressEvent(event);
}
