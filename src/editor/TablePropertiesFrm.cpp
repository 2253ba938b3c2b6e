/*
 * Edits the look of the table at the caret of a borrowed editor. Showing the dialog runs
 * ReadTable, which fills the controls, and OK runs ApplyTable, which writes them back. Both look
 * the table up anew, and do nothing when the editor is gone or read-only or no table is found.
 * Each colour box carries its colour in a dynamic property, with the icon as its picture, and
 * opens a menu that borrows the colour panel while it is shown.
 */
#include "editor/TablePropertiesFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "editor/NoteColorBox.h"
#include "editor/RichTextActionsDM.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/AccessibleNames.h"
#include "ui_TablePropertiesFrm.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextTable>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

namespace {

// Positions in the unit list; they have to match the order of its entries in the layout.
constexpr int kPercent = 0, kPixels = 1;

// The one gate for reading and writing. FEditor is a QPointer, so an editor destroyed while the
// dialog is open arrives here as null.
QTextTable* editableTable(const qv::RichTextEditor* editor) {
    if (!editor || editor->isReadOnly())
        return nullptr;
    return qv::rt::tableAt(editor->textCursor());
}

// clWindowText stands for the automatic colour. It is resolved here only for display; the box goes
// on holding clWindowText itself, so the table gets the automatic value and not today's text
// colour.
QColor shown(TColor c) {
    return c == qv::rt::clWindowText ? QApplication::palette().color(QPalette::WindowText) : qv::toQColor(c);
}

} // namespace

TTablePropertiesFrm::TTablePropertiesFrm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TTablePropertiesFrm>()) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->widthUnitCombo, &QComboBox::currentIndexChanged, this,
            &TTablePropertiesFrm::cxComboBox1PropertiesChange);
    connect(m_ui->okButton, &QPushButton::clicked, this, [this] {
        ApplyTable();
        accept();
    });
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyColorScheme();
    ApplyLanguage();
    // The label is tied to the unit list, which Qt on Linux would otherwise name only by its value
    // ("%"); the number beside it is heard by the label's words as before.
    m_ui->widthSpin->setAccessibleName(qv::spokenCaption(m_ui->widthLabel->text()));
    // After ApplyLanguage, because each menu copies its captions from the m_...Text members when
    // it is built.
    SetupColorBox(m_ui->tableColorBox, false);
    SetupColorBox(m_ui->borderColorBox, true);
    SetupColorBox(m_ui->cellBorderColorBox, true);
    // The design values, shown when there is no table to read.
    m_ui->widthSpin->setValue(100);
    SetBoxColor(m_ui->tableColorBox, clNone);
    SetBoxColor(m_ui->borderColorBox, qv::rgbColor(0x80, 0x80, 0x80));
    SetBoxColor(m_ui->cellBorderColorBox, qv::rgbColor(0x80, 0x80, 0x80));
}

TTablePropertiesFrm::~TTablePropertiesFrm() = default;

void TTablePropertiesFrm::ApplyColorScheme() {
    ApplyContentColor(this);
}

void TTablePropertiesFrm::ApplyLanguage() {
    // Without a language file the captions of the layout and the English defaults of the members
    // stay.
    if (!LanguageFile())
        return;
    const QString tb = QStringLiteral("Text Editor Toolbars"), tp = QStringLiteral("Table Properties");
    auto text = [](const QString& section, const QString& key) { return ReadLanguageText(section, key, key); };
    setWindowTitle(text(tb, QStringLiteral("Table Properties")));
    m_ui->pages->setTabText(0, text(tb, QStringLiteral("Table")));
    m_ui->pages->setTabText(1, text(tb, QStringLiteral("Cells")));
    m_ui->okButton->setText(text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    m_ui->widthLabel->setText(AddColon(text(tp, QStringLiteral("Table width"))));
    m_ui->widthUnitCombo->setItemText(kPixels, text(tp, QStringLiteral("Pixels")));
    m_ui->tableColorLabel->setText(AddColon(text(tp, QStringLiteral("Table color"))));
    const QString borderColor = AddColon(text(tp, QStringLiteral("Border color")));
    m_ui->borderColorLabel->setText(borderColor);
    m_ui->cellBorderColorLabel->setText(borderColor);
    const QString borderWidth = AddColon(text(tp, QStringLiteral("Border width")));
    m_ui->borderWidthLabel->setText(borderWidth);
    m_ui->cellBorderWidthLabel->setText(borderWidth);
    const QString hSpacing = AddColon(text(tp, QStringLiteral("Horizontal spacing")));
    m_ui->borderHSpacingLabel->setText(hSpacing);
    m_ui->cellHSpacingLabel->setText(hSpacing);
    const QString vSpacing = AddColon(text(tp, QStringLiteral("Vertical spacing")));
    m_ui->borderVSpacingLabel->setText(vSpacing);
    m_ui->cellVSpacingLabel->setText(vSpacing);
    m_automaticText = text(tb, QStringLiteral("Automatic"));
    m_noneText = text(QStringLiteral("Buttons"), QStringLiteral("None"));
    m_moreColorsText = AddEllipsis(text(tb, QStringLiteral("More Colors")));
}

// Reads back what SetBoxColor stored. A box without the property would yield 0, which is why the
// constructor gives all three a colour.
TColor TTablePropertiesFrm::BoxColor(const QToolButton* Box) const {
    return static_cast<TColor>(Box->property("Color").toInt());
}

// Sets value and swatch together; writing the property alone would leave the icon showing the old
// colour.
void TTablePropertiesFrm::SetBoxColor(QToolButton* Box, TColor Color) {
    Box->setProperty("Color", static_cast<int>(Color));
    // clNone shows empty.
    QPixmap swatch(40, 14);
    // A new QPixmap has undefined contents, so it is cleared even when a colour is painted over
    // it.
    swatch.fill(Qt::transparent);
    if (Color != clNone) {
        QPainter p(&swatch);
        p.fillRect(swatch.rect(), shown(Color));
        p.setPen(Qt::gray);
        // A one-pixel outline reaches one pixel past the width and height given, so the rectangle
        // is reduced to keep its right and bottom edges inside the 40 by 14 swatch.
        p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    }
    Box->setIcon(QIcon(swatch));
    Box->setIconSize(swatch.size());
}

QMenu* TTablePropertiesFrm::ColorMenu(const QToolButton* Box) const {
    return Box->menu();
}

// Builds the menu of one box. Automatic decides what the entry below the palette stands for:
// clWindowText for the two border colours, clNone for the table colour.
void TTablePropertiesFrm::SetupColorBox(QToolButton* Box, bool Automatic) {
    auto* menu = new QMenu(Box);
    menu->setObjectName(Automatic ? QStringLiteral("dxBarPopupMenuFontColor")
                                  : QStringLiteral("dxBarPopupMenuHighlightColor"));
    auto* container = new QWidget(menu);
    container->setObjectName(QStringLiteral("dxBarControlContainerColorsPanel"));
    auto* item = new QWidgetAction(menu);
    item->setDefaultWidget(container);
    menu->addAction(item);
    QAction* special = menu->addAction(Automatic ? m_automaticText : m_noneText);
    special->setObjectName(Automatic ? QStringLiteral("dxBarButtonColorAutomatic")
                                     : QStringLiteral("dxBarButtonColorNone"));
    special->setCheckable(true);
    QAction* more = menu->addAction(m_moreColorsText);
    more->setObjectName(QStringLiteral("dxBarButtonFontMoreColors"));
    // Run at every opening, since the colour may have changed in between: the check mark and the
    // panel both start from the box's present colour. The container stays empty until the panel is
    // lent to it.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, container, special, Box, Automatic] {
        FColorCombo = Box;
        special->setChecked(BoxColor(Box) == (Automatic ? qv::rt::clWindowText : clNone));
        LendColorPanel(
            menu, container, BoxColor(Box), [this, Box](TColor c) { SetBoxColor(Box, c); },
            TOffCellRelease::KeepMenuOpen);
    });
    // The counterpart of LendColorPanel above: whichever way the menu closes, the panel goes back.
    connect(menu, &QMenu::aboutToHide, this, &ReturnColorPanel);
    // Triggering a checkable action flips its mark, even if the colour was already the special
    // one; the next opening sets the mark right from the colour.
    connect(special, &QAction::triggered, this,
            [this, Box, Automatic] { SetBoxColor(Box, Automatic ? qv::rt::clWindowText : clNone); });
    connect(more, &QAction::triggered, this, [this, Box] {
        // The dialog gets the present colour in c. If it returns false, or RichTextActionsDM is
        // null, the box keeps its colour.
        TColor c = BoxColor(Box);
        if (RichTextActionsDM && RichTextActionsDM->ExecuteColorDialog(c, this))
            SetBoxColor(Box, c);
    });
    Box->setMenu(menu);
}

void TTablePropertiesFrm::cxComboBox1PropertiesChange() {
    // Lowering the maximum also lowers the value: 640 pixels switched to percent becomes 100, and
    // stays 100 when switched back.
    m_ui->widthSpin->setMaximum(m_ui->widthUnitCombo->currentIndex() == kPixels ? 10000 : 100);
}

// Fills the controls from the table, or leaves them as they are when there is none. Fractions are
// rounded: a width of 33.4 % shows as 33, and OK then writes 33.
void TTablePropertiesFrm::ReadTable() {
    QTextTable* table = editableTable(FEditor);
    if (!table)
        return;
    const qv::rt::TableStyle s = qv::rt::tableStyle(table);
    // The unit first: it sets the range the value must fit.
    if (s.widthPercent > 0) {
        m_ui->widthUnitCombo->setCurrentIndex(kPercent);
        m_ui->widthSpin->setValue(qRound(s.widthPercent));
    } else if (s.widthPixels > 0) {
        m_ui->widthUnitCombo->setCurrentIndex(kPixels);
        m_ui->widthSpin->setValue(qRound(s.widthPixels));
    } else {
        m_ui->widthUnitCombo->setCurrentIndex(kPercent);
        m_ui->widthSpin->setValue(100);
    }
    m_ui->borderWidthSpin->setValue(qRound(s.borderWidth));
    m_ui->borderHSpacingSpin->setValue(qRound(s.borderHSpacing));
    m_ui->borderVSpacingSpin->setValue(qRound(s.borderVSpacing));
    m_ui->cellBorderWidthSpin->setValue(qRound(s.cellBorderWidth));
    m_ui->cellHSpacingSpin->setValue(qRound(s.hSpacing));
    m_ui->cellVSpacingSpin->setValue(qRound(s.vSpacing));
    SetBoxColor(m_ui->tableColorBox, s.color);
    SetBoxColor(m_ui->borderColorBox, s.borderColor);
    SetBoxColor(m_ui->cellBorderColorBox, s.cellBorderColor);
}

void TTablePropertiesFrm::ApplyTable() {
    QTextTable* table = editableTable(FEditor);
    if (!table)
        return;
    // Every field is written, the unchanged ones too: an automatic width becomes 100 %.
    qv::rt::TableStyle s = qv::rt::tableStyle(table);
    const bool pixels = m_ui->widthUnitCombo->currentIndex() == kPixels;
    // The unit not chosen is set to 0. ReadTable looks at the percentage first, so one left over
    // would hide a width in pixels.
    s.widthPercent = pixels ? 0 : m_ui->widthSpin->value();
    s.widthPixels = pixels ? m_ui->widthSpin->value() : 0;
    s.borderWidth = m_ui->borderWidthSpin->value();
    s.borderHSpacing = m_ui->borderHSpacingSpin->value();
    s.borderVSpacing = m_ui->borderVSpacingSpin->value();
    s.color = BoxColor(m_ui->tableColorBox);
    s.borderColor = BoxColor(m_ui->borderColorBox);
    s.cellBorderWidth = m_ui->cellBorderWidthSpin->value();
    s.hSpacing = m_ui->cellHSpacingSpin->value();
    s.vSpacing = m_ui->cellVSpacingSpin->value();
    s.cellBorderColor = BoxColor(m_ui->cellBorderColorBox);
    qv::rt::setTableStyle(table, s);
    // Marks the document changed on every OK with a table, even if no value differs.
    FEditor->document()->setModified(true);
}

void TTablePropertiesFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show event comes from the window system, for instance when a minimised window
    // is restored; reading the table again then would throw away what the user has entered. The
    // constructor cannot do the reading, as FEditor is assigned only after it.
    if (!e->spontaneous()) {
        ReadTable();
        m_ui->pages->setCurrentIndex(0);
    }
}

void TTablePropertiesFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        // F1 ends here; other keys go on to QDialog, which handles Escape and Enter.
        ShowHelpTopic(15);
        return;
    }
    QDialog::keyPressEvent(e);
}

// The dialog has no parent and frees itself on closing, so the caller must not delete it
// afterwards. The editor has to be set before the first show, which is when the table is read.
TTablePropertiesFrm* CreateTablePropertiesDialog(qv::RichTextEditor* Editor) {
    auto* dialog = new TTablePropertiesFrm;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->FEditor = Editor;
    return dialog;
}
