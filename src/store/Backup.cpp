#include "store/Backup.h"

#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/SharedFunctions.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/Leftovers.h"
#include "platform/cab/Cabinet.h"
#include "platform/core/ProgramFolder.h"
#include "platform/db/Compaction.h"
#include "store/CalendarLayout.h"
#include "store/DatabaseFailure.h"
#include "store/DatabasesDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <thread>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcBackup, "qv.store")

std::function<void(TRestoreStep)>& restoreHook() {
    static std::function<void(TRestoreStep)> hook;
    return hook;
}

void reached(TRestoreStep step) {
    if (restoreHook())
        restoreHook()(step);
}

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A member name we accept: a plain file name (no folder, nothing that walks up) ending ".qvd".
bool isPlainDatabaseName(const QString& name) {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return name.size() > 4 && name.endsWith(QLatin1String(".qvd"));
}

// A calendar database far beyond any real one: a cabinet that unpacks to more is refused unopened.
constexpr std::uint64_t kMaxRestoredBytes = std::uint64_t(2) << 30;

// reason, when given, says why in the user's words after the lead.
void restoreFailed(const QString& why, const QString& reason = {}) {
    qCWarning(lcBackup).noquote() << "Restore failed:" << why;
    const QString lead = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message5"),
                                         QStringLiteral("The backup could not be restored. The calendar was left as "
                                                        "it was."));
    ShowStoreText(reason.isEmpty() ? lead : lead + QStringLiteral("\n\n") + reason, MessageIcon::Warning);
}

} // namespace

QString BackupFileName(const QString& databasePath, const QString& folder, const QDate& day) {
    QString base = QFileInfo(databasePath).fileName();
    base.chop(4);
    const QString stem = folder + QLatin1Char('/') + base + day.toString(QStringLiteral("yyyy-MM-dd"));
    QString name = stem + QStringLiteral(".qvd.copy");
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QStringLiteral("(%1).qvd.copy").arg(n);
    return name;
}

TRestoreRefusal CheckBackupFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return TRestoreRefusal::NotFound;
    if (!path.endsWith(QLatin1String(".qvd.copy")))
        return TRestoreRefusal::NotBackup;
    std::string detail;
    switch (qv::cab::inspect(native(path), kMaxRestoredBytes, detail)) {
    case qv::cab::Verdict::Sound:
        break;
    case qv::cab::Verdict::Unreadable:
    case qv::cab::Verdict::NotCabinet:
        qCWarning(lcBackup).noquote() << path << ":" << QString::fromStdString(detail);
        return TRestoreRefusal::NotBackup;
    case qv::cab::Verdict::Truncated:
        qCWarning(lcBackup).noquote() << path << ": truncated," << QString::fromStdString(detail);
        return TRestoreRefusal::Truncated;
    case qv::cab::Verdict::Checksum:
        qCWarning(lcBackup).noquote() << path << ":" << QString::fromStdString(detail);
        return TRestoreRefusal::Damaged;
    case qv::cab::Verdict::TooLarge:
        qCWarning(lcBackup).noquote() << path << ": too large," << QString::fromStdString(detail);
        return TRestoreRefusal::TooLarge;
    }
    std::vector<std::string> names;
    std::string error;
    if (!qv::cab::listMembers(native(path), names, error)) {
        qCWarning(lcBackup).noquote() << path << ":" << QString::fromStdString(error);
        return TRestoreRefusal::NotBackup;
    }
    if (names.size() != 1 || !isPlainDatabaseName(QString::fromStdString(names.front()))) {
        qCWarning(lcBackup).noquote() << path << ": holds" << names.size() << "member(s), first"
                                      << (names.empty() ? QString() : QString::fromStdString(names.front()));
        return TRestoreRefusal::NotBackup;
    }
    return TRestoreRefusal::None;
}

QString BackupFolderRefusal(const QString& folder) {
    // By identity: a bind mount of the folder elsewhere is the same folder, emptied all the same.
    const QString scratch = qv::programPath(QStringLiteral("TmpFiles"));
    if (!qv::isInFolder(folder, scratch))
        return {};
    qCWarning(lcBackup).noquote() << "Refused to back up into" << folder << ", which is in" << scratch;
    return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message14"),
                           QStringLiteral("This folder holds the program's temporary files, which it deletes: a "
                                          "backup there would not be kept. Choose another folder.")) +
           QStringLiteral(" (") + QDir::toNativeSeparators(folder) + QLatin1Char(')');
}

void SweepLeftoversAtStart() {
    qv::sweepLeftovers(qv::programPath(QStringLiteral("TmpFiles")), {qv::extractScratch()}, lcBackup());
    qv::sweepLeftovers(qv::programPath(QStringLiteral("Templates")), {qv::compactionScratch()}, lcBackup());
    qv::sweepLeftovers(qv::programPath(QStringLiteral("Export")), {qv::exportScratch()}, lcBackup());
    const QString backups = LoadBackupPath();
    if (!backups.isEmpty() && QFileInfo(backups).isDir())
        qv::sweepLeftovers(backups, {qv::backupScratch()}, lcBackup());
}

QString RestoreRefusalText(TRestoreRefusal refusal, const QString& path) {
    QString reason;
    switch (refusal) {
    case TRestoreRefusal::None:
        return {};
    case TRestoreRefusal::NotFound:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message2"),
                                 QStringLiteral("File not found."));
        break;
    case TRestoreRefusal::NotBackup:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message4"),
                                 QStringLiteral("Selected file is not a Quorvel Backup file."));
        break;
    case TRestoreRefusal::Truncated:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message6"),
                                 QStringLiteral("The backup file is incomplete: it was cut off before its end."));
        break;
    case TRestoreRefusal::Damaged:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message7"),
                                 QStringLiteral("The backup file is damaged: its checksum is wrong."));
        break;
    case TRestoreRefusal::NotCalendar:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message10"),
                                 QStringLiteral("The backup file does not hold a Quorvel calendar."));
        break;
    case TRestoreRefusal::OtherLayout:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message13"),
                                 QStringLiteral("The calendar in the backup file has another layout, which this "
                                                "program cannot use."));
        break;
    case TRestoreRefusal::DamagedCalendar:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message11"),
                                 QStringLiteral("The calendar in the backup file is damaged."));
        break;
    case TRestoreRefusal::TakesNoEntry:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message15"),
                                 QStringLiteral("The calendar in the backup file cannot take, keep and number a new "
                                                "entry: every later save would fail."));
        break;
    case TRestoreRefusal::TooLarge:
        reason = GetLanguageText(
            QStringLiteral("Messages"), QStringLiteral("Backup message8"),
            QStringLiteral("The calendar in the backup file is too large to restore (more than 2 GB)."));
        break;
    }
    return reason + QStringLiteral(" (") + path + QLatin1Char(')');
}

bool TDatabasesDM::TestRestoredCalendar(const QString& path, const QString& backupPath) {
    TRestoreRefusal refusal = TRestoreRefusal::None;
    ADOConnectionPack.close();
    try {
        ADOConnectionPack.open(path, qv::db::OpenMode::Exclusive);
        qv::db::Query table(
            ADOConnectionPack,
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Calendar'"));
        const bool hasTable = table.next() && table.intValue(0) > 0;
        table.reset();
        const store::CalendarLayout layout =
            hasTable ? store::readCalendarLayout(ADOConnectionPack) : store::CalendarLayout{};
        if (!hasTable) {
            qCWarning(lcBackup).noquote() << backupPath << "holds a database without a Calendar table";
            refusal = TRestoreRefusal::NotCalendar;
        } else if (!layout.usable()) {
            // Restored, every entry would be gone and every later save would fail.
            qCWarning(lcBackup).noquote()
                << backupPath << "holds a Calendar table the program cannot use; lacks" << layout.missing
                << "of other type" << layout.mistyped << "demanding values" << layout.unfilled;
            refusal = TRestoreRefusal::OtherLayout;
        } else {
            // Damage found now keeps the calendar in use; found after the swap it would replace it.
            qv::db::Query check(ADOConnectionPack, QStringLiteral("PRAGMA quick_check(1)"));
            if (!check.next() || check.textValue(0) != QLatin1String("ok")) {
                qCWarning(lcBackup).noquote() << backupPath << "holds a damaged calendar:" << check.textValue(0);
                refusal = TRestoreRefusal::DamagedCalendar;
            }
            check.reset();
            // Columns right are not enough: restored, a calendar that refuses or loses new entries
            // would fail every later save. Tried on the unpacked copy and rolled back.
            if (refusal == TRestoreRefusal::None) {
                if (const QString fault = store::newEntryFault(ADOConnectionPack); !fault.isEmpty()) {
                    qCWarning(lcBackup).noquote()
                        << backupPath << "holds a calendar the program cannot save into:" << fault;
                    refusal = TRestoreRefusal::TakesNoEntry;
                }
            }
        }
    } catch (const qv::db::DbError& e) {
        ADOConnectionPack.close();
        switch (e.cause()) {
        case qv::db::FailureCause::NotDatabase:
            refusal = TRestoreRefusal::NotCalendar;
            break;
        case qv::db::FailureCause::Damaged:
            refusal = TRestoreRefusal::DamagedCalendar;
            break;
        default:
            // Not the backup's fault (a full disk, say): the cause in words, naming the file.
            ShowExceptionMessage(e);
            return false;
        }
        qCWarning(lcBackup).noquote() << backupPath << "does not hold a usable calendar:" << e.what();
    }
    ADOConnectionPack.close();
    if (refusal == TRestoreRefusal::None)
        return true;
    ShowStoreText(RestoreRefusalText(refusal, backupPath), MessageIcon::Warning);
    return false;
}

void SetRestoreStepHook(std::function<void(TRestoreStep)> hook) {
    restoreHook() = std::move(hook);
}

namespace {

// The reason for a failed backup as the user reads it: what went wrong, where, and what to do.
QString backupFailureText(qv::cab::Failure failure, const QString& where) {
    using qv::db::FailureCause;
    FailureCause cause = FailureCause::InputOutput;
    QString reason;
    switch (failure) {
    case qv::cab::Failure::None:
        return {};
    case qv::cab::Failure::NoRoom:
        cause = FailureCause::DiskFull;
        break;
    case qv::cab::Failure::ReadOnly:
        cause = FailureCause::ReadOnly;
        break;
    case qv::cab::Failure::Missing:
        cause = FailureCause::Missing;
        break;
    case qv::cab::Failure::InputOutput:
        break;
    case qv::cab::Failure::Check:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message12"),
                                 QStringLiteral("The backup file did not read back as it was written, so it was "
                                                "not kept."));
        break;
    }
    if (reason.isEmpty())
        reason = DatabaseFailureReason(cause);
    return MessageParagraphs({reason + QStringLiteral(" (") + QDir::toNativeSeparators(where) + QLatin1Char(')'),
                              DatabaseFailureAdvice(cause)});
}

qv::cab::Failure cabFailureOf(qv::db::FailureCause cause) {
    switch (cause) {
    case qv::db::FailureCause::DiskFull:
        return qv::cab::Failure::NoRoom;
    case qv::db::FailureCause::ReadOnly:
        return qv::cab::Failure::ReadOnly;
    case qv::db::FailureCause::Missing:
        return qv::cab::Failure::Missing;
    default:
        return qv::cab::Failure::InputOutput;
    }
}

bool sameBytes(const QString& a, const QString& b, std::string& error) {
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly)) {
        error = "cannot read " + native(a) + " or " + native(b);
        return false;
    }
    if (x.size() != y.size()) {
        error = "the member has " + std::to_string(y.size()) + " bytes, the calendar " + std::to_string(x.size());
        return false;
    }
    constexpr qint64 kChunk = 1 << 20;
    QByteArray p(kChunk, Qt::Uninitialized), q(kChunk, Qt::Uninitialized);
    for (qint64 at = 0; at < x.size(); at += kChunk) {
        const qint64 n = x.read(p.data(), kChunk);
        if (n <= 0 || y.read(q.data(), kChunk) != n || std::memcmp(p.constData(), q.constData(), size_t(n)) != 0) {
            error = "the member differs from the calendar after byte " + std::to_string(at);
            return false;
        }
    }
    return true;
}

// Reads a written cabinet back the way a restore will: every block's checksum, the member
// unpacked, the same bytes as the calendar it was made from, and a calendar inside that opens,
// passes SQLite's quick check (every page and record; SQLite's full check would also compare each
// index with its table, at seven times the cost, for bytes already shown to be the source's) and
// holds the rows the open one held. Runs off the GUI thread on connections of its own.
qv::cab::Failure checkBackup(const std::string& cabinet, const QString& source, qint64 rows, const QString& scratch,
                             std::string& error) {
    std::string detail;
    if (qv::cab::inspect(cabinet, kMaxRestoredBytes, detail) != qv::cab::Verdict::Sound) {
        error = "the written cabinet does not read back: " + detail;
        return qv::cab::Failure::Check;
    }
    QFile::remove(scratch);
    const auto drop = qScopeGuard([&] { QFile::remove(scratch); });
    bool noRoom = false;
    if (!qv::cab::extractOnlyMember(cabinet, native(scratch), detail, &noRoom, false)) {
        error = "the written cabinet does not unpack: " + detail;
        // No room for the scratch copy is the disk's fault, not the cabinet's.
        return noRoom ? qv::cab::Failure::NoRoom : qv::cab::Failure::Check;
    }
    if (!sameBytes(source, scratch, detail)) {
        error = "the written cabinet holds other bytes: " + detail;
        return qv::cab::Failure::Check;
    }
    try {
        qv::db::Connection db;
        db.open(scratch, qv::db::OpenMode::Exclusive);
        {
            qv::db::Query check(db, QStringLiteral("PRAGMA quick_check(1)"));
            if (!check.next() || check.textValue(0) != QLatin1String("ok")) {
                error = "the calendar in the cabinet fails its integrity check: " + check.textValue(0).toStdString();
                return qv::cab::Failure::Check;
            }
        }
        qv::db::Query count(db, QStringLiteral("SELECT count(*) FROM Calendar"));
        if (rows >= 0 && (!count.next() || count.intValue(0) != rows)) {
            error = "the calendar in the cabinet holds " + std::to_string(count.intValue(0)) + " rows, not " +
                    std::to_string(rows);
            return qv::cab::Failure::Check;
        }
    } catch (const qv::db::DbError& e) {
        error = std::string("the calendar in the cabinet does not open: ") + e.what();
        return qv::cab::Failure::Check;
    }
    return qv::cab::Failure::None;
}

} // namespace

bool TDatabasesDM::CreateBackupFile(const QString& path, const QString& folder, const BackupProgress& progress,
                                    QString* failure) {
    FinishEntriesLoad(); // the connection and the file are the whole read's until it ends
    // Nothing written is a failure: the user must never believe a backup exists that does not.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        qCWarning(lcBackup).noquote() << "No database to back up at" << path;
        if (failure)
            *failure = backupFailureText(qv::cab::Failure::Missing, path);
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        qCWarning(lcBackup).noquote() << "No backup folder" << folder;
        if (failure)
            *failure = backupFailureText(qv::cab::Failure::Missing, folder);
        return false;
    }
    if (const QString refused = BackupFolderRefusal(folder); !refused.isEmpty()) {
        if (failure)
            *failure = refused;
        return false;
    }
    // Only what an interrupted backup of an earlier run left; a copy writing now is newer.
    qv::sweepLeftovers(folder, {qv::backupScratch()}, lcBackup());
    const QString tmpFolder = qv::programPath(QStringLiteral("TmpFiles"));
    QDir().mkpath(tmpFolder);
    const QString name = BackupFileName(path, folder, QDate::currentDate());
    const auto cleanUp = qScopeGuard([] { ClearTmpFiles(); });

    // The open calendar is copied through its own connection, which keeps the file locked all along:
    // any other open of the file, this process's included, would end the lock.
    QString source = path;
    qint64 rows = -1;
    if (ADOConnection1.isConnected() && (path == FDatabaseFile || qv::isSameFile(path, FDatabaseFile))) {
        source = tmpFolder + QStringLiteral("/backup-copy.qvd");
        QFile::remove(source);
        try {
            ADOTableCalendar.close();
            const auto reopenTable = qScopeGuard([this] { OpenCalendarTable(); });
            qv::db::Query count(ADOConnection1, QStringLiteral("SELECT count(*) FROM Calendar"));
            rows = count.next() ? count.intValue(0) : -1;
            count.reset();
            qv::db::copyDatabase(ADOConnection1, source);
        } catch (const std::exception& e) {
            qCWarning(lcBackup).noquote() << "Cannot copy" << path << "to" << source << ":" << e.what();
            if (failure)
                *failure = backupFailureText(cabFailureOf(DatabaseFailureCause(e)), tmpFolder);
            return false;
        }
    }

    std::string error;
    qv::cab::Failure why = qv::cab::Failure::None;
    bool scratchFull = false; // the check had no room for its copy: the program folder's disk, not the target
    bool result = false;
    {
        // The compression runs beside the event loop so the dialog keeps painting its progress.
        std::atomic<std::uint64_t> done{0}, total{0};
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(50);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (progress)
                progress(done.load(), total.load());
        });
        const QString scratch = tmpFolder + QStringLiteral("/backup-check.qvd");
        std::thread worker([&] {
            result = qv::cab::writeSingleFileCabinet(
                native(name), native(QFileInfo(path).fileName()), native(source), error,
                [&](std::uint64_t d, std::uint64_t t) {
                    done = d;
                    total = t;
                },
                [&](const std::string& written, std::string& checkError) {
                    const qv::cab::Failure checked = checkBackup(written, source, rows, scratch, checkError);
                    scratchFull = checked == qv::cab::Failure::NoRoom;
                    return checked;
                },
                &why);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        tick.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
        if (progress)
            progress(done.load(), total.load());
    }
    if (!result) {
        qCWarning(lcBackup).noquote() << "Cannot write" << name << ":" << QString::fromStdString(error);
        if (failure)
            *failure = backupFailureText(why, scratchFull ? tmpFolder : name);
    }
    return result;
}

bool TDatabasesDM::RestoreDatabase(const QString& backupPath, const std::function<void()>& advance,
                                   const std::function<bool()>& letGo) {
    FinishEntriesLoad(); // the connection and the file are the whole read's until it ends
    const QString tmpFolder = qv::programPath(QStringLiteral("TmpFiles"));
    QDir().mkpath(tmpFolder);
    const QString extracted = tmpFolder + QStringLiteral("/restore.qvd");
    QFile::remove(extracted);
    std::string error;
    bool diskFull = false;
    // Only read from, by a copy that SQLite's journal keeps whole: no flush of its own.
    if (!qv::cab::extractOnlyMember(native(backupPath), native(extracted), error, &diskFull, false)) {
        const QString why = backupPath + QStringLiteral(": ") + QString::fromStdString(error);
        if (diskFull) {
            // No room to unpack it in: the backup is not to blame.
            restoreFailed(why, DatabaseFailureReason(qv::db::FailureCause::DiskFull) + QStringLiteral(" (") +
                                   QDir::toNativeSeparators(tmpFolder) + QLatin1Char(')'));
            return false;
        }
        qCWarning(lcBackup).noquote() << "Restore failed:" << why;
        // The checks passed, so the compressed data itself is bad.
        ShowStoreText(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message9"),
                                      QStringLiteral("The backup file is damaged: its data cannot be unpacked.")) +
                          QStringLiteral(" (") + backupPath + QLatin1Char(')'),
                      MessageIcon::Warning);
        return false;
    }
    reached(TRestoreStep::Extracted);
    const auto dropCopy = qScopeGuard([&] { QFile::remove(extracted); });
    if (!TestRestoredCalendar(extracted, backupPath))
        return false;
    reached(TRestoreStep::Tested);
    if (letGo && !letGo()) {
        qCInfo(lcBackup).noquote() << "Restore of" << backupPath << "cancelled: an entry editor stays open";
        return false;
    }
    if (advance)
        advance();

    if (!ADOConnection1.isConnected()) {
        restoreFailed(QStringLiteral("no calendar is open to restore into"));
        return false;
    }
    // The backup's pages go into the open calendar through its own connection, in one transaction:
    // the file stays locked by this program throughout, and a failure or a crash part way leaves
    // the old calendar, which SQLite's journal puts back.
    ADOTableCalendar.close();
    try {
        qv::db::Connection restored;
        restored.open(extracted, qv::db::OpenMode::Exclusive);
        std::function<void()> afterChunk;
        if (restoreHook())
            afterChunk = [] { reached(TRestoreStep::Copying); };
        qv::db::replaceDatabase(ADOConnection1, restored, afterChunk);
    } catch (const std::exception& e) {
        const qv::db::FailureCause cause = DatabaseFailureCause(e);
        const QString where = FDatabaseFile.isEmpty() ? ADOConnection1.path() : FDatabaseFile;
        const QString reason = DatabaseFailureReason(cause);
        restoreFailed(QStringLiteral("cannot copy %1 into %2: %3").arg(extracted, where, QString::fromUtf8(e.what())),
                      reason.isEmpty() ? QString()
                                       : MessageParagraphs({reason + QStringLiteral(" (") +
                                                                QDir::toNativeSeparators(where) + QLatin1Char(')'),
                                                            DatabaseFailureAdvice(cause)}));
        try {
            OpenCalendarTable();
        } catch (const std::exception& reopen) {
            ShowExceptionMessage(reopen);
        }
        return false;
    }
    reached(TRestoreStep::Replaced);
    if (advance)
        advance();

    try {
        OpenCalendarTable();
        ReloadEntries();
    } catch (const std::exception& e) {
        // The backup is in place; what the storage holds of it is not.
        qCWarning(lcBackup).noquote() << "Cannot load the restored calendar:" << e.what();
        ShowCalendarReadFailure(FDatabaseFile, e);
        return false;
    }
    reached(TRestoreStep::Reloaded);
    if (advance)
        advance();
    reached(TRestoreStep::Done);
    return true;
}
