#include "platform/winmsg/SessionEndNotifier.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

namespace {

Q_LOGGING_CATEGORY(lcSessionEnd, "qv.session")

// [0] is written by the signal handler, [1] is watched by the event loop.
int g_fds[2] = {-1, -1};

struct Watched {
    int signal;
    bool keepIgnored; // started under nohup or in the background: the user asked not to end on it
    struct sigaction previous;
    bool installed;
};
std::array<Watched, 4> g_watched{{
    {SIGTERM, false, {}, false},
    {SIGINT, true, {}, false},
    {SIGHUP, true, {}, false},
    {SIGPIPE, true, {}, false},
}};

void onEndSignal(int signal) {
    const int saved = errno;
    const char byte = char(signal);
    // Only async-signal-safe calls here. A full buffer already holds a pending wake-up.
    if (::write(g_fds[0], &byte, 1) < 0) {
    }
    errno = saved;
}

// A handler rather than SIG_IGN: the write that met a closed terminal or reader fails with EPIPE,
// and programs we start still get the default disposition (exec resets handlers, not SIG_IGN).
void onBrokenPipe(int) {}

sigset_t endSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

} // namespace

void holdEndSignals() {
    const sigset_t set = endSignals();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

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

    for (Watched& w : g_watched) {
        struct sigaction current {};
        ::sigaction(w.signal, nullptr, &current);
        if (w.keepIgnored && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = w.signal == SIGPIPE ? onBrokenPipe : onEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        w.installed = ::sigaction(w.signal, &action, &w.previous) == 0;
    }
    // Held since the start, or by whoever started us: one that came meanwhile is handled now.
    const sigset_t set = endSignals();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

SessionEndNotifier::~SessionEndNotifier() {
    if (!m_notifier)
        return;
    for (Watched& w : g_watched) {
        if (std::exchange(w.installed, false))
            ::sigaction(w.signal, &w.previous, nullptr);
    }
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void SessionEndNotifier::drain() {
    char buffer[64];
    int signal = 0;
    for (ssize_t n; (n = ::read(g_fds[1], buffer, sizeof(buffer))) > 0;)
        signal = buffer[n - 1];
    // Which one ended the run, for a report that asks why the program went.
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "SIGTERM";
    qCInfo(lcSessionEnd, "Ending on %s", name);
    emit sessionEnding();
}

} // namespace qv
