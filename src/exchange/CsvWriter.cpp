/*
 * Turns calendar events into a UTF-8 CSV file and holds the date and time formatting that goes
 * with it. writeCsvExport keeps each row's recurrence and ready-made note field from one callback,
 * then joins them by slot to the events arriving in another. Each event becomes one line, put
 * through raw pointers into a buffer that goes to the file when the next line might not fit. Room
 * must therefore be reserved before bytes are put, and commit() must come last, as it writes the
 * remainder and finishes the file.
 */
#include "exchange/CsvWriter.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <cstring>
#include <stdexcept>

namespace qv::exchange {

// Works on whole runs of one letter, so "yy" and "yyyy" both come out as a single "yyyy". Text
// between single quotes is literal and kept: in "'day' d/M/yy" only the last run changes.
QString fourDigitYearFormat(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // Quotes are taken one at a time, not as a run, so a doubled quote flips the state twice
        // and leaves it as it was.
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
    // Dropping the zone letters leaves the blank beside them: "HH:mm:ss t" is "HH:mm:ss " by now
    // and loses that blank here.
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
    out += dateUtf8(at.julianDay);
    if (at.msecs == 0)
        return;
    out += ' ';
    out += timeUtf8(at.msecs);
}

QByteArrayView DateTimeText::dateUtf8(qint64 julianDay) {
    if (julianDay == m_lastDay)
        return m_lastDate;
    auto date = m_dates.constFind(julianDay);
    if (date == m_dates.cend())
        date = m_dates.insert(julianDay, m_locale.toString(QDate::fromJulianDay(julianDay), m_dateFormat).toUtf8());
    // The hash never changes a text it holds, so its bytes stay where they are.
    m_lastDay = julianDay;
    // The view points at the characters, not at the array object, so a rehash that moves the
    // object leaves earlier views good.
    m_lastDate = *date;
    return m_lastDate;
}

QByteArrayView DateTimeText::timeUtf8(int msecs) {
    constexpr int kMsPerMinute = 60000, kMinutesPerDay = 24 * 60;
    auto format = [&] { return m_locale.toString(QTime::fromMSecsSinceStartOfDay(msecs), m_timeFormat).toUtf8(); };
    // Whole minutes of one day are found by number: 08:30 is 30,600,000 ms, so slot 510. A time
    // with seconds, or outside the day, goes to the hash, which keeps the index within 0 to 1439.
    if (msecs >= 0 && msecs % kMsPerMinute == 0 && msecs / kMsPerMinute < kMinutesPerDay) {
        if (m_minutes.empty())
            m_minutes.resize(kMinutesPerDay);
        QByteArray& time = m_minutes[std::size_t(msecs / kMsPerMinute)];
        if (time.isNull())
            time = format();
        return time;
    }
    auto time = m_times.constFind(msecs);
    if (time == m_times.cend())
        time = m_times.insert(msecs, format());
    return *time;
}

namespace {

// The bytes with each double quote doubled, from d on; returns the end.
char* putEscaped(char* d, QByteArrayView value) {
    const char* s = value.data();
    const char* const end = s + value.size();
    while (s != end) {
        const char* quote = static_cast<const char*>(std::memchr(s, '"', std::size_t(end - s)));
        // The quote found is copied along with the text before it and then put once more. The
        // caller needs room for twice the value's size, the case of a value made of quotes alone.
        const char* stop = quote ? quote + 1 : end;
        std::memcpy(d, s, std::size_t(stop - s));
        d += stop - s;
        if (quote)
            *d++ = '"';
        s = stop;
    }
    return d;
}

char* put(char* d, QByteArrayView bytes) {
    std::memcpy(d, bytes.data(), std::size_t(bytes.size()));
    return d + bytes.size();
}

char16_t unit(QChar c) {
    return c.unicode();
}

char16_t unit(char c) {
    // Where char is signed, 0xE9 would widen to 0xFFE9 without the step through unsigned char.
    return char16_t(static_cast<unsigned char>(c)); // a Latin-1 character
}

QByteArray toUtf8(QStringView text) {
    return text.toUtf8();
}

QByteArray toUtf8(QLatin1StringView text) {
    // Latin-1 characters from 0x80 up take two bytes in UTF-8, so the bytes cannot be copied as
    // they are.
    return QString(text).toUtf8();
}

// The text between double quotes from d on, each quote inside doubled, when it is plain ASCII (the
// usual title); nullptr, with whatever was put left for the caller to write over, for any other.
// d needs room for 2 * text.size() + 2 bytes.
template <typename Text> char* putQuotedAscii(char* d, Text text) {
    *d++ = '"';
    for (const auto ch : text) {
        const char16_t c = unit(ch);
        if (c >= 0x80)
            return nullptr;
        *d++ = char(c);
        if (c == u'"')
            *d++ = '"';
    }
    *d++ = '"';
    return d;
}

char* putNumber(char* d, int value) {
    char digits[12];
    int n = 0;
    // Negating as unsigned also works for the lowest int, whose positive counterpart does not fit
    // an int. Digits are found last first: -40 stores '0' then '4', and the loop below puts them
    // back in order after the sign.
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        *d++ = '-';
    while (n)
        *d++ = digits[--n];
    return d;
}

constexpr qsizetype kChunk = 1 << 20; // bytes handed to the file at a time

} // namespace

void CsvFileWriter::appendField(QByteArray& out, QStringView text) {
    const qsizetype at = out.size();
    // Grows out to the worst case and cuts it back to what was used: a"b gets 8 bytes and keeps 6.
    out.resize(at + 2 * text.size() + 2);
    if (char* end = putQuotedAscii(out.data() + at, text)) {
        out.resize(end - out.constData());
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // UTF-8 can need more than two bytes a character, so the room is worked out again from the
    // encoded size. Writing restarts at the same offset, over the abandoned attempt.
    out.resize(at + 2 * utf8.size() + 2);
    char* d = out.data() + at;
    *d++ = '"';
    d = putEscaped(d, utf8);
    *d++ = '"';
    out.resize(d - out.constData());
}

CsvFileWriter::CsvFileWriter(const QString& path, const QLocale& locale)
    : m_file(std::make_unique<AtomicFile>(path)), m_dates(locale) {
    if (!m_file->open())
        throw std::runtime_error(m_file->error().message().toStdString());
    m_text.resize(kChunk);
    // The scratch table's columns from the title to the note, in its order (share/schema/export.sql).
    const QByteArrayView header("\"Title\",\"BeginDate\",\"EndDate\",\"Completion\",\"Repeat\",\"Description\"\r\n");
    // The header waits in the buffer like any line, so an export without events still gets it on
    // commit.
    m_used = put(m_text.data(), header) - m_text.constData();
}

// unique_ptr needs the full AtomicFile type to delete it, and the header only declares that type.
CsvFileWriter::~CsvFileWriter() = default;

void CsvFileWriter::add(QStringView title, std::optional<double> begin, std::optional<double> end, int completion,
                        QByteArrayView repeat, QByteArrayView description) {
    addLine(title, begin, end, completion, repeat, description);
}

void CsvFileWriter::add(QLatin1StringView title, std::optional<double> begin, std::optional<double> end, int completion,
                        QByteArrayView repeat, QByteArrayView description) {
    addLine(title, begin, end, completion, repeat, description);
}

// Measures the line first, then puts it. Bytes past m_used do not count until the last statement
// moves it, so a title attempt can be dropped and begun again.
template <typename Text>
void CsvFileWriter::addLine(Text title, std::optional<double> begin, std::optional<double> end, int completion,
                            QByteArrayView repeat, QByteArrayView description) {
    // The views point into the caches of m_dates, which only gain entries, so begin's texts still
    // hold after end's are looked up.
    struct When {
        QByteArrayView date, time;
        bool has = false, hasTime = false;
    } when[2];
    // Quotes, commas and the line end, a number of at most 11 characters, a blank before each time.
    qsizetype room = 32 + repeat.size() + description.size();
    // The fixed bytes come to 28 at most, within the 32: 3 for the title, 4 for each date, 14 for
    // the number, 1 after repeat and 2 for the line end.
    for (int i = 0; i < 2; ++i) {
        const std::optional<double>& at = i == 0 ? begin : end;
        if (!at)
            continue;
        // The stored wall-clock time as it stands: no time zone may move it.
        const qv::DateSerialParts parts = qv::splitDateSerial(*at);
        When& w = when[i];
        w.has = true;
        w.date = m_dates.dateUtf8(parts.julianDay);
        w.hasTime = parts.msecs != 0;
        if (w.hasTime)
            w.time = m_dates.timeUtf8(parts.msecs);
        room += w.date.size() + w.time.size();
    }
    QByteArray utf8; // of a title that is not plain ASCII
    reserve(room + 2 * title.size());
    char* d = m_text.data() + m_used;
    if (!title.isEmpty()) {
        char* after = putQuotedAscii(d, title);
        if (!after) {
            utf8 = toUtf8(title);
            reserve(room + 2 * utf8.size());
            // The second reserve may have flushed or moved the buffer, so the earlier pointer no
            // longer holds.
            d = m_text.data() + m_used;
            *d++ = '"';
            after = putEscaped(d, utf8);
            *after++ = '"';
        }
        d = after;
    }
    *d++ = ',';
    // A missing date still gets its pair of quotes, while an empty title puts nothing before its
    // comma.
    for (const When& w : when) {
        *d++ = '"';
        if (w.has) {
            d = put(d, w.date);
            if (w.hasTime) {
                *d++ = ' ';
                d = put(d, w.time);
            }
        }
        *d++ = '"';
        *d++ = ',';
    }
    *d++ = '"';
    d = putNumber(d, completion);
    *d++ = '"';
    *d++ = ',';
    d = put(d, repeat);
    *d++ = ',';
    d = put(d, description);
    *d++ = '\r';
    *d++ = '\n';
    m_used = d - m_text.constData();
}

void CsvFileWriter::makeRoom(qsizetype n) {
    // Flushing first frees the whole buffer, so it grows only for a line larger than the buffer
    // itself.
    flush();
    if (m_text.size() < n)
        m_text.resize(n);
}

void CsvFileWriter::flush() {
    // A short write counts as a failure, and m_used is cleared only once all the bytes are handed
    // over.
    if (m_used && m_file->write(m_text.constData(), m_used) != m_used)
        throw std::runtime_error(m_file->error().message().toStdString());
    m_used = 0;
}

void CsvFileWriter::commit() {
    flush();
    if (!m_file->commit())
        throw std::runtime_error(m_file->error().message().toStdString());
}

void writeCsvExport(const qv::SchedulerStorage& storage, qv::db::Connection& calendar, const QDate& first,
                    const QDate& last, const RecurrenceNames& names, const QString& path, const Progress& progress,
                    const Progress& written, const QLocale& locale) {
    CsvFileWriter file(path, locale);
    const int completionField = storage.customFieldIndex(QStringLiteral("Completion"));
    // The few recurrence names, each made once.
    QByteArray repeats[5];
    // A kind without a name keeps an empty array, so its field is left bare, without quotes.
    for (int kind = 0; kind < 5; ++kind)
        if (const QString& name = names.name(Recurrence(kind)); !name.isEmpty())
            CsvFileWriter::appendField(repeats[kind], name);
    // Each Calendar row's recurrence and note field, the notes' fields side by side in one block.
    struct Row {
        // An offset rather than a view, because notes may move as it grows. A size of 0 leaves the
        // field empty.
        qsizetype noteAt = 0;
        qsizetype noteSize = 0;
        Recurrence repeat = Recurrence::OneTime;
    };
    std::vector<Row> rows;
    rows.reserve(std::size_t(storage.eventCount())); // no more rows than stored events
    QByteArray notes;
    QString text;
    int lines = 0;
    forEachExportEvent(
        storage, calendar, first, last,
        [&](std::size_t slot, Recurrence repeat, QByteArrayView note) {
            // Slots passed over get the defaults: one-time, no note.
            if (rows.size() <= slot)
                rows.resize(slot + 1);
            Row& row = rows[slot];
            row.repeat = repeat;
            // fromRawData wraps the note without copying it, so the array serves for this call
            // only.
            if (!note.isEmpty() && notePlainText(QByteArray::fromRawData(note.data(), note.size()), text)) {
                row.noteAt = notes.size();
                CsvFileWriter::appendField(notes, text);
                row.noteSize = notes.size() - row.noteAt;
            }
        },
        [&](const qv::SchedulerEvent& source, double start, double finish, std::size_t slot) {
            // rows is not grown here, so the row callback must have had this slot before.
            const Row& row = rows[slot];
            // Without the field the variant is invalid, toInt() gives 0, and the line reads "0".
            const QVariant completion = completionField >= 0 ? source.customField(completionField) : QVariant();
            const QByteArrayView note(notes.constData() + row.noteAt, row.noteSize);
            // Most captions are kept a byte a character: written from there, none is copied first.
            if (const QLatin1StringView caption = source.captionLatin1(); !caption.isNull())
                file.add(caption, start, finish, completion.toInt(), repeats[int(row.repeat)], note);
            else
                file.add(source.caption(), start, finish, completion.toInt(), repeats[int(row.repeat)], note);
            if (written)
                written(++lines);
        },
        progress);
    // An exception on the way skips this, so a partial export does not replace the file.
    file.commit();
}

} // namespace qv::exchange
