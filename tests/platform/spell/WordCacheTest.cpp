#include "platform/spell/WordCache.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using qv::WordCache;

// Words that differ by case, by a last letter, as prefixes of each other or outside the BMP, and
// enough of them to make the table grow several times; looked up through views into another string.
TEST(WordCache, KeepsEachWordsAnswerAcrossGrowthAndClear) {
    QStringList words = {"the",
                         "The",
                         "THE",
                         "th",
                         "then",
                         "thee",
                         QString::fromUtf8("café"),
                         QString::fromUtf8("cafe\u0301"),
                         QString::fromUtf8("𝐀𝐁"),
                         QString::fromUtf8("молоко")};
    for (int i = 0; i < 5000; ++i)
        words << QStringLiteral("w%1x").arg(i);
    const auto answerOf = [](qsizetype i) { return i % 3 == 0; };

    WordCache cache;
    const QString text = QStringLiteral(" ") + words.join(QLatin1Char(' ')) + QStringLiteral(" ");
    const auto each = [&](auto&& f) {
        qsizetype at = 1;
        for (qsizetype i = 0; i < words.size(); ++i) {
            f(i, QStringView(text).mid(at, words[i].size()));
            at += words[i].size() + 1;
        }
    };
    each([&](qsizetype i, QStringView w) {
        ASSERT_EQ(cache.find(w), nullptr) << i;
        cache.insert(w, answerOf(i));
    });
    EXPECT_EQ(cache.size(), std::size_t(words.size()));
    each([&](qsizetype i, QStringView w) {
        const bool* answer = cache.find(w);
        ASSERT_NE(answer, nullptr) << w.toString().toStdString();
        EXPECT_EQ(*answer, answerOf(i)) << w.toString().toStdString();
    });
    for (const char* absent : {"", "t", "thex", "w5000x", "W1x", "w1", "cafe"})
        EXPECT_EQ(cache.find(QString::fromUtf8(absent)), nullptr) << absent;
    // A word too long for a slot is answered afresh every time rather than kept under a cut length.
    const QString huge(70000, QLatin1Char('a'));
    cache.insert(huge, true);
    EXPECT_EQ(cache.find(huge), nullptr);
    EXPECT_EQ(cache.find(QStringView(huge).left(70000 - 65536)), nullptr);
    EXPECT_EQ(cache.size(), std::size_t(words.size()));

    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.find(QStringLiteral("the")), nullptr);
    cache.insert(QStringLiteral("the"), true);
    ASSERT_NE(cache.find(QStringLiteral("the")), nullptr);
    EXPECT_TRUE(*cache.find(QStringLiteral("the")));
    EXPECT_EQ(cache.find(QStringLiteral("The")), nullptr);
}
