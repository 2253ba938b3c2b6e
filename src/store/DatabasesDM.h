#pragma once

#include "app/Services.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/scheduler/SchedulerStorage.h"
#include "store/EntriesClipboard.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The database module: owns the connections to the program's database files, the Calendar
// table and the entries clipboard.
class TDatabasesDM : public QObject {
    Q_OBJECT
public:
    explicit TDatabasesDM(QObject* parent = nullptr);
    ~TDatabasesDM() override;

    // Opens calendar.qvd of the program folder for the whole run; false (after telling the user)
    // when it is missing or cannot be opened and loaded.
    bool OpenDatabase();
    // Opens path exclusively, activates the Calendar table and loads every entry. Success is
    // ADOConnection1.isConnected() afterwards. Errors of the load itself are thrown.
    void OpenDatabase(const QString& path);
    void OpenCalendarTable();
    void ReloadEntries();
    bool CompactDatabase(const QString& path);
    bool CanOpenExclusive(const QString& path);
    // Bytes compressed and bytes in all, on the GUI thread while a backup is written.
    using BackupProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    // Writes the backup cabinet of a database into a folder and reads it back; false when no whole
    // backup was kept, with failure (when given) saying why and where in the user's words, and the
    // cause in the log. The open calendar stays locked by its connection throughout.
    bool CreateBackupFile(const QString& path, const QString& folder, const BackupProgress& progress = {},
                          QString* failure = nullptr);
    // Puts a checked backup in place of the open database's content through its own connection, so
    // the file is never unlocked, and reloads it; advance is called after each of the three steps.
    // letGo runs once the backup's calendar has passed its tests, before anything is replaced: the
    // windows that hold entries by ID close there, and its false (the user kept an editor open)
    // ends the restore. On any failure the old content is in place and open.
    bool RestoreDatabase(const QString& backupPath, const std::function<void()>& advance = {},
                         const std::function<bool()>& letGo = {});
    // Whether the calendar unpacked from backupPath to path opens exclusively, is a calendar with
    // every column the program uses, and is whole; otherwise the user is told why, naming the backup. Leaves no
    // connection open.
    bool TestRestoredCalendar(const QString& path, const QString& backupPath);
    bool OpenPrintTemplates();
    void ClosePrintTemplates();
    // The password prompt; empty when the user cancelled.
    QString AskDatabasePassword(bool showWrongPasswordMessage);

    void DataModuleCreate();
    void DataModuleDestroy();

    qv::db::Connection ADOConnection1;
    qv::db::Table ADOTableCalendar{ADOConnection1, QStringLiteral("Calendar")};
    qv::db::Connection ADOConnectionTemplates;
    qv::db::Table ADOTableTemplates{ADOConnectionTemplates, QStringLiteral("PrintTemplates")};
    qv::db::Table ADOTableCalendarPrint{ADOConnectionTemplates, QStringLiteral("CalendarPrint")};
    qv::db::Connection ADOConnectionPack;

    QString FDatabaseFile;
    std::vector<std::unique_ptr<TCalendarClipboardRec>> FEntriesClipboard;

signals:
    // A message to the user comes next: what covers the screen at start must give way.
    void aboutToAskUser();

private:
    // The start's own open: errors other than "in use" reach its caller instead of the error box.
    bool m_rethrowOpenErrors = false;
};

// The program's database module: the newest one made, until it goes.
TDatabasesDM* databasesDM();

// Asks the user for the password of a protected database; the window layer installs its dialog.
class DatabasePasswordPrompt {
public:
    virtual ~DatabasePasswordPrompt() = default;
    // The typed password, or "" when the user cancelled; wrongPassword says first that the last one
    // was wrong.
    virtual QString AskPassword(bool wrongPassword) = 0;
};
// nullptr removes it. Not owned.
void setDatabasePasswordPrompt(DatabasePasswordPrompt* prompt);

// The framework's standard exception box.
void ShowExceptionMessage(const std::exception& error);
// A message of section "Messages" in a warning (or other) box.
void ShowStoreMessage(const QString& key, const QString& english, MessageIcon icon);
// Already worded text in a box with an OK button, through the window layer; the log keeps it in a
// run without one.
void ShowStoreText(const QString& text, MessageIcon icon);
// Compacts a closed, unprotected database of the program folder in place through a scratch file
// there (both paths relative to the folder). A failed compaction leaves the database as it was.
void CompactProgramDatabase(const QString& name, const QString& scratchName);

// Begins reading the calendar at path into the storage on a thread of its own, for the module's
// OpenDatabase(path) to take over; nothing else may use the storage until then. beforeRest runs on
// that thread once the first wallpaper's entries are there; the rest waits for the GUI thread's events.
void StartStartupLoad(const QString& path, std::function<void()> beforeRest = {});
// Waits for a read that nobody took and drops it.
void EndStartupLoad();
// The module's open took the first wallpaper's entries and the rest of the calendar is still being
// read into the storage.
bool EntriesLoadPending();
// While it is, those entries in a storage of their own, and the days [from, to) they cover (the
// date serials of their midnights).
const qv::SchedulerStorage* FirstMonthEntries(double* from, double* to);
// Waits for the rest and makes the storage and the connection the program's (GUI thread; nothing
// when no read is pending). Then runs what WhenEntriesLoaded gathered.
void FinishEntriesLoad();
// Runs done once the whole calendar is in the storage: now, or at the end of FinishEntriesLoad,
// which the read's end calls on the GUI thread by itself.
void WhenEntriesLoaded(std::function<void()> done);

// Installs the database module into the program's start-up.
void RegisterStorePart();
// For a quiet moment: gives back what is kept only to make the next large read or query faster
// (the display copies' spare blocks, the connections' page caches).
void ReleaseStoreIdleMemory();
