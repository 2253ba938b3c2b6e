// Calendars of any size for the benchmarks and scripts/measure-startup: one entry in ten a series
// of one of eight patterns with three changed or deleted occurrences, the rest single entries
// spread over five and a half years (from 2020 on, or so that the last 200 days lie ahead of a
// given day).
#pragma once

#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/scheduler/Recurrence.h"
#include "store/RecurrenceCode.h"

#include <QDate>
#include <QLocale>
#include <QScopeGuard>
#include <QString>

#include <random>
#include <algorithm>
#include <string>
#include <utility>

#include <sqlcipher/sqlite3.h>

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

// Steps through the series and single rows in masters and each series' exception rows, touching
// every column as LoadEntries does.
inline qint64 stepThrough(qv::db::Query& masters, qv::db::Query& exceptions) {
    qint64 sum = 0;
    while (masters.next()) {
        for (int col = 0; col < 26; ++col)
            sum += masters.intValue(col);
        if (masters.textValue(7) == QLatin1String("Y")) {
            exceptions.reset();
            exceptions.bindInt(1, masters.intValue(0));
            while (exceptions.next()) {
                for (int col = 0; col < 16; ++col)
                    sum += exceptions.intValue(col);
            }
        }
    }
    return sum;
}

// The rows and columns LoadEntries reads, stepped through with nothing built from them.
inline qint64 bareRead(qv::db::Connection& c) {
    qv::db::Query masters(
        c, QStringLiteral(
               "SELECT ID, Title, B_Date, End_Date, All_Day, Remind_Check, Repeat, HasException, Remind_Before, "
               "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS NULL, "
               "Per_Type, "
               "Repeat_Count, Per_Date, Count_Val, DismissDate, Week_Days, Day_M, DOW, W_NUM, Month_Y FROM Calendar "
               "WHERE OwnerID = 0"));
    qv::db::Query exceptions(
        c, QStringLiteral(
               "SELECT ID, Type, Title, B_Date, End_Date, All_Day, RecurrenceIndex, Remind_Check, Remind_Before, "
               "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS NULL "
               "FROM "
               "Calendar "
               "WHERE OwnerID = ?"));
    return stepThrough(masters, exceptions);
}

// The rows the first wallpaper needs on a start today, read bare as the program reads them: single
// entries that overlap the shown month's grid and a month either side (through CalendarStart, the
// long ones through CalendarSpan), and every series that starts before its end (CalendarSeriesIds),
// each with the exception rows of its occurrences there (through CalendarOccurrence), the three
// kinds by their own statements, merged in ID order. Finding those occurrences takes the series'
// recurrence: that much is built.
inline qint64 bareReadFirstMonth(qv::db::Connection& c) {
    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    const double from = qv::toDateSerial(QDateTime(month.addMonths(-1), QTime(0, 0))) - 7;
    const double to = qv::toDateSerial(QDateTime(month.addMonths(2), QTime(0, 0))) + 14;
    constexpr double kShortSpan = 31;
    const QString columns = QStringLiteral(
        "SELECT ID, Title, B_Date, End_Date, All_Day, Remind_Check, Repeat, HasException, Remind_Before, "
        "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS NULL, "
        "Per_Type, Repeat_Count, Per_Date, Count_Val, DismissDate, Week_Days, Day_M, DOW, W_NUM, Month_Y ");
    qv::db::Query shortOnes(c, columns + QStringLiteral("FROM Calendar INDEXED BY CalendarStart WHERE Repeat = '0' "
                                                        "AND B_Date >= ?3 AND B_Date < ?2 AND +End_Date >= ?1 "
                                                        "AND +OwnerID = 0 ORDER BY ID"));
    shortOnes.bindDouble(1, from);
    shortOnes.bindDouble(2, to);
    shortOnes.bindDouble(3, from - kShortSpan);
    qv::db::Query longOnes(c, columns + QStringLiteral("FROM Calendar INDEXED BY CalendarSpan WHERE Repeat = '0' "
                                                       "AND End_Date - B_Date >= ?4 AND +B_Date < ?3 "
                                                       "AND +End_Date >= ?1 AND +OwnerID = 0 ORDER BY ID"));
    longOnes.bindDouble(1, from);
    longOnes.bindDouble(3, from - kShortSpan);
    longOnes.bindDouble(4, kShortSpan - 1);
    qv::db::Query series(c, columns + QStringLiteral("FROM Calendar INDEXED BY CalendarSeriesIds WHERE Repeat <> '0' "
                                                     "AND OwnerID = 0 AND B_Date < ?2 ORDER BY ID"));
    series.bindDouble(2, to);
    qv::db::Query* sources[] = {&shortOnes, &longOnes, &series};
    bool live[3];
    qint64 ids[3] = {};
    for (int i = 0; i < 3; ++i) {
        live[i] = sources[i]->next();
        if (live[i])
            ids[i] = sources[i]->intValue(0);
    }
    qv::db::Query exceptions(
        c, QStringLiteral("SELECT ID, Type, Title, B_Date, End_Date, All_Day, RecurrenceIndex, Remind_Check, "
                          "Remind_Before, Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, "
                          "length(Description) IS NULL FROM Calendar INDEXED BY CalendarOccurrence WHERE OwnerID = ?1 "
                          "AND OwnerID > 0 AND (RecurrenceIndex BETWEEN ?2 AND ?3 OR (Type = '4' AND B_Date < ?5 "
                          "AND (End_Date >= ?4 OR B_Date >= ?4)))"));
    qint64 sum = 0;
    for (;;) {
        int at = -1;
        for (int i = 0; i < 3; ++i) {
            if (live[i] && (at < 0 || ids[i] < ids[at]))
                at = i;
        }
        if (at < 0)
            break;
        qv::db::Query& masters = *sources[at];
        const auto step = qScopeGuard([&] {
            live[at] = masters.next();
            if (live[at])
                ids[at] = masters.intValue(0);
        });
        for (int col = 0; col < 26; ++col)
            sum += masters.intValue(col);
        if (masters.textValue(7) != QLatin1String("Y"))
            continue;
        TRecurrenceValues v;
        v.Repeat = masters.textValue(6);
        v.Per_Type = masters.textValue(16);
        v.Repeat_Count = int(masters.intValue(17));
        v.Per_Date = masters.doubleValue(18);
        v.Count_Val = int(masters.intValue(19));
        v.Week_Days = masters.textValue(21);
        v.Day_M = int(masters.intValue(22));
        v.DOW = int(masters.intValue(23));
        v.W_NUM = int(masters.intValue(24));
        v.Month_Y = int(masters.intValue(25));
        qv::RecurrenceInfo info;
        ValuesToRecurrence(v, info);
        const double start = masters.doubleValue(2);
        const qv::OccurrenceCalculator calc(info, start, masters.doubleValue(3),
                                            masters.textValue(4) == QLatin1String("Y"));
        exceptions.reset();
        exceptions.bindInt(1, masters.intValue(0));
        exceptions.bindInt(2, calc.countUpTo(from - calc.duration() - 2));
        exceptions.bindInt(3, calc.countUpTo(to + 1) - 1);
        exceptions.bindDouble(4, from);
        exceptions.bindDouble(5, to);
        while (exceptions.next()) {
            for (int col = 0; col < 16; ++col)
                sum += exceptions.intValue(col);
        }
    }
    return sum;
}

} // namespace qvbench

namespace qvbench {

// The 42 days the first wallpaper shows on a start today: six weeks from the start of the week the
// month begins in.
inline std::pair<double, double> shownDays(const QDate& today) {
    const QDate first(today.year(), today.month(), 1);
    const int weekStart = QLocale::system().firstDayOfWeek();
    const QDate gridStart = first.addDays(-((first.dayOfWeek() - weekStart + 7) % 7));
    auto serial = [](const QDate& d) { return qv::toDateSerial(QDateTime(d, QTime(0, 0))); };
    return {serial(gridStart), serial(gridStart.addDays(42))};
}

// The floor of the first wallpaper's read: the rows those 42 days show, read raw through SQLite's own
// calls with nothing built from them. Single entries overlapping the days (by start, the long ones by
// span), every series begun before their end, and each one's changed or deleted occurrences dated in
// them.
// No occurrence is worked out: which series really meet the days is the program's own work.
inline qint64 rawReadShownDays(sqlite3* db, const QDate& today) {
    const auto [from, to] = shownDays(today);
    constexpr double kShortSpan = 31;
    const char* columns = "SELECT ID, Title, B_Date, End_Date, All_Day, Remind_Check, Repeat, HasException, "
                          "Remind_Before, Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, "
                          "length(Description) IS NULL, Per_Type, Repeat_Count, Per_Date, Count_Val, DismissDate, "
                          "Week_Days, Day_M, DOW, W_NUM, Month_Y ";
    const std::string singles[] = {
        std::string(columns) + "FROM Calendar INDEXED BY CalendarStart WHERE Repeat = '0' AND B_Date >= ?3 AND "
                               "B_Date < ?2 AND +End_Date >= ?1 AND +OwnerID = 0",
        std::string(columns) + "FROM Calendar INDEXED BY CalendarSpan WHERE Repeat = '0' AND End_Date - B_Date >= ?4 "
                               "AND +B_Date < ?3 AND +End_Date >= ?1 AND +OwnerID = 0",
    };
    const std::string series = std::string(columns) +
                               "FROM Calendar INDEXED BY CalendarSeriesIds WHERE Repeat <> '0' AND OwnerID = 0 AND "
                               "B_Date < ?2";
    const char* exceptions =
        "SELECT ID, Type, Title, B_Date, End_Date, All_Day, RecurrenceIndex, Remind_Check, Remind_Before, "
        "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS NULL FROM "
        "Calendar INDEXED BY CalendarOccurrence WHERE OwnerID = ?5 AND OwnerID > 0 AND B_Date < ?2 AND "
        "(End_Date >= ?1 OR B_Date >= ?1)";
    const double values[] = {from, to, from - kShortSpan, kShortSpan - 1};
    auto prepare = [&](const char* sql) -> sqlite3_stmt* {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            return nullptr;
        for (int i = 1; i <= std::min(4, sqlite3_bind_parameter_count(st)); ++i)
            sqlite3_bind_double(st, i, values[i - 1]);
        return st;
    };
    auto stepAll = [](sqlite3_stmt* st, qint64& sum) {
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int col = 0; col < n; ++col)
                sum += sqlite3_column_int64(st, col);
    };
    qint64 sum = 0;
    for (const std::string& sql : singles) {
        sqlite3_stmt* st = prepare(sql.c_str());
        if (!st)
            return -1;
        stepAll(st, sum);
        sqlite3_finalize(st);
    }
    sqlite3_stmt* masters = prepare(series.c_str());
    sqlite3_stmt* changed = prepare(exceptions);
    if (!masters || !changed) {
        sqlite3_finalize(masters);
        sqlite3_finalize(changed);
        return -1;
    }
    const int n = sqlite3_column_count(masters);
    while (sqlite3_step(masters) == SQLITE_ROW) {
        for (int col = 0; col < n; ++col)
            sum += sqlite3_column_int64(masters, col);
        const auto* hasException = sqlite3_column_text(masters, 7);
        if (!hasException || hasException[0] != 'Y')
            continue;
        sqlite3_reset(changed);
        sqlite3_bind_int64(changed, 5, sqlite3_column_int64(masters, 0));
        stepAll(changed, sum);
    }
    sqlite3_finalize(masters);
    sqlite3_finalize(changed);
    return sum;
}

} // namespace qvbench
