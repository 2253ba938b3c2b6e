/*
 * Turns stored entries into grid rows, for the main window's grid and the day list's grid, and
 * keeps those rows in step as entries change. Lookups and row updates list the events of a range
 * of days afresh, then match them by database id and, for occurrences of a series, by recurrence
 * index. The main window remembers the range it last filled in FFirstDay, FLastDay and FDayCount,
 * and its later updates and searches use that range. The entry store reaches both grids through a
 * small forwarding class. The dotted picture behind the main grid depends on how many rows there
 * are, so it is checked after the rows change.
 */
#include "mainwin/EntriesGrid.h"

#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Services.h"
#include "desktop/DesktopPart.h"
#include "desktop/ShownMonth.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTimer>

#include <cmath>
#include <utility>

using qv::EventType;
using qv::SchedulerEvent;
using qv::SchedulerEventList;

namespace {

// The day window starts a millisecond after midnight: an entry ending exactly at midnight is not
// listed, one ending a millisecond later is. Half a millisecond makes the storage's "ends after
// the start" test read that way with times kept to the millisecond.
constexpr double kWindowStartOffset = 0.5 / 86400000.0;

// The window of the days from firstDay to lastDay: from just after the first midnight to the end.
std::pair<double, double> dayWindow(double firstDay, double lastDay) {
    // Both ends are floored, so a time of day in an argument has no effect. With 45000.75 given
    // for both, the window runs from half a millisecond after 45000.0 to 45001.0, which is that
    // one whole day.
    return {std::floor(firstDay) + kWindowStartOffset, std::floor(lastDay) + 1.0};
}

// The occurrences of a series share one database id, so the recurrence index is needed to tell
// their rows apart.
bool sameOccurrence(const TEntriesModel* m, int row, const QString& databaseId, int recurrenceIndex) {
    return m->rowRecurrenceIndex(row) == recurrenceIndex && m->rowHasDatabaseId(row, databaseId);
}

// Gives the first matching row, or -1 when none matches; callers test for row >= 0 before they
// touch the model.
int findRow(const TEntriesModel* m, const std::function<bool(int row)>& match) {
    for (int i = 0; i < m->rowCount(); ++i)
        if (match(i))
            return i;
    return -1;
}

// The result is one of the list's own events, not a copy, so it is to be used while the caller's
// list is still there.
SchedulerEvent* findListed(const SchedulerEventList& list, const std::function<bool(const SchedulerEvent&)>& match) {
    for (int i = 0; i < list.count(); ++i)
        if (match(*list.at(i)))
            return list.at(i);
    return nullptr;
}

// Refill R from E, append E, or delete R, whichever of the two exist.
void threeWay(TEntriesModel* m, int row, SchedulerEvent* listed) {
    // An entry that moved out of the days, or that the completion filter now hides, still has a
    // row but is no longer listed, so the row goes. One that moved into the days is listed without
    // a row and is appended. With neither, nothing happens.
    if (listed && row >= 0)
        m->setRow(row, entries::rowFromEvent(*listed));
    else if (listed)
        m->appendRow(entries::rowFromEvent(*listed));
    else if (row >= 0)
        m->removeRows(row, 1);
}

} // namespace

bool cxSchedulerStorage1FilterEvent(const SchedulerEvent& event) {
    // Until there is a main window there is no Show Completed setting to ask, and everything
    // passes.
    if (!mainFrm() || mainFrm()->showCompleted())
        return true;
    // Only exactly 100 counts as completed: 99 is still listed. A value that is not a number reads
    // as 0 and is listed too.
    return event.customField(QStringLiteral("Completion")).toInt() != 100;
}

namespace entries {

TGridRow rowFromEvent(const SchedulerEvent& e) {
    return TEntriesModel::rowFromEvent(e);
}

void listEvents(SchedulerEventList& list, double firstDay, double lastDay, bool filtered) {
    const auto [from, to] = dayWindow(firstDay, lastDay);
    // The unfiltered form is for questions where a hidden completed entry still counts, as in
    // GoToEntry and IsShownOnDesktop.
    if (filtered)
        EntriesStorage().getEvents(list, from, to, cxSchedulerStorage1FilterEvent);
    else
        EntriesStorage().getEvents(list, from, to);
}

SchedulerEvent* findEvent(const TGridEventInfo& key, double firstDay, double lastDay, SchedulerEventList& list,
                          bool filtered) {
    listEvents(list, firstDay, lastDay, filtered);
    return findListed(list, [&](const SchedulerEvent& e) {
        if (e.resourceId() != key.DatabaseID)
            return false;
        // For a plain entry the database id is enough. A recurring key also needs the index, or
        // the key of the third occurrence would find whichever occurrence is listed first.
        return !key.IsRecurring || (e.isRecurring() && e.recurrenceIndex() == key.RecurrenceIndex);
    });
}

TGridEventInfo rowKey(const TGridView* grid, int row) {
    const TGridRow r = grid->model()->row(row);
    // Icon 1 is what marks a row as an occurrence of a series. With another icon IsRecurring is
    // false, and findEvent then ignores the index.
    return {r.databaseId, r.icon == 1, r.recurrenceIndex};
}

QList<TGridEventInfo> selectedKeys(const TGridView* grid) {
    QList<TGridEventInfo> keys;
    if (!grid->selectionModel())
        return keys;
    // Row numbers become keys at once: deleting or refilling shifts the rows, while a key still
    // finds its entry afterwards.
    for (const QModelIndex& i : grid->selectionModel()->selectedRows())
        keys << rowKey(grid, i.row());
    return keys;
}

void fill(TGridView* grid, double firstDay, double lastDay) {
    // The model keeps the query's display copies and reads each cell from its copy when it is shown.
    grid->model()->resetEvents(&EntriesStorage(),
                               [&](SchedulerEventList& list) { listEvents(list, firstDay, lastDay); });
}

// Lists the days again and lets the event's type decide which rows to add, refill or remove. The
// event passed in only supplies the identity; the contents of a row come from the freshly listed
// copy, so an entry outside the days or hidden by the filter gets no row.
void updateRowsForEvent(TGridView* grid, double firstDay, double lastDay, bool inserted, SchedulerEvent* event) {
    if (!grid || !event)
        return;
    TEntriesModel* m = grid->model();
    SchedulerEventList list;
    listEvents(list, firstDay, lastDay);
    const QString id = event->resourceId();
    const int index = event->recurrenceIndex();
    switch (event->eventType()) {
    case EventType::None:
        if (inserted) {
            // An insertion does not look for a row that is already there, so reporting the same
            // new entry twice would list it twice.
            if (SchedulerEvent* e = findListed(list, [&](const SchedulerEvent& l) { return l.resourceId() == id; }))
                m->appendRow(rowFromEvent(*e));
        } else {
            // A changed plain entry may have gained, kept or lost its place in these days, so its
            // row and its listed copy are looked up separately and compared.
            threeWay(m, findRow(m, [&](int r) { return m->rowHasDatabaseId(r, id); }),
                     findListed(list, [&](const SchedulerEvent& l) { return l.resourceId() == id; }));
        }
        break;
    case EventType::Pattern:
        if (!inserted) {
            // A changed series may have other occurrences than before, so its rows are dropped and
            // built anew. The loop runs from the end because removing a row renumbers the ones
            // after it.
            for (int r = m->rowCount() - 1; r >= 0; --r)
                if (m->rowHasDatabaseId(r, id))
                    m->removeRows(r, 1);
        }
        for (int i = 0; i < list.count(); ++i) {
            const SchedulerEvent& l = *list.at(i);
            // A new series is recognised by its database id. For a changed one, only generated
            // occurrences whose pattern is the event's source are added; events of type Custom are
            // not added here.
            const bool ours = inserted ? l.resourceId() == id
                                       : (l.eventType() == EventType::Occurrence && l.pattern() == event->source());
            if (ours)
                m->appendRow(rowFromEvent(l));
        }
        break;
    case EventType::Custom: {
        const SchedulerEvent* series = event->pattern();
        // When an occurrence has just been customised, its row still carries the database id of
        // the series; on later changes it carries the entry's own id. Customising occurrence 3
        // therefore finds the series' row with index 3 and refills it from the custom entry,
        // instead of adding a second row.
        const QString rowId = inserted ? (series ? series->resourceId() : QString()) : id;
        threeWay(m, findRow(m, [&](int r) { return sameOccurrence(m, r, rowId, index); }),
                 findListed(list, [&](const SchedulerEvent& l) {
                     return l.resourceId() == id && l.recurrenceIndex() == index;
                 }));
        break;
    }
    case EventType::Exception: {
        const int parent = event->parentId();
        // An occurrence taken out of its series loses its row. On insertion that row still belongs
        // to the series, so it is found by the parent's event id, the index and the recurring
        // icon; otherwise by the event's own database id and index.
        const int row = inserted ? findRow(m,
                                           [&](int r) {
                                               return m->rowId(r) == parent && m->rowRecurrenceIndex(r) == index &&
                                                      m->rowIcon(r) == 1;
                                           })
                                 : findRow(m, [&](int r) { return sameOccurrence(m, r, id, index); });
        if (row >= 0)
            m->removeRows(row, 1);
        break;
    }
    default:
        return; // a plain occurrence changes nothing
    }
    // Appended rows stand at the end and refilled ones may hold new sort values, so the order is
    // restored once, after all changes.
    m->resort();
}

// Works on the grid's rows alone, without asking the storage, so it does not depend on the days
// shown or on the event still being stored. Removing rows keeps the order of the rest, and no sort
// is needed.
void deleteRowsForEvent(TGridView* grid, SchedulerEvent* event) {
    if (!grid || !event)
        return;
    TEntriesModel* m = grid->model();
    const QString id = event->resourceId();
    switch (event->eventType()) {
    case EventType::None:
    case EventType::Custom: {
        const int row = findRow(m, [&](int r) { return m->rowHasDatabaseId(r, id); });
        if (row >= 0)
            m->removeRows(row, 1);
        break;
    }
    case EventType::Pattern:
        // From the end, so that a removal does not shift rows still to be checked.
        for (int r = m->rowCount() - 1; r >= 0; --r)
            if (m->rowHasDatabaseId(r, id))
                m->removeRows(r, 1);
        break;
    default:
        break;
    }
}

void selectFirstRow(TGridView* grid) {
    if (grid->model()->rowCount() == 0)
        return;
    grid->clearSelection();
    const QModelIndex first = grid->model()->index(0, TEntriesModel::Title);
    // The Title cell becomes the current one, while the Rows flag selects the whole row.
    // selectedKeys relies on that: selectedRows() reports only rows selected in all their columns.
    grid->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace entries

// ---------------------------------------------------------------------------------------------
// The main window's share

QList<QDate> TMainFrm::selectedDays() const {
    return dateNavigator->selectedDays();
}

QDate TMainFrm::navigatorDate() const {
    return dateNavigator->date();
}

TGridSortKeys TMainFrm::gridSortKeys() const {
    return entriesGrid->model()->sortKeys();
}

// The grid shows one unbroken range from the earliest to the latest selected day: selecting the
// 3rd and the 7th also lists the days between. With nothing selected, the navigator's own date is
// used.
void TMainFrm::FillEntriesGrid(bool force) {
    const QList<QDate> days = dateNavigator->selectedDays();
    const QDate first = days.isEmpty() ? dateNavigator->date() : *std::min_element(days.begin(), days.end());
    const QDate last = days.isEmpty() ? first : *std::max_element(days.begin(), days.end());
    const double firstDay = qv::toDateSerial(first), lastDay = qv::toDateSerial(last);
    // Never below 1, so that entriesLoaded can read an FDayCount of 0 as a grid that has not been
    // filled.
    const int count = std::max(1, int(days.size()));
    // An unchanged selection is not read again unless forced. The count tells apart selections
    // with the same ends, such as the 3rd and 7th alone (2) and the 3rd to the 7th (5).
    if (!force && firstDay == FFirstDay && lastDay == FLastDay && count == FDayCount)
        return;
    // Painting is held back while the rows are replaced, so the grid does not show the states in
    // between.
    entriesGrid->setUpdatesEnabled(false);
    entries::fill(entriesGrid, firstDay, lastDay);
    FFirstDay = firstDay;
    FLastDay = lastDay;
    FDayCount = count;
    entriesGrid->setUpdatesEnabled(true);
    entries::selectFirstRow(entriesGrid);
    UpdateGridBackground();
    GetSelectedEntryCount(true, false);
}

void TMainFrm::UpdateGridRowsForEvent(bool inserted, SchedulerEvent* event, bool dayList) {
    if (dayList) {
        // Without an open day list there is nothing to bring up to date.
        if (!entriesListFrm())
            return;
        entries::updateRowsForEvent(entriesListFrm()->gridView(), entriesListFrm()->FDay, entriesListFrm()->FDay,
                                    inserted, event);
        // A day list without rows closes itself. Closing also makes entriesListFrm() return null,
        // so it is not used again after that.
        if (entriesListFrm()->gridView()->model()->rowCount() == 0)
            entriesListFrm()->close();
        else
            entriesListFrm()->GetDayListSelectedCount();
        return;
    }
    entries::updateRowsForEvent(entriesGrid, FFirstDay, FLastDay, inserted, event);
    UpdateGridBackground();
    GetSelectedEntryCount(true, false);
}

// Unlike UpdateGridRowsForEvent, this leaves an emptied day list open; the list's own Delete
// command closes it when it has finished with all selected entries.
void TMainFrm::DeleteGridRowsForEvent(SchedulerEvent* event, bool dayList) {
    if (dayList) {
        if (entriesListFrm()) {
            entries::deleteRowsForEvent(entriesListFrm()->gridView(), event);
            entriesListFrm()->GetDayListSelectedCount();
        }
        return;
    }
    entries::deleteRowsForEvent(entriesGrid, event);
    UpdateGridBackground();
    GetSelectedEntryCount(true, false);
}

SchedulerEvent* TMainFrm::FindEntryEvent(const TGridEventInfo& key, SchedulerEventList& list) const {
    // Searches the days the grid was last filled with and applies the completion filter, so an
    // entry the grid hides is not found. The caller's list has to live as long as the result is
    // used.
    return entries::findEvent(key, FFirstDay, FLastDay, list);
}

void TMainFrm::RefreshDesktopIfShown(SchedulerEvent* event) {
    if (IsShownOnDesktop(event))
        RedrawDesktopCalendar();
}

bool TMainFrm::IsShownOnDesktop(SchedulerEvent* event) const {
    if (!event)
        return false;
    SchedulerEventList list;
    // The days run from cell (0, 0) to cell (6, 5), the opposite corners of a calendar of 7 by 6
    // cells. The list is unfiltered, so a completed entry also counts as shown.
    entries::listEvents(list, qv::toDateSerial(CellToDate(0, 0)), qv::toDateSerial(CellToDate(6, 5)), false);
    const QString id = event->resourceId();
    const bool isSeries = event->eventType() == EventType::Pattern;
    for (int i = 0; i < list.count(); ++i) {
        const SchedulerEvent& l = *list.at(i);
        if (l.resourceId() != id)
            continue;
        // For a plain entry or a whole series the database id settles it. A single occurrence must
        // also match by index, since another occurrence of its series may be the one in view.
        if (!event->isRecurring() || isSeries || (l.isRecurring() && l.recurrenceIndex() == event->recurrenceIndex()))
            return true;
    }
    return false;
}

void TMainFrm::RedrawDesktopCalendar() {
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
}

void TMainFrm::SelectEventInGrid(SchedulerEvent* event) {
    if (!event)
        return;
    if (!isVisible())
        dxBarButtonOpenCalendar();
    double s = event->start(), f = event->finish();
    // An all-day entry finishes at the midnight after its last day: one for day 45000 runs from
    // 45000 to 45001, and taking off 1 gives 45000 as its last day. The test keeps the finish from
    // falling before the start.
    if (event->allDay() && f - 1.0 >= s)
        f -= 1.0;
    const QList<QDate> days = dateNavigator->selectedDays();
    const QDate sd = qv::dateFromSerial(s), fd = qv::dateFromSerial(f);
    if (!days.contains(sd) && !days.contains(fd)) {
        // Moving the navigator can raise its selection change, which would fill the grid as well.
        // While the flag is set that handler leaves the grid alone, and the explicit call does the
        // one fill.
        FSuppressGridRefresh = true;
        dateNavigator->setDate(sd);
        FillEntriesGrid(false);
        FSuppressGridRefresh = false;
    }
    SchedulerEvent* stored = EntriesStorage().eventById(event->id());
    // A completed entry has no row while completed ones are hidden, so Show Completed is switched
    // before the rows are searched.
    if (!FShowCompleted && stored && stored->customField(QStringLiteral("Completion")).toInt() == 100)
        action(QStringLiteral("dxBarButtonShowCompleted"))->trigger();
    const TEntriesModel* m = entriesGrid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        // Occurrences share the event id of their series, so a recurring row must match by index
        // too. Other rows match by id, but only when the stored event exists and is not recurring.
        const bool match = m->rowIcon(r) == 1 ? (m->rowId(r) == event->id() && event->isRecurring() &&
                                                 m->rowRecurrenceIndex(r) == event->recurrenceIndex())
                                              : (m->rowId(r) == event->id() && stored && !stored->isRecurring());
        if (match) {
            selectGridRow(r);
            break;
        }
    }
    raise();
    activateWindow();
}

// Looks only through the rows already in the grid, without moving the navigator or changing the
// filter, and takes the first row with the event's id. For a series that is its topmost
// occurrence.
void TMainFrm::SelectGridRowByID(SchedulerEvent* event) {
    if (!event || (!FShowCompleted && event->customField(QStringLiteral("Completion")).toInt() == 100))
        return;
    const TEntriesModel* m = entriesGrid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->rowId(r) == event->id()) {
            selectGridRow(r);
            return;
        }
    }
}

void TMainFrm::selectGridRow(int row) {
    entriesGrid->clearSelection();
    const QModelIndex i = entriesGrid->model()->index(row, TEntriesModel::Title);
    entriesGrid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    entriesGrid->scrollTo(i);
}

// Finds the entry without the completion filter and then opens it in an editor (mode 1) or selects
// it in the grid (mode 2); with other modes it is only looked up. The event belongs to the local
// list, so it is handed on before this returns.
void TMainFrm::GoToEntry(const QString& databaseID, bool isRecurring, int recurrenceIndex, double fromDay, double toDay,
                         int mode, bool reportMissing) {
    SchedulerEventList list;
    SchedulerEvent* e = entries::findEvent({databaseID, isRecurring, recurrenceIndex}, fromDay, toDay, list, false);
    if (e) {
        if (mode == 1) {
            if (EntryEditorServices* editors = qv::app::entryEditors())
                editors->OpenEntryEditor(e);
        } else if (mode == 2)
            SelectEventInGrid(e);
    } else if (reportMissing) {
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Records message4"),
                                       QStringLiteral("Record not found.")),
                       MB_OK | MB_ICONWARNING);
    }
}

void TMainFrm::GetSelectedEntryCount(bool selectionCommands, bool pasteCommand) {
    if (selectionCommands) {
        const bool any = entriesGrid->selectionModel() && entriesGrid->selectionModel()->hasSelection();
        // Only commands marked as handled are switched; the others keep the state they have.
        for (const char* n :
             {"dxBarButtonEdit", "dxBarLargeButtonEdit", "dxBarButtonDelete", "dxBarLargeButtonDelete",
              "dxBarButtonRCut", "dxBarButtonRCopy", "dxBarButtonMarkCompleted", "dxBarLargeButtonMarkCompleted"})
            if (QAction* a = action(QString::fromLatin1(n)); qv::app::commandHandled(a))
                a->setEnabled(any);
    }
    if (pasteCommand)
        action(QStringLiteral("dxBarButtonRPaste"))
            ->setEnabled(databasesDM() && !databasesDM()->FEntriesClipboard.empty());
}

void TMainFrm::cxDateNavigator1SelectionChanged() {
    // The storage is refreshed even while the grid fill is suppressed; only the fill is left to
    // the code that set the flag.
    EntriesStorage().fullRefresh();
    if (!FSuppressGridRefresh)
        FillEntriesGrid(false);
}

// ---------------------------------------------------------------------------------------------
// What the entry store asks of the main window

namespace {

// Passes the store's requests on to the main window and the entry editors. It keeps a plain
// pointer, so the main window has to outlive it.
class TMainStoreViews : public StoreViewServices {
public:
    explicit TMainStoreViews(TMainFrm* main) : m_main(main) {}
    void FillEntriesGrid(bool forced) override { m_main->FillEntriesGrid(forced); }
    void UpdateGridRowsForEvent(bool added, SchedulerEvent* event, bool dayList) override {
        m_main->UpdateGridRowsForEvent(added, event, dayList);
    }
    void RefreshDesktopIfShown(SchedulerEvent* event) override { m_main->RefreshDesktopIfShown(event); }
    void DeleteGridRowsForEvent(SchedulerEvent* event) override {
        // A deleted entry may stand in both grids, so both are asked; the day list's part does
        // nothing while no list is open.
        m_main->DeleteGridRowsForEvent(event, false);
        m_main->DeleteGridRowsForEvent(event, true);
    }
    void CloseEditorsOfEvent(SchedulerEvent* event) override {
        if (EntryEditorServices* editors = qv::app::entryEditors())
            editors->CloseEditorsOfEvent(event);
    }
    QList<EntryEditorView*> openEntryEditors() override {
        EntryEditorServices* editors = qv::app::entryEditors();
        return editors ? editors->openEntryEditors() : QList<EntryEditorView*>();
    }
    bool readNewItemRow(NewItemRowValues* values) override { return m_main->readNewItemRow(values); }
    void writeNewItemRowIds(int eventId, const QString& databaseId, int recurrenceIndex) override {
        m_main->writeNewItemRowIds(eventId, databaseId, recurrenceIndex);
    }

private:
    TMainFrm* m_main;
};

} // namespace

std::unique_ptr<StoreViewServices> MakeMainStoreViews(TMainFrm* main) {
    return std::make_unique<TMainStoreViews>(main);
}
void TMainFrm::entriesLoaded() {
    // After the whole read: the storage may be filled on another thread until then.
    installStorageHandlers();
    // Opening the database has filled the grid already, unless the calendar was read while the
    // start built the windows. Then a hidden window fills it once the first events are handled,
    // after the first wallpaper, or as it shows, whichever comes first.
    if (FDayCount == 0 && !isVisible()) {
        // The flag lets the timer and the showing of the window compete: whichever calls
        // fillPendingGrid first clears it and fills, and the other finds nothing to do.
        m_gridFillPending = true;
        QTimer::singleShot(0, this, [this] { fillPendingGrid(); });
    } else {
        // Also cancels a fill still waiting in the event queue, which would otherwise run once
        // more.
        m_gridFillPending = false;
        FillEntriesGrid(false);
    }
}

void TMainFrm::fillPendingGrid() {
    // A window shown while the rest of the calendar is read stays usable: the grid fills once
    // the rest is there (entriesLoaded).
    if (EntriesLoadPending())
        return;
    if (std::exchange(m_gridFillPending, false))
        FillEntriesGrid(false);
}

// ---------------------------------------------------------------------------------------------
// Grid background

int TMainFrm::gridContentHeight() const {
    // With no rows the result equals the height at which PaintGridBackground starts its dots, with
    // or without the new item row. Change the two together.
    const int rows = entriesGrid->rowCount();
    if (entriesGrid->newItemRowVisible())
        return rows * TGridView::kDataRowHeight + TGridView::kHeaderHeight + TGridView::kDataRowHeight +
               TGridView::kNewItemRowSeparator - 1;
    return rows * TGridView::kDataRowHeight + TGridView::kHeaderHeight - 1;
}

void TMainFrm::PaintGridBackground() {
    const int W = entriesGrid->width(), H = entriesGrid->height();
    // A grid whose rows need scrolling has no free area for the picture. The null image also
    // records that none is set, which UpdateGridBackground reads.
    if (H < gridContentHeight() || W <= 0 || H <= 0) {
        FGridBackground = QImage();
        entriesGrid->setBackgroundPicture(QImage());
        return;
    }
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRgb dot = qRgb(0xA0, 0xA0, 0xA0);
    int y0 = TGridView::kHeaderHeight - 1;
    if (entriesGrid->newItemRowVisible())
        y0 += TGridView::kDataRowHeight + TGridView::kNewItemRowSeparator;
    QHeaderView* h = entriesGrid->horizontalHeader();
    // Starting at -1 puts x on the last pixel of each column: widths of 20 and 180 give 19 and
    // 199. Columns are taken in the order they appear on screen, and hidden ones add nothing.
    int x = -1;
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (h->isSectionHidden(logical))
            continue;
        x += h->sectionSize(logical);
        if (x < 0 || x >= W)
            continue;
        for (int y = y0; y < H; y += 2)
            if (y >= 0)
                img.setPixel(x, y, dot);
    }
    // The bound is tested before y moves on, so each line drawn lies inside the image; setPixel
    // needs valid coordinates.
    for (int y = y0; y + TGridView::kDataRowHeight < H;) {
        y += TGridView::kDataRowHeight;
        for (int px = 0; px < W; px += 2)
            img.setPixel(px, y, dot);
    }
    FGridBackground = img;
    entriesGrid->setBackgroundPicture(img);
}

// Acts only when the rows start or stop fitting. If a picture is already set, a changed width or
// column set does not redraw it here; that takes a direct call of PaintGridBackground, as
// ShowGridColumns makes.
void TMainFrm::UpdateGridBackground() {
    const bool fits = entriesGrid->height() >= gridContentHeight();
    if (!fits && !FGridBackground.isNull()) {
        FGridBackground = QImage();
        entriesGrid->setBackgroundPicture(QImage());
    } else if (fits && FGridBackground.isNull()) {
        PaintGridBackground();
    }
}
