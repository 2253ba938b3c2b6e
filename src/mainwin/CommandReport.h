#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

class QAction;
class TMainFrm;

// Every command the user can reach in the main window's menus, toolbars, ribbon, quick access
// toolbar and popup and tray menus, with whether it is enabled and has its handler.
struct CommandPlace {
    QString container; // "menu:dxBarSubItemFile", "toolbar:...", "ribbon:dxRibbon1Tab1", "popup:..."
    QAction* action = nullptr;
};
QList<CommandPlace> reachableCommands(const TMainFrm& frame);

// The report of the installed parts and the reachable commands.
QJsonObject commandReport(const TMainFrm& frame);

// Writes the report to $QUORVEL_COMMAND_REPORT once the program has started, when that is set.
void writeCommandReportOnRequest(TMainFrm* frame);
