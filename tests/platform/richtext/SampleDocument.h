/*
 * Builds the input for rich text tests: small pictures encoded in memory, and one document that
 * mixes plain Qt formats with the qv::rt helpers. The document is filled from top to bottom
 * through one moving cursor, so each step continues where the one before left off, with whatever
 * format is still in force there. Table cells are filled through cursors of their own, and the
 * main cursor is then made anew for the closing text.
 */
#pragma once

#include "platform/richtext/RichText.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

// Pictures and a document that uses every feature of the model.
inline QByteArray encodedPicture(const char* format, QSize size = {40, 20}, QColor color = Qt::red) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    // A blue line runs down the picture and starts again at the top when x passes the height: at
    // 40 by 20, column 25 is set in row 5. The height must not be 0, as it is the divisor.
    for (int x = 0; x < size.width(); ++x)
        img.setPixelColor(x, x % size.height(), Qt::blue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

inline void buildSampleDocument(QTextDocument* doc) {
    using namespace qv::rt;
    // A new cursor stands at position 0, so the document is expected to be empty; older content
    // would end up behind the sample.
    QTextCursor c(doc);
    setDocumentBackground(doc, {qv::rgbColor(250, 250, 240), PictureStore::of(doc)->add(encodedPicture("PNG", {8, 8})),
                                BackgroundStyle::BottomRight});
    setDocumentPadding(doc, 5, 6, 7, 8);

    // Character formats, colours kept apart: automatic, none, RGB.
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({QStringLiteral("DejaVu Sans")});
    bold.setFontPointSize(14);
    c.insertText(QStringLiteral("Bold "), bold);
    QTextCharFormat red;
    setTextColor(red, qv::rgbColor(200, 0, 0));
    setBackColor(red, qv::rgbColor(255, 255, 0));
    red.setFontItalic(true);
    red.setFontUnderline(true);
    red.setFontStrikeOut(true);
    c.insertText(QStringLiteral("red on yellow "), red);
    QTextCharFormat tagged;
    setTag(tagged, QStringLiteral("{Title}"));
    c.insertText(QStringLiteral("placeholder"), tagged);
    // The empty format is passed on purpose: without it the space would take over the tagged
    // format at the cursor, and the tag would run on towards the link.
    c.insertText(QStringLiteral(" "), QTextCharFormat());
    // The target holds a space and ends in a line break, so the sample includes an address that is
    // not a well-formed URL.
    insertLink(c, QStringLiteral("a link"), QStringLiteral("https://example.org/a b\r\n"));

    // Paragraph formats.
    QTextBlockFormat p;
    p.setAlignment(Qt::AlignJustify);
    p.setLeftMargin(20);
    p.setRightMargin(10);
    // Together with the left margin of 20 this makes a hanging indent: the first line starts at
    // 12, the others at 20.
    p.setTextIndent(-8);
    p.setTopMargin(4);
    p.setBottomMargin(6);
    p.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    p.setTabPositions({QTextOption::Tab(50, QTextOption::LeftTab), QTextOption::Tab(120, QTextOption::RightTab),
                       QTextOption::Tab(200, QTextOption::CenterTab)});
    setBarTabs(p, {80, 160});
    p.setBackground(QColor(230, 240, 255));
    setParagraphBorder(p, {ParagraphBorderStyle::Double, 2, qv::rgbColor(0, 128, 0), Left | Bottom, QMarginsF(3, 1, 3, 4)});
    p.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.insertBlock(p);
    c.insertText(QStringLiteral("Paragraph\twith\ttabs and a check box "));
    insertCheckBox(c, true);
    insertCheckBox(c, false);

    // A list.
    c.insertBlock(QTextBlockFormat());
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDisc);
    c.createList(lf);
    c.insertText(QStringLiteral("bullet one"));
    // Without a format argument the new block copies the current one, list membership included, so
    // this becomes the second bullet. The fresh format two lines on is what leaves the list.
    c.insertBlock();
    c.insertText(QStringLiteral("bullet two"));
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("after list"));

    // A horizontal line.
    c.insertBlock(QTextBlockFormat());
    insertHorizontalLine(c, qv::rgbColor(255, 0, 0), 3);

    // Pictures: PNG and JPEG with a displayed size, each alignment.
    c.insertText(QStringLiteral("Pictures: "));
    insertPicture(c, encodedPicture("PNG"), {80, 40}, PictureAlign::Middle, QStringLiteral("pic1"));
    insertPicture(c, encodedPicture("JPEG", {30, 30}, Qt::green), {}, PictureAlign::RightFloat);
    // Counts on the alignments being numbered from 0 without gaps and on RightFloat being the
    // last. The width grows with the value (10, 11 and so on), so the pictures can be told apart.
    for (int a = 0; a <= int(PictureAlign::RightFloat); ++a)
        insertPicture(c, encodedPicture("PNG", {10 + a, 10}), {}, PictureAlign(a));

    // A table with merged cells, per-side borders, colours, alignment, nesting.
    c.insertBlock(QTextBlockFormat());
    TableStyle ts;
    ts.color = qv::rgbColor(255, 255, 255);
    ts.hSpacing = 2;
    ts.vSpacing = 3;
    ts.borderHSpacing = 4;
    ts.borderVSpacing = 1;
    ts.widthPercent = 0;
    ts.widthPixels = 400;
    QTextTable* t = insertTable(c, 3, 3, ts);
    // The arguments are row, column, row count and column count: this joins (0,0) with (0,1), and
    // the next call joins (1,2) with (2,2). The two areas must not overlap.
    t->mergeCells(0, 0, 1, 2);
    t->mergeCells(1, 2, 2, 1);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("merged"));
    t->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("r1c0"));
    QTextCursor cc = t->cellAt(1, 0).firstCursorPosition();
    setSelectedCellsColor(cc, qv::rgbColor(0, 255, 255));
    // Four different values are used, so a mix-up between sides would show.
    setCellBorders(t, 1, 1, {2, -1, 3, 1, qv::rgbColor(0, 0, 255)});
    // This cell spans rows 1 and 2 after the merge.
    setCellVerticalAlignment(t, 1, 2, Qt::AlignBottom);
    QTextCursor nest = t->cellAt(2, 0).firstCursorPosition();
    nest.insertText(QStringLiteral("outer"));
    // The cursor has moved past "outer", so the nested table follows that text inside the same
    // cell.
    QTextTable* inner = insertTable(nest, 2, 2);
    inner->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("inner"));
    // Qt keeps a block after a table, so the end of the document lies outside the table and the
    // last text becomes a paragraph of its own.
    c = QTextCursor(doc);
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("The end."));
}
