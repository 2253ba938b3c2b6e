/*
 * Keeps a factory and the one window it made. The QPointer turns null when that window is
 * destroyed, so the next createFindWindow makes a new one.
 */
#include "mainwin/FindWindowSeam.h"

#include <QPointer>
#include <QWidget>

namespace {

TFindWindowFactory g_factory;
QPointer<QWidget> g_window;

} // namespace

void setFindWindowFactory(TFindWindowFactory factory) {
    g_factory = std::move(factory);
}

bool findWindowInstalled() {
    return bool(g_factory);
}

QWidget* openFindWindow() {
    return g_window.data();
}

QWidget* createFindWindow() {
    if (!g_window && g_factory)
        g_window = g_factory();
    return g_window.data();
}
