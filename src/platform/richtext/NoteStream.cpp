#include "platform/richtext/NoteStream.h"
#include "platform/richtext/NoteStreamFormat.h"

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

bool keepProperty(int key) {
    // Object links are rebuilt by the reader, never stored.
    return key != QTextFormat::ObjectIndex && key != QTextFormat::ObjectType;
}

// Holds stream values to the ranges Qt and our painters accept: enum properties are cast to their enum
// types (a value outside the enum is undefined behaviour), geometry beyond any screen overflows Qt's
// fixed-point layout. Returns false when the value is of no use for the key (dropped).
bool vetProperty(int key, QVariant& v) {
    constexpr double Far = 100000; // px: lengths beyond this are garbage, not layout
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
    if (!r)
        return true;
    const int t = v.typeId();
    if (t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::Double && t != QMetaType::Bool)
        return false;
    const double d = std::clamp(v.toDouble(), r->lo, r->hi);
    if (r->integer) {
        int i = int(d);
        if (key == QTextFormat::BlockAlignment || key == QTextFormat::FontStyleStrategy ||
            key == QTextFormat::PageBreakPolicy)
            i = v.toInt() & int(r->hi); // flags: keep the known bits
        v = i;
    } else {
        v = d;
    }
    return true;
}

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
    void f64(double d) {
        quint64 v;
        std::memcpy(&v, &d, 8);
        i64(qint64(v));
    }
    void bytes(const QByteArray& b) {
        u32(quint32(b.size()));
        out.append(b);
    }
    void str(const QString& s) { bytes(s.toUtf8()); }
    void color(const QColor& c) {
        u8(c.isValid() ? 1 : 0);
        u32(c.rgba());
    }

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
            f64(l.rawValue());
        } else if (t == qMetaTypeId<QTextOption::Tab>()) {
            const QTextOption::Tab tab = v.value<QTextOption::Tab>();
            u8(VTab);
            f64(tab.position);
            u8(quint8(tab.type));
            u16(tab.delimiter.unicode());
        } else if (t == QMetaType::QVariantList) {
            QVariantList l = v.toList();
            l.removeIf([this](const QVariant& e) { return !canWrite(e) || e.typeId() == QMetaType::QVariantList; });
            u8(VList);
            u32(quint32(l.size()));
            for (const QVariant& e : l)
                value(e);
        }
    }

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

    QHash<const QTextList*, quint32> lists;

    void block(const QTextBlock& b) {
        u8(IBlock);
        format(b.blockFormat());
        format(b.charFormat(), true);
        if (QTextList* l = b.textList()) {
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
            if (!runs.isEmpty() && f.objectType() == 0 && runs.last().first.objectType() == 0 &&
                runs.last().second.back().isHighSurrogate() && text.front().isLowSurrogate()) {
                text.prepend(runs.last().second.back());
                runs.last().second.chop(1);
                if (runs.last().second.isEmpty())
                    runs.removeLast();
            }
            runs.append({f, text});
        }
        u32(quint32(runs.size()));
        for (const auto& [f, text] : runs) {
            format(f);
            str(text);
        }
    }

    void table(QTextTable* t) {
        u8(ITable);
        format(t->format());
        u32(quint32(t->rows()));
        u32(quint32(t->columns()));
        QList<QTextTableCell> cells;
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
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
        u8(IEnd);
    }
};

// Every read is bounds-checked; the first failure sticks and later reads return zeros.
class Reader {
public:
    Reader(const QByteArray& d) : m_d(d) {}

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    void fail(const QString& why) {
        if (m_error.isEmpty())
            m_error = why + QStringLiteral(" (at byte %1)").arg(m_pos);
    }
    qsizetype remaining() const { return m_d.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_d.size(); }

    bool need(qsizetype n) {
        if (!ok())
            return false;
        if (n < 0 || remaining() < n) {
            fail(QStringLiteral("truncated stream"));
            return false;
        }
        return true;
    }
    quint8 u8() {
        if (!need(1))
            return 0;
        return quint8(m_d[m_pos++]);
    }
    quint16 u16() {
        const quint16 a = u8();
        return quint16(a | (u8() << 8));
    }
    quint32 u32() {
        if (!need(4))
            return 0;
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(quint8(m_d[m_pos++])) << (8 * i);
        return v;
    }
    qint64 i64() {
        if (!need(8))
            return 0;
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v |= quint64(quint8(m_d[m_pos++])) << (8 * i);
        return qint64(v);
    }
    double f64() {
        const quint64 v = quint64(i64());
        double d;
        std::memcpy(&d, &v, 8);
        if (!std::isfinite(d) || std::fabs(d) > 1e7) {
            fail(QStringLiteral("number out of range"));
            return 0;
        }
        return d;
    }
    // A count of things each at least minSize bytes long.
    quint32 count(qsizetype minSize) {
        const quint32 n = u32();
        if (ok() && qsizetype(n) * minSize > remaining()) {
            fail(QStringLiteral("count exceeds the data"));
            return 0;
        }
        return n;
    }
    QByteArray bytes() {
        const quint32 n = u32();
        if (!need(qsizetype(n)))
            return {};
        QByteArray b = m_d.mid(m_pos, n);
        m_pos += n;
        return b;
    }
    void skipBytes() {
        const quint32 n = u32();
        if (need(qsizetype(n)))
            m_pos += n;
    }
    // Text as it was, a leading U+FEFF included (a plain UTF-8 conversion takes it for a byte order mark).
    // Decoded in place, with no copy of the bytes: a note has a string for every run of text.
    QString str() {
        const quint32 n = u32();
        if (!need(qsizetype(n)))
            return {};
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        QString s = utf8.decode(QByteArrayView(m_d.constData() + m_pos, n));
        m_pos += n;
        return s;
    }
    QColor color() {
        const quint8 valid = u8();
        const quint32 rgba = u32();
        return valid ? QColor::fromRgba(rgba) : QColor();
    }

    QVariant value(int depth) { return valueOf(u8(), depth); }

    // Reads a value with value()'s checks, making nothing of the common kinds.
    void skipValue(int depth) {
        const quint8 t = u8();
        switch (t) {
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
            skipBytes();
            return;
        case VStringList: {
            const quint32 n = count(4);
            for (quint32 i = 0; i < n && ok(); ++i)
                skipBytes();
            return;
        }
        case VBrush:
            u8();
            [[fallthrough]];
        case VColor:
            u8();
            u32();
            return;
        default:
            valueOf(t, depth);
            return;
        }
    }

    QVariant valueOf(quint8 t, int depth) {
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
            if (style > Qt::CustomDashLine) {
                fail(QStringLiteral("bad pen"));
                return {};
            }
            QPen p(c);
            p.setStyle(Qt::PenStyle(style));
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
    QTextFormat format(Ctx ctx) {
        const quint8 type = u8();
        const quint32 objectType = u32();
        const quint32 n = count(5);
        QTextFormat f(type);
        for (quint32 i = 0; i < n && ok(); ++i) {
            const int key = int(u32());
            QVariant v = value(0);
            if (!ok())
                break;
            if (!keepProperty(key) || !vetProperty(key, v))
                continue;
            if (key == QTextFormat::FontFamilies && v.toStringList().isEmpty())
                continue;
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
        const int wanted = objectTypeFor(ctx, type, objectType);
        if (wanted < 0)
            return {};
        if (wanted > 0)
            f.setObjectType(wanted);
        return f;
    }

    // Reads a format with format()'s checks without making it; the object type it would carry, or -1.
    int skipFormat(Ctx ctx) {
        const quint8 type = u8();
        const quint32 objectType = u32();
        const quint32 n = count(5);
        for (quint32 i = 0; i < n && ok(); ++i) {
            u32();
            skipValue(0);
        }
        return ok() ? objectTypeFor(ctx, type, objectType) : -1;
    }

private:
    // The object type a format of the context carries; -1 (and the reader failed) when it does not belong.
    int objectTypeFor(Ctx ctx, quint8 type, quint32 objectType) {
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
            case Ctx::BlockChar: // a cell's first paragraph carries the cell's format
                return type == QTextFormat::CharFormat &&
                               (objectType == 0 || objectType == QTextFormat::TableCellObject)
                           ? 0
                           : -1;
            case Ctx::Cell:
                return type == QTextFormat::CharFormat && objectType == QTextFormat::TableCellObject ? int(objectType)
                                                                                                     : -1;
            case Ctx::Block:
                return type == QTextFormat::BlockFormat ? 0 : -1;
            case Ctx::Table:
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

    const QByteArray& m_d;
    qsizetype m_pos = 8;
    QString m_error;
};

// Whether setting the stored format on a cell would leave its format as it is: the cell keeps its own
// object links and spans whatever the stored format says of them.
bool sameCellFormat(const QTextCharFormat& stored, const QTextCharFormat& current) {
    auto own = [](const QTextFormat& f) {
        QMap<int, QVariant> p = f.properties();
        for (int key : {int(QTextFormat::ObjectIndex), int(QTextFormat::ObjectType), int(QTextFormat::TableCellRowSpan),
                        int(QTextFormat::TableCellColumnSpan)})
            p.remove(key);
        return p;
    };
    return own(stored) == own(current);
}

bool validText(const QString& s) {
    for (QChar c : s) {
        const ushort u = c.unicode();
        // Qt keeps paragraph and frame boundaries (U+2029, U+FDD0, U+FDD1) in the text itself.
        if (u == '\n' || u == '\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1)
            return false;
    }
    return true;
}

class Builder {
public:
    Builder(QTextDocument* doc, Reader& r) : m_doc(doc), m_r(r) {}

    // Reads the items of one frame. The cursor stands in the frame's first, empty block.
    void frame(QTextCursor& cur, int depth) {
        bool blockUsed = false; // the block at the cursor holds a read paragraph already
        for (;;) {
            const quint8 item = m_r.u8();
            if (!m_r.ok())
                return;
            if (item == IEnd)
                return;
            if (item == IBlock) {
                block(cur, blockUsed, depth > 0 && !blockUsed);
                blockUsed = true;
            } else if (item == ITable) {
                if (depth >= MaxNesting) {
                    m_r.fail(QStringLiteral("tables nested too deep"));
                    return;
                }
                if (!blockUsed) {
                    // A table right at the start of a frame: Qt keeps an empty paragraph before it.
                    blockUsed = true;
                }
                table(cur, depth);
                // The cursor now stands in the empty paragraph Qt keeps after a table.
                blockUsed = false;
            } else {
                m_r.fail(QStringLiteral("unknown item %1").arg(item));
                return;
            }
        }
    }

private:
    void block(QTextCursor& cur, bool blockUsed, bool firstInCell) {
        const QTextBlockFormat bf = m_r.format(Ctx::Block).toBlockFormat();
        const QTextCharFormat cf = m_r.format(Ctx::BlockChar).toCharFormat();
        const quint32 listId = m_r.u32();
        // Made only for a list's first item: a list format is not free to make, and most blocks are in none.
        std::optional<QTextListFormat> newList;
        if (m_r.ok() && listId != 0 && !m_lists.contains(listId)) {
            if (listId != quint32(m_lists.size() + 1)) {
                m_r.fail(QStringLiteral("bad list id"));
                return;
            }
            newList = m_r.format(Ctx::List).toListFormat();
        } else if (listId != 0 && !m_lists.value(listId)) {
            m_r.fail(QStringLiteral("bad list id"));
            return;
        }
        if (!m_r.ok())
            return;
        if (blockUsed)
            cur.insertBlock(bf, cf);
        else {
            cur.setBlockFormat(bf);
            if (!firstInCell) // there the cell format stands in its place
                cur.setBlockCharFormat(cf);
        }
        if (listId != 0) {
            if (newList)
                m_lists.insert(listId, cur.createList(*newList));
            QPointer<QTextList> list = m_lists.value(listId);
            if (!list) {
                m_r.fail(QStringLiteral("bad list"));
                return;
            }
            // Joining by the format keeps the stored indent (createList would change it).
            QTextBlockFormat joined = bf;
            joined.setObjectIndex(list->objectIndex());
            cur.setBlockFormat(joined);
        }
        const quint32 n = m_r.count(10);
        for (quint32 i = 0; i < n && m_r.ok(); ++i) {
            const QTextCharFormat f = m_r.format(Ctx::Fragment).toCharFormat();
            const QString text = m_r.str();
            if (!m_r.ok())
                return;
            if (text.isEmpty() || !validText(text)) {
                m_r.fail(QStringLiteral("bad text"));
                return;
            }
            if (f.objectType() != 0 && text.count(QChar::ObjectReplacementCharacter) != text.size()) {
                m_r.fail(QStringLiteral("object without its character"));
                return;
            }
            cur.insertText(text, f);
        }
    }

    void table(QTextCursor& cur, int depth) {
        const QTextTableFormat tf = m_r.format(Ctx::Table).toTableFormat();
        const quint32 rows = m_r.u32();
        const quint32 cols = m_r.u32();
        if (!m_r.ok())
            return;
        if (rows == 0 || cols == 0 || rows > 4096 || cols > 256 || qint64(rows) * cols > 65536) {
            m_r.fail(QStringLiteral("bad table size"));
            return;
        }
        const quint32 ncells = m_r.count(16 + 11);
        if (!m_r.ok())
            return;
        if (ncells == 0 || ncells > rows * cols) {
            m_r.fail(QStringLiteral("bad cell count"));
            return;
        }
        QTextTableFormat fmt = tf;
        fmt.clearColumnWidthConstraints();
        const QList<QTextLength> widths = tf.columnWidthConstraints();
        if (widths.size() == int(cols))
            fmt.setColumnWidthConstraints(widths);
        QTextTable* t = cur.insertTable(int(rows), int(cols), fmt);
        // Cells must tile the grid exactly, in row-major order of their top-left corners.
        QList<bool> covered(int(rows * cols), false);
        for (quint32 i = 0; i < ncells && m_r.ok(); ++i) {
            const quint32 r = m_r.u32(), c = m_r.u32(), rs = m_r.u32(), cs = m_r.u32();
            const QTextCharFormat cellFmt = m_r.format(Ctx::Cell).toCharFormat();
            if (!m_r.ok())
                return;
            if (r >= rows || c >= cols || rs == 0 || cs == 0 || rs > rows - r || cs > cols - c) {
                m_r.fail(QStringLiteral("bad cell"));
                return;
            }
            for (quint32 y = r; y < r + rs; ++y)
                for (quint32 x = c; x < c + cs; ++x) {
                    bool& b = covered[int(y * cols + x)];
                    if (b) {
                        m_r.fail(QStringLiteral("overlapping cells"));
                        return;
                    }
                    b = true;
                }
            if (rs > 1 || cs > 1)
                t->mergeCells(int(r), int(c), int(rs), int(cs));
            QTextTableCell cell = t->cellAt(int(r), int(c));
            // Most cells keep the format a new cell has; setting it again costs a format change in the document.
            if (!sameCellFormat(cellFmt, cell.format()))
                cell.setFormat(cellFmt);
            QTextCursor cc = cell.firstCursorPosition();
            frame(cc, depth + 1);
        }
        if (!m_r.ok())
            return;
        if (covered.contains(false)) {
            m_r.fail(QStringLiteral("cells leave gaps"));
            return;
        }
        cur.setPosition(t->lastPosition() + 1);
    }

    QTextDocument* m_doc;
    Reader& m_r;
    QHash<quint32, QPointer<QTextList>> m_lists;
};

} // namespace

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

QByteArray writeNoteStream(const QTextDocument* doc) {
    Writer w;
    w.out.append(Magic, 6);
    w.u16(NoteStreamVersion);
    w.u16(0);
    // Pictures the document refers to, each once.
    QStringList used;
    const DocumentBackground bg = documentBackground(doc);
    if (!bg.pictureId.isEmpty())
        used << bg.pictureId;
    for (const QString& id : pictureNames(doc))
        if (!used.contains(id))
            used << id;
    const PictureStore* store = PictureStore::find(doc);
    QList<const Picture*> pics;
    QStringList ids;
    for (const QString& id : used) {
        if (const Picture* p = store ? store->get(id) : nullptr) {
            pics << p;
            ids << id;
        }
    }
    w.u32(quint32(pics.size()));
    for (int i = 0; i < pics.size(); ++i) {
        w.str(ids[i]);
        w.bytes(pics[i]->format);
        w.bytes(pics[i]->data);
    }
    w.format(doc->rootFrame()->frameFormat());
    w.frame(doc->rootFrame()->begin());
    return w.out;
}

bool plainTextOfParagraphs(const QByteArray& data, QString& text) {
    if (!looksLikeNoteStream(data) || quint16(quint8(data[6]) | (quint8(data[7]) << 8)) != NoteStreamVersion)
        return false;
    Reader r(data);
    r.u16(); // flags
    if (r.count(12) != 0)
        return false; // pictures: their checks belong to the document
    r.skipFormat(Ctx::Root);
    QString out;
    bool first = true;
    // The reads and checks are the document builder's, in its order; what it would build is skipped.
    for (;;) {
        const quint8 item = r.u8();
        if (!r.ok() || item == ITable)
            return false;
        if (item == IEnd)
            break;
        if (item != IBlock)
            return false;
        r.skipFormat(Ctx::Block);
        r.skipFormat(Ctx::BlockChar);
        if (r.u32() != 0)
            return false; // a list item: its number comes from the document
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        const quint32 n = r.count(10);
        for (quint32 i = 0; i < n; ++i) {
            const int objectType = r.skipFormat(Ctx::Fragment);
            const QString s = r.str();
            if (!r.ok() || objectType != 0 || s.isEmpty() || !validText(s))
                return false;
            out += s;
        }
    }
    if (!r.ok() || !r.atEnd())
        return false;
    out.remove(QChar::ObjectReplacementCharacter);
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    out.replace(QChar::Nbsp, QLatin1Char(' '));
    text = out;
    return true;
}

bool readNoteStream(QTextDocument* doc, const QByteArray& data, QString* error) {
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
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
    if (!looksLikeNoteStream(data))
        return finish(false, QStringLiteral("not a note stream"));
    Reader r(data);
    {
        // The reader starts after the magic; version and flags follow.
    }
    const quint16 version = quint16(quint8(data[6]) | (quint8(data[7]) << 8));
    if (version != NoteStreamVersion)
        return finish(false, QStringLiteral("unsupported note stream version %1").arg(version));
    r.u16(); // flags
    PictureStore* store = PictureStore::of(doc);
    const quint32 npics = r.count(12);
    for (quint32 i = 0; i < npics && r.ok(); ++i) {
        const QString id = r.str();
        const QByteArray format = r.bytes();
        const QByteArray bytes = r.bytes();
        if (!r.ok())
            break;
        if (!id.startsWith(QLatin1String("qvpic:")) || !store->put(id, bytes, format))
            r.fail(QStringLiteral("damaged picture"));
    }
    const QTextFrameFormat root = r.format(Ctx::Root).toFrameFormat();
    if (!r.ok())
        return finish(false, r.error());
    doc->rootFrame()->setFrameFormat(root);
    QTextCursor cur(doc);
    cur.beginEditBlock();
    Builder b(doc, r);
    b.frame(cur, 0);
    cur.endEditBlock();
    if (r.ok() && !r.atEnd())
        r.fail(QStringLiteral("trailing data"));
    return finish(r.ok(), r.error());
}

} // namespace qv::rt
