#include "platform/winmsg/SingleInstance.h"

#include "platform/core/ProgramFolder.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/WinMessage.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr char Magic[4] = {'Q', 'V', 'M', 'S'};
// A peer that connects and then says nothing is not kept around.
constexpr int IdleConnectionMs = 5000;
constexpr int RetryIntervalMs = 50;

bool writeAll(int fd, const QByteArray& data, const QDeadlineTimer& deadline) {
    qsizetype done = 0;
    while (done < data.size()) {
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, int(qBound(qint64(0), deadline.remainingTime(), qint64(1000))));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && deadline.hasExpired())
            return false;
        if (ready <= 0)
            continue;
        // MSG_NOSIGNAL: a peer that hangs up must not kill us with SIGPIPE.
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (n > 0)
            done += n;
    }
    return true;
}

bool acceptedFromOutside(unsigned message) {
    return message == WM_ACTIVATE_INSTANCE || message == WM_CLOSE_INSTANCE;
}

// Root can connect to any user's socket whatever its mode bits, so the peer's uid is checked too.
bool peerIsOurUser(QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    if (cred.uid != ::geteuid()) {
        qWarning("Quorvel: refused a single-instance connection from uid %u", unsigned(cred.uid));
        return false;
    }
    return true;
}

// QLockFile's stale-lock takeover (check, remove, create) is not one atomic step: two starts that
// both find a dead owner's lock could both get through. A short flock on a side file serialises it.
// The holder removes the side file before it lets go, so that no end leaves it behind; whoever was
// waiting then holds the lock of a file no longer at the path, and starts over on the one there now.
class TakeoverGuard {
public:
    explicit TakeoverGuard(const QString& path) : m_path(QFile::encodeName(path)) {
        for (;;) {
            const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0)
                return;
            int locked;
            do {
                locked = ::flock(fd, LOCK_EX);
            } while (locked != 0 && errno == EINTR);
            if (locked != 0) {
                ::close(fd);
                return;
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd, &held) == 0 && ::lstat(m_path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                m_fd = fd;
                return;
            }
            ::close(fd);
        }
    }
    ~TakeoverGuard() {
        if (m_fd < 0)
            return;
        ::unlink(m_path.constData()); // still locked: see above
        ::close(m_fd);                // releases the flock
    }
    TakeoverGuard(const TakeoverGuard&) = delete;
    TakeoverGuard& operator=(const TakeoverGuard&) = delete;

private:
    QByteArray m_path;
    int m_fd = -1;
};

} // namespace

SingleInstance::SingleInstance(const QString& channelName, QObject* parent)
    : QObject(parent), m_channelName(channelName) {}

SingleInstance::~SingleInstance() {
    // Close the channel (which removes its socket file) before giving up the lock, so the next owner
    // never sees our live socket as a stale one.
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::lockPath() const {
    return runtimeFolder() + QStringLiteral("/Quorvel_Mutex.lock");
}

QString SingleInstance::socketPathFor(const QString& channelName) {
    return runtimeFolder() + QLatin1Char('/') + channelName;
}

bool SingleInstance::tryLock() {
    if (isLocked())
        return true;
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Zero: a lock is stale only when its process is gone, never because of its age.
    m_lock->setStaleLockTime(0);
    TakeoverGuard guard(lockPath() + QStringLiteral(".takeover"));
    return m_lock->tryLock(0);
}

bool SingleInstance::isLocked() const {
    return m_lock && m_lock->isLocked();
}

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

bool SingleInstance::listen(QObject* target) {
    if (!isLocked() || !target)
        return false;
    m_target = target;
    if (isListening())
        return true;
    const QString path = socketPath();
    // Only the lock owner listens, so whatever socket is still there was left by a dead owner.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qWarning("Quorvel: cannot open the single-instance channel: %s", qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
        return false;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsOurUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
        QTimer::singleShot(IdleConnectionMs, socket, [socket] { socket->abort(); });
        readFrames(socket); // bytes may have arrived with the connection
    }
}

void SingleInstance::readFrames(QLocalSocket* socket) {
    while (socket->bytesAvailable() >= FrameSize) {
        char frame[FrameSize];
        if (socket->read(frame, FrameSize) != FrameSize || std::memcmp(frame, Magic, sizeof(Magic)) != 0) {
            // Not our protocol: drop everything this peer sent or will send.
            socket->abort();
            return;
        }
        const unsigned message = qFromLittleEndian<quint32>(frame + 4);
        const quint64 wParam = qFromLittleEndian<quint64>(frame + 8);
        const qint64 lParam = qFromLittleEndian<qint64>(frame + 16);
        if (acceptedFromOutside(message) && m_target)
            postMessage(m_target, message, static_cast<quintptr>(wParam), static_cast<qintptr>(lParam));
    }
}

QByteArray SingleInstance::encodeFrame(unsigned message, quint64 wParam, qint64 lParam) {
    QByteArray frame(FrameSize, Qt::Uninitialized);
    std::memcpy(frame.data(), Magic, sizeof(Magic));
    qToLittleEndian<quint32>(message, frame.data() + 4);
    qToLittleEndian<quint64>(wParam, frame.data() + 8);
    qToLittleEndian<qint64>(lParam, frame.data() + 16);
    return frame;
}

bool SingleInstance::sendToRunning(const QString& channelName, unsigned message, quintptr wParam, qintptr lParam,
                                   int timeoutMs) {
    // Plain sockets: this runs before the application object exists, when Qt's sockets have no
    // event dispatcher to lean on.
    const QByteArray path = QFile::encodeName(socketPathFor(channelName));
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const QByteArray frame = encodeFrame(message, wParam, lParam);
    QDeadlineTimer deadline(qMax(0, timeoutMs));

    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // A hung owner with a full backlog would otherwise block connect() past the time-out.
        const qint64 left = qMax<qint64>(1, deadline.remainingTime());
        const timeval limit{time_t(left / 1000), suseconds_t((left % 1000) * 1000)};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            const bool sent = writeAll(fd, frame, deadline);
            ::close(fd);
            return sent;
        }
        ::close(fd);
        // The running copy may still be starting and not listen yet.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(
            static_cast<unsigned long>(qBound(qint64(1), deadline.remainingTime(), qint64(RetryIntervalMs))));
    }
}

} // namespace qv
