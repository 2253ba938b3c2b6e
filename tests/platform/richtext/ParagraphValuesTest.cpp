/*
 * Checks how the paragraph formats of a selection are merged into one reading, and how a change is
 * written back over a selection. Both tests build small documents with one paragraph per format
 * and hand the selecting cursor to readParagraphs or applyParagraphChange. The first walks a table
 * of format lists and compares the mixed and read flags. The second looks at the blocks' formats,
 * at the format index they share and at what an undo brings back.
 */
#include "platform/richtext/ParagraphValues.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace qv::rt;

namespace {

// One paragraph per format, all of them selected.
QTextCursor paragraphs(QTextDocument* doc, const QList<QTextBlockFormat>& formats) {
    QTextCursor c(doc);
    for (int i = 0; i < formats.size(); ++i) {
        if (i > 0)
            c.insertBlock();
        // insertBlock carries the previous paragraph's format over; setBlockFormat replaces it
        // whole, so no border or margin leaks into the next paragraph.
        c.setBlockFormat(formats[i]);
        c.insertText(QStringLiteral("p%1").arg(i));
    }
    // Drops the edits made here from the history, so an undo in a test can reach nothing but the
    // change it applied.
    doc->clearUndoRedoStacks();
    c.setPosition(0);
    // characterCount includes the last paragraph's separator: "p0" and "p1" count 6, and 5 is the
    // last position a cursor can take.
    c.setPosition(doc->characterCount() - 1, QTextCursor::KeepAnchor);
    return c;
}

QTextBlockFormat bordered(ParagraphBorderStyle style, double width, int sides) {
    QTextBlockFormat f;
    // Four different distances (left 1, top 2, right 3, bottom 4) make a mix-up of sides show.
    setParagraphBorder(f, {style, width, qv::rgbColor(0, 0, 255), sides, QMarginsF(1, 2, 3, 4)});
    return f;
}

} // namespace

TEST(ParagraphValues, ReadingMarksWhatDiffersAndReadsBorderPartsOnlyUnderOneRealStyle) {
    QTextBlockFormat left10, left30, centred;
    left10.setLeftMargin(10);
    left30.setLeftMargin(30);
    centred.setLeftMargin(10);
    centred.setAlignment(Qt::AlignHCenter);
    struct Case {
        const char* what;
        QList<QTextBlockFormat> formats;
        bool leftMixed, alignMixed, borderPartsRead, widthMixed;
    };
    const Case cases[] = {
        {"one paragraph", {left10}, false, false, false, false},
        {"left indents differ", {left10, left30}, true, false, false, false},
        {"alignment differs", {left10, centred}, false, true, false, false},
        {"same style, widths differ",
         {bordered(ParagraphBorderStyle::Single, 1, AllSides), bordered(ParagraphBorderStyle::Single, 3, AllSides)},
         false, false, true, true},
        // Parts are read only while the style is still one: the second width is never merged.
        {"styles differ",
         {bordered(ParagraphBorderStyle::Single, 1, AllSides), bordered(ParagraphBorderStyle::Double, 3, Top)},
         false, false, true, false},
        {"no border shared: no parts read",
         {bordered(ParagraphBorderStyle::None, 1, AllSides), bordered(ParagraphBorderStyle::None, 3, Top)},
         false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument doc;
        const ParagraphReading r = readParagraphs(paragraphs(&doc, c.formats));
        EXPECT_EQ(r.leftIndent.mixed, c.leftMixed);
        EXPECT_EQ(r.alignment.mixed, c.alignMixed);
        EXPECT_TRUE(r.spaceBefore.shared());
        EXPECT_EQ(r.borderWidth.read, c.borderPartsRead);
        EXPECT_EQ(r.distances[SideBottom].read, c.borderPartsRead);
        EXPECT_EQ(r.borderWidth.mixed, c.widthMixed);
        // In the row where styles differ the second paragraph has the top side alone, yet the left
        // side still reads as shared and set, because it comes from the first.
        if (c.borderPartsRead) {
            EXPECT_EQ(r.distances[SideBottom].value, 4);
            EXPECT_TRUE(r.sides[SideLeft].shared() && r.sides[SideLeft].value);
        }
    }
}

TEST(ParagraphValues, ChangeLeavesWhatItDoesNotNameAndAlikeResultsShareOneFormat) {
    QTextBlockFormat a, b;
    a.setLeftMargin(10);
    b.setLeftMargin(30);
    b.setTopMargin(4);
    QTextDocument doc;
    QTextCursor all = paragraphs(&doc, {a, b, a});
    ParagraphChange change;
    // The second paragraph already has 4 above it, so the first and third are the ones that
    // change.
    change.spaceBefore = 4;
    applyParagraphChange(all, change);
    auto block = [&](int i) { return doc.findBlockByNumber(i); };
    EXPECT_EQ(block(0).blockFormat().leftMargin(), 10);
    EXPECT_EQ(block(1).blockFormat().leftMargin(), 30);
    EXPECT_EQ(block(0).blockFormat().topMargin(), 4);
    // Blocks with the same index point at one entry in the document's list of formats.
    EXPECT_EQ(block(0).blockFormatIndex(), block(2).blockFormatIndex());

    change = {};
    change.leftIndent = 30;
    applyParagraphChange(all, change);
    EXPECT_EQ(block(0).blockFormatIndex(), block(1).blockFormatIndex()) << "now alike: one format";
    doc.undo();
    EXPECT_EQ(block(0).blockFormat().leftMargin(), 10) << "one undo step takes back one change";
    EXPECT_EQ(block(2).blockFormat().leftMargin(), 10);
    // The space above came from the earlier change, which the single undo must leave in place.
    EXPECT_EQ(block(2).blockFormat().topMargin(), 4);

    // Switching the border off keeps its parts for the next time it is switched on.
    QTextDocument framed;
    QTextCursor one = paragraphs(&framed, {bordered(ParagraphBorderStyle::Double, 3, Top | Left)});
    change = {};
    change.borderStyle = ParagraphBorderStyle::None;
    applyParagraphChange(one, change);
    QTextBlockFormat f = framed.begin().blockFormat();
    EXPECT_EQ(paragraphBorder(f).style, ParagraphBorderStyle::None);
    // The change still names the style alone, so width, sides and colour can come back only from
    // what the borderless format kept.
    change.borderStyle = ParagraphBorderStyle::Single;
    f = changedFormat(f, change);
    const ParagraphBorder back = paragraphBorder(f);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.sides, Top | Left);
    EXPECT_EQ(back.color, qv::rgbColor(0, 0, 255));
}
