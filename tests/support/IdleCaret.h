#pragma once

// What a focused line edit does while nothing happens, for the tests that prove a long value costs
// no more idle than a short one.

#include "TestEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>

namespace qv::test {

struct IdleCaret {
    int paints = 0; // of the edit
    int ticks = 0;  // timer events of its text control: the caret's blink
};

// Counts what the edit, which has the focus in an active window, does over five periods of the
// caret's blink once it has settled. A timer of our own at the blink's period, started after the
// edit took the focus, gives the later events that prove nothing else came: each of its ticks comes
// after a blink the edit would have had.
inline IdleCaret watchIdleCaret(QLineEdit* edit) {
    QObject* control = nullptr;
    for (QObject* child : edit->children())
        if (child->inherits("QWidgetLineControl"))
            control = child;
    struct Watch : QObject {
        QObject* control = nullptr;
        QWidget* edit = nullptr;
        IdleCaret seen;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o == control && e->type() == QEvent::Timer)
                ++seen.ticks;
            if (o == edit && e->type() == QEvent::Paint)
                ++seen.paints;
            return false;
        }
    } watch;
    watch.control = control;
    watch.edit = edit;
    int beats = 0;
    QTimer beat;
    beat.setInterval(std::max(1, QGuiApplication::styleHints()->cursorFlashTime() / 2));
    QObject::connect(&beat, &QTimer::timeout, [&beats] { ++beats; });
    beat.start();
    qApp->installEventFilter(&watch);
    // What showing, activating and focusing the edit painted is done by the second beat, even where a
    // busy machine held the first paint of a long text past the first.
    waitFor([&] { return beats >= 2; });
    QCoreApplication::processEvents();
    watch.seen = {};
    const int from = beats;
    waitFor([&] { return beats >= from + 5; });
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&watch);
    return watch.seen;
}

} // namespace qv::test
