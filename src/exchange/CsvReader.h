#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <functional>

class QIODevice;

namespace qv::exchange {

// Reads a text file one line at a time. The byte-order mark picks UTF-8, UTF-16LE or UTF-16BE; a
// file without one is read in the locale's encoding. Lines end at CR LF, a lone CR or a lone LF, and
// a final break adds no empty line. Each line's byte offset is known, so a reader can come back to
// it later without keeping the file in memory.
class LineReader {
public:
    explicit LineReader(QIODevice* device);

    // The next line without its break; false at the end of the file.
    bool readLine(QString& line);
    // The byte offset of the line last read.
    qint64 lineOffset() const { return m_lineOffset; }
    // Goes back (or on) to a line start given by lineOffset().
    bool seek(qint64 offset);
    bool failed() const { return m_failed; }
    // A file whose byte-order mark names an encoding its text breaks (a UTF-16 one of an odd number
    // of bytes or with a surrogate out of its pair, a UTF-8 one with a byte outside a sequence): cut
    // or mangled, and read as nothing.
    bool damaged() const { return m_damaged; }
    // Lines longer than this many characters are cut to it and the rest skipped; negative: no bound.
    void setMaxLineLength(qsizetype characters) { m_maxLine = characters; }
    // Whether a line was cut since the reader was made.
    bool lineCut() const { return m_lineCut; }

private:
    bool wellEncoded();
    void take(QString& line, qsizetype from, qsizetype bytes);
    void skipRestOfLine();
    bool fill();
    qsizetype findBreak(qsizetype from, int& breakBytes);

    QIODevice* m_device;
    QStringDecoder m_decoder;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_bufferStart = 0; // file offset of m_buffer[0]
    qint64 m_dataStart = 0;   // after the byte-order mark
    qint64 m_lineOffset = 0;
    qsizetype m_maxLine = -1;
    int m_unit = 1; // bytes per code unit
    bool m_bigEndian = false;
    bool m_eof = false;
    bool m_failed = false;
    bool m_damaged = false;
    bool m_lineCut = false;
};

// Reads one field from the front of line (from pos on) and moves pos past it and its separator;
// pos beyond the line means the line is used up. A quoted field may run over the following lines,
// which nextLine supplies (false when none is left); the line breaks inside the field read as CR LF.
// The field keeps at most maxLength characters (the lines are still used up); cut tells whether it
// had more.
QString readCsvField(QString& line, qsizetype& pos, QChar separator, const std::function<bool(QString&)>& nextLine,
                     qsizetype maxLength = -1, bool* cut = nullptr);

// The same over a list of lines: removes the field from line and advances lineIndex past the lines
// a quoted field used.
QString ReadCsvField(QString& line, QChar separator, const QStringList& lines, int& lineIndex);

// Column names from a header line: blank names become "Field", repeated names (ignoring case) get
// the smallest free counter ("Date", "Date1").
QStringList csvColumnNames(const QStringList& headerFields);

// Columns past this many are neither shown nor imported: no real export has so many, and a header
// of millions would take the memory of millions of names.
constexpr int kMaxCsvColumns = 1000;

// A delimited text file as a header and records. Records are read in order or, through the offsets
// readRecord gives, one at a time again later.
// Bounds for a reader that must not hold whatever a file throws at it (the preview): the first
// maxColumns columns, and records of at most maxRecordLength characters. Negative: no bound.
struct CsvLimits {
    int maxColumns = -1;
    qsizetype maxRecordLength = -1;
};

class CsvReader {
public:
    using Limits = CsvLimits;

    CsvReader(QIODevice* device, QChar separator, Limits limits = {});

    // Reads the first line as the column names; false for an empty file.
    bool readHeader();
    const QStringList& columns() const { return m_columns; }
    // The next record: the fields that were reached, in column order (fewer than the columns when the
    // line is short, extra fields dropped). offset receives where the record starts. False at the end.
    bool readRecord(QStringList& fields, qint64* offset = nullptr);
    bool seek(qint64 offset) { return m_lines.seek(offset); }
    bool failed() const { return m_lines.failed(); }
    bool damaged() const { return m_lines.damaged(); }
    // Whether the header had more columns than the limit.
    bool columnsCut() const { return m_columnsCut; }
    // Whether a line or record read so far was longer than the limit.
    bool recordCut() const { return m_recordCut || m_lines.lineCut(); }

private:
    QStringList readFields(QString& line, qsizetype& pos, int maxFields);

    LineReader m_lines;
    QChar m_separator;
    Limits m_limits;
    bool m_columnsCut = false;
    bool m_recordCut = false;
    QStringList m_columns;
};

} // namespace qv::exchange
