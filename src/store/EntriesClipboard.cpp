/*
 * Keeps copied calendar entries in an in-memory list, creates new entries from it, and moves or
 * copies one entry to another day. Copying takes values partly from the event and partly from its
 * Calendar row, so the shared table has to stand on that row before the row readers are used. New
 * entries are built in the storage, written with SaveEntry and posted only when the write
 * succeeded; otherwise they are cancelled and discarded. A move hands its new times to
 * UpdateEntry. Dates are day serials: the whole part is the day, the fraction the time of day.
 */
#include "store/EntriesClipboard.h"

#include "app/Services.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryChanges.h"
#include "store/EntryStorage.h"

#include <algorithm>
#include <cmath>

using qv::SchedulerEvent;

namespace {

// Leaves the shared table on the event's row, which rowText and rowInt rely on. When it gives
// false the user has already been told, so the callers just return.
bool locateSourceRow(SchedulerEvent* event) {
    qv::db::Table& t = databasesDM()->ADOTableCalendar;
    t.refresh();
    bool ok = false;
    const qint64 key = event->resourceId().toLongLong(&ok);
    // Turning the number back into text accepts only the plain form of a key: "42" passes, "042"
    // parses to 42 but is refused, and an empty ID fails the parse.
    if (ok && QString::number(key) == event->resourceId() && t.locate(key))
        return true;
    ShowStoreMessage(QStringLiteral("Records message1"),
                     QStringLiteral("This record has been deleted by another user."), MessageIcon::Warning);
    return false;
}

// Reads from whatever row the table stands on, so it is valid only after locateSourceRow succeeded
// and before anything moves the table.
QString rowText(const char* column) {
    return databasesDM()->ADOTableCalendar.value(QString::fromLatin1(column)).toString();
}

int rowInt(const char* column) {
    return databasesDM()->ADOTableCalendar.value(QString::fromLatin1(column)).toInt();
}

// floor keeps the result in [0, 1) for negative serials too: 45000.75 and -0.25 both give 0.75.
double timeOfDay(double serial) {
    return serial - std::floor(serial);
}

} // namespace

void ClearEntriesClipboard() {
    if (!databasesDM())
        return;
    auto& list = databasesDM()->FEntriesClipboard;
    while (!list.empty())
        list.pop_back();
}

// Adds to what the list already holds; for a fresh selection ClearEntriesClipboard has to be
// called first. Nothing is added when the row is gone.
void CopyEntriesToClipboard(SchedulerEvent* event) {
    if (!databasesDM() || !event || !locateSourceRow(event))
        return;
    auto rec = std::make_unique<TCalendarClipboardRec>();
    rec->Start = event->start();
    rec->Finish = event->finish();
    rec->AllDay = event->allDay();
    rec->Title = event->caption();
    rec->Reminder = event->reminder();
    rec->ReminderMinutesBeforeStart = event->reminderMinutesBeforeStart();
    rec->ReminderDate = event->reminderDate();
    // Priority and categories live in the row only (loading does not read them), so take them there.
    rec->Priority = rowInt("Priority");
    rec->Categories = store::splitLines(rowText("Category"));
    rec->Completion = event->customField(QStringLiteral("Completion")).toInt();
    rec->HasDescription = event->customField(QStringLiteral("HasDescription")).toString();
    // Attachments are not taken along, so the record says "N" whatever the source has.
    rec->HasAttachment = QStringLiteral("N");
    rec->Alarm_Action = rowInt("Alarm_Action");
    rec->Alarm_Tasks = store::splitLines(rowText("Alarm_Tasks"));
    rec->Play_Sound = rowText("Play_Sound");
    rec->Sound_File = rowText("Sound_File");
    // Without the "Y" mark Description stays empty, and an empty note is stored as NULL on paste.
    if (rec->HasDescription == QLatin1String("Y"))
        rec->Description = databasesDM()->ADOTableCalendar.value(QStringLiteral("Description")).toByteArray();
    databasesDM()->FEntriesClipboard.push_back(std::move(rec));
}

void PasteEntriesFromClipboard(double date) {
    if (!databasesDM() || databasesDM()->FEntriesClipboard.empty())
        return;
    const auto& list = databasesDM()->FEntriesClipboard;
    double earliest = std::floor(list.front()->Start);
    for (const auto& rec : list)
        earliest = std::min(earliest, std::floor(rec->Start));
    // One whole-day offset for all records keeps their spacing and times of day. Records starting
    // at 100.5 and 102.25, pasted on 200, get the offset 200 - 100 = 100 and start at 200.5 and
    // 202.25.
    const double offset = std::floor(date) - earliest;
    for (const auto& rec : list) {
        SchedulerEvent* e = nullptr;
        {
            StorageUpdatingGuard updating;
            e = EntriesStorage().createEvent();
            e->beginEditing();
            e->setAllDay(rec->AllDay);
            e->setStart(rec->Start + offset);
            // Finish was copied in the storage's own form, so an all-day entry needs no extra day
            // here.
            e->setFinish(rec->Finish + offset);
            e->setCaption(rec->Title);
            e->setReminder(rec->Reminder);
            e->setReminderMinutesBeforeStart(rec->ReminderMinutesBeforeStart);
            // Shifted like the start, so that the reminder keeps its distance from the entry.
            e->setReminderDate(rec->ReminderDate + offset);
            e->setCustomField(QStringLiteral("HasAttachment"), QStringLiteral("N"));
            e->setCustomField(QStringLiteral("Priority"), rec->Priority);
            e->setCustomField(QStringLiteral("Completion"), rec->Completion);
            e->setCustomField(QStringLiteral("Category"), store::joinLines(rec->Categories));
            e->setCustomField(QStringLiteral("HasDescription"), rec->HasDescription);

            TEventFields fields;
            fields.WriteExtra = true;
            fields.HasAttachment = QStringLiteral("N");
            fields.Priority = rec->Priority;
            fields.Completion = rec->Completion;
            fields.Alarm_Action = rec->Alarm_Action;
            fields.Alarm_Tasks = rec->Alarm_Tasks;
            fields.Play_Sound = rec->Play_Sound;
            fields.Sound_File = rec->Sound_File;
            fields.Categories = rec->Categories;
            fields.Description = rec->Description;
            // Each record is saved in a transaction of its own, so entries pasted before a failure
            // stay.
            if (!SaveEntry(e, true, false, fields)) {
                e->cancel();
                EntriesStorage().discard(e);
                return; // the records after a failed one are not pasted
            }
            // Covers both states after SaveEntry, the edit still open or already ended; it must be
            // closed before the post.
            if (e->isEditing())
                e->endEditing();
            e->post();
            if (StoreViewServices* views = qv::app::storeViews()) {
                views->UpdateGridRowsForEvent(true, e, false);
                views->UpdateGridRowsForEvent(true, e, true);
                views->RefreshDesktopIfShown(e);
            }
        }
    }
}

void MoveEntryToDate(SchedulerEvent* event, double date) {
    if (!event)
        return;
    const double start = std::floor(date) + timeOfDay(event->start());
    double finish = start + event->duration();
    // UpdateEntry expects an all-day entry's last day and adds the day again itself. An entry from
    // 45000 to 45002 moved to 45010 gives 45012 - 1 = 45011, which is stored as 45012.
    if (event->allDay())
        finish -= 1.0;
    // Only the dates flag is set; the values beside the false flags are ignored.
    UpdateEntry(event, false, QString(), true, start, finish, false, 0, false, 0, false, 2, false, std::nullopt);
}

void CopyEntryToDate(SchedulerEvent* event, double date) {
    if (!databasesDM() || !event || !locateSourceRow(event))
        return;
    StorageUpdatingGuard updating;
    SchedulerEvent* e = EntriesStorage().createEvent();
    e->beginEditing();
    e->setEventType(qv::EventType::None);
    e->setAllDay(event->allDay());
    const double start = std::floor(date) + timeOfDay(event->start());
    e->setStart(start);
    e->setFinish(start + event->duration());
    e->setReminder(event->reminder());
    e->setReminderMinutesBeforeStart(event->reminderMinutesBeforeStart());
    // Moves the reminder by the same distance as the start: an entry going from 45000.5 to 45003.5
    // has its reminder moved 3 days later.
    e->setReminderDate(event->reminderDate() + (start - event->start()));
    e->setCaption(event->caption());
    // This and the other row values are read before SaveEntry writes the new row, while the table
    // still stands on the source row.
    const QStringList categories = store::splitLines(rowText("Category"));
    e->setCustomField(QStringLiteral("HasAttachment"), QStringLiteral("N"));
    e->setCustomField(QStringLiteral("Priority"), rowInt("Priority"));
    e->setCustomField(QStringLiteral("Completion"), event->customField(QStringLiteral("Completion")));
    e->setCustomField(QStringLiteral("HasDescription"), event->customField(QStringLiteral("HasDescription")));
    e->setCustomField(QStringLiteral("Category"), store::joinLines(categories));
    e->setResourceId(event->resourceId());

    TEventFields fields;
    fields.WriteExtra = true;
    fields.HasAttachment = QStringLiteral("N");
    fields.Priority = rowInt("Priority");
    fields.Completion = event->customField(QStringLiteral("Completion")).toInt();
    fields.Alarm_Action = rowInt("Alarm_Action");
    fields.Alarm_Tasks = store::splitLines(rowText("Alarm_Tasks"));
    fields.Play_Sound = rowText("Play_Sound");
    fields.Sound_File = rowText("Sound_File");
    fields.Categories = categories;
    fields.Description = databasesDM()->ADOTableCalendar.value(QStringLiteral("Description")).toByteArray();
    if (SaveEntry(e, true, false, fields)) {
        if (e->isEditing())
            e->endEditing();
        e->post();
        if (StoreViewServices* views = qv::app::storeViews()) {
            views->UpdateGridRowsForEvent(true, e, false);
            views->UpdateGridRowsForEvent(true, e, true);
        }
    } else {
        e->cancel();
        EntriesStorage().discard(e);
    }
}
