#pragma once

#include "app/Services.h"

#include <QList>
#include <QPointer>

class TAppointmentsFrm;

// The open entry editors and how they come into being: one window per entry (or per occurrence),
// raised when the same entry is opened again.
class TEntryEditors : public EntryEditorServices {
public:
    void OpenNewEntryEditor(const QDate& day) override;
    void OpenEntryEditor(qv::SchedulerEvent* event) override;
    QList<EntryEditorView*> openEntryEditors() override;
    void CloseEditorsOfEvent(qv::SchedulerEvent* event) override;
    void CancelEditors(const QList<EntryEditorView*>& editors) override;
    bool CloseAllEditors(bool assumeYes) override;

    // Whether an editor of one of the series' occurrences is open (editors of the series itself
    // do not count), and closing those editors without the save question.
    bool IsEntryEditorOpen(const qv::SchedulerEvent* event) const;
    void CloseEntryEditors(const qv::SchedulerEvent* event);

    // In the order they were opened.
    QList<TAppointmentsFrm*> FEditorForms() const;

private:
    void add(TAppointmentsFrm* editor);
    QList<QPointer<TAppointmentsFrm>> m_forms;
};

TEntryEditors& EntryEditorForms();
// Makes these editors the ones the main window and the day list open.
void RegisterEntryEditors();
