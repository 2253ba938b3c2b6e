/*
 * Opens, finds and closes the entry editor windows. Opening an entry settles which target is meant
 * (plain entry, whole series or one occurrence), raises an editor that already shows it, or else
 * reads the stored row, fills a new window and registers it through add(). The list of open
 * editors holds guarded pointers and also shrinks when an editor reports that it closed; the other
 * methods work on copies of it. An editor's entry ID, series ID and recurrence index together say
 * what it shows. The same code also lists the editor's commands for the command report.
 */
#include "editor/EntryEditors.h"

#include "app/Localization.h"
#include "app/Services.h"
#include "editor/AppointmentsFrm.h"
#include "editor/NoteBars.h"
#include "editor/NoteReadAhead.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/CommandReport.h"
#include "mainwin/EntriesListFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/scheduler/SchedulerEvent.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TypeAhead.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryChanges.h"
#include "store/EntryStorage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>
#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcEditor, "qv.editor")

using qv::EventType;
using qv::SchedulerEvent;

namespace {

// What the opener reads of the entry's row before the window exists, so that a row it cannot
// read opens no editor that would then overwrite it.
struct RowValues {
    // Stays false when there is no such row or the ID is not a plain number; the other fields then
    // keep their defaults.
    bool found = false;
    int alarmAction = 0;
    QStringList alarmTasks;
    QString playSound = QStringLiteral("N");
    QString soundFile;
    QByteArray note;
};

// Three outcomes: a filled row, a row with found false, and nullopt when reading threw. The last
// has already shown its message, so the caller just gives up.
std::optional<RowValues> readRow(const QString& databaseID) {
    RowValues v;
    if (!databasesDM())
        return v;
    try {
        qv::db::Table& t = databasesDM()->ADOTableCalendar;
        bool ok = false;
        // The number must turn back into the same text: "007" parses as 7 but is not the ID "7",
        // so it counts as not found.
        const qint64 key = databaseID.toLongLong(&ok);
        // Locating reads the row afresh from the file.
        if (!ok || QString::number(key) != databaseID || !t.locate(key))
            return v;
        v.found = true;
        v.alarmAction = t.value(QStringLiteral("Alarm_Action")).toInt();
        v.alarmTasks = store::splitLines(t.value(QStringLiteral("Alarm_Tasks")).toString());
        v.playSound = t.value(QStringLiteral("Play_Sound")).toString();
        v.soundFile = t.value(QStringLiteral("Sound_File")).toString();
        v.note = t.value(QStringLiteral("Description")).toByteArray();
        return v;
    } catch (const std::exception& e) {
        qCWarning(lcEditor) << "cannot read the row of entry" << databaseID << ":" << e.what();
        ShowStoreMessage(QStringLiteral("Records message1"),
                         QStringLiteral("This record has been deleted by another user."), MessageIcon::Warning);
        return std::nullopt;
    }
}

// The window that owns the recurrence question: the entries list while it is visible, otherwise
// the main window; nullptr when there is neither.
QWidget* questionOwner() {
    if (entriesListFrm() && entriesListFrm()->isVisible())
        return entriesListFrm();
    MainWindowServices* main = qv::app::mainWindow();
    return main ? main->mainWidget() : nullptr;
}

} // namespace

TEntryEditors& EntryEditorForms() {
    // Made on the first call and shared by all callers, so there is one list of open editors.
    static TEntryEditors editors;
    return editors;
}

namespace {

// The editor's toolbars, drop-downs and menus, from an editor made for the report and never shown.
std::shared_ptr<void> editorCommandPlaces(QList<CommandPlace>& places) {
    // Without the command module nothing is listed and the returned keeper is empty.
    if (!RichTextActionsDM)
        return {};
    auto* f = new TAppointmentsFrm;
    // The caller gets the editor as an untyped owner, hence the deleter that casts back to the
    // real type. The places point to actions that can belong to this editor, so the keeper has to
    // live as long as they are used.
    std::shared_ptr<void> keep(f, [](void* p) { delete static_cast<TAppointmentsFrm*>(p); });
    auto add = [&](const QString& container, QAction* a) {
        // The command module runs every one of its actions; it says which of them do their work.
        const QString name = a->objectName();
        // Compares the action itself and not just its name: another action that happens to share a
        // command's name is not marked.
        if (RichTextActionsDM->Action(name) == a && RichTextActionsDM->CommandWorks(name))
            qv::app::markCommandHandled(a);
        places.append({container, a});
    };
    // Goes down into submenus and lists their end items under the name of the menu that directly
    // holds them; an item that opens a submenu is not listed itself. A std::function, because the
    // lambda calls itself.
    std::function<void(const QMenu*)> addMenu = [&](const QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || qobject_cast<QWidgetAction*>(a))
                continue;
            if (a->menu())
                addMenu(a->menu());
            else
                add(QStringLiteral("editor:") + menu->objectName(), a);
        }
    };
    // Has to come before the tool bars are looked up, since findChildren returns just those that
    // exist at that moment.
    if (auto* bars = f->findChild<TNoteBars*>())
        bars->EnsureBars();
    for (const QToolBar* bar : f->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                continue;
            if (qobject_cast<QWidgetAction*>(a)) {
                // A drop-down button: its command and its menu.
                if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
                    if (b->defaultAction())
                        add(QStringLiteral("editor:") + bar->objectName(), b->defaultAction());
                    if (b->menu())
                        addMenu(b->menu());
                }
                continue;
            }
            add(QStringLiteral("editor:") + bar->objectName(), a);
            if (a->menu())
                addMenu(a->menu());
        }
    }
    // These two menus are asked for by name, as the walk over the tool bars reaches only menus
    // attached to a button or an action.
    if (const auto* bars = f->findChild<TNoteBars*>()) {
        addMenu(bars->menu(NoteBarMenu::Editor));
        addMenu(bars->menu(NoteBarMenu::Ruler));
    }
    return keep;
}

} // namespace

void RegisterEntryEditors() {
    qv::app::setEntryEditors(&EntryEditorForms());
    // The static's initialiser runs once, so a repeated call sets the editors again but does not
    // add the report's source twice.
    static const bool reported = [] {
        addCommandPlaceSource(editorCommandPlaces);
        return true;
    }();
    Q_UNUSED(reported);
}

// Returns a copy without the editors that are already destroyed, so a loop over it is not
// disturbed when an editor closes and leaves m_forms.
QList<TAppointmentsFrm*> TEntryEditors::FEditorForms() const {
    QList<TAppointmentsFrm*> out;
    for (const QPointer<TAppointmentsFrm>& f : m_forms)
        if (f)
            out << f.data();
    return out;
}

QList<EntryEditorView*> TEntryEditors::openEntryEditors() {
    QList<EntryEditorView*> out;
    for (TAppointmentsFrm* f : FEditorForms())
        out << f;
    return out;
}

void TEntryEditors::add(TAppointmentsFrm* editor) {
    // Entries of editors destroyed without a close report have turned null; they are dropped here.
    m_forms.removeAll(nullptr);
    m_forms.append(editor);
    // The editor is also the connection's context, so the connection ends with it. After the
    // report the editor is no longer found as open, even if the window object still exists for a
    // while.
    QObject::connect(editor, &TAppointmentsFrm::editorClosed, editor, [this](TAppointmentsFrm* closed) {
        const qsizetype i = m_forms.indexOf(closed);
        if (i >= 0)
            m_forms.removeAt(i);
    });
}

void TEntryEditors::OpenNewEntryEditor(const QDate& day) {
    auto* f = new TAppointmentsFrm;
    add(f);
    f->FLoading = true;
    f->setDates(true, qv::toDateSerial(day), qv::toDateSerial(day));
    f->setSubject(QString());
    // An empty entry ID marks an entry not stored yet. The searches for open editors skip it, so
    // several new entries can be open side by side.
    f->FEntryID.clear();
    f->FSeriesID.clear();
    f->FRecurrenceIndex = 0;
    f->LoadRecurrenceValues(nullptr);
    f->FReminder = false;
    f->FPriority = 2;
    f->FAlarmAction = 0;
    f->FPlaySound = QStringLiteral("N");
    f->FSoundFile.clear();
    f->FIsNewRecord = true;
    // Cleared only after all fields are filled and before the window shows; OpenEntryEditor keeps
    // the same order.
    f->FLoading = false;
    f->show();
    f->raise();
    f->activateWindow();
    qv::passTypeAheadTo(f);
}

void TEntryEditors::OpenEntryEditor(SchedulerEvent* event) {
    if (!event)
        return;
    SchedulerEvent* series = event->pattern();
    // True for an event that belongs to a series without being the series itself; only then is
    // there a choice between occurrence and series to ask about.
    const bool recurring = series && event->eventType() != EventType::None && event->eventType() != EventType::Pattern;
    bool occurrence = false;
    // Declared out here because FindOccurrence receives it and the event it returns is used to the
    // end of the method.
    qv::SchedulerEventList now;
    if (recurring) {
        // The question runs the event loop: meanwhile a grid edit posted as the focus left the grid
        // may give the occurrence a row of its own, or a deletion take it or its series away with
        // the copy's stored event. What was asked about is looked up again afterwards.
        const QString seriesID = series->resourceId();
        // ID and index are copied before the question, since they are all that is needed to find
        // the occurrence again and the event pointer may not outlive it.
        const int index = event->recurrenceIndex();
        const TRecurrenceChoice choice = qv::app::askRecurrence(event, false, questionOwner());
        if (choice == TRecurrenceChoice::Cancelled)
            return;
        occurrence = choice == TRecurrenceChoice::Occurrence;
        series = FindSeriesByID(seriesID);
        // With the whole series chosen, the series takes the event's place; a series that is gone
        // gives nullptr and ends the call below.
        event = occurrence ? FindOccurrence(series, index, now) : series;
        if (!event) {
            qCWarning(lcEditor) << "occurrence" << index << "of entry" << seriesID
                                << "went while the question was open";
            return;
        }
    }
    // The event whose values fill the window. The series ID below is set for an occurrence only;
    // its being empty is what marks an editor of a plain entry or a whole series.
    SchedulerEvent* shown = recurring && !occurrence ? series : event;
    const QString id = shown->resourceId();
    const QString seriesID = occurrence ? series->resourceId() : QString();

    // One editor per target. An occurrence editor always names its series, so the series' own
    // editor (index 0 too) never passes for its first occurrence; it stays the occurrence's editor
    // when the occurrence gets a row of its own.
    for (TAppointmentsFrm* f : FEditorForms()) {
        if (f->FEntryID.isEmpty())
            continue;
        // For series 12, the series choice looks for entry ID 12 with no series ID, and its third
        // occurrence for series ID 12 with index 2. Both editors can therefore be open at once.
        bool match = false;
        if (recurring && !occurrence)
            match = f->FEntryID == id && f->FSeriesID.isEmpty();
        else if (occurrence)
            match = f->FSeriesID == seriesID && f->FRecurrenceIndex == event->recurrenceIndex();
        else
            match = f->FEntryID == id;
        if (match) {
            f->restoreAndRaise();
            qv::passTypeAheadTo(f);
            return;
        }
    }

    const std::optional<RowValues> row = readRow(id);
    if (!row)
        return;
    // The note is read on another core while the window is built.
    std::unique_ptr<NoteReadAhead> reading;
    // With no row or an empty note the reader stays null, and no work is started.
    if (row->found && !row->note.isEmpty())
        reading = std::make_unique<NoteReadAhead>(row->note);

    auto* f = new TAppointmentsFrm;
    f->FLoading = true;
    f->FEntryID = id;
    f->FSeriesID = seriesID;
    f->FRecurrenceIndex = occurrence ? event->recurrenceIndex() : 0;
    // An occurrence that is still the plain product of its series is treated as a new record; one
    // that already differs from the series is not.
    f->FIsNewRecord = occurrence && event->eventType() == EventType::Occurrence;
    if (occurrence)
        f->disableRecurrence();
    f->setSubject(shown->caption());
    // An all-day event ends at the start of the day after its last, while the editor shows the
    // last day itself. An event on day 45000 is stored as 45000 to 45001 and shown as 45000 to
    // 45000.
    f->setDates(shown->allDay(), shown->start(), shown->allDay() ? shown->finish() - 1.0 : shown->finish());
    f->LoadRecurrenceValues(shown);
    if (f->FIsRecurring)
        f->setRecurrenceItem(TAppointmentsFrm::RecurrenceItem(f->FRecurrence.Repeat));
    f->FReminder = shown->reminder();
    f->FPriority = shown->customField(QStringLiteral("Priority")).toInt();
    // Only a full 100 counts as completed; 99 leaves the mark off.
    f->setCompleted(shown->customField(QStringLiteral("Completion")).toInt() == 100);

    if (row->found) {
        f->FAlarmAction = row->alarmAction;
        f->FAlarmTasks = row->alarmTasks;
        f->FPlaySound = row->playSound;
        f->FSoundFile = row->soundFile;
        // The reader is handed over together with the bytes it was started on; it is not to be
        // used here afterwards.
        f->SetStoredNote(row->note, std::move(reading));
    } else {
        // No row to read from: the same alarm and sound defaults as for a new entry.
        f->FAlarmAction = 0;
        f->FPlaySound = QStringLiteral("N");
        f->FCategories.clear();
    }
    add(f);
    // Comes after all the filling, so that the values just loaded do not count as the user's
    // changes.
    f->clearModified();
    f->FLoading = false;
    f->show();
    f->raise();
    f->activateWindow();
    qv::passTypeAheadTo(f);
    // Asked after the window is shown, so the message has a visible owner.
    if (!f->FUnreadableNote.isEmpty()) {
        // An empty note in its place would look like a note that was never written.
        const QString text = GetLanguageText(
            QStringLiteral("Messages"), QStringLiteral("Notes message2"),
            QStringLiteral("The note of this entry is damaged and cannot be shown. It stays stored as it is "
                           "unless you write a new note here and save the entry."));
        qv::messageBox(text, MB_OK | MB_ICONWARNING, f);
    }
}

bool TEntryEditors::IsEntryEditorOpen(const SchedulerEvent* event) const {
    if (!event)
        return false;
    const QString id = event->resourceId();
    // Looks at the series ID, which editors of plain entries and whole series leave empty; those
    // do not match a stored event's ID.
    for (TAppointmentsFrm* f : FEditorForms())
        if (!f->FEntryID.isEmpty() && f->FSeriesID == id)
            return true;
    return false;
}

void TEntryEditors::CloseEntryEditors(const SchedulerEvent* event) {
    if (!event)
        return;
    const QString id = event->resourceId();
    // Collected first and closed afterwards through guarded pointers: closing one editor may
    // destroy another, whose pointer then reads null and is skipped.
    QList<QPointer<TAppointmentsFrm>> doomed;
    for (TAppointmentsFrm* f : FEditorForms())
        if (!f->FEntryID.isEmpty() && f->FSeriesID == id)
            doomed << f;
    for (const QPointer<TAppointmentsFrm>& f : doomed)
        if (f)
            f->cxButton2Click();
}

void TEntryEditors::CloseEditorsOfEvent(SchedulerEvent* event) {
    if (event)
        CancelEditors(EditorsOfEvent(*event, openEntryEditors()));
}

void TEntryEditors::CancelEditors(const QList<EntryEditorView*>& editors) {
    QList<QPointer<TAppointmentsFrm>> doomed;
    const QList<TAppointmentsFrm*> open = FEditorForms();
    // The given pointers are only compared with the open editors, never followed, so one whose
    // editor has gone since simply matches nothing. The cast gives both sides the same base type
    // to compare.
    for (TAppointmentsFrm* f : open)
        if (editors.contains(static_cast<EntryEditorView*>(f)))
            doomed << f;
    for (const QPointer<TAppointmentsFrm>& f : doomed)
        if (f)
            f->cxButton2Click();
}

// Two passes: every editor is asked before this method closes the first. One refusal thus keeps
// all windows open and returns false, unless assumeYes is set, when the refusal is passed over and
// the closing goes on.
bool TEntryEditors::CloseAllEditors(bool assumeYes) {
    for (TAppointmentsFrm* f : FEditorForms()) {
        if (f->AskToClose(assumeYes))
            continue;
        // A save that failed at the end of the session cannot keep the session; the message said why.
        if (!assumeYes) {
            f->restoreAndRaise();
            return false;
        }
    }
    // Walks a copy, because each close report removes an entry from m_forms.
    for (const QPointer<TAppointmentsFrm>& f : QList<QPointer<TAppointmentsFrm>>(m_forms))
        if (f)
            f->cxButton2Click();
    return true;
}
