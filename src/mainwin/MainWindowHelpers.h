#pragma once

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QTime>
#include <QWidget>

// Small helpers the main window's files share.
namespace mainwin {

inline QString shortDate(const QDate& d) {
    return QLocale().toString(d, QLocale::ShortFormat);
}

inline QString shortTime(const QTime& t) {
    return QLocale().toString(t, QLocale::ShortFormat);
}

// Brings the program to the front while one of its dialogs is up.
inline void bringApplicationToFront() {
    if (QWidget* w = QApplication::activeModalWidget()) {
        w->raise();
        w->activateWindow();
    }
}

} // namespace mainwin
