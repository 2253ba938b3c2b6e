/*
 * Writes block lists to a temporary folder and reads them back, checking both the items and the
 * XML text. An item is a pair of abbreviated name and name, and the writer's last argument decides
 * whether the name is stored. The reader separates a file it can parse but finds no items in,
 * which gives an empty list, from one it cannot read, which gives no list and an error text.
 */
#include "platform/spell/BlockList.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qv::BlockListItem;

namespace {

// The file closes when f goes out of scope, so the data is on disk before the caller reads it.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(BlockList, RoundTripsInOrderWithBothAttributes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("User.lst");
    const QList<BlockListItem> items = {{"teh", "the"}, {"(c)", QString::fromUtf8("©")}, {"a&b", "<\"x\">"}};
    ASSERT_TRUE(qv::writeBlockList(path, items, true));
    const QString text = qv::test::readTextFile(path);
    EXPECT_TRUE(text.contains("<block-list:block-list xmlns:block-list=")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n  <block-list:block ")) << "indented";
    const auto back = qv::readBlockList(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, items);

    // Exception lists carry the abbreviated name only.
    ASSERT_TRUE(qv::writeBlockList(path, {{"e.g.", "ignored"}}, false));
    EXPECT_FALSE(qv::test::readTextFile(path).contains("block-list:name="));
    // The name given as "ignored" was never written, so it comes back empty.
    EXPECT_EQ(*qv::readBlockList(path), (QList<BlockListItem>{{"e.g.", ""}}));
}

TEST(BlockList, OnlyTheRootsChildrenCountAndOtherRootsAreEmpty) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lst");
    const struct {
        QByteArray xml;
        QList<BlockListItem> expected;
    } cases[] = {
        {"<?xml version=\"1.0\"?><block-list:block-list xmlns:block-list=\"urn:x\">"
         "<block-list:block block-list:abbreviated-name=\"a\" block-list:name=\"b\"/>"
         "<other><block-list:block block-list:abbreviated-name=\"deep\"/></other>"
         "</block-list:block-list>",
         {{"a", "b"}}},
        {"<?xml version=\"1.0\"?><list><block-list:block xmlns:block-list=\"urn:x\" "
         "block-list:abbreviated-name=\"a\"/></list>",
         {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        writeFile(path, c.xml);
        const auto got = qv::readBlockList(path);
        ASSERT_TRUE(got) << c.xml.constData();
        EXPECT_EQ(*got, c.expected) << c.xml.constData();
    }
}

TEST(BlockList, DamagedOrMissingFilesAreErrorsNotEmptyLists) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.lst");
    // The text breaks off inside a tag. A file with no content at all, as in the test above,
    // counts as an empty list instead.
    writeFile(path, "<block-list:block-list xmlns:block-list=\"urn:x\"><block-list:block");
    QString error;
    EXPECT_FALSE(qv::readBlockList(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(qv::readBlockList(dir.filePath("none.lst")));
}
