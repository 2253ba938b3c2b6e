/*
 * Keeps registry files on disk and hands out parsed trees of them. load returns the cached tree
 * while stat still shows the same file; otherwise loadSnapshot reads and parses it. Outside a
 * batch, modify re-reads the file under g_writeMutex and the lock file, applies the change and
 * lets replaceFile swap in the new text. Inside a batch it changes a thread-local copy and records
 * the change, which endBatch replays through modifyNow. A damaged file is renamed aside before it
 * is replaced, and reporters run after the locks are released.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/core/AtomicFile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::regstore {

namespace {

// Tells whether a path still holds the file that was parsed: a replacement shows as another inode,
// an edit in place as a new size or new times.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    explicit FileId(const struct stat& st)
        : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(st.st_mtim), ctime(st.st_ctim) {}
    bool operator==(const FileId& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// One parsed state of a file, shared by the cache and its readers. pinFd keeps the file open, so
// its inode number cannot go to a later file while this snapshot may still be compared with it.
struct Snapshot {
    std::optional<FileId> id; // none for a missing file
    RegKey root;
    int pinFd = -1;
    bool damaged = false; // a damaged file that could not be moved aside reads as empty

    Snapshot() = default;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    ~Snapshot() {
        if (pinFd >= 0)
            ::close(pinFd);
    }
};

struct Damage {
    QString brokenCopy;
    QString reason;
};

// Guards g_warned as well as g_cache.
std::mutex g_cacheMutex;
QHash<QString, std::shared_ptr<const Snapshot>> g_cache;
QSet<QString> g_warned;
// Serialises this process's writers; the flock does the same between processes.
std::mutex g_writeMutex;
std::mutex g_reporterMutex;
DamageReporter g_reporter;

// Writes held by an open batch on this thread: the tree its readers see, and the changes to replay
// on the file as it is when the batch ends.
struct Pending {
    std::shared_ptr<RegKey> root;
    std::vector<std::function<bool(RegKey&)>> changes;
};
// Per thread, like t_pending: a batch has to begin and end on one thread, and other threads do not
// see its held writes.
thread_local int t_batchDepth = 0;
thread_local QHash<QString, Pending> t_pending;

QString tooLarge() {
    return QStringLiteral("the file is larger than %1 MB").arg(kMaxFileSize / (1024 * 1024));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

RegKey emptyRoot() {
    RegKey root;
    root.name = QString::fromLatin1(kRootKeyName);
    root.folded = foldName(root.name);
    return root;
}

std::shared_ptr<const RegKey> rootOf(const std::shared_ptr<const Snapshot>& snapshot) {
    // Points at root but shares ownership of the whole snapshot, so the tree and the pinned
    // descriptor last as long as a reader holds it.
    return std::shared_ptr<const RegKey>(snapshot, &snapshot->root);
}

const std::shared_ptr<const Snapshot>& emptySnapshot() {
    static const std::shared_ptr<const Snapshot> empty = [] {
        auto s = std::make_shared<Snapshot>();
        s->root = emptyRoot();
        return std::shared_ptr<const Snapshot>(std::move(s));
    }();
    return empty;
}

std::shared_ptr<const Snapshot> cached(const QString& path, const FileId& id) {
    std::lock_guard guard(g_cacheMutex);
    auto it = g_cache.constFind(path);
    if (it != g_cache.constEnd() && (*it)->id && *(*it)->id == id)
        return *it;
    return {};
}

void remember(const QString& path, std::shared_ptr<const Snapshot> snapshot) {
    std::lock_guard guard(g_cacheMutex);
    g_cache.insert(path, std::move(snapshot));
}

void warnOnce(const QString& path, const QString& message) {
    {
        std::lock_guard guard(g_cacheMutex);
        if (g_warned.contains(path + message))
            return;
        g_warned.insert(path + message);
    }
    // Logged after the lock is gone: a message handler that reads the registry would otherwise
    // block on g_cacheMutex.
    qWarning().noquote() << message;
}

void report(const Damage& damage) {
    DamageReporter reporter;
    {
        std::lock_guard guard(g_reporterMutex);
        // Copied so that the call happens without the lock; a reporter that calls
        // setDamageReporter would otherwise block on it.
        reporter = g_reporter;
    }
    if (reporter)
        reporter(damage.brokenCopy, damage.reason);
    else
        qWarning().noquote() << QStringLiteral("The settings file was damaged (%1); it was kept as %2 and the "
                                               "settings start empty.")
                                    .arg(damage.reason, damage.brokenCopy);
}

// Stops at the size bound, so a file that grows while it is read never fills the memory.
bool readAll(int fd, QByteArray& out, int& error) {
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        out.append(buffer, n);
        // Checked after each append, so out passes the bound by at most one buffer of 64 KiB.
        if (out.size() > kMaxFileSize) {
            error = EFBIG;
            return false;
        }
    }
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// Creates what is missing of the folder, each new level private to the user.
void makeFolder(const QString& folder) {
    struct stat st {};
    if (::stat(native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    QString prefix;
    const QStringList parts = folder.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            prefix += u'/';
        prefix += parts[i];
        // For "/a/b" the parts are "", "a" and "b": the empty one is skipped, then /a and /a/b are
        // made. EEXIST is accepted, as another process may have made the level just now.
        if (prefix.isEmpty() || parts[i].isEmpty())
            continue;
        if (::mkdir(native(prefix).constData(), 0700) != 0 && errno != EEXIST)
            throw StoreError(
                QStringLiteral("cannot create the folder %1: %2").arg(prefix, errorText(errno)).toStdString());
    }
    // mkdir also reports EEXIST for a plain file of that name, so the result is checked once more.
    const bool found = ::stat(native(folder).constData(), &st) == 0;
    if (!found || !S_ISDIR(st.st_mode)) {
        const int error = found ? ENOTDIR : errno;
        throw StoreError(QStringLiteral("cannot use the folder %1: %2").arg(folder, errorText(error)).toStdString());
    }
}

// The exclusive lock lives on a file of its own: a lock on the data file would be lost with each rename.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const QString& dataPath) {
        const QString lockPath = dataPath + QStringLiteral(".lock");
        // O_NOFOLLOW refuses a symbolic link in place of the lock file. O_CLOEXEC keeps started
        // programs from inheriting the descriptor, and the lock with it.
        m_fd = ::open(native(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            throw StoreError(
                QStringLiteral("cannot open the lock file %1: %2").arg(lockPath, errorText(errno)).toStdString());
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // Saved before close can change errno. The descriptor is closed here because no
                // destructor runs when a constructor throws.
                const int error = errno;
                ::close(m_fd);
                throw StoreError(QStringLiteral("cannot lock %1: %2").arg(lockPath, errorText(error)).toStdString());
            }
        }
    }
    // Closing releases the lock. The lock file itself stays, so that all processes go on locking
    // the same inode.
    ~ExclusiveLock() { ::close(m_fd); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    int m_fd = -1;
};

// Renames a damaged file aside; the caller holds the exclusive lock. Empty on failure, with the reason in error.
std::optional<QString> moveAside(const QString& path, QString& error) {
    const QString base =
        path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = base;
    struct stat st {};
    // The time is only exact to the second, so further files in that second get -2, -3 and so on;
    // rename would silently replace an existing one. lstat counts a dangling link as taken too.
    for (int n = 2; ::lstat(native(target).constData(), &st) == 0; ++n)
        target = base + QStringLiteral("-%1").arg(n);
    if (::rename(native(path).constData(), native(target).constData()) != 0) {
        error = errorText(errno);
        return std::nullopt;
    }
    syncFolder(folderOf(path));
    return target;
}

// After Moved or Changed, loadSnapshot looks at the path again. Kept means that the damaged file
// stays there and is cached as an empty tree.
enum class AsideResult { Moved, Changed, Kept };

// A reader found a damaged file: move it aside under the lock, unless a writer replaced it meanwhile.
AsideResult setAsideForReader(const QString& path, const FileId& seen, int fd, const QString& reason,
                              std::optional<Damage>& damage) {
    QString error;
    try {
        // The same order as in modifyNow, mutex before lock file; with opposite orders two threads
        // could each wait for the other.
        std::lock_guard writers(g_writeMutex);
        ExclusiveLock lock(path);
        struct stat st {};
        // A writer may have put a good file here before the lock was taken, and renaming that one
        // would lose its settings.
        if (::stat(native(path).constData(), &st) != 0 || !(FileId(st) == seen))
            return AsideResult::Changed;
        if (auto target = moveAside(path, error)) {
            damage = Damage{*target, reason};
            return AsideResult::Moved;
        }
    } catch (const StoreError& e) {
        error = QString::fromStdString(e.what());
    }
    // It cannot be moved: read it as empty and say so once; writers will refuse to replace it.
    auto snapshot = std::make_shared<Snapshot>();
    // Cached under the damaged file's identity, so later reads hit it and neither parse nor report
    // again while the file stays the same.
    snapshot->id = seen;
    snapshot->root = emptyRoot();
    snapshot->pinFd = ::dup(fd);
    snapshot->damaged = true;
    remember(path, std::move(snapshot));
    damage = Damage{path, QStringLiteral("%1; the file could not be moved aside: %2").arg(reason, error)};
    return AsideResult::Kept;
}

std::shared_ptr<const Snapshot> loadSnapshot(const QString& path) {
    const QByteArray nativePath = native(path);
    // A few rounds at most: each one follows a file that another process replaced meanwhile.
    for (int round = 0; round < 8; ++round) {
        struct stat st {};
        if (::stat(nativePath.constData(), &st) != 0) {
            if (errno != ENOENT)
                warnOnce(path, QStringLiteral("Cannot read the settings file %1: %2").arg(path, errorText(errno)));
            return emptySnapshot();
        }
        if (auto hit = cached(path, FileId(st)))
            return hit;
        const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // The file went away between stat and open, so the next round looks again.
            if (errno == ENOENT)
                continue;
            warnOnce(path, QStringLiteral("Cannot read the settings file %1: %2").arg(path, errorText(errno)));
            return emptySnapshot();
        }
        int error = 0;
        QByteArray text;
        // The path may hold another file since the first stat, so the identity comes from the
        // descriptor. It is taken before reading: a file altered meanwhile then has another
        // identity, and this snapshot is not reused for it.
        const bool statOk = ::fstat(fd, &st) == 0;
        // Too large to be ours: never read, and set aside like any other damaged file.
        const bool oversized = statOk && st.st_size > kMaxFileSize;
        if (!statOk || (!oversized && !readAll(fd, text, error))) {
            ::close(fd);
            warnOnce(
                path,
                QStringLiteral("Cannot read the settings file %1: %2").arg(path, errorText(error ? error : errno)));
            return emptySnapshot();
        }
        const FileId id(st);
        ParseResult parsed;
        if (oversized)
            parsed.error = tooLarge();
        else
            parsed = parseRegistry(text);
        if (parsed.root) {
            auto snapshot = std::make_shared<Snapshot>();
            snapshot->id = id;
            snapshot->root = std::move(*parsed.root);
            // The snapshot owns fd from here on and closes it in its destructor.
            snapshot->pinFd = fd;
            remember(path, snapshot);
            return snapshot;
        }
        std::optional<Damage> damage;
        const AsideResult result = setAsideForReader(path, id, fd, parsed.error, damage);
        ::close(fd);
        if (damage)
            report(*damage); // outside every lock: the application's reporter shows a message box
        if (result == AsideResult::Kept)
            return cached(path, id) ? cached(path, id) : emptySnapshot();
    }
    return emptySnapshot();
}

// Writes the tree whole beside the target and puts it in place; the new file stays open as the snapshot's pin.
std::shared_ptr<const Snapshot> replaceFile(const QString& path, RegKey root, const QByteArray& text) {
    AtomicFile file(path, AtomicFile::Durability::Synced, AtomicFile::Links::Replace);
    struct stat st {};
    if (!file.open() || file.write(text) != text.size() || !file.commit() || ::fstat(file.handle(), &st) != 0)
        throw StoreError(file.error().message().toStdString());
    auto snapshot = std::make_shared<Snapshot>();
    // Taken after commit, so that it includes what commit did to the file's times and the next
    // load can match it.
    snapshot->id = FileId(st);
    // Cached without parsing text again, so text has to be the serialized form of root.
    snapshot->root = std::move(root);
    snapshot->pinFd = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    return snapshot;
}

} // namespace

namespace {

bool modifyNow(const QString& filePath, const std::function<bool(RegKey& root)>& change) {
    std::optional<Damage> damage;
    auto locked = [&]() -> bool {
        std::lock_guard writers(g_writeMutex);
        // The lock file lies in this folder, so the folder has to exist before the lock is taken.
        makeFolder(folderOf(filePath));
        ExclusiveLock lock(filePath);

        const QByteArray nativePath = native(filePath);
        RegKey root;
        QByteArray text;
        bool exists = false;
        const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                throw StoreError(QStringLiteral("cannot read %1: %2").arg(filePath, errorText(errno)).toStdString());
            root = emptyRoot();
        } else {
            struct stat st {};
            exists = true;
            int error = 0;
            const bool statOk = ::fstat(fd, &st) == 0;
            const bool oversized = statOk && st.st_size > kMaxFileSize;
            const bool read = statOk && (oversized || readAll(fd, text, error));
            error = error ? error : errno;
            ::close(fd);
            if (!read)
                throw StoreError(QStringLiteral("cannot read %1: %2").arg(filePath, errorText(error)).toStdString());
            // A usable cached tree saves the parsing, though text is still read for the comparison
            // below. One marked damaged is parsed again, to get the reason and to retry moving the
            // file aside.
            const auto hit = cached(filePath, FileId(st));
            ParseResult parsed;
            if (oversized)
                parsed.error = tooLarge();
            else if (!hit || hit->damaged)
                parsed = parseRegistry(text);
            if (hit && !hit->damaged) {
                root = hit->root;
            } else if (parsed.root) {
                root = std::move(*parsed.root);
            } else {
                // Never replaced silently: the damaged file is kept aside before anything is written.
                QString why;
                const std::optional<QString> target = moveAside(filePath, why);
                if (!target)
                    throw StoreError(QStringLiteral("%1 is damaged (%2) and cannot be moved aside: %3")
                                         .arg(filePath, parsed.error, why)
                                         .toStdString());
                damage = Damage{*target, parsed.error};
                root = emptyRoot();
                exists = false;
            }
        }
        // Runs with g_writeMutex and the file lock held, so change must not call load or modify.
        // On false nothing is written, but a damaged file has been moved aside by then all the
        // same.
        if (!change(root))
            return false;
        // Compared byte for byte below: a file with CR LF, UTF-16 or comment lines is rewritten in
        // this form as soon as a change returns true, and loses the comments, which the parser
        // skips.
        const QByteArray newText = serializeRegistry(root);
        // Saving what the file already holds (a window that did not move) leaves it alone.
        if (!exists || newText != text)
            remember(filePath, replaceFile(filePath, std::move(root), newText));
        return true;
    };
    bool changed = false;
    try {
        changed = locked();
    } catch (...) {
        // The damaged file may already have been moved when a later step throws, so this way out
        // reports it too.
        if (damage)
            report(*damage);
        throw;
    }
    if (damage)
        report(*damage);
    return changed;
}

} // namespace

std::shared_ptr<const RegKey> load(const QString& filePath) {
    if (t_batchDepth > 0) {
        const auto it = t_pending.constFind(filePath);
        if (it != t_pending.constEnd())
            return it->root;
    }
    return rootOf(loadSnapshot(filePath));
}

bool modify(const QString& filePath, const std::function<bool(RegKey& root)>& change) {
    if (t_batchDepth == 0)
        return modifyNow(filePath, change);
    Pending& pending = t_pending[filePath];
    // The first change copies the file's tree. Later ones copy again only while a reader holds it,
    // so a tree handed out by load does not change under its reader.
    if (!pending.root)
        pending.root = std::make_shared<RegKey>(*rootOf(loadSnapshot(filePath)));
    else if (pending.root.use_count() > 1)
        pending.root = std::make_shared<RegKey>(*pending.root); // a reader still holds the tree it was given
    if (!change(*pending.root))
        return false;
    // Runs a second time in endBatch, on a tree that may differ by then, so change has to own what
    // it captures and must not count on running once.
    pending.changes.push_back(change);
    return true;
}

void beginBatch() {
    ++t_batchDepth;
}

void endBatch() {
    // Without an open batch this does nothing. With two open, the first call lowers the depth from
    // 2 to 1 and returns; the second writes.
    if (t_batchDepth == 0 || --t_batchDepth > 0)
        return;
    QHash<QString, Pending> pending;
    // Emptied before writing, so held changes do not linger in t_pending when a write fails.
    pending.swap(t_pending);
    std::optional<StoreError> failure;
    // Files are written one by one: a StoreError for one does not stop the others or undo those
    // already written, and the first is thrown at the end.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (it->changes.empty())
            continue;
        try {
            // Replayed on the file as it is now, so another process's writes meanwhile are kept.
            modifyNow(it.key(), [&changes = it->changes](RegKey& root) {
                bool changed = false;
                // Every change runs, in the order recorded, whatever the earlier ones returned,
                // since a later one can build on them.
                for (const auto& change : changes)
                    if (change(root))
                        changed = true;
                return changed;
            });
        } catch (const StoreError& e) {
            if (!failure)
                failure = e;
        }
    }
    if (failure)
        throw *failure;
}

void setDamageReporter(DamageReporter reporter) {
    std::lock_guard guard(g_reporterMutex);
    // A report that has already copied the previous reporter still calls that one.
    g_reporter = std::move(reporter);
}

} // namespace qv::regstore
