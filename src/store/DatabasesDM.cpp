#include "store/DatabasesDM.h"

#include "app/GridEditValues.h"
#include "app/Localization.h"
#include "app/Services.h"
#include "app/WinMain.h"
#include "platform/core/DateSerial.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/ProgramFolder.h"
#include "platform/db/Compaction.h"
#include "platform/winmsg/ModalDialog.h"
#include "store/DatabaseFailure.h"
#include "store/Entries.h"
#include "store/EntryChanges.h"
#include "store/EntryStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcStore, "qv.store")
// The program makes one module for its whole run; a test's module stands in for it while it lives.
TDatabasesDM* g_module = nullptr;
} // namespace

TDatabasesDM* databasesDM() {
    return g_module;
}

namespace {

// What the user can do about a calendar file the program cannot use.
enum class CalendarFileAdvice {
    Restore,     // a backup, or a new calendar
    Permissions, // the user's rights
    WritableDisk // rights cannot help: the disk itself takes no writes
};

// Why the calendar file cannot serve as the program's database, in the user's words.
struct CalendarFileProblem {
    const char* key;
    const char* english;
    CalendarFileAdvice advice = CalendarFileAdvice::Restore;
};

const CalendarFileProblem kFolder{"Database message21", "It is a folder, not a file."};
const CalendarFileProblem kEmpty{"Database message22", "It is empty."};
const CalendarFileProblem kDamaged{"Database message23", "It is damaged, or it is not a Quorvel calendar file."};
const CalendarFileProblem kUnreadable{"Database message24", "You have no permission to read it.",
                                      CalendarFileAdvice::Permissions};
const CalendarFileProblem kReadOnly{"Database message25", "It is read-only, and Quorvel must be able to write to it.",
                                    CalendarFileAdvice::Permissions};
const CalendarFileProblem kReadOnlyFolder{
    "Database message26",
    "Its folder is read-only, and Quorvel must be able to write there while the calendar is open.",
    CalendarFileAdvice::Permissions};
const CalendarFileProblem kReadOnlyFileSystem{
    "Database message29",
    "Its folder is on a read-only file system (a write-protected disk, a disc or a read-only mount), and Quorvel "
    "must be able to write there while the calendar is open.",
    CalendarFileAdvice::WritableDisk};

// Looks at the file without opening it as a database, so that nothing is ever written to a file
// that cannot be ours. The cause goes to the log when report is set. Must run before the file's
// connection opens: closing the descriptor read here would drop that connection's lock.
const CalendarFileProblem* calendarFileProblem(const QString& path, bool report = true) {
    if (qv::db::heldByThisProcess(path)) {
        // Held by our own connection, so a sound file of ours; its header is not read again.
        qCWarning(lcStore).noquote() << path << "is already open in this process; not looking at it again";
        return nullptr;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        if (report)
            qCWarning(lcStore).noquote() << "Cannot look at" << path << ":" << std::strerror(errno);
        return &kUnreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        if (report)
            qCWarning(lcStore).noquote() << path << "is not a regular file";
        return S_ISDIR(st.st_mode) ? &kFolder : &kDamaged;
    }
    if (st.st_size == 0) {
        if (report)
            qCWarning(lcStore).noquote() << path << "is empty";
        return &kEmpty;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (report)
            qCWarning(lcStore).noquote() << "Cannot read" << path << ":" << std::strerror(errno);
        return &kUnreadable;
    }
    char header[16] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    // Ours are plain SQLite files; anything else (an encrypted or foreign file, random bytes) is not.
    static const char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                           'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    if (got != sizeof header || st.st_size < 512 || std::memcmp(header, kSqliteHeader, sizeof header) != 0) {
        if (report)
            qCWarning(lcStore).noquote() << path << "does not start with an SQLite header";
        return &kDamaged;
    }
    if (::access(native.constData(), W_OK) != 0) {
        const int error = errno;
        if (report)
            qCWarning(lcStore).noquote() << "Cannot write" << path << ":" << std::strerror(error);
        return error == EROFS ? &kReadOnlyFileSystem : &kReadOnly;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) != 0) {
        const int error = errno;
        if (report)
            qCWarning(lcStore).noquote() << "Cannot write in the folder of" << path << ":" << std::strerror(error);
        return error == EROFS ? &kReadOnlyFileSystem : &kReadOnlyFolder;
    }
    return nullptr;
}

void reportCalendarFileProblem(const QString& path, const CalendarFileProblem& problem) {
    const QString head = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message20"),
                                         QStringLiteral("Quorvel cannot open the calendar file %1."))
                             .arg(QDir::toNativeSeparators(path));
    const QString reason = GetLanguageText(QStringLiteral("Messages"), QString::fromLatin1(problem.key),
                                           QString::fromLatin1(problem.english));
    QString advice;
    switch (problem.advice) {
    case CalendarFileAdvice::Restore:
        advice = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message28"),
                                 QStringLiteral("The file has not been changed. Restore the calendar from a backup, or "
                                                "move the file aside, then start Quorvel again."));
        break;
    case CalendarFileAdvice::Permissions:
        advice = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message27"),
                                 QStringLiteral("The file has not been changed. Give your user permission to read and "
                                                "write the file and its folder, then start Quorvel again."));
        break;
    case CalendarFileAdvice::WritableDisk:
        advice = GetLanguageText(
            QStringLiteral("Messages"), QStringLiteral("Database message30"),
            QStringLiteral(
                "The file has not been changed. Copy the Quorvel folder to a disk you can write to and "
                "start Quorvel from there, or have the disk mounted for writing, then start Quorvel again."));
        break;
    }
    ShowStoreText(head + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n") + advice, MessageIcon::Error);
}

using qv::db::DbError;
using qv::db::OpenMode;

DatabasePasswordPrompt* g_passwordPrompt = nullptr;

// Grid edits posted to the hub reach the store here.
class StoreServicesImpl : public StoreServices {
public:
    QObject* createDatabasesDM() override { return new TDatabasesDM; }
    void startLoading() override { StartStartupLoad(qv::programPath(QStringLiteral("calendar.qvd"))); }
    void endLoading() override { EndStartupLoad(); }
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
            // The dates travel only with a date edit; otherwise they are empty.
            const double start = v.DatesChanged ? v.Start : 0.0;
            const double finish = v.DatesChanged ? v.Finish : 0.0;
            ::UpdateEntry(event, v.TitleChanged, v.Title, v.DatesChanged, start, finish, v.CompletionChanged,
                          v.Completion, v.ReminderChanged, v.Reminder, v.PriorityChanged, v.Priority, v.CategoryChanged,
                          v.Categories);
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    }
};

StoreServicesImpl g_storeServices;

// The calendar read on a thread of its own while the windows are built, so that the start waits
// for the longer of the two instead of both. The entries of the first wallpaper's weeks come first,
// into a storage of their own, and the whole calendar follows into the program's storage while the
// program runs. Only the usual case is done there: a sound file that opens exclusively and reads to
// its end. Anything else leaves the storage empty and the module opens the file as it always has,
// with its messages.
class StartupLoad {
    static constexpr int kRestNice = 10;

public:
    StartupLoad(const QString& path, std::function<void()> beforeRest)
        : m_path(path), m_problem(calendarFileProblem(path, false)), m_window(FirstWallpaperDays(QDate::currentDate())),
          m_beforeRest(std::move(beforeRest)),
          m_first(std::make_unique<qv::SchedulerStorage>(EntriesStorageAsIs().customFields())),
          m_thread([this] { run(); }) {}
    ~StartupLoad() {
        stop();
        m_thread.join();
        if (m_state != State::Whole) {
            // Nobody took it: the program ends before its calendar was read.
            m_connection.close();
            EntriesStorageAsIs().clear();
            EntriesStorageAsIs().endUpdate();
        }
    }
    StartupLoad(const StartupLoad&) = delete;
    StartupLoad& operator=(const StartupLoad&) = delete;

    enum class State { Reading, FirstMonth, Whole };
    State state() const { return m_state; }
    const QString& path() const { return m_path; }
    // What the file showed before the read's connection opened it.
    const CalendarFileProblem* problem() const { return m_problem; }
    const EntryWindow& window() const { return m_window; }
    const qv::SchedulerStorage* firstMonth() const { return m_first.get(); }
    // Its memory goes with it: a cleared storage keeps its slots.
    void releaseFirstMonth() { m_first.reset(); }
    void stop() {
        m_stop = true;
        giveRest();
    }
    // The GUI thread has taken what was read and done what waited for it. With the reader's own end,
    // that makes the calendar read: said once in the log, for those who measure the program after it.
    void guiDone() {
        if (!std::exchange(m_guiDone, true))
            partDone();
    }
    // Lets a held rest be read from now.
    void giveRest() {
        {
            std::lock_guard lock(m_mutex);
            m_restGiven = true;
        }
        m_changed.notify_all();
    }

    // Waits for the first weeks' entries. FirstMonth once they are there and the rest is still
    // being read; Whole when path was read completely (the storage holds its entries and into its
    // connection); Reading when there is nothing to take.
    State take(const QString& path, qv::db::Connection& into) {
        if (m_state != State::Reading)
            return State::Reading;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_firstReady || m_finished; });
        }
        if (path != m_path)
            m_stop = true;
        else if (m_firstLoaded) {
            std::lock_guard lock(m_mutex);
            if (!m_finished) {
                // The thread ends with a call on this one, which takes the rest.
                m_notifier = std::make_unique<QObject>();
                m_state = State::FirstMonth;
                // A held rest waits for this thread's events: the start draws its first wallpaper
                // before it returns to them.
                QMetaObject::invokeMethod(
                    m_notifier.get(), [this] { giveRest(); }, Qt::QueuedConnection);
                return m_state;
            }
        }
        return takeWhole(into) ? State::Whole : State::Reading;
    }

    // Waits for the whole read; true when the storage holds it and into its connection.
    bool takeWhole(qv::db::Connection& into) {
        giveRest();
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_finished; });
        }
        m_state = State::Whole;
        if (m_stop && m_loaded) {
            m_loaded = false;
            m_connection.close();
            EntriesStorageAsIs().clear();
        }
        {
            // The read's update bracket closes on this thread, as LoadEntries' does.
            StorageUpdatingGuard updating;
            EntriesStorageAsIs().endUpdate();
        }
        if (m_loaded)
            into = std::move(m_connection);
        return m_loaded;
    }

private:
    void run() {
        qv::SchedulerStorage& storage = EntriesStorageAsIs();
        storage.beginUpdate();
        try {
            storage.clear();
            if (!m_problem) {
                m_connection.open(m_path, OpenMode::Exclusive);
                try {
                    EnsureWindowIndex(m_connection);
                    ReadEntries(m_connection, *m_first, &m_window, &m_stop);
                    m_firstLoaded = !m_stop;
                } catch (const std::exception& e) {
                    // The whole read below still shows everything, only later.
                    qCWarning(lcStore) << "Cannot read the first weeks' entries on their own:" << e.what();
                    m_first->clear();
                }
                {
                    std::lock_guard lock(m_mutex);
                    m_firstReady = true;
                }
                m_changed.notify_all();
                if (m_beforeRest)
                    m_beforeRest();
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [this] { return m_restGiven; });
                }
                // The rest yields to the first wallpaper's drawing and to the user: it gets the
                // time they leave (its reader thread inherits this). Only lowered, never raised back.
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kRestNice);
                m_copies = ReadEntries(m_connection, storage, nullptr, &m_stop);
                m_loaded = !m_stop;
            }
        } catch (...) {
            // Opened again on the GUI thread, which says what is wrong.
        }
        if (!m_loaded) {
            m_connection.close();
            storage.clear();
        }
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
            if (m_notifier)
                QMetaObject::invokeMethod(
                    m_notifier.get(), [] { FinishEntriesLoad(); }, Qt::QueuedConnection);
        }
        m_changed.notify_all();
        // The storage is no longer ours from here, but the copies' memory is nobody else's.
        if (m_loaded)
            qv::SchedulerEventList::prepare(m_copies);
        partDone();
    }

    void partDone() {
        if (m_partsLeft.fetch_sub(1) == 1)
            qCInfo(lcStore) << "The calendar is read";
    }

    const QString m_path;
    // Looked at on the starting thread, before any connection holds the file.
    const CalendarFileProblem* const m_problem;
    const EntryWindow m_window;
    const std::function<void()> m_beforeRest;
    std::unique_ptr<qv::SchedulerStorage> m_first; // the first weeks' entries, until the whole calendar is there
    qv::db::Connection m_connection;
    std::size_t m_copies = 0;
    bool m_loaded = false;
    bool m_firstLoaded = false;
    State m_state = State::Reading; // the GUI thread's
    std::unique_ptr<QObject> m_notifier;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_firstReady = false;
    bool m_restGiven = false;
    bool m_finished = false;
    std::atomic<int> m_partsLeft{2}; // the reader's and the GUI thread's
    bool m_guiDone = false;
    std::thread m_thread; // last: it starts once everything above is there
};

std::unique_ptr<StartupLoad> g_startupLoad;
std::vector<std::function<void()>> g_whenLoaded;

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void entriesGate() {
    if (onGuiThread())
        FinishEntriesLoad();
}

} // namespace

void StartStartupLoad(const QString& path, std::function<void()> beforeRest) {
    g_startupLoad.reset();
    try {
        g_startupLoad = std::make_unique<StartupLoad>(path, std::move(beforeRest));
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Cannot read the calendar on a thread of its own:" << e.what();
    }
}

void EndStartupLoad() {
    SetEntriesStorageGate(nullptr);
    g_startupLoad.reset();
    g_whenLoaded.clear();
}

bool EntriesLoadPending() {
    // Until FinishEntriesLoad has taken the rest; it sets the state first, so that what it runs
    // sees the whole calendar.
    return g_startupLoad && g_startupLoad->state() == StartupLoad::State::FirstMonth;
}

const qv::SchedulerStorage* FirstMonthEntries(double* from, double* to) {
    if (!EntriesLoadPending())
        return nullptr;
    *from = g_startupLoad->window().from;
    *to = g_startupLoad->window().to;
    return g_startupLoad->firstMonth();
}

void FinishEntriesLoad() {
    if (!EntriesLoadPending() || !onGuiThread())
        return;
    SetEntriesStorageGate(nullptr);
    if (qv::shutdownBegun()) {
        // Ending: the windows let go of the storage, which needs no more entries.
        g_startupLoad->stop();
        qv::db::Connection spare;
        g_startupLoad->takeWhole(spare);
        g_whenLoaded.clear();
        g_startupLoad->releaseFirstMonth();
        return;
    }
    TDatabasesDM* module = databasesDM();
    qv::db::Connection spare;
    if (g_startupLoad->takeWhole(module ? module->ADOConnection1 : spare)) {
        if (module)
            module->OpenCalendarTable();
        EntriesStorageAsIs().setRemindersActive(false);
    } else if (module) {
        // The rest could not be read there: the module opens the file as it always has.
        qCWarning(lcStore) << "The calendar's read behind the first wallpaper stopped; reading it again";
        try {
            module->OpenDatabase(g_startupLoad->path());
        } catch (const std::exception& e) {
            // Sound at the start, failing now: the program goes on with what it read.
            ShowCalendarReadFailure(g_startupLoad->path(), e);
        }
    }
    for (const std::function<void()>& done : std::exchange(g_whenLoaded, {}))
        done();
    // Kept until now for those who compare what they showed with the whole calendar.
    g_startupLoad->releaseFirstMonth();
    g_startupLoad->guiDone();
}

void WhenEntriesLoaded(std::function<void()> done) {
    if (EntriesLoadPending())
        g_whenLoaded.push_back(std::move(done));
    else
        done();
}

void ShowStoreText(const QString& text, MessageIcon icon) {
    if (StoreMessageServices* messages = qv::app::storeMessages())
        messages->ShowMessage(text, icon);
    else
        qCWarning(lcStore).noquote() << "No window layer to show:" << text;
}

void ShowExceptionMessage(const std::exception& error) {
    const auto* dbError = dynamic_cast<const DbError*>(&error);
    const QString reason = DatabaseFailureReason(DatabaseFailureCause(error));
    if (!dbError || dbError->path().isEmpty() || reason.isEmpty()) {
        ShowStoreText(QString::fromUtf8(error.what()), MessageIcon::Error);
        return;
    }
    // A cause the user can act on is said in words; the database's own text is for the log.
    qCWarning(lcStore).noquote() << "Cannot use" << dbError->path() << ":" << error.what();
    const QString head = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message67"),
                                         QStringLiteral("Quorvel cannot use the file %1."))
                             .arg(QDir::toNativeSeparators(dbError->path()));
    ShowStoreText(head + QStringLiteral("\n\n") + reason, MessageIcon::Error);
}

void ShowStoreMessage(const QString& key, const QString& english, MessageIcon icon) {
    ShowStoreText(GetLanguageText(QStringLiteral("Messages"), key, english), icon);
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
    g_module = this;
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
    if (g_module == this)
        g_module = nullptr;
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
    // The program cannot run without its calendar: every way out below ends the start with status 1.
    ApplicationSetExitStatus(1);
    if (!QFileInfo::exists(path)) {
        EndStartupLoad(); // nothing to take: the storage is the views' again
        emit aboutToAskUser();
        ShowStoreMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."),
                         MessageIcon::Warning);
        return false;
    }
    // The start's read looked at the file before it opened it; looking again now would open a
    // second descriptor of a file whose lock is held.
    const CalendarFileProblem* problem = g_startupLoad && g_startupLoad->path() == path && !g_startupLoad->problem()
                                             ? nullptr
                                             : calendarFileProblem(path);
    if (problem) {
        EndStartupLoad();
        emit aboutToAskUser();
        reportCalendarFileProblem(path, *problem);
        return false;
    }
    try {
        m_rethrowOpenErrors = true;
        OpenDatabase(path);
        m_rethrowOpenErrors = false;
        if (ADOConnection1.isConnected() || EntriesLoadPending())
            qv::keepPrivate(path);
    } catch (const std::exception& e) {
        // Opened but not ours to use (no Calendar table, a damaged page): say so in words, log the cause.
        m_rethrowOpenErrors = false;
        qCWarning(lcStore).noquote() << "Cannot use" << path << ":" << e.what();
        emit aboutToAskUser();
        ADOTableCalendar.close();
        ADOConnection1.close();
        reportCalendarFileProblem(path, kDamaged);
    }
    if (!ADOConnection1.isConnected() && !EntriesLoadPending())
        return false;
    ApplicationSetExitStatus(0);
    return true;
}

void TDatabasesDM::OpenDatabase(const QString& path) {
    ADOTableCalendar.close();
    ADOConnection1.close();
    auto connect = [&](OpenMode mode) -> bool {
        try {
            ADOConnection1.open(path, mode);
        } catch (const DbError& e) {
            emit aboutToAskUser();
            if (e.helpContext() == qv::db::kHelpContextInUse) {
                ShowStoreMessage(QStringLiteral("Database message10"),
                                 QStringLiteral("Database is already opened by another user. Only one user can access "
                                                "the local database at a time."),
                                 MessageIcon::Warning);
                ADOConnection1.close();
                return false;
            }
            if (m_rethrowOpenErrors)
                throw;
            ShowExceptionMessage(e);
        }
        return true;
    };
    if (const StartupLoad::State taken =
            g_startupLoad ? g_startupLoad->take(path, ADOConnection1) : StartupLoad::State::Reading;
        taken != StartupLoad::State::Reading) {
        FDatabaseFile = path;
        if (taken == StartupLoad::State::FirstMonth) {
            // The connection comes with the rest; until then the GUI thread's first use of the
            // entries waits for it.
            SetEntriesStorageGate(entriesGate);
            return;
        }
        OpenCalendarTable();
        EntriesStorage().setRemindersActive(false);
        g_startupLoad->guiDone();
        // The grid is the main window's to fill: the start needs the wallpaper first.
        return;
    }
    if (!connect(OpenMode::Exclusive) || !ADOConnection1.isConnected())
        return;
    FDatabaseFile = path;
    OpenCalendarTable();
    ReloadEntries();
    if (g_startupLoad)
        g_startupLoad->guiDone();
}

void TDatabasesDM::OpenCalendarTable() {
    ADOTableCalendar.open();
}

void TDatabasesDM::ReloadEntries() {
    EntriesStorage().setRemindersActive(false);
    LoadEntries();
    if (StoreViewServices* views = qv::app::storeViews())
        views->FillEntriesGrid(true);
}

QString TDatabasesDM::AskDatabasePassword(bool showWrongPasswordMessage) {
    if (!g_passwordPrompt) {
        qCWarning(lcStore) << "No password prompt is installed: the protected file stays closed";
        return {};
    }
    return g_passwordPrompt->AskPassword(showWrongPasswordMessage);
}

void setDatabasePasswordPrompt(DatabasePasswordPrompt* prompt) {
    g_passwordPrompt = prompt;
}

bool TDatabasesDM::CompactDatabase(const QString& path) {
    FinishEntriesLoad(); // the connection and the file are the whole read's until it ends
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path)) {
        ShowStoreMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."),
                         MessageIcon::Warning);
        return false;
    }
    if (ADOConnection1.isConnected() && (path == FDatabaseFile || qv::isSameFile(path, FDatabaseFile))) {
        // In place through the open connection: closing it, even for a moment, would let another
        // process take the calendar.
        ADOTableCalendar.close();
        bool result = true;
        try {
            qv::db::compactOpen(ADOConnection1);
        } catch (const std::exception& e) {
            qCWarning(lcStore).noquote() << "Cannot compact" << path << ":" << e.what();
            result = false; // SQLite's journal leaves the file as it was
        }
        try {
            OpenCalendarTable();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
            return false;
        }
        if (!result)
            ShowStoreMessage(QStringLiteral("Database message12"), QStringLiteral("Error. Cannot pack database."),
                             MessageIcon::Error);
        return result;
    }
    QString password;
    {
        ADOConnectionPack.close();
        try {
            ADOConnectionPack.open(path, OpenMode::Exclusive);
            ADOConnectionPack.close();
        } catch (const DbError& e) {
            ADOConnectionPack.close();
            if (e.helpContext() == qv::db::kHelpContextInUse) {
                ShowStoreMessage(QStringLiteral("Database message11"),
                                 QStringLiteral("Cannot pack database because it is opened by another user."),
                                 MessageIcon::Error);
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
    if (!result)
        ShowStoreMessage(QStringLiteral("Database message12"), QStringLiteral("Error. Cannot pack database."),
                         MessageIcon::Error);
    return result;
}

bool TDatabasesDM::CanOpenExclusive(const QString& path) {
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path)) {
        ShowStoreMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."),
                         MessageIcon::Warning);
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
    qv::app::setStore(&g_storeServices);
}

void ReleaseStoreIdleMemory() {
    qv::SchedulerEventList::releasePool();
    if (TDatabasesDM* module = databasesDM()) {
        module->ADOConnection1.releaseMemory();
        module->ADOConnectionTemplates.releaseMemory();
        module->ADOConnectionPack.releaseMemory();
    }
}
