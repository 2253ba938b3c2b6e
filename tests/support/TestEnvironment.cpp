/*
 * Points the program's home, config and runtime variables at folders inside one temporary
 * directory and puts the former values back when the object goes. The constructor saves the three
 * variables before it overwrites them, and they belong to the whole process, so environments that
 * overlap must be destroyed in reverse order of creation. Free helpers copy a tree, read a text
 * file and poll for a state.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>
#include <functional>

namespace qv::test {

namespace {

void setOrUnset(const char* name, const QByteArray& value) {
    // Null means the variable was not set before; an empty but non-null value was set to nothing
    // and is set so again.
    if (value.isNull())
        ::unsetenv(name);
    else
        ::setenv(name, value.constData(), 1);
}

QByteArray envOrNull(const char* name) {
    const char* v = ::getenv(name);
    return v ? QByteArray(v) : QByteArray();
}

} // namespace

bool copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + QLatin1Char('/') + rel;
        const QFileInfo fi(src);
        if (fi.isDir()) {
            QDir().mkpath(dst);
        } else {
            // The parent is made here too, so the copy does not depend on a folder being listed
            // before its contents.
            QDir().mkpath(QFileInfo(dst).absolutePath());
            // QFile::copy refuses to overwrite, so a file already at the target has to go first.
            QFile::remove(dst);
            if (!QFile::copy(src, dst))
                return false;
            // The copy takes over the source's permissions, so a read-only staged file would
            // otherwise stay read-only for the test.
            QFile(dst).setPermissions(fi.permissions() | QFileDevice::WriteOwner);
        }
    }
    return true;
}

QString readTextFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The state is tested before the deadline, so it is checked at least once even with a timeout
    // of 0, and once more after the last sleep.
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

QString TestEnvironment::stagedProgramFolder() {
    return qEnvironmentVariable("QUORVEL_STAGED_PROGRAM_DIR");
}

QString TestEnvironment::executable() {
    return stagedProgramFolder() + QStringLiteral("/quorvel");
}

TestEnvironment::TestEnvironment(bool copyProgramFolder) {
    m_savedHome = envOrNull("QUORVEL_HOME");
    m_savedConfig = envOrNull("XDG_CONFIG_HOME");
    m_savedRuntime = envOrNull("XDG_RUNTIME_DIR");

    m_programFolder = m_dir.path() + QStringLiteral("/Quorvel");
    m_configHome = m_dir.path() + QStringLiteral("/config");
    m_runtime = m_dir.path() + QStringLiteral("/runtime");
    QDir().mkpath(m_programFolder);
    QDir().mkpath(m_configHome);
    QDir().mkpath(m_runtime);
    // The XDG base directory rules want the runtime folder open to its owner alone (mode 0700).
    QFile(m_runtime).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (copyProgramFolder && !stagedProgramFolder().isEmpty()) {
        copyTree(stagedProgramFolder(), m_programFolder);
        QFile::remove(m_programFolder + QStringLiteral("/quorvel")); // the staged executable is run in place
    }

    ::setenv("QUORVEL_HOME", QFile::encodeName(m_programFolder).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome).constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime).constData(), 1);
}

TestEnvironment::~TestEnvironment() {
    // The destructor body runs before the members go, so the variables are restored before m_dir
    // removes the folders.
    setOrUnset("QUORVEL_HOME", m_savedHome);
    setOrUnset("XDG_CONFIG_HOME", m_savedConfig);
    setOrUnset("XDG_RUNTIME_DIR", m_savedRuntime);
}

QString TestEnvironment::registryFile() const {
    return m_configHome + QStringLiteral("/Velmora/registry.reg");
}

QProcessEnvironment TestEnvironment::processEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_HOME"), m_programFolder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    // Set for the child only: the constructor leaves this variable alone in the test's own
    // process.
    env.insert(QStringLiteral("QUORVEL_DIALOG_LOG"), dialogLog());
    // Run outside CTest with no bus of its own, the program must not autolaunch one.
    if (env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return env;
}

} // namespace qv::test
