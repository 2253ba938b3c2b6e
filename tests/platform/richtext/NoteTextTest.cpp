// The text-only reader against the full reader: same paragraphs for every kind of note, same refusals
// for damaged streams.
#include "SampleDocument.h"

#include "platform/richtext/NoteStream.h"
#include "platform/richtext/NoteText.h"
#include "platform/richtext/RichText.h"

#include <QPen>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace qv::rt;

namespace {

// The block texts of the document the full reader builds, or nothing when it refuses the stream.
std::optional<QStringList> fullParagraphs(const QByteArray& stream) {
    QTextDocument doc;
    if (!readNoteStream(&doc, stream))
        return std::nullopt;
    QStringList out;
    // Walks the blocks in document order, which passes through table cells too, so a cell
    // contributes its paragraphs where the table stands.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// Also checks the terms of a refusal: an error text is given and no text remains from an earlier
// read, which matters because the callers reuse one reader for many streams.
std::optional<QStringList> fastParagraphs(NoteTextReader& reader, const QByteArray& stream) {
    QString error;
    if (!reader.read(stream, &error)) {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(reader.text().isEmpty());
        return std::nullopt;
    }
    // Empty parts are kept, so empty paragraphs count, and an empty text gives one empty
    // paragraph, as an empty document has one block.
    return reader.text().toString().split(QChar::ParagraphSeparator);
}

// Gives both outcomes a readable form for comparison. A note with one empty paragraph shows as
// "[]", which cannot be confused with "refused".
QString show(const std::optional<QStringList>& p) {
    return p ? QLatin1Char('[') + p->join(QStringLiteral("|")) + QLatin1Char(']') : QStringLiteral("refused");
}

void fillCell(QTextTable* t, int r, int c, const QString& text) {
    t->cellAt(r, c).firstCursorPosition().insertText(text);
}

// A small stream written byte by byte, for layouts our writer never produces.
struct StreamBytes {
    // The length is given because the literal contains zero bytes, at the first of which it would
    // otherwise end. The 1 at byte 6, after the six letters, is the one that the version tests
    // change.
    QByteArray b = QByteArray("QVNOTE\x01\x00\x00\x00", 10);
    StreamBytes& u8(int v) {
        b.append(char(v));
        return *this;
    }
    // Low byte first: 3 is written as 03 00 00 00.
    StreamBytes& u32(quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    StreamBytes& format(int type, quint32 objectType = 0) { return u8(type).u32(objectType).u32(0); }
    // Writes a paragraph with a single run: the run's character format, its length and its text.
    // The length counts UTF-8 bytes, not characters.
    StreamBytes& paragraph(const QByteArray& utf8) {
        u8(1).format(QTextFormat::BlockFormat).format(QTextFormat::CharFormat).u32(0).u32(1);
        format(QTextFormat::CharFormat).u32(quint32(utf8.size()));
        b.append(utf8);
        return *this;
    }
    // Writes only the head of a cell: row, column, the rows and columns it spans, and its format.
    // The caller adds the paragraphs and ends the cell with u8(0).
    StreamBytes& cell(int r, int c, int rs = 1, int cs = 1) {
        return u32(r).u32(c).u32(rs).u32(cs).format(QTextFormat::CharFormat, QTextFormat::TableCellObject);
    }
};

} // namespace

// Writes each note once and gives the same bytes to both readers. The full reader's blocks are the
// expected answer, so the cases need no lists of paragraphs kept by hand.
TEST(NoteText, GivesTheParagraphsOfTheFullReader) {
    struct Case {
        const char* name;
        std::function<void(QTextDocument*, QTextCursor&)> build;
    };
    const Case cases[] = {
        {"empty", [](QTextDocument*, QTextCursor&) {}},
        {"plain", [](QTextDocument* d, QTextCursor&) { d->setPlainText("one\ntwo\n\nfour"); }},
        {"styled runs",
         [](QTextDocument*, QTextCursor& c) {
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             QTextCharFormat tagged;
             setTag(tagged, QStringLiteral("{Title}"));
             c.insertText("plain ");
             c.insertText("bold", bold);
             c.insertText(" tag", tagged);
             c.insertBlock();
             c.insertText("second", bold);
         }},
        {"link and check boxes",
         [](QTextDocument*, QTextCursor& c) {
             c.insertText("see ");
             insertLink(c, "the site", "https://example.org/x");
             c.insertBlock();
             insertCheckBox(c, true);
             c.insertText(" done ");
             insertCheckBox(c, false);
         }},
        {"pictures and a line",
         [](QTextDocument* d, QTextCursor& c) {
             // The background's picture is stored with the note but is not a character in it, so
             // it must add nothing to the text.
             setDocumentBackground(d, {qv::rgbColor(250, 250, 240),
                                       PictureStore::of(d)->add(encodedPicture("PNG", {8, 8})),
                                       BackgroundStyle::Tiled});
             c.insertText("before ");
             insertPicture(c, encodedPicture("PNG"), {80, 40}, PictureAlign::Middle, "pic");
             insertPicture(c, encodedPicture("JPEG", {30, 30}), {}, PictureAlign::RightFloat);
             c.insertText(" after");
             c.insertBlock();
             insertHorizontalLine(c, qv::rgbColor(255, 0, 0), 3);
         }},
        {"lists",
         [](QTextDocument*, QTextCursor& c) {
             c.insertText("intro");
             c.insertBlock();
             c.insertList(QTextListFormat::ListDisc);
             c.insertText("first");
             c.insertBlock();
             c.insertText("second");
             // The plain block format leaves the bullet list, so that the numbered one starts as a
             // list of its own.
             c.insertBlock(QTextBlockFormat());
             c.insertList(QTextListFormat::ListDecimal);
             c.insertText("numbered");
         }},
        {"unicode",
         [](QTextDocument*, QTextCursor& c) {
             // The leading U+FEFF must stay in the text and not be taken for a byte order mark.
             // The literal is split before the "e" because a hex escape takes in all the hex
             // digits that follow, and "e" is one.
             c.insertText(QChar(0xFEFF) + QString::fromUtf8("BOM first, Gr\xC3\xBC\xC3\x9F" "e, \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"));
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             // A format change right inside a surrogate pair.
             const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
             // Half a surrogate pair has no valid UTF-8 form of its own. The case asks only that
             // both readers give the same text for what the writer makes of it.
             c.insertText(QStringLiteral("x") + emoji.at(0));
             c.insertText(QString(emoji.at(1)) + QStringLiteral("y"), bold);
             c.insertBlock();
             // The no-break space and the line separator U+2028 belong to the paragraph's text;
             // the separator must not split it in two.
             c.insertText(QString::fromUtf8("e\xCC\x81 \xC2\xA0nbsp\t tab \xE2\x80\xA8 line"));
         }},
        {"table between paragraphs",
         [](QTextDocument*, QTextCursor& c) {
             c.insertText("above");
             // Two of the four cells stay empty and still have one empty paragraph each, which the
             // text reader has to report.
             QTextTable* t = insertTable(c, 2, 2);
             fillCell(t, 0, 0, "a");
             fillCell(t, 1, 1, "d");
             c.movePosition(QTextCursor::End);
             c.insertText("below");
         }},
        {"table first and last",
         [](QTextDocument*, QTextCursor& c) {
             QTextTable* t = insertTable(c, 1, 2);
             fillCell(t, 0, 1, "right");
         }},
        {"tables back to back",
         [](QTextDocument*, QTextCursor& c) {
             fillCell(insertTable(c, 1, 1), 0, 0, "first");
             c.movePosition(QTextCursor::End);
             fillCell(insertTable(c, 1, 1), 0, 0, "second");
         }},
        {"merged and nested cells",
         [](QTextDocument*, QTextCursor& c) {
             QTextTable* t = insertTable(c, 3, 3);
             // The first merge spans two columns and the second two rows. Each swallows one cell,
             // so 7 of the 9 remain, and the swallowed ones must not add paragraphs.
             t->mergeCells(0, 0, 1, 2);
             t->mergeCells(1, 2, 2, 1);
             fillCell(t, 0, 0, "merged");
             fillCell(t, 1, 2, "tall");
             // This cell holds two paragraphs and then a table, whose first cell holds another
             // table, so tables are nested three deep.
             QTextCursor cc = t->cellAt(2, 0).firstCursorPosition();
             cc.insertText("outer");
             cc.insertBlock();
             cc.insertText("second line");
             QTextTable* inner = insertTable(cc, 2, 2);
             fillCell(inner, 1, 1, "inner");
             QTextCursor deep = inner->cellAt(0, 0).firstCursorPosition();
             fillCell(insertTable(deep, 1, 1), 0, 0, "deepest");
         }},
        {"every feature", [](QTextDocument* d, QTextCursor&) { buildSampleDocument(d); }},
    };
    NoteTextReader reader; // one reader for all, as the search uses it
    for (const Case& k : cases) {
        QTextDocument doc;
        QTextCursor c(&doc);
        k.build(&doc, c);
        const QByteArray stream = writeNoteStream(&doc);
        const std::optional<QStringList> full = fullParagraphs(stream);
        ASSERT_TRUE(full) << k.name;
        const std::optional<QStringList> fast = fastParagraphs(reader, stream);
        EXPECT_EQ(show(fast).toStdString(), show(full).toStdString()) << k.name;
        // And the note's plain text is those paragraphs line by line.
        QTextDocument back;
        readNoteStream(&back, stream);
        // The reader still holds the text of this stream from the call above. The replacements are
        // those that toPlainText() makes itself, so that both sides are in the same form.
        EXPECT_EQ(reader.text().toString().replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
                      .replace(QChar::LineSeparator, QLatin1Char('\n'))
                      .replace(QChar::Nbsp, QLatin1Char(' '))
                      .toStdString(),
                  back.toPlainText().toStdString())
            << k.name;
    }
}

// Cells listed out of grid order: the document holds them in grid order all the same.
TEST(NoteText, PutsCellsInGridOrderWhateverTheStreamOrder) {
    StreamBytes s;
    s.u32(0).format(QTextFormat::FrameFormat);
    // Opens a table of two rows and two columns, with three cells to follow: the wide one in the
    // bottom row takes the place of two.
    s.u8(2).format(QTextFormat::FrameFormat).u32(2).u32(2).u32(3);
    s.cell(1, 0, 1, 2).paragraph("bottom").u8(0);
    s.cell(0, 1).paragraph("right").paragraph("right 2").u8(0);
    s.cell(0, 0).paragraph("left").u8(0);
    s.paragraph("after").u8(0);
    const std::optional<QStringList> full = fullParagraphs(s.b);
    ASSERT_TRUE(full);
    // The leading empty paragraph is not in the stream. A QTextDocument keeps a paragraph in front
    // of a table, and the text reader has to account for it.
    EXPECT_EQ(*full, (QStringList{"", "left", "right", "right 2", "bottom", "after"}));
    NoteTextReader reader;
    EXPECT_EQ(show(fastParagraphs(reader, s.b)).toStdString(), show(full).toStdString());
}

// A picture whose bytes do not decode: the full reader refuses the note, the text reader still reads
// its text (it never decodes pictures). Everything else damaged is refused by both.
TEST(NoteText, ReadsTheTextBesideADamagedPicture) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("before ");
    const QByteArray png = encodedPicture("PNG");
    insertPicture(c, png, {}, PictureAlign::Middle);
    c.insertText(" after");
    QByteArray stream = writeNoteStream(&doc);
    // Works because the stream carries the picture's bytes unchanged, so they can be found as one
    // piece.
    const qsizetype at = stream.indexOf(png);
    ASSERT_GT(at, 0);
    // Replaces 16 bytes with 16 others, so the lengths stored in the stream stay right and only
    // the picture itself is ruined, beginning with its PNG signature.
    stream.replace(at, 16, QByteArray(16, 'x'));
    EXPECT_FALSE(fullParagraphs(stream));
    NoteTextReader reader;
    // A picture counts as one object replacement character in the text, whether or not it can be
    // decoded.
    EXPECT_EQ(show(fastParagraphs(reader, stream)).toStdString(),
              (QStringLiteral("[before ") + QChar::ObjectReplacementCharacter + QStringLiteral(" after]")).toStdString());
}

namespace {

// A note with every structure and every kind of stored value but pictures, whose bytes the two
// readers treat differently.
QByteArray richNoteWithoutPictures() {
    QTextDocument doc;
    QTextCursor c(&doc);
    // These settings are stored as different types: a list of strings, a pen, a floating-point
    // number and a brush. The text reader must find its way past each of them to reach the text.
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({QStringLiteral("DejaVu Sans")});
    bold.setTextOutline(QPen(Qt::red, 0.5, Qt::DashLine));
    bold.setFontPointSize(12.5);
    bold.setBackground(QColor(255, 255, 0));
    c.insertText("Bold ", bold);
    insertLink(c, "link", "https://example.org/");
    insertCheckBox(c, true);
    QTextBlockFormat p;
    p.setTabPositions({QTextOption::Tab(50, QTextOption::LeftTab)});
    setParagraphBorder(p, {ParagraphBorderStyle::Double, 2, qv::rgbColor(0, 128, 0), Left | Bottom, QMarginsF(3, 1, 3, 4)});
    c.insertBlock(p);
    c.insertList(QTextListFormat::ListDisc);
    // One two-byte and one four-byte character, so that cuts and changed bytes in the tests below
    // also fall inside a UTF-8 sequence.
    c.insertText(QString::fromUtf8("\xC3\xBC\xF0\x9F\x98\x80 item"));
    c.insertBlock(QTextBlockFormat());
    QTextTable* t = insertTable(c, 2, 2);
    QTextTableFormat tf = t->format();
    // Column widths add a list of lengths to the stored value types.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 80), QTextLength(QTextLength::PercentageLength, 40)});
    t->setFormat(tf);
    t->mergeCells(0, 0, 1, 2);
    fillCell(t, 0, 0, "wide");
    // Cell (1, 1) lies outside the merge in row 0 and takes a nested table.
    QTextCursor cc = t->cellAt(1, 1).firstCursorPosition();
    fillCell(insertTable(cc, 1, 1), 0, 0, "nested");
    c.movePosition(QTextCursor::End);
    c.insertText("end");
    return writeNoteStream(&doc);
}

// Two refusals count as the same answer whatever their error texts say; only the paragraphs are
// compared. The description names the input when they differ.
void expectSameAnswer(NoteTextReader& reader, const QByteArray& stream, const QString& what) {
    const std::optional<QStringList> full = fullParagraphs(stream);
    const std::optional<QStringList> fast = fastParagraphs(reader, stream);
    EXPECT_EQ(show(fast).toStdString(), show(full).toStdString()) << what.toStdString();
}

} // namespace

TEST(NoteText, RefusesWhatTheFullReaderRefuses) {
    const QByteArray good = richNoteWithoutPictures();
    NoteTextReader reader;
    const std::pair<const char*, QByteArray> named[] = {
        {"empty", {}},
        {"foreign", QByteArray("{\\rtf1\\ansi hello}")},
        {"version", QByteArray(good).replace(6, 1, "\x02")},
        {"trailing", good + "x"},
    };
    for (const auto& [name, bytes] : named)
        expectSameAnswer(reader, bytes, QString::fromLatin1(name));
    // Cut anywhere, and each byte set to boundary and neighbouring values.
    for (qsizetype n = 0; n < good.size(); ++n)
        expectSameAnswer(reader, good.left(n), QStringLiteral("cut at %1").arg(n));
    // Four values for each byte: 0, 255, the next higher one with 255 wrapping to 0, and the byte
    // with its top bit flipped. From 0x7F the last two are 0x80 and 0xFF. A changed stream need
    // not be refused, since a changed letter is still text; the readers only have to agree.
    for (qsizetype i = 8; i < good.size(); ++i)
        for (const int v : {0x00, 0xFF, (quint8(good[i]) + 1) & 0xFF, quint8(good[i]) ^ 0x80}) {
            // A fresh copy for each value, so that exactly one byte is set at a time.
            QByteArray m = good;
            m[i] = char(v);
            expectSameAnswer(reader, m, QStringLiteral("byte %1 set to %2").arg(i).arg(v));
        }
    // And the reader still reads the good note after all that.
    expectSameAnswer(reader, good, QStringLiteral("good"));
}

TEST(NoteText, RandomEditsGiveTheSameAnswerAsTheFullReader) {
    const QByteArray good = richNoteWithoutPictures();
    NoteTextReader reader;
    QRandomGenerator rng(20261214);
    int accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray m = good;
        for (int e = 1 + int(rng.bounded(3)); e > 0 && m.size() > 8; --e) {
            // Leaves the first 8 bytes alone, as edits there would mostly be refused at once and
            // test little of what follows. The loop condition keeps the range above 0.
            const int pos = 8 + int(rng.bounded(quint32(m.size() - 8)));
            if (rng.bounded(2))
                m[pos] = char(rng.bounded(256));
            else // a slice repeated, as a bad copy might
                m.insert(pos, m.mid(8 + int(rng.bounded(quint32(m.size() - 8))), int(rng.bounded(40))));
        }
        // The full reader decides what is right for this round; the text reader has to give the
        // same paragraphs or refuse as well.
        const std::optional<QStringList> full = fullParagraphs(m);
        accepted += full ? 1 : 0;
        EXPECT_EQ(show(fastParagraphs(reader, m)).toStdString(), show(full).toStdString()) << "round " << round;
    }
    // Guards the test itself: if no edited stream were accepted, the rounds would only compare one
    // refusal with another, and if all were, refusals would go untested.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 1500);
}
