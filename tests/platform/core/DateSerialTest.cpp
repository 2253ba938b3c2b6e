#include "platform/core/DateSerial.h"

#include <gtest/gtest.h>

namespace {

struct SerialCase {
    double serial;
    QDateTime dateTime;
};

// Values as stored files hold them, the days before the epoch included.
const SerialCase kCases[] = {
    {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
    {1.0, QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
    {2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0))},
    {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    {45000.75, QDateTime(QDate(2023, 3, 15), QTime(18, 0))},
    {767010.0, QDateTime(QDate(3999, 12, 31), QTime(0, 0))},
};

TEST(DateSerial, ConvertsBothWays) {
    for (const SerialCase& c : kCases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(qv::fromDateSerial(c.serial), c.dateTime);
        EXPECT_DOUBLE_EQ(qv::toDateSerial(c.dateTime), c.serial);
    }
}

TEST(DateSerial, TheNoChangeMarkerSurvivesARoundTrip) {
    // -700000 marks "no change scheduled"; it must come back exactly.
    EXPECT_DOUBLE_EQ(qv::toDateSerial(qv::fromDateSerial(-700000.0)), -700000.0);
}

TEST(DateSerial, AnEmptyDateIsTheSerialsZero) {
    // An invalid date has no Julian day; converting it must not overflow.
    EXPECT_EQ(qv::toDateSerial(QDate()), 0.0);
    EXPECT_EQ(qv::toDateSerial(QDateTime()), 0.0);
}

TEST(DateSerial, RoundsToTheMillisecondAcrossMidnight) {
    // Just under the next day rounds up to it rather than giving 24:00.
    const double almost = 2.0 - 1e-10;
    EXPECT_EQ(qv::fromDateSerial(almost), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    EXPECT_EQ(qv::fromDateSerial(qv::toDateSerial(t)), t);
}

} // namespace
