// Calendars of any size for the benchmarks and scripts/measure-startup: one entry in ten a series
// of one of eight patterns with three changed or deleted occurrences, the rest single entries
// spread over five and a half years (from 2020 on, or so that the last 200 days lie ahead of a
// given day).
#pragma once

#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QString>

#include <random>

namespace qvbench {

inline double serial(int y, int m, int d, int h = 0, int min = 0) {
    return qv::toDateSerial(QDateTime(QDate(y, m, d), QTime(h, min)));
}

inline constexpr int kExceptionsPerSeries = 3;

// One recurring pattern in both forms: our columns and an RRULE.
struct Pattern {
    const char* repeat;
    int countVal;
    const char* weekDays;
    int dayM, monthY, wNum, dow;
    const char* rrule;
};
inline const Pattern kPatterns[] = {
    {"11", 1, "", 0, 0, 0, 0, "FREQ=DAILY"},
    {"11", 3, "", 0, 0, 0, 0, "FREQ=DAILY;INTERVAL=3"},
    {"2", 1, "0101010", 0, 0, 0, 0, "FREQ=WEEKLY;BYDAY=MO,WE,FR;WKST=SU"},
    {"2", 2, "0010000", 0, 0, 0, 0, "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;WKST=SU"},
    {"31", 1, "", 15, 0, 0, 0, "FREQ=MONTHLY;BYMONTHDAY=15"},
    {"32", 1, "", 0, 0, 5, 6, "FREQ=MONTHLY;BYDAY=-1FR"},
    {"41", 0, "", 14, 2, 0, 0, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=14"},
    {"42", 0, "", 0, 9, 1, 2, "FREQ=YEARLY;BYMONTH=9;BYDAY=1MO"},
};

// Series starts spread over five years before the window; each start is an occurrence of its pattern.
inline double seriesStart(int i, const Pattern& p) {
    const int year = 2019 + i % 5;
    switch (p.repeat[0]) {
    case '1':
        return serial(year, 1 + i % 12, 1 + i % 28, 8 + i % 10);
    case '2': {
        // The first Sunday-based week's matching day: pick the first set weekday after a Sunday.
        QDate d(year, 1 + i % 12, 1);
        while (d.dayOfWeek() != 7)
            d = d.addDays(1);
        int offset = 0;
        while (p.weekDays[offset] != '1')
            ++offset;
        return qv::toDateSerial(QDateTime(d.addDays(offset), QTime(8 + i % 10, 0)));
    }
    case '3':
        if (p.dayM)
            return serial(year, 1 + i % 12, p.dayM, 9);
        return serial(year, 5, 31, 18); // a last Friday
    default:
        if (p.dayM)
            return serial(year, p.monthY, p.dayM, 19);
        return serial(2024, 9, 2, 9);
    }
}

inline constexpr int kSingleDays = 2000;

// Adds count entries to the calendar database at path (a copy of the empty one). With a valid
// today, the single entries reach 200 days past it, as a user's calendar has this month's entries
// and some ahead; without, they lie in 2020-2025, where the benchmarks look.
inline void fillCalendar(const QString& path, int count, const QDate& today = QDate()) {
    const double singlesFrom = today.isValid()
                                   ? serial(today.year(), today.month(), today.day(), 9) - (kSingleDays - 200)
                                   : serial(2020, 1, 1, 9);

    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Exclusive);
    qv::db::Transaction tx(c);
    qv::db::Query master(
        c, QStringLiteral(
               "INSERT INTO Calendar (Title, B_Date, End_Date, All_Day, Repeat, Per_Type, Count_Val, Week_Days, "
               "Day_M, "
               "Month_Y, W_NUM, DOW, HasException, Category, Description) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    qv::db::Query exception(
        c, QStringLiteral(
               "INSERT INTO Calendar (OwnerID, Type, RecurrenceIndex, Title, B_Date, End_Date) VALUES (?,?,?,?,?,?)"));
    std::mt19937 rng(7);
    for (int i = 0; i < count; ++i) {
        const bool recurring = i % 10 == 0;
        const Pattern& p = kPatterns[(i / 10) % 8];
        const double start = recurring ? seriesStart(i / 10, p) : singlesFrom + double(rng() % kSingleDays);
        master.reset();
        master.bindText(1, QStringLiteral("Entry number %1 with a title").arg(i));
        master.bindDouble(2, start);
        master.bindDouble(3, start + 1.0 / 24);
        master.bindText(4, QStringLiteral("N"));
        master.bindText(5, recurring ? QString::fromLatin1(p.repeat) : QStringLiteral("0"));
        master.bindText(6, QStringLiteral("0"));
        master.bindInt(7, recurring ? p.countVal : 0);
        master.bindText(8, recurring ? QString::fromLatin1(p.weekDays) : QString());
        master.bindInt(9, recurring ? p.dayM : 0);
        master.bindInt(10, recurring ? p.monthY : 0);
        master.bindInt(11, recurring ? p.wNum : 0);
        master.bindInt(12, recurring ? p.dow : 0);
        master.bindText(13, recurring ? QStringLiteral("Y") : QStringLiteral("N"));
        master.bindText(14, QStringLiteral("Work"));
        if (i % 4 == 0)
            master.bindBlob(15, QByteArray(200, 'n'));
        else
            master.bindNull(15);
        master.exec();
        const qint64 id = c.lastInsertId();
        for (int k = 0; recurring && k < kExceptionsPerSeries; ++k) {
            exception.reset();
            exception.bindInt(1, id);
            exception.bindText(2, k == 0 ? QStringLiteral("3") : QStringLiteral("4"));
            exception.bindInt(3, 1 + k * 2);
            exception.bindText(4, QStringLiteral("Changed"));
            exception.bindDouble(5, start + 1 + k * 2);
            exception.bindDouble(6, start + 1 + k * 2 + 1.0 / 24);
            exception.exec();
        }
    }
    tx.commit();
}

} // namespace qvbench
