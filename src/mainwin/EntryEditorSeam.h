#pragma once

#include <QDate>
#include <QList>

#include <functional>

class QWidget;
class EntryEditorView;

namespace qv {
class SchedulerEvent;
}

// How the main window and the day list reach the entry editor windows. The editor subsystem
// installs its implementation with setEntryEditors(); until it does, the commands that open an
// editor stay disabled.
class EntryEditors {
public:
    virtual ~EntryEditors() = default;
    // An editor for a new entry on the day.
    virtual void OpenNewEntryEditor(const QDate& day) = 0;
    // An editor for the entry (a display copy of a grid row).
    virtual void OpenEntryEditor(qv::SchedulerEvent* event) = 0;
    // Open editors in opening order.
    virtual QList<EntryEditorView*> openEntryEditors() = 0;
    // Cancels the editors of a deleted entry (a series: also those of its occurrences).
    virtual void CloseEditorsOfEvent(qv::SchedulerEvent* event) = 0;
    // Before the program ends: each modified editor asks whether to save (Yes saves, No drops the
    // changes, Cancel keeps it open); with assumeYes (the session ends and will not wait) each is
    // saved without a question. Then every editor closes. False when an editor stays open.
    virtual bool CloseAllEditors(bool assumeYes) = 0;
};

// The installed editors, or nullptr while none are.
EntryEditors* entryEditors();
// nullptr removes them. Not owned.
void setEntryEditors(EntryEditors* editors);

// The answer to "this occurrence or the series?".
enum class TRecurrenceChoice { Cancelled, Occurrence, Series };
// Asks about a recurring entry's occurrence, to open it (deleteMode false) or to delete it, centred
// over the window given. Installed by the editor subsystem, which owns the dialog.
using TRecurrenceQuestion = std::function<TRecurrenceChoice(qv::SchedulerEvent* event, bool deleteMode, QWidget* over)>;
void setRecurrenceQuestion(TRecurrenceQuestion question);
// Cancelled (with a warning in the log) while no question is installed.
TRecurrenceChoice askRecurrenceQuestion(qv::SchedulerEvent* event, bool deleteMode, QWidget* over);
