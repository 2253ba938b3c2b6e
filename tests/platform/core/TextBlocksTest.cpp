#include "platform/core/TextBlocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Texts as a caption column holds them: NULL, empty, plain, accented, broken UTF-8, a byte-order
// mark, and the longest that still goes into a block and one past it.
std::vector<QByteArray> utf8Cases() {
    return {QByteArray(),
            QByteArray(""),
            QByteArray("Entry number 17 with a title"),
            QByteArray("Zahnarzt \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac \xf0\x9f\x93\x85"),
            QByteArray("broken \xc3 here \xff"),
            QByteArray("\xef\xbb\xbfwith a mark"),
            QByteArray(qv::TextBlocks::kLongest, 'x'),
            QByteArray(qv::TextBlocks::kLongest + 1, 'y')};
}

TEST(TextBlocks, GivesWhatADecodeOrCopyGives) {
    qv::TextBlocks blocks;
    for (const QByteArray& utf8 : utf8Cases()) {
        SCOPED_TRACE(utf8.left(40).toStdString());
        const QByteArrayView view = utf8.isNull() ? QByteArrayView() : QByteArrayView(utf8.constData(), utf8.size());
        const QString expected = QString::fromUtf8(view);
        const QString decoded = blocks.fromUtf8(view);
        EXPECT_EQ(decoded, expected);
        EXPECT_EQ(decoded.isNull(), expected.isNull());
        const QString copied = blocks.text(expected);
        EXPECT_EQ(copied, expected);
        EXPECT_EQ(copied.isNull(), expected.isNull());
        // Read as a terminated string, as C interfaces and QString::utf16() callers do.
        if (!expected.isEmpty()) {
            EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(decoded.utf16())), expected);
        }
    }
}

TEST(TextBlocks, TextsOutliveTheirMakerAndChangeOnlyThemselves) {
    std::vector<QString> texts;
    {
        qv::TextBlocks blocks;
        // Enough to fill more than one block.
        for (int i = 0; i < 3000; ++i)
            texts.push_back(blocks.fromUtf8(QByteArray("caption ") + QByteArray::number(i)));
    }
    texts[10].append(QStringLiteral(" and more"));
    texts[11][0] = u'C';
    texts[12].prepend(QStringLiteral(">"));
    texts[13].clear();
    EXPECT_EQ(texts[9], QStringLiteral("caption 9"));
    EXPECT_EQ(texts[10], QStringLiteral("caption 10 and more"));
    EXPECT_EQ(texts[11], QStringLiteral("Caption 11"));
    EXPECT_EQ(texts[12], QStringLiteral(">caption 12"));
    EXPECT_TRUE(texts[13].isNull());
    EXPECT_EQ(texts[14], QStringLiteral("caption 14"));
    // Once a text is the last of its block, it may grow in place over the others' room.
    std::vector<QString> last(texts.end() - 1, texts.end());
    texts.clear();
    last[0].append(QString(100, u'z'));
    EXPECT_EQ(last[0], QStringLiteral("caption 2999") + QString(100, u'z'));
    for (int i = 0; i < 3000; ++i)
        texts.push_back(QStringLiteral("caption %1").arg(i));
    EXPECT_EQ(texts[2999], QStringLiteral("caption 2999"));
}

TEST(TextBlocks, ACopyOfATextIsShared) {
    qv::TextBlocks blocks;
    const QString a = blocks.fromUtf8("shared");
    QString b = a;
    EXPECT_TRUE(b.isSharedWith(a));
    b.append(u'!');
    EXPECT_EQ(a, QStringLiteral("shared"));
    EXPECT_EQ(b, QStringLiteral("shared!"));
}

} // namespace
