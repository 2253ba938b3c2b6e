/*
 * Lets the user pick one character from a grid and inserts it into a rich text editor in the
 * chosen font. Choices flow one way: the font decides which character sets are offered, the set
 * and the Unicode block fix the code range, and the range plus a cell's position give the code
 * that is drawn, captioned, zoomed and inserted. Each handler ends by running the next one down
 * that chain, so code that changes a combo box must call its handler too. OK stores the choice as
 * list indexes in the registry, and the next dialog replays them in the same order.
 */
#include "editor/SymbolFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "editor/RichTextActionsDM.h"
#include "platform/registry/Registry.h"
#include "platform/richtext/RichTextEditor.h"
#include "ui_SymbolFrm.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QRawFont>
#include <QStringDecoder>

#include <algorithm>

// Receives the warnings of the two settings methods, which log a registry error and let the dialog
// carry on.
Q_LOGGING_CATEGORY(lcSymbol, "qv.editor")

const TUnicodeBlock UnicodeBlocks[122] = {
    {0x0020, 0xFFFF, "All"},
    {0x0020, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1 Supplement"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek and Coptic"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0500, 0x052F, "Cyrillic Supplement"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0700, 0x074F, "Syriac"},
    {0x0750, 0x077F, "Arabic Supplement"},
    {0x0780, 0x07BF, "Thaana"},
    {0x0900, 0x097F, "Devanagari"},
    {0x0980, 0x09FF, "Bengali"},
    {0x0A00, 0x0A7F, "Gurmukhi"},
    {0x0A80, 0x0AFF, "Gujarati"},
    {0x0B00, 0x0B7F, "Oriya"},
    {0x0B80, 0x0BFF, "Tamil"},
    {0x0C00, 0x0C7F, "Telugu"},
    {0x0C80, 0x0CFF, "Kannada"},
    {0x0D00, 0x0D7F, "Malayalam"},
    {0x0D80, 0x0DFF, "Sinhala"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x0E80, 0x0EFF, "Lao"},
    {0x0F00, 0x0FFF, "Tibetan"},
    {0x1000, 0x109F, "Myanmar"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul Jamo"},
    {0x1200, 0x137F, "Ethiopic"},
    {0x1380, 0x139F, "Ethiopic Supplement"},
    {0x13A0, 0x13FF, "Cherokee"},
    {0x1400, 0x167F, "Unified Canadian Aboriginal Syllabics"},
    {0x1680, 0x169F, "Ogham"},
    {0x16A0, 0x16FF, "Runic"},
    {0x1700, 0x171F, "Tagalog"},
    {0x1720, 0x173F, "Hanunoo"},
    {0x1740, 0x175F, "Buhid"},
    {0x1760, 0x177F, "Tagbanwa"},
    {0x1780, 0x17FF, "Khmer"},
    {0x1800, 0x18AF, "Mongolian"},
    {0x1900, 0x194F, "Limbu"},
    {0x1950, 0x197F, "Tai Le"},
    {0x1980, 0x19DF, "New Tai Lue"},
    {0x19E0, 0x19FF, "Khmer Symbols"},
    {0x1A00, 0x1A1F, "Buginese"},
    {0x1D00, 0x1D7F, "Phonetic Extensions"},
    {0x1D80, 0x1DBF, "Phonetic Extensions Supplement"},
    {0x1DC0, 0x1DFF, "Combining Diacritical Marks Supplement"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x20D0, 0x20FF, "Combining Diacritical Marks for Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2440, 0x245F, "Optical Character Recognition"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x27C0, 0x27EF, "Miscellaneous Mathematical Symbols-A"},
    {0x27F0, 0x27FF, "Supplemental Arrows-A"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2900, 0x297F, "Supplemental Arrows-B"},
    {0x2980, 0x29FF, "Miscellaneous Mathematical Symbols-B"},
    {0x2A00, 0x2AFF, "Supplemental Mathematical Operators"},
    {0x2B00, 0x2BFF, "Miscellaneous Symbols and Arrows"},
    {0x2C00, 0x2C5F, "Glagolitic"},
    {0x2C80, 0x2CFF, "Coptic"},
    {0x2D00, 0x2D2F, "Georgian Supplement"},
    {0x2D30, 0x2D7F, "Tifinagh"},
    {0x2D80, 0x2DDF, "Ethiopic Extended"},
    {0x2E00, 0x2E7F, "Supplemental Punctuation"},
    {0x2E80, 0x2EFF, "CJK Radicals Supplement"},
    {0x2F00, 0x2FDF, "Kangxi Radicals"},
    {0x2FF0, 0x2FFF, "Ideographic Description Characters"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0x3040, 0x309F, "Hiragana"},
    {0x30A0, 0x30FF, "Katakana"},
    {0x3100, 0x312F, "Bopomofo"},
    {0x3130, 0x318F, "Hangul Compatibility Jamo"},
    {0x3190, 0x319F, "Kanbun"},
    {0x31A0, 0x31BF, "Bopomofo Extended"},
    {0x31C0, 0x31EF, "CJK Strokes"},
    {0x31F0, 0x31FF, "Katakana Phonetic Extensions"},
    {0x3200, 0x32FF, "Enclosed CJK Letters and Months"},
    {0x3300, 0x33FF, "CJK Compatibility"},
    {0x3400, 0x4DBF, "CJK Unified Ideographs Extension A"},
    {0x4DC0, 0x4DFF, "Yijing Hexagram Symbols"},
    {0x4E00, 0x9FFF, "CJK Unified Ideographs"},
    {0xA000, 0xA48F, "Yi Syllables"},
    {0xA490, 0xA4CF, "Yi Radicals"},
    {0xA700, 0xA71F, "Modifier Tone Letters"},
    {0xA800, 0xA82F, "Syloti Nagri"},
    {0xAC00, 0xD7AF, "Hangul Syllables"},
    {0xD800, 0xDB7F, "High Surrogates"},
    {0xDB80, 0xDBFF, "High Private Use Surrogates"},
    {0xDC00, 0xDFFF, "Low Surrogates"},
    {0xE000, 0xF8FF, "Private Use Area"},
    {0xF900, 0xFAFF, "CJK Compatibility Ideographs"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFB50, 0xFDFF, "Arabic Presentation Forms-A"},
    {0xFE00, 0xFE0F, "Variation Selectors"},
    {0xFE10, 0xFE1F, "Vertical Forms"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFE30, 0xFE4F, "CJK Compatibility Forms"},
    {0xFE50, 0xFE6F, "Small Form Variants"},
    {0xFE70, 0xFEFF, "Arabic Presentation Forms-B"},
    {0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"},
    {0xFFF0, 0xFFFF, "Specials"},
};

namespace {

// Set during static initialization, so pathOf has to work without anything that main prepares.
const QString kSymbolKey = qv::settings::pathOf(qv::settings::Path::Symbol);

// The single-byte character sets a font can offer, with the Windows code page of each and a letter
// that only a font covering that set has. Double-byte sets have no grid of single codes.
struct CharsetRow {
    // Kept as item data in the character-set lists and matched again in byteChar. No row may use 1
    // or 2, which are kUnicodeCharset and kSymbolCharset.
    int charset;
    const char* name;
    // A name for QStringDecoder; byteChar copes with one that the running Qt cannot decode.
    const char* codec;
    char16_t probe;
};
// FontCharsets offers the sets in this order, and the saved settings hold a position in that list,
// so reordering or inserting rows changes what a stored index selects.
const CharsetRow kCharsets[] = {
    {0, "Western", "windows-1252", u'\u00E9'},      {238, "Central European", "windows-1250", u'\u0151'},
    {204, "Cyrillic", "windows-1251", u'\u0416'},   {161, "Greek", "windows-1253", u'\u03A9'},
    {162, "Turkish", "windows-1254", u'\u011F'},    {177, "Hebrew", "windows-1255", u'\u05D0'},
    {178, "Arabic", "windows-1256", u'\u0639'},     {186, "Baltic", "windows-1257", u'\u0173'},
    {163, "Vietnamese", "windows-1258", u'\u01A1'}, {222, "Thai", "windows-874", u'\u0E01'},
};

// The character of a byte in a single-byte set; a symbol font's codes stand for themselves.
QString byteChar(int charset, int code) {
    // A grid cell can lie beyond the last byte value, and such a cell stays blank.
    if (code < 0x20 || code > 0xFF)
        return {};
    // The sets in the table agree with ASCII below 0x80, so these codes need no decoder.
    if (charset == kSymbolCharset || code < 0x80)
        return QString(QChar(code));
    // For example, set 204 with code 0xC6 is decoded as windows-1251 and gives U+0416. A set that
    // is not in the table falls through to the empty string.
    for (const CharsetRow& r : kCharsets)
        if (r.charset == charset) {
            // Stateless, because each byte is a complete character here and nothing may be carried
            // over to a next call.
            QStringDecoder decode(r.codec, QStringConverter::Flag::Stateless);
            // Without the codec only Western can still be answered, and only from 0xA0 up, where
            // windows-1252 has the same codes as Unicode. From 0x80 to 0x9F the two differ, so
            // those cells stay blank.
            if (!decode.isValid())
                return charset == 0 && code >= 0xA0 ? QString(QChar(code)) : QString();
            const char byte = char(code);
            const QString s = decode(QByteArrayView(&byte, 1));
            // A byte the code page leaves undefined decodes to the replacement character; it is
            // shown as no character instead of as a question-mark glyph that could be inserted.
            return s == QString(QChar(QChar::ReplacementCharacter)) ? QString() : s;
        }
    return {};
}

// Covers three blocks of the list, "High Surrogates" to "Low Surrogates". They can be chosen, but
// their cells stay blank and OK is disabled.
bool isSurrogate(int code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

} // namespace

// ---- The zoomed character ------------------------------------------------------------------------------

TZoomPanel::TZoomPanel(QWidget* parent) : QWidget(parent) {
    // The panel covers the selected cell and the edges of its neighbours, so clicks have to pass
    // through it to the grid.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Draws from the public fields alone, so whoever changes them must call update(). The font size
// follows the height, which leaves a margin of 10 pixels and never drops below 1, as a pixel size
// must be positive.
void TZoomPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xD2, 0xE7, 0xFF));
    QFont f(FFontName);
    f.setPixelSize(std::max(1, height() - 10));
    p.setFont(f);
    p.setPen(QColor(0x37, 0x9B, 0xCD));
    // One pixel less each way, because drawRect with a thin pen reaches one pixel beyond the width
    // and height it is given.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QString text = FCharset == kUnicodeCharset ? FWideText : FText;
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(text), h = fm.height();
    p.setPen(Qt::black);
    // The point given to drawText is the baseline, hence the ascent added to the centered top
    // edge.
    p.drawText(QPoint((width() - w) / 2, (height() - h) / 2 + fm.ascent()), text);
    // A wide glyph stretches the panel to the right, and the resize brings another paint. The
    // height is unchanged, so that pass measures the same width and stops here. The next
    // dgSelectCell sets the size back to that of the cell.
    if (w > width())
        resize(w, height());
}

// ---- The dialog ----------------------------------------------------------------------------------------

TSymbolFrm::TSymbolFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TSymbolFrm>()) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // This hidden combo box holds the font's character sets. The visible charsetCombo is a copy
    // refilled from it with the same order and indexes.
    m_ui->fontCharsetsCombo->hide();
    m_ui->symbolGrid->setDrawCell(
        [this](QPainter& p, const QRect& cell, int c, int r, bool) { dgDrawCell(p, cell, c, r); });
    connect(m_ui->symbolGrid, &TSymbolGrid::cellSelected, this, &TSymbolFrm::dgSelectCell);
    // Scrolling moves the selected cell but not the zoom panel, which is a child of the dialog, so
    // the selection is run again to put the panel back over its cell.
    connect(m_ui->symbolGrid, &TSymbolGrid::topLeftChanged, this,
            [this] { dgSelectCell(m_ui->symbolGrid->column(), m_ui->symbolGrid->row()); });
    // activated is emitted for the user's choices only. Filling the lists or setting an index from
    // code runs no handler, which is why the methods below call the handlers themselves.
    connect(m_ui->fontCombo, &QComboBox::activated, this, &TSymbolFrm::cxComboBox1Click);
    connect(m_ui->charsetCombo, &QComboBox::activated, this, [this] { cxComboBox2Click(true); });
    connect(m_ui->blockCombo, &QComboBox::activated, this, &TSymbolFrm::cxComboBox3Click);
    connect(m_ui->okButton, &QPushButton::clicked, this, &TSymbolFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    ApplyColorScheme();
    ApplyLanguage();
    // Has to exist before LoadSettings, whose handlers write to the panel. The captions have to be
    // set by then as well, as selecting a cell shows one.
    FZoomPanel = new TZoomPanel(this);
    FZoomPanel->hide();
    FFirstCode = 32;
    FLastCode = 65535;
    // Added in table order, because cxComboBox2Click uses the combo box index directly as an index
    // into UnicodeBlocks.
    for (const TUnicodeBlock& b : UnicodeBlocks)
        m_ui->blockCombo->addItem(QString::fromLatin1(b.name));
    m_ui->blockCombo->setCurrentIndex(0);
    // Room for the longest block name.
    m_ui->blockCombo->setMinimumWidth(std::max(m_ui->blockCombo->minimumWidth(), m_ui->blockCombo->sizeHint().width()));
    m_ui->fontCombo->addItems(QFontDatabase::families());
    LoadSettings();
}

TSymbolFrm::~TSymbolFrm() = default;

// Changes one color in a copy of the frame's palette, so the frame's other colors stay as they are
// after ApplyContentColor.
void TSymbolFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    QPalette p = m_ui->gridFrame->palette();
    p.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    m_ui->gridFrame->setPalette(p);
}

// Sets the English captions first, so that the code label has its texts even when there is no
// language file and the method returns early.
void TSymbolFrm::ApplyLanguage() {
    FCodeCaption = QStringLiteral("Character Code: ");
    FNoCharacterText = QStringLiteral("No Character");
    FUnicodeCodeCaption = QStringLiteral("Character Unicode Code: ");
    // The character grid has no label; it is the dialog's content, heard by the dialog's caption.
    const auto nameGrid = [this] { m_ui->symbolGrid->setAccessibleName(windowTitle()); };
    if (!LanguageFile()) {
        nameGrid();
        return;
    }
    const QString tb = QStringLiteral("Text Editor Toolbars"), misc = QStringLiteral("Text Editor Miscellaneous");
    auto text = [](const QString& section, const QString& key) { return ReadLanguageText(section, key, key); };
    setWindowTitle(text(tb, QStringLiteral("Symbol")));
    // Repeated after the title is set, since the accessible name is read from the title at the
    // moment of the call.
    nameGrid();
    m_ui->okButton->setText(text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    m_ui->fontLabel->setText(AddColon(text(tb, QStringLiteral("Font"))));
    m_ui->charsetLabel->setText(AddColon(text(misc, QStringLiteral("Character Set"))));
    m_ui->blockLabel->setText(AddColon(text(misc, QStringLiteral("Block"))));
    // The trailing space is needed because dgSelectCell appends the number directly to the
    // caption.
    FCodeCaption = AddColon(text(misc, QStringLiteral("Character Code"))) + QLatin1Char(' ');
    FNoCharacterText = text(misc, QStringLiteral("No Character"));
    FUnicodeCodeCaption = AddColon(text(misc, QStringLiteral("Character Unicode Code"))) + QLatin1Char(' ');
}

// Tests the font for one probe letter per set: a font with U+00E9 and U+0416 but no other probe
// gives Western, Cyrillic, Unicode. A symbol font is offered Symbol and Unicode only, and a font
// that cannot be loaded just Unicode, so the list is never empty.
QList<QPair<QString, int>> TSymbolFrm::FontCharsets(const QString& Family) {
    QList<QPair<QString, int>> sets;
    QFont font(Family);
    // Without this, glyphs borrowed from substitute fonts could make the font seem to cover sets
    // it lacks.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font);
    if (QFontDatabase::writingSystems(Family).contains(QFontDatabase::Symbol))
        sets.append({QStringLiteral("Symbol"), kSymbolCharset});
    else if (raw.isValid())
        for (const CharsetRow& r : kCharsets)
            if (raw.supportsCharacter(QChar(r.probe)))
                sets.append({QString::fromLatin1(r.name), r.charset});
    sets.append({QStringLiteral("Unicode"), kUnicodeCharset});
    return sets;
}

// The old set is read before clear() wipes the list; with the list still empty, as on the first
// call, FCharset stands in. If the new font lacks that set, the last entry is taken, which is
// always Unicode.
void TSymbolFrm::RefillCharsets(const QString& FontName) {
    const int before =
        m_ui->fontCharsetsCombo->currentIndex() >= 0 ? m_ui->fontCharsetsCombo->currentData().toInt() : FCharset;
    m_ui->fontCharsetsCombo->clear();
    for (const auto& [name, charset] : FontCharsets(FontName))
        m_ui->fontCharsetsCombo->addItem(name, charset);
    const int keep = m_ui->fontCharsetsCombo->findData(before);
    m_ui->fontCharsetsCombo->setCurrentIndex(keep >= 0 ? keep : m_ui->fontCharsetsCombo->count() - 1);
    cmbCharsetClick();
}

// Entry point for a new font. The zoom panel keeps its own copy of the font name, so both are
// changed together before the sets are refilled. With no font in the list nothing changes.
void TSymbolFrm::cxComboBox1Click() {
    if (m_ui->fontCombo->currentIndex() < 0)
        return;
    FFontName = m_ui->fontCombo->currentText();
    FZoomPanel->FFontName = FFontName;
    FZoomPanel->update();
    RefillCharsets(FFontName);
    m_ui->symbolGrid->viewport()->update();
}

// Copies the hidden list and its current index to the visible one, then applies the set. Both
// lists must match entry for entry, because cxComboBox2Click carries an index from one to the
// other.
void TSymbolFrm::cmbCharsetClick() {
    m_ui->charsetCombo->clear();
    for (int i = 0; i < m_ui->fontCharsetsCombo->count(); ++i)
        m_ui->charsetCombo->addItem(m_ui->fontCharsetsCombo->itemText(i), m_ui->fontCharsetsCombo->itemData(i));
    m_ui->charsetCombo->setCurrentIndex(m_ui->fontCharsetsCombo->currentIndex());
    cxComboBox2Click(false);
}

// ByUser tells which list leads: true takes the index from the visible list, false means that the
// hidden list is already right. The method then derives the code range and row count, on which
// CellCode and CellText depend.
void TSymbolFrm::cxComboBox2Click(bool ByUser) {
    if (ByUser)
        m_ui->fontCharsetsCombo->setCurrentIndex(m_ui->charsetCombo->currentIndex());
    FCharset =
        m_ui->fontCharsetsCombo->currentIndex() >= 0 ? m_ui->fontCharsetsCombo->currentData().toInt() : kUnicodeCharset;
    FZoomPanel->FCharset = FCharset;
    if (UnicodeChosen()) {
        // With no block selected the index is -1, which is read as "All".
        const TUnicodeBlock& b = UnicodeBlocks[std::max(0, m_ui->blockCombo->currentIndex())];
        FFirstCode = b.first;
        FLastCode = b.last;
        // Rounds up, so a partly filled last row is kept: 96 codes of "Basic Latin" take (96 +
        // kColumns - 1) / kColumns rows, and a single code would still take one.
        m_ui->symbolGrid->setRowCount((FLastCode - FFirstCode + 1 + TSymbolGrid::kColumns - 1) / TSymbolGrid::kColumns);
    } else {
        // Cells count from the space character. The last code has no effect here, since it is
        // compared only when Unicode is chosen.
        FFirstCode = 32;
        FLastCode = 65535;
        m_ui->symbolGrid->setRowCount(8);
    }
    m_ui->blockCombo->setVisible(UnicodeChosen());
    m_ui->blockLabel->setVisible(UnicodeChosen());
    m_ui->symbolGrid->viewport()->update();
    // The cell has not moved but may now stand for another code, so the caption, the OK button and
    // the zoom panel are brought up to date.
    dgSelectCell(m_ui->symbolGrid->column(), m_ui->symbolGrid->row());
}

// Goes to the first cell before the new range is applied, because the old row may lie beyond the
// end of a shorter block.
void TSymbolFrm::cxComboBox3Click() {
    if (UnicodeChosen())
        m_ui->symbolGrid->selectCell(0, 0);
    cmbCharsetClick();
}

int TSymbolFrm::CellCode(int Column, int Row) const {
    // The mask wraps codes past the end of the plane: 65536 becomes 0. Checks against FLastCode
    // must therefore use the sum before masking, as CellText and dgSelectCell do.
    return (FFirstCode + Row * TSymbolGrid::kColumns + Column) & 0xFFFF;
}

QString TSymbolFrm::CellText(int Column, int Row) const {
    const int code = CellCode(Column, Row);
    if (!UnicodeChosen())
        return byteChar(FCharset, code);
    if (FFirstCode + Row * TSymbolGrid::kColumns + Column > FLastCode || isSurrogate(code))
        return {};
    return QString(QChar(code));
}

void TSymbolFrm::dgDrawCell(QPainter& Painter, const QRect& Cell, int Column, int Row) {
    const QString text = CellText(Column, Row);
    if (text.isEmpty())
        return;
    QFont f(FFontName);
    // The letters grow with the grid, limited by its width or twice its height, whichever is less.
    // A grid of 640 by 300 gives min(640, 600) * 10 / 320 = 18 points.
    f.setPointSize(std::max(1, std::min(m_ui->symbolGrid->width(), 2 * m_ui->symbolGrid->height()) * 10 / 320));
    Painter.setFont(f);
    Painter.drawText(Cell, Qt::AlignCenter, text);
}

// Shows the state of a cell without moving the grid's own selection. Negative positions count as
// 0. In Unicode, cells after the block's last code are announced as no character and disable OK.
void TSymbolFrm::dgSelectCell(int Column, int Row) {
    Column = std::max(0, Column);
    Row = std::max(0, Row);
    const int code = CellCode(Column, Row);
    const bool past = UnicodeChosen() && FFirstCode + Row * TSymbolGrid::kColumns + Column > FLastCode;
    if (!UnicodeChosen())
        m_ui->codeLabel->setText(FCodeCaption + QString::number(code));
    else if (past)
        m_ui->codeLabel->setText(FNoCharacterText);
    else
        m_ui->codeLabel->setText(FUnicodeCodeCaption + QString::number(code));
    // A lone surrogate is no character: it is never inserted.
    m_ui->okButton->setEnabled(!past && !(UnicodeChosen() && isSurrogate(code)));
    // Just one of the two texts is filled, matching the one that the panel picks by its FCharset.
    FZoomPanel->FText = UnicodeChosen() ? QString() : CellText(Column, Row);
    FZoomPanel->FWideText = UnicodeChosen() ? CellText(Column, Row) : QString();
    QRect r = m_ui->symbolGrid->cellRect(Column, Row).adjusted(-6, -6, 6, 6);
    // The cell rectangle is in viewport coordinates, while the panel is placed in those of the
    // dialog. Moving the corner keeps the size with its 6 extra pixels on each side.
    r.moveTopLeft(m_ui->symbolGrid->viewport()->mapTo(this, r.topLeft()));
    FZoomPanel->setGeometry(r);
    FZoomPanel->show();
    FZoomPanel->raise();
    FZoomPanel->update();
}

// Goes through font, set and cell in that order. The font name is matched without regard to case,
// and an unknown one gives the first font; a set the font lacks leaves the one RefillCharsets
// chose.
void TSymbolFrm::SelectCharacter(int Code, const QString& FontName, int Charset) {
    const int font = m_ui->fontCombo->findText(FontName, Qt::MatchFixedString);
    m_ui->fontCombo->setCurrentIndex(font >= 0 ? font : 0);
    cxComboBox1Click();
    if (const int set = m_ui->fontCharsetsCombo->findData(Charset); set >= 0)
        m_ui->fontCharsetsCombo->setCurrentIndex(set);
    cmbCharsetClick();
    // Has to follow cmbCharsetClick, which sets FFirstCode. Code 0 asks for the first cell.
    if (Code == 0)
        Code = FFirstCode;
    // Inverse of CellCode: 183 with a first code of 32 is offset 151, and its column and row lead
    // back to 183. A code before the range ends up in the first cell.
    const int offset = std::max(0, Code - FFirstCode);
    m_ui->symbolGrid->selectCell(offset % TSymbolGrid::kColumns, offset / TSymbolGrid::kColumns);
}

// Replays the stored choice from font to cell. The order matters: a new font refills the sets, the
// set decides whether blocks apply, and choosing a block resets the cell, so the cell comes last.
void TSymbolFrm::LoadSettings() {
    LoadSymbolSettings();
    // An index outside its list (fonts come and go) counts as not stored.
    const bool fontOk = FFontIndex >= 0 && FFontIndex < m_ui->fontCombo->count();
    if (!fontOk || FCharsetIndex < 0) {
        SelectCharacter(183, QStringLiteral("Symbol"), kSymbolCharset);
        return;
    }
    m_ui->fontCombo->setCurrentIndex(FFontIndex);
    cxComboBox1Click();
    if (FCharsetIndex < m_ui->charsetCombo->count()) {
        m_ui->charsetCombo->setCurrentIndex(FCharsetIndex);
        cxComboBox2Click(true);
    }
    if (FBlockIndex >= 0 && FBlockIndex < m_ui->blockCombo->count() && UnicodeChosen()) {
        m_ui->blockCombo->setCurrentIndex(FBlockIndex);
        cxComboBox3Click();
    }
    // Checked against the row count of the set and block just applied; a stored cell that no
    // longer fits is ignored.
    if (FSymbolCol >= 0 && FSymbolCol < TSymbolGrid::kColumns && FSymbolRow >= 0 &&
        FSymbolRow < m_ui->symbolGrid->rowCount())
        m_ui->symbolGrid->selectCell(FSymbolCol, FSymbolRow);
}

// Can also be called from code, so it checks the button's state itself. A missing or read-only
// editor or a blank cell inserts nothing, yet the choice is still saved and the dialog accepted.
void TSymbolFrm::cxButton1Click() {
    if (!m_ui->okButton->isEnabled())
        return;
    const QString text = CellText(m_ui->symbolGrid->column(), m_ui->symbolGrid->row());
    if (FEditor && !FEditor->isReadOnly() && !text.isEmpty()) {
        const QTextCharFormat before = FEditor->currentCharFormat();
        QTextCharFormat symbol = before;
        symbol.setFontFamilies(QStringList{FFontName});
        QTextCursor cursor = FEditor->textCursor();
        // Replaces the editor's selection, if there is one. Only the font family differs from the
        // format at the caret.
        cursor.insertText(text, symbol);
        FEditor->setTextCursor(cursor);
        // What is typed next takes the style of before.
        FEditor->setCurrentCharFormat(before);
    }
    SaveSymbolSettings();
    accept();
}

void TSymbolFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(15);
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- Settings ------------------------------------------------------------------------------------------

namespace {
// The five values of the Symbol key and the member each fills, in the order they are written.
struct SymbolValue {
    qv::settings::Key key;
    // A pointer to member lets loading and saving share one table; a further setting needs a row
    // here and, for saving, a value assigned in SaveSymbolSettings.
    int TSymbolFrm::*member;
};
const SymbolValue kSymbolValues[] = {{qv::settings::Key::SymbolFontIndex, &TSymbolFrm::FFontIndex},
                                     {qv::settings::Key::SymbolCharsetIndex, &TSymbolFrm::FCharsetIndex},
                                     {qv::settings::Key::SymbolBlockIndex, &TSymbolFrm::FBlockIndex},
                                     {qv::settings::Key::SymbolColumn, &TSymbolFrm::FSymbolCol},
                                     {qv::settings::Key::SymbolRow, &TSymbolFrm::FSymbolRow}};
} // namespace

// Gives all members their first-run values and then overwrites those that are stored, so one
// missing value does not disturb the others.
void TSymbolFrm::LoadSymbolSettings() {
    // Missing or of another type: not stored.
    for (const SymbolValue& v : kSymbolValues)
        this->*v.member = qv::settings::row(v.key).firstRun.toInt();
    try {
        qv::Registry reg;
        if (!reg.keyExists(kSymbolKey) || !reg.openKeyReadOnly(kSymbolKey))
            return;
        for (const SymbolValue& v : kSymbolValues)
            if (const QVariant stored = qv::settings::read(reg, v.key); stored.isValid())
                this->*v.member = stored.toInt();
    } catch (const qv::RegistryError& e) {
        // Values read before the error stay and the rest keep their first-run values. LoadSettings
        // checks the ranges afterwards.
        qCWarning(lcSymbol) << "symbol settings not read:" << e.what();
    }
}

// Copies the choice into the members before touching the registry, so they are current even when
// writing fails.
void TSymbolFrm::SaveSymbolSettings() {
    FFontIndex = m_ui->fontCombo->currentIndex();
    FCharsetIndex = m_ui->charsetCombo->currentIndex();
    // The block list is hidden for other sets, and -1 makes LoadSettings skip the block.
    FBlockIndex = UnicodeChosen() ? m_ui->blockCombo->currentIndex() : -1;
    FSymbolCol = m_ui->symbolGrid->column();
    FSymbolRow = m_ui->symbolGrid->row();
    try {
        qv::RegistryBatch batch;
        qv::Registry reg;
        if (!reg.openKey(kSymbolKey, true))
            return;
        for (const SymbolValue& v : kSymbolValues)
            qv::settings::write(reg, v.key, this->*v.member);
        // Reached only after all the values are written; a key that does not open or an exception
        // leaves the block before the commit.
        batch.commit();
    } catch (const qv::RegistryError& e) {
        qCWarning(lcSymbol) << "symbol settings not written:" << e.what();
    }
}

TSymbolFrm* CreateSymbolDialog(qv::RichTextEditor* Editor) {
    auto* dialog = new TSymbolFrm;
    // accept() and reject() also delete the dialog with this attribute, so the caller must not use
    // the pointer after it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Set after the constructor, which therefore must not rely on an editor. FEditor turns null by
    // itself if the editor is destroyed first.
    dialog->FEditor = Editor;
    return dialog;
}
