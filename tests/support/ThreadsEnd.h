#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace qv::test {

// Qt starts its threads detached: one that was waited for may still be going away when main
// returns, and the leak checker, which stops every thread at exit, fails on such a thread. This
// waits (at most timeoutMs) until the process has no thread but this one.
inline void waitForOtherThreadsToEnd(int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    const QDir tasks(QStringLiteral("/proc/self/task"));
    while (tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() > 1 && clock.elapsed() < timeoutMs)
        QThread::msleep(5);
}

} // namespace qv::test
