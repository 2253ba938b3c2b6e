/*
 * Edits the margins, header and footer settings that the print code keeps in RichTextActionsDM.
 * The constructor copies them into the controls and two working fonts, and nothing goes back until
 * OK, which stores them, lays out an open report window again, saves the settings and closes.
 * Cancel drops these edits. The paper is the exception: its button works directly on the shared
 * report printer. Without RichTextActionsDM the dialog still opens, but loads and stores nothing.
 */
#include "print/PageSetupFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "editor/RichTextActionsDM.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WholeText.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintSettings.h"
#include "print/ReportCommands.h"
#include "ui_PageSetupFrm.h"

#include <QKeyEvent>
#include <QPrinter>

#include <cmath>

TPageSetupFrm::TPageSetupFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TPageSetupFrm>()) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_ui->headerFontButton, &QPushButton::clicked, this, [this] { cxButtonFontClick(m_ui->headerFontButton); });
    connect(m_ui->footerFontButton, &QPushButton::clicked, this, [this] { cxButtonFontClick(m_ui->footerFontButton); });
    connect(m_ui->paperButton, &QPushButton::clicked, this, &TPageSetupFrm::cxButton5Click);
    connect(m_ui->okButton, &QPushButton::clicked, this, &TPageSetupFrm::cxButton3Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &TPageSetupFrm::cxButton4Click);
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("PageSetupFrm"), this, [this] { ApplyColorScheme(); });
    LoadPageSetup();
    ApplyLanguage();
}

TPageSetupFrm::~TPageSetupFrm() = default;

void TPageSetupFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->contentPanel);
    QPalette pal = m_ui->codesFrame->palette();
    pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    // With the native style the codes box takes the tooltip background of this dialog's palette;
    // otherwise it takes the scheme's own InfoColor.
    pal.setColor(QPalette::Window, lookAndFeelController().NativeStyle ? palette().color(QPalette::ToolTipBase)
                                                                       : paletteColor(colorPalette().InfoColor));
    m_ui->codesFrame->setPalette(pal);
}

void TPageSetupFrm::ApplyLanguage() {
    // The key doubles as the English text in the third argument, so changing a key here changes
    // both the lookup and that text.
    auto text = [](const char* section, const char* key) {
        return GetLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
    };
    Ui::TPageSetupFrm& u = *m_ui;
    setWindowTitle(text("Text Editor Toolbars", "Page Setup"));
    u.tabs->setTabText(0, text("Toolbars", "General"));
    u.okButton->setText(text("Buttons", "OK"));
    u.cancelButton->setText(text("Buttons", "Cancel"));
    u.paperButton->setText(AddEllipsis(text("Buttons", "Paper")));
    u.headerFontButton->setText(text("Text Editor Toolbars", "Font"));
    u.footerFontButton->setText(text("Text Editor Toolbars", "Font"));
    // The alignment buttons show a letter; they are heard by their hint.
    const auto hint = [&](QToolButton* b, const char* key) {
        b->setToolTip(text("Text Editor Toolbars", key));
        b->setAccessibleName(b->toolTip());
    };
    for (QToolButton* b : {u.headerLeftButton, u.footerLeftButton})
        hint(b, "Align Left");
    for (QToolButton* b : {u.headerCenterButton, u.footerCenterButton})
        hint(b, "Align Center");
    for (QToolButton* b : {u.headerRightButton, u.footerRightButton})
        hint(b, "Align Right");
    u.marginsGroup->setTitle(text("Page Setup", "Margins (millimeters)"));
    u.marginTopLabel->setText(AddColon(text("Options", "Top")));
    u.marginLeftLabel->setText(AddColon(text("Options", "Left")));
    u.marginBottomLabel->setText(AddColon(text("Options", "Bottom")));
    u.marginRightLabel->setText(AddColon(text("Options", "Right")));
    u.headerGroup->setTitle(text("Page Setup", "Header"));
    u.headerTextLabel->setText(AddColon(text("Page Setup", "Text")));
    u.headerOnFirstPageBox->setText(text("Page Setup", "Print on the first page"));
    u.footerGroup->setTitle(text("Page Setup", "Footer"));
    u.footerTextLabel->setText(AddColon(text("Page Setup", "Text")));
    u.footerOnFirstPageBox->setText(text("Page Setup", "Print on the first page"));
    u.codesTitleLabel->setText(AddColon(text("Page Setup", "Special character combinations")));
    // This key is only a label for the entry and not a text to show, so the helper above does not
    // fit and the English wording is passed separately.
    u.codesLabel->setText(
        GetLanguageText(QStringLiteral("Page Setup"), QStringLiteral("Character combinations text"),
                        QStringLiteral("&p - page number, &P - count of pages, &d - current date, &t - current time")));
    // Has to come after the hints are set, because it copies the tooltip each tool button has at
    // this moment. It also reaches tool buttons that were not named above.
    for (QToolButton* b : findChildren<QToolButton*>())
        b->setAccessibleName(b->toolTip());
}

void TPageSetupFrm::showFont(QLineEdit* Edit, const QFont& Font) {
    QFont shown = Font;
    // Keeps a large font from overfilling the edit field: 24 points is shown as 10, while 8 stays
    // 8. Only the display is capped; the real size stays in FHeaderFont or FFooterFont. A font
    // sized in pixels reports -1 points and passes unchanged.
    if (shown.pointSizeF() > 10)
        shown.setPointSizeF(10);
    Edit->setFont(shown);
}

void TPageSetupFrm::LoadPageSetup() {
    if (!RichTextActionsDM)
        return;
    const TRichTextActionsDM& m = *RichTextActionsDM;
    Ui::TPageSetupFrm& u = *m_ui;
    // The spin boxes take whole millimetres, so a stored 12.7 would show as 13, and pressing OK
    // stores 13 even if the field was not touched.
    u.marginTopSpin->setValue(int(std::lround(m.FPrintMarginTop)));
    u.marginBottomSpin->setValue(int(std::lround(m.FPrintMarginBottom)));
    u.marginLeftSpin->setValue(int(std::lround(m.FPrintMarginLeft)));
    u.marginRightSpin->setValue(int(std::lround(m.FPrintMarginRight)));
    // A working copy: the font button changes this one, so Cancel leaves the stored font as it
    // was.
    FHeaderFont = m.FPrintHeaderFont;
    showFont(u.headerTextEdit, FHeaderFont);
    u.headerTextEdit->setText(m.FPrintHeaderText);
    u.headerOnFirstPageBox->setChecked(m.FPrintHeaderOnFirstPage);
    FFooterFont = m.FPrintFooterFont;
    showFont(u.footerTextEdit, FFooterFont);
    u.footerTextEdit->setText(m.FPrintFooterText);
    u.footerOnFirstPageBox->setChecked(m.FPrintFooterOnFirstPage);
    // Any other alignment text leaves the design state (left).
    auto press = [](const QString& alignment, QToolButton* left, QToolButton* center, QToolButton* right) {
        if (alignment == QLatin1String("Left"))
            left->setChecked(true);
        else if (alignment == QLatin1String("Center"))
            center->setChecked(true);
        else if (alignment == QLatin1String("Right"))
            right->setChecked(true);
    };
    press(m.FPrintHeaderAlignment, u.headerLeftButton, u.headerCenterButton, u.headerRightButton);
    press(m.FPrintFooterAlignment, u.footerLeftButton, u.footerCenterButton, u.footerRightButton);
}

void TPageSetupFrm::StorePageSetup() {
    if (!RichTextActionsDM)
        return;
    TRichTextActionsDM& m = *RichTextActionsDM;
    Ui::TPageSetupFrm& u = *m_ui;
    m.FPrintMarginTop = u.marginTopSpin->value();
    m.FPrintMarginBottom = u.marginBottomSpin->value();
    m.FPrintMarginLeft = u.marginLeftSpin->value();
    m.FPrintMarginRight = u.marginRightSpin->value();
    // The font is taken from the working copy and not from the edit field, whose font may have
    // been cut down to 10 points by showFont.
    m.FPrintHeaderFont = FHeaderFont;
    m.FPrintHeaderText = u.headerTextEdit->text();
    m.FPrintHeaderOnFirstPage = u.headerOnFirstPageBox->isChecked();
    m.FPrintFooterFont = FFooterFont;
    m.FPrintFooterText = u.footerTextEdit->text();
    m.FPrintFooterOnFirstPage = u.footerOnFirstPageBox->isChecked();
    // Right is what remains when neither of the first two buttons is checked, so it needs no test
    // of its own. The words must match the ones LoadPageSetup compares with, including their case.
    auto alignment = [](QToolButton* left, QToolButton* center) {
        return left->isChecked()     ? QStringLiteral("Left")
               : center->isChecked() ? QStringLiteral("Center")
                                     : QStringLiteral("Right");
    };
    m.FPrintHeaderAlignment = alignment(u.headerLeftButton, u.headerCenterButton);
    m.FPrintFooterAlignment = alignment(u.footerLeftButton, u.footerCenterButton);
    // An open report window is laid out again here, after the new values are in place, since the
    // layout is meant to pick them up.
    if (qv::print::reportWindow())
        qv::print::FormatReport();
}

void TPageSetupFrm::cxButtonFontClick(QAbstractButton* Sender) {
    const bool header = Sender == m_ui->headerFontButton;
    // A reference to the member itself, so the assignment below updates the header or the footer
    // font without a second branch.
    QFont& working = header ? FHeaderFont : FFooterFont;
    bool ok = false;
    // The font dialog starts from the uncapped working font; starting from the edit field's font
    // would turn 24 points into 10.
    const QFont chosen = qv::getFont(&ok, working, this);
    if (!ok)
        return;
    working = chosen;
    showFont(header ? m_ui->headerTextEdit : m_ui->footerTextEdit, working);
}

void TPageSetupFrm::cxButton5Click() {
    // The paper dialog works on the report printer itself, so there is no copy for Cancel to drop.
    if (!qv::execPageSetupDialog(qv::print::ReportPrinter(), this))
        return;
    // The paper stays chosen even when this dialog is cancelled; the pages follow it now.
    if (qv::print::reportWindow())
        qv::print::FormatReport();
}

void TPageSetupFrm::cxButton3Click() {
    // Comes first because SavePrintSettings takes its values from RichTextActionsDM, which would
    // otherwise still hold the old ones.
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
    // The top margin is focused with its text selected, so typing replaces the number at once.
    m_ui->marginTopSpin->setFocus();
    m_ui->marginTopSpin->selectAll();
}

void TPageSetupFrm::keyPressEvent(QKeyEvent* event) {
    // Modifiers are not looked at, unlike in the calendar print dialog, so Shift+F1 opens the help
    // here too.
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(13);
        return;
    }
    QDialog::keyPressEvent(event);
}
