// RTF and HTML as other programs write them: code pages, deep nesting, footnotes, shapes, objects,
// metafiles, malformed markup, and what comes back after our own writers.
#include "SampleDocument.h"

#include "platform/richtext/HtmlFormat.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RtfFormat.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace qv::rt;

namespace {

// Parses with EXPECT, since a gtest ASSERT cannot be used in a function that returns a value; a
// failed read is recorded and the test goes on with whatever text the document holds. toPlainText
// gives paragraph ends as newlines and turns no-break spaces into ordinary ones, so a case that
// cares about U+00A0 needs readRawText.
QString readText(const QByteArray& rtf) {
    QTextDocument doc;
    QString error;
    EXPECT_TRUE(readRtf(&doc, rtf, &error)) << error.toStdString();
    return doc.toPlainText();
}

// As readText, with no-break spaces kept.
QString readRawText(const QByteArray& rtf) {
    QTextDocument doc;
    QString error;
    EXPECT_TRUE(readRtf(&doc, rtf, &error)) << error.toStdString();
    // toRawText leaves paragraph ends as U+2029, so they are changed here to the newline that
    // toPlainText would give.
    return doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Puts the markup into an empty document through our own insertHtml and gives back the plain text,
// with one newline between paragraphs.
QString htmlText(const QString& html) {
    QTextDocument doc;
    QTextCursor c(&doc);
    insertHtml(c, html);
    return doc.toPlainText();
}

// A Windows metafile with nothing in it but its header and end record: what Qt cannot draw.
QByteArray emptyWmf() {
    // The fourth word, 12, is the length of the whole metafile counted in 16-bit words: nine of
    // header and three of end record, 24 bytes in all. Adding a record means raising it.
    const quint16 words[] = {1, 9, 0x300, 12, 0, 0, 3, 0, 0, /* end record */ 3, 0, 0};
    QByteArray out;
    // Writes each word low byte first by hand, so the bytes do not depend on the machine: 0x300
    // goes out as 00 03.
    for (quint16 w : words)
        out.append(char(w & 0xFF)).append(char(w >> 8));
    return out;
}

// Records a failure and returns null unless the document holds exactly one picture, so callers
// check the pointer with ASSERT_NE before they use it. The info argument is optional and is left
// untouched when null is returned.
const Picture* onlyPicture(const QTextDocument& doc, PictureInfo* info = nullptr) {
    const QList<int> pos = picturePositions(&doc);
    EXPECT_EQ(pos.size(), 1);
    // EXPECT_EQ does not leave the function, so this test keeps pos[0] from being read on an empty
    // list.
    if (pos.size() != 1)
        return nullptr;
    // QTextCursor takes a non-const document; the cursor is used here for reading alone, so the
    // const_cast changes nothing in it.
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // A cursor's charFormat is that of the character before it, so the cursor goes one past the
    // picture: for a picture at position 1 it stands at 2.
    c.setPosition(pos[0] + 1);
    const PictureInfo pi = pictureInfo(c.charFormat());
    if (info)
        *info = pi;
    return PictureStore::find(&doc)->get(pi.id);
}

} // namespace

TEST(ForeignRtf, DoubleByteCodePages) {
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"Shift-JIS by \\ansicpg and charset 128",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 "
         "\\'81\\'69\\'91\\'53\\'8a\\'70\\'82\\'d0\\'82\\'e7\\'81\\'6a\\par}",
         QStringLiteral("（全角ひら）")},
        {"GBK with a trail byte in 0x40-0x7E",
         "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'b0\\'40\\'c4\\'e3\\'ba\\'c3\\par}",
         QStringLiteral("癅你好")},
        {"Korean by font charset 129 alone",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset129 Gulim;}}\\f0 a \\f1 "
         "\\'c7\\'d1\\'b1\\'b9\\'be\\'ee\\f0  b\\par}",
         QStringLiteral("a 한국어 b")},
        {"Big5 with trail bytes written as text and as a backslash",
         "{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset136 MingLiU;}}\\f0 \\'a4\\'a4\\'a4\\'e5\\'a6r "
         "\\'b3\\'5c\\'a5\\'5c\\'bb\\'5c\\par}",
         QStringLiteral("中文字 許功蓋")},
        {"Unicode with a double-byte fallback", "{\\rtf1\\ansi\\ansicpg932\\uc2 \\u20840\\'91\\'53x\\par}",
         QStringLiteral("全x")},
        {"a control word between lead and trail", "{\\rtf1\\ansi\\ansicpg932 \\'82\\b\\'b1b\\par}",
         QStringLiteral("\uFFFD\uFF71b")},
    };
    // EXPECT lets the remaining cases run after a failure, and the case name in the message tells
    // which one it was.
    for (const Case& k : cases)
        EXPECT_EQ(readText(k.rtf).toStdString(), k.text.toStdString()) << k.name;
}

// Each font's charset (or \cpg) decides how its bytes read, whatever the document's code page.
TEST(ForeignRtf, WesternFontInDoubleByteDocument) {
    struct Case {
        int cp, charset;
        QByteArray bytes;
        QString text;
    };
    // Each row's bytes are placed both before and after the Western run, so the test also shows
    // that going back to \f0 brings the local code page back.
    const Case cases[] = {
        {932, 128, "\\'93\\'fa\\'96\\'7b", QStringLiteral("日本")},
        {936, 134, "\\'c4\\'e3\\'ba\\'c3", QStringLiteral("你好")},
        {949, 129, "\\'c7\\'d1\\'b1\\'b9", QStringLiteral("한국")},
        {950, 136, "\\'a4\\'a4\\'a4\\'e5", QStringLiteral("中文")},
    };
    for (const Case& k : cases) {
        const QByteArray cp = QByteArray::number(k.cp);
        // The first space after \f1 and after \f0 ends the control word and the second is text,
        // which is where the spaces in the expected string come from. In code page 932 the byte 93
        // is a lead byte and would swallow the q; under charset 0 it has to be a curly quote.
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg" + cp + "\\deff0{\\fonttbl{\\f0\\fcharset" +
                               QByteArray::number(k.charset) + " Local;}{\\f1\\fcharset0 Arial;}}\\f0 " + k.bytes +
                               "\\f1  \\'93q\\'94 \\'a9\\'a0x\\f0  " + k.bytes + "\\par}";
        // Read raw, because the byte a0 has to come back as U+00A0, which toPlainText would turn
        // into a plain space.
        EXPECT_EQ(readRawText(rtf).toStdString(),
                  (k.text + QStringLiteral(" \u201Cq\u201D \u00A9\u00A0x ") + k.text).toStdString())
            << k.cp;
    }
}

TEST(ForeignRtf, FontCodePages) {
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"\\deff names a Western font in a Japanese document, no \\plain",
         "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 MS Mincho;}}"
         "\\'93x\\'94 {\\f1 \\'82\\'a0}\\par}",
         QStringLiteral("\u201Cx\u201D \u3042")},
        {"\\deff names a Japanese font in a Western document",
         "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 MS Mincho;}}"
         "\\'82\\'a0\\par}",
         QStringLiteral("\u3042")},
        {"a font with no charset reads in the document's code page",
         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fcharset1 Tahoma;}}\\f0 \\'cf\\f1 \\'e8\\par}",
         QStringLiteral("\u041F\u0438")},
        {"\\cpg65001 on a font in a Japanese document",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fnil\\fcharset0\\cpg65001 Arial;}}\\f0 caf\\'c3\\'a9 "
         "\\'e2\\'80\\'9cq\\'e2\\'80\\'9d \\'f0\\'9f\\'91\\'a4\\par}",
         QStringLiteral("caf\u00E9 \u201Cq\u201D \U0001F464")},
        {"UTF-8 cut short by a letter, a control word and the paragraph's end",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg65001 Arial;}}\\f0 \\'e2\\'80x\\'e9y\\'c3\\b z\\'e2\\par}",
         QStringLiteral("\uFFFDx\uFFFDy\uFFFDz\uFFFD")},
        {"Mac Japanese by \\mac\\ansicpg10001 and charset 78",
         "{\\rtf1\\mac\\ansicpg10001{\\fonttbl{\\f0\\fnil\\fcharset78 Osaka;}}\\f0 \\'82\\'a0\\'93\\'fa\\'b1 "
         "\\'fd\\'fe\\'ff\\'80\\'a0.\\par}",
         QStringLiteral("\u3042\u65E5\uFF71 \u00A9\u2122\u2026\\\u00A0.")},
        {"a Mac Japanese font in a Windows document",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset78 Osaka;}}\\f0 \\'e9 \\f1 "
         "\\'82\\'a0\\par}",
         QStringLiteral("\u00E9 \u3042")},
        {"Mac Roman by \\mac alone", "{\\rtf1\\mac\\deff0{\\fonttbl{\\f0\\fnil Times;}}caf\\'8e \\'d2q\\'d3\\par}",
         QStringLiteral("caf\u00E9 \u201Cq\u201D")},
        {"\\uc1 before a double-byte fallback", "{\\rtf1\\ansi\\ansicpg932\\uc1 \\u20840\\'91\\'53x\\par}",
         QStringLiteral("\u5168x")},
        {"\\uc1 before a Big5 fallback whose trail is a backslash",
         "{\\rtf1\\ansi\\ansicpg950\\uc1\\u35377\\'b3\\\\x\\par}", QStringLiteral("\u8A31x")},
        {"\\uc1 before a UTF-8 fallback",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg65001 A;}}\\f0\\uc1\\u8220\\'e2\\'80\\'9cx\\u8221?y\\par}",
         QStringLiteral("\u201Cx\u201Dy")},
    };
    // Read raw because the Mac Japanese case expects a no-break space from its byte a0.
    for (const Case& k : cases)
        EXPECT_EQ(readRawText(k.rtf).toStdString(), k.text.toStdString()) << k.name;
}

TEST(ForeignRtf, FontNamesAndDefaultFontFamily) {
    // A font's name is in its own code page; the default font is the text's family before any \f.
    QTextDocument doc;
    // \deff1 makes the Japanese font the one in force for x, which has no \f before it, while y
    // sits in a group that picks \f0. The name's bytes decode by charset 128 although the document
    // says 1252: 82 6c is U+FF2D and 82 72 is U+FF33.
    ASSERT_TRUE(readRtf(&doc, "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}"
                              "{\\f1\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}x{\\f0 y}\\par}"));
    QTextCursor c(&doc);
    // Position 1 gives the format of x, the character before the cursor, and position 2 that of y.
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("\uFF2D\uFF33 \u660E\u671D")});
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
}

TEST(ForeignRtf, WriterKeepsEveryCharacter) {
    QTextDocument doc;
    QTextCursor c(&doc);
    // Mixes scripts that no single ANSI code page covers with a surrogate pair, NUL, a control
    // character, a zero-width joiner and U+FEFF, all characters that a writer or reader could
    // easily drop.
    const QString text = QStringLiteral("（全角ひら）癅你好 한국어 \U0001F464 caf\u00e9 \u20ac ") + QChar(0) +
                         QChar(1) + QStringLiteral("\u200D\uFEFF end");
    c.insertText(text);
    const QByteArray rtf = writeRtf(&doc);
    EXPECT_TRUE(rtf.contains("\\u20840"));    // 全
    EXPECT_TRUE(rtf.contains("\\u233\\'e9")); // é with its ANSI fallback
    // The std::string comparison goes by length, so the NUL in the middle does not end it and the
    // text after it is checked too.
    EXPECT_EQ(readText(rtf).toStdString(), text.toStdString());
}

TEST(ForeignRtf, DeepNestingReadsAndHostileNestingIsRefused) {
    // Deep but balanced: 5000 groups inside the outer one, all closed again. A reader that called
    // itself once per group would use up stack in proportion to this depth.
    const int depth = 5000;
    QByteArray deep = "{\\rtf1\\ansi " + QByteArray(depth, '{') + "deep text" + QByteArray(depth, '}') + "}";
    EXPECT_EQ(readText(deep), QStringLiteral("deep text"));

    // Ten million groups are opened and not closed. The read has to return false with a message
    // instead of running out of stack or memory.
    QByteArray hostile = "{\\rtf1 " + QByteArray(10'000'000, '{') + "x";
    QTextDocument doc;
    // The old text is there to show that a refused read leaves the document empty, with neither
    // its former content nor part of the new one.
    doc.setPlainText(QStringLiteral("old"));
    QString error;
    EXPECT_FALSE(readRtf(&doc, hostile, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(doc.isEmpty());
}

TEST(ForeignRtf, TabsFootnotesAndListTexts) {
    // A tab character in the file and the \tab control word both become a tab; the space after
    // \tab only ends the word and is not text.
    EXPECT_EQ(readText("{\\rtf1\\ansi a\tb\\tab c\\par}"), QStringLiteral("a\tb\tc"));

    // The footnote's own paragraph properties must not leak into the paragraph around it.
    QTextDocument doc;
    // The note is put in brackets where it is anchored, and \chftn gives its number in both
    // places. The \par inside the note becomes a space, since the blank after \par merely ends the
    // control word: "Note\par text." reads as "Note text.".
    ASSERT_TRUE(readRtf(&doc,
                        "{\\rtf1\\ansi\\pard\\qc Word{\\super\\chftn}{\\footnote\\pard\\plain\\ql{\\super\\chftn} "
                        "Note\\par text.} after\\par}"));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Word1 [1 Note text.] after"));
    // The mask drops the vertical flags. The \ql inside the footnote must not undo the \qc of the
    // paragraph that holds it.
    EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // Word processors put the number or bullet of a list item in \listtext (or \pntext).
    EXPECT_EQ(readText("{\\rtf1\\ansi{\\listtext\\pard\\plain 1.\\tab}\\pard\\li720 One\\par"
                       "{\\pntext\\f0 2.\\tab}Two\\par}"),
              QStringLiteral("1.\tOne\n2.\tTwo"));
}

TEST(ForeignRtf, PicturesInShapesAndObjectResults) {
    const QByteArray hex = encodedPicture("PNG", {4, 4}).toHex();
    const QByteArray pict = "{\\pict\\pngblip\\picw4\\pich4\\picwgoal600\\pichgoal300 " + hex + "}";
    // Stands for the fallback copy of the shape's picture. It has no goal size and is a metafile,
    // so reading it in place of the PNG would show up in the format check.
    const QByteArray wmfPict = "{\\pict\\wmetafile8\\picw100\\pich100 " + emptyWmf().toHex() + "}";
    struct Case {
        const char* name;
        QByteArray rtf;
    };
    // The shape holds its picture twice, as PNG in \shpinst and as a metafile in \shprslt, and
    // must give one picture, the PNG. The object shows the picture in \result, and its \objdata
    // digits must not turn up as text.
    const Case cases[] = {
        {"shape", "{\\rtf1\\ansi a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " +
                      pict + "}}}{\\shprslt " + wmfPict + "}}b\\par}"},
        {"object", "{\\rtf1\\ansi a{\\object\\objemb\\objw100\\objh100{\\*\\objclass Paint.Picture}{\\*\\objdata 0105}"
                   "{\\result " +
                       pict + "}}b\\par}"},
    };
    for (const Case& k : cases) {
        QTextDocument doc;
        ASSERT_TRUE(readRtf(&doc, k.rtf)) << k.name;
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\uFFFCb")) << k.name;
        PictureInfo info;
        const Picture* p = onlyPicture(doc, &info);
        ASSERT_NE(p, nullptr) << k.name;
        EXPECT_EQ(p->format, QByteArray("png")) << k.name;
        // The size comes from the goal values in twips, at 15 twips to a pixel for 96 dpi: 600 by
        // 300 becomes 40 by 20. The 4 by 4 pixels of the bitmap itself play no part.
        EXPECT_EQ(info.displaySize, QSize(40, 20)) << k.name;
    }
}

// Text boxes as a word processor writes them: the box's text in the shape (\shptxt) and again in the
// drawing object that readers without shapes show (\shprslt, \dptxbxtext); an old drawing object on
// its own; a box in a table cell. Each box's text is read once, as paragraphs where the box stood.
TEST(ForeignRtf, TextBoxesKeepTheirTextAsParagraphsWhereTheyStood) {
    // QV_RICHTEXT_TEST_DATA has to expand to a string literal, because the file name is joined to
    // it by literal concatenation.
    QFile file(QStringLiteral(QV_RICHTEXT_TEST_DATA "/textbox.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument doc;
    QString error;
    ASSERT_TRUE(readRtf(&doc, file.readAll(), &error)) << error.toStdString();

    // The two lists start out parallel, but empty texts are later removed from one of them alone,
    // so the blocks are looked up by their text and not by index.
    QStringList outside;
    QList<QTextBlock> blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (!QTextCursor(b).currentTable()) {
            outside << b.text();
            blocks << b;
        }
    const QStringList expected = {
        "before ",     "Box text one", "Second box paragraph", " after", "An old drawing object ", "Old box",
        " ends here.", "last"};
    // Qt keeps an empty paragraph before a table.
    outside.removeAll(QString());
    // Joined into one string so that a failure prints the whole sequence of paragraphs, which
    // shows at once a text that is lost, doubled or out of order.
    EXPECT_EQ(outside.join('|').toStdString(), expected.join('|').toStdString());

    // The box keeps its own formats; the paragraph around it keeps its own after it.
    auto block = [&](const QString& text) {
        // Gives the first block with exactly this text, or an invalid block when there is none.
        for (const QTextBlock& b : blocks)
            if (b.text() == text)
                return b;
        return QTextBlock();
    };
    ASSERT_TRUE(block("Box text one").isValid());
    QTextCursor one(block("Box text one"));
    // Ten characters in, the cursor stands after the first letter of "one", so the bold and the
    // font are checked on the box's last word.
    one.setPosition(one.block().position() + 10);
    EXPECT_EQ(one.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(one.charFormat().fontFamilies().toStringList(), QStringList{"Times New Roman"});
    QTextCursor second(block("Second box paragraph"));
    second.setPosition(second.block().position() + 1);
    EXPECT_EQ(textColor(second.charFormat()), qv::rgbColor(192, 0, 0));
    // The box splits the centred paragraph around it in two. Both halves must stay centred, and
    // the box's own paragraph must not take the alignment over.
    EXPECT_EQ(block("before ").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(block(" after").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_NE(block("Box text one").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // A box in a table cell stays in the cell, and the table keeps its shape.
    QTextTable* table = nullptr;
    // Stops at the first block that lies in a table; currentTable gives null for a block outside
    // one.
    for (QTextBlock b = doc.begin(); b.isValid() && !table; b = b.next())
        table = QTextCursor(b).currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->columns(), 2);
    QStringList cell;
    // Walks the blocks of the first cell alone, bounded by the cell's last position, since next()
    // would otherwise run on into the second cell.
    for (QTextBlock b = table->cellAt(0, 0).firstCursorPosition().block();
         b.isValid() && b.position() <= table->cellAt(0, 0).lastPosition(); b = b.next())
        cell << b.text();
    EXPECT_EQ(cell.join('|').toStdString(), "cell |Cell box");
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().block().text(), "second");
}

TEST(ForeignRtf, MetafileKeptAsPlaceholderAndWrittenBack) {
    const QByteArray wmf = emptyWmf();
    // The goal size is 1440 by 720 twips, one inch by half an inch, hence 96 by 48 pixels at 96
    // dpi.
    const QByteArray rtf =
        "{\\rtf1\\ansi x{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 " + wmf.toHex() + "}\\par}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(&doc, rtf));
    PictureInfo info;
    const Picture* p = onlyPicture(doc, &info);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->placeholder);
    EXPECT_EQ(p->format, QByteArray("wmf"));
    EXPECT_EQ(p->data, wmf);
    EXPECT_FALSE(p->image().isNull()); // something to see in its place
    EXPECT_EQ(info.displaySize, QSize(96, 48));

    // Out in RTF as the same metafile, and through the note stream.
    const QByteArray out = writeRtf(&doc);
    EXPECT_TRUE(out.contains("\\wmetafile8"));
    QTextDocument again;
    ASSERT_TRUE(readRtf(&again, out));
    const Picture* p2 = onlyPicture(again, &info);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->data, wmf);
    EXPECT_EQ(info.displaySize, QSize(96, 48));
    // The note stream must carry the placeholder flag as well as the bytes, so that the picture is
    // still known as one that cannot be drawn.
    QTextDocument fromStream;
    ASSERT_TRUE(readNoteStream(&fromStream, writeNoteStream(&doc)));
    const Picture* p3 = onlyPicture(fromStream);
    ASSERT_NE(p3, nullptr);
    EXPECT_TRUE(p3->placeholder);
    EXPECT_EQ(p3->data, wmf);

    // Bytes that are no picture at all are still refused.
    EXPECT_TRUE(PictureStore::of(&doc)->add(QByteArray("not a picture"), "wmf").isEmpty());
}

// A picture whose bytes are of another kind than its keyword says is read by its bytes.
TEST(ForeignRtf, PictureKeywordNotMatchingItsBytes) {
    struct Case {
        const char* keyword;
        QByteArray data;
        QByteArray format;
        bool placeholder;
    };
    // Format and placeholder follow the data: a PNG under \wmetafile8 is an ordinary png picture,
    // while metafile bytes under \pngblip become a wmf placeholder.
    const Case cases[] = {
        {"emfblip", emptyWmf(), "wmf", true},
        {"wmetafile8", encodedPicture("PNG", {4, 4}), "png", false},
        {"emfblip", encodedPicture("JPEG", {4, 4}), "jpeg", false},
        {"pngblip", emptyWmf(), "wmf", true},
    };
    for (const Case& k : cases) {
        const QByteArray rtf = QByteArray("{\\rtf1\\ansi a{\\pict\\") + k.keyword +
                               "\\picw100\\pich100\\picwgoal600\\pichgoal300 " + k.data.toHex() + "}b\\par}";
        QTextDocument doc;
        ASSERT_TRUE(readRtf(&doc, rtf)) << k.keyword;
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\uFFFCb")) << k.keyword << ' ' << k.format.constData();
        const Picture* p = onlyPicture(doc);
        ASSERT_NE(p, nullptr) << k.keyword;
        EXPECT_EQ(p->format, k.format) << k.keyword;
        EXPECT_EQ(p->placeholder, k.placeholder) << k.keyword;
        // The stored data is byte for byte what the file held, not a new encoding of the picture.
        EXPECT_EQ(p->data, k.data) << k.keyword;
    }
}

TEST(ForeignRtf, ListsAndTrailingEmptyParagraphSurviveOurRoundTrip) {
    QTextDocument doc;
    QTextCursor c(&doc);
    insertHtml(c, QStringLiteral("<ol><li>one</li><li>two</li></ol><ul><li>dot</li></ul><p>end</p>"));
    QTextCursor endc(&doc);
    endc.movePosition(QTextCursor::End);
    // Adds the empty last paragraph, which shows as the final newline in the expected text; a
    // reader that took the last \par as a mere end mark would lose it.
    endc.insertBlock();
    QTextDocument back;
    ASSERT_TRUE(readRtf(&back, writeRtf(&doc)));
    // Compared with a literal and not with the first document's text, because Qt keeps list
    // numbers out of toPlainText while our RTF reader brings them back as text, such as "1." and a
    // tab.
    EXPECT_EQ(back.toPlainText().toStdString(), QStringLiteral("1.\tone\n2.\ttwo\n\u2022\tdot\nend\n").toStdString());
    EXPECT_EQ(back.blockCount(), doc.blockCount());
}

TEST(ForeignHtml, MalformedMarkupKeepsItsText) {
    struct Case {
        QString html;
        QString text;
    };
    // A > inside a quoted attribute does not end the tag, and a < followed by a space or a digit
    // is plain text. Comments, doctype, processing instructions and the contents of style and
    // script leave no text, and a tag cut off by the end of input is dropped while the text before
    // it stays.
    const Case cases[] = {
        {QStringLiteral("<div \"=\"\">kept</div>"), QStringLiteral("kept")},
        {QStringLiteral("<p class=\"a>b\" 'x'=1 =y>one</p><p>two"), QStringLiteral("one\ntwo")},
        {QStringLiteral("<b>a < b</b> and <3 <!-- hidden --> <!doctype x><?php no ?>c"),
         QStringLiteral("a < b and <3 c")},
        {QStringLiteral("<a href=https://example.com/x title=t>link</a></ >"), QStringLiteral("link")},
        {QStringLiteral("<style>p < q {}</style><script>if (a<b) x();</script>shown<p>cut<b"),
         QStringLiteral("shown\ncut")},
    };
    for (const Case& k : cases)
        EXPECT_EQ(htmlText(k.html).toStdString(), k.text.toStdString()) << k.html.toStdString();

    QTextDocument doc;
    QTextCursor c(&doc);
    insertHtml(c, QStringLiteral("<a href=https://example.com/x title=t>link</a>"));
    QTextCursor at(&doc);
    // Position 2 lies inside the word, so the format read is that of its second letter. The
    // unquoted address must end at the space before title.
    at.setPosition(2);
    EXPECT_TRUE(isLink(at.charFormat()));
    EXPECT_EQ(tag(at.charFormat()), QStringLiteral("https://example.com/x"));
}

namespace {

// The formats a page's style sheets give, fragment by fragment and paragraph by paragraph.
QStringList styledFormats(const QTextDocument& doc) {
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // Each arg() call searches the result of the one before it, so sample text with a mark
        // like %2 in it would be filled in by mistake; keep such marks out of the test pages.
        out << QStringLiteral("[%1] align %2 margins %3/%4 indent %5")
                   .arg(b.text())
                   .arg(int(bf.alignment()))
                   .arg(bf.topMargin())
                   .arg(bf.bottomMargin())
                   .arg(bf.textIndent());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            // A brush that is not set prints as "-", which keeps it apart from one set to black.
            out << QStringLiteral("  '%1' fg %2 bg %3 weight %4 italic %5 underline %6 size %7")
                       .arg(f.text())
                       .arg(cf.hasProperty(QTextFormat::ForegroundBrush) ? cf.foreground().color().name() : "-")
                       .arg(cf.hasProperty(QTextFormat::BackgroundBrush) ? cf.background().color().name() : "-")
                       .arg(cf.fontWeight())
                       .arg(cf.fontItalic())
                       .arg(cf.fontUnderline())
                       .arg(cf.fontPointSize());
        }
    }
    return out;
}

// Gives the format of the first character of the first match. The search ignores case and also
// matches inside words, so a short text must occur in the document first where it is meant:
// "boxed" is found before "unboxed" because its paragraph comes earlier.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text) {
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor at(found);
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

} // namespace

TEST(ForeignHtml, StyleBlocksReachTheirElementsAsQtAppliesThem) {
    // Rules by class, id, element, descendant and child, several blocks, equal weights, a media block,
    // a rule that never applies (:hover), an element's own style above the sheets, unknown properties.
    const QString sheets =
        QStringLiteral("<style type=\"text/css\">\n"
                       ".warm { color: #8b0000; font-weight: bold }\n"
                       "p.note { text-align: center; margin-top: 7px }\n"
                       "#key { font-style: italic; background-color: #f4f4f4 }\n"
                       "div.box .warm span { text-decoration: underline; color: #2e7d32 }\n"
                       "td > a { font-size: 15pt }\n"
                       "a:hover { color: red }\n"
                       "SPAN.loud, em.loud { color: #6a1b9a; display: flex; box-shadow: 0 0 1px #ccc }\n"
                       "/* comment */ @media print { .warm { color: #000000 } }\n"
                       "@media screen { .cool { color: #1a3c6e } }\n"
                       "</style><style>\n"
                       ".warm { color: #ef6c00 }\n"
                       "p { text-indent: 12px }\n"
                       "</style>");
    const QString body =
        QStringLiteral("<div class=\"box\"><p class=\"note warm\">warm note <span>boxed</span></p></div>"
                       "<p class=\"warm\">plain warm <span>unboxed</span> <b id=\"key\">keyed</b></p>"
                       "<table><tr><td><a href=\"https://example.com/\">cell link</a></td></tr></table>"
                       "<p><a href=\"https://example.com/\">outer link</a> <span class=\"loud cool\">loud</span> "
                       "<em class=\"loud\">emphasis</em> <span class=\"cool\">cool</span> "
                       "<span class=\"warm\" style=\"color: #37474f\">own colour</span></p>");
    const QString page = QStringLiteral("<html><head>") + sheets + QStringLiteral("</head><body>") + body +
                         QStringLiteral("</body></html>");

    QTextDocument ours;
    QTextCursor c(&ours);
    ASSERT_TRUE(insertHtml(c, page));
    // Qt's own import of the same page is the reference. Every paragraph and fragment is compared,
    // so a different split into fragments fails as well as a different format.
    QTextDocument qt;
    qt.setHtml(page);
    EXPECT_EQ(styledFormats(ours).join('\n').toStdString(), styledFormats(qt).join('\n').toStdString());

    // And what the rules are there for, so that a reader that drops the sheets cannot pass.
    // Qt weighs a rule by its place in its own block: at equal specificity the first blocks' first rules
    // outweigh the second block's.
    EXPECT_EQ(formatOf(ours, "plain warm").foreground().color(), QColor("#8b0000"));
    EXPECT_EQ(formatOf(ours, "plain warm").fontWeight(), QFont::Bold);
    // The underline rule needs a span inside .warm inside div.box. The second paragraph has the
    // class but not the div, so its span stays plain.
    EXPECT_TRUE(formatOf(ours, "boxed").fontUnderline());
    EXPECT_FALSE(formatOf(ours, "unboxed").fontUnderline());
    EXPECT_TRUE(formatOf(ours, "keyed").fontItalic());
    // The child selector td > a reaches the link in the table cell and not the one in the last
    // paragraph.
    EXPECT_EQ(formatOf(ours, "cell link").fontPointSize(), 15);
    EXPECT_NE(formatOf(ours, "outer link").fontPointSize(), 15);
    // This span has both classes. SPAN.loud names an element and a class and so outweighs .cool,
    // which names a class alone; the upper-case SPAN must still match.
    EXPECT_EQ(formatOf(ours, "loud").foreground().color(), QColor("#6a1b9a"));
    EXPECT_EQ(formatOf(ours, "emphasis").foreground().color(), QColor("#6a1b9a"));
    EXPECT_EQ(formatOf(ours, "cool").foreground().color(), QColor("#1a3c6e"));
    EXPECT_EQ(formatOf(ours, "own colour").foreground().color(), QColor("#37474f"));
    EXPECT_EQ(ours.find("warm note").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(ForeignHtml, StyleBlocksHiddenFromOldReadersStillApply) {
    // Browsers apply a sheet wrapped in comment markers; so do we, whether or not we read it ourselves.
    struct Case {
        const char* name;
        QString sheet;
    };
    // The extra rule in the second sheet is empty and changes no format, so both cases expect the
    // same colour whichever way the sheet is read.
    const Case cases[] = {
        {"read here", QStringLiteral("<style><!--\n.c { color: #8b0000 }\n--></style>")},
        {"left to Qt (sibling combinator)",
         QStringLiteral("<style><!--\n.c { color: #8b0000 }\nb + b { }\n--></style>")},
    };
    for (const Case& k : cases) {
        QTextDocument doc;
        QTextCursor c(&doc);
        ASSERT_TRUE(insertHtml(c, k.sheet + QStringLiteral("<p>a <span class=\"c\">coloured</span> b</p>")));
        EXPECT_EQ(formatOf(doc, "coloured").foreground().color(), QColor("#8b0000")) << k.name;
        // The comment markers and the sheet itself must not show up as text.
        EXPECT_EQ(doc.toPlainText().toStdString(), "a coloured b") << k.name;
    }
}

TEST(ForeignHtml, EmojiInLinkInListItemSurvivesEveryFormat) {
    QTextDocument doc;
    QTextCursor c(&doc);
    insertHtml(c, QStringLiteral("<ul><li><a href=\"https://example.com/\"> <i>\U0001F464</i> </a></li></ul>"));
    // The expected text is taken from the document, not written out, because HTML import collapses
    // the blanks around the emoji. The check below makes sure the emoji got in at all, or the
    // later comparisons could agree on a text without it.
    const QString text = doc.toPlainText();
    ASSERT_TRUE(text.contains(QStringLiteral("\U0001F464")));
    QTextDocument fromStream;
    ASSERT_TRUE(readNoteStream(&fromStream, writeNoteStream(&doc)));
    EXPECT_EQ(fromStream.toPlainText().toStdString(), text.toStdString());
    // The text alone would not show a lost link, italic or list, so the structure dumps are
    // compared too.
    EXPECT_EQ(dumpStructure(&fromStream).toStdString(), dumpStructure(&doc).toStdString());
    // Only the emoji is looked for here: the RTF reader brings the bullet back as text, so the
    // whole text would differ from the original.
    EXPECT_TRUE(readText(writeRtf(&doc)).contains(QStringLiteral("\U0001F464")));
}
