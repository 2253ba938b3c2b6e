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
    const QDateTime at = qv::fromDateSerial(serial);
    const qint64 day = at.date().toJulianDay();
    auto date = m_dates.find(day);
    if (date == m_dates.end())
        date = m_dates.insert(day, m_locale.toString(at.date(), m_dateFormat));
    const int ms = at.time().msecsSinceStartOfDay();
    if (ms == 0)
        return *date;
    auto time = m_times.find(ms);
    if (time == m_times.end())
        time = m_times.insert(ms, m_locale.toString(at.time(), m_timeFormat));
    return *date + QLatin1Char(' ') + *time;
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

void appendQuoted(QString& line, const QString& value) {
    line += QLatin1Char('"');
    line += QuoteCsvValue(value);
    line += QLatin1Char('"');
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

    DateTimeText dates(locale);
    QString text = header.join(QLatin1Char(',')) + QLatin1String("\r\n");
    int done = 0;
    while (rows.next()) {
        if (const QString v = rows.textValue(title); !v.isEmpty())
            appendQuoted(text, v);
        text += QLatin1Char(',');
        for (int column : {begin, end}) {
            if (rows.isNull(column))
                text += QLatin1String("\"\"");
            else
                appendQuoted(text, dates.text(rows.doubleValue(column)));
            text += QLatin1Char(',');
        }
        if (!rows.isNull(completion))
            appendQuoted(text, QString::number(rows.intValue(completion)));
        text += QLatin1Char(',');
        if (const QString v = rows.textValue(repeat); !v.isEmpty())
            appendQuoted(text, v);
        text += QLatin1Char(',');
        if (const QString v = rows.textValue(description); !v.isEmpty()) {
            QStringList lines = v.split(QLatin1String("\r\n"));
            if (v.endsWith(QLatin1String("\r\n")))
                lines.removeLast();
            text += QLatin1Char('"');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    text += QLatin1Char('\n');
                text += QuoteCsvValue(lines[i]);
            }
            text += QLatin1Char('"');
        }
        text += QLatin1String("\r\n");
        if (text.size() > (1 << 20)) {
            file.write(text.toUtf8());
            text.clear();
        }
        if (progress)
            progress(++done);
    }
    file.write(text.toUtf8());
    file.commit();
}

} // namespace qv::exchange
