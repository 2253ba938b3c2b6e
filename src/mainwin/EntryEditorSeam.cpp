#include "mainwin/EntryEditorSeam.h"

#include "mainwin/MainFrm.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainWin, "qv.mainwin")

namespace {

// Until the editor windows exist, "open an editor" means the grid itself: a new entry is typed
// into the new-item row on the day, an existing one is edited in its row.
class InGridEntryEditors : public EntryEditors {
public:
    void OpenNewEntryEditor(const QDate& day) override {
        if (MainFrm)
            MainFrm->StartNewItemRow(day);
    }
    void OpenEntryEditor(qv::SchedulerEvent* event) override {
        if (MainFrm)
            MainFrm->EditEventInGrid(event);
    }
    QList<EntryEditorView*> openEntryEditors() override { return {}; }
    void CloseEditorsOfEvent(qv::SchedulerEvent* /*event*/) override {}
};

InGridEntryEditors g_inGrid;
EntryEditors* g_editors = nullptr;
TRecurrenceQuestion g_question;

} // namespace

EntryEditors& entryEditors() {
    return g_editors ? *g_editors : g_inGrid;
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
