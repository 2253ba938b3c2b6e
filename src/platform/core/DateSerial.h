#pragma once

#include <QDate>
#include <QDateTime>

namespace qv {

// Date serials: days since 1899-12-30 as a double; the fraction is the time of day.
// Before the epoch the integer part counts days back and the fraction still adds time
// (-1.25 is 1899-12-29 06:00), as stored files expect.
double toDateSerial(const QDateTime& dateTime);
double toDateSerial(const QDate& date);
// Local, naive date and time; rounded to the millisecond.
QDateTime fromDateSerial(double serial);
// The same date and time as plain numbers: no QDateTime, so no time-zone work for many values.
struct DateSerialParts {
    qint64 julianDay;
    int msecs; // since the start of the day
};
DateSerialParts splitDateSerial(double serial);
QDate dateFromSerial(double serial);

constexpr double kDateSerialEpochJulianDay = 2415019.0; // julian day of 1899-12-30

} // namespace qv
