#pragma once

class QAction;
class QObject;

namespace qv {

// An entry of its own for a command shared by several menus. Qt keeps one accessible item per
// action, owned by whichever menu asked first, so a shared action goes missing from the other menus
// for screen readers. The entry mirrors the command's text, icon, key and state and triggers it; its
// key works only in the open menu, so the window's key stays unambiguous.
QAction* menuEntryFor(QAction* command, QObject* owner);

} // namespace qv
