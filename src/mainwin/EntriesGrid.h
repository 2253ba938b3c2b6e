#pragma once

#include "mainwin/EntriesModel.h"

#include <QList>
#include <QString>

#include <memory>

class TGridView;

namespace qv {
class SchedulerEvent;
class SchedulerEventList;
} // namespace qv

// The key of a grid row: what a command keeps of a row while it works, never a pointer to an
// event that may be gone by the time it is used.
struct TGridEventInfo {
    QString DatabaseID;
    bool IsRecurring = false;
    int RecurrenceIndex = 0;
};

// Row logic shared by the main grid and the day list's grid.
namespace entries {

// A row as the grids show an event.
TGridRow rowFromEvent(const qv::SchedulerEvent& event);
// The events of the days from firstDay to lastDay (1 ms after the first midnight, so that an entry
// ending exactly then is not listed); filtered applies the completion filter.
void listEvents(qv::SchedulerEventList& list, double firstDay, double lastDay, bool filtered = true);
// The listed event of a row key within the days, from a fresh list the caller owns.
qv::SchedulerEvent* findEvent(const TGridEventInfo& key, double firstDay, double lastDay, qv::SchedulerEventList& list,
                              bool filtered = true);
TGridEventInfo rowKey(const TGridView* grid, int row);
// Keys of the selected rows in the order they were selected.
QList<TGridEventInfo> selectedKeys(const TGridView* grid);
// Rebuilds every row from the days' events.
void fill(TGridView* grid, double firstDay, double lastDay);
// Brings the rows of one changed, inserted or deleted event up to date without a refill.
void updateRowsForEvent(TGridView* grid, double firstDay, double lastDay, bool inserted, qv::SchedulerEvent* event);
void deleteRowsForEvent(TGridView* grid, qv::SchedulerEvent* event);
// Clears the selection, selects and focuses row 0 when there is one.
void selectFirstRow(TGridView* grid);

} // namespace entries

class StoreViewServices;
class TMainFrm;
// The main window's answers to the entry store.
std::unique_ptr<StoreViewServices> MakeMainStoreViews(TMainFrm* main);

// The main window's storage filter: completed entries are hidden while Show Completed is off.
bool cxSchedulerStorage1FilterEvent(const qv::SchedulerEvent& event);
