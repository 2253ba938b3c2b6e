// What Delete (and the deleting half of Cut) does, in the main window and in the day list.
#include "mainwin/EntryDeletion.h"

#include "app/OptionSettings.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "mainwin/DeleteConfirmationFrm.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"

#include <QCheckBox>
#include <QItemSelectionModel>

using qv::EventType;
using qv::SchedulerEvent;

bool DeleteConfirmationWanted() {
    return qv::settings::instance().boolValue(qv::settings::Key::DeleteConfirmation);
}

// Ends in one of three ways: a plain entry is deleted through its source, a series as a whole, or
// a single occurrence. A null event or a cancelled question deletes nothing.
void AskRecurrenceScope(SchedulerEvent* event, bool ask) {
    if (!event)
        return;
    if (!event->isRecurring()) {
        EntriesStorage().deleteEvent(event->source());
        return;
    }
    // This choice stands when ask is false, so cutting one Tuesday of a weekly entry removes that
    // Tuesday and leaves the series.
    TRecurrenceChoice choice = TRecurrenceChoice::Occurrence;
    // Declared outside the block below because event may be replaced by an occurrence looked up
    // with this list, and is still needed for the last call of the method.
    qv::SchedulerEventList now;
    if (ask) {
        QWidget* over = entriesListFrm() && entriesListFrm()->isVisible() ? static_cast<QWidget*>(entriesListFrm())
                                                                          : static_cast<QWidget*>(mainFrm());
        // The series ID and the occurrence index are noted before the question, since the event
        // and its series may be gone once it is answered. With index 4, for example, occurrence 4
        // is looked up afresh in the series found again by its ID.
        const SchedulerEvent* series = event->pattern();
        const QString seriesID = series ? series->resourceId() : QString();
        const int index = event->recurrenceIndex();
        choice = qv::app::askRecurrence(event, true, over);
        if (choice == TRecurrenceChoice::Cancelled)
            return;
        // The question runs the event loop: a grid edit posted as the focus left the grid may have
        // given the occurrence a row of its own meanwhile, or something taken the series away.
        if (series) {
            SchedulerEvent* stillThere = FindSeriesByID(seriesID);
            event = choice == TRecurrenceChoice::Series ? stillThere : FindOccurrence(stillThere, index, now);
            if (!event)
                return;
            if (choice == TRecurrenceChoice::Series) {
                EntriesStorage().deleteEvent(event);
                return;
            }
        }
    }
    // Series gets this far only when no pattern was found before the question. The pattern is
    // asked for once more, and null deletes nothing.
    if (choice == TRecurrenceChoice::Series) {
        if (SchedulerEvent* series = event->pattern())
            EntriesStorage().deleteEvent(series);
        return;
    }
    EntriesStorage().deleteOccurrence(event);
}

// With ask set, each recurring entry brings up its own question. Cancelling one skips that entry
// alone, and the loop goes on with the next key.
void DeleteEntriesOfKeys(const QList<TGridEventInfo>& keys, double firstDay, double lastDay, bool ask) {
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        qv::SchedulerEventList list;
        if (SchedulerEvent* e = entries::findEvent(keys.at(i), firstDay, lastDay, list))
            AskRecurrenceScope(e, ask);
    }
}

void TMainFrm::dxBarButtonDeleteClick() {
    DeleteSelectedEntries(false);
}

void TMainFrm::DeleteSelectedEntries(bool partOfCut) {
    if (!entriesGrid->selectionModel()->hasSelection())
        return;
    if (!partOfCut && DeleteConfirmationWanted() && !ConfirmEntryDeletion(this))
        return;
    // Read after the confirmation and before the first deletion, so the list holds the whole
    // selection while rows disappear from the grid.
    const QList<TGridEventInfo> keys = entries::selectedKeys(entriesGrid);
    DeleteEntriesOfKeys(keys, FFirstDay, FLastDay, !partOfCut);
    // A row is selected again before the count below is brought up to date, so that the count
    // follows the new selection.
    entries::selectFirstRow(entriesGrid);
    GetSelectedEntryCount(true, false);
    RequestDesktopRedraw();
}
