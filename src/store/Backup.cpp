#include "store/Backup.h"

#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/SharedFunctions.h"
#include "platform/core/Leftovers.h"
#include "platform/cab/Cabinet.h"
#include "platform/core/ProgramFolder.h"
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

void syncFolderOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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
    case TRestoreRefusal::DamagedCalendar:
        reason = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Backup message11"),
                                 QStringLiteral("The calendar in the backup file is damaged."));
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
        if (!table.next() || table.intValue(0) == 0) {
            qCWarning(lcBackup).noquote() << backupPath << "holds a database without a Calendar table";
            refusal = TRestoreRefusal::NotCalendar;
        } else {
            // Damage found now keeps the calendar in use; found after the swap it would replace it.
            qv::db::Query check(ADOConnectionPack, QStringLiteral("PRAGMA quick_check(1)"));
            if (!check.next() || check.textValue(0) != QLatin1String("ok")) {
                qCWarning(lcBackup).noquote() << backupPath << "holds a damaged calendar:" << check.textValue(0);
                refusal = TRestoreRefusal::DamagedCalendar;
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

bool TDatabasesDM::CreateBackupFile(const QString& path, const QString& folder, const BackupProgress& progress) {
    FinishEntriesLoad(); // the connection and the file are the whole read's until it ends
    // Nothing written is a failure: the user must never believe a backup exists that does not.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        qCWarning(lcBackup).noquote() << "No database to back up at" << path;
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        qCWarning(lcBackup).noquote() << "No backup folder" << folder;
        return false;
    }
    // Only what an interrupted backup of an earlier run left; a copy writing now is newer.
    qv::sweepLeftovers(folder, {qv::backupScratch()}, lcBackup());
    const bool isMain = ADOConnection1.isConnected() && path == FDatabaseFile;
    if (isMain) {
        ADOTableCalendar.close();
        ADOConnection1.close();
    }
    const QString name = BackupFileName(path, folder, QDate::currentDate());
    std::string error;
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
        std::thread worker([&] {
            result = qv::cab::writeSingleFileCabinet(native(name), native(QFileInfo(path).fileName()), native(path),
                                                     error, [&](std::uint64_t d, std::uint64_t t) {
                                                         done = d;
                                                         total = t;
                                                     });
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        tick.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
        if (progress)
            progress(done.load(), total.load());
    }
    if (!result)
        qCWarning(lcBackup).noquote() << "Cannot write" << name << ":" << QString::fromStdString(error);
    ClearTmpFiles();
    if (isMain) {
        try {
            ADOConnection1.reopen();
            OpenCalendarTable();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
            result = false;
        }
    }
    return result;
}

bool TDatabasesDM::RestoreDatabase(const QString& backupPath, const std::function<void()>& advance) {
    FinishEntriesLoad(); // the connection and the file are the whole read's until it ends
    const QString tmpFolder = qv::programPath(QStringLiteral("TmpFiles"));
    QDir().mkpath(tmpFolder);
    const QString extracted = tmpFolder + QStringLiteral("/restore.qvd");
    const QString aside = tmpFolder + QStringLiteral("/before-restore.qvd");
    QFile::remove(extracted);
    std::string error;
    bool diskFull = false;
    if (!qv::cab::extractOnlyMember(native(backupPath), native(extracted), error, &diskFull)) {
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
    // The unpacked copy goes on every way out; once moved in place the name is free and this does nothing.
    const auto dropCopy = qScopeGuard([&] { QFile::remove(extracted); });
    if (!TestRestoredCalendar(extracted, backupPath))
        return false;
    reached(TRestoreStep::Tested);
    if (advance)
        advance();

    const QString live = FDatabaseFile.isEmpty() ? qv::programPath(QStringLiteral("calendar.qvd")) : FDatabaseFile;
    auto reopenOld = [&] {
        try {
            OpenDatabase(live);
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    };
    ADOTableCalendar.close();
    ADOConnection1.close();
    reached(TRestoreStep::Closed);

    // The old file keeps a second name until the new one has opened, so that the live name always
    // holds one whole database, whenever the program stops.
    QFile::remove(aside);
    if (QFileInfo::exists(live) && ::link(native(live).c_str(), native(aside).c_str()) != 0 &&
        !QFile::copy(live, aside)) {
        restoreFailed(
            QStringLiteral("cannot keep %1 aside: %2").arg(live, QString::fromLocal8Bit(std::strerror(errno))));
        reopenOld();
        return false;
    }
    reached(TRestoreStep::KeptAside);
    if (::rename(native(extracted).c_str(), native(live).c_str()) != 0) {
        restoreFailed(QStringLiteral("cannot move the restored file to %1: %2")
                          .arg(live, QString::fromLocal8Bit(std::strerror(errno))));
        QFile::remove(aside); // the live name still holds the old calendar
        reopenOld();
        return false;
    }
    syncFolderOf(live);
    reached(TRestoreStep::Replaced);
    if (advance)
        advance();

    try {
        OpenDatabase(live);
    } catch (const std::exception& e) {
        qCWarning(lcBackup).noquote() << "Cannot open the restored" << live << ":" << e.what();
    }
    if (!ADOConnection1.isConnected()) {
        ADOTableCalendar.close();
        ADOConnection1.close();
        if (QFileInfo::exists(aside) && ::rename(native(aside).c_str(), native(live).c_str()) == 0)
            syncFolderOf(live);
        restoreFailed(QStringLiteral("the restored database did not open; the old one is back"));
        reopenOld();
        return false;
    }
    qv::keepPrivate(live);
    reached(TRestoreStep::Reopened);
    QFile::remove(aside);
    if (advance)
        advance();
    reached(TRestoreStep::Done);
    return true;
}
