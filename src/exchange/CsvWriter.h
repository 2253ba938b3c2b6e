#pragma once

#include "exchange/ExportRows.h"

#include <QHash>
#include <QLocale>
#include <QString>

#include <limits>
#include <memory>
#include <vector>

namespace qv {
class AtomicFile;
}

namespace qv::db {
class Connection;
}

namespace qv::exchange {

// Dates and times as a text export writes them: the locale's short date with a four-digit year, a
// blank and the locale's long time without a zone; the blank and the time are left out at midnight.
class DateTimeText {
public:
    explicit DateTimeText(const QLocale& locale = QLocale());
    QString text(double serial);
    // The same text in UTF-8, appended to out.
    void appendUtf8(QByteArray& out, double serial);
    // The date's and the time's UTF-8 text; the bytes last as long as this.
    QByteArrayView dateUtf8(qint64 julianDay);
    QByteArrayView timeUtf8(int msecs);
    const QString& dateFormat() const { return m_dateFormat; }
    const QString& timeFormat() const { return m_timeFormat; }

private:
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    // Entries share few days and fewer times; the locale's formatter is the slow part. Entries come
    // by day, so the last day is asked again most often; most times fall on a whole minute.
    QHash<qint64, QByteArray> m_dates;
    qint64 m_lastDay = std::numeric_limits<qint64>::min();
    QByteArrayView m_lastDate;
    std::vector<QByteArray> m_minutes;
    QHash<int, QByteArray> m_times;
};

// The short date format with its year widened to four digits ("M/d/yy" -> "M/d/yyyy").
QString fourDigitYearFormat(const QString& format);
// The long time format without its time-zone part.
QString timeFormatWithoutZone(const QString& format);

// A CSV export written row by row: a header of the scratch table CalendarExp's column names, one
// line a row, CR LF line ends, UTF-8. The rows go straight to the file, and the scratch file is never
// opened: a trip through it (emptied, filled, emptied and compacted) would give the same bytes at
// several times the cost. The file is replaced only on commit(), once it is whole. Throws
// std::runtime_error.
class CsvFileWriter {
public:
    explicit CsvFileWriter(const QString& path, const QLocale& locale = QLocale());
    ~CsvFileWriter();
    // The text as a field holds it, appended to out: in double quotes, each quote inside doubled.
    static void appendField(QByteArray& out, QStringView text);
    // One line; an empty title, repeat or description leaves its field empty. repeat and description
    // are fields as appendField makes them.
    void add(QStringView title, std::optional<double> begin, std::optional<double> end, int completion,
             QByteArrayView repeat, QByteArrayView description);
    void add(QLatin1StringView title, std::optional<double> begin, std::optional<double> end, int completion,
             QByteArrayView repeat, QByteArrayView description);
    void commit();

private:
    template <typename Text>
    void addLine(Text title, std::optional<double> begin, std::optional<double> end, int completion,
                 QByteArrayView repeat, QByteArrayView description);
    // Room for n more bytes at m_at.
    void reserve(qsizetype n) {
        if (m_text.size() - m_used < n)
            makeRoom(n);
    }
    void makeRoom(qsizetype n);
    void flush();
    std::unique_ptr<AtomicFile> m_file;
    DateTimeText m_dates;
    QByteArray m_text; // its size is the room; m_used bytes of it are the lines not yet written
    qsizetype m_used = 0;
};

// The text export to CSV of the days first..last (see forEachExportRow) written straight from the
// storage's events: each Calendar row's fields are made once, each event's line goes to the file as
// it comes. progress counts the events of the first pass, written the lines. Throws
// std::runtime_error.
void writeCsvExport(const qv::SchedulerStorage& storage, qv::db::Connection& calendar, const QDate& first,
                    const QDate& last, const RecurrenceNames& names, const QString& path, const Progress& progress = {},
                    const Progress& written = {}, const QLocale& locale = QLocale());

} // namespace qv::exchange
