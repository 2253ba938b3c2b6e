#pragma once

#include "platform/core/Colors.h"

#include <QToolButton>

#include <functional>

class QMenu;
class QAction;

// What a release off the colour cells does to the menu the colour panel is lent to.
enum class TOffCellRelease { CloseMenu, KeepMenuOpen };

// Lends the palette window's one colour panel to a colour menu as it opens: the panel moves into
// Container with Current marked, and a colour picked from either grid closes the menu and goes to
// Chosen. False when the program has no palette window.
bool LendColorPanel(QMenu* Menu, QWidget* Container, TColor Current, std::function<void(TColor)> Chosen,
                    TOffCellRelease OffCell = TOffCellRelease::CloseMenu);
// Takes the colour panel back as the menu closes.
void ReturnColorPanel();

// The colour drop-down of the note dialogs: a swatch button whose menu borrows the palette window's
// colour grids and offers "Automatic" (the window-text colour) or "None" (no colour), and
// "More Colors...". The current colour is shown as a swatch; the empty colour as a clear box.
class TNoteColorBox : public QToolButton {
    Q_OBJECT
public:
    enum class Special { Automatic, None };
    TNoteColorBox(QWidget* parent = nullptr);

    void setSpecial(Special Kind);
    TColor color() const { return m_color; }
    // Shows the colour; does not count as the user's choice.
    void setColor(TColor Color);
    QMenu* menu() const { return m_menu; }
    QAction* specialAction() const { return m_special; }
    QAction* moreColorsAction() const { return m_more; }
    // Texts of the two menu items ("Automatic" or "None", "More Colors...").
    void setTexts(const QString& SpecialText, const QString& MoreText);

signals:
    // The user chose a colour (a cell, the special item or the colour dialog).
    void colorChosen(TColor Color);

private:
    void choose(TColor Color);
    TColor specialColor() const;

    Special m_kind = Special::Automatic;
    TColor m_color = clNone;
    QMenu* m_menu = nullptr;
    QWidget* m_container = nullptr;
    QAction* m_special = nullptr;
    QAction* m_more = nullptr;
};
