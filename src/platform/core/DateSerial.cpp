#include "platform/core/DateSerial.h"

#include <cmath>

namespace qv {

namespace {
constexpr qint64 kMsPerDay = 86400000;
}

double toDateSerial(const QDate& date) {
    if (!date.isValid()) // no day: the serial's zero, as an empty date has always read
        return 0.0;
    return static_cast<double>(date.toJulianDay() - static_cast<qint64>(kDateSerialEpochJulianDay));
}

double toDateSerial(const QDateTime& dateTime) {
    const double days = toDateSerial(dateTime.date());
    const double fraction = static_cast<double>(dateTime.time().msecsSinceStartOfDay()) / kMsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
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

QDateTime fromDateSerial(double serial) {
    const DateSerialParts parts = splitDateSerial(serial);
    return QDateTime(QDate::fromJulianDay(parts.julianDay), QTime::fromMSecsSinceStartOfDay(parts.msecs));
}

QDate dateFromSerial(double serial) {
    return fromDateSerial(serial).date();
}

} // namespace qv
