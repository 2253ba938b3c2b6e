#include "platform/core/DateSerial.h"

#include <cmath>

namespace qv {

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kUnixEpochJulianDay = 2440588;

// A date and time read as if it were UTC: the wall clock as one number.
qint64 wallClockMSecs(const QDate& date, const QTime& time) {
    return (date.toJulianDay() - kUnixEpochJulianDay) * kMsPerDay + time.msecsSinceStartOfDay();
}

// The first local time at or after a wall-clock time that does not exist. Zones have stood up to
// about 16 hours from UTC (local mean times included), so the instant sought lies within 36 hours of
// the wall clock read as UTC; the local wall clock only moves forward across a gap.
QDateTime firstLocalTimeAfter(const QDate& date, const QTime& time) {
    constexpr qint64 kSpan = 36 * 3600 * qint64(1000);
    const qint64 wall = wallClockMSecs(date, time);
    auto wallAt = [](qint64 instant) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(instant);
        return wallClockMSecs(t.date(), t.time());
    };
    qint64 before = wall - kSpan, after = wall + kSpan;
    while (after - before > 1) {
        const qint64 middle = before + (after - before) / 2;
        (wallAt(middle) < wall ? before : after) = middle;
    }
    return QDateTime::fromMSecsSinceEpoch(after);
}

} // namespace

double toDateSerial(const QDate& date) {
    if (!date.isValid()) // no day: the serial's zero, as an empty date has always read
        return 0.0;
    return static_cast<double>(date.toJulianDay() - static_cast<qint64>(kDateSerialEpochJulianDay));
}

double toDateSerial(const QDate& date, const QTime& time) {
    const double days = toDateSerial(date);
    const double fraction = static_cast<double>(time.msecsSinceStartOfDay()) / kMsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

double toDateSerial(const QDateTime& dateTime) {
    return toDateSerial(dateTime.date(), dateTime.time());
}

DateSerialParts splitDateSerial(double serial) {
    double whole = std::trunc(serial);
    qint64 ms = std::llround(std::fabs(serial - whole) * kMsPerDay);
    if (ms >= kMsPerDay) { // rounding carried into the next day
        ms -= kMsPerDay;
        whole += serial >= 0 ? 1 : -1;
    }
    return {static_cast<qint64>(kDateSerialEpochJulianDay) + static_cast<qint64>(whole), static_cast<int>(ms)};
}

QDateTime localDateTime(const QDate& date, const QTime& time) {
    QDateTime local(date, time);
    if (local.isValid() || !date.isValid() || !time.isValid())
        return local;
    return firstLocalTimeAfter(date, time);
}

QDateTime fromDateSerial(double serial) {
    const DateSerialParts parts = splitDateSerial(serial);
    return localDateTime(QDate::fromJulianDay(parts.julianDay), QTime::fromMSecsSinceStartOfDay(parts.msecs));
}

QDateTime storedDateTime(double serial) {
    const DateSerialParts parts = splitDateSerial(serial);
    return QDateTime(QDate::fromJulianDay(parts.julianDay), QTime::fromMSecsSinceStartOfDay(parts.msecs), Qt::UTC);
}

QDate dateFromSerial(double serial) {
    return QDate::fromJulianDay(splitDateSerial(serial).julianDay);
}

} // namespace qv
