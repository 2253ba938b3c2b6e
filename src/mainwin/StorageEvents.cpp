// What the main window does when the scheduler storage changes without the program having written
// the row first: above all deletions, which the commands make only in the storage.
#include "app/Services.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryChanges.h"
#include "store/EntryStorage.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMainWin, "qv.mainwin")

using qv::EventType;
using qv::SchedulerEvent;

namespace {

// An empty list stands for a missing editor service, so callers can loop over the result without a
// check of their own.
QList<EntryEditorView*> openEditors() {
    EntryEditorServices* editors = qv::app::entryEditors();
    return editors ? editors->openEntryEditors() : QList<EntryEditorView*>();
}

// The editor open on the event: the last one that matches counts.
EntryEditorView* editorOf(const SchedulerEvent& event) {
    EntryEditorView* found = nullptr;
    for (EntryEditorView* ed : openEditors())
        if (EditorStandsFor(*ed, event))
            found = ed;
    return found;
}

void cancelEditors(const QList<EntryEditorView*>& doomed) {
    if (EntryEditorServices* editors = qv::app::entryEditors(); editors && !doomed.isEmpty())
        editors->CancelEditors(doomed);
}

// The ID has to come back unchanged from a number before the table is asked: "12" is looked up,
// while "012", "12a" and an empty ID give false at once.
bool locateRow(qv::db::Table& t, const QString& resourceId) {
    bool ok = false;
    const qint64 key = resourceId.toLongLong(&ok);
    return ok && QString::number(key) == resourceId && t.locate(key);
}

} // namespace

// The handlers hold this window's pointer, so removeStorageHandlers has to run before the window
// is destroyed.
void TMainFrm::installStorageHandlers() {
    EntriesStorage().onEventInserted = [this](SchedulerEvent& e) { cxSchedulerStorage1EventInserted(e); };
    EntriesStorage().onEventModified = [this](SchedulerEvent& e) { return cxSchedulerStorage1EventModified(e); };
    EntriesStorage().onEventDeleted = [this](SchedulerEvent& e) { return cxSchedulerStorage1EventDeleted(e); };
}

void TMainFrm::removeStorageHandlers() {
    EntriesStorage().onEventInserted = nullptr;
    EntriesStorage().onEventModified = nullptr;
    EntriesStorage().onEventDeleted = nullptr;
}

void TMainFrm::cxSchedulerStorage1EventInserted(SchedulerEvent& /*event*/) {
    // No row is written here. The mark tells the next change handled by
    // cxSchedulerStorage1EventModified that the entry is new, and that handler clears it again.
    if (!FStorageUpdating)
        FEventInserted = true;
}

bool TMainFrm::cxSchedulerStorage1EventModified(SchedulerEvent& event) {
    // A change made while this flag is up is accepted without another save, so a write under way
    // does not start a second one.
    if (FStorageUpdating)
        return true;
    EntryEditorView* editor = editorOf(event);
    if (editor && !editor->startDateEnabled() && event.eventType() != EventType::Pattern) {
        // The editor holds a recurrence that is not saved yet: its entry is not changed from outside.
        editor->restoreAndRaise();
        // From here on every way out clears the mark. Left standing, it would make the next change
        // to some other entry count as a new entry.
        FEventInserted = false;
        return false;
    }
    // An entry is not saved without a title: a changed occurrence takes its series' title when the
    // series is known, and anything else gets the untitled text.
    if (event.caption().isEmpty()) {
        const SchedulerEvent* series = event.pattern();
        event.setCaption(event.eventType() == EventType::Custom && series ? series->caption()
                                                                          : qv::app::untitledText());
    }
    // Deleting one occurrence of a series arrives here as a change of type to Exception, not
    // through the deleted handler.
    const bool deletedOccurrence = event.eventType() == EventType::Exception;
    // Found before the write: a deleted occurrence's row gives the event an ID of its own, which no
    // editor opened on the plain occurrence holds.
    const QList<EntryEditorView*> doomed =
        deletedOccurrence ? EditorsOfEvent(event, openEditors()) : QList<EntryEditorView*>();
    TEventFields fields;
    // A new entry that already carries a resource ID takes its extra fields from the row with that
    // ID; one without an ID gets the fixed starting values in the else branch.
    if (FEventInserted && !deletedOccurrence) {
        fields.WriteExtra = true;
        fields.HasAttachment = QStringLiteral("N");
        event.setCustomField(QStringLiteral("HasAttachment"), QStringLiteral("N"));
        fields.Categories = QStringList();
        if (!event.resourceId().isEmpty()) {
            qv::db::Table& t = databasesDM()->ADOTableCalendar;
            // Refreshed before the lookup, so that a row removed elsewhere in the meantime is
            // missed here and the change is refused.
            t.refresh();
            if (!locateRow(t, event.resourceId())) {
                ShowStoreMessage(QStringLiteral("Records message1"),
                                 QStringLiteral("This record has been deleted by another user."), MessageIcon::Warning);
                FEventInserted = false;
                return false;
            }
            fields.Priority = t.value(QStringLiteral("Priority")).toInt();
            fields.Completion = t.value(QStringLiteral("Completion")).toInt();
            fields.Alarm_Action = t.value(QStringLiteral("Alarm_Action")).toInt();
            fields.Alarm_Tasks = store::splitLines(t.value(QStringLiteral("Alarm_Tasks")).toString());
            fields.Play_Sound = t.value(QStringLiteral("Play_Sound")).toString();
            fields.Sound_File = t.value(QStringLiteral("Sound_File")).toString();
            // An empty note leaves the Description field as it was constructed.
            const QByteArray note = t.value(QStringLiteral("Description")).toByteArray();
            if (!note.isEmpty())
                fields.Description = note;
        } else {
            fields.Priority = 2;
            fields.Completion = 0;
            fields.Alarm_Action = 0;
            fields.Play_Sound = QStringLiteral("Y");
        }
        // The event gets the same values that SaveEntry is given, so the storage and the row
        // agree.
        event.setCustomField(QStringLiteral("Priority"), fields.Priority);
        event.setCustomField(QStringLiteral("Completion"), fields.Completion);
    }
    bool ok = false;
    {
        // The guard's scope covers the save alone; the grid and the editors are brought up to date
        // after it has ended.
        StorageUpdatingGuard updating;
        ok = SaveEntry(&event, FEventInserted, deletedOccurrence, fields);
    }
    if (ok && deletedOccurrence) {
        UpdateGridRowsForEvent(FEventInserted, &event, false);
        UpdateGridRowsForEvent(FEventInserted, &event, true);
    }
    if (ok && deletedOccurrence) {
        // The list was gathered before the save, but the editors are closed only once the save has
        // succeeded; a failed one leaves them open.
        cancelEditors(doomed);
    } else if (ok && editor) {
        editor->setSubject(event.caption());
        // The finish of an all-day event is the day after its last one, while the editor takes the
        // last day itself: start 100 and finish 102 are passed on as 100 and 101.
        if (event.eventType() != EventType::Pattern)
            editor->setDates(event.allDay(), event.start(), event.allDay() ? event.finish() - 1.0 : event.finish());
        // The ID is read after the save, so the editor of a pending occurrence is tied to the row
        // as saved.
        if (editor->occurrencePending())
            editor->setOccurrenceRow(event.resourceId());
    }
    FEventInserted = false;
    return ok;
}

// The row goes first, and only then the editors and grid rows. When the row can't be deleted,
// false keeps the event in the storage and nothing on screen has changed yet.
bool TMainFrm::cxSchedulerStorage1EventDeleted(SchedulerEvent& event) {
    if (FStorageUpdating)
        return true;
    const QList<EntryEditorView*> doomed = EditorsOfEvent(event, openEditors());
    if (!databasesDM() || !DeleteEntryRecord(&event)) {
        qCWarning(lcMainWin) << "the row of entry" << event.resourceId() << "was not deleted; the entry stays";
        return false;
    }
    cancelEditors(doomed);
    DeleteGridRowsForEvent(&event, false);
    DeleteGridRowsForEvent(&event, true);
    // The event leaves the storage only after this handler: the wallpaper is drawn once it is gone.
    if (IsShownOnDesktop(&event))
        RequestDesktopRedraw();
    return true;
}

// Requests made before control returns to the event loop share one redraw: deleting five shown
// entries in a row starts one timer.
void TMainFrm::RequestDesktopRedraw() {
    if (m_desktopRedrawPending)
        return;
    m_desktopRedrawPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so a request made during the redraw starts a new timer and isn't
        // lost.
        m_desktopRedrawPending = false;
        RedrawDesktopCalendar();
    });
}
