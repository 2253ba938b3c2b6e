#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class TSymbolFrm;
}
namespace qv {
class RichTextEditor;
}

// One range of the "Unicode" block list.
struct TUnicodeBlock {
    int first;
    int last;
    const char* name; // never translated
};
// "All" first, then the blocks of the Basic Multilingual Plane in code order.
extern const TUnicodeBlock UnicodeBlocks[122];

// The character set that stands for Unicode in the character-set list.
inline constexpr int kUnicodeCharset = 1;
inline constexpr int kSymbolCharset = 2;

// The enlarged copy of the selected character, floating over its cell.
class TZoomPanel : public QWidget {
    Q_OBJECT
public:
    explicit TZoomPanel(QWidget* parent = nullptr);
    QString FFontName;
    int FCharset = kUnicodeCharset;
    QString FText;     // the character of a non-Unicode set
    QString FWideText; // the Unicode character, or empty

protected:
    void paintEvent(QPaintEvent* e) override;
};

// "Symbol": inserts one character chosen from a grid by font, character set and Unicode block.
class TSymbolFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSymbolFrm(QWidget* parent = nullptr);
    ~TSymbolFrm() override;

    QPointer<qv::RichTextEditor> FEditor; // borrowed
    QString FFontName;
    int FCharset = kUnicodeCharset;
    int FFirstCode = 32;
    int FLastCode = 65535;
    QString FCodeCaption = QStringLiteral("Character Code: ");
    QString FNoCharacterText = QStringLiteral("No Character");
    QString FUnicodeCodeCaption = QStringLiteral("Character Unicode Code: ");
    TZoomPanel* FZoomPanel = nullptr; // owned as a child
    // The stored choice; -1 where nothing is stored.
    int FFontIndex = -1, FCharsetIndex = -1, FBlockIndex = -1, FSymbolCol = -1, FSymbolRow = -1;

    void SelectCharacter(int Code, const QString& FontName, int Charset);
    void LoadSettings();
    void ApplyColorScheme();
    void ApplyLanguage();
    // The code of a cell of the grid, as a 16-bit code unit.
    int CellCode(int Column, int Row) const;
    // What the cell shows: the character of its code in the chosen set, or "" for none.
    QString CellText(int Column, int Row) const;
    bool UnicodeChosen() const { return FCharset == kUnicodeCharset; }
    // The character sets of a font (name, set), "Unicode" last.
    static QList<QPair<QString, int>> FontCharsets(const QString& Family);

    // Handlers, also run from code with the effect of a choice by hand.
    void cxComboBox1Click();
    void cxComboBox2Click(bool ByUser);
    void cmbCharsetClick();
    void cxComboBox3Click();
    void dgSelectCell(int Column, int Row);
    void cxButton1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void dgDrawCell(QPainter& Painter, const QRect& Cell, int Column, int Row);
    // Fills the font's character-set list for the font, keeping the set chosen before when the font has it.
    void RefillCharsets(const QString& FontName);
    // The stored choice (FontIndex, CharsetIndex, BlockIndex, Symbol_C, Symbol_R).
    void LoadSymbolSettings();
    void SaveSymbolSettings();
    std::unique_ptr<Ui::TSymbolFrm> m_ui; // the layout (SymbolFrm.ui)
};

// The dialog on the editor, deleted when it closes.
TSymbolFrm* CreateSymbolDialog(qv::RichTextEditor* Editor);
