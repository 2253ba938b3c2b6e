/*
 * Copies the calendar database into a chosen folder. Showing the dialog loads the remembered
 * folder; OK checks it, then compacts and backs up each listed database in turn while a callback
 * moves the bar. The buttons stay off until the loop ends. The folder is stored and the dialog
 * accepted even when a backup failed, after the failure has been reported.
 */
#include "mainwin/BackupFrm.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "store/Backup.h"
#include "store/DatabaseFailure.h"
#include "store/DatabasesDM.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QStyle>

namespace {
// Steps of the bar per database, so the cabinet's bytes show while they are written.
constexpr int kBarSteps = 1000;
} // namespace

TBackupFrm::TBackupFrm(QWidget* parent)
    : BackupDialog(parent, QStringLiteral("BackupFrm"), QStyle::SP_DriveHDIcon, 16) {
    ApplyLanguage();
}

void TBackupFrm::ApplyLanguage() {
    FCaption = QStringLiteral("Backup");
    FCaption = ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Backup"), FCaption);
    setTexts(FCaption,
             GetLanguageText(QStringLiteral("Backup and Restore"), QStringLiteral("Backup text"),
                             QStringLiteral("Using this dialog box you can create a backup copy of the databases.")),
             ReadLanguageText(QStringLiteral("Options"), QStringLiteral("Backup file destination"),
                              QStringLiteral("Backup file destination")));
    pathEdit()->button()->setAccessibleName(ReadLanguageText(
        QStringLiteral("Common"), QStringLiteral("Browse for folder"), QStringLiteral("Browse for folder")));
}

void TBackupFrm::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; reloading then would overwrite a path being edited.
    if (!event->spontaneous())
        pathEdit()->setText(LoadBackupPath());
    QDialog::showEvent(event);
}

void TBackupFrm::cxButtonEdit1PropertiesButtonClick() {
    const QString chosen = qv::getExistingDirectory(this, {}, pathEdit()->text());
    // Cancelling the folder dialog returns an empty text, which leaves the path as it was.
    if (!chosen.isEmpty())
        pathEdit()->setValueByUser(chosen);
    QLineEdit* edit = pathEdit()->lineEdit();
    edit->setFocus();
    // The caret ends up behind the last character with nothing selected, so typing extends the
    // path instead of replacing it.
    edit->deselect();
    edit->setCursorPosition(edit->text().size());
}

void TBackupFrm::cxButton1Click() {
    const QString folder = pathEdit()->text();
    if (folder.isEmpty()) {
        // With no path, OK only opens the folder dialog; the user must press OK again to start.
        cxButtonEdit1PropertiesButtonClick();
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        ShowStoreMessage(QStringLiteral("Options message3"), QStringLiteral("Cannot find specified path for Backup."),
                         MessageIcon::Warning);
        pathEdit()->lineEdit()->setFocus();
        return;
    }
    if (const QString refused = BackupFolderRefusal(folder); !refused.isEmpty()) {
        qv::messageBox(refused, MB_OK | MB_ICONWARNING);
        pathEdit()->lineEdit()->setFocus();
        return;
    }
    if (!databasesDM())
        return;
    const QStringList databases{databasesDM()->FDatabaseFile};
    progressBar()->setRange(0, int(databases.size()) * kBarSteps);
    progressBar()->setValue(0);
    bool failed = false;
    setButtonsEnabled(false);
    for (int i = 0; i < databases.size(); ++i) {
        const QString& db = databases[i];
        const auto progress = [this, i](std::uint64_t done, std::uint64_t total) {
            // Multiplies before dividing, in 64 bits, to keep the fraction: 512 of 2048 gives 250,
            // and for a second database 1250. A total of 0 would divide by zero.
            if (total > 0)
                progressBar()->setValue(i * kBarSteps + int(done * kBarSteps / total));
        };
        QString why;
        // A failed compaction skips the copy and leaves why empty; the loop goes on with the next
        // database either way.
        if (!databasesDM()->CompactDatabase(db) || !databasesDM()->CreateBackupFile(db, folder, progress, &why)) {
            const QString english = QStringLiteral("Cannot create a backup copy of %s file.");
            QString text = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message1"), english);
            // A translation without the placeholder is replaced by the English text, so the search
            // below finds a position and the file name is shown.
            if (!text.contains(QLatin1String("%s")))
                text = english;
            const int at = int(text.indexOf(QLatin1String("%s")));
            text.replace(at, 2, db);
            qv::messageBox(MessageParagraphs({text, why}), MB_OK | MB_ICONWARNING);
            failed = true;
        }
        progressBar()->setValue((i + 1) * kBarSteps);
    }
    progressBar()->setValue(progressBar()->maximum());
    repaint();
    setButtonsEnabled(true);
    if (!failed)
        ShowStoreMessage(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully."),
                         MessageIcon::Information);
    SaveBackupPath(folder);
    accept();
}
