#pragma once

#include <QList>
#include <QString>

namespace qv {
class SchedulerEvent;
}

// An open entry editor as the entry store sees it when a grid edit changes the same entry.
class EntryEditorView {
public:
    virtual ~EntryEditorView() = default;
    virtual QString entryID() const = 0;   // row ID the editor edits (the series' for a pending occurrence)
    virtual QString patternID() const = 0; // the series' row ID when it edits one occurrence
    virtual int recurrenceIndex() const = 0;
    virtual bool occurrencePending() const = 0;
    virtual bool startDateEnabled() const = 0; // false while it holds an unsaved recurrence
    virtual void restoreAndRaise() = 0;
    virtual void setSubject(const QString& text) = 0;
    virtual void setCompleted(bool completed) = 0;
    // finish as the editor shows it: an all-day entry's last day.
    virtual void setDates(bool allDay, double start, double finish) = 0;
    // The occurrence now has its own row.
    virtual void setOccurrenceRow(const QString& entryID) = 0;
};

// The main grid's new-item row.
struct NewItemRowValues {
    QString title;
    double start = 0;
    double end = 0; // as the grid shows it
    int completion = 0;
};

// What the entry store asks of the main window and its grids. The main window installs its own
// implementation; before it does, there is no view to refresh and no new-item row to read.
class StoreViewHooks {
public:
    virtual ~StoreViewHooks() = default;
    virtual void FillEntriesGrid(bool forced) = 0;
    virtual void UpdateGridRowsForEvent(bool added, qv::SchedulerEvent* event, bool dayList) = 0;
    virtual void RefreshDesktopIfShown(qv::SchedulerEvent* event) = 0;
    virtual void DeleteGridRowsForEvent(qv::SchedulerEvent* event) = 0;
    virtual void CloseEditorsOfEvent(qv::SchedulerEvent* event) = 0;
    // Open entry editors in opening order.
    virtual QList<EntryEditorView*> openEntryEditors() = 0;
    virtual bool readNewItemRow(NewItemRowValues* values) = 0;
    virtual void writeNewItemRowIds(int eventId, const QString& databaseId, int recurrenceIndex) = 0;
};

// The installed views, or nullptr while none are.
StoreViewHooks* storeViews();
// nullptr removes them. Not owned.
void setStoreViews(StoreViewHooks* hooks);
