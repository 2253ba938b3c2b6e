/*
 * Replaces the current database with a backup file chosen by the user. cxButton1Click checks the
 * file and then hands RestoreDatabase two callbacks: one moves the progress bar, the other calls
 * LetGoOfEntries, which closes windows showing entries of the old calendar and can refuse. After a
 * success the wallpaper is redrawn, temporary files are cleared and the dialog closes.
 */
#include "mainwin/RestoreFrm.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "mainwin/EntriesListFrm.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "store/Backup.h"
#include "store/DatabasesDM.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>

TRestoreFrm::TRestoreFrm(QWidget* parent)
    : BackupDialog(parent, QStringLiteral("RestoreFrm"), QStyle::SP_BrowserReload, 17) {
    ApplyLanguage();
}

void TRestoreFrm::ApplyLanguage() {
    setTexts(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Restore"), QStringLiteral("Restore")),
             GetLanguageText(
                 QStringLiteral("Backup and Restore"), QStringLiteral("Restore text"),
                 QStringLiteral("Using this dialog box you can restore the current database from the backup copy.")),
             ReadLanguageText(QStringLiteral("Backup and Restore"), QStringLiteral("Restore from file"),
                              QStringLiteral("Restore from file")));
    pathEdit()->button()->setAccessibleName(ReadLanguageText(
        QStringLiteral("Common"), QStringLiteral("Browse for file"), QStringLiteral("Browse for file")));
}

// The editors come first because they alone can refuse; on a refusal the entries list and the find
// window are still open.
bool TRestoreFrm::LetGoOfEntries() {
    // As File > Exit: a changed editor asks, and its Cancel keeps the calendar as it is.
    if (EntryEditorServices* editors = qv::app::entryEditors(); editors && !editors->CloseAllEditors(false))
        return false;
    if (entriesListFrm())
        entriesListFrm()->close();
    // Its results name entries by ID, which the restored calendar gives to others.
    if (FindWindowServices* find = qv::app::findWindow())
        if (QWidget* window = find->openFindWindow())
            window->close();
    return true;
}

// The file dialog starts from the path in the box, then the saved backup path, then the background
// picture. Cancelling it gives an empty name and leaves the box unchanged.
void TRestoreFrm::cxButtonEdit1PropertiesButtonClick() {
    QString start = pathEdit()->text();
    if (start.isEmpty()) {
        start = LoadBackupPath();
        if (start.isEmpty())
            start = GetBackgroundPictureFile(false); // what the closed Options dialog shows
    }
    const QString chosen = qv::getOpenFileName(this, {}, start, QStringLiteral("Quorvel backup (*qvd.copy)"));
    if (!chosen.isEmpty())
        pathEdit()->setValueByUser(chosen);
}

// With no path given, the button opens the file chooser and stops there; the user presses it again
// to restore.
void TRestoreFrm::cxButton1Click() {
    const QString file = pathEdit()->text();
    if (file.isEmpty()) {
        cxButtonEdit1PropertiesButtonClick();
        return;
    }
    // The file is checked before any window is closed, so a refused file costs the user nothing.
    if (const TRestoreRefusal refusal = CheckBackupFile(file); refusal != TRestoreRefusal::None) {
        qv::messageBox(RestoreRefusalText(refusal, file), MB_OK | MB_ICONWARNING);
        pathEdit()->lineEdit()->setFocus();
        return;
    }
    if (!databasesDM())
        return;
    // Painted at once, because the restore that follows runs inside this handler and ordinary
    // paint events would have to wait. The progress callback repaints for the same reason.
    repaint();
    progressBar()->setRange(0, 3);
    progressBar()->setValue(0);
    // Keeps a second restore from being started while this one runs.
    setButtonsEnabled(false);
    // Tells a refusal by the user from any other failure, as RestoreDatabase returns false for
    // both. After a refusal the dialog closes; after another failure it stays open for a new try.
    bool keptEditor = false;
    const bool restored = databasesDM()->RestoreDatabase(
        file,
        [this] {
            progressBar()->setValue(progressBar()->value() + 1);
            progressBar()->repaint();
        },
        [&keptEditor] {
            keptEditor = !LetGoOfEntries();
            return !keptEditor;
        });
    setButtonsEnabled(true);
    if (!restored) {
        // The old calendar is open again; show it as it is.
        progressBar()->setValue(0);
        // The user went back to an editor, which this modal dialog would keep out of reach.
        if (keptEditor)
            reject();
        return;
    }
    // The wallpaper may show entries, so it is drawn again from the restored calendar.
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    ShowStoreMessage(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully."),
                     MessageIcon::Information);
    ClearTmpFiles();
    accept();
}
