/*
 * Checks the binary form of a note: writeNoteStream() turns a QTextDocument into bytes and
 * readNoteStream() rebuilds a document from them. Two documents count as equal when their
 * dumpStructure() texts match, and several tests also write the result again and compare bytes.
 * Other tests feed the reader damaged, mutated or out-of-range input and expect either a usable
 * document or a refusal with an error text. The random tests use fixed seeds and pass one
 * generator by reference, so a run repeats exactly, but an added or removed draw changes whatever
 * is generated after it.
 */
#include "SampleDocument.h"

#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

using namespace qv::rt;

// Compares structure first and bytes second. The dump gives a readable difference when something
// is lost, and the byte comparison catches what the dump does not show.
TEST(NoteStream, EveryFeatureRoundTripsStructurally) {
    QTextDocument doc;
    buildSampleDocument(&doc);
    const QByteArray bytes = writeNoteStream(&doc);
    QTextDocument back;
    QString error;
    ASSERT_TRUE(readNoteStream(&back, bytes, &error)) << error.toStdString();
    EXPECT_EQ(dumpStructure(&doc).toStdString(), dumpStructure(&back).toStdString());
    EXPECT_FALSE(back.isModified());
    // Writing again gives the same bytes: nothing drifts on a second trip.
    EXPECT_EQ(writeNoteStream(&back), bytes);

    // Spot checks of what the dump compares, so a broken dump cannot hide a loss.
    const QString dump = dumpStructure(&back);
    EXPECT_TRUE(dump.contains(QStringLiteral("{Title}")));
    // The dump may end the address with a quote or go on after a space; in both forms the space
    // inside the address must have survived.
    EXPECT_TRUE(dump.contains(QStringLiteral("https://example.org/a b\"")) ||
                dump.contains(QStringLiteral("https://example.org/a b ")));
    EXPECT_TRUE(dump.contains(QStringLiteral("table 3x3")));
    EXPECT_TRUE(dump.contains(QStringLiteral("table 2x2")));
    // Merges in both directions must come back, one cell over two columns and one over two rows.
    EXPECT_TRUE(dump.contains(QStringLiteral("span 1x2")));
    EXPECT_TRUE(dump.contains(QStringLiteral("span 2x1")));
    const DocumentBackground bg = documentBackground(&back);
    EXPECT_EQ(bg.style, BackgroundStyle::BottomRight);
    // The background refers to its picture by id, and the picture need not appear in the text, so
    // the store of the new document has to be checked separately.
    ASSERT_NE(PictureStore::find(&back)->get(bg.pictureId), nullptr);
}

TEST(NoteStream, KeepsPictureBytesAndFormat) {
    QTextDocument doc;
    QTextCursor c(&doc);
    // JPEG is lossy, so decoding and encoding again on the way would change the bytes; the
    // equality below proves they pass through untouched. The pixels are 33x17 and the display size
    // 66x34, which keeps the two sizes apart.
    const QByteArray jpeg = encodedPicture("JPEG", {33, 17});
    ASSERT_TRUE(insertPicture(c, jpeg, {66, 34}, PictureAlign::AbsMiddle, QStringLiteral("n")));
    QTextDocument back;
    ASSERT_TRUE(readNoteStream(&back, writeNoteStream(&doc)));
    const QList<int> pos = picturePositions(&back);
    ASSERT_EQ(pos.size(), 1);
    QTextCursor bc(&back);
    bc.setPosition(pos[0] + 1);
    const PictureInfo info = pictureInfo(bc.charFormat());
    EXPECT_EQ(info.displaySize, QSize(66, 34));
    EXPECT_EQ(info.align, PictureAlign::AbsMiddle);
    EXPECT_EQ(info.name, QStringLiteral("n"));
    const Picture* p = PictureStore::find(&back)->get(info.id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data, jpeg);
    EXPECT_EQ(p->format, QByteArray("jpeg"));
    EXPECT_EQ(p->size, QSize(33, 17));
}

// A photo's bytes are kept once between a note and its stream: read, the pictures point into the
// stream; written by the editor, the pictures move into it. Either outlives the other unchanged.
TEST(NoteStream, PicturesShareTheStreamsBytes) {
    const QByteArray png = encodedPicture("PNG", {40, 30});
    const QByteArray jpeg = encodedPicture("JPEG", {33, 17});
    // Compares addresses, not content: a copy would have equal bytes but lie outside the stream's
    // buffer.
    auto inside = [](const QByteArray& part, const QByteArray& whole) {
        return part.constData() >= whole.constData() &&
               part.constData() + part.size() <= whole.constData() + whole.size();
    };
    // Lists the bytes in the order of ids(), which the comparisons with {png, jpeg} below expect
    // to be the order of insertion.
    auto pictures = [](const QTextDocument* d) {
        QList<QByteArray> out;
        const PictureStore* s = PictureStore::find(d);
        for (const QString& id : s->ids())
            out << s->get(id)->data;
        return out;
    };

    QTextDocument doc;
    QTextCursor c(&doc);
    // This constructor copies the bytes, so the document starts with a buffer of its own and not
    // with one shared with the local variable used for comparison.
    ASSERT_TRUE(insertPicture(c, QByteArray(png.constData(), png.size())));
    c.insertText(QStringLiteral(" and "));
    ASSERT_TRUE(insertPicture(c, QByteArray(jpeg.constData(), jpeg.size())));
    // Unlike writeNoteStream(), this call also changes the document's store, so that its pictures
    // point into the returned bytes. The bytes themselves have to be the same as from the plain
    // writer.
    QByteArray stream = writeNoteStreamSharing(&doc);
    EXPECT_EQ(stream, writeNoteStream(&doc));
    for (const QByteArray& bytes : pictures(&doc))
        EXPECT_TRUE(inside(bytes, stream));

    QTextDocument back;
    ASSERT_TRUE(readNoteStream(&back, stream));
    for (const QByteArray& bytes : pictures(&back))
        EXPECT_TRUE(inside(bytes, stream));

    // The stream gone, both documents keep their pictures whole; a change to one copies it first.
    stream = QByteArray();
    // The local handle is gone, so these reads succeed only if the pictures themselves keep the
    // stream's buffer alive.
    EXPECT_EQ(pictures(&doc), (QList<QByteArray>{png, jpeg}));
    EXPECT_EQ(pictures(&back), (QList<QByteArray>{png, jpeg}));
    QByteArray changed = pictures(&back).first();
    // Writing through operator[] detaches this array first. Without that the write would land in
    // the buffer that both documents share, and both comparisons below would fail.
    changed[0] = 'x';
    EXPECT_EQ(pictures(&doc).first(), png);
    EXPECT_EQ(pictures(&back).first(), png);
    QTextDocument again;
    // Pictures that are slices of a larger buffer must be written with their own length, not that
    // of the buffer.
    ASSERT_TRUE(readNoteStream(&again, writeNoteStream(&back)));
    EXPECT_EQ(dumpStructure(&again), dumpStructure(&doc));
}

TEST(NoteStream, WritingALongNoteLaysOutNoneOfIt) {
    // Pictures at the end, one of them twice and one in a table: each is written once.
    QTextDocument doc;
    QTextCursor c(&doc);
    // Each newline starts a new paragraph, so 400 rounds give 401 paragraphs, enough that a layout
    // done in steps does not reach the end at once.
    for (int i = 0; i < 400; ++i)
        c.insertText(QStringLiteral("Paragraph %1, long enough to wrap in a narrow note.\n").arg(i));
    const QByteArray a = encodedPicture("PNG", {8, 8}), b = encodedPicture("PNG", {9, 9});
    ASSERT_TRUE(insertPicture(c, a));
    insertTable(c, 1, 1);
    ASSERT_TRUE(insertPicture(c, b));
    // insertTable() left the cursor in the cell, where the second picture went; this takes it out
    // of the table again.
    c.movePosition(QTextCursor::End);
    // The same bytes under another name. The store must recognise them, so three placed pictures
    // make only two stored ones.
    ASSERT_TRUE(insertPicture(c, a, {}, PictureAlign::Baseline, QStringLiteral("again")));
    const QByteArray stream = writeNoteStream(&doc);

    QTextDocument note;
    // Creates the layout object before reading, so that it is attached to the document while the
    // content arrives.
    note.documentLayout();
    note.setPageSize(QSizeF(0, 0));
    ASSERT_TRUE(readNoteStream(&note, stream));
    note.setTextWidth(200); // laid out from the start, a step at a time
    // A precondition of the test: no lines in the last paragraph means that the layout has not
    // come this far. Were it already complete, the same check at the end would prove nothing.
    ASSERT_EQ(note.lastBlock().layout()->lineCount(), 0);
    EXPECT_EQ(pictureNames(&note).size(), 2);
    // Neither collecting the picture names nor writing may ask for anything that finishes the
    // layout, or opening and saving a long note would pay for laying it out in full.
    EXPECT_EQ(writeNoteStream(&note), stream);
    EXPECT_EQ(note.lastBlock().layout()->lineCount(), 0);
}

TEST(NoteStream, EmptyAndTableFirstDocumentsRoundTrip) {
    QTextDocument empty;
    QTextDocument back;
    ASSERT_TRUE(readNoteStream(&back, writeNoteStream(&empty)));
    EXPECT_EQ(dumpStructure(&empty), dumpStructure(&back));

    QTextDocument t;
    QTextCursor c(&t);
    insertTable(c, 2, 2);
    // Reads into the document already used above, so this also covers reading over earlier
    // content.
    ASSERT_TRUE(readNoteStream(&back, writeNoteStream(&t)));
    EXPECT_EQ(dumpStructure(&t).toStdString(), dumpStructure(&back).toStdString());
}

// A refusal has three parts: the result is false, the error text is filled, and the document is
// empty. The text "old" put in beforehand shows that earlier content is removed and not left
// standing.
TEST(NoteStream, ForeignAndDamagedInputIsAnError) {
    QTextDocument doc;
    buildSampleDocument(&doc);
    const QByteArray good = writeNoteStream(&doc);
    struct Case {
        const char* name;
        QByteArray data;
    };
    QByteArray badVersion = good;
    // Byte 6 follows the six letters that open the stream and belongs to the version.
    badVersion[6] = 99;
    // One byte too few and one too many are both refused, so the reader has to finish exactly at
    // the end of the data.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"foreign", QByteArray("{\\rtf1\\ansi hello}")},
        {"magic only", good.left(6)},
        {"truncated", good.left(good.size() / 2)},
        {"one byte short", good.left(good.size() - 1)},
        {"trailing", good + QByteArray("x")},
        {"version", badVersion},
    };
    for (const Case& k : cases) {
        QTextDocument d;
        d.setPlainText(QStringLiteral("old"));
        QString error;
        EXPECT_FALSE(readNoteStream(&d, k.data, &error)) << k.name;
        EXPECT_FALSE(error.isEmpty()) << k.name;
        EXPECT_TRUE(d.toPlainText().isEmpty()) << k.name;
    }
}

// Bounded random mutation of a real stream: every result is either a document or an error.
TEST(NoteStream, SurvivesRandomMutation) {
    QTextDocument doc;
    buildSampleDocument(&doc);
    const QByteArray good = writeNoteStream(&doc);
    // Seeds for the libFuzzer target.
    if (const QString seeds = qEnvironmentVariable("QV_FUZZ_SEED_DIR"); !seeds.isEmpty()) {
        QFile f(seeds + QStringLiteral("/sample.qvnote"));
        if (f.open(QIODevice::WriteOnly))
            f.write(good);
    }
    QRandomGenerator rng(20261214);
    int accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray m = good;
        // One to four edits, as bounded(4) gives 0 to 3.
        const int edits = 1 + int(rng.bounded(4));
        for (int e = 0; e < edits; ++e) {
            const int pos = int(rng.bounded(quint32(m.size())));
            switch (rng.bounded(4)) {
            case 0: // flip a byte
                m[pos] = char(rng.bounded(256));
                break;
            case 1: // boundary values where counts and lengths live
                m[pos] = char(rng.bounded(2) ? 0xFF : 0x00);
                break;
            case 2: // cut
                m.truncate(pos);
                break;
            default: // duplicate a slice
                // mid() stops at the end of the data, so a slice near the end is shorter than
                // asked. The length may also be 0, which leaves the stream as it was.
                m.insert(pos, m.mid(int(rng.bounded(quint32(m.size()))), int(rng.bounded(32))));
                break;
            }
            // Outside the switch, so this break ends the edits of this round. A cut can leave no
            // bytes at all, and the next position needs a range that is not empty.
            if (m.size() < 8)
                break;
        }
        QTextDocument d;
        QString error;
        if (readNoteStream(&d, m, &error)) {
            ++accepted;
            // Accepted documents must be usable: they lay out, and what they write reads again.
            d.setTextWidth(300);
            // Asking for the size makes Qt finish the layout, so values that break it show up
            // here.
            EXPECT_GT(d.documentLayout()->documentSize().height(), 0) << round;
            QTextDocument again;
            QString againError;
            // Only a successful read is asked for, not bytes equal to the mutated ones, because
            // the reader may have adjusted values on the way in.
            EXPECT_TRUE(readNoteStream(&again, writeNoteStream(&d), &againError))
                << round << " " << againError.toStdString();
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // Both ways through the reader were taken.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 1500);
}

// A stream written elsewhere may carry any number: out-of-range values are held to what Qt accepts
// (casting them to Qt's enums would be undefined), so the document lays out and draws.
TEST(NoteStream, HoldsValuesToQtsRanges) {
    struct Case {
        bool block; // a paragraph property, else a character one
        int key;
        QVariant stored;
        QVariant expected; // invalid: dropped
    };
    // Most numbers are clamped: weight 67109564 becomes 1000 and -5 becomes 1. The value 1 << 40
    // has only zeros in its low 32 bits, so getting 4 shows that clamping comes before narrowing
    // to int; the other order would give 0. Alignment is masked instead, keeping the AlignRight
    // bit and dropping the high ones. A string where a number belongs is dropped, not turned into
    // 0.
    const Case cases[] = {
        {false, QTextFormat::FontWeight, 67109564, 1000},
        {false, QTextFormat::FontWeight, -5, 1},
        {false, QTextFormat::FontWeight, QStringLiteral("bold"), QVariant()},
        {false, QTextFormat::FontWeight, 700, 700},
        {false, QTextFormat::TextUnderlineStyle, 999, 7},
        {false, QTextFormat::TextVerticalAlignment, -3, 0},
        {false, QTextFormat::FontCapitalization, qlonglong(1) << 40, 4},
        {false, QTextFormat::FontStretch, 1e6, 4000},
        {false, QTextFormat::FontLetterSpacing, -9e6, -1000.0},
        {true, QTextFormat::BlockIndent, 1 << 30, 100},
        {true, QTextFormat::BlockLeftMargin, 9e6, 100000.0},
        {true, QTextFormat::LineHeightType, 77, 4},
        {true, QTextFormat::BlockAlignment, int(0xFFFF0000 | Qt::AlignRight), int(Qt::AlignRight)},
        {true, BorderStyle, 40, int(ParagraphBorderStyle::ThickOutside)},
    };
    QTextDocument doc;
    QTextCursor c(&doc);
    for (const Case& k : cases) {
        // Each case gets a paragraph of its own with a single "x", and its value goes into only
        // one of the two formats.
        QTextBlockFormat bf;
        QTextCharFormat cf;
        if (k.block)
            bf.setProperty(k.key, k.stored);
        else
            cf.setProperty(k.key, k.stored);
        c.insertBlock(bf);
        c.insertText(QStringLiteral("x"), cf);
    }
    QTextListFormat lf;
    // Qt's list styles are negative, with ListUpperRoman at -8 the lowest, so -1000 has to be held
    // to that one.
    lf.setStyle(QTextListFormat::Style(-1000));
    lf.setIndent(1 << 20);
    c.insertList(lf);
    c.insertText(QStringLiteral("item"));

    QTextDocument back;
    QString error;
    ASSERT_TRUE(readNoteStream(&back, writeNoteStream(&doc), &error)) << error.toStdString();
    // insertBlock() ran before each case, so the first paragraph is empty and the cases start at
    // the second.
    QTextBlock b = back.begin().next();
    for (const Case& k : cases) {
        ASSERT_TRUE(b.isValid());
        QTextCursor at(b);
        // Steps past the "x", because charFormat() reads the character before the cursor.
        at.movePosition(QTextCursor::NextCharacter);
        const QVariant got = k.block ? b.blockFormat().property(k.key) : at.charFormat().property(k.key);
        EXPECT_EQ(got, k.expected) << std::hex << k.key << " " << k.stored.toString().toStdString();
        b = b.next();
    }
    // The loop has moved one paragraph past the last case, which is the list item.
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListUpperRoman);
    EXPECT_EQ(b.textList()->format().indent(), 100);
    back.setTextWidth(300);
    EXPECT_GT(back.documentLayout()->documentSize().height(), 0);
}

namespace {

// Random text over every kind of Unicode scalar value, weighted towards the ones that broke before:
// characters outside the BMP, U+FEFF, joiners and ZWJ sequences, combining marks, controls.
QString randomText(QRandomGenerator& rng, int maxLen) {
    static const char32_t tricky[] = {0xFEFF,  0x200D,   0x200C,  0x0301, 0x0308, 0x1F464, 0x1F468, 0x1F469,
                                      0x1F3FD, 0x10FFFD, 0x10000, 0xFFFD, 0xFFFE, 0xFFFF,  0xFDD2,  0xFDEF,
                                      0x0000,  0x0001,   0x001F,  0x0009, 0x2028, 0x00A0,  0x3000,  0xE000};
    QString s;
    // Counts code points, from 1 to maxLen. Those above 0xFFFF take two QChars, so the string can
    // be longer than maxLen. Unsuitable values are replaced by "x" and not skipped, so the result
    // is never empty.
    const int n = 1 + int(rng.bounded(maxLen));
    for (int i = 0; i < n; ++i) {
        char32_t c;
        switch (rng.bounded(4)) {
        case 0:
            c = U'a' + rng.bounded(26);
            break;
        case 1:
            c = tricky[rng.bounded(int(std::size(tricky)))];
            break;
        case 2:
            c = rng.bounded(0x10000);
            break;
        default:
            // Covers 0x10000 to 0x10FFFF, the last code point of Unicode.
            c = 0x10000 + rng.bounded(0x100000);
            break;
        }
        // What a document cannot hold as text: surrogates, its own block and frame marks, objects.
        if ((c >= 0xD800 && c <= 0xDFFF) || c == '\n' || c == '\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 ||
            c == 0xFFFC)
            c = U'x';
        // The length is passed because c may be 0, which would otherwise end the string before it
        // began.
        s += QString::fromUcs4(&c, 1);
    }
    return s;
}

// The properties are drawn independently, so runs with no formatting at all stay common: 1/2 * 2/3
// * 2/3 * 3/4, or one in six. Sizes range from 8 to 27 points.
QTextCharFormat randomFormat(QRandomGenerator& rng) {
    QTextCharFormat f;
    if (rng.bounded(2))
        f.setFontWeight(QFont::Bold);
    if (rng.bounded(3) == 0)
        f.setFontItalic(true);
    if (rng.bounded(3) == 0)
        setTextColor(f, qv::rgbColor(int(rng.bounded(256)), 0, 200));
    if (rng.bounded(4) == 0)
        f.setFontPointSize(8 + rng.bounded(20));
    return f;
}

// A run of text: plain, a link or a tagged fragment.
void insertRun(QTextCursor& c, QRandomGenerator& rng) {
    const QString text = randomText(rng, 8);
    // Half of the runs are ordinary text, a quarter are links and a quarter are tagged. Addresses
    // and tags hold random text as well, so strings stored in formats face the same characters as
    // the text itself.
    switch (rng.bounded(4)) {
    case 0:
        insertLink(c, text, QStringLiteral("https://example.com/") + randomText(rng, 6));
        break;
    case 1: {
        QTextCharFormat f = randomFormat(rng);
        setTag(f, randomText(rng, 5));
        c.insertText(text, f);
        break;
    }
    default:
        c.insertText(text, randomFormat(rng));
        break;
    }
}

// Puts one to five sections one after another: a list or a table in a quarter of the draws each,
// otherwise a paragraph of one to four runs.
void buildRandomDocument(QTextDocument* doc, QRandomGenerator& rng) {
    QTextCursor c(doc);
    const int blocks = 1 + int(rng.bounded(5));
    for (int b = 0; b < blocks; ++b) {
        if (b)
            c.insertBlock();
        switch (rng.bounded(4)) {
        case 0: { // a list of a few items
            QTextListFormat lf;
            lf.setStyle(rng.bounded(2) ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
            c.insertList(lf);
            const int items = 1 + int(rng.bounded(3));
            for (int i = 0; i < items; ++i) {
                if (i)
                    c.insertBlock();
                // Counts down to 0 inclusive, so a draw of 0 to 2 gives one to three runs and no
                // item stays empty.
                for (int r = int(rng.bounded(3)); r >= 0; --r)
                    insertRun(c, rng);
            }
            c.insertBlock();
            // A new paragraph after an item would still belong to the list; the plain format takes
            // it out, so the next section starts outside.
            c.setBlockFormat(QTextBlockFormat());
            break;
        }
        case 1: { // a table with text in every cell
            const int rows = 1 + int(rng.bounded(2)), cols = 1 + int(rng.bounded(3));
            QTextTable* t = insertTable(c, rows, cols);
            for (int r = 0; r < rows; ++r)
                for (int k = 0; k < cols; ++k) {
                    // A separate cursor for each cell. The outer one stays in the table until it
                    // is moved to the end of the document below.
                    QTextCursor cc = t->cellAt(r, k).firstCursorPosition();
                    insertRun(cc, rng);
                }
            c.movePosition(QTextCursor::End);
            break;
        }
        default:
            for (int r = int(rng.bounded(4)); r >= 0; --r)
                insertRun(c, rng);
            break;
        }
    }
}

} // namespace

// Random documents round-trip through the stream with identical text and structure.
TEST(NoteStream, RandomDocumentsRoundTripExactly) {
    QRandomGenerator rng(251214);
    for (int round = 0; round < 5000; ++round) {
        QTextDocument doc;
        buildRandomDocument(&doc, rng);
        const QByteArray bytes = writeNoteStream(&doc);
        QTextDocument back;
        QString error;
        ASSERT_TRUE(readNoteStream(&back, bytes, &error)) << round << ": " << error.toStdString();
        // toRawText() is used because toPlainText() turns no-break spaces and separators into
        // ordinary ones and would hide their loss.
        ASSERT_EQ(back.toRawText(), doc.toRawText()) << "round " << round;
        ASSERT_EQ(dumpStructure(&back).toStdString(), dumpStructure(&doc).toStdString()) << "round " << round;
        ASSERT_EQ(writeNoteStream(&back), bytes) << "round " << round;
    }
}
