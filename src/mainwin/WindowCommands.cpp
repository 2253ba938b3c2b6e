// The main window's commands that open a window of their own.
#include "mainwin/EntriesListFrm.h"
#include "mainwin/ImportWizardSeam.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/Dialogs.h"
#include "store/BackupFrm.h"
#include "store/DatabasesExp.h"
#include "store/RestoreFrm.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <memory>

namespace {
void closeDayEntriesList() {
    if (EntriesListFrm)
        EntriesListFrm->close();
}
} // namespace

void TMainFrm::placeOverMainWindow(QWidget* window) {
    const QSize size = window->sizeHint().expandedTo(window->size());
    if (isVisible()) {
        const QRect over = geometry();
        window->move(over.left() + (over.width() - size.width()) / 2, over.top() + (over.height() - size.height()) / 2);
        return;
    }
    // Living in the tray: the middle of the screen.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    window->move(screen.center() - QPoint(size.width() / 2, size.height() / 2));
}

void TMainFrm::dxBarButtonBackupClick() {
    closeDayEntriesList();
    auto* dialog = BackupFrm ? BackupFrm : new TBackupFrm(this);
    placeOverMainWindow(dialog);
    qv::execDialog(dialog, QStringLiteral("BackupFrm"));
}

void TMainFrm::dxBarButtonRestoreClick() {
    closeDayEntriesList();
    auto* dialog = RestoreFrm ? RestoreFrm : new TRestoreFrm(this);
    placeOverMainWindow(dialog);
    qv::execDialog(dialog, QStringLiteral("RestoreFrm"));
}

void TMainFrm::dxBarButtonImportClick() {
    const ImportWizardFactory factory = importWizardFactory();
    if (!factory)
        return;
    closeDayEntriesList();
    // The foreign-database module lives only as long as the wizard.
    std::unique_ptr<TDatabasesEx> module;
    if (!DatabasesEx)
        module = std::make_unique<TDatabasesEx>();
    QPointer<QDialog> wizard = factory(this);
    placeOverMainWindow(wizard);
    qv::execDialog(wizard, QStringLiteral("ImportFrm"));
    delete wizard.data();
}
