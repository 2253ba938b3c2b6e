/*
 * Works out the program, runtime and configuration folders from environment variables, each with a
 * fallback, and takes permissions off existing files. Nothing is cached, so each call reads the
 * environment again. runtimeFolder puts both of its candidates through privateFolderProblem, whose
 * text serves as the verdict (empty means usable) and as the reason in the log.
 */
#include "platform/core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

QString executableFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (the earliest start-up steps).
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

QString withoutTrailingSlash(QString path) {
    // The size check keeps the root: "/" stays "/", while "/a//" becomes "/a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString programFolder() {
    const QString home = qEnvironmentVariable("QUORVEL_HOME");
    // A relative value is resolved against the current directory: "../q" seen from /opt/app gives
    // /opt/q.
    if (!home.isEmpty())
        return withoutTrailingSlash(QDir::cleanPath(QDir(home).absolutePath()));
    return withoutTrailingSlash(executableFolder());
}

QString programPath(const QString& relative) {
    return programFolder() + QLatin1Char('/') + relative;
}

namespace {

// Why a folder cannot hold our lock and channel; empty when it is ours alone.
QString privateFolderProblem(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("it belongs to user %1").arg(st.st_uid);
    // Any group or other bit is enough: 0755 & 077 is 055, so it is refused and shown as 0755;
    // 0700 passes.
    if (st.st_mode & 077)
        return QStringLiteral("other users can use it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

} // namespace

QString runtimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        // With a trailing slash lstat would follow a symbolic link, and the link test could not
        // see it.
        const QString folder = withoutTrailingSlash(xdg);
        const QString problem = privateFolderProblem(QFile::encodeName(folder));
        if (problem.isEmpty())
            return folder;
        qWarning().noquote() << QStringLiteral("Not using XDG_RUNTIME_DIR %1: %2").arg(folder, problem);
    }
    const QString fallback = QStringLiteral("/tmp/quorvel-runtime-%1").arg(::getuid());
    // The result is not looked at: mkdir fails when an earlier start left the folder, and the
    // checks below judge what is there.
    const QByteArray native = QFile::encodeName(fallback);
    ::mkdir(native.constData(), 0700);
    struct stat st {};
    // Ours but too open (an older start under another umask): close it. Anything else is refused.
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        ::chmod(native.constData(), 0700);
    // A fresh lstat, so a chmod that failed is noticed here.
    const QString problem = privateFolderProblem(native);
    if (problem.isEmpty())
        return fallback;
    qWarning().noquote() << QStringLiteral("Cannot use the runtime folder %1: %2").arg(fallback, problem);
    return {};
}

void keepPrivate(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::getuid() || !(st.st_mode & 077))
        return;
    // The mask only clears bits: 0644 becomes 0600, 0755 becomes 0700.
    if (::chmod(native.constData(), st.st_mode & 07700) != 0)
        qWarning().noquote()
            << QStringLiteral("Cannot make %1 private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

QString configFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return withoutTrailingSlash(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace qv
