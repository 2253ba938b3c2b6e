#pragma once

#include "app/Services.h"
#include "store/RecurrenceCode.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class NoteReadAhead;
class QAbstractButton;
class TNoteBars;

namespace qv {
class RichTextEditor;
class SchedulerEvent;
class TypedDateEdit;
} // namespace qv

namespace Ui {
class TAppointmentsFrm;
}

// The editor of one entry, or of one occurrence of a recurring entry: a window of its own, not
// modal. Its opener (EntryEditors.cpp) fills it with FLoading set and shows it; OK and Apply save it
// (AppointmentsSave.cpp); the note's toolbars and menus live in NoteBars.cpp.
class TAppointmentsFrm : public QMainWindow, public EntryEditorView {
    Q_OBJECT
public:
    explicit TAppointmentsFrm(QWidget* parent = nullptr);
    ~TAppointmentsFrm() override;

    // What the editor edits (see EntryEditors.cpp for each kind of editor).
    QString FEntryID;
    QString FSeriesID;
    int FRecurrenceIndex = 0;
    bool FIsNewRecord = false;
    TRecurrenceValues FRecurrence;
    bool FIsRecurring = false;
    bool FRecurrenceChanged = false;
    bool FExceptionsAccepted = false;
    bool FLoading = false;
    bool FKeyHandled = false;
    double FStart = 0;
    double FFinish = 0;
    // Carried unchanged from the row to the save.
    int FAlarmAction = 0;
    QStringList FAlarmTasks;
    QString FPlaySound = QStringLiteral("N");
    QString FSoundFile;
    QStringList FCategories;
    int FPriority = 2;      // "Normal"
    bool FReminder = false; // the entry's reminder flag as loaded
    // The stored note when it could not be read: saved back as it is until the user writes a new note.
    QByteArray FUnreadableNote;

    // Puts the stored note into the window; false when the stream cannot be read (the window then
    // keeps it in FUnreadableNote).
    bool LoadNote(const QByteArray& Stream, QString* Error = nullptr);
    // The row's note, put in the window when it first shows: by then its editor has its final size, so
    // the note is laid out once and not again for each size the window passes through. Reading is the
    // same note being read on another thread while the window is built.
    void SetStoredNote(const QByteArray& Stream, std::unique_ptr<NoteReadAhead> Reading = {});
    void LoadRecurrenceValues(const qv::SchedulerEvent* Event);
    void StoreRecurrenceValues(qv::SchedulerEvent* Event);
    qv::RichTextEditor* GetActiveEditor() const;
    void ApplyLanguage();
    void ApplyColorScheme();
    // The combo item of a recurrence code.
    static int RecurrenceItem(const QString& Repeat);

    // Modified state: Apply enabled.
    bool isModified() const;
    void setModified();
    void clearModified();

    // The opener's filling of the window before it shows (FLoading set).
    void setRecurrenceItem(int Item);
    // An occurrence keeps its series' recurrence: the combo and Customize go grey.
    void disableRecurrence();

    // Shows the values in Start and End with the date-only or date-and-time form of All day.
    void ShowDates(double Start, double Finish);

    // Handlers, as the user triggers them.
    void cxTextEdit1PropertiesChange(QObject* Sender); // subject, completed or a note edited
    void cxCheckBox1PropertiesChange();                // all day toggled
    void cxDateEdit1PropertiesEditValueChanged();      // start edited
    void cxDateEdit2PropertiesEditValueChanged();      // end edited
    void cxComboBox2PropertiesChange();                // recurrence picked
    void cxButton5Click();                             // Customize
    void cxPageControl1PageChanging(int NewIndex);     // General or Description shown
    void cxButton1Click();                             // OK
    void cxButton2Click();                             // Cancel
    void cxButton3Click();                             // Apply

    // The save of OK, Apply and the close question; Sender Apply keeps the window. True when written.
    bool SaveFromEditor(QAbstractButton* Sender);
    // Asks "Save changes?" when modified and acts on the answer; false when the window stays open.
    // AssumeYes takes Yes without asking (the session ends and will not wait).
    bool AskToClose(bool AssumeYes = false);

    // EntryEditorView
    QString entryID() const override { return FEntryID; }
    QString patternID() const override { return FSeriesID; }
    int recurrenceIndex() const override { return FRecurrenceIndex; }
    bool occurrencePending() const override { return FIsNewRecord && !FSeriesID.isEmpty(); }
    bool startDateEnabled() const override;
    void restoreAndRaise() override;
    void setSubject(const QString& text) override;
    void setCompleted(bool completed) override;
    void setDates(bool allDay, double start, double finish) override;
    void setOccurrenceRow(const QString& entryID) override;

signals:
    // The window closed and is about to be released.
    void editorClosed(TAppointmentsFrm* editor);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSubjectInCaption(const QString& subject);
    void makeNoteBars();
    // The stored toolbar layout, once the note bars are made.
    void loadToolbars();
    void FormCreate();
    void FormShow();
    void FormClose();
    bool FormKeyDown(QKeyEvent* event);
    void copyNote(qv::RichTextEditor* From, qv::RichTextEditor* To);
    // A user's edit of the editor's document marks the window (again once it shows another document).
    void watchNote(qv::RichTextEditor* Editor);
    void setDateFieldsAllDay(bool AllDay);
    void setSeriesFieldsEnabled();
    void setComboSilently(int Index);
    double fieldValue(const qv::TypedDateEdit* Edit) const;
    double dayValue(const qv::TypedDateEdit* Edit) const;
    bool saveNow(QAbstractButton* Sender, int ChangesBefore);

    std::unique_ptr<Ui::TAppointmentsFrm> m_ui;
    TNoteBars* m_bars = nullptr;
    QMainWindow* m_barsDock = nullptr; // the Description tab's area for the note bars
    bool m_closing = false;            // Cancel or a successful OK closes without the question
    bool m_closed = false;             // FormClose ran
    bool m_shownOnce = false;
    bool m_noteSyncing = false; // a note is loaded into an editor by the window, not typed
    bool m_saving = false;
    bool m_closeAfterSave = false; // a close asked for while a save ran
    bool m_entryGone = false;      // the last save found no entry to write into, and said so
    int m_changes = 0;             // counts the edits, so a save knows of edits made while it ran
    int m_noteChanges = 0;         // counts the edits of the note alone
    int m_lastTab = 0;
    QByteArray m_pendingNote; // the Description editor's note, read when its tab is first shown
    // The Description editor, not shown yet, takes the General editor's note when first shown (its
    // pending note was let go while a save wrote a new one).
    bool m_descriptionFromGeneral = false;
    QByteArray m_storedNote;                      // the row's note until the window first shows
    std::unique_ptr<NoteReadAhead> m_noteReading; // the stored note being read meanwhile
    // The note as the row holds it, taken when m_noteChanges stood at m_savedNoteAt: a save after
    // no edit of the note stores these bytes again instead of writing the note out anew.
    QByteArray m_savedNote;
    int m_savedNoteAt = -1;
};
