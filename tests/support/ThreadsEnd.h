#pragma once

#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace qv::test {

// Qt starts its threads detached: one that was waited for may still be going away when main
// returns, and the leak checker, which stops every thread at exit, fails on such a thread. This
// waits (at most timeoutMs) until the process has no thread but this one.
// GLib's own threads (its main-context and bus threads, its pool's spawner) and Qt's D-Bus thread
// live until the process ends, whatever is done (Qt joins its D-Bus thread in a static destructor,
// before the leak checker looks): they are not waited for.
inline int threadsToWaitFor() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
        if (name != "gmain" && name != "gdbus" && name != "pool-spawner" && name != "QDBusConnection")
            ++count;
    }
    return count;
}

inline void waitForOtherThreadsToEnd(int timeoutMs = kStateWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (threadsToWaitFor() > 1 && clock.elapsed() < timeoutMs)
        QThread::msleep(5);
}

// A test program's main under the given application class: the application is gone, and its
// threads with it, before the program ends.
template <typename Application> int runAllTests(int argc, char** argv) {
    int result = 0;
    {
        Application app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    waitForOtherThreadsToEnd();
    return result;
}

} // namespace qv::test
