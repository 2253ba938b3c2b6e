#pragma once

#include "platform/core/Colors.h"

#include <QObject>
#include <QPointer>

class QAction;
class QComboBox;
class QFontComboBox;
class QKeyEvent;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class TAppointmentsFrm;

namespace qv {
class RichTextEditor;
}

// The entry editor's side of note editing: the toolbars over the Description tab's editor, the
// ruler, the colour, table and line-spacing drop-downs, the font boxes, the right-click and ruler
// menus, the General editor's shortcuts, the format painter and live spelling. The commands
// themselves are the command module's actions.
class TNoteBars : public QObject {
    Q_OBJECT
public:
    explicit TNoteBars(TAppointmentsFrm* form);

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
    bool FFontControlsUpdating = false;

    // The colour a colour button applies (its tag).
    TColor buttonColor(const QToolButton* Button) const;

    void UpdateDropDownMenus();
    void UpdateRuler();
    void ApplyLanguage();
    // The three colours go back to the command module as the last ones used.
    void StoreLastColors();
    // A key in the General editor, which has no toolbar: runs the toolbar command with that
    // shortcut. True when one ran.
    bool RunShortcut(QKeyEvent* Key);
    // Every command on the toolbars, in toolbar order.
    QList<QAction*> barActions() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QToolButton* colorButton(QToolBar* Bar, const char* Name, const char* Hint, QMenu*& Menu, TColor Initial);
    void colorMenuAboutToShow(QMenu* Menu);
    void colorMenuAboutToHide(QMenu* Menu);
    void colorChosen(QMenu* Menu, TColor Color);
    void applyColor(QToolButton* Button, TColor Color);
    void buildMenus();
    void wireEditor(qv::RichTextEditor* Editor);
    void syncFontControls();
    QAction* action(const char* Name) const;

    TAppointmentsFrm* m_form;
    QWidget* m_colorsContainer = nullptr;
    QWidget* m_tableContainer = nullptr;
    QAction* m_automatic = nullptr;
    QAction* m_none = nullptr;
    QAction* m_moreColors = nullptr;
    QPointer<QMenu> m_openColorMenu;
};
