#pragma once

#include "platform/core/Colors.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <utility>

class QAction;
class QByteArray;
class QComboBox;
class QFontComboBox;
class QKeyEvent;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace qv {
class RichTextEditor;
class TabRuler;
} // namespace qv

// The menus the note bars own: the drop-downs of their buttons, the editor's right-click menu with
// its Table submenu and that submenu's Cell Borders, and the ruler's tab menu.
enum class NoteBarMenu {
    FontColor,
    HighlightColor,
    CellColor,
    Table,
    LineSpacing,
    Editor,
    Ruler,
    TableSubmenu,
    CellBorders
};

// The colours the note bars apply.
enum class NoteColor { Font, Highlight, Cell };

// The window whose note editors the bars serve.
struct TNoteBarsHost {
    QWidget* Form = nullptr;
    QMainWindow* Dock = nullptr;   // takes the toolbars
    qv::TabRuler* Ruler = nullptr; // may be null
    QWidget* FocusAway = nullptr;  // holds the focus while a drop-down is open
    std::function<qv::RichTextEditor*()> ActiveEditor;
    QList<qv::RichTextEditor*> Editors;
    // The report window's bars: its file commands lead the Standard bar, and there is no Print
    // Description.
    bool Report = false;
    // The toolbars and menus are made when the bars' area first shows or a command of theirs is
    // looked for, not with the window; BarsMade then runs (the stored toolbar layout).
    bool BarsWhenShown = false;
    std::function<void()> BarsMade;
    // The menu that pops up in place of the editor's or the ruler's menu; the window's interface style
    // may have a twin of it. Null: the bars' own.
    std::function<QMenu*(NoteBarMenu Which)> MenuForStyle;
};

// Puts a stored toolbar layout back on the bars' dock; a "Standard" bar that comes back empty brings
// every bar back.
void RestoreNoteToolbars(QMainWindow* Dock, const QByteArray& Layout);

// The entry editor's side of note editing: the toolbars over the Description tab's editor, the
// ruler, the colour, table and line-spacing drop-downs, the font boxes, the right-click and ruler
// menus, the General editor's shortcuts, the format painter and live spelling. The commands
// themselves are the command module's actions.
class TNoteBars : public QObject {
    Q_OBJECT
public:
    TNoteBars(QObject* parent, const TNoteBarsHost& host);

    // One of the bars' menus; null until the bars are made, and without the command module.
    QMenu* menu(NoteBarMenu Which) const;
    // The colour the bars apply as Kind (the colour button's preset).
    TColor color(NoteColor Kind) const;
    // The sizes the font size box offers.
    static QStringList FontSizes();
    // Shows or hides both bars.
    void SetBarsVisible(bool Visible);
    // A drop-down button (FontColor to LineSpacing) drops DropDown in place of its own menu; null
    // gives it its own back.
    void SetDropDownMenu(NoteBarMenu Button, QMenu* DropDown);

    void UpdateDropDownMenus();
    void UpdateRuler();
    void ApplyLanguage();
    // The three colours go back to the command module as the last ones used.
    void StoreLastColors();
    // A key in the General editor, which has no toolbar: runs the note command (of the toolbars or
    // the right-click menu) with that shortcut. True when one ran.
    bool RunShortcut(QKeyEvent* Key);
    // Every command on the toolbars, in toolbar order.
    QList<QAction*> barActions();
    // The toolbars' commands, then those only the right-click menu offers.
    QList<QAction*> noteActions();
    // Makes the toolbars and menus if they are not made yet.
    void EnsureBars();
    // The width the bars' area needs to show every bar whole.
    int WholeBarsWidth();

    // Twins for another set of bars (a ribbon). A colour menu and a split button that set and show the
    // Kind colour as the bar button does; a table-size menu; a menu of the same commands as Which; a
    // plain drop-down standing for the Table or Line Spacing button. A twin button drops DropDown,
    // which takes the bar button's caption as its title.
    QMenu* NewColorMenu(NoteColor Kind, QWidget* Parent, const QString& Name);
    QToolButton* NewColorButtonTwin(NoteColor Kind, QMenu* DropDown, QWidget* Parent);
    QMenu* NewTableMenu(QWidget* Parent, const QString& Name);
    QMenu* NewMenuTwin(NoteBarMenu Which, QWidget* Parent, const QString& Name);
    QToolButton* NewDropDownTwin(NoteBarMenu Button, QMenu* DropDown, QWidget* Parent);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QToolButton* colorButton(NoteColor Kind) const;
    QToolButton* dropDownButton(NoteBarMenu Button) const;
    QMenu* newColorMenu(QToolButton* Button, NoteColor Kind, QWidget* Parent, const QString& Name);
    // The right-click menu's commands, submenus included.
    QList<QAction*> menuActions() const;
    // Keys that work while the bars' area shows, whether or not their button does.
    void shareShortcuts(const QList<QAction*>& Actions);
    QToolButton* makeColorButton(QToolBar* Bar, NoteColor Kind, const char* Name, const char* Hint, QMenu*& Menu,
                                 TColor Initial);
    void colorChosen(QMenu* Menu, TColor Color);
    QMenu* popupMenu(NoteBarMenu Which) const;
    TColor buttonColor(const QToolButton* Button) const;
    void applyColor(QToolButton* Button, TColor Color);
    void buildMenus();
    void wireEditor(qv::RichTextEditor* Editor);
    void syncFontControls();
    QAction* action(const char* Name) const;
    void build();
    void makeBars();
    void fillFormatBar();
    qv::RichTextEditor* activeEditor() const { return m_host.ActiveEditor(); }

    TNoteBarsHost m_host;
    QToolBar* dxBarManagerRTFStandardBar = nullptr;
    QToolBar* dxBarManagerRTFFormatBar = nullptr;
    QFontComboBox* cxBarEditItemFont = nullptr;
    QComboBox* dxBarComboSize = nullptr;
    QToolButton* dxBarButtonFontColor = nullptr;
    QToolButton* dxBarButtonHighlight = nullptr;
    QToolButton* dxBarButtonCellColor = nullptr;
    QToolButton* dxBarButtonTable = nullptr;
    QToolButton* dxBarButtonLineSpacing = nullptr;
    QMenu* dxBarPopupMenuFontColor = nullptr;
    QMenu* dxBarPopupMenuHighlightColor = nullptr;
    QMenu* dxBarPopupMenuCellColor = nullptr;
    QMenu* dxBarPopupMenuTable = nullptr;
    QMenu* dxBarPopupMenuLineSpacing = nullptr;
    QMenu* dxBarPopupMenuRVF = nullptr;
    QMenu* dxBarPopupMenuRuler = nullptr;
    QMenu* dxBarSubItemInsert = nullptr;
    QMenu* dxBarSubItemFormat = nullptr;
    QMenu* dxBarSubItemTable = nullptr;
    QMenu* dxBarSubItemCellBorders = nullptr;
    // The Table submenu's submenus with their language key.
    QList<std::pair<QMenu*, std::pair<const char*, const char*>>> m_tableSubmenus;
    bool FFontControlsUpdating = false;
    QWidget* m_colorsContainer = nullptr;
    QHash<QMenu*, QToolButton*> m_colorKinds;
    QMultiHash<QToolButton*, QToolButton*> m_colorTwins;
    QMultiHash<QToolButton*, QToolButton*> m_dropDownTwins;
    QPointer<QMenu> m_openColorMenu;
    bool m_barsMade = false;
};
