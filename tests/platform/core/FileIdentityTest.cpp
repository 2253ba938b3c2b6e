/*
 * Checks on a real folder tree that file and folder identity follows what a path resolves to
 * rather than its text, through dot-dot steps and symbolic links.
 */
#include "platform/core/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Paths told apart by what they name: every spelling of a file is the file, a name that merely
// begins the same is another.
TEST(FileIdentity, SpellingsAndLinksNameTheSameFileOrFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/Tmp/inner"));
    ASSERT_TRUE(QDir().mkpath(root + "/TmpOther"));
    QFile file(root + "/Tmp/a.qvd");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(root + "/Tmp", root + "/link"));
    ASSERT_TRUE(QFile::link(root + "/Tmp/a.qvd", root + "/a-link.qvd"));

    EXPECT_TRUE(qv::isSameFile(root + "/Tmp/a.qvd", root + "/Tmp/inner/../a.qvd"));
    EXPECT_TRUE(qv::isSameFile(root + "/Tmp/a.qvd", root + "/a-link.qvd"));
    EXPECT_TRUE(qv::isSameFile(root + "/Tmp/a.qvd", root + "/link/a.qvd"));
    EXPECT_FALSE(qv::isSameFile(root + "/Tmp/a.qvd", root + "/Tmp"));
    // A path that names nothing is not the same file as anything, itself included; the same holds
    // for two empty paths.
    EXPECT_FALSE(qv::isSameFile(root + "/Tmp/missing.qvd", root + "/Tmp/missing.qvd"));
    EXPECT_FALSE(qv::isSameFile({}, {}));

    struct Case {
        const char* path;
        bool inside;
    };
    // The folder counts as inside itself. /Tmp/inner/../.. climbs back to the root, so it is
    // outside although its text begins with /Tmp.
    const Case cases[] = {
        {"/Tmp", true},
        {"/Tmp/", true},
        {"/Tmp/inner", true},
        {"/Tmp/a.qvd", true},
        {"/link", true},
        {"/link/inner", true},
        {"/Tmp/inner/..", true},
        {"/TmpOther", false}, // begins with the folder's name, and is another folder
        {"/", false},
        {"/Tmp/inner/../..", false},
        {"/missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::isInFolder(root + QString::fromLatin1(c.path), root + "/Tmp"), c.inside) << c.path;
    // The folder may itself be given through a link, and a missing folder holds nothing.
    EXPECT_TRUE(qv::isInFolder(root + "/Tmp/inner", root + "/link"));
    EXPECT_FALSE(qv::isInFolder(root + "/Tmp", root + "/missing"));
}

} // namespace
