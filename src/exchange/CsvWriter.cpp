#include "exchange/CsvWriter.h"

#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <QSaveFile>

#include <stdexcept>

namespace qv::exchange {

QString fourDigitYearFormat(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (!quoted && c == QLatin1Char('y'))
            out += QStringLiteral("yyyy");
        else
            out += format.mid(i, run);
        i += run;
    }
    return out;
}

QString timeFormatWithoutZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

DateTimeText::DateTimeText(const QLocale& locale)
    : m_locale(locale), m_dateFormat(fourDigitYearFormat(locale.dateFormat(QLocale::ShortFormat))),
      m_timeFormat(timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat))) {}

QString DateTimeText::text(double serial) {
    QByteArray out;
    appendUtf8(out, serial);
    return QString::fromUtf8(out);
}

void DateTimeText::appendUtf8(QByteArray& out, double serial) {
    // The stored wall-clock time as it stands: no time zone may move it.
    const qv::DateSerialParts at = qv::splitDateSerial(serial);
    auto date = m_dates.constFind(at.julianDay);
    if (date == m_dates.cend())
        date =
            m_dates.insert(at.julianDay, m_locale.toString(QDate::fromJulianDay(at.julianDay), m_dateFormat).toUtf8());
    out += *date;
    if (at.msecs == 0)
        return;
    auto time = m_times.constFind(at.msecs);
    if (time == m_times.cend())
        time = m_times.insert(at.msecs,
                              m_locale.toString(QTime::fromMSecsSinceStartOfDay(at.msecs), m_timeFormat).toUtf8());
    out += ' ';
    out += *time;
}

namespace {

// The bytes with each double quote doubled, appended in runs rather than byte by byte.
void appendEscaped(QByteArray& out, QByteArrayView value) {
    while (!value.isEmpty()) {
        const qsizetype quote = value.indexOf('"');
        if (quote < 0) {
            out.append(value);
            return;
        }
        out.append(value.first(quote + 1));
        out += '"';
        value = value.sliced(quote + 1);
    }
}

// The value's UTF-8 bytes between double quotes, each quote inside doubled.
void appendQuoted(QByteArray& out, QByteArrayView value) {
    out += '"';
    appendEscaped(out, value);
    out += '"';
}

// The text in UTF-8 between double quotes, each quote inside doubled, without a copy of its own for
// the usual plain ASCII title.
void appendQuoted(QByteArray& out, QStringView text) {
    out += '"';
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    qsizetype i = 0;
    while (i < n && s[i] < 0x80)
        ++i;
    if (i == n) {
        const qsizetype at = out.size();
        out.resize(at + n + text.count(u'"'));
        char* d = out.data() + at;
        for (qsizetype k = 0; k < n; ++k) {
            *d++ = char(s[k]);
            if (s[k] == u'"')
                *d++ = '"';
        }
    } else {
        appendEscaped(out, text.toUtf8());
    }
    out += '"';
}

void appendNumber(QByteArray& out, int value) {
    char digits[12];
    int n = 0;
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        out += '-';
    while (n)
        out += digits[--n];
}

} // namespace

CsvFileWriter::CsvFileWriter(const QString& path, const QLocale& locale)
    : m_file(std::make_unique<QSaveFile>(path)), m_dates(locale) {
    if (!m_file->open(QIODevice::WriteOnly))
        throw std::runtime_error(("Cannot create " + path + ": " + m_file->errorString()).toStdString());
    // The scratch table's columns from the title to the note, in its order (share/schema/export.sql).
    m_text = QByteArrayLiteral("\"Title\",\"BeginDate\",\"EndDate\",\"Completion\",\"Repeat\",\"Description\"\r\n");
    m_text.reserve(1 << 21);
}

CsvFileWriter::~CsvFileWriter() = default;

CsvFileWriter::RowFields CsvFileWriter::rowFields(const QString& repeat, const QString& description) {
    RowFields f;
    // Translated names may hold quotes too.
    if (!repeat.isEmpty())
        appendQuoted(f.repeat, repeat.toUtf8());
    if (!description.isEmpty()) {
        // The lines end with CR LF; in the field they are joined by LF alone.
        const QByteArray utf8 = description.toUtf8();
        QByteArrayView lines(utf8);
        if (lines.endsWith("\r\n"))
            lines.chop(2);
        QByteArray& text = f.description;
        text += '"';
        for (;;) {
            const qsizetype end = lines.indexOf("\r\n");
            appendEscaped(text, end < 0 ? lines : lines.first(end));
            if (end < 0)
                break;
            text += '\n';
            lines = lines.sliced(end + 2);
        }
        text += '"';
    }
    return f;
}

void CsvFileWriter::add(QStringView title, std::optional<double> begin, std::optional<double> end, int completion,
                        const RowFields& fields) {
    QByteArray& text = m_text;
    if (!title.isEmpty())
        appendQuoted(text, title);
    text += ',';
    for (const std::optional<double>& at : {begin, end}) {
        if (at) {
            text += '"';
            m_dates.appendUtf8(text, *at);
            text += '"';
        } else {
            text += "\"\"";
        }
        text += ',';
    }
    text += '"';
    appendNumber(text, completion);
    text += "\",";
    text += fields.repeat;
    text += ',';
    text += fields.description;
    text += "\r\n";
    if (text.size() > (1 << 20))
        flush();
}

void CsvFileWriter::flush() {
    if (m_file->write(m_text) != m_text.size())
        throw std::runtime_error(("Cannot write " + m_file->fileName() + ": " + m_file->errorString()).toStdString());
    m_text.resize(0); // keeps the buffer
}

void CsvFileWriter::commit() {
    flush();
    if (!m_file->commit())
        throw std::runtime_error(("Cannot save " + m_file->fileName() + ": " + m_file->errorString()).toStdString());
}

void writeCsvExport(const qv::SchedulerStorage& storage, qv::db::Connection& calendar, const QDate& first,
                    const QDate& last, const RecurrenceNames& names, const QString& path, const Progress& progress,
                    const Progress& written, const QLocale& locale) {
    CsvFileWriter file(path, locale);
    const int completionField = storage.customFieldIndex(QStringLiteral("Completion"));
    std::vector<CsvFileWriter::RowFields> rows;
    rows.reserve(std::size_t(storage.eventCount())); // no more rows than stored events
    // The few recurrence names, each written once: the rows share the bytes.
    QHash<QString, QByteArray> repeats;
    int lines = 0;
    forEachExportEvent(
        storage, calendar, first, last, names,
        [&](std::size_t slot, const QString& repeat, const QByteArray* note) {
            if (rows.size() <= slot)
                rows.resize(slot + 1);
            CsvFileWriter::RowFields& fields = rows[slot];
            if (note) {
                fields = CsvFileWriter::rowFields(repeat, noteToLines(*note));
                return;
            }
            auto known = repeats.constFind(repeat);
            if (known == repeats.cend())
                known = repeats.insert(repeat, CsvFileWriter::rowFields(repeat, {}).repeat);
            fields.repeat = *known;
        },
        [&](const qv::SchedulerEvent& source, double start, double finish, std::size_t slot) {
            const QVariant completion = completionField >= 0 ? source.customField(completionField) : QVariant();
            file.add(source.caption(), start, finish, completion.toInt(), rows[slot]);
            if (written)
                written(++lines);
        },
        progress);
    file.commit();
}

} // namespace qv::exchange
