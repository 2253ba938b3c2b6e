#include "platform/richtext/NoteText.h"

#include "platform/richtext/NoteStream.h"
#include "platform/richtext/NoteStreamFormat.h"
#include "platform/richtext/RichText.h"

#include <QTextFormat>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qv::rt {

namespace {

using namespace notestream;

constexpr char16_t ParagraphEnd = 0x2029;

class Scanner {
public:
    Scanner(const QByteArray& d, QString& out, QStringDecoder& utf8)
        : m_begin(reinterpret_cast<const uchar*>(d.constData())), m_p(m_begin + 8), m_end(m_begin + d.size()),
          m_out(out), m_utf8(utf8) {}

    bool ok() const { return !m_error; }
    QString error() const {
        return QString::fromLatin1(m_error) + QStringLiteral(" (at byte %1)").arg(m_errorAt - m_begin);
    }
    qsizetype size() const { return m_size; }
    bool atEnd() const { return m_p >= m_end; }

    void fail(const char* why) {
        if (!m_error) {
            m_error = why;
            m_errorAt = m_p;
        }
    }

    quint8 u8() {
        if (!need(1))
            return 0;
        return *m_p++;
    }
    quint32 u32() {
        if (!need(4))
            return 0;
        const quint32 v = quint32(m_p[0]) | quint32(m_p[1]) << 8 | quint32(m_p[2]) << 16 | quint32(m_p[3]) << 24;
        m_p += 4;
        return v;
    }

    void pictures() {
        const quint32 n = count(12);
        for (quint32 i = 0; i < n && ok(); ++i) {
            const QByteArrayView id = bytes();
            bytes(); // format
            bytes(); // picture bytes, never decoded here
            if (ok() && !id.startsWith("qvpic:"))
                fail("damaged picture");
        }
    }

    // Reads a format and returns the object type it takes in its context, or -1 after failing.
    int format(Ctx ctx) {
        const quint8 type = u8();
        const quint32 objectType = u32();
        const quint32 n = count(5);
        for (quint32 i = 0; i < n && ok(); ++i) {
            u32(); // key
            value(0);
        }
        if (!ok())
            return -1;
        int wanted = -1;
        switch (ctx) {
        case Ctx::Fragment:
            if (type != QTextFormat::CharFormat)
                break;
            if (objectType == QTextFormat::TableCellObject)
                wanted = 0;
            else if (objectType == 0 || objectType == QTextFormat::ImageObject || objectType == CheckBoxObject)
                wanted = int(objectType);
            break;
        case Ctx::BlockChar:
            if (type == QTextFormat::CharFormat && (objectType == 0 || objectType == QTextFormat::TableCellObject))
                wanted = 0;
            break;
        case Ctx::Cell:
            if (type == QTextFormat::CharFormat && objectType == QTextFormat::TableCellObject)
                wanted = int(objectType);
            break;
        case Ctx::Block:
            if (type == QTextFormat::BlockFormat)
                wanted = 0;
            break;
        case Ctx::Table:
            if (type == QTextFormat::FrameFormat)
                wanted = QTextFormat::TableObject;
            break;
        case Ctx::Root:
            if (type == QTextFormat::FrameFormat)
                wanted = 0;
            break;
        case Ctx::List:
            if (type == QTextFormat::ListFormat)
                wanted = 0;
            break;
        }
        if (wanted < 0)
            fail("unexpected format");
        return wanted;
    }

    // The items of one frame. Every paragraph, the empty ones a table leaves before and after
    // itself included, ends with U+2029.
    void frame(int depth) {
        bool blockUsed = false;
        for (;;) {
            const quint8 item = u8();
            if (!ok())
                return;
            if (item == IEnd) {
                endParagraph();
                return;
            }
            if (item == IBlock) {
                if (blockUsed)
                    endParagraph();
                block();
                blockUsed = true;
            } else if (item == ITable) {
                if (depth >= MaxNesting) {
                    fail("tables nested too deep");
                    return;
                }
                endParagraph();
                table(depth);
                blockUsed = false;
            } else {
                fail("unknown item");
                return;
            }
        }
    }

private:
    bool need(qsizetype n) {
        if (m_error)
            return false;
        if (n < 0 || m_end - m_p < n) {
            fail("truncated stream");
            return false;
        }
        return true;
    }
    quint64 u64() {
        if (!need(8))
            return 0;
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v |= quint64(m_p[i]) << (8 * i);
        m_p += 8;
        return v;
    }
    void f64() {
        const quint64 v = u64();
        double d;
        std::memcpy(&d, &v, 8);
        if (!std::isfinite(d) || std::fabs(d) > 1e7)
            fail("number out of range");
    }
    // A count of things each at least minSize bytes long.
    quint32 count(qsizetype minSize) {
        const quint32 n = u32();
        if (ok() && qsizetype(n) * minSize > m_end - m_p) {
            fail("count exceeds the data");
            return 0;
        }
        return n;
    }
    QByteArrayView bytes() {
        const quint32 n = u32();
        if (!need(qsizetype(n)))
            return {};
        const QByteArrayView b(m_p, qsizetype(n));
        m_p += n;
        return b;
    }
    void color() {
        u8();
        u32();
    }

    void value(int depth) {
        switch (u8()) {
        case VBool:
            u8();
            return;
        case VInt:
            u32();
            return;
        case VLongLong:
            u64();
            return;
        case VDouble:
            f64();
            return;
        case VString:
        case VBytes:
            bytes();
            return;
        case VStringList: {
            const quint32 n = count(4);
            for (quint32 i = 0; i < n && ok(); ++i)
                bytes();
            return;
        }
        case VBrush:
            u8();
            color();
            return;
        case VColor:
            color();
            return;
        case VPen: {
            const quint8 style = u8();
            f64();
            color();
            if (style > Qt::CustomDashLine)
                fail("bad pen");
            return;
        }
        case VLength: {
            const quint8 type = u8();
            f64();
            if (type > QTextLength::PercentageLength)
                fail("bad length");
            return;
        }
        case VTab: {
            f64();
            const quint8 type = u8();
            u8();
            u8(); // delimiter
            if (type > QTextOption::DelimiterTab)
                fail("bad tab");
            return;
        }
        case VList: {
            if (depth >= MaxVariantDepth) {
                fail("list nested too deep");
                return;
            }
            const quint32 n = count(2);
            for (quint32 i = 0; i < n && ok(); ++i)
                value(depth + 1);
            return;
        }
        default:
            // Reached after a failure too; the first error stands.
            fail("unknown value type");
            return;
        }
    }

    void block() {
        format(Ctx::Block);
        format(Ctx::BlockChar);
        const quint32 listId = u32();
        if (ok() && listId > m_lists) {
            // Lists are numbered in the order they first occur.
            if (listId != m_lists + 1) {
                fail("bad list id");
                return;
            }
            format(Ctx::List);
            ++m_lists;
        }
        if (!ok())
            return;
        const quint32 n = count(10);
        for (quint32 i = 0; i < n && ok(); ++i) {
            const int objectType = format(Ctx::Fragment);
            const QByteArrayView utf8 = bytes();
            if (!ok())
                return;
            run(utf8, objectType);
        }
    }

    // Appends a run's text as the full reader decodes it: each run on its own, a leading U+FEFF kept.
    void run(QByteArrayView utf8, int objectType) {
        m_utf8.resetState();
        reserve(m_utf8.requiredSpace(utf8.size()) + 1);
        QChar* const start = m_out.data() + m_size;
        QChar* const end = m_utf8.appendToBuffer(start, utf8);
        if (end == start) {
            fail("bad text");
            return;
        }
        if (objectType != 0) {
            if (std::any_of(start, end, [](QChar c) { return c != QChar::ObjectReplacementCharacter; })) {
                fail("object without its character");
                return;
            }
        } else {
            // Qt keeps paragraph and frame boundaries in the text itself. Checked without branches:
            // good text, the common case, then costs a few instructions a character.
            bool bad = false;
            for (const QChar* c = start; c != end; ++c) {
                const char16_t u = c->unicode();
                bad |= (u == '\n') | (u == '\r') | (u == 0x2029) | (u == 0xFDD0) | (u == 0xFDD1);
            }
            if (bad) {
                fail("bad text");
                return;
            }
        }
        m_size = end - m_out.constData();
    }

    void table(int depth) {
        format(Ctx::Table);
        const quint32 rows = u32();
        const quint32 cols = u32();
        if (!ok())
            return;
        if (rows == 0 || cols == 0 || rows > 4096 || cols > 256 || qint64(rows) * cols > 65536) {
            fail("bad table size");
            return;
        }
        const quint32 ncells = count(16 + 11);
        if (!ok())
            return;
        if (ncells == 0 || ncells > rows * cols) {
            fail("bad cell count");
            return;
        }
        std::vector<char> covered(std::size_t(rows) * cols, 0);
        // Where each cell's text starts: the document holds cells in grid order, the stream need not.
        struct Cell {
            quint32 at;
            qsizetype start;
        };
        std::vector<Cell> cells;
        cells.reserve(ncells);
        bool inOrder = true;
        for (quint32 i = 0; i < ncells && ok(); ++i) {
            const quint32 r = u32(), c = u32(), rs = u32(), cs = u32();
            format(Ctx::Cell);
            if (!ok())
                return;
            if (r >= rows || c >= cols || rs == 0 || cs == 0 || rs > rows - r || cs > cols - c) {
                fail("bad cell");
                return;
            }
            for (quint32 y = r; y < r + rs; ++y)
                for (quint32 x = c; x < c + cs; ++x) {
                    char& b = covered[std::size_t(y) * cols + x];
                    if (b) {
                        fail("overlapping cells");
                        return;
                    }
                    b = 1;
                }
            const quint32 at = r * cols + c;
            if (!cells.empty() && at < cells.back().at)
                inOrder = false;
            cells.push_back({at, m_size});
            frame(depth + 1);
        }
        if (!ok())
            return;
        if (std::find(covered.begin(), covered.end(), 0) != covered.end()) {
            fail("cells leave gaps");
            return;
        }
        if (!inOrder)
            reorder(cells);
    }

    template <typename Cells>
    void reorder(Cells& cells) {
        const qsizetype from = cells.front().start;
        std::vector<std::pair<quint32, QStringView>> parts;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const qsizetype end = i + 1 < cells.size() ? cells[i + 1].start : m_size;
            parts.push_back({cells[i].at, QStringView(m_out.constData() + cells[i].start, end - cells[i].start)});
        }
        std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QString sorted;
        sorted.reserve(m_size - from);
        for (const auto& p : parts)
            sorted.append(p.second);
        std::copy(sorted.cbegin(), sorted.cend(), m_out.begin() + from);
    }

    void endParagraph() {
        reserve(1);
        m_out.data()[m_size++] = QChar(ParagraphEnd);
    }

    void reserve(qsizetype more) {
        if (m_size + more > m_out.size())
            m_out.resize(std::max(m_size + more, 2 * m_out.size()));
    }

    const uchar* m_begin;
    const uchar* m_p;
    const uchar* m_end;
    QString& m_out;
    QStringDecoder& m_utf8;
    qsizetype m_size = 0;
    quint32 m_lists = 0;
    const char* m_error = nullptr;
    const uchar* m_errorAt = nullptr;
};

} // namespace

bool NoteTextReader::read(const QByteArray& data, QString* error) {
    m_size = 0;
    auto refuse = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!looksLikeNoteStream(data))
        return refuse(QStringLiteral("not a note stream"));
    const quint16 version = quint16(quint8(data[6]) | (quint8(data[7]) << 8));
    if (version != NoteStreamVersion)
        return refuse(QStringLiteral("unsupported note stream version %1").arg(version));
    Scanner s(data, m_text, m_utf8);
    s.u8(); // flags
    s.u8();
    s.pictures();
    s.format(Ctx::Root);
    if (s.ok())
        s.frame(0);
    if (s.ok() && !s.atEnd())
        s.fail("trailing data");
    if (!s.ok())
        return refuse(s.error());
    // The last paragraph needs no separator after it.
    m_size = s.size() - 1;
    return true;
}

} // namespace qv::rt
