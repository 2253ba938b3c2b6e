#pragma once

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace qv::test {

// A control of a window found as a user finds it, by what it is named; a missing or differently
// typed control fails the test where it is asked for.
template <class W> W* control(const QObject* window, const char* name) {
    W* found = window ? window->findChild<W*>(QLatin1String(name)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no control " << name;
    return found;
}

// The in-place line editor a view shows, found as a screen reader names it.
inline QLineEdit* shownLineEditor(const QAbstractItemView* view, const QString& name) {
    QLineEdit* line = nullptr;
    for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible() && e->accessibleName() == name)
            line = e;
    return line;
}

// How many pixels outside rect differ between two pictures of one size.
inline int pixelsChangedOutside(const QImage& before, const QImage& after, const QRect& rect) {
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            changed += !rect.contains(x, y) && before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

// The window manager's close (WM_DELETE_WINDOW), delivered to the native window as Qt delivers it.
inline void closeFromWindowManager(QWidget* window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(window->windowHandle(), &close);
}

// Shown as a user sees it: visible, and its native window not unmapped behind the widget's back.
inline bool onScreen(const QWidget* window) {
    return window->isVisible() && window->windowHandle() && window->windowHandle()->handle();
}

} // namespace qv::test
