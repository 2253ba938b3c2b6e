#include "platform/core/ProgramFolder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(ProgramFolder, HomeVariableWinsOverTheExecutableFolder) {
    QTemporaryDir dir;
    ::setenv("QUORVEL_HOME", (dir.path() + "/x/../prog/").toLocal8Bit().constData(), 1);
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
    if (!saved.isNull())
        ::setenv("XDG_RUNTIME_DIR", saved.constData(), 1);
}
