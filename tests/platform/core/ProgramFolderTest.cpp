/*
 * Checks where the program looks for its own files and its runtime folder, and how it narrows file
 * permissions, against real folders, links and modes on disk. The folder tests steer the code
 * through environment variables, which belong to the whole process, so they put XDG_RUNTIME_DIR
 * back and leave QUORVEL_HOME unset when they end. Temporary folders go away with their
 * QTemporaryDir.
 */
#include "platform/core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

TEST(ProgramFolder, HomeVariableWinsOverTheExecutableFolder) {
    QTemporaryDir dir;
    ::setenv("QUORVEL_HOME", (dir.path() + "/x/../prog/").toLocal8Bit().constData(), 1);
    // Neither "x" nor "prog" exists on disk, so "/x/../prog/" can only become "/prog" by tidying
    // the path as text, trailing slash included.
    EXPECT_EQ(qv::programFolder(), dir.path() + "/prog");
    EXPECT_EQ(qv::programPath("Language/English.qvlg"), dir.path() + "/prog/Language/English.qvlg");
    ::unsetenv("QUORVEL_HOME");
    EXPECT_EQ(qv::programFolder(), QCoreApplication::applicationDirPath());
}

TEST(ProgramFolder, RuntimeFolderFallsBackToAPrivateFolder) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    const QString folder = qv::runtimeFolder();
    EXPECT_TRUE(folder.startsWith("/tmp/"));
    EXPECT_EQ(QFile(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // A null array means the variable was not set at all, while one set to an empty text comes
    // back empty but not null.
    if (!saved.isNull())
        ::setenv("XDG_RUNTIME_DIR", saved.constData(), 1);
}

TEST(ProgramFolder, RuntimeFolderIsRefusedUnlessPrivateAndOurs) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    const QString good = dir.path() + "/good";
    const QString open = dir.path() + "/open";
    const QString link = dir.path() + "/link";
    QDir().mkpath(good);
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(good).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    ASSERT_TRUE(QFile::link(good, link));
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(good + "/").constData(), 1);
    EXPECT_EQ(qv::runtimeFolder(), good);
    // Someone else's folder, a shared one or a link to ours: the private fallback is used instead.
    for (const QString& bad : {open, link, QStringLiteral("/tmp")}) {
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(bad).constData(), 1);
        EXPECT_TRUE(qv::runtimeFolder().startsWith("/tmp/quorvel-runtime-")) << qPrintable(bad);
    }
    if (saved.isNull())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", saved.constData(), 1);
}

TEST(ProgramFolder, KeepPrivateOnlyTakesPermissionsAway) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/calendar.qvd";
    const QString readOnly = dir.path() + "/read-only";
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    QFile(readOnly).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(file).constData(), 0666);
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    ASSERT_TRUE(QFile::link(file, dir.path() + "/link"));
    qv::keepPrivate(dir.path() + "/link");
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0666u); // a link is never followed
    qv::keepPrivate(file);
    qv::keepPrivate(readOnly);
    ::stat(QFile::encodeName(file).constData(), &st);
    // The mode is masked with 0600 rather than set to it: 0666 becomes 0600, but 0444 becomes 0400
    // and gains no write permission.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::stat(QFile::encodeName(readOnly).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0400u);
}
