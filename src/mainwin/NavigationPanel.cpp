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

constexpr int kMinMainAreaWidth = 300;

} // namespace

// The dock site and the navigation panel beside the grid: the date navigator, the date and
// time labels, docking left or right, auto-hide.

void TMainFrm::buildDockSite() {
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
    connect(m_autoHideTab, &QToolButton::clicked, this, [this] { showAutoHiddenPanel(!dxDockPanel2->isVisible()); });
    dxDockSite1 = new QSplitter(Qt::Horizontal, m_central);
    dxDockSite1->setObjectName(QStringLiteral("dxDockSite1"));
    dxDockSite1->setChildrenCollapsible(false);
    h->addWidget(m_autoHideTab);
    h->addWidget(dxDockSite1, 1);
    setCentralWidget(m_central);

    dxDockPanel1 = new QWidget(dxDockSite1);
    dxDockPanel1->setObjectName(QStringLiteral("dxDockPanel1"));
    dxDockPanel1->setMinimumWidth(kMinMainAreaWidth);
    dxDockPanel1->installEventFilter(this);
    auto* v = new QVBoxLayout(dxDockPanel1);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dxBarManagerMainBarRecords = new QToolBar(QStringLiteral("Records"), dxDockPanel1);
    dxBarManagerMainBarRecords->setObjectName(QStringLiteral("dxBarManagerMainBarRecords"));
    dxBarManagerMainBarRecords->setIconSize(QSize(16, 16));
    dxBarManagerMainBarRecords->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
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
    cxGrid1 = new TGridView(dxDockPanel1);
    installGridEditing();
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        (isStandardStyle() ? dxBarPopupMenuRecords : dxRibbonPopupMenuRecords)->popup(cxGrid1->mapToGlobal(pos));
    });
    v->addWidget(cxGrid1, 1);
    installColumnFitting();
    connect(cxGrid1->model(), &QAbstractItemModel::rowsInserted, this, &TMainFrm::UpdateGridBackground);
    connect(cxGrid1->model(), &QAbstractItemModel::rowsRemoved, this, &TMainFrm::UpdateGridBackground);
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { GetSelectedEntryCount(true, false); });
    cxGrid1->setDragEnabled(true);
    cxGrid1->setDragDropMode(QAbstractItemView::DragOnly);
    cxGrid1->setDefaultDropAction(Qt::MoveAction);
    cxGrid1->installEventFilter(this);
    cxGrid1->viewport()->installEventFilter(this);
}

void TMainFrm::buildNavigationPanel() {
    dxDockPanel2 = new QWidget;
    dxDockPanel2->setObjectName(QStringLiteral("dxDockPanel2"));
    dxDockPanel2->installEventFilter(this);
    auto* v = new QVBoxLayout(dxDockPanel2);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dxBarManagerMainBarStandard = new QToolBar(QStringLiteral("Standard"), dxDockPanel2);
    dxBarManagerMainBarStandard->setObjectName(QStringLiteral("dxBarManagerMainBarStandard"));
    dxBarManagerMainBarStandard->setIconSize(QSize(16, 16));
    for (const char* n :
         {"dxBarButtonFind", "dxBarButtonPrint", "dxBarButtonGoToDate", "dxBarButtonOptions", "dxBarButtonHide"})
        dxBarManagerMainBarStandard->addAction(action(QString::fromLatin1(n)));
    v->addWidget(dxBarManagerMainBarStandard);
    installBarMenu(dxBarManagerMainBarStandard);

    MyDrawPanel2 = new TMyDrawPanel(dxDockPanel2);
    MyDrawPanel2->setObjectName(QStringLiteral("MyDrawPanel2"));
    MyDrawPanel2->SetBorders(false);
    v->addWidget(MyDrawPanel2, 1);
    auto* inner = new QVBoxLayout(MyDrawPanel2);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    MyDrawPanel7 = new TMyDrawPanel(MyDrawPanel2);
    MyDrawPanel7->setObjectName(QStringLiteral("MyDrawPanel7"));
    MyDrawPanel7->setFixedHeight(24);
    MyDrawPanel7->installEventFilter(this);
    auto* cap = new QHBoxLayout(MyDrawPanel7);
    cap->setContentsMargins(0, 0, 0, 0);
    PaintBox1 = new qv::PaintBox(MyDrawPanel7);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setHint(QStringLiteral("Calendar"));
    cap->addWidget(PaintBox1);
    PaintBox1->onPaint = [this](QPainter& p) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(9);
        f.setBold(true);
        DrawNavPaneCaption(p, PaintBox1->rect(), PaintBox1->hint(), f);
    };
    MyDrawPanelButton = new TMyDrawPanel(MyDrawPanel7);
    MyDrawPanelButton->setObjectName(QStringLiteral("MyDrawPanelButton"));
    MyDrawPanelButton->setFixedSize(18, 18);
    MyDrawPanelButton->OnDraw = [this](TMyDrawPanel*, QPainter& p) {
        DrawSkinButton(p, MyDrawPanel7->size(), MyDrawPanelButton->size(), m_pinHot, m_pinPressed, !m_navAutoHide);
    };
    connect(MyDrawPanelButton, &TMyDrawPanel::mouseEntered, this, [this] {
        m_pinHot = true;
        MyDrawPanelButton->update();
    });
    connect(MyDrawPanelButton, &TMyDrawPanel::mouseLeft, this, [this] {
        m_pinHot = m_pinPressed = false;
        MyDrawPanelButton->update();
    });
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
    inner->addWidget(MyDrawPanel7);

    cxDateNavigator1 = new qv::DateNavigator(MyDrawPanel2);
    cxDateNavigator1->setObjectName(QStringLiteral("cxDateNavigator1"));
    cxDateNavigator1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxDateNavigator1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        (isStandardStyle() ? dxBarPopupMenuDateNavigator : dxRibbonPopupMenuDateNavigator)
            ->popup(cxDateNavigator1->mapToGlobal(pos));
    });
    connect(cxDateNavigator1, &qv::DateNavigator::selectionChanged, this, [this] {
        if (!FSuppressGridRefresh)
            emit navigatorSelectionChanged();
    });
    connect(this, &TMainFrm::navigatorSelectionChanged, this, &TMainFrm::cxDateNavigator1SelectionChanged);
    cxDateNavigator1->setAcceptedDropFormat(TEntriesModel::rowsMimeType());
    connect(cxDateNavigator1, &qv::DateNavigator::dropped, this,
            [this](const QDate& day, const QMimeData*, Qt::DropAction) {
                // The Ctrl key is read once, at the drop: held copies, otherwise the rows move.
                cxDateNavigator1DragDrop(day, QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
            });
    auto* navBox = new QVBoxLayout;
    navBox->setContentsMargins(3, 3, 3, 3);
    navBox->addWidget(cxDateNavigator1);
    inner->addLayout(navBox, 1);

    MyDrawPanel1 = new TMyDrawPanel(MyDrawPanel2);
    MyDrawPanel1->setObjectName(QStringLiteral("MyDrawPanel1"));
    MyDrawPanel1->setFixedHeight(66);
    inner->addWidget(MyDrawPanel1);
    PaintBox2 = new qv::PaintBox(MyDrawPanel1);
    PaintBox2->setObjectName(QStringLiteral("PaintBox2"));
    PaintBox2->setGeometry(0, 0, 197, 20);
    MyDrawPanel1->installEventFilter(this);
    PaintBox2->onPaint = [this](QPainter& p) {
        const bool collapsed = dateBoxCollapsed();
        const QString text =
            collapsed ? FTodayText + QLatin1Char(' ') + shortDate(QDate::currentDate()) : FDateTimeText;
        DrawHeaderBand(p, PaintBox2->rect(), m_headerHot, PaintBox2->tag() == 1, text, true, collapsed, font());
    };
    connect(PaintBox2, &qv::PaintBox::mouseEntered, this, [this] {
        PaintBox2->setTag(0);
        PaintBox2->setToolTip({});
        m_headerHot = true;
        PaintBox2->update();
    });
    connect(PaintBox2, &qv::PaintBox::mouseLeft, this, [this] {
        PaintBox2->setTag(0);
        PaintBox2->setToolTip({});
        m_headerHot = false;
        PaintBox2->update();
    });
    connect(PaintBox2, &qv::PaintBox::mouseMoved, this, [this](const QPoint& pos) {
        if (!dateBoxCollapsed())
            return;
        const QRect r = HeaderBandTextRect(PaintBox2->rect(), true);
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        const QString text =
            FitTextToWidth(FTodayText + QLatin1Char(' ') + shortDate(QDate::currentDate()), fm, r.width());
        const int d = (r.height() - fm.height()) / 2;
        const bool over = pos.x() >= r.left() && pos.x() <= r.left() + fm.horizontalAdvance(text) &&
                          pos.y() >= r.top() + d && pos.y() <= r.top() + r.height() - d;
        PaintBox2->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (over != (PaintBox2->tag() == 1)) {
            PaintBox2->setTag(over ? 1 : 0);
            PaintBox2->setToolTip(over ? action(QStringLiteral("dxBarButtonGoToToday"))->text().remove(QLatin1Char('&'))
                                       : QString());
            PaintBox2->update();
        }
    });
    connect(PaintBox2, &qv::PaintBox::clicked, this, &TMainFrm::PaintBox2Click);
    cxLabel1 = new QLabel(MyDrawPanel1);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->move(10, 25);
    cxLabel1->setCursor(Qt::PointingHandCursor);
    cxLabel1->installEventFilter(this);
    cxLabel2 = new QLabel(MyDrawPanel1);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxLabel2->move(10, 44);

    dxDockSite1->insertWidget(0, dxDockPanel2);
    dxDockSite1->setStretchFactor(0, 0);
    dxDockSite1->setStretchFactor(1, 1);
    dxDockSite1->setSizes({m_navWidth, 763 - m_navWidth});
    dxDockPanel2Resize();
}

// ---------------------------------------------------------------------------------------------
// Navigation panel

int TMainFrm::navigationPanelWidth() const {
    return m_navAutoHide ? m_navWidth : dxDockPanel2->width();
}

void TMainFrm::setNavigationPanelWidth(int width) {
    width = std::max(width, dxDockPanel2->minimumWidth());
    m_navWidth = width;
    if (m_navAutoHide)
        return;
    const int total = dxDockSite1->width() > 0 ? dxDockSite1->width() : 763;
    const int other = std::max(kMinMainAreaWidth, total - width - dxDockSite1->handleWidth());
    dxDockSite1->setSizes(m_navAtRight ? QList<int>{other, width} : QList<int>{width, other});
}

int TMainFrm::mainAreaWidth() const {
    return dxDockPanel1->width();
}

void TMainFrm::dockNavigationPanel(bool atRight) {
    const int width = navigationPanelWidth();
    const bool autoHide = m_navAutoHide;
    if (autoHide)
        setNavigationPanelAutoHide(false);
    m_navAtRight = atRight;
    dxDockSite1->insertWidget(atRight ? 1 : 0, dxDockPanel2);
    dxDockSite1->setStretchFactor(dxDockSite1->indexOf(dxDockPanel2), 0);
    dxDockSite1->setStretchFactor(dxDockSite1->indexOf(dxDockPanel1), 1);
    setNavigationPanelWidth(width);
    if (autoHide)
        setNavigationPanelAutoHide(true);
}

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

void TMainFrm::setNavigationPanelAutoHide(bool autoHide) {
    action(QStringLiteral("dxBarButtonFloatingPanel"))->setChecked(autoHide);
    if (autoHide == m_navAutoHide)
        return;
    if (autoHide) {
        m_navWidth = dxDockPanel2->width();
        m_navAutoHide = true;
        // Parked over the main area: it slides in from the tab and goes when the pointer leaves.
        dxDockPanel2->setParent(m_central);
        dxDockPanel2->hide();
        auto* h = static_cast<QHBoxLayout*>(m_central->layout());
        h->removeWidget(m_autoHideTab);
        h->insertWidget(m_navAtRight ? 1 : 0, m_autoHideTab);
        m_autoHideTab->show();
    } else {
        m_navAutoHide = false;
        m_autoHideTab->hide();
        dxDockSite1->insertWidget(m_navAtRight ? 1 : 0, dxDockPanel2);
        dxDockPanel2->show();
        setNavigationPanelWidth(m_navWidth);
    }
    MyDrawPanelButton->update();
}

void TMainFrm::showAutoHiddenPanel(bool show) {
    if (!m_navAutoHide)
        return;
    if (!show) {
        dxDockPanel2->hide();
        return;
    }
    const int w = std::max(m_navWidth, dxDockPanel2->minimumWidth());
    const int tab = m_autoHideTab->width();
    const int x = m_navAtRight ? m_central->width() - tab - w : tab;
    dxDockPanel2->setGeometry(x, 0, w, m_central->height());
    dxDockPanel2->show();
    dxDockPanel2->raise();
}

bool TMainFrm::dateBoxCollapsed() const {
    return MyDrawPanel1->height() == PaintBox2->height();
}

void TMainFrm::PaintBox2Click() {
    if (PaintBox2->tag() == 1) {
        GoToNavigatorDate(QDate::currentDate());
        return;
    }
    if (dateBoxCollapsed())
        MyDrawPanel1->setFixedHeight(PaintBox2->height() + cxLabel2->y());
    else
        MyDrawPanel1->setFixedHeight(PaintBox2->height());
    PaintBox2->update();
}

void TMainFrm::dxDockPanel1Resize() {
    if (m_navAutoHide || dxDockPanel1->width() >= kMinMainAreaWidth)
        return;
    const int total = dxDockSite1->width() - dxDockSite1->handleWidth();
    if (total < kMinMainAreaWidth)
        return;
    const int nav = total - kMinMainAreaWidth;
    dxDockSite1->setSizes(m_navAtRight ? QList<int>{kMinMainAreaWidth, nav} : QList<int>{nav, kMinMainAreaWidth});
}

void TMainFrm::dxDockPanel2Resize() {
    // Never narrower than one month of the date navigator with its margins.
    const int min = cxDateNavigator1->monthSize().width() + 6;
    if (dxDockPanel2->minimumWidth() != min)
        dxDockPanel2->setMinimumWidth(min);
}

void TMainFrm::layoutCaptionButton() {
    MyDrawPanelButton->move(SkinButtonPosition(MyDrawPanel7->size(), MyDrawPanelButton->size()));
    MyDrawPanelButton->raise();
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (cxGrid1 && watched == cxGrid1->viewport()) {
        if (t == QEvent::MouseButtonDblClick) {
            tvAppointmentsDblClick(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
        if (t == QEvent::MouseButtonPress && FNewItemRow && FNewItemRow->isActive() &&
            !cxGrid1->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
            tvAppointmentsDataControllerBeforePost(); // a click below the rows posts the new-item row
        if (t == QEvent::MouseButtonPress) {
            const auto* me = static_cast<QMouseEvent*>(event);
            // The view focuses the pressed cell first; the preview follows.
            if (me->button() == Qt::LeftButton && !(me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
                cxGrid1->indexAt(me->position().toPoint()).isValid())
                QMetaObject::invokeMethod(
                    this, [this] { ShowNotesPreview(cxGrid1->currentIndex()); }, Qt::QueuedConnection);
        }
    } else if (cxGrid1 && watched == cxGrid1 && t == QEvent::KeyPress) {
        if (tvAppointmentsKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    }
    if (watched == dxDockPanel1 && t == QEvent::Resize) {
        dxDockPanel1Resize();
    } else if (watched == dxDockPanel2) {
        if (t == QEvent::Resize || t == QEvent::FontChange)
            dxDockPanel2Resize();
        else if (t == QEvent::Leave && m_navAutoHide)
            showAutoHiddenPanel(false);
    } else if (watched == MyDrawPanel7 && t == QEvent::Resize) {
        layoutCaptionButton();
    } else if (watched == MyDrawPanel1 && t == QEvent::Resize) {
        PaintBox2->setGeometry(0, 0, MyDrawPanel1->width(), 20);
    } else if (watched == m_autoHideTab && t == QEvent::Enter) {
        showAutoHiddenPanel(true);
    } else if (watched == cxLabel1) {
        if (t == QEvent::Enter || t == QEvent::Leave) {
            QFont f = cxLabel1->font();
            f.setUnderline(t == QEvent::Enter);
            cxLabel1->setFont(f);
            cxLabel1->adjustSize();
        } else if (t == QEvent::MouseButtonRelease) {
            GoToNavigatorDate(QDate::currentDate());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
