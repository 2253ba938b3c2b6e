#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class EntryEditorView;
namespace qv {
class SchedulerEvent;
}

// Whether an open editor stands for the event: a single entry's or a series' own editor, or, for an
// occurrence (plain, changed or deleted), the editor of its series' occurrence at its index, opened
// on the plain occurrence or on its row.
bool EditorStandsFor(const EntryEditorView& Editor, const qv::SchedulerEvent& Event);
// The editors that go with the event when it is deleted: those that stand for it, and for a series
// also the editors of its occurrences; in the order given.
QList<EntryEditorView*> EditorsOfEvent(const qv::SchedulerEvent& Event, const QList<EntryEditorView*>& Open);

// Creates an entry from the main grid's new-item row.
bool AddEntryFromNewRow();
// Applies changed fields to an entry or occurrence (a display copy); Finish is the end as the grid
// shows it (an all-day entry's last day). Changing an occurrence makes a changed occurrence.
bool UpdateEntry(qv::SchedulerEvent* Event, bool TitleChanged, const QString& Title, bool DatesChanged, double Start,
                 double Finish, bool CompletionChanged, int Completion, bool ReminderChanged, int Reminder,
                 bool PriorityChanged, int Priority, bool CategoryChanged,
                 const std::optional<QStringList>& Categories);
bool ToggleEntryCompleted(qv::SchedulerEvent* Event);
