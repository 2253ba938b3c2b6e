#pragma once

#include "platform/ui/Dialogs.h"

#include <deque>
#include <functional>
#include <vector>

namespace qv::test {

// Answers every dialog and message box of the program while it lives, and remembers what was asked.
// Scripted answers are used in order; when they run out, the default answer applies (a message
// box's default button, every other dialog cancelled). A script may instead let the real dialog come
// up and be answered on screen (request.showOnScreen). Recorders nest: the previous handler returns
// when this one is destroyed.
class DialogRecorder {
public:
    using Script = std::function<DialogAnswer(const DialogRequest&)>;

    struct Entry {
        DialogRequest request;
        DialogAnswer answer;
        bool modalDialogActive = false; // ModalDialogActive while the dialog was "up"
    };

    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    void answerNext(int resultCode);
    void answerNext(const DialogAnswer& answer);
    // For dialogs of ours: the script may click the dialog's buttons (request.dialog) itself.
    void answerNext(Script script);
    void setDefault(Script script);
    int pendingAnswers() const { return int(m_script.size()); }

    const std::vector<Entry>& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    int count(DialogKind kind) const;
    // The most recent message box's text, or empty when none was shown.
    QString lastMessageText() const;
    const Entry* last(DialogKind kind) const;

private:
    DialogAnswer handle(const DialogRequest& request);

    DialogSeam::Handler m_previous;
    std::deque<Script> m_script;
    Script m_default;
    std::vector<Entry> m_entries;
};

} // namespace qv::test
