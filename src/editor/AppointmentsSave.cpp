// OK and Apply of the entry editor: the row first, in one transaction, then the storage, the grids
// and the wallpaper.
#include "ui_AppointmentsFrm.h"

#include "app/Localization.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/MainFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TypedDateEdit.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcEditor)

using qv::EventType;
using qv::SchedulerEvent;

namespace {

// Deletes the series' changed and deleted occurrences through the storage, whose deletion handler
// removes their rows; false when one of them stays.
bool deleteExceptions(SchedulerEvent* series) {
    const bool was = FStorageUpdating;
    FStorageUpdating = false;
    const std::span<SchedulerEvent* const> listed = series->exceptions();
    const std::vector<SchedulerEvent*> exceptions(listed.begin(), listed.end());
    for (SchedulerEvent* x : exceptions)
        EntriesStorage().deleteEvent(x);
    FStorageUpdating = was;
    return !series->hasExceptions();
}

} // namespace

bool TAppointmentsFrm::SaveFromEditor(QAbstractButton* Sender) {
    // Redrawing the wallpaper may run the event loop: a second save or a close waits for this one.
    if (m_saving)
        return false;
    m_saving = true;
    const int changes = m_changes;
    const bool ok = saveNow(Sender, changes);
    m_saving = false;
    if (ok && Sender == m_ui->okButton) {
        m_closeAfterSave = false;
        m_closing = true;
        close();
    } else if (m_closeAfterSave) {
        m_closeAfterSave = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
    return ok;
}

bool TAppointmentsFrm::saveNow(QAbstractButton* Sender, int ChangesBefore) {
    // A date being typed counts; one that cannot be read stops the save.
    m_entryGone = false;
    if (!m_ui->startEdit->takeTypedText() || !m_ui->endEdit->takeTypedText())
        return false;
    cxDateEdit1PropertiesEditValueChanged();
    cxDateEdit2PropertiesEditValueChanged();
    if (!isModified() && !FIsNewRecord) {
        if (Sender == m_ui->okButton)
            m_closing = true; // closes unchanged
        return true;
    }
    const double shownStart = fieldValue(m_ui->startEdit);
    const double shownEnd = fieldValue(m_ui->endEdit);
    if (!CheckDateOrder(shownStart, shownEnd)) {
        m_ui->endEdit->setFocus();
        return false;
    }

    SchedulerEvent* event = nullptr;
    bool ok = false;
    bool storedActiveNote = false; // the row holds the active editor's note as m_savedNote
    bool insert = FIsNewRecord;
    {
        StorageUpdatingGuard updating;
        bool created = false;
        if (FEntryID.isEmpty()) {
            event = EntriesStorage().createEvent();
            created = true;
        } else if (FEntryID == FSeriesID) {
            if (SchedulerEvent* series = FindSeriesByID(FEntryID)) {
                // The occurrence may have got a row of its own since the window opened: that row is
                // what this window edits now; a deleted occurrence takes no changes.
                if (SchedulerEvent* own = series->exceptionAt(FRecurrenceIndex)) {
                    if (own->eventType() == EventType::Custom) {
                        event = own;
                        insert = false;
                        FEntryID = own->resourceId();
                        FIsNewRecord = false;
                    }
                } else {
                    event = CreateOccurrenceException(series, FRecurrenceIndex, int(EventType::Custom));
                    created = event != nullptr;
                }
            }
        } else {
            event = FindEventByID(FEntryID);
        }
        if (!event) {
            qCWarning(lcEditor) << "entry" << FEntryID << "is no longer in the storage; nothing saved";
            m_entryGone = true;
            ShowStoreMessage(QStringLiteral("Records message1"),
                             QStringLiteral("This record has been deleted by another user."), MessageIcon::Warning);
            return false;
        }
        event->beginEditing();
        auto giveUp = [&] {
            event->cancel();
            if (created)
                EntriesStorage().discard(event);
            event = nullptr;
        };

        if (!FIsNewRecord && FRecurrenceChanged && !FExceptionsAccepted &&
            (event->hasExceptions() || EntryEditorForms().IsEntryEditorOpen(event))) {
            const QString text = GetLanguageText(
                QStringLiteral("Messages"), QStringLiteral("Records message7"),
                QStringLiteral("Any exceptions, associated with this recurring appointment will be lost. Is this OK?"));
            if (qv::messageBox(text, MB_OKCANCEL | MB_ICONWARNING, this) != IDOK) {
                giveUp();
                return false;
            }
            FExceptionsAccepted = true;
        }
        if (FExceptionsAccepted && FSeriesID.isEmpty()) {
            if (event->hasExceptions() && !deleteExceptions(event)) {
                // A row that could not be deleted keeps its series as it was.
                giveUp();
                return false;
            }
            EntryEditorForms().CloseEntryEditors(event);
        }

        if (FSeriesID.isEmpty()) {
            if (FIsRecurring && m_ui->recurrenceCombo->currentIndex() != 0)
                StoreRecurrenceValues(event);
            else
                event->setEventType(EventType::None);
        }
        QString caption = m_ui->subjectEdit->text();
        if (caption.isEmpty())
            caption = RichTextActionsDM ? RichTextActionsDM->FUntitledText : QStringLiteral("Untitled");
        event->setCaption(caption);
        const bool allDay = m_ui->allDayBox->isChecked();
        event->setAllDay(allDay);
        if (allDay) {
            event->setStart(dayValue(m_ui->startEdit));
            event->setFinish(dayValue(m_ui->endEdit) + 1.0);
        } else {
            event->setStart(shownStart);
            event->setFinish(shownEnd);
        }
        event->setReminder(false);
        event->setCustomField(QStringLiteral("Priority"), FPriority);
        event->setCustomField(QStringLiteral("Completion"), m_ui->completedBox->isChecked() ? 100 : 0);
        event->setCustomField(QStringLiteral("HasAttachment"), QStringLiteral("N"));
        event->setCustomField(QStringLiteral("Category"), store::joinLines(FCategories));

        TEventFields fields;
        fields.WriteExtra = true;
        fields.HasAttachment = QStringLiteral("N");
        fields.Attachments = QStringList();
        fields.Priority = FPriority;
        fields.Completion = m_ui->completedBox->isChecked() ? 100 : 0;
        fields.Alarm_Action = FAlarmAction;
        fields.Alarm_Tasks = FAlarmTasks;
        fields.Play_Sound = FPlaySound;
        fields.Sound_File = FSoundFile;
        fields.Categories = FCategories;
        qv::RichTextEditor* note = GetActiveEditor();
        int converted = 0;
        {
            const bool was = m_noteSyncing;
            m_noteSyncing = true;
            converted = TRichTextActionsDM::ConvertPictureToJpeg(note);
            m_noteSyncing = was;
        }
        const int noteChanges = m_noteChanges;
        const bool wroteNote = TRichTextActionsDM::HasContent(note);
        // A note nobody edited is stored as the bytes it was read from: writing a long note out again
        // would cost more than the rest of the save.
        const bool noteAsStored = converted == 0 && m_savedNoteAt == noteChanges && !m_savedNote.isEmpty() &&
                                  !note->document()->isModified();
        // The stream read or stored last is let go before the next is written: a photo's bytes are
        // then held twice at most while the row is written, in the note and in SQLite's row.
        if (wroteNote && !noteAsStored) {
            m_savedNote.clear();
            if (!m_pendingNote.isEmpty()) {
                m_pendingNote.clear();
                m_descriptionFromGeneral = true;
            }
        }
        if (wroteNote)
            fields.Description = noteAsStored ? m_savedNote : note->noteStream();
        else if (!FUnreadableNote.isEmpty())
            fields.Description = FUnreadableNote;

        try {
            ok = SaveEntry(event, insert, false, fields);
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "entry" << FEntryID << "was not saved:" << e.what();
            ok = false;
        }
        if (!ok) {
            giveUp();
            return false;
        }
        if (event->isEditing())
            event->endEditing();
        event->post();
        FEntryID = event->resourceId();
        if (wroteNote)
            FUnreadableNote.clear();
        m_savedNote = fields.Description.value_or(QByteArray());
        m_savedNoteAt = noteChanges;
        storedActiveNote = wroteNote;
        EntriesStorage().fullRefresh();
        if (!FExceptionsAccepted && event->hasExceptions() && event->eventType() == EventType::Pattern) {
            try {
                ReloadEntryExceptions(event);
            } catch (const std::exception& e) {
                qCWarning(lcEditor) << "cannot read the changed occurrences of" << FEntryID << "again:" << e.what();
            }
        }
        if (StoreViewServices* views = qv::app::storeViews()) {
            views->UpdateGridRowsForEvent(insert, event, false);
            views->UpdateGridRowsForEvent(insert, event, true);
            views->RefreshDesktopIfShown(event);
        }
    }
    // Both editors now hold what was saved; the next edit in either marks the window again.
    {
        const bool was = m_noteSyncing;
        m_noteSyncing = true;
        qv::RichTextEditor* other =
            GetActiveEditor() == m_ui->generalNoteEdit ? m_ui->descriptionNoteEdit : m_ui->generalNoteEdit;
        // Only Apply keeps the window: after OK or a close's save nobody sees the other editor, and
        // a long note read into it would be laid out for nothing.
        if (Sender == m_ui->applyButton && GetActiveEditor()->document()->isModified()) {
            // The stream just stored, when nothing was typed since, fills the other editor: its
            // pictures then share the bytes the active editor and that stream already share.
            if (storedActiveNote && m_savedNoteAt == m_noteChanges && !m_savedNote.isEmpty()) {
                other->clear();
                if (other == m_ui->descriptionNoteEdit) {
                    // Read when its tab is shown, as on opening.
                    m_pendingNote = m_savedNote;
                    m_descriptionFromGeneral = false;
                } else {
                    other->loadNoteStream(m_savedNote);
                }
            } else {
                copyNote(GetActiveEditor(), other);
            }
        }
        m_ui->generalNoteEdit->document()->setModified(false);
        m_ui->descriptionNoteEdit->document()->setModified(false);
        m_noteSyncing = was;
    }
    // What was typed while the row was written still counts as a change.
    m_ui->applyButton->setEnabled(m_changes != ChangesBefore);
    if (Sender == m_ui->applyButton) {
        FIsNewRecord = false;
        return true;
    }
    if (mainFrm())
        mainFrm()->SelectGridRowByID(event);
    return true;
}
