// The floors of the calendar's reads: the rows a read needs, read raw through SQLite's own calls
// with nothing built from them. The whole read takes every master row and the changed and deleted
// occurrences of each series that has them. The first wallpaper's read takes the rows its 42 days
// need, a row being needed when it shows or hides something on one of the days:
//   - a single entry on one of them (it starts before the last day's end and ends after the first
//     midnight, to the millisecond);
//   - every series that starts before the days' end: only its row tells whether it meets them;
//   - a series' changed or deleted occurrence in place of one of its occurrences on the days, and a
//     changed one that is on the days itself.
// Which occurrences are on the days is worked out beforehand (occurrencesOnDays): that is the
// program's own work, never the read's.
#pragma once

#include "platform/core/DateSerial.h"
#include "platform/scheduler/Recurrence.h"
#include "store/Entries.h"
#include "store/RecurrenceCode.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include <sqlcipher/sqlite3.h>

namespace qvbench {

// Whole days as the date serials of their midnights: [from, to).
struct Days {
    double from = 0;
    double to = 0;
};

// The 42 days the wallpaper shows on a start today: six weeks from the first day of the week the
// month begins in, a week starting on Sunday unless the locale's starts on Monday.
inline Days shownDays(const QDate& today, const QLocale& locale = QLocale::system()) {
    const QDate first(today.year(), today.month(), 1);
    const int lead = locale.firstDayOfWeek() == Qt::Monday ? first.dayOfWeek() - 1 : first.dayOfWeek() % 7;
    const double from = qv::toDateSerial(QDateTime(first.addDays(-lead), QTime(0, 0)));
    return {from, from + 42};
}

// A series with changed or deleted occurrences, and the indexes of its occurrences on the days
// (none when first > last), in ID order.
struct SeriesOccurrences {
    qint64 id = 0;
    int first = 0;
    int last = -1;
};

namespace floordetail {

inline sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

// One read transaction around a read, as a program holding the file takes it: without it every
// statement locks the file and looks whether it changed.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : m_db(sqlite3_get_autocommit(db) ? db : nullptr) {
        if (m_db)
            sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    }
    ~ReadTransaction() {
        if (m_db)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* m_db;
};

// Every column of the row as it is stored, nothing converted.
inline qint64 touchRow(sqlite3_stmt* st) {
    qint64 sum = 0;
    const int n = sqlite3_column_count(st);
    for (int col = 0; col < n; ++col) {
        switch (sqlite3_column_type(st, col)) {
        case SQLITE_INTEGER:
            sum += sqlite3_column_int64(st, col);
            break;
        case SQLITE_FLOAT:
            sum += qint64(sqlite3_column_double(st, col));
            break;
        case SQLITE_TEXT:
            sum += sqlite3_column_text(st, col)[0] + sqlite3_column_bytes(st, col);
            break;
        case SQLITE_BLOB:
            sum += sqlite3_column_bytes(st, col);
            break;
        default:
            break;
        }
    }
    return sum;
}

// A master row (Repeat, HasException in columns 6 and 7) of a series with changed or deleted occurrences.
inline bool hasExceptions(sqlite3_stmt* st) {
    const auto* repeat = sqlite3_column_text(st, 6);
    const auto* flag = sqlite3_column_text(st, 7);
    return repeat && !(sqlite3_column_bytes(st, 6) == 1 && repeat[0] == '0') && flag &&
           sqlite3_column_bytes(st, 7) == 1 && flag[0] == 'Y';
}

inline QString text(sqlite3_stmt* st, int col) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                             sqlite3_column_bytes(st, col));
}

} // namespace floordetail

// The whole calendar as LoadEntries reads it; -1 when a statement fails.
inline qint64 rawReadWhole(sqlite3* db) {
    using namespace floordetail;
    sqlite3_stmt* masters = prepare(
        db, "SELECT ID, Title, B_Date, End_Date, All_Day, Remind_Check, Repeat, HasException, Remind_Before, "
            "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS NULL, "
            "Per_Type, Repeat_Count, Per_Date, Count_Val, DismissDate, Week_Days, Day_M, DOW, W_NUM, Month_Y FROM "
            "Calendar WHERE OwnerID = 0");
    sqlite3_stmt* exceptions = prepare(
        db, "SELECT ID, Type, Title, B_Date, End_Date, All_Day, RecurrenceIndex, Remind_Check, Remind_Before, "
            "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS NULL "
            "FROM Calendar WHERE OwnerID = ?");
    if (!masters || !exceptions) {
        sqlite3_finalize(masters);
        sqlite3_finalize(exceptions);
        return -1;
    }
    const ReadTransaction transaction(db);
    qint64 sum = 0;
    while (sqlite3_step(masters) == SQLITE_ROW) {
        sum += touchRow(masters);
        if (!hasExceptions(masters))
            continue;
        sqlite3_reset(exceptions);
        sqlite3_bind_int64(exceptions, 1, sqlite3_column_int64(masters, 0));
        while (sqlite3_step(exceptions) == SQLITE_ROW)
            sum += touchRow(exceptions);
    }
    sqlite3_finalize(masters);
    sqlite3_finalize(exceptions);
    return sum;
}

// The occurrences on the days of every series that may meet them and has changed or deleted ones,
// walked one by one.
inline std::vector<SeriesOccurrences> occurrencesOnDays(sqlite3* db, const Days& days) {
    using namespace floordetail;
    std::vector<SeriesOccurrences> out;
    sqlite3_stmt* st = prepare(db, "SELECT ID, B_Date, End_Date, All_Day, Repeat, Per_Type, Repeat_Count, Per_Date, "
                                   "Count_Val, Week_Days, Day_M, DOW, W_NUM, Month_Y FROM Calendar WHERE OwnerID = 0 "
                                   "AND Repeat <> '0' AND HasException = 'Y' AND B_Date < ?1 ORDER BY ID");
    if (!st)
        return out;
    sqlite3_bind_double(st, 1, days.to);
    while (sqlite3_step(st) == SQLITE_ROW) {
        TRecurrenceValues v;
        v.Repeat = text(st, 4);
        v.Per_Type = text(st, 5);
        v.Repeat_Count = sqlite3_column_int(st, 6);
        v.Per_Date = sqlite3_column_double(st, 7);
        v.Count_Val = sqlite3_column_int(st, 8);
        v.Week_Days = text(st, 9);
        v.Day_M = sqlite3_column_int(st, 10);
        v.DOW = sqlite3_column_int(st, 11);
        v.W_NUM = sqlite3_column_int(st, 12);
        v.Month_Y = sqlite3_column_int(st, 13);
        qv::RecurrenceInfo info;
        ValuesToRecurrence(v, info);
        const double start = sqlite3_column_double(st, 1), finish = sqlite3_column_double(st, 2);
        const qv::OccurrenceCalculator calc(info, start, finish,
                                            text(st, 3) == QLatin1String("Y") || store::isMidnightPair(start, finish));
        SeriesOccurrences s{sqlite3_column_int64(st, 0)};
        s.first = 0;
        s.last = -1;
        calc.forEach(days.from - calc.duration() - 1, days.to, [&](int index, double at) {
            if (at < days.to && at + calc.duration() > days.from) {
                if (s.last < s.first)
                    s.first = index;
                s.last = index;
            }
        });
        out.push_back(s);
    }
    sqlite3_finalize(st);
    return out;
}

// The floor: reads the rows the days need and gives the sum of their values, -1 when a statement
// fails. ids (when given) receives each row's ID.
inline qint64 rawReadShownDays(sqlite3* db, const Days& days, const std::vector<SeriesOccurrences>& occurrences,
                               std::vector<qint64>* ids = nullptr) {
    using namespace floordetail;
    constexpr double kShortSpan = 31;
    const std::string columns =
        "SELECT ID, Title, B_Date, End_Date, All_Day, Remind_Check, Repeat, HasException, Remind_Before, "
        "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS NULL, "
        "Per_Type, Repeat_Count, Per_Date, Count_Val, DismissDate, Week_Days, Day_M, DOW, W_NUM, Month_Y ";
    // ?1 the first midnight, ?2 the days' end, ?3 kShortSpan days before them, ?4 a span that is long.
    const std::string singles[] = {
        columns + "FROM Calendar INDEXED BY CalendarStart WHERE Repeat = '0' AND B_Date >= ?3 AND B_Date < ?2 AND "
                  "+End_Date > ?1 AND +OwnerID = 0",
        columns + "FROM Calendar INDEXED BY CalendarSpan WHERE Repeat = '0' AND End_Date - B_Date >= ?4 AND "
                  "+B_Date < ?3 AND +End_Date > ?1 AND +OwnerID = 0",
    };
    const std::string series =
        columns + "FROM Calendar INDEXED BY CalendarSeriesIds WHERE Repeat <> '0' AND OwnerID = 0 AND B_Date < ?2 "
                  "ORDER BY ID";
    const char* changed =
        "SELECT ID, Type, Title, B_Date, End_Date, All_Day, RecurrenceIndex, Remind_Check, Remind_Before, "
        "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS NULL FROM "
        "Calendar INDEXED BY CalendarOccurrence WHERE OwnerID = ?5 AND OwnerID > 0 AND Type IN ('3', '4') AND "
        "(RecurrenceIndex BETWEEN ?6 AND ?7 OR (Type = '4' AND B_Date < ?2 AND End_Date > ?1))";
    const double values[] = {days.from, days.to, days.from - kShortSpan, kShortSpan - 1};
    auto bound = [&](const char* sql) -> sqlite3_stmt* {
        sqlite3_stmt* st = prepare(db, sql);
        for (int i = 1; st && i <= std::min(4, sqlite3_bind_parameter_count(st)); ++i)
            sqlite3_bind_double(st, i, values[i - 1]);
        return st;
    };
    const ReadTransaction transaction(db);
    qint64 sum = 0;
    auto stepAll = [&](sqlite3_stmt* st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (ids)
                ids->push_back(sqlite3_column_int64(st, 0));
            sum += touchRow(st);
        }
    };
    for (const std::string& sql : singles) {
        sqlite3_stmt* st = bound(sql.c_str());
        if (!st)
            return -1;
        stepAll(st);
        sqlite3_finalize(st);
    }
    sqlite3_stmt* masters = bound(series.c_str());
    sqlite3_stmt* exceptions = bound(changed);
    if (!masters || !exceptions) {
        sqlite3_finalize(masters);
        sqlite3_finalize(exceptions);
        return -1;
    }
    auto next = occurrences.begin();
    while (sqlite3_step(masters) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(masters, 0);
        if (ids)
            ids->push_back(id);
        sum += touchRow(masters);
        if (!hasExceptions(masters))
            continue;
        while (next != occurrences.end() && next->id < id)
            ++next;
        const bool known = next != occurrences.end() && next->id == id;
        sqlite3_reset(exceptions);
        sqlite3_bind_int64(exceptions, 5, id);
        sqlite3_bind_int(exceptions, 6, known ? next->first : 0);
        sqlite3_bind_int(exceptions, 7, known ? next->last : -1);
        stepAll(exceptions);
    }
    sqlite3_finalize(masters);
    sqlite3_finalize(exceptions);
    return sum;
}

} // namespace qvbench
