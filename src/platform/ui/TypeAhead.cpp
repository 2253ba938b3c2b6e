#include "platform/ui/TypeAhead.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace qv {

namespace {

class TypeAheadForwarder : public QObject {
public:
    void passTo(QWidget* window) {
        m_target = window->window();
        if (m_target->isActiveWindow()) {
            stop();
            return;
        }
        if (!m_target->focusWidget()) {
            // As the window's activation will: the first widget the Tab key reaches.
            for (QWidget* w = m_target->nextInFocusChain(); w && w != m_target; w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(m_target) && w->isEnabled()) {
                    w->setFocus(Qt::TabFocusReason);
                    break;
                }
        }
        m_opener = QApplication::activeWindow();
        if (!m_filtering) {
            qApp->installEventFilter(this);
            m_filtering = true;
        }
    }

    bool pending() const { return m_filtering && m_target; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!m_target || !m_target->isVisible()) {
            stop();
            return false;
        }
        switch (event->type()) {
        case QEvent::WindowActivate: {
            // The window has the keyboard now, or another one than the opener took it.
            auto* w = qobject_cast<QWidget*>(receiver);
            if (w && w->isWindow() && w != m_opener)
                stop();
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            // A click elsewhere: what is typed from now on is meant for where it went.
            if (!inTarget(receiver))
                stop();
            return false;
        case QEvent::ShortcutOverride:
            if (inTarget(receiver))
                return false;
            // Taken as typing: the key comes as a key press, which goes on below.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (inTarget(receiver))
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                           key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(keyTarget(), &copy);
            return true;
        }
        case QEvent::InputMethod: {
            if (inTarget(receiver))
                return false;
            const auto* input = static_cast<QInputMethodEvent*>(event);
            QInputMethodEvent copy(input->preeditString(), input->attributes());
            copy.setCommitString(input->commitString(), input->replacementStart(), input->replacementLength());
            QCoreApplication::sendEvent(focusTarget(), &copy);
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget* focusTarget() const { return m_target->focusWidget() ? m_target->focusWidget() : m_target.data(); }
    // The window's own handle hands a key to its focus widget as a key the server sent it would be,
    // past the shortcuts of the window that has the keyboard now.
    QObject* keyTarget() const {
        if (QWindow* handle = m_target->windowHandle())
            return handle;
        return focusTarget();
    }

    // The window itself, its children and the windows it owns (its popups and dialogs).
    bool inTarget(QObject* receiver) const {
        if (auto* handle = qobject_cast<QWindow*>(receiver)) {
            for (const QWindow* w = handle; w; w = w->transientParent())
                if (w == m_target->windowHandle())
                    return true;
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget)
            return false;
        for (QWidget* w = widget->window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            if (w == m_target)
                return true;
        return false;
    }

    void stop() {
        if (m_filtering) {
            qApp->removeEventFilter(this);
            m_filtering = false;
        }
        m_target = nullptr;
        m_opener = nullptr;
    }

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_opener;
    bool m_filtering = false;
};

TypeAheadForwarder& forwarder() {
    static TypeAheadForwarder* instance = new TypeAheadForwarder(); // lives as long as the program
    return *instance;
}

} // namespace

void passTypeAheadTo(QWidget* window) {
    if (window && qApp)
        forwarder().passTo(window);
}

bool typeAheadPending() {
    return forwarder().pending();
}

} // namespace qv
