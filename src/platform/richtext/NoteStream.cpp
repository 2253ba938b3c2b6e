/*
 * Stores a rich text document as a compact byte stream and builds it again. Writer walks the
 * frames, tables and blocks and appends tagged values, with pictures placed ahead of the text that
 * uses them. For reading, a Walker takes the stream through a Reader and hands what it finds to a
 * sink: DocumentSink rebuilds the document, ParagraphsSink gathers plain text and refuses the
 * rest. Errors collect in the Reader, whose ok() decides the result at the end. Writer,
 * Reader::valueOf() and Reader::skipValue() must agree byte for byte on the layout of each value.
 */
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/NoteStreamFormat.h"
#include "platform/richtext/NoteStreamReader.h"

#include "platform/richtext/RichText.h"

#include <QBrush>
#include <QHash>
#include <QPen>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>

namespace qv::rt {

namespace {

using namespace notestream;

// Asked on both sides: Writer leaves these keys out, and Reader::format() ignores them should a
// stream hold them. An object index is valid just within the document that gave it out, so a
// stored one could tie text to the wrong list or table. The object type travels in a field of its
// own ahead of the properties.
bool keepProperty(int key) {
    // Object links are rebuilt by the reader, never stored.
    return key != QTextFormat::ObjectIndex && key != QTextFormat::ObjectType;
}

// Holds stream values to the ranges Qt and our painters accept: enum properties are cast to their enum
// types (a value outside the enum is undefined behaviour), geometry beyond any screen overflows Qt's
// fixed-point layout. Returns false when the value is of no use for the key (dropped).
bool vetProperty(int key, QVariant& v) {
    constexpr double Far = 100000; // px: lengths beyond this are garbage, not layout
    // Bounds for one key, both ends included; integer says whether the value is stored back as an
    // int or a double.
    struct Range {
        bool integer;
        double lo, hi;
    };
    auto range = [](int key) -> std::optional<Range> {
        using F = QTextFormat;
        switch (key) {
        case F::LayoutDirection:
            return Range{true, 0, 2};
        case F::CssFloat:
            return Range{true, 0, 2};
        case F::BlockAlignment:
            // The bounds of flag properties double as bit masks further down: 0x1FF covers Qt's
            // horizontal and vertical alignment bits.
            return Range{true, 0, 0x1FF};
        case F::BlockTopMargin:
        case F::BlockBottomMargin:
        case F::BlockLeftMargin:
        case F::BlockRightMargin:
        case F::TextIndent:
        case F::FrameMargin:
        case F::FrameTopMargin:
        case F::FrameBottomMargin:
        case F::FrameLeftMargin:
        case F::FrameRightMargin:
        case CellBestWidth:
            return Range{false, -Far, Far};
        case F::BlockIndent:
        case F::ListIndent:
            return Range{true, 0, 100};
        case F::LineHeight:
            return Range{false, 0, Far};
        case F::LineHeightType:
            return Range{true, 0, 4};
        case F::HeadingLevel:
            return Range{true, 0, 6};
        case F::BlockQuoteLevel:
            return Range{true, 0, 100};
        case F::BlockMarker:
            return Range{true, 0, 2};
        case F::FontCapitalization:
            return Range{true, 0, 4};
        case F::FontLetterSpacing:
        case F::FontWordSpacing:
            return Range{false, -1000, 1000};
        case F::FontStyleHint:
            return Range{true, 0, 8};
        case F::FontStyleStrategy:
            return Range{true, 0, 0xFFFF};
        case F::FontHintingPreference:
            return Range{true, 0, 3};
        case F::FontLetterSpacingType:
            return Range{true, 0, 1};
        case F::FontStretch:
            return Range{true, 0, 4000};
        case F::FontSizeAdjustment:
            // A relative step from the normal size, hence the negative half.
            return Range{true, -10, 10};
        case F::FontWeight:
            return Range{true, 1, 1000};
        case F::TextVerticalAlignment:
            return Range{true, 0, 6};
        case F::TextUnderlineStyle:
            return Range{true, 0, 7};
        case F::TextSuperScriptBaseline:
        case F::TextSubScriptBaseline:
        case F::TextBaselineOffset:
            return Range{false, -1000, 1000};
        case F::ListStyle:
            // Qt numbers its built-in list styles downwards from -1 (disc) to -8 (upper roman); 0
            // is the undefined style.
            return Range{true, -8, 0};
        case F::FrameBorder:
        case F::FramePadding:
        case F::TableCellSpacing:
        case F::TableCellPadding:
        case F::TableCellTopPadding:
        case F::TableCellBottomPadding:
        case F::TableCellLeftPadding:
        case F::TableCellRightPadding:
        case F::TableCellTopBorder:
        case F::TableCellBottomBorder:
        case F::TableCellLeftBorder:
        case F::TableCellRightBorder:
        case BorderWidth:
        case BorderPadding:
        case BorderPaddingTop:
        case BorderPaddingRight:
        case BorderPaddingBottom:
        case HRuleWidth:
        case TableHSpacing:
        case TableVSpacing:
        case TableBorderHSpacing:
        case TableBorderVSpacing:
        case CellBorderWidth:
            return Range{false, 0, Far};
        case F::FrameBorderStyle:
        case F::TableCellTopBorderStyle:
        case F::TableCellBottomBorderStyle:
        case F::TableCellLeftBorderStyle:
        case F::TableCellRightBorderStyle:
            return Range{true, 0, 10};
        case F::TableHeaderRowCount:
            return Range{true, 0, 4096};
        case F::TableColumns:
            return Range{true, 0, 256};
        case F::TableCellRowSpan:
            // A span counts the cell itself, so 1 is the least; 0 would describe a cell that
            // covers nothing.
            return Range{true, 1, 4096};
        case F::TableCellColumnSpan:
            return Range{true, 1, 256};
        case F::ImageQuality:
            return Range{true, 0, 100};
        case F::PageBreakPolicy:
            return Range{true, 0, 0x11};
        case BorderStyle:
            return Range{true, 0, int(ParagraphBorderStyle::ThickOutside)};
        case BorderSides:
            return Range{true, 0, AllSides};
        case PictureVAlign:
            return Range{true, 0, int(PictureAlign::RightFloat)};
        case BackgroundPosition:
            return Range{true, int(BackgroundStyle::None), int(BackgroundStyle::BottomRight)};
        default:
            return std::nullopt;
        }
    };
    const std::optional<Range> r = range(key);
    // Keys without a range pass unchanged. Font and picture sizes are among them and are checked
    // in Reader::format().
    if (!r)
        return true;
    const int t = v.typeId();
    // A string or a list under a numeric key would convert to some number, often 0, and pass as a
    // real setting, so it is dropped instead.
    if (t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::Double && t != QMetaType::Bool)
        return false;
    // Clamped while still a double, because a 64-bit value may not fit an int. Heading level 9
    // becomes 6, and an indent of -3 becomes 0.
    const double d = std::clamp(v.toDouble(), r->lo, r->hi);
    if (r->integer) {
        int i = int(d);
        // Clamping would spoil flags: alignment 0x202 lies above 0x1FF and would become 0x1FF,
        // every bit set. The mask gives 0x002, align right, and loses just the unknown bit.
        if (key == QTextFormat::BlockAlignment || key == QTextFormat::FontStyleStrategy ||
            key == QTextFormat::PageBreakPolicy)
            i = v.toInt() & int(r->hi); // flags: keep the known bits
        // Stored as a plain int even when a bool or a 64-bit number came in, since QTextFormat's
        // int getters ignore other types.
        v = i;
    } else {
        v = d;
    }
    return true;
}

// Appends to one growing buffer. Numbers go out lowest byte first on every machine, strings and
// byte arrays carry their length in front, and nothing is aligned. The counts are written before
// their items, so a method must know how many items it will write before it writes the first.
class Writer {
public:
    QByteArray out;

    void u8(quint8 v) { out.append(char(v)); }
    void u16(quint16 v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u32(quint32 v) {
        for (int i = 0; i < 4; ++i)
            u8((v >> (8 * i)) & 0xFF);
    }
    void i64(qint64 v) {
        for (int i = 0; i < 8; ++i)
            u8((quint64(v) >> (8 * i)) & 0xFF);
    }
    // Sends the bit pattern of the double through i64(), so the value comes back exactly: 1.0 is
    // 0x3FF0000000000000 and ends in the bytes F0 3F.
    void f64(double d) {
        quint64 v;
        std::memcpy(&v, &d, 8);
        i64(qint64(v));
    }
    // Four bytes of length, then the data: "ab" gives 02 00 00 00 61 62. writeStream() relies on
    // those four bytes when it notes where a picture's data starts.
    void bytes(const QByteArray& b) {
        u32(quint32(b.size()));
        out.append(b);
    }
    void str(const QString& s) { bytes(s.toUtf8()); }
    // An invalid colour still has an rgba() value, so the first byte tells the two apart. Both
    // cases take five bytes.
    void color(const QColor& c) {
        u8(c.isValid() ? 1 : 0);
        u32(c.rgba());
    }

    // Must accept exactly the types that value() has a branch for. A type let through here but
    // unknown there would write nothing after its key was counted, and the reader would take the
    // next bytes for its value.
    bool canWrite(const QVariant& v) const {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QStringList:
        case QMetaType::QBrush:
        case QMetaType::QColor:
        case QMetaType::QByteArray:
        case QMetaType::QPen:
        case QMetaType::LongLong:
            return true;
        case QMetaType::QVariantList:
            return true;
        default:
            return v.typeId() == qMetaTypeId<QTextLength>() || v.typeId() == qMetaTypeId<QTextOption::Tab>();
        }
    }

    // Writes a tag byte and then the payload that Reader::valueOf() expects for that tag. A new
    // type needs a branch here, in canWrite(), in valueOf() and in skipValue().
    void value(const QVariant& v) {
        const int t = v.typeId();
        if (t == QMetaType::Bool) {
            u8(VBool);
            u8(v.toBool() ? 1 : 0);
        } else if (t == QMetaType::Int) {
            u8(VInt);
            u32(quint32(v.toInt()));
        } else if (t == QMetaType::LongLong) {
            u8(VLongLong);
            i64(v.toLongLong());
        } else if (t == QMetaType::Double) {
            u8(VDouble);
            f64(v.toDouble());
        } else if (t == QMetaType::QString) {
            u8(VString);
            str(v.toString());
        } else if (t == QMetaType::QStringList) {
            u8(VStringList);
            const QStringList l = v.toStringList();
            u32(quint32(l.size()));
            for (const QString& s : l)
                str(s);
        } else if (t == QMetaType::QBrush) {
            const QBrush b = v.value<QBrush>();
            u8(VBrush);
            // Of a brush just "none or some" and the colour are kept, so a pattern comes back as a
            // solid fill in its colour.
            u8(quint8(b.style() == Qt::NoBrush ? 0 : 1));
            color(b.color());
        } else if (t == QMetaType::QColor) {
            u8(VColor);
            color(v.value<QColor>());
        } else if (t == QMetaType::QByteArray) {
            u8(VBytes);
            bytes(v.toByteArray());
        } else if (t == QMetaType::QPen) {
            const QPen p = v.value<QPen>();
            u8(VPen);
            u8(quint8(p.style()));
            f64(p.widthF());
            color(p.color());
        } else if (t == qMetaTypeId<QTextLength>()) {
            const QTextLength l = v.value<QTextLength>();
            u8(VLength);
            u8(quint8(l.type()));
            // The raw number means pixels or per cent depending on the type byte before it, so it
            // is not converted.
            f64(l.rawValue());
        } else if (t == qMetaTypeId<QTextOption::Tab>()) {
            const QTextOption::Tab tab = v.value<QTextOption::Tab>();
            u8(VTab);
            f64(tab.position);
            u8(quint8(tab.type));
            u16(tab.delimiter.unicode());
        } else if (t == QMetaType::QVariantList) {
            QVariantList l = v.toList();
            // Lists inside lists are taken out before the count is written, so the count matches
            // what follows: [1, [2], 3] is written as two elements. The extra type test is needed
            // because canWrite() accepts lists.
            l.removeIf([this](const QVariant& e) { return !canWrite(e) || e.typeId() == QMetaType::QVariantList; });
            u8(VList);
            u32(quint32(l.size()));
            for (const QVariant& e : l)
                value(e);
        }
    }

    // Gathers the keys first, because their number precedes them. They come from a QMap and so in
    // ascending order, which gives equal formats equal bytes. With blockChar the object type is
    // written as 0: in a cell's first paragraph this format may carry the cell's type, which does
    // not belong to the paragraph.
    void format(const QTextFormat& f, bool blockChar = false) {
        const QMap<int, QVariant> props = f.properties();
        QList<int> keys;
        for (auto it = props.constBegin(); it != props.constEnd(); ++it)
            if (keepProperty(it.key()) && canWrite(it.value()))
                keys << it.key();
        u8(quint8(f.type()));
        u32(blockChar ? 0u : quint32(f.objectType()));
        u32(quint32(keys.size()));
        for (int k : keys) {
            u32(quint32(k));
            value(props.value(k));
        }
    }

    // Numbers the lists from 1 in the order they are first met; 0 in the stream means "no list".
    QHash<const QTextList*, quint32> lists;

    void block(const QTextBlock& b) {
        u8(IBlock);
        format(b.blockFormat());
        format(b.charFormat(), true);
        if (QTextList* l = b.textList()) {
            // The first paragraph of a list writes the id and the list's format, later ones the id
            // alone. The reader can therefore take a list only after its format has passed, and
            // paragraphs must stay in document order.
            auto it = lists.constFind(l);
            if (it == lists.constEnd()) {
                const quint32 id = quint32(lists.size() + 1);
                lists.insert(l, id);
                u32(id);
                format(l->format());
            } else {
                u32(it.value());
            }
        } else {
            u32(0);
        }
        // A format change between the halves of a surrogate pair would leave each half alone, and UTF-8
        // cannot carry that: the pair goes whole into the later fragment.
        QList<std::pair<QTextCharFormat, QString>> runs;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            QString text = fr.text();
            const QTextCharFormat f = fr.charFormat();
            // Example: "a" plus a high half, followed by a low half plus "b", becomes "a" and then
            // the whole pair plus "b". back() is valid because fragments hold text and a run
            // emptied by the move is removed. Objects are left out, as their runs must consist of
            // object characters.
            if (!runs.isEmpty() && f.objectType() == 0 && runs.last().first.objectType() == 0 &&
                runs.last().second.back().isHighSurrogate() && text.front().isLowSurrogate()) {
                text.prepend(runs.last().second.back());
                runs.last().second.chop(1);
                if (runs.last().second.isEmpty())
                    runs.removeLast();
            }
            runs.append({f, text});
        }
        // Counted after the loop, since moving a surrogate half can remove a run.
        u32(quint32(runs.size()));
        for (const auto& [f, text] : runs) {
            format(f);
            str(text);
        }
    }

    // Writes the table's format, its size and then its cells, each with its content through
    // frame(), which in turn calls table() for a nested table.
    void table(QTextTable* t) {
        u8(ITable);
        format(t->format());
        u32(quint32(t->rows()));
        u32(quint32(t->columns()));
        QList<QTextTableCell> cells;
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt() gives the same merged cell for every position it covers, so a cell is
                // taken just at its own top left corner. A 2x2 table with its top row merged
                // yields three cells: (0,0) spanning two columns, (1,0) and (1,1).
                if (cell.row() == r && cell.column() == c)
                    cells << cell;
            }
        u32(quint32(cells.size()));
        for (const QTextTableCell& cell : cells) {
            u32(quint32(cell.row()));
            u32(quint32(cell.column()));
            u32(quint32(cell.rowSpan()));
            u32(quint32(cell.columnSpan()));
            format(cell.format());
            frame(cell.begin());
        }
    }

    void frame(QTextFrame::iterator it) {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* f = it.currentFrame()) {
                if (auto* t = qobject_cast<QTextTable*>(f))
                    table(t);
                // Other frames do not occur in notes; their blocks are kept as plain blocks.
                else
                    frame(f->begin());
            } else {
                block(it.currentBlock());
            }
        }
        // The end mark stands in for a count of blocks, for the root frame as for the content of a
        // cell.
        u8(IEnd);
    }
};

// Whether setting the stored format on a cell would leave its format as it is: the cell keeps its own
// object links and spans whatever the stored format says of them.
bool sameCellFormat(const QTextCharFormat& stored, const QTextCharFormat& current) {
    // Works on copies of the property maps. The stored format has no object index, because the
    // reader drops it, so comparing whole formats could report a difference where nothing visible
    // differs.
    auto own = [](const QTextFormat& f) {
        QMap<int, QVariant> p = f.properties();
        for (int key : {int(QTextFormat::ObjectIndex), int(QTextFormat::ObjectType), int(QTextFormat::TableCellRowSpan),
                        int(QTextFormat::TableCellColumnSpan)})
            p.remove(key);
        return p;
    };
    return own(stored) == own(current);
}

// Builds the document the stream describes.
class DocumentSink {
public:
    static constexpr bool BuildsFormats = true;

    // Keeps a reference to the stream, not a copy, so stream must outlive the sink. The first
    // cursor stands at the start of doc and remains at the bottom of the stack.
    DocumentSink(QTextDocument* doc, const QByteArray& stream)
        : m_doc(doc), m_store(PictureStore::of(doc)), m_stream(stream) {
        m_cursors.emplace_back(doc);
    }
    // Closes the edit block that root() opened, also when reading failed halfway. If the stream
    // broke off before root(), none was opened and none may be closed.
    ~DocumentSink() {
        if (m_editing)
            m_cursors.front().endEditBlock();
    }

    // The view must point into m_stream itself, since the picture's offset is the distance between
    // the two addresses.
    void picture(const QString& id, QByteArrayView format, QByteArrayView bytes, Reader& r) {
        // A photo's bytes share the stream's buffer instead of being copied out of it.
        const QByteArray data = sharedSlice(m_stream, bytes.data() - m_stream.constData(), bytes.size());
        if (!m_store->put(id, data, format.toByteArray()))
            r.fail(QStringLiteral("damaged picture"));
    }
    // Opens one edit block around everything that follows, so Qt reports and lays out the
    // insertions once at the end instead of one by one.
    void root(const QTextFormat& f) {
        m_doc->rootFrame()->setFrameFormat(f.toFrameFormat());
        m_cursors.front().beginEditBlock();
        m_editing = true;
    }
    // A new document, and each new cell, already has one empty paragraph. While blockUsed is false
    // that paragraph takes the formats; after that a new block is inserted. Inserting for the
    // first one too would leave an empty line on top.
    void block(const QTextFormat& blockFormat, const QTextFormat& blockCharFormat, quint32 listId,
               const QTextFormat* newList, bool blockUsed, bool firstInCell, Reader& r) {
        // Tested before anything is inserted: an id without a format of its own must belong to a
        // list met earlier.
        if (listId != 0 && !newList && !m_lists.value(listId)) {
            r.fail(QStringLiteral("bad list id"));
            return;
        }
        QTextCursor& cur = m_cursors.back();
        const QTextBlockFormat bf = blockFormat.toBlockFormat();
        if (blockUsed)
            cur.insertBlock(bf, blockCharFormat.toCharFormat());
        else {
            cur.setBlockFormat(bf);
            if (!firstInCell) // there the cell format stands in its place
                cur.setBlockCharFormat(blockCharFormat.toCharFormat());
        }
        if (listId == 0)
            return;
        if (newList)
            m_lists.insert(listId, cur.createList(newList->toListFormat()));
        const QPointer<QTextList> list = m_lists.value(listId);
        // Null when Qt has deleted the list in the meantime, which it does once a list has no
        // blocks left.
        if (!list) {
            r.fail(QStringLiteral("bad list"));
            return;
        }
        // Joining by the format keeps the stored indent (createList would change it).
        QTextBlockFormat joined = bf;
        // The stored block format has no index, so the paragraph joins through the index that the
        // new list has in this document.
        joined.setObjectIndex(list->objectIndex());
        cur.setBlockFormat(joined);
    }
    void run(const QTextFormat& f, int objectType, QByteArrayView utf8, Reader& r) {
        // The decoder is shared by all runs; the reset keeps a sequence cut off at the end of one
        // run from spilling into the next.
        m_utf8.resetState();
        const QString text = m_utf8.decode(utf8);
        if (const char* why = runTextProblem(text.constData(), text.constData() + text.size(), objectType)) {
            r.fail(QString::fromLatin1(why));
            return;
        }
        m_cursors.back().insertText(text, f.toCharFormat());
    }
    void beforeTable() {}
    void beginTable(const QTextFormat& f, quint32 rows, quint32 cols, Reader&) {
        const QTextTableFormat tf = f.toTableFormat();
        QTextTableFormat fmt = tf;
        // Widths go back in only when there is one for each column: three widths for a two-column
        // table are left out, and Qt shares out the space.
        fmt.clearColumnWidthConstraints();
        const QList<QTextLength> widths = tf.columnWidthConstraints();
        if (widths.size() == int(cols))
            fmt.setColumnWidthConstraints(widths);
        m_tables.push_back(m_cursors.back().insertTable(int(rows), int(cols), fmt));
    }
    // Merges before it fetches the cell, so that the cell is the merged one with its final span.
    // The new cursor on the stack sends the following blocks into this cell until endCell()
    // removes it.
    void beginCell(quint32 row, quint32 col, quint32 rowSpan, quint32 colSpan, const QTextFormat& f, Reader&) {
        QTextTable* t = m_tables.back();
        if (rowSpan > 1 || colSpan > 1)
            t->mergeCells(int(row), int(col), int(rowSpan), int(colSpan));
        QTextTableCell cell = t->cellAt(int(row), int(col));
        // Most cells keep the format a new cell has; setting it again costs a format change in the document.
        const QTextCharFormat cellFormat = f.toCharFormat();
        if (!sameCellFormat(cellFormat, cell.format()))
            cell.setFormat(cellFormat);
        m_cursors.push_back(cell.firstCursorPosition());
    }
    void endCell() { m_cursors.pop_back(); }
    // Needs every cell cursor of this table to be gone already: back() must be the cursor of the
    // frame the table stands in.
    void endTable(Reader&) {
        // On to the empty paragraph Qt keeps after a table.
        m_cursors.back().setPosition(m_tables.back()->lastPosition() + 1);
        m_tables.pop_back();
    }
    void endFrame() {}

private:
    QTextDocument* m_doc;
    PictureStore* m_store;
    const QByteArray& m_stream;
    std::vector<QTextCursor> m_cursors; // the frame being read: the root's, then each cell's
    // Open tables, the innermost last; a table in a cell is on top until its endTable().
    std::vector<QTextTable*> m_tables;
    // Lists by their stream id. Guarded pointers, because the document owns the lists and may
    // delete them.
    QHash<quint32, QPointer<QTextList>> m_lists;
    // With this flag a U+FEFF at the start of a run stays in the text instead of being swallowed
    // as a byte order mark.
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom};
    bool m_editing = false;
};

// The text of a stream made only of paragraphs; refuses lists, tables and pictures.
class ParagraphsSink {
public:
    // With false the format parameters below are plain ints, so no QTextFormat is built for text
    // that has no use for one.
    static constexpr bool BuildsFormats = false;
    QString out;

    void picture(const QString&, QByteArrayView, QByteArrayView, Reader& r) {
        r.fail(QStringLiteral("pictures")); // their checks belong to the document
    }
    void root(int) {}
    // The line break goes in before each block but the first, so "a" and "b" give "a\nb" without
    // one at the end.
    void block(int, int, quint32 listId, const QTextFormat*, bool blockUsed, bool, Reader& r) {
        if (listId != 0)
            r.fail(QStringLiteral("a list")); // its numbers come from the document
        else if (blockUsed)
            out += QLatin1Char('\n');
    }
    void run(int, int objectType, QByteArrayView utf8, Reader& r) {
        m_utf8.resetState();
        const QString text = m_utf8.decode(utf8);
        // Pictures and check boxes carry an object type and are refused, since their meaning would
        // be lost in plain text.
        if (objectType != 0 || runTextProblem(text.constData(), text.constData() + text.size(), objectType))
            r.fail(QStringLiteral("not plain text"));
        else
            out += text;
    }
    void beforeTable() {}
    void beginTable(int, quint32, quint32, Reader& r) { r.fail(QStringLiteral("a table")); }
    // Empty from here on: beginTable() has already failed the reader, so nothing a table holds can
    // reach the result.
    void beginCell(quint32, quint32, quint32, quint32, int, Reader&) {}
    void endCell() {}
    void endTable(Reader&) {}
    void endFrame() {}

private:
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom};
};

} // namespace

namespace notestream {

qint64 Reader::i64() {
    if (!need(8))
        return 0;
    quint64 v = 0;
    // The cast to quint8 comes first, because a char may be signed: byte 0xFF would otherwise
    // widen to all ones and overwrite the higher bytes.
    for (int i = 0; i < 8; ++i)
        v |= quint64(quint8(m_d.constData()[m_pos++])) << (8 * i);
    return qint64(v);
}

double Reader::f64() {
    const quint64 v = quint64(i64());
    double d;
    std::memcpy(&d, &v, 8);
    // Stops infinities, NaN and absurd sizes at the source, so later clamps and int conversions
    // work on ordinary numbers. A failed i64() gives 0, which passes here and leaves the earlier
    // error standing.
    if (!std::isfinite(d) || std::fabs(d) > 1e7) {
        fail(QStringLiteral("number out of range"));
        return 0;
    }
    return d;
}

QByteArray Reader::bytes() {
    // Makes a copy, so the value does not depend on the stream's buffer; picture data takes the
    // shared way in DocumentSink::picture().
    return view().toByteArray();
}

QString Reader::str() {
    const QByteArrayView b = view();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(b);
}

QColor Reader::color() {
    // The colour is read even when the flag says invalid, or the next read would start four bytes
    // early.
    const quint8 valid = u8();
    const quint32 rgba = u32();
    return valid ? QColor::fromRgba(rgba) : QColor();
}

QVariant Reader::value(int depth) {
    return valueOf(u8(), depth);
}

// value()'s reads and checks, making nothing.
void Reader::skipValue(int depth) {
    // Must use up the same bytes and fail in the same cases as valueOf(). Otherwise
    // plainTextOfParagraphs() could accept a stream that readNoteStream() rejects, or lose its
    // place in a good one.
    switch (u8()) {
    case VBool:
        u8();
        return;
    case VInt:
        u32();
        return;
    case VLongLong:
        i64();
        return;
    case VDouble:
        f64();
        return;
    case VString:
    case VBytes:
        view();
        return;
    case VStringList: {
        // Four is the least a string takes, its length field alone.
        const quint32 n = count(4);
        for (quint32 i = 0; i < n && ok(); ++i)
            view();
        return;
    }
    // A brush is one flag byte followed by a colour, so after the flag it continues as one.
    case VBrush:
        u8();
        [[fallthrough]];
    case VColor:
        u8();
        u32();
        return;
    case VPen: {
        const quint8 style = u8();
        f64();
        u8();
        u32();
        if (style > Qt::CustomDashLine)
            fail(QStringLiteral("bad pen"));
        return;
    }
    case VLength: {
        const quint8 type = u8();
        f64();
        if (type > QTextLength::PercentageLength)
            fail(QStringLiteral("bad length"));
        return;
    }
    case VTab: {
        f64();
        const quint8 type = u8();
        u16(); // delimiter
        if (type > QTextOption::DelimiterTab)
            fail(QStringLiteral("bad tab"));
        return;
    }
    case VList: {
        // Limits the recursion. Writer takes nested lists out, so a stream it wrote does not come
        // near this; a damaged one might.
        if (depth >= MaxVariantDepth) {
            fail(QStringLiteral("list nested too deep"));
            return;
        }
        const quint32 n = count(2);
        for (quint32 i = 0; i < n && ok(); ++i)
            skipValue(depth + 1);
        return;
    }
    default:
        // Reached after a failure too; the first error stands.
        fail(QStringLiteral("unknown value type"));
        return;
    }
}

QVariant Reader::valueOf(quint8 t, int depth) {
    // Fields are read into variables one after another, in stream order. Reading them inside a
    // constructor call would not do, as C++ leaves the order of evaluating arguments open.
    switch (t) {
    case VBool:
        return bool(u8());
    case VInt:
        return int(u32());
    case VLongLong:
        return i64();
    case VDouble:
        return f64();
    case VString:
        return str();
    case VStringList: {
        const quint32 n = count(4);
        QStringList l;
        for (quint32 i = 0; i < n && ok(); ++i)
            l << str();
        return l;
    }
    case VBrush: {
        const quint8 solid = u8();
        const QColor c = color();
        // A brush without fill comes back as the default QBrush, whose style is NoBrush, whatever
        // colour was stored.
        return solid ? QBrush(c) : QBrush();
    }
    case VColor:
        return color();
    case VBytes:
        return bytes();
    case VPen: {
        const quint8 style = u8();
        const double w = f64();
        const QColor c = color();
        // The style is cast to an enum below, so numbers beyond its last value must end here.
        if (style > Qt::CustomDashLine) {
            fail(QStringLiteral("bad pen"));
            return {};
        }
        QPen p(c);
        p.setStyle(Qt::PenStyle(style));
        // Widths are limited instead of refused: 250 becomes 100, and -1 becomes 0.
        p.setWidthF(std::max(0.0, std::min(w, 100.0)));
        return p;
    }
    case VLength: {
        const quint8 type = u8();
        const double v = f64();
        if (type > QTextLength::PercentageLength) {
            fail(QStringLiteral("bad length"));
            return {};
        }
        return QVariant::fromValue(QTextLength(QTextLength::Type(type), v));
    }
    case VTab: {
        QTextOption::Tab tab;
        tab.position = f64();
        const quint8 type = u8();
        tab.delimiter = QChar(u16());
        if (type > QTextOption::DelimiterTab) {
            fail(QStringLiteral("bad tab"));
            return {};
        }
        tab.type = QTextOption::TabType(type);
        return QVariant::fromValue(tab);
    }
    case VList: {
        if (depth >= MaxVariantDepth) {
            fail(QStringLiteral("list nested too deep"));
            return {};
        }
        const quint32 n = count(2);
        QVariantList l;
        // ok() in the condition ends the loop at the first failure, so a false count does not go
        // on adding empty values.
        for (quint32 i = 0; i < n && ok(); ++i)
            l << value(depth + 1);
        return l;
    }
    default:
        fail(QStringLiteral("unknown value type %1").arg(t));
        return {};
    }
}

// Reads a format and vets it for its context.
QTextFormat Reader::format(Ctx ctx) {
    const quint8 type = u8();
    const quint32 objectType = u32();
    const quint32 n = count(5);
    QTextFormat f(type);
    for (quint32 i = 0; i < n && ok(); ++i) {
        const int key = int(u32());
        // The value is read in full before anything is decided about the key, so a dropped
        // property leaves the position right for the next one. Dropping does not fail the reader.
        QVariant v = value(0);
        if (!ok())
            break;
        if (!keepProperty(key) || !vetProperty(key, v))
            continue;
        // An empty family list names no font. Values that cannot be turned into strings end up
        // empty as well and go the same way.
        if (key == QTextFormat::FontFamilies && v.toStringList().isEmpty())
            continue;
        // Dropped, not clamped, so the text falls back to the size it would have without the
        // property: 0.5 and 2000 go, 12 stays.
        if ((key == QTextFormat::FontPointSize || key == QTextFormat::FontPixelSize) &&
            (v.toDouble() < 1 || v.toDouble() > 1638))
            continue;
        if ((key == QTextFormat::ImageWidth || key == QTextFormat::ImageHeight) &&
            (v.toDouble() < 0 || v.toDouble() > 16384))
            continue;
        f.setProperty(key, v);
    }
    if (!ok())
        return {};
    // Checked last, when the whole format has been read. Since keepProperty() filters the object
    // type among the properties, the type set below is the one approved for the context.
    const int wanted = objectTypeFor(ctx, type, objectType);
    if (wanted < 0)
        return {};
    if (wanted > 0)
        f.setObjectType(wanted);
    return f;
}

// Reads a format with format()'s checks without making it; the object type it would carry, or -1.
int Reader::skipFormat(Ctx ctx) {
    const quint8 type = u8();
    const quint32 objectType = u32();
    const quint32 n = count(5);
    for (quint32 i = 0; i < n && ok(); ++i) {
        // The key is read and ignored: vetting can drop a property but not fail the reader, so
        // skipping it does not change whether the stream is accepted.
        u32();
        skipValue(0);
    }
    return ok() ? objectTypeFor(ctx, type, objectType) : -1;
}

// The object type a format of the context carries; -1 (and the reader failed) when it does not belong.
int Reader::objectTypeFor(Ctx ctx, quint8 type, quint32 objectType) {
    const int wanted = [&] {
        switch (ctx) {
        case Ctx::Fragment:
            if (type != QTextFormat::CharFormat)
                return -1;
            // Text typed or linked at a cell's start once took the cell's object type along.
            if (objectType == QTextFormat::TableCellObject)
                return 0;
            if (objectType == 0 || objectType == QTextFormat::ImageObject || objectType == CheckBoxObject)
                return int(objectType);
            return -1;
        // Both types are accepted, but the paragraph gets 0, so the cell's type does not stick to
        // it.
        case Ctx::BlockChar: // a cell's first paragraph carries the cell's format
            return type == QTextFormat::CharFormat && (objectType == 0 || objectType == QTextFormat::TableCellObject)
                       ? 0
                       : -1;
        case Ctx::Cell:
            // Unlike the other contexts, a cell insists on its own object type.
            return type == QTextFormat::CharFormat && objectType == QTextFormat::TableCellObject ? int(objectType) : -1;
        case Ctx::Block:
            return type == QTextFormat::BlockFormat ? 0 : -1;
        case Ctx::Table:
            // Every frame format becomes a table here, whatever object type was stored; for the
            // root, the same field is disregarded and gives 0.
            return type == QTextFormat::FrameFormat ? int(QTextFormat::TableObject) : -1;
        case Ctx::Root:
            return type == QTextFormat::FrameFormat ? 0 : -1;
        case Ctx::List:
            return type == QTextFormat::ListFormat ? 0 : -1;
        }
        return -1;
    }();
    if (wanted < 0)
        fail(QStringLiteral("unexpected format %1/%2 in context %3").arg(type).arg(objectType).arg(int(ctx)));
    return wanted;
}

// Returns null for good text or a constant message that nobody has to free. Empty runs are
// refused. Line breaks and U+2029 would make insertText() start new paragraphs, and U+FDD0 and
// U+FDD1 are the characters Qt uses inside a document to mark where frames begin and end. U+2028,
// a line break within a paragraph, is allowed.
const char* runTextProblem(const QChar* begin, const QChar* end, int objectType) {
    if (begin == end)
        return "bad text";
    // An object run may hold several characters, as Qt joins neighbours of equal format into one
    // fragment, but each must be the object character.
    if (objectType != 0)
        return std::all_of(begin, end, [](QChar c) { return c == QChar::ObjectReplacementCharacter; })
                   ? nullptr
                   : "object without its character";
    // Checked without branches: good text, the common case, then costs a few instructions a character.
    bool bad = false;
    for (const QChar* c = begin; c != end; ++c) {
        const char16_t u = c->unicode();
        bad |= (u == '\n') | (u == '\r') | (u == 0x2029) | (u == 0xFDD0) | (u == 0xFDD1);
    }
    return bad ? "bad text" : nullptr;
}

quint16 streamVersion(const QByteArray& data) {
    // 0 stands for "no note stream"; the size check covers the six bytes of the mark and the two
    // of the version.
    if (data.size() < 8 || std::memcmp(data.constData(), Magic, 6) != 0)
        return 0;
    // Lowest byte first, as Writer::u16() writes it: 02 01 is 258.
    return quint16(quint8(data[6]) | (quint8(data[7]) << 8));
}

} // namespace notestream

// Gives a property value as readable text and loses detail on the way: a pen's colour comes
// without its alpha, a tab without its delimiter and a byte array as its size. Equal texts
// therefore do not prove equal values.
QString variantText(const QVariant& v) {
    const int t = v.typeId();
    if (t == QMetaType::QBrush) {
        const QBrush b = v.value<QBrush>();
        return b.style() == Qt::NoBrush ? QStringLiteral("nobrush") : b.color().name(QColor::HexArgb);
    }
    if (t == QMetaType::QColor)
        return v.value<QColor>().name(QColor::HexArgb);
    if (t == QMetaType::QPen) {
        const QPen p = v.value<QPen>();
        return QStringLiteral("pen(%1,%2,%3)").arg(int(p.style())).arg(p.widthF()).arg(p.color().name());
    }
    if (t == qMetaTypeId<QTextLength>()) {
        const QTextLength l = v.value<QTextLength>();
        return QStringLiteral("len(%1,%2)").arg(int(l.type())).arg(l.rawValue());
    }
    if (t == qMetaTypeId<QTextOption::Tab>()) {
        const QTextOption::Tab tab = v.value<QTextOption::Tab>();
        return QStringLiteral("tab(%1,%2)").arg(tab.position).arg(int(tab.type));
    }
    if (t == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& e : v.toList())
            parts << variantText(e);
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (t == QMetaType::QStringList)
        return QLatin1Char('[') + v.toStringList().join(QLatin1Char(',')) + QLatin1Char(']');
    if (t == QMetaType::QByteArray)
        return QStringLiteral("bytes(%1)").arg(v.toByteArray().size());
    return v.toString();
}

bool looksLikeNoteStream(const QByteArray& data) {
    return data.size() >= 8 && std::memcmp(data.constData(), Magic, 6) == 0;
}

namespace {

// The stream, with where each picture's bytes lie in it.
QByteArray writeStream(const QTextDocument* doc, QList<std::pair<QString, qsizetype>>* placed) {
    Writer w;
    // Pictures the document refers to, each once.
    QStringList used;
    // The background comes first and is then skipped among the text's pictures, so a picture used
    // in both places is stored once.
    const DocumentBackground bg = documentBackground(doc);
    if (!bg.pictureId.isEmpty())
        used << bg.pictureId;
    for (const QString& id : pictureNames(doc))
        if (!used.contains(id))
            used << id;
    const PictureStore* store = PictureStore::find(doc);
    QList<const Picture*> pics;
    QStringList ids;
    qsizetype pictureBytes = 0;
    for (const QString& id : used) {
        // An id without a picture in the store is left out of the stream, though formats may still
        // name it. pics and ids grow together and share their index.
        if (const Picture* p = store ? store->get(id) : nullptr) {
            pics << p;
            ids << id;
            pictureBytes += p->data.size();
        }
    }
    // A photo's bytes go in once, never through the buffer's growth.
    if (pictureBytes > 0)
        w.out.reserve(pictureBytes + 64 * 1024);
    w.out.append(Magic, 6);
    w.u16(NoteStreamVersion);
    w.u16(0);
    w.u32(quint32(pics.size()));
    for (int i = 0; i < pics.size(); ++i) {
        w.str(ids[i]);
        w.bytes(pics[i]->format);
        // Taken before bytes() runs, so the length field still lies ahead: with 100 bytes written,
        // the data starts at 104.
        if (placed)
            placed->append({ids[i], w.out.size() + 4});
        w.bytes(pics[i]->data);
    }
    // The root's format and content follow the pictures, so a reader has them in its store before
    // it meets text that shows them.
    w.format(doc->rootFrame()->frameFormat());
    w.frame(doc->rootFrame()->begin());
    return w.out;
}

} // namespace

QByteArray writeNoteStream(const QTextDocument* doc) {
    return writeStream(doc, nullptr);
}

QByteArray writeNoteStreamSharing(QTextDocument* doc) {
    // Offsets and not pointers, because the buffer can still move while the stream grows.
    QList<std::pair<QString, qsizetype>> placed;
    const QByteArray out = writeStream(doc, &placed);
    if (!placed.isEmpty()) {
        PictureStore* store = PictureStore::of(doc);
        // Done once the stream is complete: each picture's bytes are replaced by a slice of out,
        // so the store and the stream share one copy.
        for (const auto& [id, at] : placed)
            if (const Picture* p = store->get(id))
                store->shareBytes(id, sharedSlice(out, at, p->data.size()));
    }
    return out;
}

// A shortcut that builds no document. False means the caller has to read the stream in full; text
// is then left as it was.
bool plainTextOfParagraphs(const QByteArray& data, QString& text) {
    if (streamVersion(data) != NoteStreamVersion)
        return false;
    Reader r(data);
    ParagraphsSink sink;
    Walker<ParagraphsSink>(r, sink).walk();
    if (!r.ok())
        return false;
    QString& out = sink.out;
    out.remove(QChar::ObjectReplacementCharacter);
    // Brings the characters Qt uses inside a paragraph to plain text: a line break typed within a
    // paragraph ends up like the break between two.
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    out.replace(QChar::Nbsp, QLatin1Char(' '));
    text = out;
    return true;
}

bool readNoteStream(QTextDocument* doc, const QByteArray& data, QString* error) {
    const bool undo = doc->isUndoRedoEnabled();
    // Undo is off while the document is built, so the insertions are not recorded; finish() puts
    // back the state noted above.
    doc->setUndoRedoEnabled(false);
    doc->clear();
    // Every way out goes through here. After a failure the document is empty, not half built, and
    // *error is written in that case alone.
    auto finish = [&](bool ok, const QString& why) {
        if (!ok) {
            doc->clear();
            if (error)
                *error = why;
        }
        doc->setUndoRedoEnabled(undo);
        doc->setModified(false);
        return ok;
    };
    // Tested apart from the version so that foreign data and a stream of another version give
    // different messages.
    if (!looksLikeNoteStream(data))
        return finish(false, QStringLiteral("not a note stream"));
    const quint16 version = streamVersion(data);
    if (version != NoteStreamVersion)
        return finish(false, QStringLiteral("unsupported note stream version %1").arg(version));
    Reader r(data);
    {
        // The inner scope ends the sink, and with it the open edit block, before finish() clears
        // the document or restores undo.
        DocumentSink sink(doc, data);
        Walker<DocumentSink>(r, sink).walk();
    }
    return finish(r.ok(), r.error());
}

} // namespace qv::rt
