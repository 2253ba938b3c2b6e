#pragma once

#include <QtGlobal>

#include <vector>

namespace qv {

enum class EventType { None = 0, Pattern = 1, Occurrence = 2, Exception = 3, Custom = 4 };
enum class RecurrenceKind { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };
enum class DayType {
    Day = 0,
    EveryDay = 1,
    WeekDay = 2,
    WeekEndDay = 3,
    Sunday = 4,
    Monday = 5,
    Tuesday = 6,
    Wednesday = 7,
    Thursday = 8,
    Friday = 9,
    Saturday = 10
};
enum class RecurrenceValidStatus { Valid, ReplaceOccurrenceDate, InvalidPattern, InvalidDuration };

// Nothing recurs past 31 December 3999 (date serial).
inline constexpr double kLastOccurrenceDate = 767010.0;
// Ordinal that means "the last one of the month".
inline constexpr int kLastOrdinal = 5;

// occurDays bits, Sunday first.
inline constexpr unsigned kOccurSunday = 1u << 0;
inline constexpr unsigned kOccurMonday = 1u << 1;
inline constexpr unsigned kOccurFriday = 1u << 5;
inline constexpr unsigned kOccurSaturday = 1u << 6;

struct RecurrenceInfo {
    RecurrenceKind recurrence = RecurrenceKind::Daily;
    DayType dayType = DayType::EveryDay;
    int dayNumber = 1;       // day of month, or ordinal 1..5 with a weekday type
    int periodicity = 1;     // every N days/weeks/months; the month 1..12 when yearly
    int yearPeriodicity = 1; // every N years
    unsigned occurDays = 0;  // weekly: bit 0 Sunday .. bit 6 Saturday
    int count = -1;          // -1 no end, 0 ends on finish, N after N occurrences
    double finish = 0;       // last date when count is 0
    double dismissDate = 0;

    bool operator==(const RecurrenceInfo&) const = default;
};

// Calendar helpers on date serials (whole days since 1899-12-30).
namespace calendar {
qint64 dayOf(double serial);
int dayOfWeek(qint64 day); // 0 Sunday .. 6 Saturday
void civil(qint64 day, int* year, int* month, int* dayOfMonth);
qint64 fromCivil(int year, int month, int dayOfMonth);
int daysInMonth(int year, int month);
} // namespace calendar

// Expands one recurrence from the series' start. Occurrence indexes count from 0 in time order,
// deleted and changed occurrences included. Works per period (day, week, month or year) and jumps
// straight to the period of a date, so a window far from the start costs no more than one near it.
class OccurrenceCalculator {
public:
    OccurrenceCalculator(const RecurrenceInfo& info, double start, double finish, bool allDay);

    bool isValidPattern() const { return m_valid; }
    // Start of occurrence n (counted from 1); false when there is no such occurrence.
    bool occurrence(int n, double* start) const;
    // Occurrences whose start date is on or before day.
    int countUpTo(double day) const;
    // Calls f(index, start) for each occurrence whose start lies in [from, to), in order.
    template <typename F> void forEach(double from, double to, F&& f) const;
    // The index of the occurrence that starts exactly at start; -1 when none does.
    int indexOf(double start) const;
    double duration() const { return m_duration; }
    const RecurrenceInfo& info() const { return m_info; }
    // Every occurrence starts this many milliseconds after its day's midnight.
    qint64 msOfDay() const { return m_msOfDay; }

    RecurrenceValidStatus validStatus() const;

private:
    qint64 periodOf(qint64 day) const;
    // Candidate days of period p, ascending (ignoring the series' start and end).
    int candidates(qint64 p, qint64* out) const;
    qint64 countBeforePeriod(qint64 p) const;
    bool withinEnd(qint64 index, qint64 day) const;

    RecurrenceInfo m_info;
    // An occurrence's start as the date-serial conversion builds it from date and time: whole
    // days plus the time in whole milliseconds. Adding the start's fraction instead would round
    // differently once the days cross a power of two.
    double startOn(qint64 day) const { return double(day) + double(m_msOfDay) / 86400000.0; }

    qint64 m_msOfDay = 0;
    double m_duration;
    bool m_allDay;
    qint64 m_startDay;
    qint64 m_finishDay;
    bool m_valid;
    int m_step = 1;        // active periods: every m_step-th
    int m_perPeriod = 0;   // occurrences in a full active period
    int m_firstPeriod = 0; // occurrences in period 0 on or after the start day
    int m_startYear = 0, m_startMonth = 0;
    qint64 m_startWeek = 0; // Sunday of the start's week
    qint64 m_lastPeriod = 0;
};

template <typename F> void OccurrenceCalculator::forEach(double from, double to, F&& f) const {
    if (!m_valid)
        return;
    const qint64 fromDay = calendar::dayOf(from);
    qint64 p = fromDay > m_startDay ? periodOf(fromDay) : 0;
    if (p < 0)
        p = 0;
    p -= p % m_step;
    qint64 index = countBeforePeriod(p);
    qint64 days[31];
    for (; p <= m_lastPeriod; p += m_step) {
        const int n = candidates(p, days);
        for (int i = 0; i < n; ++i) {
            const qint64 d = days[i];
            if (d < m_startDay)
                continue;
            if (!withinEnd(index, d))
                return;
            const double s = startOn(d);
            if (s >= to)
                return;
            if (s >= from)
                f(int(index), s);
            ++index;
        }
    }
}

} // namespace qv
