#include "platform/ui/Ribbon.h"

#include "platform/ui/Skins.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QHash<QString, QString>& texts() {
    static QHash<QString, QString> map;
    return map;
}

} // namespace

QString Ribbon::text(const QString& builtIn) {
    return texts().value(builtIn, builtIn);
}
void Ribbon::setText(const QString& builtIn, const QString& translated) {
    texts().insert(builtIn, translated);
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
    m_tabs->installEventFilter(this);
    m_helpButton = new QToolButton(m_tabRow);
    m_helpButton->setObjectName(QStringLiteral("dxRibbon1HelpButton"));
    m_helpButton->setText(QStringLiteral("?"));
    m_helpButton->setAutoRaise(true);
    tabLayout->addWidget(m_appButton);
    tabLayout->addWidget(m_tabs);
    tabLayout->addStretch(1);
    tabLayout->addWidget(m_helpButton);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("dxRibbon1Pages"));

    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(m_helpButton, &QToolButton::clicked, this, &Ribbon::helpButtonClicked);
    relayout();
}

void Ribbon::setApplicationMenu(QMenu* menu) {
    m_appButton->setMenu(menu);
}

int Ribbon::addTab(const QString& objectName, const QString& caption) {
    auto* page = new QWidget(m_pages);
    page->setObjectName(objectName);
    auto* l = new QHBoxLayout(page);
    l->setContentsMargins(3, 3, 3, 3);
    l->setSpacing(3);
    l->addStretch(1);
    m_pages->addWidget(page);
    m_groups.append(QList<QWidget*>());
    return m_tabs->addTab(caption);
}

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
    v->addWidget(buttons, 1);
    auto* label = new QLabel(caption, group);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label);
    auto* pageLayout = static_cast<QHBoxLayout*>(page->layout());
    pageLayout->insertWidget(pageLayout->count() - 1, group);
    m_groups[tab].append(group);
    m_groupCaptions.insert(group, label);
    return group;
}

QToolButton* Ribbon::addAction(QWidget* group, QAction* action, bool large) {
    QWidget* buttons = group->layout()->itemAt(0)->widget();
    auto* b = new QToolButton(buttons);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    b->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (action->menu())
        b->setPopupMode(QToolButton::InstantPopup);
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(b, &QWidget::customContextMenuRequested, this, [this, b, action](const QPoint& pos) {
        QMenu* menu = createPopupMenu(action, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(b->mapToGlobal(pos));
    });
    buttons->layout()->addWidget(b);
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
void Ribbon::setGroupCaption(QWidget* group, const QString& caption) {
    if (QLabel* l = m_groupCaptions.value(group))
        l->setText(caption);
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

void Ribbon::relayout() {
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
    emit layoutChanged();
}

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
        a->setChecked(!m_showGroups);
        connect(a, &QAction::toggled, this, [this](bool on) { setShowTabGroups(!on); });
    }
    return menu;
}

void Ribbon::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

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
    // A double click on a tab minimizes or restores, as the minimize command does.
    if (watched == m_tabs && event->type() == QEvent::MouseButtonDblClick && (m_popupItems & MinimizeRibbon)) {
        setShowTabGroups(!m_showGroups);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
