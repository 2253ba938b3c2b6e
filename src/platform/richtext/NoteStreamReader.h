#pragma once

// The one reader of the note stream (NoteStreamFormat.h): a bounds-checked Reader for its values and
// formats, and a Walker that goes through its header and frames with every check of the format,
// handing what it finds to a sink. The document builder (NoteStream.cpp) and the text-only readers
// (NoteText.cpp, plainTextOfParagraphs) are sinks of it, so a change of the format is made once.

#include "platform/richtext/NoteStreamFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QString>
#include <QTextFormat>
#include <QVariant>

#include <vector>

namespace qv::rt::notestream {

// Every read is bounds-checked; the first failure sticks and later reads return zeros.
class Reader {
public:
    explicit Reader(const QByteArray& d) : m_d(d) {}

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    void fail(const QString& why) {
        if (m_error.isEmpty())
            m_error = why + QStringLiteral(" (at byte %1)").arg(m_pos);
    }
    bool atEnd() const { return m_pos >= m_d.size(); }

    quint8 u8() {
        if (!need(1))
            return 0;
        return quint8(m_d.constData()[m_pos++]);
    }
    quint16 u16() {
        const quint16 a = u8();
        return quint16(a | (u8() << 8));
    }
    quint32 u32() {
        if (!need(4))
            return 0;
        const auto* p = reinterpret_cast<const uchar*>(m_d.constData() + m_pos);
        m_pos += 4;
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    qint64 i64();
    double f64();
    // A count of things each at least minSize bytes long.
    quint32 count(qsizetype minSize) {
        const quint32 n = u32();
        if (ok() && qsizetype(n) * minSize > m_d.size() - m_pos) {
            fail(QStringLiteral("count exceeds the data"));
            return 0;
        }
        return n;
    }
    // A length-prefixed run of bytes, seen in place.
    QByteArrayView view() {
        const quint32 n = u32();
        if (!need(qsizetype(n)))
            return {};
        const QByteArrayView b(m_d.constData() + m_pos, qsizetype(n));
        m_pos += n;
        return b;
    }
    QByteArray bytes();
    // Text as it was, a leading U+FEFF included (a plain UTF-8 conversion takes it for a byte order mark).
    QString str();

    // Reads a format and vets it for its context.
    QTextFormat format(Ctx ctx);
    // Reads a format with format()'s checks without making it; the object type it would carry, or -1.
    int skipFormat(Ctx ctx);

private:
    bool need(qsizetype n) {
        if (!ok())
            return false;
        if (n < 0 || m_d.size() - m_pos < n) {
            fail(QStringLiteral("truncated stream"));
            return false;
        }
        return true;
    }
    QVariant value(int depth);
    QVariant valueOf(quint8 t, int depth);
    void skipValue(int depth);
    QColor color();
    int objectTypeFor(Ctx ctx, quint8 type, quint32 objectType);

    const QByteArray& m_d;
    qsizetype m_pos = 8; // after the magic and the version
    QString m_error;
};

// Why a run's decoded text cannot stand in a document, or null: empty, a paragraph or frame boundary
// inside (Qt keeps those in the text itself), or an object's format on anything but its character.
const char* runTextProblem(const QChar* begin, const QChar* end, int objectType);

// The stream's version, or 0 when it does not start like a note stream.
quint16 streamVersion(const QByteArray& data);

// Goes through a stream for a sink, which offers:
//   static constexpr bool BuildsFormats;       formats made (QTextFormat) or only checked (object type)
//   void picture(const QString& id, QByteArrayView format, QByteArrayView bytes, Reader&)
//   void root(const QTextFormat&) / root(int)
//   void block(const Fmt& block, const Fmt& blockChar, quint32 listId, const QTextFormat* newList,
//              bool blockUsed, bool firstInCell, Reader&)   (newList null unless the list starts here)
//   void run(const Fmt& fragment, int objectType, QByteArrayView utf8, Reader&)
//   void beginTable(const Fmt& table, quint32 rows, quint32 cols, Reader&)
//   void beginCell(quint32 row, quint32 col, quint32 rowSpan, quint32 colSpan, const Fmt& cell, Reader&)
//   void endCell(); void endTable(Reader&); void endFrame(); void beforeTable()
// where Fmt is QTextFormat when BuildsFormats, else int (the object type). A sink fails through the
// Reader; the walk stops at the first failure.
template <typename Sink> class Walker {
public:
    Walker(Reader& r, Sink& s) : m_r(r), m_s(s) {}

    // The whole stream after its version: flags, pictures, the root frame's format and its items.
    void walk() {
        m_r.u16(); // flags
        const quint32 npics = m_r.count(12);
        for (quint32 i = 0; i < npics && m_r.ok(); ++i) {
            const QByteArrayView id = m_r.view();
            const QByteArrayView format = m_r.view();
            const QByteArrayView bytes = m_r.view();
            if (!m_r.ok())
                return;
            if (!id.startsWith("qvpic:")) {
                m_r.fail(QStringLiteral("damaged picture"));
                return;
            }
            m_s.picture(QString::fromUtf8(id), format, bytes, m_r);
        }
        if (!m_r.ok())
            return;
        const auto root = readFormat(Ctx::Root);
        if (!m_r.ok())
            return;
        m_s.root(root);
        frame(0);
        if (m_r.ok() && !m_r.atEnd())
            m_r.fail(QStringLiteral("trailing data"));
    }

private:
    auto readFormat(Ctx ctx) {
        if constexpr (Sink::BuildsFormats)
            return m_r.format(ctx);
        else
            return m_r.skipFormat(ctx);
    }
    static int objectTypeOf(const QTextFormat& f) { return f.objectType(); }
    static int objectTypeOf(int t) { return t; }

    void frame(int depth) {
        bool blockUsed = false; // a paragraph of the frame was read already
        for (;;) {
            const quint8 item = m_r.u8();
            if (!m_r.ok())
                return;
            if (item == IEnd) {
                m_s.endFrame();
                return;
            }
            if (item == IBlock) {
                block(blockUsed, depth > 0 && !blockUsed);
                blockUsed = true;
            } else if (item == ITable) {
                if (depth >= MaxNesting) {
                    m_r.fail(QStringLiteral("tables nested too deep"));
                    return;
                }
                // A table right at the start of a frame: Qt keeps an empty paragraph before it.
                m_s.beforeTable();
                table(depth);
                // Then the empty paragraph Qt keeps after a table.
                blockUsed = false;
            } else {
                m_r.fail(QStringLiteral("unknown item %1").arg(item));
                return;
            }
            if (!m_r.ok())
                return;
        }
    }

    void block(bool blockUsed, bool firstInCell) {
        const auto bf = readFormat(Ctx::Block);
        const auto cf = readFormat(Ctx::BlockChar);
        const quint32 listId = m_r.u32();
        if (!m_r.ok())
            return;
        QTextFormat newList;
        bool starts = false;
        if (listId > m_lists) {
            // Lists are numbered in the order they first occur.
            if (listId != m_lists + 1) {
                m_r.fail(QStringLiteral("bad list id"));
                return;
            }
            const auto lf = readFormat(Ctx::List);
            if constexpr (Sink::BuildsFormats)
                newList = lf;
            ++m_lists;
            starts = true;
        }
        if (!m_r.ok())
            return;
        m_s.block(bf, cf, listId, starts ? &newList : nullptr, blockUsed, firstInCell, m_r);
        const quint32 n = m_r.count(10);
        for (quint32 i = 0; i < n && m_r.ok(); ++i) {
            const auto f = readFormat(Ctx::Fragment);
            const QByteArrayView utf8 = m_r.view();
            if (!m_r.ok())
                return;
            m_s.run(f, objectTypeOf(f), utf8, m_r);
        }
    }

    void table(int depth) {
        const auto tf = readFormat(Ctx::Table);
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
        m_s.beginTable(tf, rows, cols, m_r);
        // Cells must tile the grid exactly.
        std::vector<char> covered(std::size_t(rows) * cols, 0);
        for (quint32 i = 0; i < ncells && m_r.ok(); ++i) {
            const quint32 r = m_r.u32(), c = m_r.u32(), rs = m_r.u32(), cs = m_r.u32();
            const auto cellFmt = readFormat(Ctx::Cell);
            if (!m_r.ok())
                return;
            if (r >= rows || c >= cols || rs == 0 || cs == 0 || rs > rows - r || cs > cols - c) {
                m_r.fail(QStringLiteral("bad cell"));
                return;
            }
            for (quint32 y = r; y < r + rs; ++y)
                for (quint32 x = c; x < c + cs; ++x) {
                    char& b = covered[std::size_t(y) * cols + x];
                    if (b) {
                        m_r.fail(QStringLiteral("overlapping cells"));
                        return;
                    }
                    b = 1;
                }
            m_s.beginCell(r, c, rs, cs, cellFmt, m_r);
            if (!m_r.ok())
                return;
            frame(depth + 1);
            m_s.endCell();
        }
        if (!m_r.ok())
            return;
        for (char b : covered)
            if (!b) {
                m_r.fail(QStringLiteral("cells leave gaps"));
                return;
            }
        m_s.endTable(m_r);
    }

    Reader& m_r;
    Sink& m_s;
    quint32 m_lists = 0;
};

} // namespace qv::rt::notestream
