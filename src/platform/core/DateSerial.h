#pragma once

#include <QDate>
#include <QDateTime>

namespace qv {

// Date serials: days since 1899-12-30 as a double; the fraction is the time of day.
// Before the epoch the integer part counts days back and the fraction still adds time
// (-1.25 is 1899-12-29 06:00), as stored files expect.
double toDateSerial(const QDateTime& dateTime);
double toDateSerial(const QDate& date);
// A day and time of day as written, whether or not the local clocks ever show it.
double toDateSerial(const QDate& date, const QTime& time);
// The local date and time a serial names, rounded to the millisecond; always valid. A time the clocks
// skip (the hour a daylight-saving change leaves out, a day a zone dropped) reads as the first time
// after it that exists.
QDateTime fromDateSerial(double serial);
// A day and time of day as local time, by the same rule.
QDateTime localDateTime(const QDate& date, const QTime& time);
// The serial's date and time as stored, untouched by any time zone (UTC, so that none moves it), for
// code that reads only date() and time(): what is drawn or written out as the user entered it.
QDateTime storedDateTime(double serial);
// The same date and time as plain numbers: no QDateTime, so no time-zone work for many values.
struct DateSerialParts {
    qint64 julianDay;
    int msecs; // since the start of the day
};
DateSerialParts splitDateSerial(double serial);
// The serial's day as stored.
QDate dateFromSerial(double serial);

constexpr double kDateSerialEpochJulianDay = 2415019.0; // julian day of 1899-12-30

} // namespace qv
