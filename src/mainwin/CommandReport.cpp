/*
 * Collects the actions a user can reach in the main window, the day list and registered windows,
 * and turns them into a JSON report. reachableCommands walks menus, toolbars, ribbon and popups
 * into one list of places, to which addDayListCommands and the added sources append theirs.
 * commandReport keeps the handles they return until the JSON is built, because the list holds bare
 * QAction pointers into those windows. An action found in several containers is listed once for
 * each.
 */
#include "mainwin/CommandReport.h"

#include "app/Services.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/MainFrm.h"
#include "platform/core/AtomicFile.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <typeinfo>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcMainWin)

namespace {

void addMenu(QList<CommandPlace>& out, const QString& container, const QMenu* menu) {
    // An action that opens a submenu is not listed itself; its entries are, under the submenu's
    // own name. So a command one level down in a popup appears under "menu:", not "popup:".
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            addMenu(out, QStringLiteral("menu:") + a->menu()->objectName(), a->menu());
        else
            out.append({container, a});
    }
}

void addButtons(QList<CommandPlace>& out, const QString& container, const QWidget* parent) {
    // findChildren searches the whole widget tree below the parent, so buttons in nested
    // containers count too.
    for (QToolButton* b : parent->findChildren<QToolButton*>()) {
        QAction* a = b->defaultAction();
        if (!a)
            continue;
        if (a->menu())
            addMenu(out, QStringLiteral("menu:") + a->menu()->objectName(), a->menu());
        else
            out.append({container, a});
    }
}

std::vector<CommandPlaceSource>& sources() {
    // Built on first use, so a source can be added at any point of start-up without depending on
    // the order of static initialisation.
    static std::vector<CommandPlaceSource> all;
    return all;
}

} // namespace

void addCommandPlaceSource(CommandPlaceSource source) {
    sources().push_back(std::move(source));
}

// An open day list is used as it is and the handle stays empty; otherwise a new list is opened and
// the handle's last release deletes it.
std::shared_ptr<void> addDayListCommands(QList<CommandPlace>& places) {
    std::shared_ptr<void> keep;
    TEntriesListFrm* list = entriesListFrm();
    if (!list) {
        list = TEntriesListFrm::Open();
        list->GetDayListSelectedCount(); // the state it opens with
        keep = std::shared_ptr<void>(list, [](void* p) { delete static_cast<TEntriesListFrm*>(p); });
    }
    for (QAction* a : list->recordsBar()->actions())
        if (!a->isSeparator())
            places.append({QStringLiteral("daylist:") + list->recordsBar()->objectName(), a});
    return keep;
}

QList<CommandPlace> reachableCommands(const TMainFrm& f) {
    QList<CommandPlace> out;
    for (QAction* top : f.dxBarManagerMainMMenu->actions())
        if (top->menu())
            addMenu(out, QStringLiteral("menu:") + top->menu()->objectName(), top->menu());
    QList<QToolBar*> bars{f.dxBarManagerMainBarStandard, f.dxBarManagerMainBarRecords};
    bars += f.userToolbars();
    for (QToolBar* bar : bars)
        for (QAction* a : bar->actions())
            if (!a->isSeparator())
                out.append({QStringLiteral("toolbar:") + bar->objectName(), a});
    const qv::Ribbon* ribbon = f.ribbonBar();
    // Groups are asked for by index until group() returns null, which ends the inner loop for that
    // tab.
    for (int tab = 0; tab < ribbon->tabCount(); ++tab)
        for (int g = 0; QWidget* group = ribbon->group(tab, g); ++g)
            addButtons(out, QStringLiteral("ribbon:") + group->objectName(), group);
    for (QAction* a : ribbon->qatActions())
        out.append({QStringLiteral("qat"), a});
    for (const QMenu* popup : {f.dxBarApplicationMenuMain, f.dxBarPopupMenuRecords, f.dxRibbonPopupMenuRecords,
                               f.dxBarPopupMenuDateNavigator, f.dxRibbonPopupMenuDateNavigator, f.dxBarPopupMenuTray,
                               f.dxRibbonPopupMenuTray})
        addMenu(out, QStringLiteral("popup:") + popup->objectName(), popup);
    return out;
}

QJsonObject commandReport(const TMainFrm& frame) {
    QJsonObject parts;
    // Splits at the first "=" only: "a=b=c" gives the key "a" and the value "b=c".
    for (const QString& row : qv::app::installedParts())
        parts.insert(row.section(QLatin1Char('='), 0, 0), row.section(QLatin1Char('='), 1));

    QList<CommandPlace> places = reachableCommands(frame);
    // Must outlive the loop over places below: releasing a handle may delete the actions being
    // read.
    std::vector<std::shared_ptr<void>> windows{addDayListCommands(places)};
    for (const CommandPlaceSource& source : sources())
        windows.push_back(source(places));
    QJsonArray commands;
    for (const CommandPlace& place : places) {
        QJsonObject c;
        c.insert(QStringLiteral("container"), place.container);
        c.insert(QStringLiteral("name"), place.action->objectName());
        c.insert(QStringLiteral("text"), place.action->text());
        c.insert(QStringLiteral("enabled"), place.action->isEnabled());
        c.insert(QStringLiteral("handled"), qv::app::commandHandled(place.action));
        commands.append(c);
    }
    return {{QStringLiteral("parts"), parts}, {QStringLiteral("commands"), commands}};
}

void writeCommandReportOnRequest(TMainFrm* frame) {
    // Unset and empty are the same and turn the report off. The frame is the timer's context, so
    // nothing runs if it is destroyed first.
    const QString path = qEnvironmentVariable("QUORVEL_COMMAND_REPORT");
    if (path.isEmpty())
        return;
    // After start-up has installed every part and built every menu.
    QTimer::singleShot(0, frame, [frame, path] {
        // Whole or not at all: the reader polls for the file. Whoever asked reads the log.
        qv::FileWriteError error;
        if (!qv::writeFileAtomically(path, QJsonDocument(commandReport(*frame)).toJson(), &error))
            qCWarning(lcMainWin).noquote() << "The command report was not written:" << error.message();
    });
}
