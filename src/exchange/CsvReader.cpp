#include "exchange/CsvReader.h"

#include <QIODevice>
#include <QSet>

#include <limits>

namespace qv::exchange {

namespace {
constexpr qint64 kChunk = 64 * 1024;
const QString kLineBreak = QStringLiteral("\r\n");
} // namespace

LineReader::LineReader(QIODevice* device) : m_device(device) {
    const QByteArray head = m_device->peek(3);
    QStringDecoder::Encoding encoding = QStringDecoder::System;
    if (head.startsWith("\xEF\xBB\xBF")) {
        encoding = QStringDecoder::Utf8;
        m_dataStart = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        encoding = QStringDecoder::Utf16LE;
        m_dataStart = 2;
        m_unit = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
        m_dataStart = 2;
        m_unit = 2;
        m_bigEndian = true;
    }
    // Our own mark handling: the decoder must not eat or keep one.
    m_decoder = QStringDecoder(encoding, QStringDecoder::Flag::Stateless);
    m_damaged = m_unit == 2 && !m_device->isSequential() && (m_device->size() - m_dataStart) % 2 != 0;
    if (!m_damaged && m_dataStart > 0 && !m_device->isSequential())
        m_damaged = !wellEncoded();
    seek(m_dataStart);
}

// Whether the text after the mark keeps to the encoding the mark names: in UTF-16 every high
// surrogate followed by a low one and no low one alone, in UTF-8 no byte outside a sequence. Any
// such file was cut or mangled, like one of an odd length; it is read once through, in chunks.
bool LineReader::wellEncoded() {
    if (!m_device->seek(m_dataStart))
        return true; // the reads that follow fail and say so
    QByteArray chunk;
    QByteArray carried; // an unfinished UTF-8 sequence from the chunk before
    bool highPending = false;
    for (;;) {
        chunk = m_device->read(kChunk);
        if (chunk.isEmpty())
            break;
        if (m_unit == 2) {
            const char* d = chunk.constData();
            for (qsizetype i = 0; i + 1 < chunk.size(); i += 2) {
                const ushort u = m_bigEndian ? ushort(uchar(d[i]) << 8 | uchar(d[i + 1]))
                                             : ushort(uchar(d[i + 1]) << 8 | uchar(d[i]));
                const bool high = u >= 0xD800 && u <= 0xDBFF;
                const bool low = u >= 0xDC00 && u <= 0xDFFF;
                if (highPending != low)
                    return false;
                highPending = high;
            }
        } else {
            chunk.prepend(carried);
            // Up to three bytes of a sequence the next chunk finishes.
            qsizetype end = chunk.size();
            for (int back = 1; back <= 3 && back <= chunk.size(); ++back) {
                const uchar c = uchar(chunk.at(chunk.size() - back));
                if ((c & 0xC0) == 0x80)
                    continue;
                const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (length > back)
                    end = chunk.size() - back;
                break;
            }
            carried = chunk.mid(end);
            if (!QByteArrayView(chunk.constData(), end).isValidUtf8())
                return false;
        }
    }
    return !highPending && carried.isEmpty();
}

bool LineReader::seek(qint64 offset) {
    m_decoder.resetState();
    m_buffer.clear();
    m_pos = 0;
    m_eof = false;
    m_bufferStart = offset;
    if (!m_device->seek(offset)) {
        m_failed = true;
        m_eof = true;
        return false;
    }
    return true;
}

bool LineReader::fill() {
    if (m_eof)
        return false;
    // Drop what has been read, keep the unread tail.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_bufferStart += m_pos;
        m_pos = 0;
    }
    const qsizetype before = m_buffer.size();
    m_buffer.resize(before + kChunk);
    const qint64 got = m_device->read(m_buffer.data() + before, kChunk);
    if (got < 0)
        m_failed = true;
    m_buffer.resize(before + qMax<qint64>(got, 0));
    if (got <= 0) {
        m_eof = true;
        return false;
    }
    return true;
}

// Index of the next CR or LF code unit at or after from (-1 when the buffer has none); breakBytes
// is its length, CR LF counted whole (0 when a CR ends the buffer and the next unit is unknown).
qsizetype LineReader::findBreak(qsizetype from, int& breakBytes) {
    const char* d = m_buffer.constData();
    const qsizetype n = m_buffer.size();
    for (qsizetype i = from; i + m_unit <= n; i += m_unit) {
        ushort u;
        if (m_unit == 1)
            u = uchar(d[i]);
        else if (m_bigEndian)
            u = ushort(uchar(d[i]) << 8 | uchar(d[i + 1]));
        else
            u = ushort(uchar(d[i + 1]) << 8 | uchar(d[i]));
        if (u == '\n') {
            breakBytes = m_unit;
            return i;
        }
        if (u == '\r') {
            const qsizetype next = i + m_unit;
            if (next + m_unit > n) {
                breakBytes = 0;
                return i;
            }
            const bool lf = m_unit == 1   ? d[next] == '\n'
                            : m_bigEndian ? (d[next] == 0 && d[next + 1] == '\n')
                                          : (d[next] == '\n' && d[next + 1] == 0);
            breakBytes = lf ? 2 * m_unit : m_unit;
            return i;
        }
    }
    return -1;
}

// Decodes bytes of the buffer from from as the line; a line beyond the bound keeps only its head.
void LineReader::take(QString& line, qsizetype from, qsizetype bytes) {
    m_lineOffset = m_bufferStart + from;
    if (m_maxLine >= 0) {
        // Enough bytes for the bound in any encoding: up to four per character in 8-bit ones.
        const qsizetype window = m_maxLine * (m_unit == 1 ? 4 : 2);
        if (bytes > window) {
            bytes = window;
            m_lineCut = true;
        }
    }
    // Each line is decoded on its own: Qt's UTF-16 decoder keeps an odd byte even when told to be
    // stateless, and it would shift every code unit of the next line read.
    m_decoder.resetState();
    line = m_decoder.decode(QByteArrayView(m_buffer.constData() + from, bytes));
    if (m_maxLine >= 0 && line.size() > m_maxLine) {
        line.truncate(m_maxLine);
        m_lineCut = true;
    }
}

// Moves past the next line break without keeping what comes before it.
void LineReader::skipRestOfLine() {
    for (;;) {
        int breakBytes = 0;
        const qsizetype at = findBreak(m_pos, breakBytes);
        if (at >= 0 && (breakBytes > 0 || m_eof)) {
            m_pos = at + (breakBytes > 0 ? breakBytes : m_unit);
            return;
        }
        if (m_eof) {
            m_pos = m_buffer.size();
            return;
        }
        // Keep a CR at the end (its LF may follow) and a part of a code unit.
        m_pos = at >= 0 ? at : m_buffer.size() - (m_buffer.size() - m_pos) % m_unit;
        fill();
    }
}

bool LineReader::readLine(QString& line) {
    if (m_damaged)
        return false;
    qsizetype scanFrom = m_pos;
    for (;;) {
        int breakBytes = 0;
        const qsizetype at = findBreak(scanFrom, breakBytes);
        if (at >= 0 && (breakBytes > 0 || m_eof)) {
            take(line, m_pos, at - m_pos);
            m_pos = at + (breakBytes > 0 ? breakBytes : m_unit);
            return true;
        }
        if (m_eof) {
            if (m_pos >= m_buffer.size())
                return false;
            // The last line, without a break.
            take(line, m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size();
            return true;
        }
        if (m_maxLine >= 0 && at < 0 && m_buffer.size() - m_pos > m_maxLine * (m_unit == 1 ? 4 : 2)) {
            // Far too long already: its head is the line, and the rest is never held.
            take(line, m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size() - (m_buffer.size() - m_pos) % m_unit;
            skipRestOfLine();
            return true;
        }
        // Go on scanning where this pass stopped (a CR at the end is looked at again).
        const qsizetype scanned = (at >= 0 ? at : m_buffer.size() - (m_buffer.size() - m_pos) % m_unit) - m_pos;
        fill();
        scanFrom = m_pos + scanned;
    }
}

QString readCsvField(QString& line, qsizetype& pos, QChar separator, const std::function<bool(QString&)>& nextLine,
                     qsizetype maxLength, bool* cut) {
    const qsizetype bound = maxLength < 0 ? std::numeric_limits<qsizetype>::max() : maxLength;
    const qsizetype n0 = line.size();
    if (pos >= n0 || line.at(pos) != QLatin1Char('"')) {
        const qsizetype at = line.indexOf(separator, pos);
        QString field;
        if (at < 0) {
            field = line.mid(pos);
            pos = n0;
        } else {
            field = line.mid(pos, at - pos);
            pos = at + 1;
        }
        if (field.size() > bound) {
            field.truncate(bound);
            if (cut)
                *cut = true;
        }
        return field;
    }
    QString result;
    QString content;
    // Past the bound the field's lines are still used up, but nothing more is kept.
    const auto add = [&](QString& to, QStringView text) {
        const qsizetype room = bound - result.size() - content.size();
        if (text.size() > room) {
            text = text.left(qMax<qsizetype>(room, 0));
            if (cut)
                *cut = true;
        }
        to += text;
    };
    int quotes = 1;
    qsizetype p = pos + 1;
    bool closed = false;
    const QChar quote(QLatin1Char('"'));
    // A mark at the very end opens a field that starts on the next line.
    auto continueOnNextLine = [&]() -> bool {
        result += content;
        content.clear();
        add(result, kLineBreak);
        line.clear();
        while (line.isEmpty()) {
            if (!nextLine(line)) {
                line.clear();
                return false;
            }
            p = 0;
            if (line.isEmpty())
                add(result, kLineBreak);
        }
        return true;
    };
    if (p >= line.size() && !continueOnNextLine()) {
        pos = 0;
        return result;
    }
    while (p < line.size() && !closed) {
        const QChar c = line.at(p);
        const bool last = p + 1 >= line.size();
        if (c != quote) {
            // The text up to the next mark in one piece.
            qsizetype q = line.indexOf(quote, p);
            if (q < 0)
                q = line.size();
            add(content, QStringView(line).mid(p, q - p));
            p = q;
            if (p >= line.size() && !continueOnNextLine()) {
                pos = 0;
                return result;
            }
            continue;
        } else if (!last && line.at(p + 1) == quote) {
            quotes += 2;
            add(content, QStringView(&quote, 1));
            ++p;
        } else {
            ++quotes;
            if (quotes % 2 == 0 && (last || line.at(p + 1) == separator)) {
                closed = true;
                result += content;
                pos = last ? line.size() : p + 2;
            }
            // Otherwise the stray mark is dropped.
        }
        ++p;
        if (!closed && p >= line.size() && !continueOnNextLine()) {
            pos = 0;
            return result;
        }
    }
    return result;
}

QString ReadCsvField(QString& line, QChar separator, const QStringList& lines, int& lineIndex) {
    qsizetype pos = 0;
    const QString field = readCsvField(line, pos, separator, [&](QString& next) {
        if (lineIndex >= lines.size() - 1)
            return false;
        next = lines.at(++lineIndex);
        return true;
    });
    line = line.mid(pos);
    return field;
}

QStringList csvColumnNames(const QStringList& headerFields) {
    QStringList names;
    QSet<QString> used;
    for (QString field : headerFields) {
        const qsizetype cut = field.indexOf(kLineBreak);
        if (cut >= 0)
            field.truncate(cut);
        // Blanks and control characters around a name do not make one.
        qsizetype a = 0, b = field.size();
        while (a < b && field.at(a).unicode() <= 0x20)
            ++a;
        while (b > a && field.at(b - 1).unicode() <= 0x20)
            --b;
        QString name = a < b ? field : QStringLiteral("Field");
        if (used.contains(name.toLower())) {
            for (int n = 1;; ++n) {
                const QString candidate = name + QString::number(n);
                if (!used.contains(candidate.toLower())) {
                    name = candidate;
                    break;
                }
            }
        }
        used.insert(name.toLower());
        names << name;
    }
    return names;
}

CsvReader::CsvReader(QIODevice* device, QChar separator, Limits limits)
    : m_lines(device), m_separator(separator), m_limits(limits) {
    m_lines.setMaxLineLength(limits.maxRecordLength);
}

// Fields from the front of line, at most maxFields, within the record bound.
QStringList CsvReader::readFields(QString& line, qsizetype& pos, int maxFields) {
    QStringList fields;
    qsizetype used = 0;
    const qsizetype bound = m_limits.maxRecordLength;
    const auto next = [this](QString& l) { return m_lines.readLine(l); };
    while (pos < line.size() && fields.size() < maxFields) {
        const qsizetype room = bound < 0 ? -1 : qMax<qsizetype>(bound - used, 0);
        fields << readCsvField(line, pos, m_separator, next, room, &m_recordCut);
        used += fields.last().size();
    }
    return fields;
}

bool CsvReader::readHeader() {
    QString line;
    m_columns.clear();
    if (!m_lines.readLine(line))
        return false;
    const int maxColumns = m_limits.maxColumns < 0 ? std::numeric_limits<int>::max() : m_limits.maxColumns;
    qsizetype pos = 0;
    const QStringList fields = readFields(line, pos, maxColumns);
    // What is left of the line is further columns; a quoted one may go on over the next lines, which
    // must not be taken for records.
    if (pos < line.size()) {
        m_columnsCut = true;
        const auto next = [this](QString& l) { return m_lines.readLine(l); };
        while (pos < line.size())
            readCsvField(line, pos, m_separator, next, 0);
    }
    m_columns = csvColumnNames(fields);
    return true;
}

bool CsvReader::readRecord(QStringList& fields, qint64* offset) {
    QString line;
    fields.clear();
    if (!m_lines.readLine(line))
        return false;
    if (offset)
        *offset = m_lines.lineOffset();
    qsizetype pos = 0;
    fields = readFields(line, pos, int(m_columns.size()));
    return true;
}

} // namespace qv::exchange
