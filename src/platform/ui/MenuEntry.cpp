#include "platform/ui/MenuEntry.h"

#include <QAction>

namespace qv {

QAction* menuEntryFor(QAction* command, QObject* owner) {
    auto* entry = new QAction(owner);
    // Shown beside the entry and heard with it, but live only in the open menu.
    entry->setShortcutContext(Qt::WidgetShortcut);
    entry->setObjectName(command->objectName());
    const auto mirror = [entry, command] {
        entry->setText(command->text());
        entry->setShortcuts(command->shortcuts());
        entry->setIcon(command->icon());
        entry->setToolTip(command->toolTip());
        entry->setStatusTip(command->statusTip());
        entry->setCheckable(command->isCheckable());
        entry->setChecked(command->isChecked());
        entry->setEnabled(command->isEnabled());
        entry->setVisible(command->isVisible());
    };
    mirror();
    // The entry is the receiver here, so deleting it ends the mirroring.
    QObject::connect(command, &QAction::changed, entry, mirror);
    QObject::connect(command, &QAction::toggled, entry, mirror);
    // A click flips a checkable entry by itself; mirroring again after the trigger restores the
    // command's state even if the command did not change.
    QObject::connect(entry, &QAction::triggered, command, [command, mirror] {
        command->trigger();
        mirror();
    });
    return entry;
}

} // namespace qv
