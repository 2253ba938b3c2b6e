#pragma once

// The calendar's lock as other processes meet it: the kernel's lock table, a write by the system's
// own tool, and a second session of the program on the same program folder.

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace qv::test {

// POSIX locks that process pid holds on the file, from /proc/locks.
inline int locksHeldOn(const QString& path, qint64 pid) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    // "1: POSIX  ADVISORY  WRITE 4242 fe:01:1234 1073741824 1073742335", the device in hex.
    const QString inode = QStringLiteral(":%1 ").arg(quint64(st.st_ino));
    int held = 0;
    for (const QString& line : QString::fromLatin1(locks.readAll()).split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() >= 6 && f.at(1) == QLatin1String("POSIX") && f.at(4).toLongLong() == pid &&
            (f.at(5) + QLatin1Char(' ')).endsWith(inode))
            ++held;
    }
    return held;
}

inline const QString& kOutsideInsert() {
    static const QString sql =
        QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date) VALUES ('outside', 46000, 46000.5);");
    return sql;
}

// An outside process writing to the file with the system's own tool: it fails while the file is locked.
inline bool outsideWriteGoesThrough(const QString& path) {
    QProcess tool;
    tool.start(QStringLiteral("sqlcipher"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 0"), path, kOutsideInsert()});
    tool.waitForFinished(kProgramWaitMs);
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 &&
           tool.readAllStandardError().trimmed().isEmpty();
}

// Another process that keeps trying to write the calendar with the system's own tool until
// stopped, counting its tries and the writes that went through.
class OutsideWriter {
public:
    explicit OutsideWriter(const QString& calendar) {
        m_process.start(QStringLiteral("bash"),
                        {QStringLiteral("-c"),
                         QStringLiteral("cd \"$1\" && while [ ! -e stop ]; do "
                                        "if sqlcipher -cmd '.timeout 0' \"$2\" \"$3\" 2>/dev/null; then echo >> wrote; "
                                        "fi; echo >> tried; done"),
                         QStringLiteral("writer"), m_folder.path(), calendar, kOutsideInsert()});
        m_process.waitForStarted(kProgramWaitMs);
    }
    ~OutsideWriter() { stop(); }
    int tries() const { return lines("tried"); }
    int writes() const { return lines("wrote"); }
    // Waits for a try that starts after this call.
    bool triesAgain() const {
        const int now = tries();
        return waitFor([&] { return tries() > now + 1; }, kProgramWaitMs);
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        QFile(m_folder.filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
        m_process.waitForFinished(kProgramWaitMs);
    }

private:
    int lines(const char* name) const {
        QFile f(m_folder.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    QTemporaryDir m_folder;
    QProcess m_process;
};

// Starts the program of env's program folder as another session would (its own settings and
// runtime folders), for the caller to wait for; its message boxes go to dialogLog.
inline void startOtherSession(QProcess& program, const TestEnvironment& env, const QTemporaryDir& own) {
    QDir().mkpath(own.path() + QStringLiteral("/config"));
    QDir().mkpath(own.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(own.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment e = env.processEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), own.path() + QStringLiteral("/config"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), own.path() + QStringLiteral("/runtime"));
    e.insert(QStringLiteral("QUORVEL_DIALOG_LOG"), own.path() + QStringLiteral("/dialogs.jsonl"));
    program.setProcessEnvironment(e);
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program.start(TestEnvironment::executable(), {});
}

} // namespace qv::test
