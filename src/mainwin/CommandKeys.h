#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <utility>

// Every command of the main window that has a key, with that key, as its command table gives them.
QList<std::pair<QString, QKeySequence>> mainCommandKeys();
