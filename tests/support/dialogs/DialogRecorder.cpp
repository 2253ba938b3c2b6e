/*
 * Installs itself as the DialogSeam handler, answers each request from a queue of scripts and
 * keeps request and answer for the test to look at. The handler holds this object's address and
 * the destructor puts back the one found at construction, so nested recorders must end in reverse
 * order.
 */
#include "dialogs/DialogRecorder.h"

#include "platform/winmsg/ModalDialog.h"

namespace qv::test {

DialogRecorder::DialogRecorder() : m_previous(DialogSeam::handler()) {
    DialogSeam::setHandler([this](const DialogRequest& request) { return handle(request); });
}

DialogRecorder::~DialogRecorder() {
    if (m_previous)
        DialogSeam::setHandler(m_previous);
    else
        DialogSeam::clearHandler();
}

void DialogRecorder::answerNext(int resultCode) {
    answerNext(DialogAnswer::code(resultCode));
}

void DialogRecorder::answerNext(const DialogAnswer& answer) {
    m_script.push_back([answer](const DialogRequest&) { return answer; });
}

void DialogRecorder::answerNext(Script script) {
    m_script.push_back(std::move(script));
}

void DialogRecorder::setDefault(Script script) {
    m_default = std::move(script);
}

DialogAnswer DialogRecorder::handle(const DialogRequest& request) {
    Script script = m_default;
    if (!m_script.empty()) {
        // Taken off the queue before it runs, so a dialog brought up by the script gets the next
        // answer.
        script = std::move(m_script.front());
        m_script.pop_front();
    }
    const bool modal = ModalDialogActive;
    const DialogAnswer answer = script ? script(request) : DialogSeam::defaultAnswer(request);
    // Added after the script has run, so a dialog opened by the script is listed before this one.
    m_entries.push_back(Entry{request, answer, modal});
    m_entries.back().request.showOnScreen = nullptr; // it shows only while the request is up
    return answer;
}

int DialogRecorder::count(DialogKind kind) const {
    int n = 0;
    for (const Entry& e : m_entries)
        n += e.request.kind == kind ? 1 : 0;
    return n;
}

// The pointer goes into m_entries and holds only until the next dialog is recorded.
const DialogRecorder::Entry* DialogRecorder::last(DialogKind kind) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->request.kind == kind)
            return &*it;
    }
    return nullptr;
}

QString DialogRecorder::lastMessageText() const {
    const Entry* e = last(DialogKind::MessageBox);
    return e ? e->request.text : QString();
}

} // namespace qv::test
