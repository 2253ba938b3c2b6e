#include "platform/richtext/NoteText.h"

#include "platform/richtext/NoteStream.h"
#include "platform/richtext/NoteStreamReader.h"

#include <algorithm>
#include <vector>

namespace qv::rt {

namespace {

using namespace notestream;

constexpr char16_t ParagraphEnd = 0x2029;

// Gathers the text into a buffer kept from note to note. Every paragraph, the empty ones a table
// leaves before and after itself included, ends with U+2029.
class TextSink {
public:
    static constexpr bool BuildsFormats = false;

    TextSink(QString& out, QStringDecoder& utf8) : m_out(out), m_utf8(utf8) {}
    qsizetype size() const { return m_size; }

    void picture(const QString&, QByteArrayView, QByteArrayView, Reader&) {} // never decoded here
    void root(int) {}
    void block(int, int, quint32, const QTextFormat*, bool blockUsed, bool, Reader&) {
        if (blockUsed)
            endParagraph();
    }
    // A run's text as the document builder decodes it: each run on its own, a leading U+FEFF kept.
    void run(int, int objectType, QByteArrayView utf8, Reader& r) {
        m_utf8.resetState();
        reserve(m_utf8.requiredSpace(utf8.size()) + 1);
        QChar* const start = m_out.data() + m_size;
        QChar* const end = m_utf8.appendToBuffer(start, utf8);
        if (const char* why = runTextProblem(start, end, objectType)) {
            r.fail(QString::fromLatin1(why));
            return;
        }
        m_size = end - m_out.constData();
    }
    void beforeTable() { endParagraph(); }
    void beginTable(int, quint32, quint32 cols, Reader&) { m_tables.push_back({cols, {}}); }
    void beginCell(quint32 row, quint32 col, quint32, quint32, int, Reader&) {
        Table& t = m_tables.back();
        t.cells.push_back({row * t.cols + col, m_size});
    }
    void endCell() {}
    // The document holds cells in grid order, the stream need not.
    void endTable(Reader&) {
        std::vector<Cell>& cells = m_tables.back().cells;
        if (!std::is_sorted(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.at < b.at; }))
            reorder(cells);
        m_tables.pop_back();
    }
    void endFrame() { endParagraph(); }

private:
    struct Cell {
        quint32 at;      // row-major index of its top-left corner
        qsizetype start; // where its text starts
    };
    struct Table {
        quint32 cols;
        std::vector<Cell> cells;
    };

    void reorder(const std::vector<Cell>& cells) {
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

    QString& m_out;
    QStringDecoder& m_utf8;
    qsizetype m_size = 0;
    std::vector<Table> m_tables;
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
    const quint16 version = streamVersion(data);
    if (version != NoteStreamVersion)
        return refuse(QStringLiteral("unsupported note stream version %1").arg(version));
    Reader r(data);
    TextSink sink(m_text, m_utf8);
    Walker<TextSink>(r, sink).walk();
    if (!r.ok())
        return refuse(r.error());
    // The last paragraph needs no separator after it.
    m_size = sink.size() - 1;
    return true;
}

} // namespace qv::rt
