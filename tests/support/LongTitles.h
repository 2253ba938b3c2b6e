#pragma once

// Entry titles of every length and a few scripts, and what shortening one to a width must give,
// for the tests of the painters that shorten titles.

#include <QFontMetrics>
#include <QString>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <vector>

namespace qv::test {

struct LongTitle {
    const char* name;
    QString text;
};

// The first clusters of text that make at least length characters (the whole text when shorter).
inline QString clusterPrefix(const QString& text, qsizetype length) {
    if (length >= text.size())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(length);
    if (!finder.isAtBoundary())
        finder.toNextBoundary();
    return text.left(finder.position());
}

// A sentence repeated to length characters, cut after a whole cluster.
inline QString titleOfLength(const QString& sentence, qsizetype length) {
    return clusterPrefix(sentence.repeated(length / sentence.size() + 1), length);
}

// 10, 2,000 and 20,000 characters of Latin and Cyrillic; long titles with combining marks, CJK and
// characters outside the basic plane (surrogate pairs, an emoji with a skin tone); right-to-left titles
// (Arabic with its vowel marks and digits, Hebrew with points) and Latin mixed with Arabic.
inline std::vector<LongTitle> longTitles() {
    const QString latin = QStringLiteral("Quarterly planning with the whole team, room 4. ");
    const QString cyrillic = QStringLiteral("Квартальное планирование с командой, зал 4. ");
    const QString combining =
        QStringLiteral("Cafe\u0301 re\u0301sume\u0301 nai\u0308ve и\u0306од Z\u0335\u0336a\u0301\u0300l ");
    const QString cjk = QStringLiteral("会议室预订与季度计划 ");
    const QString astral = QStringLiteral("\U0001D49C\U0001D4B7 \U00020000\U0002000B \U0001F44D\U0001F3FD ok ");
    const QString arabic = QStringLiteral("اِجْتِمَاعُ التَّخْطِيطِ الفَصْلِيّ مع الفريق كله، القاعة ٤ و 12. ");
    const QString hebrew = QStringLiteral("פְּגִישַׁת תִּכְנוּן רבעונית עם כל הצוות, חדר 4. ");
    const QString mixed = QStringLiteral("Budget review مراجعة الميزانية with the team (الفريق) room 4. ");
    return {
        {"latin 10", titleOfLength(latin, 10)},           {"latin 2000", titleOfLength(latin, 2000)},
        {"latin 20000", titleOfLength(latin, 20000)},     {"cyrillic 10", titleOfLength(cyrillic, 10)},
        {"cyrillic 2000", titleOfLength(cyrillic, 2000)}, {"cyrillic 20000", titleOfLength(cyrillic, 20000)},
        {"combining 10", titleOfLength(combining, 10)},   {"combining 20000", titleOfLength(combining, 20000)},
        {"cjk 20000", titleOfLength(cjk, 20000)},         {"astral 20000", titleOfLength(astral, 20000)},
        {"arabic 10", titleOfLength(arabic, 10)},         {"arabic 20000", titleOfLength(arabic, 20000)},
        {"hebrew 20000", titleOfLength(hebrew, 20000)},   {"mixed 20000", titleOfLength(mixed, 20000)},
    };
}

// A text without direction controls as one line shows it: controls, tabs and line breaks as spaces.
inline QString asOneLine(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

// Shortening as defined, for a text without direction controls or long clusters: the text on one
// line when it fits; otherwise whole clusters dropped from its end, one at a time, until the rest
// with "..." fits or one cluster is left. Slow: give it a few hundred characters.
inline QString fitByClusterScan(const QString& title, const QFontMetrics& fm, int width) {
    const QString text = asOneLine(title);
    if (fm.horizontalAdvance(text) <= width)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    for (qsizetype end = text.size(); end > 0; end = finder.toPreviousBoundary()) {
        const QString kept = text.left(end);
        finder.setPosition(end);
        const bool lastCluster = finder.toPreviousBoundary() == 0;
        finder.setPosition(end);
        if (lastCluster || fm.horizontalAdvance(kept + QStringLiteral("...")) <= width)
            return kept + QStringLiteral("...");
    }
    return QStringLiteral("...");
}

// What shortening title to width must give. A long title gives what its first few hundred
// characters give, as long as they are too wide already.
inline QString expectedFit(const QString& title, const QFontMetrics& fm, int width) {
    const QString head = clusterPrefix(title, 300);
    if (head.size() < title.size()) {
        EXPECT_GT(fm.horizontalAdvance(head), width) << "the test's width is too large for its prefix";
    }
    return fitByClusterScan(head, fm, width);
}

// A shortened title: its own first whole clusters and "...", within width unless one cluster is
// left; a title that is not shortened fits. Failures name the title.
inline void expectProperlyShortened(const QString& title, const QString& fitted, const QFontMetrics& fm, int width,
                                    const char* name) {
    if (fitted == title) {
        EXPECT_LE(fm.horizontalAdvance(title), width) << name;
        return;
    }
    ASSERT_TRUE(fitted.endsWith(QStringLiteral("..."))) << name;
    const QString kept = fitted.chopped(3);
    ASSERT_TRUE(title.startsWith(kept)) << name;
    ASSERT_FALSE(kept.isEmpty()) << name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    finder.setPosition(kept.size());
    EXPECT_TRUE(finder.isAtBoundary()) << name << ": cut inside a cluster at " << kept.size();
    const bool oneCluster = finder.toPreviousBoundary() == 0;
    if (!oneCluster) {
        EXPECT_LE(fm.horizontalAdvance(fitted), width) << name;
    }
}

} // namespace qv::test
