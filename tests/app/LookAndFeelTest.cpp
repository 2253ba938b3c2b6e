/*
 * Checks painting, text shortening, skin colours and stored window settings by calling the
 * application's functions and reading back what they leave behind. Painting tests draw on small
 * in-memory images and sample single pixels; shortening tests compare the result with a slower
 * reference from the test helpers. colorPalette() and lookAndFeelController() hand out state that
 * outlives a test, so a test sets the entries it depends on, and the palette fixture puts the
 * controller back afterwards. Skins must be loaded before a test looks one up. The settings tests
 * store values through one function and read them through another, inside an environment built
 * anew for each test.
 */
#include "app/ColorScheme.h"
#include "app/PaintHelpers.h"
#include "app/Palette.h"
#include "app/WindowSettings.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Skins.h"
#include "LongTitles.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// A new QImage has undefined contents, so the fill is needed before anything is sampled. The
// format has no alpha channel, which lets pixelColor be compared with plain opaque colours.
// Passing a fill that the tested code never draws makes untouched pixels recognisable.
QImage canvas(int w, int h, QColor fill = Qt::white) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Step i of n is start + (end - start) * i / n in whole numbers, so i reaches only n - 1 and the
// end colour itself is never painted. The red background would show through wherever the fill left
// a gap.
TEST(PaintHelpersTest, GradientStepsStopOneShortOfTheTarget) {
    for (bool vertical : {false, true}) {
        QImage img = canvas(vertical ? 10 : 100, vertical ? 100 : 10, Qt::red);
        QPainter p(&img);
        GradientFillRect(p, img.rect(), 0xFFFFFF, 0x000000, vertical);
        p.end();
        // Samples along the axis of the gradient, halfway across the strip, so the same three
        // expectations serve both directions.
        auto at = [&](int i) { return vertical ? img.pixelColor(5, i) : img.pixelColor(i, 5); };
        EXPECT_EQ(at(0), QColor(255, 255, 255));
        EXPECT_EQ(at(50), QColor(128, 128, 128)); // 255 - 255 * 50 / 100 = 128
        EXPECT_EQ(at(99), QColor(3, 3, 3));       // 255 - 255 * 99 / 100
    }
    // Channels are separate: $BBGGRR from red to blue.
    QImage img = canvas(4, 1);
    QPainter p(&img);
    // Four pixels from red to blue. At pixel 2 red is 255 - 255 * 2 / 4 = 128 and blue is 0 + 255
    // * 2 / 4 = 127, since 127.5 is cut down before it is subtracted or added.
    GradientFillRect(p, img.rect(), 0x0000FF, 0xFF0000, false);
    GradientFillRect(p, QRect(0, 0, 0, 1), 0x000000, 0x000000, false); // empty: nothing
    p.end();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(2, 0), QColor(128, 0, 127));
}

// Covers the limits of shortening: a text that exactly fills the width stays whole, and one that
// has to be cut keeps its first character even when that is wider than the space.
TEST(PaintHelpersTest, FitTextToWidthKeepsAtLeastOneCharacter) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    const QString text = QStringLiteral("Quarterly planning meeting");
    EXPECT_EQ(FitTextToWidth(text, f, fm.horizontalAdvance(text)), text);
    // The width is measured from the expected result, so the test holds for whatever metrics the
    // font has. One pixel count written as a number would tie it to one font version.
    const QString cut = FitTextToWidth(text, f, fm.horizontalAdvance(QStringLiteral("Quarterly...")));
    EXPECT_EQ(cut, QStringLiteral("Quarterly..."));
    EXPECT_LE(fm.horizontalAdvance(cut), fm.horizontalAdvance(QStringLiteral("Quarterly...")));
    // Two pixels hold neither the letter nor the dots; the result is allowed to be too wide rather
    // than lose its last character.
    EXPECT_EQ(FitTextToWidth(text, f, 2), QStringLiteral("Q..."));
    // An empty text has an advance of 0. That is more than -1, so it counts as cut and gives bare
    // dots, while at width 0 it fits and stays empty.
    EXPECT_EQ(FitTextToWidth(QString(), f, -1), QStringLiteral("..."));
    EXPECT_EQ(FitTextToWidth(QString(), f, 0), QString());
}

// Short texts of many kinds against the definition, at every width up to their own.
TEST(PaintHelpersTest, FitTextToWidthGivesWhatDroppingClustersOneByOneGives) {
    // Each entry strains a different assumption: that widths add up letter by letter (kerning,
    // ligatures), that one code unit is one character (combining marks), or that the text runs in
    // one direction (Hebrew and Arabic among Latin). The empty string and the single letter are
    // the smallest inputs.
    const QStringList texts = {
        QString(),
        QStringLiteral("A"),
        QStringLiteral("AV"),
        QStringLiteral("Tea"),
        QStringLiteral("Entry number 12345 with a title"),
        QStringLiteral("AVAVAVAV To Ty Wa Yo LT ff fi fl ..."), // kerning pairs and ligature candidates
        QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
        QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"),
        QStringLiteral("Zahnarzt Dr. M\u00FCller \u2013 Kontrolle"),
        QStringLiteral("tab\there and\nnew line"),
        QStringLiteral("e\u0301e\u0301e\u0301 combining marks"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD mixed \u0645\u0631\u062D\u0628\u0627"),
        QStringLiteral("\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F \u0664\u0665 (ok) \u0644\u0627"),
        QStringLiteral("Meeting \u0627\u062C\u062A\u0645\u0627\u0639 12:30 \u05D7\u05D3\u05E8 done"),
        QStringLiteral("\u4F1A\u8BAE\u5BA4\u9884\u8BA2 Meeting"),
        QStringLiteral("   leading and trailing   "),
    };
    for (const char* family : {"DejaVu Sans", "DejaVu Serif"}) {
        for (const int px : {9, 13, 21}) {
            QFont f{QString::fromLatin1(family)};
            f.setPixelSize(px);
            for (const bool bold : {false, true}) {
                f.setBold(bold);
                // Built after the size and weight are set, because a QFontMetrics keeps the font
                // it was constructed with and does not follow later changes to it.
                const QFontMetrics fm(f);
                for (const QString& text : texts) {
                    const int full = fm.horizontalAdvance(text);
                    // Goes pixel by pixel below 40, where few clusters fit, and then in threes.
                    // The limit of full + 2 ensures that the last width tried is at least full
                    // even with steps of 3, so the uncut case is reached for each text.
                    for (int width = -1; width <= full + 2; width += width < 40 ? 1 : 3)
                        ASSERT_EQ(FitTextToWidth(text, f, width), qv::test::fitByClusterScan(text, fm, width))
                            << qPrintable(text) << " " << family << " " << px << " " << width;
                }
            }
        }
    }
}

// Titles of 10 to 20,000 characters in several scripts: shortened to whole clusters and "...", as the
// definition gives, at widths from none to a wide column.
TEST(PaintHelpersTest, FitTextToWidthShortensLongTitlesOfAnyScript) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    for (const qv::test::LongTitle& t : qv::test::longTitles()) {
        // At -1 even an empty text is too wide, and 0 leaves no room for a visible one. The larger
        // values run from a few letters to a wide column.
        for (const int width : {-1, 0, 5, 30, 80, 180, 400}) {
            const QString fitted = FitTextToWidth(t.text, f, width);
            // EXPECT rather than ASSERT, so one wrong width does not hide the results for the
            // other titles; the message names the title and the width.
            EXPECT_EQ(fitted, qv::test::expectedFit(t.text, fm, width)) << t.name << " at " << width;
            qv::test::expectProperlyShortened(t.text, fitted, fm, width, t.name);
        }
    }
}

// Right-to-left and mixed titles of a million characters: the same shortening as their first few
// hundred characters give, within the width and cut between clusters.
TEST(PaintHelpersTest, FitTextToWidthShortensMillionCharacterRightToLeftTitles) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    for (const qv::test::LongTitle& t : qv::test::longTitles()) {
        const QString name = QString::fromLatin1(t.name);
        // Only titles that contain right-to-left text go on, chosen by the start of their names.
        // Renaming a title in the helper list therefore changes what is tested here.
        if (!name.startsWith(QLatin1String("arabic 2")) && !name.startsWith(QLatin1String("hebrew")) &&
            !name.startsWith(QLatin1String("mixed")))
            continue;
        // Fifty copies reach a million UTF-16 units only if the title has at least 20,000 of them
        // (50 * 20,000). The assertion stops the test if the helper's titles become shorter,
        // instead of letting it pass on smaller input.
        const QString title = t.text.repeated(50);
        ASSERT_GE(title.size(), 1000000);
        for (const int width : {0, 30, 180, 400}) {
            const QString fitted = FitTextToWidth(title, f, width);
            EXPECT_EQ(fitted, qv::test::expectedFit(title, fm, width)) << t.name << " at " << width;
            qv::test::expectProperlyShortened(title, fitted, fm, width, t.name);
        }
    }
}

// Where the glyphs of text[from, from + length) stand on one laid-out line: the least and the
// greatest x of their origins.
struct GlyphSpan {
    // The limits start crossed over, left far above right, so the first glyph sets both. A single
    // glyph gives left == right, which is not empty; only a span without glyphs keeps left >
    // right.
    qreal left = 1e9, right = -1e9;
    bool isEmpty() const { return left > right; }
};
// In right-to-left text the first character stands rightmost, and one range can be split into
// several runs, so the least and greatest x are gathered over all glyphs instead of taking the
// first and the last. Spans can be compared with each other only when they come from the same
// layout.
GlyphSpan glyphSpan(const QTextLayout& layout, qsizetype from, qsizetype length) {
    GlyphSpan span;
    for (const QGlyphRun& run : layout.glyphRuns(int(from), int(length)))
        for (const QPointF& p : run.positions()) {
            span.left = std::min(span.left, p.x());
            span.right = std::max(span.right, p.x());
        }
    return span;
}

// Titles of line breaks, a letter under 100,000 marks and direction controls left open: whatever
// the width, the fitted text and the tooltip's line are one line, bounded by the width and not by
// the title, within the width unless one cluster is left, and "..." (or text after an uncut one)
// stands at the visual end of the line, outside any run the title turned round.
TEST(PaintHelpersTest, FittedTextIsOneLineWhateverControlsOrClustersItHolds) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    // U+0301 is a combining accent that joins the character before it, so a letter followed by
    // these 100,000 units is one cluster and offers no place to cut between clusters.
    const QString marks = QString(100000, QChar(0x0301));
    const struct Case {
        const char* name;
        QString title;
        // Compared with isRightToLeft() of the fitted text. It must match the language of the
        // title's beginning, so adding or removing direction controls must not turn the line
        // round.
        bool rightToLeft; // the line's own direction
        // Text the line shows, when whole, in this order from left to right.
        QString leftOf, rightOf;
    } cases[] = {
        {"line breaks",
         QStringLiteral("Meeting\nat noon\r\nroom 4\u2028floor 2\u2029bring\vnotes\fand\tpens\u0085ok") + QChar(0) +
             QStringLiteral("end"),
         false,
         {},
         {}},
        {"only line breaks", QString(100000, QLatin1Char('\n')) + QStringLiteral("Dentist"), false, {}, {}},
        {"a line each", QStringLiteral("Dentist\n").repeated(20000), false, {}, {}},
        {"one huge cluster", QStringLiteral("a") + marks, false, {}, {}},
        {"huge cluster inside", QStringLiteral("Meeting a") + marks + QStringLiteral(" later"), false, {}, {}},
        {"marks alone", marks, false, {}, {}},
        {"right-to-left override", QStringLiteral("Meeting \u202Enoon talk with the team"), false, {}, {}},
        {"right-to-left isolate", QStringLiteral("Meeting \u2067noon talk with the team"), false, {}, {}},
        {"override to a line break", QStringLiteral("Meeting \u202Enoon talk\nwith the team"), false,
         QStringLiteral("klat"), QStringLiteral("with")},
        {"isolate to a line break", QStringLiteral("Meeting \u2067\u05D7\u05D3\u05E8\u2029with the team"), false,
         QStringLiteral("\u05D7\u05D3\u05E8"), QStringLiteral("with")},
        {"Arabic with an override",
         QStringLiteral("\u0627\u062C\u062A\u0645\u0627\u0639 \u0627\u0644\u0641\u0631\u064A\u0642 \u202Dnoon talk "
                        "with the team"),
         true,
         {},
         {}},
        {"Arabic with a right-to-left override",
         QStringLiteral("\u0627\u062C\u062A\u0645\u0627\u0639 \u202Enoon talk with the team"),
         true,
         {},
         {}},
        {"Hebrew with a left-to-right isolate",
         QStringLiteral("\u05E4\u05D2\u05D9\u05E9\u05EA \u05EA\u05DB\u05E0\u05D5\u05DF \u2066with the whole team"),
         true,
         {},
         {}},
        {"Hebrew with an isolate and an embedding",
         QStringLiteral("\u05E4\u05D2\u05D9\u05E9\u05EA \u2066with \u202Bthe \u05D7\u05D3\u05E8 whole team"),
         true,
         {},
         {}},
        {"deep overrides", QString(200, QChar(0x202E)) + QStringLiteral("noon talk with the team"), false, {}, {}},
        {"deep isolates",
         QStringLiteral("Meeting ") + QString(200, QChar(0x2066)) + QStringLiteral("noon talk"),
         false,
         {},
         {}},
        {"stray closers", QStringLiteral("\u202C\u2069Meeting \u2069noon\u202C talk with the team"), false, {}, {}},
    };
    // Holds the rules that apply to fitted text and tooltip text alike. A failed ASSERT in here
    // returns from the lambda only, so the remaining widths and cases still run.
    const auto check = [&](const Case& c, const QString& fitted, int width, const char* what) {
        // Adds the case, the function and the width to each failure reported below, since the
        // assertions themselves do not know which title they are looking at.
        SCOPED_TRACE(std::string(c.name) + ", " + what + " at " + std::to_string(width));
        // Line feed, carriage return, tab, vertical tab, form feed, U+0085 and the null character
        // all have the category Other_Control. U+2028 and U+2029 have categories of their own and
        // are named separately. Direction controls are Other_Format and may stay.
        for (const QChar ch : fitted)
            ASSERT_FALSE(ch.category() == QChar::Other_Control || ch == QChar::LineSeparator ||
                         ch == QChar::ParagraphSeparator)
                << "a control at " << fitted.indexOf(ch);
        // The limit grows with the width alone: 800 units for widths up to 100, 2,000 at width
        // 400. A result that carried the 100,000 marks along would exceed it at those widths. The
        // floor of 100 leaves narrow boxes room for one cluster and its marks.
        EXPECT_LT(fitted.size(), 4 * std::max(width, 100) + 400) << "as long as the title, not the box";
        // None of the titles ends in dots of its own, so this ending can only come from
        // shortening. An uncut text gets three dots appended for the layout below, where they play
        // the part of text drawn after it and would be pulled along by a direction left open.
        const bool cut = fitted.endsWith(QStringLiteral("..."));
        EXPECT_EQ(fitted.isRightToLeft(), c.rightToLeft);
        // One line: the text laid out without wrapping takes a single line, in its own direction and in
        // the left-to-right one of the grids and lists.
        const QString line = cut ? fitted : fitted + QStringLiteral("...");
        // Under LayoutDirectionAuto the text decides its own direction; under LeftToRight an
        // Arabic or Hebrew title is laid out inside a line that runs the other way. The dots must
        // come last in both.
        for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::LeftToRight}) {
            QTextLayout layout(line, f);
            QTextOption option;
            // With this mode the layout does not wrap at the line width, so a second line could
            // come only from a break that is still in the text.
            option.setWrapMode(QTextOption::ManualWrap);
            option.setTextDirection(direction);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine first = layout.createLine();
            // The line takes in its text when its width is set, so this has to come before the
            // next createLine(). That second call returns an invalid line once no text is left.
            first.setLineWidth(1e7);
            EXPECT_FALSE(layout.createLine().isValid()) << "more than one line";
            layout.endLayout();
            // Both counts are in UTF-16 units; equality means the single line took in the whole
            // string.
            EXPECT_EQ(first.textLength(), line.size());
            // The dots (or what would follow an uncut text) at the line's visual end.
            const bool rightToLeft = direction == Qt::LayoutDirectionAuto && c.rightToLeft;
            // The last three units are the dots, real or appended, and all before them is the
            // body. Glyph positions are asked for after endLayout(), when the line is finished.
            const GlyphSpan body = glyphSpan(layout, 0, line.size() - 3);
            const GlyphSpan dots = glyphSpan(layout, line.size() - 3, 3);
            ASSERT_FALSE(dots.isEmpty());
            // A result of bare dots has no body, and then there is no order to compare.
            if (!body.isEmpty()) {
                // At the visual end means left of the body in a right-to-left line and right of it
                // otherwise. An Arabic title is thus checked for dots at the left under its own
                // direction, and at the right when the layout is forced to run left to right.
                if (rightToLeft)
                    EXPECT_LE(dots.right, body.left) << "the dots inside the line: " << qPrintable(fitted);
                else
                    EXPECT_GE(dots.left, body.right) << "the dots inside the line: " << qPrintable(fitted);
            }
            if (!c.leftOf.isEmpty() && fitted.contains(c.rightOf)) {
                const GlyphSpan left = glyphSpan(layout, line.indexOf(c.leftOf), c.leftOf.size());
                const GlyphSpan right = glyphSpan(layout, line.indexOf(c.rightOf), c.rightOf.size());
                EXPECT_LT(left.right, right.left) << "a direction control reached past a line break";
            }
        }
    };
    for (const Case& c : cases) {
        // Width 0 forces the smallest result, the middle values cut in different places, including
        // inside direction runs, and 100,000 leaves ordinary titles whole.
        for (const int width : {0, 30, 80, 180, 400, 100000}) {
            const QString fitted = FitTextToWidth(c.title, f, width);
            check(c, fitted, width, "fitted");
            // TextIsCutToWidth has to agree with FitTextToWidth for the same text, font and width;
            // otherwise a caller asking whether text was cut would contradict what is drawn.
            const bool cut = TextIsCutToWidth(c.title, f, width);
            EXPECT_EQ(cut, fitted.endsWith(QStringLiteral("..."))) << c.name << " at " << width;
            // Within the width, unless one cluster is left before the dots.
            if (fm.horizontalAdvance(fitted) > width) {
                // Text that was not cut has no excuse for being too wide, so an overflow is
                // accepted only together with dots.
                ASSERT_TRUE(cut) << c.name << " at " << width;
                QString kept = fitted.chopped(3);
                // Closing controls, U+202C and U+2069, may stand between the last cluster and the
                // dots to end a direction the title opened. They form clusters of their own and
                // would make a single kept letter look like two.
                while (kept.endsWith(QChar(0x202C)) || kept.endsWith(QChar(0x2069)))
                    kept.chop(1);
                // The finder starts at 0, so its next boundary is the end of the first cluster. If
                // that is also the end of the text, exactly one cluster was kept: for a lone "a"
                // both are 1. An empty text stands for bare dots.
                QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, kept);
                EXPECT_TRUE(kept.isEmpty() || clusters.toNextBoundary() == kept.size())
                    << c.name << " at " << width << " too wide";
            }
        }
        // The tooltip function takes no width. The 0 passed here only sets the length limit in the
        // check, 4 * 100 + 400 = 800 units.
        check(c, FitToolTipText(c.title, nullptr), 0, "tooltip");
    }
    // A letter under a pile of marks is cut to a few of them, even where there is room for all.
    const QString pile = FitTextToWidth(QStringLiteral("a") + marks, f, 100000);
    EXPECT_TRUE(pile.startsWith(QStringLiteral("a\u0301\u0301")));
    // The limit counts the letter, its remaining marks and the dots, against 100,001 units in the
    // title.
    EXPECT_LE(pile.size(), 100);
}

TEST(PaintHelpersTest, LineSampleBarIsIndexPlusOnePixelsHigh) {
    // The image starts red, so white beside the bar shows that the background was painted from
    // InfoColor. The value stays in the shared palette after this test.
    colorPalette().InfoColor = 0xFFFFFF;
    for (int index = 0; index < 5; ++index) {
        QImage img = canvas(40, 16, Qt::red);
        QPainter p(&img);
        DrawLineSample(p, index, QRect(0, 0, 40, 16), false, Qt::black);
        p.end();
        int rows = 0;
        for (int y = 0; y < 16; ++y) {
            // Column 20 is the middle of the 40 pixels, so it crosses the bar in each of its rows.
            // The bar is inset by 4 on both sides: 4 to 35 are black, which is 32 pixels.
            if (img.pixelColor(20, y) == QColor(Qt::black)) {
                ++rows;
                EXPECT_EQ(img.pixelColor(3, y), QColor(Qt::white)) << "bar starts 4 in";
                EXPECT_EQ(img.pixelColor(4, y), QColor(Qt::black));
                EXPECT_EQ(img.pixelColor(35, y), QColor(Qt::black));
                EXPECT_EQ(img.pixelColor(36, y), QColor(Qt::white));
            }
        }
        EXPECT_EQ(rows, index + 1);
        // The bar's top lies index / 2 above the middle.
        EXPECT_EQ(img.pixelColor(20, 8 - index / 2), QColor(Qt::black));
        // The row above the bar must be background, which fixes the top edge. For index 4 the top
        // is 8 - 2 = 6 and the five rows are 6 to 10; for index 3 the half is cut down to 1,
        // giving rows 7 to 10.
        EXPECT_EQ(img.pixelColor(20, 8 - index / 2 - 1), QColor(Qt::white));
    }
}

TEST(PaintHelpersTest, PinGlyphStandsOrLiesAndLinesLeaveTheirEndPoint) {
    auto glyph = [](bool pinned) {
        QImage img = canvas(18, 18);
        QPainter p(&img);
        DrawPinGlyph(p, QRect(0, 0, 18, 18), Qt::black, pinned);
        return img;
    };
    // The centre of the 18-pixel square is (9, 9). The upright needle therefore blackens (9, 13)
    // and leaves its end point (9, 14) white; the lying one ends with (4, 8) and leaves (3, 8)
    // white. Drawing the end points too would make both needles one pixel too long.
    const QImage up = glyph(true), lying = glyph(false);
    EXPECT_NE(up, lying);
    // Upright: the needle (cx, cy+2)..(cx, cy+4), without (cx, cy+5).
    EXPECT_EQ(up.pixelColor(9, 13), QColor(Qt::black));
    EXPECT_EQ(up.pixelColor(9, 14), QColor(Qt::white));
    // Lying: the needle points left, (cx-3..cx-5, cy-1).
    EXPECT_EQ(lying.pixelColor(4, 8), QColor(Qt::black));
    EXPECT_EQ(lying.pixelColor(3, 8), QColor(Qt::white));
}

TEST(PaintHelpersTest, TabHeaderWithAnUnknownTagDrawsOnlyTheText) {
    // Loaded here because this is a plain test without the palette fixture, and it must not depend
    // on another test having loaded the skins.
    qv::SkinLibrary::reload(QStringLiteral(QV_SKINS_DIR));
    QImage img = canvas(80, 20, Qt::red);
    QPainter p(&img);
    DrawTabHeader(p, img.rect(), 3, QStringLiteral("Grid"), QFont(), Qt::blue);
    p.end();
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::red));
    // Smoothed letter edges mix the blue of the text with the red behind it, so the search accepts
    // any pixel that is nearly blue. One is enough, and its place may depend on the font.
    bool text = false;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 20; ++y)
            text |= img.pixelColor(x, y).blue() > 200 && img.pixelColor(x, y).red() < 60;
    EXPECT_TRUE(text);
    QImage skinned = canvas(80, 20, Qt::red);
    QPainter q(&skinned);
    // The same call with tag 1, which is a known one, so the background must be painted over.
    DrawTabHeader(q, skinned.rect(), 1, QStringLiteral("Grid"), QFont(), Qt::blue);
    q.end();
    EXPECT_NE(skinned.pixelColor(10, 10), QColor(Qt::red));
}

TEST(PaintHelpersTest, HeaderBandLinesAndCloseButtonUnderNativeColours) {
    // Colours are stored as $BBGGRR: 0x102030 has red 0x30, green 0x20 and blue 0x10. The four
    // entries differ, so each sampled pixel tells which of them was drawn: shadow on row 0,
    // highlight on row 1, border on the last row and face in between.
    colorPalette().FaceColor = 0x102030;
    colorPalette().ShadowColor = 0x0000FF;
    colorPalette().HighlightColor = 0x00FF00;
    colorPalette().BorderColor = 0xFF0000;
    QImage img = canvas(100, 20);
    QPainter p(&img);
    DrawHeaderBand(p, img.rect(), false, false, QString(), true, false, QFont());
    // Under the native style the close button returns a null rectangle. The flag belongs to the
    // shared controller and no fixture resets it here, so it is switched back right after the
    // call.
    lookAndFeelController().NativeStyle = true;
    EXPECT_TRUE(DrawCloseButton(p, QSize(100, 100), 21, 4, false, false).isNull());
    lookAndFeelController().NativeStyle = false;
    p.end();
    EXPECT_EQ(img.pixelColor(50, 0), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(50, 1), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(50, 19), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(10, 10), QColor(0x30, 0x20, 0x10));
}

// The palette from a skin, and the per-skin rules.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override { qv::SkinLibrary::reload(QStringLiteral(QV_SKINS_DIR)); }
    // Assigning a fresh controller drops the skin name and style a test has set. The palette is
    // not reset and keeps the colours that were loaded last.
    void TearDown() override { lookAndFeelController() = TcxLookAndFeelController(); }
    // Puts the name into the controller and passes it as the argument, so the two agree while the
    // palette is loaded.
    void load(const QString& skin) {
        lookAndFeelController().SkinName = skin;
        lookAndFeelController().NativeStyle = false;
        LoadColorPalette(skin, false);
    }
    // Reads an expected value straight from the skin. Both the skin and the property must exist,
    // since the results are dereferenced unchecked, and SetUp must have run, so call it only from
    // a test body.
    static TColor prop(const QString& skin, const char* name) {
        return *qv::SkinLibrary::find(skin)->property(QStringLiteral("Editors"), QLatin1String(name));
    }
};

// The palette's shadow comes from a different editor property depending on the skin, and for some
// skins from a fixed number. Expected values are read from the skin in the first group, so editing
// a skin's colours does not break them.
TEST_F(PaletteTest, ShadowSourceAndOverridesFollowTheSkin) {
    struct Case {
        const char* skin;
        TColor shadow;
    };
    const Case cases[] = {
        {"iMaginary", prop(QStringLiteral("iMaginary"), "BreadcrumbEditBorderFocusedColor")},
        {"Coffee", prop(QStringLiteral("Coffee"), "BreadcrumbEditBorderFocusedColor")},
        {"Foggy", prop(QStringLiteral("Foggy"), "BevelShapeColor1")},
        {"Office2007Blue", prop(QStringLiteral("Office2007Blue"), "TrackBarTickColor")},
        {"Office2007Black", 0x00545454},
        {"Office2007Silver", 0x00A7958D},
        {"Office2010Silver", 0x00B9B1AB},
    };
    for (const Case& c : cases) {
        load(QLatin1String(c.skin));
        EXPECT_EQ(colorPalette().ShadowColor, c.shadow) << c.skin;
    }
    // Shows that the fixed number really replaces the skin's own value. If the two were equal, the
    // check above would pass without the override.
    EXPECT_NE(prop(QStringLiteral("Office2007Black"), "TrackBarTickColor"), 0x00545454);

    load(QStringLiteral("Office2010Blue"));
    EXPECT_EQ(colorPalette().FaceColor, colorPalette().ContentColor);
    // Each load writes over the entries of the one before, so the expectations from here on belong
    // to this skin.
    load(QStringLiteral("Office2007Blue"));
    EXPECT_EQ(colorPalette().FaceColor, prop(QStringLiteral("Office2007Blue"), "BackgroundDisabledColor"));
    EXPECT_EQ(colorPalette().ListColor, colorPalette().InfoColor);
    EXPECT_EQ(colorPalette().ListTextColor, colorPalette().TextColor);
    EXPECT_EQ(colorPalette().TabHotTextColor, colorPalette().TabTextColor);
    // The content colour comes from the skin's named colours, not from the editor properties that
    // supply the shadow and the face.
    EXPECT_EQ(colorPalette().ContentColor,
              *qv::SkinLibrary::find(QStringLiteral("Office2007Blue"))->color(QStringLiteral("ContentColor")));
}

TEST_F(PaletteTest, DefaultHighlightIsWhiteAndUnknownSkinsChangeNothing) {
    load(QStringLiteral("Foggy")); // its BevelShapeColor2 is the "default" colour
    EXPECT_EQ(colorPalette().HighlightColor, clWhite);
    // Kept before the second load, because colorPalette() is changed in place and would otherwise
    // be compared with itself.
    const TColor content = colorPalette().ContentColor, shadow = colorPalette().ShadowColor;
    load(QStringLiteral("NoSuchSkin"));
    EXPECT_EQ(colorPalette().ContentColor, content);
    EXPECT_EQ(colorPalette().ShadowColor, shadow);
}

TEST_F(PaletteTest, NativeColoursComeFromTheSystemPalette) {
    QPalette pal = QApplication::palette();
    // Three different channel values per colour, so red and blue exchanged on the way into the
    // palette would be noticed. Button feeds both the content and the face colour, Highlight the
    // selection.
    pal.setColor(QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::Highlight, QColor(4, 5, 6));
    QApplication::setPalette(pal);
    LoadColorPalette(QString(), true);
    EXPECT_EQ(colorPalette().ContentColor, qv::rgbColor(1, 2, 3));
    EXPECT_EQ(colorPalette().FaceColor, qv::rgbColor(1, 2, 3));
    EXPECT_EQ(colorPalette().SelectionColor, qv::rgbColor(4, 5, 6));
    // The palette is set for the whole application, and a default QPalette takes that back. The
    // checks above use EXPECT, so a failure there does not skip this line.
    QApplication::setPalette(QPalette());
}

// The callbacks only note a name and never touch their window, so the list shows exactly which
// were called and when. It is declared before the windows and so outlives them, as the callbacks
// hold a reference to it.
TEST(ColorSchemeTest, WindowsAreRecolouredInTheirOrderWhileTheyLive) {
    QStringList calls;
    auto editor = std::make_unique<QObject>();
    auto go = std::make_unique<QObject>();
    auto options = std::make_unique<QObject>();
    auto scheme = std::make_unique<QObject>();
    // Registered in the reverse of the order expected below, so simply calling them as they were
    // registered would fail.
    RegisterColorSchemeWindow(QStringLiteral("ColorSchemeFrm"), scheme.get(), [&] { calls << "scheme"; });
    RegisterColorSchemeWindow(QStringLiteral("GoToDateFrm"), go.get(), [&] { calls << "go"; });
    RegisterColorSchemeWindow(QStringLiteral("OptionsFrm"), options.get(), [&] { calls << "options"; });
    RegisterColorSchemeWindow(QStringLiteral("AppointmentsFrm"), editor.get(), [&] { calls << "editor"; });
    ApplyColorSchemeToForms();
    EXPECT_EQ(calls, (QStringList{"editor", "options", "go", "scheme"}));
    calls.clear();
    // Destroying the object given at registration is all it takes to end its entry; nothing is
    // unregistered by hand. The others keep their order.
    go.reset();
    ApplyColorSchemeToForms();
    EXPECT_EQ(calls, (QStringList{"editor", "options", "scheme"}));
}

// Window settings in a registry of their own.
class WindowSettingsTest : public ::testing::Test {
protected:
    // The environment comes first, so that nothing in a test touches settings before it exists.
    // GoogleTest creates a new fixture object for each test, which keeps values stored by one from
    // reaching the next.
    void SetUp() override {
        env = std::make_unique<qv::test::TestEnvironment>(false);
        qv::SkinLibrary::reload(QStringLiteral(QV_SKINS_DIR));
    }
    // Stores a number directly under the application's key, past the writing functions, so a test
    // can plant values those might not produce. A failed ASSERT leaves only this helper, not the
    // calling test.
    void write(const QString& key, const QString& name, int value) {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\") + key, true));
        reg.writeInteger(name, value);
    }
    std::unique_ptr<qv::test::TestEnvironment> env;
};

TEST_F(WindowSettingsTest, NothingStoredGivesTheDefaults) {
    const TInterfaceSettings s = ReadInterfaceSettings();
    EXPECT_EQ(s.InterfaceColor, QStringLiteral("iMaginary"));
    EXPECT_FALSE(s.NativeColors);
    EXPECT_EQ(s.Interface, 0);
    EXPECT_FALSE(s.MinimizedRibbon);
    EXPECT_TRUE(s.QATVisible);
    EXPECT_TRUE(s.QATAbove);
    const TViewSettings v = ReadViewSettings();
    EXPECT_TRUE(v.ShowCompletedAppointments);
    EXPECT_TRUE(v.CalendarDateVisible);
    // The argument is the width to use when none is stored, so it comes back unchanged.
    const TNavigationBarSettings n = ReadNavigationBarSettings(197);
    EXPECT_FALSE(n.AutoHideBar);
    EXPECT_EQ(n.BarAlign, 0);
    EXPECT_EQ(n.BarWidth, 197);
    // A name that is not installed and an empty one both fall back to the default skin. Case is
    // ignored in the comparison, and the skin's own spelling is returned: "coffee" gives "Coffee".
    EXPECT_EQ(ResolveSkinName(QStringLiteral("NotInstalled")), QStringLiteral("iMaginary"));
    EXPECT_EQ(ResolveSkinName(QString()), QStringLiteral("iMaginary"));
    EXPECT_EQ(ResolveSkinName(QStringLiteral("coffee")), QStringLiteral("Coffee"));
}

TEST_F(WindowSettingsTest, BoundsAreUsedOnlyInsideTheScreen) {
    const QSize screen(1920, 1080);
    struct Case {
        TFormBounds b;
        bool usable;
    };
    // The corner must not be negative and must lie more than 100 pixels before the right and
    // bottom edges: left below 1920 - 100 = 1820, top below 1080 - 100 = 980. So (1819, 979)
    // passes although 800 x 600 reaches off the screen. Width and height must be above zero.
    const Case cases[] = {
        {{100, 100, 800, 600, false}, true},  {{-5, 100, 800, 600, false}, false},
        {{100, -1, 800, 600, false}, false},  {{1820, 100, 800, 600, false}, false},
        {{1819, 979, 800, 600, false}, true}, {{100, 980, 800, 600, false}, false},
        {{100, 100, 0, 600, false}, false},   {{100, 100, 800, 0, false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormBoundsUsable(c.b, screen), c.usable) << c.b.Left << "," << c.b.Top;
    // Half of what is left over, cut down to whole pixels: (1920 - 763) / 2 = 578 and (1080 - 532)
    // / 2 = 274.
    EXPECT_EQ(CenteredOnScreen(QSize(763, 532), screen), QPoint(578, 274));
    WriteFormBounds(TBoundsKey::CalendarForm, {10, 20, 300, 200, true});
    const TFormBounds back = ReadFormBounds(TBoundsKey::CalendarForm);
    EXPECT_EQ(back.Left, 10);
    EXPECT_EQ(back.Height, 200);
    EXPECT_TRUE(back.Maximized);
}

TEST_F(WindowSettingsTest, SemicolonListsAndGridLayoutsRoundTrip) {
    EXPECT_EQ(JoinSemicolonList({}), QString());
    // A semicolon follows each entry, the last included, and empty entries are left out. Joining
    // and splitting therefore do not give back a list that held empty strings.
    EXPECT_EQ(JoinSemicolonList({"a", "", "b"}), QStringLiteral("a;b;"));
    QStringList list{"kept"};
    // An empty text leaves the list as it was, whereas a text with entries replaces it, as the
    // next call shows when "kept" disappears.
    SplitSemicolonList(QString(), list);
    EXPECT_EQ(list, QStringList{"kept"});
    SplitSemicolonList(QStringLiteral(";a;;b;c"), list);
    EXPECT_EQ(list, (QStringList{"a", "b", "c"}));

    TGridLayout l;
    l.Columns = {"tvAppointmentsIcon", "tvAppointmentsTitle"};
    l.Sizes = {"24", "240"};
    // The flag chooses between two separate layouts: what is written under false must not appear
    // under true. Sort was never filled in and comes back empty.
    WriteGridLayout(false, l);
    const TGridLayout back = ReadGridLayout(false);
    EXPECT_EQ(back.Columns, l.Columns);
    EXPECT_EQ(back.Sizes, l.Sizes);
    EXPECT_TRUE(back.Sort.isEmpty());
    EXPECT_TRUE(ReadGridLayout(true).Columns.isEmpty());
}

TEST_F(WindowSettingsTest, DayListSizesAreRaisedToTheirMinimum) {
    const QSize minimum(300, 150), current(500, 300);
    EXPECT_EQ(ReadEntriesListSize(current, minimum), current); // nothing stored
    write(QStringLiteral("EntriesForm"), QStringLiteral("Width"), 0);
    write(QStringLiteral("EntriesForm"), QStringLiteral("Height"), -40);
    // Stored values of 0 and -40 count as stored, so the result is the minimum and not the current
    // size, which is used only when nothing is there.
    EXPECT_EQ(ReadEntriesListSize(current, minimum), minimum);
    WriteEntriesListSize(QSize(640, 480));
    EXPECT_EQ(ReadEntriesListSize(current, minimum), QSize(640, 480));

    // The window functions: closed at 520 x 330, created again at that size.
    QWidget list;
    list.setMinimumSize(minimum);
    list.resize(520, 330);
    SaveEntriesListSize(&list);
    QWidget again;
    again.setMinimumSize(minimum);
    // Starts at a size other than the saved one, so 520 x 330 can only have come from the
    // settings.
    again.resize(current);
    LoadEntriesListSize(&again);
    EXPECT_EQ(again.size(), QSize(520, 330));
    LoadEntriesListSize(nullptr); // no list: nothing happens
}

TEST_F(WindowSettingsTest, EntryEditorKeepsItsBoundsAndToolbarLayout) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    {
        QMainWindow editor;
        editor.resize(600, 400);
        LoadEntryFormBounds(&editor); // nothing stored: designed size, centred on the screen
        EXPECT_EQ(editor.size(), QSize(600, 400));
        EXPECT_EQ(editor.pos(), CenteredOnScreen(QSize(600, 400), screen));
        editor.setGeometry(40, 50, 500, 350);
        SaveEntryFormBounds(&editor);
    }
    // The editor's bounds are read here directly under the CalendarForm key, which shows where
    // SaveEntryFormBounds puts them. Changing that key would lose the position users have stored.
    const TFormBounds stored = ReadFormBounds(TBoundsKey::CalendarForm);
    EXPECT_EQ(QRect(stored.Left, stored.Top, stored.Width, stored.Height), QRect(40, 50, 500, 350));
    EXPECT_FALSE(stored.Maximized);
    QMainWindow again;
    again.resize(600, 400);
    LoadEntryFormBounds(&again);
    EXPECT_EQ(again.geometry(), QRect(40, 50, 500, 350));

    EXPECT_TRUE(ReadEntryToolbarsLayout().isEmpty());
    QMainWindow dock;
    // saveState() identifies toolbars by their object name, so the bar needs one for its place to
    // be part of the state.
    dock.addToolBar(QStringLiteral("Format"))->setObjectName(QStringLiteral("dxBarManagerRTFFormatBar"));
    const QByteArray layout = dock.saveState();
    WriteEntryToolbarsLayout(layout);
    // The layout is compared byte for byte, as restoring a window's state depends on the exact
    // bytes.
    EXPECT_EQ(ReadEntryToolbarsLayout(), layout);
}

TEST_F(WindowSettingsTest, ValuesOfAnotherTypeGiveTheDefault) {
    {
        // The inner block closes this registry object before the settings are read.
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\MainForm"), true));
        // A number stored as text is not converted: "1" gives the default 0. In the same way, a
        // number where the skin name belongs gives the default name.
        reg.writeString(QStringLiteral("Interface"), QStringLiteral("1"));
        reg.writeInteger(QStringLiteral("InterfaceColor"), 5);
        reg.writeInteger(QStringLiteral("BarAlign"), 7);
    }
    const TInterfaceSettings s = ReadInterfaceSettings();
    EXPECT_EQ(s.Interface, 0);
    EXPECT_EQ(s.InterfaceColor, QStringLiteral("iMaginary"));
    EXPECT_EQ(ReadNavigationBarSettings(200).BarAlign, 7); // read as stored; anything but 1 is left
}

} // namespace
