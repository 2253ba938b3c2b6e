#pragma once

#include "mainwin/EntriesGrid.h"

#include <QList>

class QWidget;

namespace qv {
class SchedulerEvent;
}

// Whether "Confirm before deleting an entry" is on.
bool DeleteConfirmationWanted();
// Deletes one event from the storage: a recurring one asks occurrence or series first when ask is
// true (Cancel deletes nothing), else only its occurrence goes. The storage's handlers write the
// database and update the grids.
void AskRecurrenceScope(qv::SchedulerEvent* event, bool ask);
// Deletes the entries of the row keys within the days, from the last key to the first, each looked
// up again (a key whose entry is gone is skipped).
void DeleteEntriesOfKeys(const QList<TGridEventInfo>& keys, double firstDay, double lastDay, bool ask);
