#include "store/DatabasesDM.h"

#include "app/GridEditValues.h"
#include "app/Localization.h"
#include "app/Services.h"
#include "app/SplashScreenFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/core/ProgramFolder.h"
#include "platform/db/Compaction.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "store/Entries.h"
#include "store/EntryChanges.h"
#include "store/EntryStorage.h"
#include "store/PasswordFrm.h"
#include "store/StoreViewHooks.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>

TDatabasesDM* DatabasesDM = nullptr;

namespace {
Q_LOGGING_CATEGORY(lcStore, "qv.store")
}

namespace {

using qv::db::DbError;
using qv::db::OpenMode;

void hideSplash() {
    if (SplashScreenFrm && SplashScreenFrm->isVisible())
        SplashScreenFrm->hide();
}

// Grid edits posted to the hub reach the store here.
class StoreServicesImpl : public StoreServices {
public:
    void UpdateEntry(const TEditAppGridValues& v) override {
        try {
            // The row may have left the storage since the edit was posted.
            qv::SchedulerEventList list;
            qv::SchedulerEvent* event =
                FindEntryEvent(v.DatabaseID, v.IsRecurring, v.RecurrenceIndex, v.FirstDay, v.LastDay, list);
            if (!event) {
                qCWarning(lcStore) << "a grid edit of entry" << v.DatabaseID << "arrived after the entry was gone";
                return;
            }
            ::UpdateEntry(event, v.TitleChanged, v.Title, v.DatesChanged, qv::toDateSerial(v.Start),
                          qv::toDateSerial(v.Finish), v.CompletionChanged, v.Completion, v.ReminderChanged, v.Reminder,
                          v.PriorityChanged, v.Priority, v.CategoryChanged, v.Categories);
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    }
};

StoreServicesImpl g_storeServices;

} // namespace

void ShowExceptionMessage(const std::exception& error) {
    qv::messageBox(QString::fromUtf8(error.what()), MB_OK | MB_ICONERROR);
}

void ShowStoreMessage(const QString& key, const QString& english, unsigned icon) {
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), key, english), MB_OK | icon);
}

void CompactProgramDatabase(const QString& name, const QString& scratchName) {
    const QString source = qv::programPath(name);
    const QString target = qv::programPath(scratchName);
    QFile::remove(target);
    try {
        qv::db::compactInPlace(source, target, QString(), false);
    } catch (const std::exception&) {
        if (QFileInfo::exists(target) && QFileInfo::exists(source))
            QFile::remove(target);
    }
}

TDatabasesDM::TDatabasesDM(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatabasesDM"));
    DatabasesDM = this;
    DataModuleCreate();
}

TDatabasesDM::~TDatabasesDM() {
    DataModuleDestroy();
    ADOTableCalendar.close();
    ADOTableTemplates.close();
    ADOTableCalendarPrint.close();
    ADOConnection1.close();
    ADOConnectionTemplates.close();
    ADOConnectionPack.close();
    if (DatabasesDM == this)
        DatabasesDM = nullptr;
}

void TDatabasesDM::DataModuleCreate() {
    FEntriesClipboard.clear();
}

void TDatabasesDM::DataModuleDestroy() {
    while (!FEntriesClipboard.empty())
        FEntriesClipboard.pop_back();
}

bool TDatabasesDM::OpenDatabase() {
    const QString path = qv::programPath(QStringLiteral("calendar.qvd"));
    if (!QFileInfo::exists(path)) {
        hideSplash();
        ShowStoreMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."), MB_ICONWARNING);
        return false;
    }
    try {
        OpenDatabase(path);
    } catch (const std::exception& e) {
        // The file opened but its entries could not be read: the program cannot run on it.
        hideSplash();
        ShowExceptionMessage(e);
        ADOTableCalendar.close();
        ADOConnection1.close();
    }
    return ADOConnection1.isConnected();
}

void TDatabasesDM::OpenDatabase(const QString& path) {
    ADOTableCalendar.close();
    ADOConnection1.close();
    auto connect = [&](OpenMode mode) -> bool {
        try {
            ADOConnection1.open(path, mode);
        } catch (const DbError& e) {
            hideSplash();
            if (e.helpContext() == qv::db::kHelpContextInUse) {
                ShowStoreMessage(QStringLiteral("Database message10"),
                                 QStringLiteral("Database is already opened by another user. Only one user can access "
                                                "the local database at a time."),
                                 MB_ICONWARNING);
                ADOConnection1.close();
                return false;
            }
            ShowExceptionMessage(e);
        }
        return true;
    };
    if (!connect(OpenMode::Shared) || !ADOConnection1.isConnected())
        return;
    if (ADOConnection1.mode() != OpenMode::Exclusive) {
        ADOConnection1.close();
        if (!connect(OpenMode::Exclusive) || !ADOConnection1.isConnected())
            return;
    }
    FDatabaseFile = path;
    OpenCalendarTable();
    ReloadEntries();
}

void TDatabasesDM::OpenCalendarTable() {
    ADOTableCalendar.open();
}

void TDatabasesDM::ReloadEntries() {
    cxSchedulerStorage1.setRemindersActive(false);
    LoadEntries();
    storeViews().FillEntriesGrid(true);
}

QString TDatabasesDM::AskDatabasePassword(bool showWrongPasswordMessage) {
    if (!PasswordFrm)
        PasswordFrm = new TPasswordFrm(qv::app::mainWindow().mainWidget());
    TPasswordFrm* dialog = PasswordFrm;
    dialog->FWrongPassword = showWrongPasswordMessage;
    const int result = qv::execDialog(dialog, QStringLiteral("PasswordFrm"));
    const QString password = result == QDialog::Accepted ? dialog->password() : QString();
    dialog->cxTextEdit1->clear();
    PasswordFrm = nullptr;
    dialog->deleteLater();
    return password;
}

bool TDatabasesDM::CompactDatabase(const QString& path) {
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path)) {
        ShowStoreMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."), MB_ICONWARNING);
        return false;
    }
    const bool isMain = ADOConnection1.isConnected() && path == FDatabaseFile;
    QString password;
    if (isMain) {
        ADOTableCalendar.close();
        ADOConnection1.close();
    } else {
        ADOConnectionPack.close();
        try {
            ADOConnectionPack.open(path, OpenMode::Exclusive);
            ADOConnectionPack.close();
        } catch (const DbError& e) {
            ADOConnectionPack.close();
            if (e.helpContext() == qv::db::kHelpContextInUse) {
                ShowStoreMessage(QStringLiteral("Database message11"),
                                 QStringLiteral("Cannot pack database because it is opened by another user."),
                                 MB_ICONERROR);
                return false;
            }
            if (e.helpContext() != qv::db::kHelpContextBadPassword) {
                ShowExceptionMessage(e);
                return false;
            }
            bool wrong = false;
            for (;;) {
                password = AskDatabasePassword(wrong);
                if (password.isEmpty()) {
                    ADOConnectionPack.close();
                    return false;
                }
                try {
                    ADOConnectionPack.open(path, OpenMode::Shared, password);
                    break;
                } catch (const DbError& retry) {
                    ADOConnectionPack.close();
                    if (retry.helpContext() != qv::db::kHelpContextBadPassword) {
                        // Another password cannot mend any other failure.
                        password.fill(QLatin1Char('\0'));
                        ShowExceptionMessage(retry);
                        return false;
                    }
                    wrong = true;
                }
            }
            ADOConnectionPack.close();
        }
    }

    const QString target = qv::programPath(QStringLiteral("TmpFiles/tmp.qvd"));
    QFile::remove(target);
    bool result = false;
    try {
        qv::db::compactInPlace(path, target, password, !password.isEmpty());
        result = true;
    } catch (const std::exception&) {
        result = false; // the original is untouched: the rename runs only after a complete copy
    }
    password.fill(QLatin1Char('\0'));

    if (isMain) {
        try {
            ADOConnection1.reopen();
            OpenCalendarTable();
        } catch (const std::exception& e) {
            // The program cannot go on writing entries without its database: say so.
            ShowExceptionMessage(e);
            return false;
        }
    }
    if (!result)
        ShowStoreMessage(QStringLiteral("Database message12"), QStringLiteral("Error. Cannot pack database."),
                         MB_ICONERROR);
    return result;
}

bool TDatabasesDM::CanOpenExclusive(const QString& path) {
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path)) {
        ShowStoreMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."), MB_ICONWARNING);
        return false;
    }
    ADOConnectionPack.close();
    try {
        ADOConnectionPack.open(path, OpenMode::Exclusive);
    } catch (const std::exception& e) {
        ADOConnectionPack.close();
        ShowExceptionMessage(e);
        return false;
    }
    const bool connected = ADOConnectionPack.isConnected();
    ADOConnectionPack.close();
    return connected;
}

bool TDatabasesDM::OpenPrintTemplates() {
    ADOTableTemplates.close();
    ADOTableCalendarPrint.close();
    ADOConnectionTemplates.close();
    try {
        ADOConnectionTemplates.open(qv::programPath(QStringLiteral("Templates/PrintTemplates.prt")),
                                    OpenMode::Exclusive);
        ADOTableTemplates.open();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        ADOTableTemplates.close();
        ADOConnectionTemplates.close();
    }
    return ADOConnectionTemplates.isConnected();
}

void TDatabasesDM::ClosePrintTemplates() {
    if (!ADOConnectionTemplates.isConnected())
        return;
    ADOTableTemplates.close();
    ADOTableCalendarPrint.close();
    ADOConnectionTemplates.close();
    CompactProgramDatabase(QStringLiteral("Templates/PrintTemplates.prt"),
                           QStringLiteral("Templates/PrintTemplates.tmp"));
}

void RegisterStorePart() {
    qv::app::programParts().createDatabasesDM = [] { return static_cast<QObject*>(new TDatabasesDM); };
    qv::app::setStore(&g_storeServices);
}
