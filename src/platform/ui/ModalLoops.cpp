#include "platform/ui/ModalLoops.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace qv {

namespace {

// The scopes now running, innermost last, the windows asking about their own close, and the closes
// held back. It watches the application's events only while a scope runs.
class ModalLoops : public QObject {
public:
    void enter(const ModalLoopScope* scope) {
        watch(true);
        m_scopes.push_back(scope);
    }

    void leave(const ModalLoopScope* scope) {
        m_scopes.erase(std::remove(m_scopes.begin(), m_scopes.end(), scope), m_scopes.end());
        watch(false);
        // Each close held back is asked for again once nothing holds its window, from the event
        // loop: the code that ran the modal loop finishes first.
        std::vector<QPointer<QWidget>> pending;
        pending.swap(m_pendingClose);
        for (const QPointer<QWidget>& w : pending) {
            if (!w)
                continue;
            if (held(w))
                m_pendingClose.push_back(w);
            else
                QTimer::singleShot(0, w, [w = w.data()] { w->close(); });
        }
    }

    void enterQuestion(const CloseQuestionScope* scope) {
        watch(true);
        m_questions.push_back(scope);
    }

    void leaveQuestion(const CloseQuestionScope* scope) {
        m_questions.erase(std::remove(m_questions.begin(), m_questions.end(), scope), m_questions.end());
        watch(false);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return false;
        // A close for a window that asks about its close: the window manager's comes to the native
        // window, which would take the close under way as done.
        if (asking(receiver)) {
            event->ignore();
            return true;
        }
        auto* window = qobject_cast<QWidget*>(receiver);
        if (!window || !window->isWindow() || !held(window))
            return false;
        event->ignore();
        if (std::find(m_pendingClose.begin(), m_pendingClose.end(), window) == m_pendingClose.end())
            m_pendingClose.emplace_back(window);
        return true;
    }

private:
    void watch(bool entering) {
        const bool idle = m_scopes.empty() && m_questions.empty();
        if (!qApp || !idle)
            return;
        if (entering)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    bool asking(const QObject* receiver) const {
        for (const CloseQuestionScope* scope : m_questions) {
            const QWidget* w = scope->window();
            if (w && (receiver == w || receiver == static_cast<const QObject*>(w->windowHandle())))
                return true;
        }
        return false;
    }

    bool held(const QWidget* window) const {
        for (const ModalLoopScope* scope : m_scopes)
            for (const QPointer<QWidget>& w : scope->heldWindows())
                if (w == window)
                    return true;
        return false;
    }

    std::vector<const ModalLoopScope*> m_scopes;
    std::vector<const CloseQuestionScope*> m_questions;
    std::vector<QPointer<QWidget>> m_pendingClose;
};

ModalLoops& loops() {
    static ModalLoops* instance = new ModalLoops(); // lives as long as the program
    return *instance;
}

} // namespace

ModalLoopScope::ModalLoopScope(QWidget* owner, const QWidget* loopWindow) {
    if (!owner)
        owner = QApplication::activeWindow();
    for (QWidget* w = owner ? owner->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w != loopWindow)
            m_held.emplace_back(w);
    loops().enter(this);
}

ModalLoopScope::~ModalLoopScope() {
    loops().leave(this);
}

CloseQuestionScope::CloseQuestionScope(QWidget* window) : m_window(window ? window->window() : nullptr) {
    loops().enterQuestion(this);
}

CloseQuestionScope::~CloseQuestionScope() {
    loops().leaveQuestion(this);
}

} // namespace qv
