#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace qv {

// Marks a modal loop (a dialog's, a message box's, a menu's) that runs for a window while the scope
// lives. Closing that window, or a window it belongs to, while the loop runs would destroy what the
// loop still uses, often a dialog on the caller's stack. So a close that arrives for one of them
// meanwhile is refused and asked for again once the last loop over that window has ended.
class ModalLoopScope {
public:
    // owner: the widget the loop's window belongs to (a dialog's parent); without one, the active
    // window, from which an application-modal window without a parent was opened. loopWindow, the
    // window the loop runs for, is never held: it closes as usual.
    explicit ModalLoopScope(QWidget* owner, const QWidget* loopWindow = nullptr);
    ~ModalLoopScope();
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;

    const std::vector<QPointer<QWidget>>& heldWindows() const { return m_held; }

private:
    std::vector<QPointer<QWidget>> m_held;
};

// Marks a window whose closeEvent asks its own question (Save changes?) and does what the answer
// says, for as long as the scope lives. A close that arrives meanwhile, the window manager's above
// all, is part of the close being answered: it is dropped, so that Cancel leaves the window shown.
// Qt would take it as done (the window is already closing) and unmap the window behind the
// question, for good.
class CloseQuestionScope {
public:
    explicit CloseQuestionScope(QWidget* window);
    ~CloseQuestionScope();
    CloseQuestionScope(const CloseQuestionScope&) = delete;
    CloseQuestionScope& operator=(const CloseQuestionScope&) = delete;

    QWidget* window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};

} // namespace qv
