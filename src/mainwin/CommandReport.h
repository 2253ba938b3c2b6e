#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class TMainFrm;

// Every command the user can reach in the main window's menus, toolbars, ribbon, quick access
// toolbar and popup and tray menus, with whether it is enabled and has its handler.
struct CommandPlace {
    QString container; // "menu:dxBarSubItemFile", "toolbar:...", "ribbon:dxRibbon1Tab1", "popup:..."
    QAction* action = nullptr;
};
QList<CommandPlace> reachableCommands(const TMainFrm& frame);

// The commands of the day list: the open one, or one made for the report and released with the
// returned handle.
std::shared_ptr<void> addDayListCommands(QList<CommandPlace>& places);

// Windows of other parts (the entry editor) add their commands to the report. A source adds the
// places and returns what keeps their window alive until the report is written.
using CommandPlaceSource = std::function<std::shared_ptr<void>(QList<CommandPlace>& places)>;
void addCommandPlaceSource(CommandPlaceSource source);

// The report of the installed parts and the reachable commands of the main window, the day list
// and every window whose part added a source.
QJsonObject commandReport(const TMainFrm& frame);

// Writes the report to $QUORVEL_COMMAND_REPORT once the program has started, when that is set.
void writeCommandReportOnRequest(TMainFrm* frame);
