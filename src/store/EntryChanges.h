#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {
class SchedulerEvent;
}

// Creates an entry from the main grid's new-item row.
bool AddEntryFromNewRow();
// Applies changed fields to an entry or occurrence (a display copy); Finish is the end as the grid
// shows it (an all-day entry's last day). Changing an occurrence makes a changed occurrence.
bool UpdateEntry(qv::SchedulerEvent* Event, bool TitleChanged, const QString& Title, bool DatesChanged, double Start,
                 double Finish, bool CompletionChanged, int Completion, bool ReminderChanged, int Reminder,
                 bool PriorityChanged, int Priority, bool CategoryChanged,
                 const std::optional<QStringList>& Categories);
bool ToggleEntryCompleted(qv::SchedulerEvent* Event);
