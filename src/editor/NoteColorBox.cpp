/*
 * Draws a colour button with its drop-down menu, and lends the one shared colour panel to
 * whichever colour menu is opening. Opening a menu moves the panel into that menu's container and
 * points both grids' mouse-up handlers at it; hiding the button's menu gives the panel back. A
 * picked cell, the special item and the colour dialog all end in choose, which updates the swatch
 * and then emits the signal, while setColor updates the swatch silently.
 */
#include "editor/NoteColorBox.h"

#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"

#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

TNoteColorBox::TNoteColorBox(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(48, 14));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_menu = new QMenu(this);
    m_container = new QWidget(m_menu);
    auto* item = new QWidgetAction(m_menu);
    item->setDefaultWidget(m_container);
    m_menu->addAction(item);
    m_special = m_menu->addAction(QStringLiteral("Automatic"));
    m_special->setObjectName(QStringLiteral("dxBarButtonColorAutomatic"));
    m_special->setCheckable(true);
    m_more = m_menu->addAction(QStringLiteral("More Colors..."));
    m_more->setObjectName(QStringLiteral("dxBarButtonFontMoreColors"));
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // Qt toggles a checkable action on each click, so the mark is set afresh from the colour
        // at every opening.
        m_special->setChecked(m_color == specialColor());
        if (LendColorPanel(m_menu, m_container, m_color, [this](TColor c) { choose(c); }))
            setFocus();
    });
    connect(m_menu, &QMenu::aboutToHide, this, &ReturnColorPanel);
    connect(m_special, &QAction::triggered, this, [this] { choose(specialColor()); });
    connect(m_more, &QAction::triggered, this, [this] {
        // The empty colour gives the dialog nothing to start from, so it starts on white; a
        // cancelled dialog leaves the box's colour untouched.
        TColor c = m_color == clNone ? clWhite : m_color;
        if (RichTextActionsDM && RichTextActionsDM->ExecuteColorDialog(c, window()))
            choose(c);
    });
    // Draws the first swatch, which takes its size from the icon size set above.
    setColor(clNone);
}

// Puts the built-in English text back on the item, so call setTexts after this, not before. The
// current colour is not converted to the new kind.
void TNoteColorBox::setSpecial(Special Kind) {
    m_kind = Kind;
    m_special->setText(Kind == Special::Automatic ? QStringLiteral("Automatic") : QStringLiteral("None"));
    m_special->setObjectName(Kind == Special::Automatic ? QStringLiteral("dxBarButtonColorAutomatic")
                                                        : QStringLiteral("dxBarButtonColorNone"));
}

void TNoteColorBox::setTexts(const QString& SpecialText, const QString& MoreText) {
    m_special->setText(SpecialText);
    m_more->setText(MoreText);
}

TColor TNoteColorBox::specialColor() const {
    return m_kind == Special::Automatic ? qv::rt::clWindowText : clNone;
}

void TNoteColorBox::setColor(TColor Color) {
    m_color = Color;
    QPixmap swatch(iconSize());
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    const QColor c = Color == qv::rt::clWindowText ? palette().color(QPalette::WindowText) : qv::toQColor(Color);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so a 48 by
    // 14 swatch needs a 47 by 13 rectangle to keep its right and bottom edges visible.
    const QRect r = swatch.rect().adjusted(0, 0, -1, -1);
    if (c.isValid())
        p.fillRect(r, c);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r);
    // Painting must end before the pixmap is copied into the icon.
    p.end();
    setIcon(swatch);
}

// The colour is stored before the signal goes out, so a slot that calls color() reads the new one.
// Picking the current colour again still emits.
void TNoteColorBox::choose(TColor Color) {
    setColor(Color);
    emit colorChosen(Color);
}

bool LendColorPanel(QMenu* Menu, QWidget* Container, TColor Current, std::function<void(TColor)> Chosen,
                    TOffCellRelease OffCell) {
    TPopupMenuControlsFrm* paletteFrm = popupMenuControlsFrm();
    if (!paletteFrm)
        return false;
    paletteFrm->LendPanel(paletteFrm->ColorsPopupPanel, Container);
    paletteFrm->AdjustPanels(true, false);
    paletteFrm->FPopupMenu = Menu;
    paletteFrm->FCurrentColor = Current;
    // The grids are shared: they answer whichever menu holds them now.
    auto up = [paletteFrm, Chosen = std::move(Chosen), OffCell](TDrawGrid* grid, QPoint at) {
        const std::optional<TColor> c = paletteFrm->ColorAt(grid, at);
        // Without a cell under the pointer there is no colour: KeepMenuOpen ignores the release,
        // CloseMenu hides the menu without calling Chosen.
        if (!c && OffCell == TOffCellRelease::KeepMenuOpen)
            return;
        paletteFrm->HidePopupMenu();
        if (c)
            Chosen(*c);
    };
    // Each lending overwrites both handlers, so a pick reaches the latest borrower only.
    paletteFrm->ColorsDrawGrid->OnMouseUp = up;
    paletteFrm->StandardColorsDrawGrid->OnMouseUp = up;
    return true;
}

void ReturnColorPanel() {
    if (TPopupMenuControlsFrm* paletteFrm = popupMenuControlsFrm())
        paletteFrm->ReturnPanel(paletteFrm->ColorsPopupPanel);
}
