/*
 * Creates entries from the grid's new-item row, applies single changes to existing ones, and finds
 * the open editors that belong to an event. UpdateEntry keeps the Calendar row, the event in the
 * storage, the grid and an open editor in step. An event with a row of its own is written first
 * and changed in memory after the commit; a plain occurrence becomes a changed occurrence, built
 * in memory and inserted by SaveEntry. Storage changes run under StorageUpdatingGuard, and the
 * grid rows are updated once that scope has ended.
 */
#include "store/EntryChanges.h"

#include "app/Localization.h"
#include "app/Services.h"
#include "store/DatabaseFailure.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"

#include <optional>

using qv::EventType;
using qv::SchedulerEvent;

namespace {

// Equal dates pass, since an all-day entry of one day has the same midnight as start and end.
bool checkDateOrder(double start, double finish) {
    if (start <= finish)
        return true;
    ShowStoreMessage(QStringLiteral("Controls message2"),
                     QStringLiteral("The end date you entered occurs before the start date."), MessageIcon::Warning);
    return false;
}

// Accepts an ID only when it is the exact decimal text of a key, so "042" does not find row 42. It
// stays silent on failure and leaves it to the caller whether to tell the user.
bool locateRow(qv::db::Table& t, const QString& resourceId) {
    bool ok = false;
    const qint64 key = resourceId.toLongLong(&ok);
    return ok && QString::number(key) == resourceId && t.locate(key);
}

EntryEditorView* matchingEditor(SchedulerEvent* Event) {
    EntryEditorView* found = nullptr;
    StoreViewServices* views = qv::app::storeViews();
    if (!views)
        return nullptr;
    for (EntryEditorView* ed : views->openEntryEditors())
        if (EditorStandsFor(*ed, *Event))
            found = ed; // the last match counts
    return found;
}

} // namespace

bool EditorStandsFor(const EntryEditorView& Editor, const SchedulerEvent& Event) {
    if (Editor.entryID().isEmpty())
        return false;
    const SchedulerEvent* series = Event.pattern();
    // An editor without a series ID was opened on a single entry or on a series itself. Requiring
    // an event without a pattern keeps an occurrence from matching its series' editor through the
    // ID alone.
    if (Editor.patternID().isEmpty())
        return !series && Editor.entryID() == Event.resourceId();
    // Without its series only an Exception event can still match an occurrence's editor, and then
    // by index and its own ID.
    if (!series && Event.eventType() != EventType::Exception)
        return false;
    // All occurrences of a series share the series ID, so the index tells them apart: an editor on
    // index 3 does not stand for occurrence 4.
    if (Editor.recurrenceIndex() != Event.recurrenceIndex())
        return false;
    // The series' ID and the index name the occurrence whether or not it had a row when the editor
    // opened; the event's own ID covers one whose series is gone.
    return Editor.entryID() == Event.resourceId() || (series && Editor.patternID() == series->resourceId());
}

QList<EntryEditorView*> EditorsOfEvent(const SchedulerEvent& Event, const QList<EntryEditorView*>& Open) {
    QList<EntryEditorView*> out;
    const bool isSeries = Event.eventType() == EventType::Pattern;
    const QString id = Event.resourceId();
    for (EntryEditorView* ed : Open) {
        if (ed->entryID().isEmpty())
            continue;
        // For a series, the first comparison finds its own editor and the second those of its
        // occurrences at any index. Any other event gets the stricter test of EditorStandsFor.
        if (isSeries ? ed->entryID() == id || ed->patternID() == id : EditorStandsFor(*ed, Event))
            out << ed;
    }
    return out;
}

// Gives false without creating anything when the row cannot be read or its dates are in the wrong
// order. After a failed save the new event is discarded again.
bool AddEntryFromNewRow() {
    NewItemRowValues row;
    StoreViewServices* views = qv::app::storeViews();
    if (!views || !views->readNewItemRow(&row))
        return false;
    if (!checkDateOrder(row.start, row.end))
        return false;
    SchedulerEvent* e = nullptr;
    bool ok = false;
    {
        StorageUpdatingGuard updating;
        e = EntriesStorage().createEvent();
        e->beginEditing();
        const bool allDay = store::isMidnightPair(row.start, row.end);
        e->setCaption(row.title);
        e->setAllDay(allDay);
        e->setStart(row.start);
        // The row holds an all-day entry's last day, the storage the day after it: 45000 to 45001
        // is kept as 45000 to 45002.
        e->setFinish(allDay ? row.end + 1.0 : row.end);
        e->setReminder(false);
        e->setCustomField(QStringLiteral("Priority"), 2);
        e->setCustomField(QStringLiteral("Completion"), row.completion);
        e->setCustomField(QStringLiteral("HasAttachment"), QStringLiteral("N"));
        e->setCustomField(QStringLiteral("Category"), QString());

        // Repeats the custom fields set above, because SaveEntry takes these values from here; the
        // two sets have to agree, or row and storage would differ.
        TEventFields fields;
        fields.WriteExtra = true;
        fields.HasAttachment = QStringLiteral("N");
        fields.Priority = 2;
        fields.Completion = row.completion;
        fields.Alarm_Action = 0;
        fields.Play_Sound = QStringLiteral("N");
        fields.Categories = QStringList();
        ok = SaveEntry(e, true, false, fields);
        if (ok) {
            if (e->isEditing())
                e->endEditing();
            e->post();
            // The grid row receives the IDs only after save and post, so a failed save never ties
            // it to a discarded event.
            views->writeNewItemRowIds(e->id(), e->resourceId(), e->recurrenceIndex());
        } else {
            e->cancel();
            EntriesStorage().discard(e);
            e = nullptr;
        }
    }
    if (ok) {
        views->UpdateGridRowsForEvent(true, e, false);
        views->UpdateGridRowsForEvent(true, e, true);
        views->RefreshDesktopIfShown(e);
    }
    return ok;
}

// Each value counts only when its Changed flag is set. Gives true only when the change was
// written. It gives false, among other cases, for a deleted occurrence, for a missing row and when
// an open editor takes precedence.
bool UpdateEntry(SchedulerEvent* Event, bool TitleChanged, const QString& Title, bool DatesChanged, double Start,
                 double Finish, bool CompletionChanged, int Completion, bool ReminderChanged, int Reminder,
                 bool PriorityChanged, int Priority, bool CategoryChanged,
                 const std::optional<QStringList>& Categories) {
    if (!Event || !databasesDM())
        return false;
    if (EntryViewServices* grid = qv::app::entryViews())
        grid->hideGridInplaceEditor(false);
    if (Event->eventType() == EventType::Occurrence) {
        // A copy made before the occurrence got a row of its own: that row is what changes, and a
        // deleted occurrence stays deleted.
        const SchedulerEvent* series = Event->pattern();
        if (SchedulerEvent* own = series ? series->exceptionAt(Event->recurrenceIndex()) : nullptr) {
            if (own->eventType() != EventType::Custom)
                return false;
            // The event is now a changed occurrence, so the code below edits its existing row
            // instead of inserting a second one for the same index.
            Event = own;
        }
    }
    EntryEditorView* editor = matchingEditor(Event);
    // Such an editor takes precedence: it is brought to the front, the change is dropped, and the
    // grid row is filled again from the stored event. A series is exempt from this.
    if (editor && !editor->startDateEnabled() && Event->eventType() != EventType::Pattern) {
        editor->restoreAndRaise();
        if (StoreViewServices* views = qv::app::storeViews())
            views->UpdateGridRowsForEvent(false, Event->source(), false);
        return false;
    }
    qv::db::Table& t = databasesDM()->ADOTableCalendar;
    t.refresh();
    // Both branches below need the table on this row: one edits it, the other reads from it the
    // values that a new changed occurrence takes over.
    if (!locateRow(t, Event->resourceId())) {
        ShowStoreMessage(QStringLiteral("Records message1"),
                         QStringLiteral("This record has been deleted by another user."), MessageIcon::Warning);
        return false;
    }

    SchedulerEvent* target = nullptr;
    bool isNew = false;
    bool ok = false;
    {
        StorageUpdatingGuard updating;
        const bool allDay = store::isMidnightPair(Start, Finish);
        // Finish is the last day of an all-day entry, the stored end the day after: 45011 becomes
        // 45012. Both values are used only when the dates changed, so callers may pass zeros
        // otherwise.
        const double storedFinish = allDay ? Finish + 1.0 : Finish;
        if (Event->eventType() != EventType::Occurrence) {
            // Event may be a display copy, so the change goes to the stored event behind it.
            target = Event->source();
            const QString title = Title.isEmpty() ? qv::app::untitledText() : Title;
            try {
                // On an error the inner handler cancels the row edit while the transaction still
                // exists, then rethrows. The transaction is left without a commit, and the outer
                // handler reports the failure with ok still false.
                qv::db::Transaction tx(databasesDM()->ADOConnection1);
                try {
                    t.edit();
                    if (TitleChanged)
                        t.setValue(QStringLiteral("Title"), title);
                    if (DatesChanged) {
                        t.setValue(QStringLiteral("All_Day"), allDay ? QStringLiteral("Y") : QStringLiteral("N"));
                        t.setValue(QStringLiteral("B_Date"), Start);
                        t.setValue(QStringLiteral("End_Date"), storedFinish);
                    }
                    if (CompletionChanged) {
                        t.setValue(QStringLiteral("Completion"), Completion);
                        // A completed entry loses its reminder. The reminder change comes after
                        // this, here and in the storage, so an explicit value wins when both are
                        // given.
                        if (Completion == 100)
                            t.setValue(QStringLiteral("Remind_Check"), QStringLiteral("N"));
                    }
                    if (ReminderChanged)
                        t.setValue(QStringLiteral("Remind_Check"),
                                   Reminder == 1 ? QStringLiteral("Y") : QStringLiteral("N"));
                    if (PriorityChanged)
                        t.setValue(QStringLiteral("Priority"), Priority);
                    t.setValue(QStringLiteral("Modified"), store::now());
                    t.post();
                    tx.commit();
                    ok = true;
                } catch (...) {
                    t.cancel();
                    throw;
                }
            } catch (const std::exception& e) {
                ShowEntryWriteFailure(e);
            }
            // The stored event is touched only after the commit, so it does not show values that
            // were never written.
            if (ok) {
                target->beginEditing();
                if (TitleChanged)
                    target->setCaption(title);
                if (DatesChanged) {
                    target->setAllDay(allDay);
                    target->setStart(Start);
                    target->setFinish(storedFinish);
                }
                if (CompletionChanged) {
                    target->setCustomField(QStringLiteral("Completion"), Completion);
                    if (Completion == 100)
                        target->setReminder(false);
                }
                if (ReminderChanged)
                    target->setReminder(Reminder != 0);
                if (PriorityChanged)
                    target->setCustomField(QStringLiteral("Priority"), Priority);
                target->endEditing();
            }
        } else {
            // Created at the occurrence's present start; new dates are applied afterwards. If none
            // can be created, target stays null, ok stays false and the grid is updated from the
            // series.
            target = EntriesStorage().createOccurrence(Event->source(), Event->start(), EventType::Custom);
            if (target) {
                isNew = true;
                target->setFinish(Event->finish());
                // The index keeps the occurrence tied to its place in the series even when it
                // moves to another day; exceptionAt and EditorStandsFor look it up by this number.
                target->setRecurrenceIndex(Event->recurrenceIndex());
                target->beginEditing();
                if (TitleChanged)
                    target->setCaption(Title);
                if (DatesChanged) {
                    target->setAllDay(allDay);
                    target->setStart(Start);
                    target->setFinish(storedFinish);
                }
                TEventFields fields;
                fields.WriteExtra = true;
                // Whatever the caller did not change is copied from the row the table stands on,
                // so the new row does not lose it. These reads have to come before SaveEntry
                // inserts.
                fields.Priority = PriorityChanged ? Priority : t.value(QStringLiteral("Priority")).toInt();
                target->setCustomField(QStringLiteral("Priority"), fields.Priority);
                fields.Completion = CompletionChanged ? Completion : t.value(QStringLiteral("Completion")).toInt();
                if (CompletionChanged && Completion == 100)
                    target->setReminder(false);
                target->setCustomField(QStringLiteral("Completion"), fields.Completion);
                if (ReminderChanged)
                    target->setReminder(Reminder != 0);
                fields.Alarm_Action = t.value(QStringLiteral("Alarm_Action")).toInt();
                fields.Alarm_Tasks = store::splitLines(t.value(QStringLiteral("Alarm_Tasks")).toString());
                fields.Play_Sound = t.value(QStringLiteral("Play_Sound")).toString();
                fields.Sound_File = t.value(QStringLiteral("Sound_File")).toString();
                // The caller's categories need both the flag and a value; a set flag with no value
                // falls back to the row's. An empty list given with the flag clears them.
                const QStringList categories = CategoryChanged && Categories
                                                   ? *Categories
                                                   : store::splitLines(t.value(QStringLiteral("Category")).toString());
                fields.Categories = categories;
                target->setCustomField(QStringLiteral("Category"), store::joinLines(categories));
                const QByteArray note = t.value(QStringLiteral("Description")).toByteArray();
                // Left unset for an empty note, which stores NULL.
                if (!note.isEmpty())
                    fields.Description = note;
                target->endEditing();
                ok = SaveEntry(target, true, false, fields);
            }
        }
        if (ok) {
            // The caption is compared after the post. If it came back different, it is set again
            // by way of an empty one, so that the storage ends with the caption that was saved; an
            // empty caption is left alone.
            const QString noted = target->caption();
            target->post();
            if (target->caption() != noted && !noted.isEmpty()) {
                target->setCaption(QString());
                target->post();
                target->setCaption(noted);
                target->post();
            }
            EntriesStorage().fullRefresh();
        } else if (isNew) {
            // A new occurrence is removed altogether, and clearing target makes the grid update
            // below use the series. An existing event stays in the storage and only has its edit
            // cancelled.
            target->cancel();
            EntriesStorage().discard(target);
            target = nullptr;
        } else if (target) {
            target->cancel();
        }
    }
    // After a failed changed occurrence the grid shows the series' occurrence again.
    if (StoreViewServices* views = qv::app::storeViews())
        views->UpdateGridRowsForEvent(isNew && ok, target ? target : Event->source(), false);
    if (ok) {
        if (StoreViewServices* views = qv::app::storeViews()) {
            views->UpdateGridRowsForEvent(isNew, target, true);
            views->RefreshDesktopIfShown(target);
        }
        if (editor) {
            if (TitleChanged)
                editor->setSubject(target->caption());
            if (CompletionChanged)
                editor->setCompleted(target->customField(QStringLiteral("Completion")).toInt() == 100);
            // A series' editor keeps its dates. For the others an all-day end goes back to the
            // last day, so a stored 45012 is shown as 45011.
            if (DatesChanged && target->eventType() != EventType::Pattern)
                editor->setDates(target->allDay(), target->start(),
                                 target->allDay() ? target->finish() - 1.0 : target->finish());
            // An editor waiting for its occurrence's row gets that row's ID, so that it matches
            // the event by ID from now on.
            if (editor->occurrencePending())
                editor->setOccurrenceRow(target->resourceId());
        }
    }
    return ok;
}

// Decides by the refreshed row, not by the event. Anything below 100 becomes 100, and 100 becomes
// 0: an entry at 40 goes to 100 and then to 0, not back to 40. UpdateEntry also turns the reminder
// off at 100, and going back to 0 does not turn it on again. A missing row gives false with no
// message.
bool ToggleEntryCompleted(SchedulerEvent* Event) {
    if (!Event || !databasesDM())
        return false;
    qv::db::Table& t = databasesDM()->ADOTableCalendar;
    t.refresh();
    if (!locateRow(t, Event->resourceId()))
        return false;
    const int completion = t.value(QStringLiteral("Completion")).toInt();
    return UpdateEntry(Event, false, QString(), false, 0, 0, true, completion < 100 ? 100 : 0, false, 0, false, 2,
                       false, std::nullopt);
}
