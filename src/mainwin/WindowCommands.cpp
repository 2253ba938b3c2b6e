// The main window's commands that open a window of their own.
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TypeAhead.h"
#include "mainwin/BackupFrm.h"
#include "mainwin/RestoreFrm.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace {
void closeDayEntriesList() {
    if (entriesListFrm())
        entriesListFrm()->close();
}
} // namespace

void TMainFrm::placeOverMainWindow(QWidget* window) {
    PlaceOverMainWindow(this, window);
}

void TMainFrm::dxBarButtonFindClick() {
    FindWindowServices* window = qv::app::findWindow();
    if (!window)
        return;
    QWidget* find = window->openFindWindow();
    // Only a visible window is reused; a hidden or absent one falls through to createFindWindow
    // below.
    if (find && find->isVisible()) {
        if (find->isMinimized())
            find->showNormal();
        find->raise();
        find->activateWindow();
        qv::passTypeAheadTo(find);
    }
    find = window->createFindWindow();
    if (!find)
        return;
    // Placed once before it is shown as well, so that it does not first appear somewhere else and
    // then jump.
    placeOverMainWindow(find);
    if (find->isMinimized())
        find->showNormal();
    else
        find->show();
    // Shown, its frame is known: centred by its outer size.
    placeOverMainWindow(find);
    find->raise();
    find->activateWindow();
    qv::passTypeAheadTo(find);
}

void TMainFrm::dxBarButtonBackupClick() {
    closeDayEntriesList();
    // The dialog is looked for among the main window's direct children and created only when none
    // is there. The main window is its parent and so owns it.
    auto* dialog = findChild<TBackupFrm*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new TBackupFrm(this);
    placeOverMainWindow(dialog);
    qv::execDialog(dialog, QStringLiteral("BackupFrm"));
}

void TMainFrm::dxBarButtonRestoreClick() {
    closeDayEntriesList();
    // A grid edit goes to the entry it was typed for, before the dialog can replace the calendar.
    hideGridInplaceEditor(true);
    // The cell editor is closed before the row is posted, so that what was typed is already part
    // of the row.
    postGridCurrentRow();
    auto* dialog = findChild<TRestoreFrm*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new TRestoreFrm(this);
    placeOverMainWindow(dialog);
    qv::execDialog(dialog, QStringLiteral("RestoreFrm"));
}

void TMainFrm::dxBarButtonImportClick() {
    ExchangeServices* exchange = qv::app::exchange();
    // Without an exchange service the command ends here, and an open day list stays open.
    if (!exchange)
        return;
    closeDayEntriesList();
    // Each import gets a wizard of its own. The pointer turns null if the wizard is destroyed
    // while it runs, and the delete below then does nothing instead of freeing it twice.
    QPointer<QDialog> wizard = exchange->createImportFrm(this);
    placeOverMainWindow(wizard);
    qv::execDialog(wizard, QStringLiteral("ImportFrm"));
    delete wizard.data();
}

void TMainFrm::dxBarButtonExportClick() {
    ExchangeServices* exchange = qv::app::exchange();
    if (!exchange)
        return;
    closeDayEntriesList();
    QDialog* dialog = exchange->createExportFrm(this);
    placeOverMainWindow(dialog);
    qv::execDialog(dialog, QStringLiteral("ExportFrm"));
}
