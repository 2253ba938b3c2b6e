/*
 * Replaces files in one rename, so the target holds either its old content or the new. Opening
 * makes a scratch file in the target's folder, writes gather in a buffer that spills into it, and
 * the commit flushes, checks and renames it over the target. The first failure is remembered and
 * makes later writes and the commit fail, so checking the commit alone is enough. Ending without a
 * commit removes the scratch file. The free functions run this sequence for bytes in memory or
 * another file, and errors become sentences through a translator guarded by a mutex.
 */
#include "platform/core/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFiles, "qv.files")

namespace qv {

namespace {

// Small writes gather here: a stream writer hands over a few bytes at a time.
constexpr qint64 kBufferSize = 64 * 1024;

struct Text {
    const char* key;
    const char* english;
};

constexpr Text kCannotWrite{"File message1", "Cannot write the file %1.\n%2"};
constexpr Text kDiskFull{"File message2", "The disk is full."};
constexpr Text kQuotaUsed{"File message3", "Your share of the disk is used up."};
constexpr Text kNoPermission{"File message4", "You have no permission to write to %1."};
constexpr Text kReadOnlyDisk{"File message5", "The disk is read-only."};
constexpr Text kFolderMissing{"File message6", "The folder %1 does not exist."};
constexpr Text kNotAFolder{"File message7", "%1 is not a folder."};
constexpr Text kIsAFolder{"File message8", "%1 is a folder."};
constexpr Text kTooLarge{"File message9", "The file is too large for the disk."};
constexpr Text kNameTooLong{"File message10", "The name is too long."};
constexpr Text kDiskError{"File message11", "The disk reported an error while writing."};

std::mutex g_translatorMutex;
FileTextTranslator g_translator;

// The translator is copied under the lock and called outside it, so one that itself sets a
// translator or calls reason() cannot deadlock on the mutex.
QString text(const Text& t) {
    FileTextTranslator translator;
    {
        std::lock_guard guard(g_translatorMutex);
        translator = g_translator;
    }
    const QString english = QString::fromUtf8(t.english);
    return translator ? translator(QString::fromUtf8(t.key), english) : english;
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The path as the caller meant it: a symbolic link names the file to replace. A dangling link
// names the file it would point at.
QString followLinks(const QString& path) {
    // Resolved link by link, since Qt's canonical path is empty for a dangling link. If 128 steps
    // still end at a link, as in a loop, the path comes back as given.
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.absoluteFilePath();
}

// Of a path whose folder is "not a folder", the part that exists and is a file.
QString fileInTheWay(const QString& folder) {
    QFileInfo info(folder);
    // Climbs until something exists: for /a/b.txt/c with b.txt a file, the first path does not
    // exist, /a/b.txt does and is returned.
    while (!info.exists() && !info.isRoot() && info.absolutePath() != info.absoluteFilePath())
        info.setFile(info.absolutePath());
    return info.absoluteFilePath();
}

// The scratch file lies in the target's own folder because rename() cannot cross file systems. For
// /a/b.txt the pattern is /a/.b.txt.XXXXXX, ending in the six X that mkostemp requires.
QByteArray scratchPattern(const QString& target) {
    const QFileInfo info(target);
    return native(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
}

// The pattern with its six letters drawn.
QByteArray drawName(QByteArray pattern) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (qsizetype i = pattern.size() - 6; i < pattern.size(); ++i)
        pattern[i] = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return pattern;
}

// An unnamed file gets its name through /proc; without /proc it must be named from the start.
bool canNameUnnamedFiles() {
    static const bool yes = ::access("/proc/self/fd", X_OK) == 0;
    return yes;
}

} // namespace

QString FileWriteError::reason() const {
    switch (code) {
    case 0:
        return {};
    case ENOSPC:
        return text(kDiskFull);
    case EDQUOT:
        return text(kQuotaUsed);
    case EACCES:
    case EPERM:
        return text(kNoPermission).arg(where);
    case EROFS:
        return text(kReadOnlyDisk);
    case ENOENT:
        return text(kFolderMissing).arg(where);
    case ENOTDIR:
        return text(kNotAFolder).arg(fileInTheWay(where));
    case EISDIR:
        return text(kIsAFolder).arg(where);
    case EFBIG:
        return text(kTooLarge);
    case ENAMETOOLONG:
        return text(kNameTooLong);
    case EIO:
        return text(kDiskError);
    default:
        return QString::fromLocal8Bit(std::strerror(code)) + QLatin1Char('.');
    }
}

QString FileWriteError::message() const {
    // Both values go into one arg() call, so a %2 within the file's name is not taken for the
    // reason's place.
    return text(kCannotWrite).arg(file, reason());
}

void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void setFileTextTranslator(FileTextTranslator translator) {
    std::lock_guard guard(g_translatorMutex);
    g_translator = std::move(translator);
}

AtomicFile::AtomicFile(const QString& path, Durability durability, Links links)
    : m_path(path), m_durability(durability), m_links(links) {}

// An open device means no commit took place, so the scratch file goes. After a commit only the
// descriptor kept for handle() is left to close; discard() sets m_fd to -1, so nothing is closed
// twice.
AtomicFile::~AtomicFile() {
    if (isOpen())
        discard();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AtomicFile::open(OpenMode mode) {
    if (isOpen() || !(mode & WriteOnly) || (mode & (ReadOnly | Append))) {
        qCWarning(lcFiles) << "AtomicFile opened twice or not write-only:" << m_path;
        return false;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_scratch.clear();
    m_buffer.clear();
    m_written = 0;
    m_committed = false;
    m_error = {};
    if (m_path.isEmpty())
        return fail(ENOENT, m_path, "name");
    m_target = m_links == Links::Follow ? followLinks(m_path) : QFileInfo(m_path).absoluteFilePath();
    const QByteArray target = native(m_target);
    struct stat st {};
    // lstat looks at the link itself: with Links::Replace the link is what gets replaced, so the
    // file it names is not checked.
    if (::lstat(target.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR, m_target, "check the old file");
        // A file the user made read-only is not replaced behind their back.
        if (::access(target.constData(), W_OK) != 0)
            return fail(errno, m_target, "check the old file");
    }
    const QString folder = QFileInfo(m_target).absolutePath();
    if (canNameUnnamedFiles()) {
        // Unnamed until the commit, so that a crash leaves nothing behind.
        m_fd = ::open(native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        // These three errors can mean that the file system or kernel has no O_TMPFILE, so a named
        // scratch file is tried next. Any other error, such as a missing folder, ends the opening.
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(errno, folder, "create");
    }
    if (m_fd < 0) {
        m_scratch = scratchPattern(m_target);
        m_fd = ::mkostemp(m_scratch.data(), O_CLOEXEC);
        if (m_fd < 0) {
            m_scratch.clear();
            return fail(errno, folder, "create");
        }
    }
    // Exactly 0600, whatever the umask took away.
    if (::fchmod(m_fd, 0600) != 0) {
        // Saved first, because the close and unlink in discard() can change errno.
        const int error = errno;
        discard();
        return fail(error, m_target, "set the permissions");
    }
    m_buffer.reserve(kBufferSize);
    return QIODevice::open(mode | Unbuffered);
}

qint64 AtomicFile::readData(char*, qint64) {
    return -1;
}

qint64 AtomicFile::writeData(const char* data, qint64 size) {
    if (m_error.code != 0)
        return -1;
    // The buffer holds at most 65536 bytes. With 60000 gathered, a piece of 10000 first sends out
    // the 60000 and then starts the buffer anew, while a piece of 70000 goes straight to the file
    // after them. Flushing first keeps the bytes in order.
    if (m_buffer.size() + size > kBufferSize) {
        if (!flushBuffer())
            return -1;
        if (size >= kBufferSize)
            return writeOut(data, size) ? size : -1;
    }
    m_buffer.append(data, size);
    return size;
}

bool AtomicFile::writeOut(const char* data, qint64 size) {
    while (size > 0) {
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped, and
        // a call interrupted by a signal is repeated. m_written counts what was taken, for the
        // size check in commit().
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, m_target, "write");
        }
        data += n;
        size -= n;
        m_written += n;
    }
    return true;
}

bool AtomicFile::flushBuffer() {
    const bool ok = writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0); // keeps the room for the next pieces
    return ok;
}

bool AtomicFile::commit() {
    if (!isOpen())
        return false;
    const QString folder = QFileInfo(m_target).absolutePath();
    bool ok = m_error.code == 0 && flushBuffer();
    // EINVAL means that the file does not support fsync, which is no write error.
    if (ok && m_durability == Durability::Synced && ::fsync(m_fd) != 0 && errno != EINVAL)
        ok = fail(errno, m_target, "flush to the disk");
    struct stat st {};
    if (ok && ::fstat(m_fd, &st) != 0)
        ok = fail(errno, m_target, "check the size");
    // Every write said it went through; the file must hold them all.
    if (ok && st.st_size != m_written)
        ok = fail(EIO, m_target, "check the size");
    if (ok && m_scratch.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        const QByteArray pattern = scratchPattern(m_target);
        // linkat refuses a name that exists, so the unnamed file cannot go over the target
        // directly: it is linked under a scratch name and renamed below. EEXIST means the drawn
        // name is taken and another is drawn, 101 tries at most. AT_SYMLINK_FOLLOW links the open
        // file, not the link in /proc.
        for (int attempt = 0; m_scratch.isEmpty(); ++attempt) {
            const QByteArray name = drawName(pattern);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_scratch = name;
            } else if (errno != EEXIST || attempt == 100) {
                ok = fail(errno, folder, "name");
                break;
            }
        }
    }
    if (ok && ::rename(m_scratch.constData(), native(m_target).constData()) != 0) {
        // EISDIR, ENOTEMPTY and EBUSY concern the target itself; other errors are put down to the
        // folder, whose entries a rename changes, and reason() names that path.
        const int error = errno;
        ok = fail(error, error == EISDIR || error == ENOTEMPTY || error == EBUSY ? m_target : folder, "rename");
    }
    if (!ok) {
        discard();
        QIODevice::close();
        return false;
    }
    m_scratch.clear();
    // The rename is a change to the folder, which fsync on the file need not cover. The new file
    // is already in place, so a failure here does not fail the commit.
    if (m_durability == Durability::Synced)
        syncFolder(folder);
    m_committed = true;
    // The base class's close(), since AtomicFile::close() would find the device open and discard,
    // closing the descriptor that handle() now gives out.
    QIODevice::close();
    return true;
}

void AtomicFile::close() {
    if (isOpen())
        discard();
    QIODevice::close();
}

void AtomicFile::discard() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_scratch.isEmpty())
        ::unlink(m_scratch.constData());
    m_scratch.clear();
    m_buffer.clear();
}

// Keeps only the first error, so the commit after a failed write still reports that write's cause.
// Returns false for callers to pass on.
bool AtomicFile::fail(int code, const QString& where, const char* step) {
    if (m_error.code == 0) {
        m_error = {m_path, where, code};
        // The system's text: the user's words are looked up by whoever tells the user.
        setErrorString(QString::fromLocal8Bit(std::strerror(code)));
        qCWarning(lcFiles).noquote() << QStringLiteral("Cannot write %1 (%2 %3): %4")
                                            .arg(m_path, QString::fromLatin1(step), where, errorString());
    }
    return false;
}

bool writeFileAtomically(const QString& path, QByteArrayView data, FileWriteError* error,
                         AtomicFile::Durability durability) {
    AtomicFile file(path, durability);
    if (file.open() && file.write(data.data(), data.size()) == data.size() && file.commit())
        return true;
    if (error)
        *error = file.error();
    return false;
}

bool writeFileAtomically(const QString& path, QByteArrayView data, QString* reason, AtomicFile::Durability durability) {
    FileWriteError error;
    if (writeFileAtomically(path, data, &error, durability))
        return true;
    if (reason)
        *reason = error.reason();
    return false;
}

bool copyFileAtomically(const QString& from, const QString& to, FileWriteError* error,
                        AtomicFile::Durability durability, AtomicFile::Links links) {
    QFile source(from);
    AtomicFile copy(to, durability, links);
    bool read = source.open(QIODevice::ReadOnly);
    // read stays true when copy.open() fails: the commit below then fails too, since the device is
    // not open, and error() gives the cause.
    if (read && copy.open()) {
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = source.read(block.data(), block.size());
            if (n <= 0) {
                // 0 is the end of the file and -1 an error, so an empty source gives an empty
                // copy.
                read = n == 0;
                break;
            }
            if (copy.write(block.constData(), n) != n)
                break; // a failed write fails the commit
        }
    }
    if (!read) {
        qCWarning(lcFiles).noquote() << QStringLiteral("Cannot read %1: %2").arg(from, source.errorString());
        copy.close();
        if (error)
            *error = {to, from, 0};
        return false;
    }
    if (copy.commit())
        return true;
    if (error)
        *error = copy.error();
    return false;
}

} // namespace qv
