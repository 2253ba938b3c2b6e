#include "platform/core/DateSerial.h"
#include "ZoneScope.h"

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

// Stored wall-clock times around the changes of several zones: the hours the clocks skip, the
// hours they repeat, a half-hour change, a skipped midnight and a skipped day.
TEST(DateSerial, LocalTimesAcrossTheClockChangesOfSeveralZones) {
    struct Case {
        const char* zone;
        QDateTime stored; // the wall clock as written, in UTC so that no zone moves it
        QDateTime shown;  // the local time it reads as; the stored one when it exists
    };
    auto wall = [](int y, int mo, int d, int h, int mi, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi).addMSecs(ms), Qt::UTC);
    };
    const Case cases[] = {
        {"Europe/Berlin", wall(2026, 3, 29, 1, 59, 59999), wall(2026, 3, 29, 1, 59, 59999)},
        {"Europe/Berlin", wall(2026, 3, 29, 2, 0), wall(2026, 3, 29, 3, 0)},
        {"Europe/Berlin", wall(2026, 3, 29, 2, 30), wall(2026, 3, 29, 3, 0)},
        {"Europe/Berlin", wall(2026, 3, 29, 2, 59, 59999), wall(2026, 3, 29, 3, 0)},
        {"Europe/Berlin", wall(2026, 3, 29, 3, 0), wall(2026, 3, 29, 3, 0)},
        {"Europe/Berlin", wall(2026, 10, 25, 2, 30), wall(2026, 10, 25, 2, 30)}, // repeated
        {"Europe/Berlin", wall(-17, 5, 1, 2, 30), wall(-17, 5, 1, 2, 30)},       // before any rule
        {"America/St_Johns", wall(2026, 3, 8, 2, 30), wall(2026, 3, 8, 3, 0)},
        {"America/St_Johns", wall(2026, 3, 8, 3, 0), wall(2026, 3, 8, 3, 0)},
        {"America/St_Johns", wall(2026, 11, 1, 1, 30), wall(2026, 11, 1, 1, 30)}, // repeated
        {"Australia/Lord_Howe", wall(2026, 10, 4, 2, 15), wall(2026, 10, 4, 2, 30)},
        {"Australia/Lord_Howe", wall(2026, 4, 5, 1, 45), wall(2026, 4, 5, 1, 45)}, // repeated half hour
        {"America/Sao_Paulo", wall(2018, 11, 4, 0, 0), wall(2018, 11, 4, 1, 0)},   // a midnight skipped
        {"Pacific/Kiritimati", wall(1994, 12, 30, 23, 59), wall(1994, 12, 30, 23, 59)},
        {"Pacific/Kiritimati", wall(1994, 12, 31, 0, 0), wall(1995, 1, 1, 0, 0)}, // the day skipped
        {"Pacific/Kiritimati", wall(1994, 12, 31, 10, 0), wall(1995, 1, 1, 0, 0)},
        {"Pacific/Kiritimati", wall(1994, 12, 31, 23, 59), wall(1995, 1, 1, 0, 0)},
        {"Pacific/Kiritimati", wall(1995, 1, 1, 0, 0), wall(1995, 1, 1, 0, 0)},
    };
    for (const Case& c : cases) {
        const qv::test::ZoneScope zone(c.zone);
        const double serial = qv::toDateSerial(c.stored);
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QLatin1String(c.zone), c.stored.toString(Qt::ISODateWithMs)).toStdString());
        const QDateTime local = qv::fromDateSerial(serial);
        ASSERT_TRUE(local.isValid());
        EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(local.date(), c.shown.date());
        EXPECT_EQ(local.time(), c.shown.time());
        EXPECT_DOUBLE_EQ(qv::toDateSerial(local), qv::toDateSerial(c.shown));
        EXPECT_EQ(qv::localDateTime(c.stored.date(), c.stored.time()), local);
        // The first time that exists: a millisecond earlier the clock still read before the stored time.
        if (c.shown != c.stored) {
            EXPECT_LT(qv::toDateSerial(local.addMSecs(-1)), serial);
        }
        // What is drawn and written out keeps the stored day and time.
        EXPECT_EQ(qv::dateFromSerial(serial), c.stored.date());
        EXPECT_EQ(qv::storedDateTime(serial), c.stored);
        EXPECT_DOUBLE_EQ(qv::toDateSerial(qv::storedDateTime(serial)), serial);
    }
}

} // namespace
