#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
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
