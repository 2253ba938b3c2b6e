#pragma once

#include <QIcon>
#include <QString>

#include <functional>

// The small icon of a note command (an action or a button of the note toolbars), by object name:
// the desktop theme's icon where it has one, else our own drawing. A null icon for a name we do
// not know.
QIcon NoteCommandIcon(const QString& Name);

// An icon that Make makes when it is first drawn or measured; Make must never give a null icon.
QIcon LazyIcon(std::function<QIcon()> Make);
