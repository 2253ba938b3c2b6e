/*
 * Builds the window's central area, a splitter holding the entries grid and the calendar panel,
 * and handles the panel's docking side, auto-hide and width. buildDockSite must run before
 * buildNavigationPanel, which inserts its panel into the splitter made there. The panel's state is
 * held in m_navAtRight, m_navAutoHide and m_navWidth, which the docking, sizing and slide-in code
 * share. eventFilter ties the parts together: it is installed on the widgets built here and turns
 * their resize, enter, leave, mouse and key events into calls to the other methods.
 */
#include "mainwin/MainFrm.h"

#include "app/ColorSchemeFrm.h"
#include "app/OptionSettings.h"
#include "app/PaintHelpers.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "app/SplashScreenFrm.h"
#include "app/WindowSettings.h"
#include "mainwin/CommandReport.h"
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GoToDateFrm.h"
#include "mainwin/GridEditing.h"
#include "mainwin/GridPainting.h"
#include "mainwin/GridView.h"
#include "mainwin/MainWindowHelpers.h"
#include "mainwin/PasswordFrm.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/BarCustomizeDialog.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/Ribbon.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace mainwin;

namespace {

// The least width left to the grid side. It is the widget's own minimum and also the floor used
// when the splitter sizes are worked out.
constexpr int kMinMainAreaWidth = 300;

} // namespace

// The dock site and the navigation panel beside the grid: the date navigator, the date and
// time labels, docking left or right, auto-hide.

void TMainFrm::buildDockSite() {
    // The central widget is a row of two items, the auto-hide tab and the splitter. The tab stays
    // hidden until the panel is set to auto-hide.
    m_central = new QWidget(this);
    auto* h = new QHBoxLayout(m_central);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_autoHideTab = new QToolButton(m_central);
    m_autoHideTab->setObjectName(QStringLiteral("dxDockPanel2AutoHideTab"));
    m_autoHideTab->setText(QStringLiteral("Calendar"));
    m_autoHideTab->setFixedWidth(22);
    m_autoHideTab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_autoHideTab->hide();
    m_autoHideTab->installEventFilter(this);
    // The pointer entering the tab already shows the panel through eventFilter, so a click after
    // that closes it again.
    connect(m_autoHideTab, &QToolButton::clicked, this, [this] { showAutoHiddenPanel(!navigationPanel->isVisible()); });
    dockSplitter = new QSplitter(Qt::Horizontal, m_central);
    dockSplitter->setObjectName(QStringLiteral("dockSplitter"));
    // Without this, dragging the handle far enough would collapse a pane to nothing.
    dockSplitter->setChildrenCollapsible(false);
    h->addWidget(m_autoHideTab);
    h->addWidget(dockSplitter, 1);
    setCentralWidget(m_central);

    mainArea = new QWidget(dockSplitter);
    mainArea->setObjectName(QStringLiteral("mainArea"));
    mainArea->setMinimumWidth(kMinMainAreaWidth);
    // The resize events caught here let dxDockPanel1Resize give the grid side its width back when
    // the window shrinks.
    mainArea->installEventFilter(this);
    auto* v = new QVBoxLayout(mainArea);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dxBarManagerMainBarRecords = new QToolBar(QStringLiteral("Records"), mainArea);
    dxBarManagerMainBarRecords->setObjectName(QStringLiteral("dxBarManagerMainBarRecords"));
    dxBarManagerMainBarRecords->setIconSize(QSize(16, 16));
    dxBarManagerMainBarRecords->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // An empty name stands for a separator. The others are looked up with action(), so those
    // actions have to exist before the bar is built.
    for (const char* n :
         {"dxBarButtonNew", "dxBarButtonEdit", "dxBarButtonDelete", "", "dxBarButtonRCut", "dxBarButtonRCopy",
          "dxBarButtonRPaste", "", "dxBarButtonMarkCompleted", "dxBarButtonShowCompleted"}) {
        if (!*n)
            dxBarManagerMainBarRecords->addSeparator();
        else
            dxBarManagerMainBarRecords->addAction(action(QString::fromLatin1(n)));
    }
    v->addWidget(dxBarManagerMainBarRecords);
    installBarMenu(dxBarManagerMainBarRecords);
    entriesGrid = new TGridView(mainArea);
    installGridEditing();
    entriesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is chosen at each request, so a change of style takes effect without connecting
    // again.
    connect(entriesGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        (isStandardStyle() ? dxBarPopupMenuRecords : dxRibbonPopupMenuRecords)->popup(entriesGrid->mapToGlobal(pos));
    });
    v->addWidget(entriesGrid, 1);
    installColumnFitting();
    // The grid background is refreshed when the number of rows changes, in either direction.
    connect(entriesGrid->model(), &QAbstractItemModel::rowsInserted, this, &TMainFrm::UpdateGridBackground);
    connect(entriesGrid->model(), &QAbstractItemModel::rowsRemoved, this, &TMainFrm::UpdateGridBackground);
    connect(entriesGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { GetSelectedEntryCount(true, false); });
    entriesGrid->setDragEnabled(true);
    // The grid is only a source of drags; its rows are dropped on a day of the date navigator.
    entriesGrid->setDragDropMode(QAbstractItemView::DragOnly);
    entriesGrid->setDefaultDropAction(Qt::MoveAction);
    // Both need the filter: key presses go to the grid itself, while mouse events go to its
    // viewport.
    entriesGrid->installEventFilter(this);
    entriesGrid->viewport()->installEventFilter(this);
}

void TMainFrm::buildNavigationPanel() {
    // Created without a parent; the splitter takes ownership when the panel is inserted at the end
    // of this method.
    navigationPanel = new QWidget;
    navigationPanel->setObjectName(QStringLiteral("navigationPanel"));
    navigationPanel->installEventFilter(this);
    auto* v = new QVBoxLayout(navigationPanel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dxBarManagerMainBarStandard = new QToolBar(QStringLiteral("Standard"), navigationPanel);
    dxBarManagerMainBarStandard->setObjectName(QStringLiteral("dxBarManagerMainBarStandard"));
    dxBarManagerMainBarStandard->setIconSize(QSize(16, 16));
    for (const char* n :
         {"dxBarButtonFind", "dxBarButtonPrint", "dxBarButtonGoToDate", "dxBarButtonOptions", "dxBarButtonHide"})
        dxBarManagerMainBarStandard->addAction(action(QString::fromLatin1(n)));
    v->addWidget(dxBarManagerMainBarStandard);
    installBarMenu(dxBarManagerMainBarStandard);

    navigationBody = new TMyDrawPanel(navigationPanel);
    navigationBody->setObjectName(QStringLiteral("navigationBody"));
    navigationBody->SetBorders(false);
    v->addWidget(navigationBody, 1);
    auto* inner = new QVBoxLayout(navigationBody);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    navigationCaption = new TMyDrawPanel(navigationBody);
    navigationCaption->setObjectName(QStringLiteral("navigationCaption"));
    navigationCaption->setFixedHeight(24);
    navigationCaption->installEventFilter(this);
    auto* cap = new QHBoxLayout(navigationCaption);
    cap->setContentsMargins(0, 0, 0, 0);
    navigationCaptionText = new qv::PaintBox(navigationCaption);
    navigationCaptionText->setObjectName(QStringLiteral("navigationCaptionText"));
    navigationCaptionText->setHint(QStringLiteral("Calendar"));
    cap->addWidget(navigationCaptionText);
    navigationCaptionText->onPaint = [this](QPainter& p) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(9);
        f.setBold(true);
        DrawNavPaneCaption(p, navigationCaptionText->rect(), navigationCaptionText->hint(), f);
    };
    // The button is kept out of the caption's layout and lies over the text. layoutCaptionButton
    // places it whenever the caption is resized.
    MyDrawPanelButton = new TMyDrawPanel(navigationCaption);
    MyDrawPanelButton->setObjectName(QStringLiteral("MyDrawPanelButton"));
    MyDrawPanelButton->setFixedSize(18, 18);
    qv::hearAsButton(MyDrawPanelButton);
    // The last argument is true while the panel is docked, so the button's look follows the
    // auto-hide state. That is why setNavigationPanelAutoHide repaints it.
    MyDrawPanelButton->OnDraw = [this](TMyDrawPanel*, QPainter& p) {
        DrawSkinButton(p, navigationCaption->size(), MyDrawPanelButton->size(), m_pinHot, m_pinPressed, !m_navAutoHide);
    };
    connect(MyDrawPanelButton, &TMyDrawPanel::mouseEntered, this, [this] {
        m_pinHot = true;
        MyDrawPanelButton->update();
    });
    // Leaving clears both flags, so a press that is dragged off the button does not leave it drawn
    // as pressed.
    connect(MyDrawPanelButton, &TMyDrawPanel::mouseLeft, this, [this] {
        m_pinHot = m_pinPressed = false;
        MyDrawPanelButton->update();
    });
    // Pressing swaps hot for pressed, and the release handler swaps them back.
    connect(MyDrawPanelButton, &TMyDrawPanel::mousePressed, this, [this] {
        m_pinHot = false;
        m_pinPressed = true;
        MyDrawPanelButton->update();
    });
    connect(MyDrawPanelButton, &TMyDrawPanel::mouseReleased, this, [this] {
        m_pinHot = true;
        m_pinPressed = false;
        MyDrawPanelButton->update();
    });
    connect(MyDrawPanelButton, &TMyDrawPanel::clicked, this, &TMainFrm::dxBarButtonFloatingPanelClick);
    inner->addWidget(navigationCaption);

    dateNavigator = new qv::DateNavigator(navigationBody);
    dateNavigator->setObjectName(QStringLiteral("dateNavigator"));
    dateNavigator->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dateNavigator, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        (isStandardStyle() ? dxBarPopupMenuDateNavigator : dxRibbonPopupMenuDateNavigator)
            ->popup(dateNavigator->mapToGlobal(pos));
    });
    // The selection goes through a signal of the main window, and FSuppressGridRefresh stops it
    // there. Code can thus change the selected days without reaching
    // cxDateNavigator1SelectionChanged.
    connect(dateNavigator, &qv::DateNavigator::selectionChanged, this, [this] {
        if (!FSuppressGridRefresh)
            emit navigatorSelectionChanged();
    });
    connect(this, &TMainFrm::navigatorSelectionChanged, this, &TMainFrm::cxDateNavigator1SelectionChanged);
    // Limits drops to rows dragged from the entries grid's model.
    dateNavigator->setAcceptedDropFormat(TEntriesModel::rowsMimeType());
    connect(dateNavigator, &qv::DateNavigator::dropped, this,
            [this](const QDate& day, const QMimeData*, Qt::DropAction) {
                // The Ctrl key is read once, at the drop: held copies, otherwise the rows move.
                cxDateNavigator1DragDrop(day, QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
            });
    auto* navBox = new QVBoxLayout;
    navBox->setContentsMargins(3, 3, 3, 3);
    navBox->addWidget(dateNavigator);
    inner->addLayout(navBox, 1);

    dateBox = new TMyDrawPanel(navigationBody);
    dateBox->setObjectName(QStringLiteral("dateBox"));
    dateBox->setFixedHeight(66);
    inner->addWidget(dateBox);
    dateHeader = new qv::PaintBox(dateBox);
    dateHeader->setObjectName(QStringLiteral("dateHeader"));
    // Only a starting size; eventFilter stretches the header to the width of dateBox at each
    // resize.
    dateHeader->setGeometry(0, 0, 197, 20);
    dateBox->installEventFilter(this);
    // When the box is collapsed the labels under the header are out of sight, so the header itself
    // shows today's date. A tag of 1 means the pointer is over that text, which then works as a
    // link.
    dateHeader->onPaint = [this](QPainter& p) {
        const bool collapsed = dateBoxCollapsed();
        const QString text =
            collapsed ? FTodayText + QLatin1Char(' ') + shortDate(QDate::currentDate()) : FDateTimeText;
        DrawHeaderBand(p, dateHeader->rect(), m_headerHot, dateHeader->tag() == 1, text, true, collapsed, font());
    };
    connect(dateHeader, &qv::PaintBox::mouseEntered, this, [this] {
        dateHeader->setTag(0);
        dateHeader->setToolTip({});
        m_headerHot = true;
        dateHeader->update();
    });
    // The tag is cleared on leaving, or the next click on the header could still count as a click
    // on the link.
    connect(dateHeader, &qv::PaintBox::mouseLeft, this, [this] {
        dateHeader->setTag(0);
        dateHeader->setToolTip({});
        m_headerHot = false;
        dateHeader->update();
    });
    // Only the collapsed header has a link. Its area is measured again with the bold font and the
    // shortened text, so that it matches what is drawn and not the whole band.
    connect(dateHeader, &qv::PaintBox::mouseMoved, this, [this](const QPoint& pos) {
        if (!dateBoxCollapsed())
            return;
        const QRect r = HeaderBandTextRect(dateHeader->rect(), true);
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        const QString text =
            FitTextToWidth(FTodayText + QLatin1Char(' ') + shortDate(QDate::currentDate()), bold, r.width());
        // The gap above and below the centred line: with a text rectangle 20 high and a font 14
        // high, d is 3 and the link covers y from 3 to 17 below the top.
        const int d = (r.height() - fm.height()) / 2;
        const bool over = pos.x() >= r.left() && pos.x() <= r.left() + fm.horizontalAdvance(text) &&
                          pos.y() >= r.top() + d && pos.y() <= r.top() + r.height() - d;
        dateHeader->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Acts only when the pointer crosses the edge of the text, so moving about inside it
        // causes no repaints.
        if (over != (dateHeader->tag() == 1)) {
            dateHeader->setTag(over ? 1 : 0);
            dateHeader->setToolTip(
                over ? action(QStringLiteral("dxBarButtonGoToToday"))->text().remove(QLatin1Char('&')) : QString());
            dateHeader->update();
        }
    });
    connect(dateHeader, &qv::PaintBox::clicked, this, &TMainFrm::PaintBox2Click);
    // The two labels are placed by hand, not by a layout. PaintBox2Click uses the y position of
    // timeLabel to work out the expanded height.
    todayLabel = new QLabel(dateBox);
    todayLabel->setObjectName(QStringLiteral("todayLabel"));
    todayLabel->move(10, 25);
    todayLabel->setCursor(Qt::PointingHandCursor);
    todayLabel->installEventFilter(this);
    timeLabel = new QLabel(dateBox);
    timeLabel->setObjectName(QStringLiteral("timeLabel"));
    timeLabel->move(10, 44);

    // The main area is already in the splitter, so index 0 puts the panel to its left.
    dockSplitter->insertWidget(0, navigationPanel);
    // The panel keeps its width when the window grows, and the main area takes the extra space.
    dockSplitter->setStretchFactor(0, 0);
    dockSplitter->setStretchFactor(1, 1);
    // 763 is a nominal total; the splitter scales the sizes to its real width. With m_navWidth at
    // 200 the request is 200 and 563.
    dockSplitter->setSizes({m_navWidth, 763 - m_navWidth});
    dxDockPanel2Resize();
}

// ---------------------------------------------------------------------------------------------
// Navigation panel

int TMainFrm::navigationPanelWidth() const {
    return m_navAutoHide ? m_navWidth : navigationPanel->width();
}

// The width is remembered even while the panel is auto-hidden and is applied when it docks again.
void TMainFrm::setNavigationPanelWidth(int width) {
    width = std::max(width, navigationPanel->minimumWidth());
    m_navWidth = width;
    if (m_navAutoHide)
        return;
    const int total = dockSplitter->width() > 0 ? dockSplitter->width() : 763;
    // With a total of 763 and a handle of 5, a width of 200 leaves 558 for the main area. A width
    // of 500 would leave 258, so 300 is asked for and the splitter shares out what there is.
    const int other = std::max(kMinMainAreaWidth, total - width - dockSplitter->handleWidth());
    dockSplitter->setSizes(m_navAtRight ? QList<int>{other, width} : QList<int>{width, other});
}

int TMainFrm::mainAreaWidth() const {
    return mainArea->width();
}

// Moves the panel to the other side and keeps its width and auto-hide state. An auto-hidden panel
// is docked for the move and hidden again afterwards, which also puts the tab on the new side.
void TMainFrm::dockNavigationPanel(bool atRight) {
    // Read before anything moves, since docking and reinserting can change the widget's width.
    const int width = navigationPanelWidth();
    const bool autoHide = m_navAutoHide;
    if (autoHide)
        setNavigationPanelAutoHide(false);
    m_navAtRight = atRight;
    // Inserting a widget the splitter already holds moves it, and the main area takes the other
    // place.
    dockSplitter->insertWidget(atRight ? 1 : 0, navigationPanel);
    dockSplitter->setStretchFactor(dockSplitter->indexOf(navigationPanel), 0);
    dockSplitter->setStretchFactor(dockSplitter->indexOf(mainArea), 1);
    setNavigationPanelWidth(width);
    if (autoHide)
        setNavigationPanelAutoHide(true);
}

// The action is checked before the side is tested, so choosing the current side again leaves it
// checked.
void TMainFrm::dxBarButtonLeftAlignClick() {
    action(QStringLiteral("dxBarButtonLeftAlign"))->setChecked(true);
    if (m_navAtRight)
        dockNavigationPanel(false);
}

void TMainFrm::dxBarButtonRightAlignClick() {
    action(QStringLiteral("dxBarButtonRightAlign"))->setChecked(true);
    if (!m_navAtRight)
        dockNavigationPanel(true);
}

void TMainFrm::dxBarButtonFloatingPanelClick() {
    setNavigationPanelAutoHide(!m_navAutoHide);
}

// Switches between docked in the splitter and parked over the main area. The action's check mark
// is set even when the mode stays the same, so the two agree.
void TMainFrm::setNavigationPanelAutoHide(bool autoHide) {
    action(QStringLiteral("dxBarButtonFloatingPanel"))->setChecked(autoHide);
    if (autoHide == m_navAutoHide)
        return;
    if (autoHide) {
        // Saved while the panel is still in the splitter, because this is the width to return to.
        m_navWidth = navigationPanel->width();
        m_navAutoHide = true;
        // Parked over the main area: it slides in from the tab and goes when the pointer leaves.
        navigationPanel->setParent(m_central);
        navigationPanel->hide();
        auto* h = static_cast<QHBoxLayout*>(m_central->layout());
        // The tab is taken out and put back so that it lands on the panel's side: index 0 is left
        // of the splitter, 1 is right of it.
        h->removeWidget(m_autoHideTab);
        h->insertWidget(m_navAtRight ? 1 : 0, m_autoHideTab);
        m_autoHideTab->show();
    } else {
        // Has to be cleared before setNavigationPanelWidth, which only stores the width while
        // auto-hide is on.
        m_navAutoHide = false;
        m_autoHideTab->hide();
        dockSplitter->insertWidget(m_navAtRight ? 1 : 0, navigationPanel);
        navigationPanel->show();
        setNavigationPanelWidth(m_navWidth);
    }
    MyDrawPanelButton->update();
}

// Slides the parked panel in or out. A docked panel is left alone, so a late call after docking
// cannot hide it.
void TMainFrm::showAutoHiddenPanel(bool show) {
    if (!m_navAutoHide)
        return;
    if (!show) {
        navigationPanel->hide();
        return;
    }
    const int w = std::max(m_navWidth, navigationPanel->minimumWidth());
    const int tab = m_autoHideTab->width();
    // The panel starts at the inner edge of the tab. With a central width of 800, a tab of 22 and
    // a panel of 200, x is 578 on the right and 22 on the left.
    const int x = m_navAtRight ? m_central->width() - tab - w : tab;
    navigationPanel->setGeometry(x, 0, w, m_central->height());
    navigationPanel->show();
    // The panel shares its parent with the splitter and must lie above it to be seen.
    navigationPanel->raise();
}

// The collapsed state is not stored anywhere; it follows from the box being exactly as high as its
// header.
bool TMainFrm::dateBoxCollapsed() const {
    return dateBox->height() == dateHeader->height();
}

// A click on the link text goes to today. A click elsewhere on the header folds or unfolds the
// box; unfolded, it is the header's 20 plus the y of timeLabel, so 64 with the label at 44.
void TMainFrm::PaintBox2Click() {
    if (dateHeader->tag() == 1) {
        GoToNavigatorDate(QDate::currentDate());
        return;
    }
    if (dateBoxCollapsed())
        dateBox->setFixedHeight(dateHeader->height() + timeLabel->y());
    else
        dateBox->setFixedHeight(dateHeader->height());
    dateHeader->update();
}

// Takes width back from the panel when the grid side falls below its minimum. With 700 to share,
// the panel gets 400 and the main area 300. If there is not even room for the main area, the sizes
// stay as they are.
void TMainFrm::dxDockPanel1Resize() {
    if (m_navAutoHide || mainArea->width() >= kMinMainAreaWidth)
        return;
    const int total = dockSplitter->width() - dockSplitter->handleWidth();
    if (total < kMinMainAreaWidth)
        return;
    const int nav = total - kMinMainAreaWidth;
    dockSplitter->setSizes(m_navAtRight ? QList<int>{kMinMainAreaWidth, nav} : QList<int>{nav, kMinMainAreaWidth});
}

void TMainFrm::dxDockPanel2Resize() {
    // Never narrower than one month of the date navigator with its margins.
    const int min = dateNavigator->monthSize().width() + 6;
    // This runs from the panel's own resize events, so an unchanged minimum is not set again and
    // starts no further layout pass.
    if (navigationPanel->minimumWidth() != min)
        navigationPanel->setMinimumWidth(min);
}

void TMainFrm::layoutCaptionButton() {
    MyDrawPanelButton->move(SkinButtonPosition(navigationCaption->size(), MyDrawPanelButton->size()));
    // The caption text fills the whole caption and would otherwise cover the button.
    MyDrawPanelButton->raise();
}

// Returns true only for a double-click in the grid and for keys that tvAppointmentsKeyDown
// handles; other events are acted on and still reach their widget. The tests of entriesGrid matter
// because mainArea has this filter before the grid is created.
bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (entriesGrid && watched == entriesGrid->viewport()) {
        if (t == QEvent::MouseButtonDblClick) {
            tvAppointmentsDblClick(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
        // An invalid index means that the press hit no cell.
        if (t == QEvent::MouseButtonPress && FNewItemRow && FNewItemRow->isActive() &&
            !entriesGrid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
            tvAppointmentsDataControllerBeforePost(); // a click below the rows posts the new-item row
        // The preview is queued because this filter runs before the view sees the press, when
        // currentIndex() is still the old cell. Presses with Shift or Ctrl are left out, since
        // they extend the selection.
        if (t == QEvent::MouseButtonPress) {
            const auto* me = static_cast<QMouseEvent*>(event);
            // The view focuses the pressed cell first; the preview follows.
            if (me->button() == Qt::LeftButton && !(me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
                entriesGrid->indexAt(me->position().toPoint()).isValid())
                QMetaObject::invokeMethod(
                    this, [this] { ShowNotesPreview(entriesGrid->currentIndex()); }, Qt::QueuedConnection);
        }
    } else if (entriesGrid && watched == entriesGrid && t == QEvent::KeyPress) {
        if (tvAppointmentsKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    }
    if (watched == mainArea && t == QEvent::Resize) {
        dxDockPanel1Resize();
    } else if (watched == navigationPanel) {
        // A new font can change the size of a month, and with it the panel's least width.
        if (t == QEvent::Resize || t == QEvent::FontChange)
            dxDockPanel2Resize();
        else if (t == QEvent::Leave && m_navAutoHide)
            showAutoHiddenPanel(false);
    } else if (watched == navigationCaption && t == QEvent::Resize) {
        layoutCaptionButton();
    } else if (watched == dateBox && t == QEvent::Resize) {
        // The height stays at 20 whatever the box does, and dateBoxCollapsed relies on that.
        dateHeader->setGeometry(0, 0, dateBox->width(), 20);
    } else if (watched == m_autoHideTab && t == QEvent::Enter) {
        showAutoHiddenPanel(true);
    } else if (watched == todayLabel) {
        // The underline on hover makes the label look like a link; the size is adjusted because
        // the label is in no layout.
        if (t == QEvent::Enter || t == QEvent::Leave) {
            QFont f = todayLabel->font();
            f.setUnderline(t == QEvent::Enter);
            todayLabel->setFont(f);
            todayLabel->adjustSize();
        } else if (t == QEvent::MouseButtonRelease) {
            GoToNavigatorDate(QDate::currentDate());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
