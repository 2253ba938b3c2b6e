#include "platform/winmsg/SessionEndNotifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

namespace {

// [0] is written by the signal handler, [1] is watched by the event loop.
int g_fds[2] = {-1, -1};
struct sigaction g_previous {};

void onTerminate(int) {
    const int saved = errno;
    const char byte = 1;
    // Only async-signal-safe calls here. A full buffer already holds a pending wake-up.
    if (::write(g_fds[0], &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

SessionEndNotifier::SessionEndNotifier(QObject* parent) : QObject(parent) {
    if (g_fds[0] >= 0) {
        qWarning("Quorvel: only one session-end notifier per process");
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) {
        g_fds[0] = g_fds[1] = -1;
        qWarning("Quorvel: cannot watch for the end of the session");
        return;
    }
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEndNotifier::drain);

    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_previous);
}

SessionEndNotifier::~SessionEndNotifier() {
    if (!m_notifier)
        return;
    ::sigaction(SIGTERM, &g_previous, nullptr);
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void SessionEndNotifier::drain() {
    char buffer[64];
    while (::read(g_fds[1], buffer, sizeof(buffer)) > 0) {
    }
    emit sessionEnding();
}

} // namespace qv
