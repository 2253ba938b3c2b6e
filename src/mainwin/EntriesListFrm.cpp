/*
 * Shows the entries of one day in a small frameless window that draws its own frame and does its
 * own moving and resizing. At most one list is registered at a time, in g_dayList, and closing it
 * clears that before the object is destroyed. FDay is the day shown: filling, the commands and the
 * row updates all read it, so it is set before the rows are. The commands copy the selected rows
 * as keys and look each entry up again when they need it. The last part belongs to the main
 * window: it applies the column choice to both grids and opens the list beside a calendar cell.
 */
#include "mainwin/EntriesListFrm.h"

#include "ui_EntriesListFrm.h"

#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/PaintHelpers.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "app/WindowSettings.h"
#include "mainwin/DeleteConfirmationFrm.h"
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/EntryDeletion.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridEditing.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/desktop/ScreenPixels.h"
#include "platform/ui/PaintBox.h"
#include "store/EntryChanges.h"
#include "store/EntryStorage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QPointer>
#include <QToolBar>

namespace {
// The open day list; closing it forgets it at once, though the window goes only later.
QPointer<TEntriesListFrm> g_dayList;

// Used as the layout's top margin, as the strip in which the close buttons are centred and as the
// lower limit of the area that drags the window, so these stay in line.
constexpr int kCaptionHeight = 21;
constexpr int kCloseBox = 15;
constexpr int kCloseGlyph = 14;
} // namespace

TEntriesListFrm::TEntriesListFrm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TEntriesListFrm>()) {
    // Known before it is built: applying the grid columns below reaches the list through entriesListFrm().
    g_dayList = this;
    ui->setupUi(this);
    // The window has no parent by default and Open() keeps no owner for it, so closing is what
    // frees it. Qt deletes it later from the event loop, which lets a handler that calls close()
    // finish.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without tracking, moves arrive only while a button is down, and the resize cursors would not
    // appear when the pointer passes over the frame.
    setMouseTracking(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    m_recordsBar = ui->dxBarManager1Bar1;
    QStyle* st = style();
    // Builds one toolbar command: the action belongs to the window, is named so that it can be
    // found, and calls the given member function. It is marked as handled, the mark the main
    // window tests before it switches a command on or off.
    auto command = [&](const char* name, const QString& caption, QStyle::StandardPixmap icon,
                       void (TEntriesListFrm::*h)()) {
        auto* a = new QAction(st->standardIcon(icon), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(caption);
        connect(a, &QAction::triggered, this, [this, h] { (this->*h)(); });
        qv::app::markCommandHandled(a);
        m_recordsBar->addAction(a);
        return a;
    };
    m_newAction =
        command("dxBarButtonNew", QStringLiteral("New"), QStyle::SP_FileIcon, &TEntriesListFrm::dxBarButtonNewClick);
    m_editAction = command("dxBarButtonEdit", QStringLiteral("Edit"), QStyle::SP_FileDialogDetailedView,
                           &TEntriesListFrm::dxBarButtonEditClick);
    m_deleteAction = command("dxBarButtonDelete", QStringLiteral("Delete"), QStyle::SP_TrashIcon,
                             &TEntriesListFrm::dxBarButtonDeleteClick);
    m_recordsBar->addSeparator();
    m_markCompletedAction = command("dxBarButtonMarkCompleted", QStringLiteral("Mark as Completed"),
                                    QStyle::SP_DialogApplyButton, &TEntriesListFrm::dxBarButtonMarkCompletedClick);
    for (QAction* a : m_recordsBar->actions())
        if (QWidget* w = m_recordsBar->widgetForAction(a))
            w->setAccessibleName(a->text());

    entriesGrid = new TGridView(ui->gridHolder, false);
    entriesGrid->horizontalHeader()->setFixedHeight(23);
    entriesGrid->setColumnWidth(1, 180);
    entriesGrid->setColumnWidth(2, 64);
    entriesGrid->setColumnWidth(3, 64);
    entriesGrid->horizontalHeader()->setStretchLastSection(false);
    // Column 1 takes the width the others leave, so the last column need not stretch.
    entriesGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    entriesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* cells = new TGridCellDelegate(entriesGrid);
    // Reads FDay at the time of the call, so the delegate follows the day even though it is
    // created before FDay is set.
    cells->dayInView = [this] { return qv::dateFromSerial(FDay); };
    entriesGrid->setCellDelegate(cells);
    ui->gridLayout->addWidget(entriesGrid);
    // Mouse events of an item view arrive at its viewport and keys at the view itself, so
    // eventFilter has to watch both.
    entriesGrid->viewport()->installEventFilter(this);
    entriesGrid->installEventFilter(this);
    connect(entriesGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TEntriesListFrm::GetDayListSelectedCount);
    connect(entriesGrid, &QAbstractItemView::clicked, this, &TEntriesListFrm::tvAppointmentsCellClick);

    // The skin's close button is drawn with the frame (paintEvent); m_closeButton takes its clicks.
    m_closeButton = new qv::PaintButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(kCloseBox, kCloseBox);
    m_closeButton->installEventFilter(this);
    // Keeps the look of the close button for paintEvent and repaints just its area. Entering or
    // leaving the button also drops the pressed look.
    auto closeState = [this](bool hot, bool pressed) {
        m_closeHot = hot;
        m_closePressed = pressed;
        update(m_closeButton->geometry());
    };
    connect(m_closeButton, &qv::PaintButton::mouseEntered, this, [closeState] { closeState(true, false); });
    connect(m_closeButton, &qv::PaintButton::mouseLeft, this, [closeState] { closeState(false, false); });
    connect(m_closeButton, &QAbstractButton::clicked, this, &QWidget::close);
    // Under native colours the system's own close glyph.
    m_closeGlyph = new qv::PaintButton(this);
    m_closeGlyph->setObjectName(QStringLiteral("closeGlyph"));
    m_closeGlyph->setFixedSize(kCloseGlyph, kCloseGlyph);
    m_closeGlyph->onPaint = [this](QPainter& p) {
        p.drawPixmap(0, 0,
                     style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this).pixmap(m_closeGlyph->size()));
    };
    connect(m_closeGlyph, &QAbstractButton::clicked, this, &QWidget::close);

    RegisterColorSchemeWindow(QStringLiteral("EntriesListFrm"), this, [this] { ApplyColorScheme(); });
    qv::app::registerForm(this, qv::app::FormRank::EntriesListFrm, [this] { ApplyLanguage(); });
    ApplyColorScheme();
    // The stored size and column layout are read last, when the grid and its columns exist.
    LoadEntriesListSize(this);
    ApplyStoredGridColumns(false, true);
    LoadGridLayout();
}

TEntriesListFrm::~TEntriesListFrm() {
    // A closed list is destroyed only later, and by then a new one may be registered. The test
    // keeps the old window from clearing the new one's entry.
    if (g_dayList == this)
        g_dayList = nullptr;
}

// Null when no list is open, also while a closed one still waits to be destroyed; callers test it
// first.
TEntriesListFrm* entriesListFrm() {
    return g_dayList;
}

TEntriesListFrm* TEntriesListFrm::Open() {
    if (!g_dayList)
        new TEntriesListFrm; // registers itself
    return g_dayList;
}

void TEntriesListFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    // One of the two close buttons is visible at a time: the system glyph under native style,
    // otherwise the one drawn with the frame.
    const bool native = lookAndFeelController().NativeStyle;
    m_closeGlyph->setVisible(native);
    m_closeButton->setVisible(!native);
    update();
}

void TEntriesListFrm::ApplyLanguage() {
    auto text = [](const char* section, const char* key) {
        return ReadLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
    };
    m_newAction->setText(text("Toolbars", "New"));
    m_editAction->setText(text("Toolbars", "Edit"));
    m_deleteAction->setText(text("Toolbars", "Delete"));
    m_markCompletedAction->setText(text("Toolbars", "Mark as Completed"));
    // The hint is also what a screen reader hears as the button's description.
    for (QAction* a : {m_newAction, m_editAction, m_deleteAction, m_markCompletedAction})
        a->setToolTip(a->text());
    for (QAction* a : m_recordsBar->actions())
        if (QWidget* w = m_recordsBar->widgetForAction(a))
            w->setAccessibleName(a->text());
    m_recordsBar->setAccessibleName(text("Toolbars", "Records"));
    for (QWidget* close : {static_cast<QWidget*>(m_closeButton), static_cast<QWidget*>(m_closeGlyph)})
        close->setAccessibleName(text("Buttons", "Close"));
    // Heard as the main window's list is: by the bar of records it belongs to.
    entriesGrid->setAccessibleName(text("Toolbars", "Records"));
    entriesGrid->applyLanguage();
    update();
}

QMargins TEntriesListFrm::frameMargins() const {
    return ui->frameLayout->contentsMargins();
}

// Lists FDay again with the completion filter on and replaces all rows. The selection starts over
// at the first row.
void TEntriesListFrm::Refill() {
    qv::SchedulerEventList list;
    entries::listEvents(list, FDay, FDay);
    std::vector<TGridRow> rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(entries::rowFromEvent(*list.at(i)));
    entriesGrid->model()->resetRows(std::move(rows));
    // An empty list is not kept open, and there is no row left to select.
    if (entriesGrid->model()->rowCount() == 0) {
        close();
        return;
    }
    entries::selectFirstRow(entriesGrid);
    GetDayListSelectedCount();
}

// New and Edit also need the editor service; Delete and Mark as Completed depend on the selection
// alone. It runs on each selection change and after rows were changed from outside.
void TEntriesListFrm::GetDayListSelectedCount() {
    const bool any = entriesGrid->selectionModel()->hasSelection();
    m_newAction->setEnabled(qv::app::entryEditors() != nullptr);
    m_editAction->setEnabled(any && qv::app::entryEditors());
    m_deleteAction->setEnabled(any);
    m_markCompletedAction->setEnabled(any);
}

void TEntriesListFrm::dxBarButtonNewClick() {
    // The day is copied before close(), so that opening the editor needs nothing more from the
    // closing window.
    const QDate day = qv::dateFromSerial(FDay);
    close();
    if (EntryEditorServices* editors = qv::app::entryEditors())
        editors->OpenNewEntryEditor(day);
}

void TEntriesListFrm::dxBarButtonEditClick() {
    // Without a selected entry, Edit acts as New for the same day.
    if (!entriesGrid->selectionModel()->hasSelection()) {
        dxBarButtonNewClick();
        return;
    }
    // Keys and day are taken while the rows are still there; the loop then works without the
    // closed window.
    const QList<TGridEventInfo> keys = entries::selectedKeys(entriesGrid);
    const double day = FDay;
    close();
    for (const TGridEventInfo& key : keys) {
        // Each key gets a list of its own, so no event is held while an editor opened for an
        // earlier key may change the storage. An entry that has gone in the meantime is passed
        // over.
        qv::SchedulerEventList list;
        if (qv::SchedulerEvent* e = entries::findEvent(key, day, day, list))
            if (EntryEditorServices* editors = qv::app::entryEditors())
                editors->OpenEntryEditor(e);
    }
}

void TEntriesListFrm::dxBarButtonDeleteClick() {
    if (!entriesGrid->selectionModel()->hasSelection())
        return;
    // The question is asked only while the user wants it; with the confirmation switched off,
    // deletion starts at once.
    if (DeleteConfirmationWanted() && !ConfirmEntryDeletion(this))
        return;
    // The list's one day is both ends of the range in which the keys are looked up.
    DeleteEntriesOfKeys(entries::selectedKeys(entriesGrid), FDay, FDay, true);
    // Tested only after all selected entries are done, because removing rows one by one does not
    // close an emptied list.
    if (entriesGrid->model()->rowCount() == 0)
        close();
    else
        entries::selectFirstRow(entriesGrid);
    // The wallpaper shows the same entries, so its redraw is asked for once, after the whole
    // deletion.
    if (mainFrm())
        mainFrm()->RequestDesktopRedraw();
}

void TEntriesListFrm::dxBarButtonMarkCompletedClick() {
    if (!entriesGrid->selectionModel()->hasSelection())
        return;
    // Keys are copied first because toggling changes the rows: while completed entries are hidden,
    // one marked as completed drops out of the list. Looking up each key afresh keeps the
    // remaining ones valid.
    const QList<TGridEventInfo> keys = entries::selectedKeys(entriesGrid);
    const double day = FDay;
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        qv::SchedulerEventList list;
        if (qv::SchedulerEvent* e = entries::findEvent(keys.at(i), day, day, list))
            ToggleEntryCompleted(e);
    }
}

void TEntriesListFrm::showEvent(QShowEvent* event) {
    ApplyLanguage();
    GetDayListSelectedCount();
    QWidget::showEvent(event);
}

void TEntriesListFrm::closeEvent(QCloseEvent* event) {
    // Size and column layout are saved here, while the window and its grid are whole; the
    // constructor of the next list reads them back.
    SaveEntriesListSize(this);
    SaveGridLayout();
    if (g_dayList == this)
        g_dayList = nullptr;
    QWidget::closeEvent(event);
}

void TEntriesListFrm::LoadGridLayout() {
    entriesGrid->applyLayout(ReadGridLayout(false));
}

void TEntriesListFrm::SaveGridLayout() {
    WriteGridLayout(false, entriesGrid->currentLayout());
}

// Whatever a paint changes (margins, the close buttons' places) it changes only when it differs: every
// change repaints the window, and a paint that always changes something repaints it for ever. The two
// close buttons are the window's last children, so they stand above the rest without being raised.
void TEntriesListFrm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QMargins m = DrawSkinnedWindowFrame(p, size(), kCaptionHeight, windowTitle(), font(), kCloseBox);
    // The top margin is not compared, as it is fixed to the caption height; only the sides and the
    // bottom follow the frame that was drawn.
    if (m.left() != frameMargins().left() || m.right() != frameMargins().right() ||
        m.bottom() != frameMargins().bottom())
        ui->frameLayout->setContentsMargins(m.left(), kCaptionHeight, m.right(), m.bottom());
    const QRect close = DrawCloseButton(p, size(), kCaptionHeight, frameMargins().right(), m_closeHot, m_closePressed);
    // An empty rectangle means there is no place to take over, and the button stays where it is.
    if (!close.isEmpty() && m_closeButton->geometry() != close) {
        m_closeButton->setFixedSize(close.size());
        m_closeButton->move(close.topLeft());
    }
    // Sits against the right margin and just under the middle of the caption. In a window 300 wide
    // with a right margin of 4, x is 300 - 4 - 14 = 282 and y is (21 - 14) / 2 + 1 = 4, as the
    // division drops the half.
    const QPoint glyph(width() - frameMargins().right() - kCloseGlyph, (kCaptionHeight - kCloseGlyph) / 2 + 1);
    if (m_closeGlyph->pos() != glyph)
        m_closeGlyph->move(glyph);
}

void TEntriesListFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(2);
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return; // the list stays open on Esc
    // The system's close command: a window manager takes the key itself, without one it comes here.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TEntriesListFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_closeButton &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // Pressed while the button is down, hot again once it is released.
        m_closePressed = event->type() == QEvent::MouseButtonPress;
        m_closeHot = !m_closePressed;
        update(m_closeButton->geometry());
        return false;
    }
    if (watched == entriesGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // A double click on an entry edits, one on the empty area starts a new entry. Returning
        // true keeps the view from handling the event as well, after the list has been closed.
        if (entriesGrid->indexAt(me->position().toPoint()).isValid())
            dxBarButtonEditClick();
        else
            dxBarButtonNewClick();
        return true;
    }
    // Keys on the grid's header sort there; Delete or Enter never reach a row from it.
    if (watched == entriesGrid && event->type() == QEvent::KeyPress && entriesGrid->keyboardHeaderSection() < 0) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter and Delete are swallowed even while their command is disabled, so the grid does
        // not act on them in its own way.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_editAction->isEnabled())
                dxBarButtonEditClick();
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (m_deleteAction->isEnabled())
                dxBarButtonDeleteClick();
            return true;
        }
        if (key == Qt::Key_Insert) {
            dxBarButtonNewClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A click on the note mark of a row opens its note under the row.
void TEntriesListFrm::tvAppointmentsCellClick(const QModelIndex& cell) {
    // With Shift or Ctrl held the click is there to change the selection, not to open a note.
    if (QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    // The cell must be in the Info column, and the current row, whose note is shown, must carry
    // the mark "Y" there.
    if (!entriesGrid->selectionModel()->hasSelection() || cell.column() != TEntriesModel::Info ||
        cell.sibling(entriesGrid->currentIndex().row(), TEntriesModel::Info).data().toString() != QLatin1String("Y"))
        return;
    // The point (-1, -1) stands for no position, and then no preview is shown.
    const QPoint below = GetFocusedCellPos(entriesGrid);
    if (below == QPoint(-1, -1))
        return;
    // The preview lines up with the grid's left edge, not with the clicked cell: one pixel in from
    // it and three below the row.
    const QPoint at = mapToGlobal(QPoint(entriesGrid->mapTo(this, QPoint(0, 0)).x() + 1, below.y() + 3));
    if (EntryPreviewServices* preview = qv::app::entryPreview())
        preview->ShowEntryPreview(entriesGrid, at.x(), at.y());
}

// Later tests override earlier ones, so a corner of 10 pixels wins over the edges it overlaps. In
// a window of 300 by 200, the point (295, 4) lies in the top right corner and gives the rising
// diagonal. The top edge borrows the thickness of the bottom margin, because the real top margin
// is the whole caption and has to stay free for dragging.
Qt::CursorShape TEntriesListFrm::cursorAt(const QPoint& p) const {
    const QMargins m = frameMargins();
    const int W = width(), H = height(), X = p.x(), Y = p.y();
    Qt::CursorShape c = Qt::ArrowCursor;
    if ((X >= W - m.right() && X <= W) || (X >= 0 && X <= m.left()))
        c = Qt::SizeHorCursor;
    if ((Y >= H - m.bottom() && Y <= H) || Y < m.bottom())
        c = Qt::SizeVerCursor;
    if ((Y > H - 10 && X < 10) || (Y < 10 && X > W - 10))
        c = Qt::SizeBDiagCursor;
    if ((X > W - 10 && Y > H - 10) || (Y < 10 && X < 10))
        c = Qt::SizeFDiagCursor;
    return c;
}

void TEntriesListFrm::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const QMargins m = frameMargins();
    const int W = width(), H = height(), X = p.x(), Y = p.y();
    const Qt::CursorShape c = cursorAt(p);
    if (c == Qt::SizeHorCursor) {
        if (X >= W - m.right())
            FResizeEdge = QStringLiteral("R");
        if (X < m.left())
            FResizeEdge = QStringLiteral("L");
    } else if (c == Qt::SizeVerCursor) {
        if (Y >= H - m.bottom())
            FResizeEdge = QStringLiteral("D");
        if (Y < m.bottom())
            FResizeEdge = QStringLiteral("U");
    } else if (c == Qt::SizeFDiagCursor) {
        // One diagonal cursor serves two opposite corners, and the half of the window tells them
        // apart: at a width of 300, a press at x = 295 gives RD and one at x = 4 gives LU.
        FResizeEdge = X >= W / 2 ? QStringLiteral("RD") : QStringLiteral("LU");
    } else if (c == Qt::SizeBDiagCursor) {
        FResizeEdge = X >= W / 2 ? QStringLiteral("RU") : QStringLiteral("LD");
    }
    // Resizing is worked out from the geometry and pointer at the press, not from the last move,
    // so rounding and clamping do not add up during the drag.
    m_pressGeometry = geometry();
    m_pressGlobal = event->globalPosition().toPoint();
    if (c != Qt::ArrowCursor) {
        m_resizing = true;
    } else if (X > m.left() && X < W - m.right() && Y > m.bottom() && Y < kCaptionHeight) {
        m_moving = true;
        m_dragOffset = p;
    }
}

void TEntriesListFrm::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // With no left button down, a move only updates the cursor that shows what a press would do
    // here.
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursor(cursorAt(p));
        return;
    }
    // Global coordinates are needed, since the window itself moves under the pointer during the
    // drag.
    const QPoint g = event->globalPosition().toPoint();
    if (m_moving) {
        move(g - m_dragOffset);
        return;
    }
    if (!m_resizing)
        return;
    const QPoint d = g - m_pressGlobal;
    QRect r = m_pressGeometry;
    const int minW = minimumWidth(), minH = minimumHeight();
    // Each letter moves its own edge and leaves the opposite one in place; a corner has two
    // letters and moves two edges. QRect's right is the last pixel inside, hence the 1: with left
    // at 100 and a minimum width of 200, right stops at 299.
    if (FResizeEdge.contains(QLatin1Char('R')))
        r.setRight(std::max(r.left() + minW - 1, m_pressGeometry.right() + d.x()));
    // Measured from the right edge, which stays put: with right at 399 and a minimum width of 200,
    // left stops at 200.
    if (FResizeEdge.contains(QLatin1Char('L')))
        r.setLeft(std::min(r.right() - minW + 1, m_pressGeometry.left() + d.x()));
    if (FResizeEdge.contains(QLatin1Char('D')))
        r.setBottom(std::max(r.top() + minH - 1, m_pressGeometry.bottom() + d.y()));
    if (FResizeEdge.contains(QLatin1Char('U')))
        r.setTop(std::min(r.bottom() - minH + 1, m_pressGeometry.top() + d.y()));
    setGeometry(r);
}

void TEntriesListFrm::mouseReleaseEvent(QMouseEvent*) {
    m_moving = m_resizing = false;
}

// ---------------------------------------------------------------------------------------------
// Opening the list from the wallpaper

void TMainFrm::ShowGridColumns(bool mainGrid, bool dayList, const Columns& columns) {
    auto apply = [&columns](TGridView* grid) {
        grid->setColumnHidden(TEntriesModel::Title, !columns.title);
        grid->setColumnHidden(TEntriesModel::Begin, !columns.start);
        grid->setColumnHidden(TEntriesModel::End, !columns.end);
        grid->setColumnHidden(TEntriesModel::Completion, !columns.completion);
        // A hidden grid is painted in full when it is shown, so it needs no update now.
        if (grid->isVisible())
            grid->viewport()->update();
    };
    if (mainGrid) {
        apply(entriesGrid);
        // The dotted rules of an empty grid follow the columns.
        if (!FGridBackground.isNull())
            PaintGridBackground();
    }
    if (dayList && entriesListFrm())
        apply(entriesListFrm()->gridView());
}

// Opens the list for one day next to its calendar cell, or a new entry's editor when the day has
// nothing to list. The rows come from the same filtered listing that Refill uses, so hidden
// completed entries alone leave the day empty.
void TMainFrm::ShowDayEntriesList(const QDate& date, const QRect& cell) {
    const double day = qv::toDateSerial(date);
    qv::SchedulerEventList list;
    entries::listEvents(list, day, day);
    // A list still open for another day is closed first. That unregisters it, so Open() below
    // builds a new window with the stored size.
    if (entriesListFrm() && entriesListFrm()->isVisible())
        entriesListFrm()->close();
    if (list.count() == 0) {
        if (EntryEditorServices* editors = qv::app::entryEditors())
            editors->OpenNewEntryEditor(date);
        return;
    }
    TEntriesListFrm* frm = TEntriesListFrm::Open();
    // The cell is in root pixels from the primary monitor's corner; windows are placed in Qt's
    // scaled coordinates.
    const QPoint origin = qv::desktop::pixelPrimaryOrigin();
    const QPoint at = qv::desktop::logicalPoint(cell.topLeft() + origin);
    int x = at.x(), y = at.y();
    // Kept inside the screen of the calendar on the right and at the bottom only.
    QScreen* screen = QGuiApplication::screenAt(qv::desktop::logicalPoint(cell.center() + origin));
    // A cell centre that lies on no screen gives null, and the primary screen is used instead.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect s = screen->geometry();
        // QRect's right is the last pixel, so right + 1 is the outer edge. On a screen from 0 to
        // 1919, a window 300 wide placed at 1700 would end at 2000, so it moves to 1620.
        if (x + frm->width() > s.right() + 1)
            x = s.right() + 1 - frm->width();
        if (y + frm->height() > s.bottom() + 1)
            y = s.bottom() + 1 - frm->height();
    }
    frm->move(x, y);
    frm->setWindowTitle(QLocale().toString(date, QLocale::LongFormat));
    frm->setAccessibleName(frm->windowTitle());
    // Set before the rows go in, because the cell delegate and the commands take the day from
    // here.
    frm->FDay = day;
    std::vector<TGridRow> rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(entries::rowFromEvent(*list.at(i)));
    frm->gridView()->model()->resetRows(std::move(rows));
    entries::selectFirstRow(frm->gridView());
    frm->show();
    // Showing the window can change its place, so the position is compared and set again once it
    // is visible.
    if (frm->pos() != QPoint(x, y))
        frm->move(x, y);
    frm->raise();
    frm->activateWindow();
}
