#include "platform/ui/SteadyCaret.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTimerEvent>

namespace qv {

namespace {

// Watches the edit's text control, whose timer is the blink (its other timers end a triple click or
// show a typed password letter, at other intervals).
class SteadyCaret : public QObject {
public:
    SteadyCaret(QLineEdit* edit, QObject* control) : QObject(edit), m_edit(edit), m_control(control) {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer || watched != m_control || m_edit->text().size() <= kSteadyCaretLength)
            return false;
        const int id = static_cast<QTimerEvent*>(event)->timerId();
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
        if (!dispatcher || !isBlink(*dispatcher, id))
            return false;
        // Only the ticks end: the control still holds the timer and stops it as ever when the edit
        // loses the focus (stopping a timer the dispatcher no longer runs is harmless), and starts a
        // new one when it gets it back, which the next tick parks again if the text is still long.
        dispatcher->unregisterTimer(id);
        return true;
    }

private:
    bool isBlink(const QAbstractEventDispatcher& dispatcher, int id) const {
        const int blink = QGuiApplication::styleHints()->cursorFlashTime() / 2;
        for (const QAbstractEventDispatcher::TimerInfo& t : dispatcher.registeredTimers(m_control))
            if (t.timerId == id)
                return t.interval == blink;
        return false;
    }

    QLineEdit* m_edit;
    QObject* m_control;
};

} // namespace

void keepCaretSteady(QLineEdit* edit) {
    if (!edit)
        return;
    for (QObject* child : edit->children())
        if (dynamic_cast<SteadyCaret*>(child))
            return;
    for (QObject* child : edit->children())
        if (child->inherits("QWidgetLineControl")) {
            new SteadyCaret(edit, child);
            return;
        }
}

} // namespace qv
