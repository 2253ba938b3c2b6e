#include "exchange/CsvReader.h"

#include <QIODevice>
#include <QSet>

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
    seek(m_dataStart);
}

bool LineReader::seek(qint64 offset) {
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

bool LineReader::readLine(QString& line) {
    qsizetype scanFrom = m_pos;
    for (;;) {
        int breakBytes = 0;
        const qsizetype at = findBreak(scanFrom, breakBytes);
        if (at >= 0 && (breakBytes > 0 || m_eof)) {
            m_lineOffset = m_bufferStart + m_pos;
            line = m_decoder.decode(QByteArrayView(m_buffer.constData() + m_pos, at - m_pos));
            m_pos = at + (breakBytes > 0 ? breakBytes : m_unit);
            return true;
        }
        if (m_eof) {
            if (m_pos >= m_buffer.size())
                return false;
            // The last line, without a break.
            m_lineOffset = m_bufferStart + m_pos;
            line = m_decoder.decode(QByteArrayView(m_buffer.constData() + m_pos, m_buffer.size() - m_pos));
            m_pos = m_buffer.size();
            return true;
        }
        // Go on scanning where this pass stopped (a CR at the end is looked at again).
        const qsizetype scanned = (at >= 0 ? at : m_buffer.size() - (m_buffer.size() - m_pos) % m_unit) - m_pos;
        fill();
        scanFrom = m_pos + scanned;
    }
}

QString readCsvField(QString& line, qsizetype& pos, QChar separator, const std::function<bool(QString&)>& nextLine) {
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
        return field;
    }
    QString result;
    QString content;
    int quotes = 1;
    qsizetype p = pos + 1;
    bool closed = false;
    const QChar quote(QLatin1Char('"'));
    // A mark at the very end opens a field that starts on the next line.
    auto continueOnNextLine = [&]() -> bool {
        result += content;
        result += kLineBreak;
        content.clear();
        line.clear();
        while (line.isEmpty()) {
            if (!nextLine(line)) {
                line.clear();
                return false;
            }
            p = 0;
            if (line.isEmpty())
                result += kLineBreak;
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
            content += QStringView(line).mid(p, q - p);
            p = q;
            if (p >= line.size() && !continueOnNextLine()) {
                pos = 0;
                return result;
            }
            continue;
        } else if (!last && line.at(p + 1) == quote) {
            quotes += 2;
            content += quote;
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

CsvReader::CsvReader(QIODevice* device, QChar separator) : m_lines(device), m_separator(separator) {}

bool CsvReader::readHeader() {
    QString line;
    m_columns.clear();
    if (!m_lines.readLine(line))
        return false;
    QStringList fields;
    qsizetype pos = 0;
    const auto next = [this](QString& l) { return m_lines.readLine(l); };
    while (pos < line.size())
        fields << readCsvField(line, pos, m_separator, next);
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
    const auto next = [this](QString& l) { return m_lines.readLine(l); };
    while (pos < line.size() && fields.size() < m_columns.size())
        fields << readCsvField(line, pos, m_separator, next);
    return true;
}

} // namespace qv::exchange
