// The entry commands of the main window and its grid gestures. Delete lives in EntryDeletion.cpp.
#include "app/OptionSettings.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/EntryDeletion.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GoToDateFrm.h"
#include "mainwin/GridEditing.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/Dialogs.h"
#include "store/EntriesClipboard.h"
#include "store/EntryChanges.h"
#include "store/EntryStorage.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QKeyEvent>

using qv::SchedulerEvent;
using qv::SchedulerEventList;

void TMainFrm::dxBarButtonNewClick() {
    if (EntryEditorServices* editors = qv::app::entryEditors())
        editors->OpenNewEntryEditor(dateNavigator->date());
}

// With nothing selected the command turns into New on the navigator's day. Otherwise it opens one
// editor for each selected key whose entry can still be found, and passes over the rest.
void TMainFrm::dxBarButtonEditClick() {
    if (!entriesGrid->selectionModel()->hasSelection()) {
        dxBarButtonNewClick();
        return;
    }
    for (const TGridEventInfo& key : entries::selectedKeys(entriesGrid)) {
        // Each pass has a list of its own, and e is used only while the list it was looked up with
        // is still in scope.
        SchedulerEventList list;
        if (SchedulerEvent* e = FindEntryEvent(key, list))
            if (EntryEditorServices* editors = qv::app::entryEditors())
                editors->OpenEntryEditor(e);
    }
}

// Copying must come first, because the deletion takes away the very entries the copy is made from.
// The true marks the deletion as part of a cut: no confirmation is shown, and a recurring entry
// loses only the selected occurrence, without a question.
void TMainFrm::dxBarButtonRCutClick() {
    dxBarButtonRCopyClick();
    DeleteSelectedEntries(true);
    GetSelectedEntryCount(false, true);
}

void TMainFrm::dxBarButtonRCopyClick() {
    if (entriesGrid->selectionModel()->hasSelection()) {
        // Cleared once before the loop, not for each entry, so that a selection of several rows is
        // gathered together. With no selection this is not reached, and what was copied earlier
        // stays.
        ClearEntriesClipboard();
        for (const TGridEventInfo& key : entries::selectedKeys(entriesGrid)) {
            SchedulerEventList list;
            if (SchedulerEvent* e = FindEntryEvent(key, list))
                CopyEntriesToClipboard(e);
        }
    }
    GetSelectedEntryCount(false, true);
}

void TMainFrm::dxBarButtonRPasteClick() {
    PasteEntriesFromClipboard(qv::toDateSerial(dateNavigator->date()));
}

void TMainFrm::dxBarButtonMarkCompletedClick() {
    if (!entriesGrid->selectionModel()->hasSelection())
        return;
    // The keys are a list taken before the first toggle, so rows that change during the loop do
    // not alter which entries are handled.
    const QList<TGridEventInfo> keys = entries::selectedKeys(entriesGrid);
    // Runs from the last key to the first: three keys are handled as 2, 1, 0. The index is signed,
    // so it can reach -1 and end the loop; an empty list starts at -1 and does nothing.
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        SchedulerEventList list;
        if (SchedulerEvent* e = FindEntryEvent(keys.at(i), list))
            ToggleEntryCompleted(e);
    }
}

QAction* TMainFrm::showCompletedAction() const {
    return action(QStringLiteral("dxBarButtonShowCompleted"));
}

void TMainFrm::dxBarButtonShowCompletedClick() {
    // Reads the state the action already has, so the action must have been switched before this
    // runs. The filter and the storage refresh come before the refills, so that the grid and the
    // day list are filled under the new setting.
    FShowCompleted = showCompletedAction()->isChecked();
    applyDesktopEntryFilter();
    EntriesStorage().fullRefresh();
    FillEntriesGrid(true);
    if (entriesListFrm())
        entriesListFrm()->Refill();
    RedrawDesktopCalendar();
}

void TMainFrm::dxBarButtonGoToTodayClick() {
    GoToNavigatorDate(QDate::currentDate());
}

void TMainFrm::dxBarButtonGoToDateClick() {
    // This may be a dialog that is already open, still holding an earlier mode and date, so both
    // are set again here. The size is settled before the dialog is placed.
    auto* dlg = TGoToDateFrm::openFor(this);
    dlg->FMode = 0;
    dlg->setDate(QDate::currentDate());
    dlg->adjustSize();
    placeOverMainWindow(dlg);
    qv::execDialog(dlg, QStringLiteral("GoToDateFrm"));
}

void TMainFrm::tvAppointmentsDblClick(const QPoint& viewportPos) {
    if (entriesGrid->indexAt(viewportPos).isValid())
        dxBarButtonEditClick();
    else
        dxBarButtonNewClick();
}

// Returns true for Delete and Insert, even when Delete is disabled and nothing is deleted. Enter
// returns false even after it has asked for the preview.
bool TMainFrm::tvAppointmentsKeyDown(QKeyEvent* event) {
    // Keys on the header sort there; Delete or Enter never reach a row from it.
    if (entriesGrid->isEditing() || entriesGrid->keyboardHeaderSection() >= 0)
        return false;
    switch (event->key()) {
    case Qt::Key_Delete:
        if (action(QStringLiteral("dxBarButtonDelete"))->isEnabled())
            dxBarButtonDeleteClick();
        return true;
    case Qt::Key_Insert:
        dxBarButtonNewClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the numeric keypad carries KeypadModifier, so both forms count as plain Enter.
        // With Ctrl, Shift or Alt held no preview is asked for.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)
            ShowNotesPreview(entriesGrid->currentIndex());
        return false;
    default:
        return false;
    }
}

// Goes on only for an Info cell that reads "Y", and only while a row is selected or the new item
// row is active.
void TMainFrm::ShowNotesPreview(const QModelIndex& cell) {
    const bool rowChosen = entriesGrid->selectionModel()->hasSelection() || (FNewItemRow && FNewItemRow->isActive());
    if (!rowChosen || !cell.isValid() || cell.column() != TEntriesModel::Info ||
        cell.sibling(cell.row(), TEntriesModel::Info).data().toString() != QLatin1String("Y"))
        return;
    // A result of (-1, -1) means there is no cell to open under. Otherwise only its y is used, as
    // a coordinate of this window: a y of 200 becomes 203 before it is mapped to the screen.
    const QPoint below = GetFocusedCellPos(entriesGrid);
    if (below == QPoint(-1, -1))
        return;
    // Under the row, from the grid's left edge wherever the navigation panel is docked.
    const QPoint at = mapToGlobal(QPoint(entriesGrid->mapTo(this, QPoint(0, 0)).x() + 1, below.y() + 3));
    if (EntryPreviewServices* preview = qv::app::entryPreview())
        preview->ShowEntryPreview(entriesGrid, at.x(), at.y());
}

void TMainFrm::cxDateNavigator1DragDrop(const QDate& day, bool copy) {
    if (!entriesGrid->selectionModel()->hasSelection())
        return;
    const double target = qv::toDateSerial(day);
    const QList<TGridEventInfo> keys = entries::selectedKeys(entriesGrid);
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        SchedulerEventList list;
        SchedulerEvent* e = FindEntryEvent(keys.at(i), list);
        if (!e)
            continue;
        // A copy may land on the entry's own day, but a move there is skipped. Only the start day
        // counts: an entry from the 4th to the 5th dropped on the 5th still moves, while one
        // starting at 9:00 on the 5th stays as it is.
        if (copy)
            CopyEntryToDate(e, target);
        else if (qv::dateFromSerial(e->start()) != day)
            MoveEntryToDate(e, target);
    }
    RedrawDesktopCalendar();
}
