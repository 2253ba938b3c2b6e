#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace qv {

// A ribbon: an application button with its menu, tabs of captioned groups of commands, a quick
// access toolbar above or below, and a minimized state in which only the tab headers show (a
// click on a tab then shows its groups in a popup). Groups that do not fit beside the others
// collapse, last first, into one drop-down button each.
class Ribbon : public QWidget {
    Q_OBJECT
public:
    // What the ribbon's own context menu offers.
    enum PopupItem { Items = 1, QATPosition = 2, QATAddRemoveItem = 4, MinimizeRibbon = 8 };

    explicit Ribbon(QWidget* parent = nullptr);

    QToolButton* applicationButton() const { return m_appButton; }
    void setApplicationMenu(QMenu* menu);

    int addTab(const QString& objectName, const QString& caption);
    QWidget* addGroup(int tab, const QString& objectName, const QString& caption);
    // Large buttons show the picture above the text.
    QToolButton* addAction(QWidget* group, QAction* action, bool large);
    // A control in a small button's place (a font box, a split colour button). While the group is
    // collapsed, standIn (a command or a submenu) offers it in the group's drop-down.
    void addWidget(QWidget* group, QWidget* widget, QAction* standIn = nullptr);
    // The small button beside a group's caption that opens the group's dialog.
    QToolButton* addCaptionButton(QWidget* group, QAction* action);
    QToolButton* captionButton(QWidget* group) const { return m_captionButtons.value(group); }
    int tabCount() const;
    QString tabCaption(int tab) const;
    void setTabCaption(int tab, const QString& caption);
    QWidget* group(int tab, int index) const;
    QString groupCaption(QWidget* group) const;
    void setGroupCaption(QWidget* group, const QString& caption);
    int currentTab() const;
    void setCurrentTab(int tab);
    QTabBar* tabBar() const { return m_tabs; }

    // Tab groups shown (false: the minimized ribbon).
    bool showTabGroups() const { return m_showGroups; }
    void setShowTabGroups(bool show);

    // The quick access toolbar.
    void addQATAction(QAction* action);
    void removeQATAction(QAction* action);
    QList<QAction*> qatActions() const { return m_qatActions; }
    bool qatVisible() const { return m_qatVisible; }
    void setQATVisible(bool visible);
    bool qatAbove() const { return m_qatAbove; }
    void setQATAbove(bool above);

    int popupMenuItems() const { return m_popupItems; }
    void setPopupMenuItems(int items) { m_popupItems = items; }

    // The skin the ribbon paints with.
    QString colorSchemeName() const { return m_scheme; }
    void setColorSchemeName(const QString& name);

    // Built-in texts of the ribbon's own menu, replaceable for the interface language.
    static QString text(const QString& builtIn);
    static void setText(const QString& builtIn, const QString& translated);
    // Puts the replaced texts on the ribbon's own buttons.
    void applyTexts();

    // The ribbon's own context menu, built for the given command (or none).
    QMenu* createPopupMenu(QAction* forAction, QWidget* parent);

    // The drop-down button that stands in for a group while it does not fit (hidden otherwise).
    QToolButton* collapsedButton(QWidget* group) const { return m_collapsed.value(group); }
    bool isCollapsed(QWidget* group) const;
    // The popup that shows a tab's groups while they are hidden; null until first shown.
    QWidget* groupsPopup() const { return m_popup; }
    void showGroupsPopup(int tab);
    void hideGroupsPopup();

signals:
    void helpButtonClicked();
    void resized();
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildQAT();
    void relayout();
    void restorePages();
    void fitGroups();
    void scheduleFit();
    QWidget* smallSlot(QWidget* group);

    QVBoxLayout* m_layout;
    QWidget* m_qatRow;
    QHBoxLayout* m_qatLayout;
    QWidget* m_tabRow;
    QToolButton* m_appButton;
    QTabBar* m_tabs;
    QToolButton* m_helpButton;
    QStackedWidget* m_pages;
    QList<QList<QWidget*>> m_groups;
    QHash<QWidget*, QLabel*> m_groupCaptions;
    QHash<QWidget*, QToolButton*> m_collapsed;
    QHash<QWidget*, QToolButton*> m_captionButtons;
    // The column that takes a group's next small button (up to three stack in one).
    QHash<QWidget*, QWidget*> m_openColumn;
    QWidget* m_popup = nullptr;
    bool m_fitPending = false;
    QList<QAction*> m_qatActions;
    bool m_showGroups = true;
    bool m_qatVisible = true;
    bool m_qatAbove = true;
    int m_popupItems = Items | QATPosition | QATAddRemoveItem | MinimizeRibbon;
    QString m_scheme;
};

} // namespace qv
