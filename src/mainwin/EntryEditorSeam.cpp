/*
 * Holds the installed editors and the occurrence-or-series question in two variables that start
 * empty. Callers must expect nullptr for the editors, whereas a question that is not installed is
 * answered as Cancelled, so they need no check for it.
 */
#include "mainwin/EntryEditorSeam.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainWin, "qv.mainwin")

namespace {

EntryEditors* g_editors = nullptr;
TRecurrenceQuestion g_question;

} // namespace

EntryEditors* entryEditors() {
    return g_editors;
}

void setEntryEditors(EntryEditors* editors) {
    g_editors = editors;
}

void setRecurrenceQuestion(TRecurrenceQuestion question) {
    g_question = std::move(question);
}

TRecurrenceChoice askRecurrenceQuestion(qv::SchedulerEvent* event, bool deleteMode, QWidget* over) {
    if (!g_question) {
        qCWarning(lcMainWin) << "no occurrence-or-series question installed; treating it as cancelled";
        return TRecurrenceChoice::Cancelled;
    }
    return g_question(event, deleteMode, over);
}
