/*
 * Builds a tabbed strip of command groups from Qt widgets and folds the groups that the width
 * cannot hold. Each group has two forms on its page, the open group and a drop-down button, and
 * fitGroups shows one of the two. Changes to groups, captions and actions ask for a fit through
 * scheduleFit, while resizing, a tab change and relayout run it at once. Setters that move or hide
 * a row change a flag and call relayout, which rebuilds the rows. A minimized ribbon lends its
 * single page stack to a popup; when that hides, eventFilter has relayout take the stack back.
 */
#include "platform/ui/Ribbon.h"

#include "platform/ui/Skins.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kSmallButtonsPerColumn = 3;

// One map for all ribbons, keyed by the built-in English text. It is created on first use, so it
// exists however early setText is called.
QHash<QString, QString>& texts() {
    static QHash<QString, QString> map;
    return map;
}

} // namespace

// The built-in text doubles as the default value, so a text without a replacement comes back
// unchanged.
QString Ribbon::text(const QString& builtIn) {
    return texts().value(builtIn, builtIn);
}
// Only stores the text. Buttons that already exist show it after applyTexts; the context menu
// needs no such call, because createPopupMenu looks its texts up each time it builds one.
void Ribbon::setText(const QString& builtIn, const QString& translated) {
    texts().insert(builtIn, translated);
}

void Ribbon::applyTexts() {
    // The button shows only "?": a screen reader says what it does.
    m_helpButton->setToolTip(text(QStringLiteral("Help")));
    m_helpButton->setAccessibleName(text(QStringLiteral("Help")));
}

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dxRibbon1"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_qatRow = new QWidget(this);
    m_qatRow->setObjectName(QStringLiteral("dxBarManagerMainBarQAT"));
    m_qatLayout = new QHBoxLayout(m_qatRow);
    m_qatLayout->setContentsMargins(4, 1, 4, 1);
    m_qatLayout->setSpacing(1);

    m_tabRow = new QWidget(this);
    auto* tabLayout = new QHBoxLayout(m_tabRow);
    tabLayout->setContentsMargins(2, 2, 2, 0);
    tabLayout->setSpacing(4);
    m_appButton = new QToolButton(m_tabRow);
    m_appButton->setObjectName(QStringLiteral("dxRibbon1ApplicationButton"));
    m_appButton->setText(QStringLiteral("Quorvel"));
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setAutoRaise(true);
    m_tabs = new QTabBar(m_tabRow);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Lets eventFilter see double clicks on the tabs.
    m_tabs->installEventFilter(this);
    m_helpButton = new QToolButton(m_tabRow);
    m_helpButton->setObjectName(QStringLiteral("dxRibbon1HelpButton"));
    m_helpButton->setText(QStringLiteral("?"));
    m_helpButton->setAutoRaise(true);
    applyTexts();
    tabLayout->addWidget(m_appButton);
    tabLayout->addWidget(m_tabs);
    tabLayout->addStretch(1);
    tabLayout->addWidget(m_helpButton);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("dxRibbon1Pages"));
    // The groups collapse to fit whatever width the window gives; they never widen the window.
    m_pages->setMinimumWidth(1);

    // One index serves both the tab bar and the page stack, because addTab appends to both. The
    // new page is fitted here since fitGroups handles the current page only, and the width may
    // have changed while this one was in the back.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        m_pages->setCurrentIndex(tab);
        fitGroups();
    });
    // With the groups hidden, a click on a tab shows them below it. Shown after the press is
    // over, so that its release does not land on the popup.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (!m_showGroups && tab >= 0)
            QTimer::singleShot(0, this, [this, tab] { showGroupsPopup(tab); });
    });
    connect(m_helpButton, &QToolButton::clicked, this, &Ribbon::helpButtonClicked);
    // Puts the three rows into m_layout for the first time, so it has to come after all of them
    // are created.
    relayout();
}

// The button does not take ownership of the menu: the caller keeps it alive.
void Ribbon::setApplicationMenu(QMenu* menu) {
    m_appButton->setMenu(menu);
}

// Returns the index that addGroup expects. m_tabs, m_pages and m_groups run in parallel, so a tab
// has to be added to all three. The tab bar comes last: its first tab becomes current at once and
// emits currentChanged, whose handler uses the page and the group list.
int Ribbon::addTab(const QString& objectName, const QString& caption) {
    auto* page = new QWidget(m_pages);
    page->setObjectName(objectName);
    auto* l = new QHBoxLayout(page);
    l->setContentsMargins(3, 3, 3, 3);
    l->setSpacing(3);
    // This stretch stays the last item of the page and keeps the groups packed to the left;
    // addGroup inserts in front of it.
    l->addStretch(1);
    m_pages->addWidget(page);
    m_groups.append(QList<QWidget*>());
    return m_tabs->addTab(caption);
}

// The tab must be an index that addTab returned; it is not checked here. The widget returned is
// the key under which the caption, the drop-down button and the open column are stored, so the
// other methods take it as their handle to the group.
QWidget* Ribbon::addGroup(int tab, const QString& objectName, const QString& caption) {
    QWidget* page = m_pages->widget(tab);
    auto* group = new QWidget(page);
    group->setObjectName(objectName);
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(3, 2, 3, 1);
    v->setSpacing(1);
    auto* buttons = new QWidget(group);
    auto* h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    h->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The button area must stay item 0 of the group's layout: smallSlot and addAction fetch it
    // from there by index.
    v->addWidget(buttons, 1);
    auto* label = new QLabel(caption, group);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label);
    auto* collapsed = new QToolButton(page);
    collapsed->setObjectName(objectName + QStringLiteral("Collapsed"));
    collapsed->setText(caption);
    collapsed->setAccessibleName(caption);
    collapsed->setToolButtonStyle(Qt::ToolButtonTextOnly);
    collapsed->setPopupMode(QToolButton::InstantPopup);
    collapsed->setAutoRaise(true);
    // With a fixed width the button gets exactly its size hint, which is the width fitGroups
    // counts for a folded group.
    collapsed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* menu = new QMenu(collapsed);
    menu->setObjectName(objectName + QStringLiteral("Menu"));
    collapsed->setMenu(menu);
    collapsed->hide();
    auto* pageLayout = static_cast<QHBoxLayout*>(page->layout());
    // The index count() - 1 is that of the stretch. With one group present the page holds group,
    // button, stretch: the new group goes in at 2 and its button at 3, so each button stands where
    // its group would be.
    pageLayout->insertWidget(pageLayout->count() - 1, group);
    pageLayout->insertWidget(pageLayout->count() - 1, collapsed);
    m_groups[tab].append(group);
    m_groupCaptions.insert(group, label);
    m_collapsed.insert(group, collapsed);
    scheduleFit();
    return group;
}

// Returns the column for the group's next small item and opens a new one when there is none or it
// is full. Of four small items in a row, the first three share a column; the fourth finds a count
// of 3 and starts another. A large button drops the open column, so a small item added after it
// lands to its right instead of in a column to its left.
QWidget* Ribbon::smallSlot(QWidget* group) {
    // Small items stack in columns of three.
    QWidget* buttons = group->layout()->itemAt(0)->widget();
    QWidget* column = m_openColumn.value(group);
    if (!column || column->layout()->count() >= kSmallButtonsPerColumn) {
        column = new QWidget(buttons);
        auto* c = new QVBoxLayout(column);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(0);
        c->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        buttons->layout()->addWidget(column);
        m_openColumn.insert(group, column);
    }
    return column;
}

QToolButton* Ribbon::addAction(QWidget* group, QAction* action, bool large) {
    QWidget* parent = group->layout()->itemAt(0)->widget();
    // A large button takes the whole height.
    if (large)
        m_openColumn.remove(group);
    else
        parent = smallSlot(group);
    auto* b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    b->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    // Small buttons stretch, so those stacked in one column all get the width of its widest.
    b->setSizePolicy(large ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (action->menu())
        b->setPopupMode(QToolButton::InstantPopup);
    // With this policy the button reports the right click itself, and the event does not go on to
    // contextMenuEvent, which would build a menu that knows no command.
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(b, &QWidget::customContextMenuRequested, this, [this, b, action](const QPoint& pos) {
        QMenu* menu = createPopupMenu(action, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(b->mapToGlobal(pos));
    });
    parent->layout()->addWidget(b);
    // The same command in the group's drop-down, for when the group is collapsed.
    QMenu* menu = m_collapsed.value(group)->menu();
    if (action->menu())
        menu->addMenu(action->menu());
    else
        menu->addAction(action);
    // A command run from the popup of hidden groups closes it, as a menu closes.
    connect(action, &QAction::triggered, this, [this] { hideGroupsPopup(); });
    // A new text (another language) changes the room the group needs.
    connect(action, &QAction::changed, this, [this] { scheduleFit(); });
    scheduleFit();
    return b;
}

// The column becomes the widget's parent and so its owner. Without a standIn the drop-down lists
// nothing for this control while the group is collapsed.
void Ribbon::addWidget(QWidget* group, QWidget* widget, QAction* standIn) {
    QWidget* column = smallSlot(group);
    widget->setParent(column);
    column->layout()->addWidget(widget);
    // Changing the parent hides a widget, so it has to be shown again.
    widget->show();
    if (standIn) {
        QMenu* menu = m_collapsed.value(group)->menu();
        if (standIn->menu())
            menu->addMenu(standIn->menu());
        else
            menu->addAction(standIn);
    }
    scheduleFit();
}

// Replaces the caption label in the group's layout by a row that holds the label and the new
// button. The label object itself is kept, so groupCaption and setGroupCaption go on working
// through m_groupCaptions. Returns null for a group that addGroup did not make.
QToolButton* Ribbon::addCaptionButton(QWidget* group, QAction* action) {
    QLabel* label = m_groupCaptions.value(group);
    if (!label)
        return nullptr;
    auto* v = static_cast<QVBoxLayout*>(group->layout());
    v->removeWidget(label);
    auto* row = new QWidget(group);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    label->setParent(row);
    h->addWidget(label, 1);
    auto* b = new QToolButton(row);
    b->setObjectName(group->objectName() + QStringLiteral("CaptionButton"));
    b->setAutoRaise(true);
    b->setText(QStringLiteral("\u2198"));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setToolTip(action->text());
    b->setAccessibleName(action->text());
    connect(b, &QToolButton::clicked, action, &QAction::trigger);
    h->addWidget(b);
    v->addWidget(row);
    label->show();
    m_captionButtons.insert(group, b);
    // While the group is collapsed its caption row is hidden too, so the drop-down offers the
    // command as well.
    m_collapsed.value(group)->menu()->addAction(action);
    scheduleFit();
    return b;
}

int Ribbon::tabCount() const {
    return m_tabs->count();
}
QString Ribbon::tabCaption(int tab) const {
    return m_tabs->tabText(tab);
}
void Ribbon::setTabCaption(int tab, const QString& caption) {
    m_tabs->setTabText(tab, caption);
}
QWidget* Ribbon::group(int tab, int index) const {
    if (tab < 0 || tab >= m_groups.size() || index < 0 || index >= m_groups[tab].size())
        return nullptr;
    return m_groups[tab][index];
}
QString Ribbon::groupCaption(QWidget* group) const {
    QLabel* l = m_groupCaptions.value(group);
    return l ? l->text() : QString();
}
// The caption stands in up to three places: the label, the hint of the caption button and the
// drop-down button. All are changed together, and the new widths are measured by the scheduled
// fit.
void Ribbon::setGroupCaption(QWidget* group, const QString& caption) {
    if (QLabel* l = m_groupCaptions.value(group))
        l->setText(caption);
    // The caption button's hint is the group's name.
    if (QToolButton* b = m_captionButtons.value(group)) {
        b->setToolTip(caption);
        b->setAccessibleName(caption);
    }
    if (QToolButton* b = m_collapsed.value(group)) {
        b->setText(caption);
        b->setAccessibleName(caption);
    }
    scheduleFit();
}

// Asks isHidden and not isVisible, which would also be false whenever the page or the ribbon
// itself is not on screen. For a tab in the back the answer is that of its last fit.
bool Ribbon::isCollapsed(QWidget* group) const {
    QToolButton* b = m_collapsed.value(group);
    return b && !b->isHidden();
}

// Gathers many changes into one fit: adding ten actions in a row starts a single timer, which
// fires once control is back in the event loop. Deleting the ribbon cancels the timer, since the
// ribbon is its context object.
void Ribbon::scheduleFit() {
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] { fitGroups(); });
}

namespace {

// Layouts inside a hidden group are not activated when its texts change, and the layout items keep
// the size hints of the old texts: clear them from the innermost widget out, so that the group is
// measured, and shown again, with the room its present texts need.
void refreshSizeHints(QWidget* widget) {
    for (QObject* child : widget->children())
        if (child->isWidgetType())
            refreshSizeHints(static_cast<QWidget*>(child));
    if (QLayout* layout = widget->layout())
        layout->invalidate();
    widget->updateGeometry();
}

} // namespace

// Decides for the current page how many groups fold, counting from the right. It starts from none
// folded on each run and looks only at size hints, so the result does not depend on which groups
// were folded before. The flag is cleared first, so a change that arrives while the posted events
// are handled can schedule another fit.
void Ribbon::fitGroups() {
    m_fitPending = false;
    // New texts reach the groups' size hints one layout level per posted request: settle them
    // all first, or a group is measured with the room its old texts needed.
    for (int level = 0; level < 4; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int tab = m_pages->currentIndex();
    if (tab < 0 || tab >= m_groups.size())
        return;
    const QLayout* pageLayout = m_pages->widget(tab)->layout();
    const QMargins margins = pageLayout->contentsMargins();
    // Measured on the ribbon and not on the page, which may sit in the popup; the popup is given
    // the ribbon's width.
    const int available = width() - margins.left() - margins.right();
    const QList<QWidget*>& groups = m_groups[tab];
    for (QWidget* group : groups)
        if (group->isHidden())
            refreshSizeHints(group);
    // The width the page needs with its last `collapse` groups folded. Spacing is added before
    // each group but the first.
    auto need = [&](int collapse) {
        int total = 0;
        for (int i = 0; i < groups.size(); ++i) {
            const bool folded = i >= groups.size() - collapse;
            total += (folded ? m_collapsed.value(groups[i])->sizeHint().width() : groups[i]->sizeHint().width()) +
                     (i ? pageLayout->spacing() : 0);
        }
        return total;
    };
    // Collapse from the last group until the rest fits; groups that fit again come back.
    int collapse = 0;
    // Say the groups are 200, 150 and 100 wide, their buttons 40, the spacing 3 and 400 are
    // available. None folded needs 456, which is too much; the last one folded needs 200 + 150 +
    // 40 + 6 = 396, so the loop stops at 1. If even the buttons alone do not fit, all groups stay
    // folded.
    while (collapse < groups.size() && need(collapse) > available)
        ++collapse;
    for (int i = 0; i < groups.size(); ++i) {
        const bool folded = i >= groups.size() - collapse;
        groups[i]->setVisible(!folded);
        m_collapsed.value(groups[i])->setVisible(folded);
    }
}

// Moves the page stack itself into the popup, so buttons and their state are the same as in the
// open ribbon. Does nothing while the groups are shown in place or the ribbon is not on screen.
void Ribbon::showGroupsPopup(int tab) {
    if (m_showGroups || !isVisible())
        return;
    if (!m_popup) {
        auto* frame = new QFrame(this, Qt::Popup);
        frame->setObjectName(QStringLiteral("dxRibbon1GroupsPopup"));
        frame->setFrameShape(QFrame::StyledPanel);
        auto* l = new QVBoxLayout(frame);
        l->setContentsMargins(1, 1, 1, 1);
        // The popup can close without hideGroupsPopup, by a click outside or Escape; the filter
        // catches the Hide event in those cases too.
        frame->installEventFilter(this);
        m_popup = frame;
    }
    m_tabs->setCurrentIndex(tab);
    m_layout->removeWidget(m_pages);
    m_pages->setParent(m_popup);
    m_popup->layout()->addWidget(m_pages);
    // relayout hid the stack when the ribbon was minimized, and the new parent hides it as well.
    m_pages->show();
    // Has to come before the popup's size hint is read below, since folding decides which widgets
    // count towards its height.
    fitGroups();
    const QPoint below = m_tabRow->mapToGlobal(QPoint(0, m_tabRow->height()));
    m_popup->setGeometry(QRect(below, QSize(width(), m_popup->sizeHint().height())));
    m_popup->show();
}

// Hiding leads through eventFilter to relayout, which calls this method again. By then the popup
// is no longer visible, and the test ends the recursion.
void Ribbon::hideGroupsPopup() {
    if (m_popup && m_popup->isVisible())
        m_popup->hide(); // the hide puts the groups back
}

// Does nothing while the stack is in the ribbon. Otherwise showGroupsPopup has moved it, so
// m_popup is set. The stack is left hidden and outside m_layout; relayout does the rest.
void Ribbon::restorePages() {
    if (m_pages->parent() == this)
        return;
    m_popup->layout()->removeWidget(m_pages);
    m_pages->setParent(this);
}
int Ribbon::currentTab() const {
    return m_tabs->currentIndex();
}
void Ribbon::setCurrentTab(int tab) {
    m_tabs->setCurrentIndex(tab);
}

void Ribbon::setShowTabGroups(bool show) {
    if (show == m_showGroups)
        return;
    m_showGroups = show;
    relayout();
}

// Null and duplicates are ignored. The list holds plain pointers that rebuildQAT uses again, so an
// action has to be removed here before it is deleted.
void Ribbon::addQATAction(QAction* action) {
    if (!action || m_qatActions.contains(action))
        return;
    m_qatActions.append(action);
    rebuildQAT();
}

void Ribbon::removeQATAction(QAction* action) {
    if (m_qatActions.removeAll(action))
        rebuildQAT();
}

void Ribbon::setQATVisible(bool visible) {
    if (visible == m_qatVisible)
        return;
    m_qatVisible = visible;
    relayout();
}

void Ribbon::setQATAbove(bool above) {
    if (above == m_qatAbove)
        return;
    m_qatAbove = above;
    relayout();
}

void Ribbon::setColorSchemeName(const QString& name) {
    m_scheme = name;
    update();
}

void Ribbon::rebuildQAT() {
    // Deletes the buttons but not their actions, which a button does not own. The stretch has no
    // widget, and deleting null does nothing.
    while (QLayoutItem* item = m_qatLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QAction* a : m_qatActions) {
        auto* b = new QToolButton(m_qatRow);
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(16, 16));
        m_qatLayout->addWidget(b);
    }
    m_qatLayout->addStretch(1);
}

// The popup is closed and the stack taken back before the rows are added, since the stack can be
// in only one layout. The second call matters when the popup has already hidden itself and the
// first finds nothing to do.
void Ribbon::relayout() {
    hideGroupsPopup();
    restorePages();
    // The items only wrap our rows; the rows themselves are re-added below.
    while (m_layout->count())
        delete m_layout->takeAt(0);
    if (m_qatAbove)
        m_layout->addWidget(m_qatRow);
    m_layout->addWidget(m_tabRow);
    m_layout->addWidget(m_pages);
    if (!m_qatAbove)
        m_layout->addWidget(m_qatRow);
    m_qatRow->setVisible(m_qatVisible);
    m_pages->setVisible(m_showGroups);
    fitGroups();
    emit layoutChanged();
}

// Entries depend on the bits of m_popupItems: 6, for instance, gives the two toolbar entries
// without the minimize one. The menu belongs to the given parent; callers that open it once also
// set WA_DeleteOnClose.
QMenu* Ribbon::createPopupMenu(QAction* forAction, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("dxRibbon1PopupMenu"));
    if ((m_popupItems & QATAddRemoveItem) && forAction) {
        if (m_qatActions.contains(forAction))
            menu->addAction(text(QStringLiteral("&Remove from Quick Access Toolbar")), this,
                            [this, forAction] { removeQATAction(forAction); });
        else
            menu->addAction(text(QStringLiteral("&Add to Quick Access Toolbar")), this,
                            [this, forAction] { addQATAction(forAction); });
    }
    if (m_popupItems & QATPosition) {
        if (m_qatAbove)
            menu->addAction(text(QStringLiteral("&Show Quick Access Toolbar Below the Ribbon")), this,
                            [this] { setQATAbove(false); });
        else
            menu->addAction(text(QStringLiteral("&Show Quick Access Toolbar Above the Ribbon")), this,
                            [this] { setQATAbove(true); });
    }
    if (m_popupItems & MinimizeRibbon) {
        menu->addSeparator();
        QAction* a = menu->addAction(text(QStringLiteral("Mi&nimize the Ribbon")));
        a->setCheckable(true);
        // Set before the signal is connected, so that showing the present state does not count as
        // a change by the user.
        a->setChecked(!m_showGroups);
        connect(a, &QAction::toggled, this, [this](bool on) { setShowTabGroups(!on); });
    }
    return menu;
}

// Fits at once and not through scheduleFit, so the groups follow the width while the window is
// being dragged.
void Ribbon::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitGroups();
    emit resized();
}

void Ribbon::hideEvent(QHideEvent* event) {
    // The popup is a window of its own: it would stay up over a ribbon that is gone.
    hideGroupsPopup();
    QWidget::hideEvent(event);
}

// The element is looked up on each paint and not stored, because a reload of the skin library
// replaces the skins. When the skin or the element is not found, the window colour fills the
// ribbon.
void Ribbon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (const SkinElement* e = GetSkinElement(m_scheme, QStringLiteral("Ribbon"), QStringLiteral("GroupBackground")))
        e->draw(p, rect(), SkinState::Normal);
    else
        p.fillRect(rect(), palette().color(QPalette::Window));
}

void Ribbon::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createPopupMenu(nullptr, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool Ribbon::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets the popup still handle the event itself.
    if (watched == m_popup && event->type() == QEvent::Hide) {
        relayout();
        return false;
    }
    // A double click on a tab minimizes or restores, as the minimize command does.
    if (watched == m_tabs && event->type() == QEvent::MouseButtonDblClick && (m_popupItems & MinimizeRibbon)) {
        setShowTabGroups(!m_showGroups);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
