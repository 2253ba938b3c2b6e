// The main grid's columns fill its width: the free width goes to Title, or, when Title would fall
// below its minimum, to Start, then End. Fitting during a minimize or maximize waits for the
// window to settle, and quick column resizes are merged into one fitting.
#include "mainwin/MainFrm.h"

#include "app/SharedFunctions.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridView.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMinimumWidth = 30; // Title, Start and End
// Set while the grid timer's own fitting runs.
constexpr const char* kTimerTag = "fitting";

} // namespace

void TMainFrm::installColumnFitting() {
    QHeaderView* h = entriesGrid->horizontalHeader();
    // The view's own columns never exceed the width the fitting gives them.
    entriesGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    h->setMinimumSectionSize(std::min(h->minimumSectionSize(), kMinimumWidth));
    connect(entriesGrid, &TGridView::resized, this, &TMainFrm::cxGrid1Resize);
    connect(h, &QHeaderView::sectionMoved, this, &TMainFrm::PaintGridBackground);
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int oldSize, int newSize) {
        tvAppointmentsColumnSizeChanged(logical, oldSize - newSize);
    });
    connect(GridTimer, &QTimer::timeout, this, &TMainFrm::GridTimerTimer);
    connect(ColumnTimer, &QTimer::timeout, this, &TMainFrm::ColumnTimerTimer);
}

void TMainFrm::cxGrid1Resize() {
    if (FFirstShowPending)
        return;
    // Qt delivers several resizes per state change; all of them wait for the one deferred fitting.
    if ((isMinimized() || isMaximized()) && !GridTimer->property(kTimerTag).toBool()) {
        PaintGridBackground();
        if (!GridTimer->isActive())
            GridTimer->start();
        return;
    }
    fitGridColumns();
}

void TMainFrm::fitGridColumns() {
    const QScopedValueRollback<bool> fitting(m_fittingColumns, true);
    for (int column : {TEntriesModel::Title, TEntriesModel::Begin, TEntriesModel::End}) {
        if (entriesGrid->isColumnHidden(column))
            continue;
        const int free = GetFreeColumnWidth(entriesGrid, column);
        if (free >= kMinimumWidth) {
            entriesGrid->setColumnWidth(column, free);
            break;
        }
        entriesGrid->setColumnWidth(column, kMinimumWidth);
    }
    PaintGridBackground();
}

void TMainFrm::GridTimerTimer() {
    GridTimer->stop();
    GridTimer->setProperty(kTimerTag, true);
    if (!isMinimized())
        cxGrid1Resize();
    GridTimer->setProperty(kTimerTag, false);
}

void TMainFrm::ColumnTimerTimer() {
    ColumnTimer->stop();
    cxGrid1Resize();
}

void TMainFrm::tvAppointmentsColumnSizeChanged(int column, int shrunkBy) {
    if (m_fittingColumns) {
        PaintGridBackground();
        return;
    }
    // A sizable column right after the resized one takes up the difference, so the columns keep
    // filling the width; otherwise the fitting follows once the resizing pauses.
    const QHeaderView* h = entriesGrid->horizontalHeader();
    for (int visual = h->visualIndex(column) + 1; visual < h->count(); ++visual) {
        const int next = h->logicalIndex(visual);
        if (h->isSectionHidden(next))
            continue;
        if (h->sectionResizeMode(next) != QHeaderView::Fixed) {
            const QScopedValueRollback<bool> fitting(m_fittingColumns, true);
            entriesGrid->setColumnWidth(next, std::max(kMinimumWidth, h->sectionSize(next) + shrunkBy));
            PaintGridBackground();
            return;
        }
        break;
    }
    ColumnTimer->start();
}
