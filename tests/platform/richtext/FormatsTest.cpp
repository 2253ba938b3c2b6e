/*
 * Runs rich-text documents through the RTF, HTML and plain-text readers and writers and checks the
 * results. Several tests share one small document built in code, which is written out and then
 * compared with a golden file, read back, or damaged and fed to the RTF reader again. The round
 * trip is judged by a text summary that walks tables, cells and blocks recursively, so a property
 * the summary does not print is not checked there. Foreign RTF, HTML that points at pictures in
 * several places, and a zero-height picture are set up inside their own tests.
 */
#include "SampleDocument.h"

#include "platform/richtext/HtmlFormat.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RtfFormat.h"
#include "platform/richtext/TextFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace qv::rt;

namespace {

// What RTF must carry: text, character and paragraph formats, tables, pictures.
void summarizeFrame(QStringList& out, QTextFrame::iterator it);

// Two formats count as equal when these strings match. A picture returns early with its display
// size alone, which keeps font and colour properties of the picture character out of the
// comparison.
QString charSummary(const QTextCharFormat& f) {
    QStringList p;
    if (f.isImageFormat()) {
        const PictureInfo info = pictureInfo(f);
        return QStringLiteral("img %1x%2").arg(info.displaySize.width()).arg(info.displaySize.height());
    }
    if (f.fontWeight() >= QFont::Bold)
        p << QStringLiteral("b");
    if (f.fontItalic())
        p << QStringLiteral("i");
    if (f.fontUnderline())
        p << QStringLiteral("u");
    if (f.fontStrikeOut())
        p << QStringLiteral("s");
    if (f.hasProperty(QTextFormat::FontPointSize))
        p << QStringLiteral("pt%1").arg(f.fontPointSize());
    if (!f.fontFamilies().toStringList().isEmpty())
        p << f.fontFamilies().toStringList().first();
    // Colours are unpadded hex with red in the lowest byte: pure red prints as ff, as the
    // clipboard test expects.
    p << QStringLiteral("fg%1").arg(textColor(f), 0, 16) << QStringLiteral("bg%1").arg(backColor(f), 0, 16);
    if (isLink(f))
        p << QStringLiteral("link=") + f.anchorHref();
    return p.join(QLatin1Char(','));
}

// Writes one P line for the paragraph, then one indented line per run of equally formatted text.
// An empty paragraph still yields its P line, so lost or extra blank paragraphs show up. Tab stops
// are counted, without their positions or types.
void summarizeBlock(QStringList& out, const QTextBlock& b) {
    const QTextBlockFormat f = b.blockFormat();
    out << QStringLiteral("P a%1 l%2 r%3 i%4 t%5 b%6 tabs%7")
               .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
               .arg(f.leftMargin())
               .arg(f.rightMargin())
               .arg(f.textIndent())
               .arg(f.topMargin())
               .arg(f.bottomMargin())
               .arg(f.tabPositions().size());
    QString prevFmt, text;
    // Neighbouring fragments with the same summary are joined before printing, so a reader that
    // splits the text into more fragments than the source had causes no difference.
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QString s = charSummary(it.fragment().charFormat());
        if (s != prevFmt && !text.isEmpty()) {
            // The two-argument arg fills both places in one pass, so a %1 or %2 inside the
            // document text is left as it is.
            out << QStringLiteral("  [%1] %2").arg(prevFmt, text);
            text.clear();
        }
        prevFmt = s;
        text += it.fragment().text();
    }
    if (!text.isEmpty())
        out << QStringLiteral("  [%1] %2").arg(prevFmt, text);
}

void summarizeFrame(QStringList& out, QTextFrame::iterator it) {
    for (; !it.atEnd(); ++it) {
        // currentFrame() is null while the iterator stands on a plain block. A frame that is not a
        // table is skipped with its contents.
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
            out << QStringLiteral("T %1x%2").arg(t->rows()).arg(t->columns());
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    // For a position covered by a merged cell, cellAt returns the covering cell,
                    // which reports its top left corner. With 0,0 spanning two columns, position
                    // 0,1 reports column 0 and is skipped, so a merged cell is printed once.
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    out << QStringLiteral(" C %1,%2 %3x%4 bg%5 v%6")
                               .arg(r)
                               .arg(c)
                               .arg(cell.rowSpan())
                               .arg(cell.columnSpan())
                               .arg(backColor(cell.format()), 0, 16)
                               .arg(int(cell.format().verticalAlignment()));
                    summarizeFrame(out, cell.begin());
                }
        } else if (!it.currentFrame()) {
            summarizeBlock(out, it.currentBlock());
        }
    }
}

QString summary(const QTextDocument* doc) {
    QStringList out;
    summarizeFrame(out, doc->rootFrame()->begin());
    return out.join(QLatin1Char('\n'));
}

// A small fixed document for the golden files and the RTF round trip.
void buildSmallDocument(QTextDocument* doc) {
    QTextCursor c(doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(14);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setBottomMargin(8);
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("Weekly notes"), bold);
    QTextBlockFormat body;
    body.setLeftMargin(20);
    body.setRightMargin(10);
    body.setTextIndent(12);
    body.setTopMargin(4);
    body.setTabPositions({QTextOption::Tab(100, QTextOption::LeftTab), QTextOption::Tab(200, QTextOption::RightTab)});
    c.insertBlock(body);
    c.insertText(QStringLiteral("Plain, "), plain);
    QTextCharFormat mixed = plain;
    mixed.setFontItalic(true);
    mixed.setFontUnderline(true);
    setTextColor(mixed, qv::rgbColor(192, 0, 0));
    setBackColor(mixed, qv::rgbColor(255, 255, 0));
    c.insertText(QStringLiteral("red italic"), mixed);
    QTextCharFormat struck = plain;
    struck.setFontStrikeOut(true);
    c.insertText(QStringLiteral(" gone\tcaf\u00e9 \u0436\u0443\u043a "), struck);
    // A cursor takes its current format from the character before it, here struck-out text; this
    // resets it before the link goes in.
    c.setCharFormat(plain);
    insertLink(c, QStringLiteral("site"), QStringLiteral("https://example.org/x?a=1&b=2"));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    c.insertText(QStringLiteral("Picture: "), plain);
    // Shown at twice its pixel size, so the round trip has to keep the display size apart from the
    // picture's own 16 x 8. The second picture uses another encoding and its natural size.
    insertPicture(c, encodedPicture("PNG", {16, 8}), {32, 16});
    insertPicture(c, encodedPicture("JPEG", {10, 10}, Qt::green), {10, 10});
    c.insertBlock(QTextBlockFormat());
    QTextTable* t = insertTable(c, 3, 3);
    // Row 0 merges columns 0 and 1, and column 2 merges rows 1 and 2. That turns nine positions
    // into seven cells, and put() below fills each of them at its top left position.
    t->mergeCells(0, 0, 1, 2);
    t->mergeCells(1, 2, 2, 1);
    auto put = [&](int r, int col, const QString& s) {
        QTextCursor cc = t->cellAt(r, col).firstCursorPosition();
        cc.insertText(s, plain);
    };
    put(0, 0, QStringLiteral("wide"));
    put(0, 2, QStringLiteral("c"));
    put(1, 0, QStringLiteral("d"));
    put(1, 1, QStringLiteral("e"));
    put(1, 2, QStringLiteral("tall"));
    put(2, 0, QStringLiteral("g"));
    put(2, 1, QStringLiteral("h"));
    QTextCursor cc = t->cellAt(1, 0).firstCursorPosition();
    setSelectedCellsColor(cc, qv::rgbColor(0, 200, 255));
    setCellVerticalAlignment(t, 1, 2, Qt::AlignVCenter);
    // Qt keeps a block after a table, so the end of the document lies outside the last cell.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("After the table."), plain);
}

QString dataPath(const QString& name) {
    return QStringLiteral(QV_RICHTEXT_TEST_DATA "/") + name;
}

// Golden files are compared byte for byte; QV_UPDATE_GOLDEN=1 rewrites them.
void expectGolden(const QString& name, const QByteArray& actual) {
    const QString path = dataPath(name);
    // The variable counts as soon as it is set, whatever its value. Nothing is compared in this
    // mode, so changed output does not fail the test.
    if (qEnvironmentVariableIsSet("QV_UPDATE_GOLDEN")) {
        QFile f(path);
        // An ASSERT in a helper returns from the helper alone; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual);
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(f.readAll().toStdString(), actual.toStdString()) << name.toStdString();
}

} // namespace

TEST(Rtf, RoundTripKeepsTextFormatsTablesAndPictures) {
    QTextDocument doc;
    buildSmallDocument(&doc);
    QTextDocument back;
    QString error;
    ASSERT_TRUE(readRtf(&back, writeRtf(&doc), &error)) << error.toStdString();
    EXPECT_EQ(summary(&doc).toStdString(), summary(&back).toStdString());
    // Pictures come back with their own bytes.
    const PictureStore* a = PictureStore::find(&doc);
    const PictureStore* b = PictureStore::find(&back);
    ASSERT_NE(b, nullptr);
    // The ids are not compared, just the stored bytes, in the order in which ids() lists them.
    QList<QByteArray> from, to;
    for (const QString& id : a->ids())
        from << a->get(id)->data;
    for (const QString& id : b->ids())
        to << b->get(id)->data;
    EXPECT_EQ(from, to);
}

TEST(Rtf, GoldenFile) {
    QTextDocument doc;
    buildSmallDocument(&doc);
    expectGolden(QStringLiteral("small.rtf"), writeRtf(&doc));
}

TEST(Html, GoldenFileAndPicturesFolder) {
    QTemporaryDir dir;
    QTextDocument doc;
    buildSmallDocument(&doc);
    const QString path = dir.filePath(QStringLiteral("Report.htm"));
    QString error;
    ASSERT_TRUE(writeHtmlFile(&doc, path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    expectGolden(QStringLiteral("small.htm"), f.readAll());
    const QDir images(dir.filePath(QStringLiteral("Report.images")));
    ASSERT_TRUE(images.exists());
    EXPECT_EQ(images.entryList(QDir::Files), (QStringList{QStringLiteral("img1.png"), QStringLiteral("img2.jpg")}));
}

TEST(Html, ReadingNeverFetchesAndTakesLocalPicturesOnlyFromItsFolder) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("page.images"));
    QFile pic(dir.filePath(QStringLiteral("page.images/a.png")));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write(encodedPicture("PNG", {12, 6}));
    pic.close();
    // A real picture outside the page's folder: when it is absent from the result, that is because
    // it was refused, not because the file did not exist.
    QTemporaryDir outside;
    QFile secret(outside.filePath(QStringLiteral("b.png")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(encodedPicture("PNG", {7, 7}));
    secret.close();
    // Four pictures: one over HTTP, one in the page's own folder, one by file URL and one through
    // a parent path, which resolves because both temporary directories are created side by side.
    // The last arg call fills %2 and %3 together, so percent signs in the file URL are not taken
    // for place markers.
    const QString html =
        QStringLiteral("<p>Hi <b>there</b> <a href=\"https://example.org/a b&#13;&#10;\">link</a>"
                       "<img src=\"http://127.0.0.1:%1/x.png\">"
                       "<img src=\"page.images/a.png\" width=\"24\">"
                       "<img src=\"%2\">"
                       "<img src=\"../%3/b.png\"></p>")
            .arg(server.serverPort())
            .arg(QUrl::fromLocalFile(secret.fileName()).toString(), QFileInfo(outside.path()).fileName());
    QTextDocument doc;
    QTextCursor c(&doc);
    ASSERT_TRUE(insertHtml(c, html, dir.path()));
    EXPECT_FALSE(server.waitForNewConnection(200));
    EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("Hi there link")));
    QTextCursor lc(&doc);
    // The link text covers characters 9 to 12 of "Hi there link". A cursor reports the format of
    // the character before it, so position 11 looks at character 10.
    lc.setPosition(11);
    EXPECT_TRUE(isLink(lc.charFormat()));
    EXPECT_EQ(tag(lc.charFormat()), QStringLiteral("https://example.org/a b"));
    const QList<int> pos = picturePositions(&doc);
    ASSERT_EQ(pos.size(), 1); // only the picture inside the page's own folder
    QTextCursor pc(&doc);
    // One past the picture, again because charFormat() describes the preceding character. The 12 x
    // 6 picture is given width 24 alone, so its height follows as 6 * 24 / 12 = 12.
    pc.setPosition(pos[0] + 1);
    EXPECT_EQ(pictureInfo(pc.charFormat()).displaySize, QSize(24, 12));
}

TEST(Rtf, ReadsWhatWordProcessorsPutOnTheClipboard) {
    // Shaped like a word processor's clipboard RTF: code pages, \u, styles, fields, a table, a picture.
    const QByteArray png = encodedPicture("PNG", {4, 4}).toHex();
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset204 "
        "Times New Roman{\\*\\falt Times};}}\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
        "{\\stylesheet{\\s0 Normal;}}{\\info{\\title x}}{\\*\\generator Writer}\n"
        "\\pard\\qc\\sa120\\f0\\fs28\\b Caf\\'e9 \\i0\\b0\\cf1 red\\cf0  {\\f1 \\'e6\\'f3\\'ea} \\u8364?\\par\n"
        "\\pard{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/p\"}}{\\fldrslt{\\ul\\cf2 here}}}\\par\n"
        "\\trowd\\clcbpat1\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row\n"
        "\\trowd\\cellx1000\\cellx2000\\pard\\intbl C\\cell D\\cell\\row\n"
        "\\pard{\\*\\shppict{\\pict\\pngblip\\picwgoal600\\pichgoal600 " +
        png + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}\\par}";
    QTextDocument doc;
    QString error;
    ASSERT_TRUE(readRtf(&doc, rtf, &error)) << error.toStdString();
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Caf\u00e9 red \u0436\u0443\u043a \u20ac"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Normal")));
    EXPECT_FALSE(text.contains(QStringLiteral("Writer")));
    QTextBlock first = doc.begin();
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // RTF gives font sizes in half points, so \fs28 is 14.
    EXPECT_EQ(first.begin().fragment().charFormat().fontPointSize(), 14);
    const QString s = summary(&doc);
    EXPECT_TRUE(s.contains(QStringLiteral("link=https://example.org/p"))) << s.toStdString();
    // Each stretch from \trowd to \row is one row, and two in succession with two cells apiece
    // join into one table. The shading stands before the first \cellx and so belongs to the first
    // cell.
    EXPECT_TRUE(s.contains(QStringLiteral("T 2x2"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QStringLiteral("C 0,0 1x1 bgff"))) << s.toStdString();
    const QList<int> pos = picturePositions(&doc);
    ASSERT_EQ(pos.size(), 1); // the metafile fallback is not read
    QTextCursor pc(&doc);
    pc.setPosition(pos[0] + 1);
    // The goal size is in twips, 1440 to the inch; at 96 pixels to the inch, 600 / 1440 * 96 = 40.
    // The picture's own 4 x 4 pixels do not decide it.
    EXPECT_EQ(pictureInfo(pc.charFormat()).displaySize, QSize(40, 40));
}

// What the reader gave back from damaged input: a failure says why; a document lays out and its
// RTF reads again.
void expectReadOrReasoned(const QByteArray& input, int* accepted = nullptr) {
    QTextDocument d;
    QString error;
    if (!readRtf(&d, input, &error)) {
        EXPECT_FALSE(error.isEmpty()) << input.left(80).toStdString();
        return;
    }
    if (accepted)
        ++*accepted;
    d.setTextWidth(300);
    EXPECT_GT(d.documentLayout()->documentSize().height(), 0) << input.left(80).toStdString();
    QTextDocument again;
    QString againError;
    // Writing and reading once more shows that the writer can also cope with the document the
    // reader accepted.
    EXPECT_TRUE(readRtf(&again, writeRtf(&d), &againError)) << againError.toStdString();
}

TEST(Rtf, ForeignOrBrokenInputNeverCrashes) {
    QTextDocument doc;
    buildSmallDocument(&doc);
    const QByteArray good = writeRtf(&doc);
    // Besides input that is not RTF, these cover an unclosed group, surplus closing braces, 501
    // nested groups, and a number too large for 32 bits next to bad hex digits and a \bin length
    // beyond the end. The last two cut good output short.
    const QByteArray cases[] = {"",
                                "plain text",
                                "{\\rtf1",
                                "{\\rtf1}}}}}",
                                QByteArray(500, '{').prepend("{\\rtf1"),
                                "{\\rtf1\\u-99999999999\\'zz\\bin999999 x}",
                                good.left(good.size() / 3),
                                good.left(good.size() * 2 / 3)};
    for (const QByteArray& k : cases)
        expectReadOrReasoned(k);
    QTextDocument d;
    // These two have to be refused; the helper above would also be content with a successful read.
    EXPECT_FALSE(readRtf(&d, "plain text"));
    EXPECT_FALSE(readRtf(&d, ""));
}

TEST(Text, UnicodeWithBomAndWrappedAt80) {
    QTextDocument doc;
    const QString longLine = QString(QStringLiteral("word ")).repeated(30).trimmed();
    doc.setPlainText(QStringLiteral("\u0436\u0443\u043a\n") + longLine);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.txt"));
    ASSERT_TRUE(writeTextFile(&doc, path, TextEncoding::Utf16LE, 80));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(quint8(bytes[0]), 0xFF);
    EXPECT_EQ(quint8(bytes[1]), 0xFE);
    // decodeText is given no encoding. The byte order mark must not survive as a first character,
    // which the startsWith check below would catch.
    const QString back = decodeText(bytes);
    for (const QString& line : back.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 80);
    EXPECT_TRUE(back.startsWith(QStringLiteral("\u0436\u0443\u043a\nword word")));
    QString expected = QStringLiteral("\u0436\u0443\u043a") + longLine;
    // Line breaks and spaces are taken out of both sides, so it does not matter where lines were
    // broken or whether the space at a break was kept. Other characters must all be there, in
    // order.
    EXPECT_EQ(QString(back).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), expected.remove(QLatin1Char(' ')));
    // A word longer than the line is cut at the limit.
    EXPECT_EQ(wrapLines(QString(100, QLatin1Char('x')), 80),
              QString(80, QLatin1Char('x')) + QLatin1Char('\n') + QString(20, QLatin1Char('x')));
}

TEST(Text, TablesGoOutAsTabbedRows) {
    QTextDocument doc;
    buildSmallDocument(&doc);
    const QString text = plainText(&doc);
    // The cell spanning two columns gives one field, so a single tab separates it from the next
    // cell.
    EXPECT_TRUE(text.contains(QStringLiteral("wide\tc\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("d\te\ttall\n")));
    EXPECT_FALSE(text.contains(QChar::ObjectReplacementCharacter));
}

// Bounded random damage to RTF: whatever comes back is a usable document.
TEST(Rtf, SurvivesRandomMutation) {
    QTextDocument doc;
    buildSmallDocument(&doc);
    const QByteArray good = writeRtf(&doc);
    // A fixed seed repeats the same damage on each run, as long as the writer's output and the
    // order of the draws stay the same.
    QRandomGenerator rng(7);
    int accepted = 0;
    static const char tokens[][12] = {"{",         "}",       "\\",      "\\cell ", "\\row ", "\\trowd ", "\\cellx-5 ",
                                      "\\clvmrg ", "\\pict ", "\\bin9 ", "\\u-1 ",  "\\'",    "\\*",      "\\fldinst "};
    for (int round = 0; round < 400; ++round) {
        QByteArray m = good;
        // The bound is drawn again before each pass, so a round makes at least one and at most
        // four edits.
        for (int e = 0; e < 1 + int(rng.bounded(4)); ++e) {
            const int pos = int(rng.bounded(quint32(m.size())));
            if (rng.bounded(2))
                m.insert(pos, tokens[rng.bounded(quint32(std::size(tokens)))]);
            else
                m.remove(pos, int(rng.bounded(40)));
        }
        expectReadOrReasoned(m, &accepted);
    }
    // Both ways through the reader were taken.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 400);
}

TEST(Pictures, ZeroHeightNeverEntersADocument) {
    // A BMP header that claims 4 x 0 pixels.
    QByteArray bmp = QByteArray::fromHex("424d3a00000000000000360000002800000004000000000000000100180000000000"
                                         "04000000130b0000130b00000000000000000000");
    bmp.append(4, '\0');
    QTextDocument doc;
    QTextCursor c(&doc);
    EXPECT_FALSE(insertPicture(c, bmp));
    EXPECT_TRUE(picturePositions(&doc).isEmpty());
    ASSERT_TRUE(insertPicture(c, encodedPicture("PNG", {10, 5})));
    EXPECT_FALSE(setPictureDisplaySize(&doc, 0, QSize(10, 0)));
    // HTML that asks for height 0 gets the picture's proportions instead.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("p.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encodedPicture("PNG", {10, 5}));
    f.close();
    QTextDocument html;
    QTextCursor hc(&html);
    ASSERT_TRUE(insertHtml(hc, QStringLiteral("<img src=\"p.png\" width=\"20\" height=\"0\">"), dir.path()));
    const QList<int> pos = picturePositions(&html);
    ASSERT_EQ(pos.size(), 1);
    QTextCursor pc(&html);
    pc.setPosition(pos[0] + 1);
    // The requested height of 0 is replaced by one worked out from the 10 x 5 picture: 5 * 20 / 10
    // = 10.
    EXPECT_EQ(pictureInfo(pc.charFormat()).displaySize, QSize(20, 10));
}
