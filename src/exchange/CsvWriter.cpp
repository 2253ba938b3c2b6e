#include "exchange/CsvWriter.h"

#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"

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
        date = m_dates.insert(at.julianDay,
                              m_locale.toString(QDate::fromJulianDay(at.julianDay), m_dateFormat).toUtf8());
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

// Writes through a temporary file beside the target, in large pieces.
class ExportFile {
public:
    explicit ExportFile(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::WriteOnly))
            throw std::runtime_error(("Cannot create " + path + ": " + m_file.errorString()).toStdString());
    }
    void write(const QByteArray& bytes) {
        if (m_file.write(bytes) != bytes.size())
            throw std::runtime_error(("Cannot write " + m_file.fileName() + ": " + m_file.errorString()).toStdString());
    }
    void commit() {
        if (!m_file.commit())
            throw std::runtime_error(("Cannot save " + m_file.fileName() + ": " + m_file.errorString()).toStdString());
    }

private:
    QSaveFile m_file;
};

// The value's UTF-8 bytes between double quotes, each quote inside doubled.
void appendQuoted(QByteArray& out, QByteArrayView value) {
    out += '"';
    for (char c : value) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
}

} // namespace

void writeCsvFile(qv::db::Connection& scratch, const QString& path, const Progress& progress, const QLocale& locale) {
    ExportFile file(path);
    qv::db::Query rows(scratch, QStringLiteral("SELECT * FROM CalendarExp ORDER BY 1"));
    QStringList header;
    for (int i = 1; i < rows.columnCount(); ++i) {
        const QString name = rows.columnName(i);
        if (name != QLatin1String("Priority") && name != QLatin1String("Reminder"))
            header << QLatin1Char('"') + name + QLatin1Char('"');
    }
    const int title = rows.columnIndex(QStringLiteral("Title"));
    const int begin = rows.columnIndex(QStringLiteral("BeginDate"));
    const int end = rows.columnIndex(QStringLiteral("EndDate"));
    const int completion = rows.columnIndex(QStringLiteral("Completion"));
    const int repeat = rows.columnIndex(QStringLiteral("Repeat"));
    const int description = rows.columnIndex(QStringLiteral("Description"));

    // Built as UTF-8 straight from the stored text, which is UTF-8 already.
    DateTimeText dates(locale);
    QByteArray text = (header.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
    text.reserve(1 << 21);
    int done = 0;
    while (rows.next()) {
        if (const QByteArray v = rows.blobValue(title); !v.isEmpty())
            appendQuoted(text, v);
        text += ',';
        for (int column : {begin, end}) {
            if (rows.isNull(column)) {
                text += "\"\"";
            } else {
                text += '"';
                dates.appendUtf8(text, rows.doubleValue(column));
                text += '"';
            }
            text += ',';
        }
        if (!rows.isNull(completion)) {
            text += '"';
            text += QByteArray::number(rows.intValue(completion));
            text += '"';
        }
        text += ',';
        // Translated names may hold quotes too.
        if (const QByteArray v = rows.blobValue(repeat); !v.isEmpty())
            appendQuoted(text, v);
        text += ',';
        if (const QByteArray v = rows.blobValue(description); !v.isEmpty()) {
            // Stored lines end with CR LF; in the field they are joined by LF alone.
            QByteArrayView lines(v);
            if (lines.endsWith("\r\n"))
                lines.chop(2);
            text += '"';
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const char c = lines[i];
                if (c == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n')
                    continue;
                text += c;
                if (c == '"')
                    text += '"';
            }
            text += '"';
        }
        text += "\r\n";
        if (text.size() > (1 << 20)) {
            file.write(text);
            text.clear();
        }
        if (progress)
            progress(++done);
    }
    file.write(text);
    file.commit();
}

} // namespace qv::exchange
