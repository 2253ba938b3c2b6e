/*
 * Turns a recurrence rule and a series start into concrete occurrence dates by arithmetic on
 * periods. The constructor splits the start into a whole day and milliseconds, checks the pattern,
 * and derives the step between active periods, the occurrences per period and the size of period
 * 0, which the start may cut short. Queries use these values to map an index or a date to a
 * period, take that period's days from candidates(), and drop those before the start or past the
 * end. With an invalid pattern the queries stop before using them.
 */
#include "platform/scheduler/Recurrence.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qv {

namespace calendar {

// Serial day 0 (1899-12-30) counted from 1970-01-01.
constexpr qint64 kUnixOffset = -25569;

qint64 dayOf(double serial) {
    // Floor rather than truncation keeps negative serials on the right day: -0.25 belongs to day
    // -1, not day 0.
    return qint64(std::floor(serial));
}

// C++ % keeps the sign, so 7 is added before the second %: day -8 gives -2, then 5, a Friday.
int dayOfWeek(qint64 day) {
    // Day 0 was a Saturday.
    return int(((day + 6) % 7 + 7) % 7);
}

// Civil-from-days after H. Hinnant's public-domain algorithms.
void civil(qint64 day, int* year, int* month, int* dayOfMonth) {
    // Shifts the count to start at 1 March of year 0, so a leap day comes last in its year and
    // month lengths follow one formula. Day 25569 gives z = 719468, era 4, doe 135080, yoe 369,
    // doy 306 and mp 10, which is 1 January; January and February belong to the next civil year,
    // hence 1970.
    qint64 z = day + kUnixOffset + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = yoe + era * 400;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 d = doy - (153 * mp + 2) / 5 + 1;
    const qint64 m = mp < 10 ? mp + 3 : mp - 9;
    *year = int(y + (m <= 2));
    *month = int(m);
    *dayOfMonth = int(d);
}

// Inverse of civil(). The month must be 1..12; the day is simply added, so one past the month's
// end runs on into the next month.
qint64 fromCivil(int year, int month, int dayOfMonth) {
    const qint64 y = year - (month <= 2);
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + dayOfMonth - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 - kUnixOffset;
}

// The month must be 1..12, as it indexes the table unchecked.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

} // namespace calendar

namespace {

using namespace calendar;

// True for the seven named days only, not for WeekDay or WeekEndDay; it relies on their enum
// values being consecutive.
bool isWeekdayType(DayType t) {
    return t >= DayType::Sunday && t <= DayType::Saturday;
}

bool matchesDayType(DayType t, int weekday) {
    switch (t) {
    case DayType::EveryDay:
        return true;
    case DayType::WeekDay:
        return weekday >= 1 && weekday <= 5;
    case DayType::WeekEndDay:
        return weekday == 0 || weekday == 6;
    default:
        // Named days map to 0..6 by their distance from Sunday: Wednesday is 7 - 4 = 3.
        return isWeekdayType(t) && weekday == int(t) - int(DayType::Sunday);
    }
}

// The day of a month that a day number or an ordinal day type picks; days past the month's end
// fall on its last day, and ordinal 5 means the last matching day.
qint64 pickInMonth(int year, int month, DayType type, int number) {
    const int length = daysInMonth(year, month);
    const qint64 first = fromCivil(year, month, 1);
    if (type == DayType::Day)
        return first + std::clamp(number, 1, length) - 1;
    if (number >= kLastOrdinal) {
        for (qint64 d = first + length - 1; d >= first; --d) {
            if (matchesDayType(type, dayOfWeek(d)))
                return d;
        }
        return -1;
    }
    // Counts matches from the 1st: in a month that starts on a Wednesday, the second Tuesday is
    // the 14th. Ordinals 1..4 always find a day, since every month has at least 28 days, but a
    // number below 1 ends in -1.
    int seen = 0;
    for (qint64 d = first; d < first + length; ++d) {
        if (matchesDayType(type, dayOfWeek(d)) && ++seen == number)
            return d;
    }
    return -1;
}

bool patternIsValid(const RecurrenceInfo& r) {
    const bool ordinal = r.dayType != DayType::Day;
    switch (r.recurrence) {
    case RecurrenceKind::Daily:
        if (r.periodicity <= 0)
            return false;
        if (r.dayType == DayType::WeekDay)
            return r.periodicity == 1;
        return r.dayType == DayType::EveryDay || r.dayType == DayType::Day;
    case RecurrenceKind::Weekly:
        return r.periodicity > 0 && (r.occurDays & 0x7F) != 0;
    case RecurrenceKind::Monthly:
        if (r.periodicity <= 0)
            return false;
        return ordinal ? r.dayNumber >= 1 && r.dayNumber <= kLastOrdinal : r.dayNumber >= 1 && r.dayNumber <= 31;
    case RecurrenceKind::Yearly:
        if (r.periodicity < 1 || r.periodicity > 12 || r.yearPeriodicity <= 0)
            return false;
        if (ordinal)
            return r.dayNumber >= 1 && r.dayNumber <= kLastOrdinal;
        // Year 2000 is a leap year, so 29 February is accepted; in other years pickInMonth() moves
        // it to the 28th. The range check on the month above must come first, because
        // daysInMonth() indexes with it.
        return r.dayNumber >= 1 && r.dayNumber <= daysInMonth(2000, r.periodicity);
    }
    return false;
}

} // namespace

OccurrenceCalculator::OccurrenceCalculator(const RecurrenceInfo& info, double start, double finish, bool allDay)
    : m_info(info), m_duration(std::max(0.0, finish - start)), m_allDay(allDay) {
    m_startDay = dayOf(start);
    m_msOfDay = std::llround((start - double(m_startDay)) * 86400000.0);
    if (m_msOfDay >= 86400000) { // rounded up into the next day
        m_msOfDay -= 86400000;
        ++m_startDay;
    }
    const qint64 last = qint64(kLastOccurrenceDate);
    // The finish date counts only when count is 0; otherwise just the global last date limits the
    // days.
    m_finishDay = info.count == 0 ? std::min(dayOf(info.finish), last) : last;
    m_valid = patternIsValid(info) && m_startDay <= last;
    int d = 0;
    civil(m_startDay, &m_startYear, &m_startMonth, &d);
    m_startWeek = m_startDay - dayOfWeek(m_startDay);
    // Past this point the periodicities are known to be positive, so m_step is never 0 where it is
    // used as a divisor.
    if (!m_valid)
        return;
    switch (info.recurrence) {
    case RecurrenceKind::Daily:
        if (info.dayType == DayType::WeekDay) {
            m_step = 1;
            // The weekday pattern uses weeks as periods, Monday to Friday in each, so a period
            // always holds five occurrences.
            m_perPeriod = 5;
        } else {
            m_step = info.periodicity;
            m_perPeriod = 1;
        }
        break;
    case RecurrenceKind::Weekly:
        m_step = info.periodicity;
        m_perPeriod = std::popcount(info.occurDays & 0x7Fu);
        break;
    case RecurrenceKind::Monthly:
        m_step = info.periodicity;
        m_perPeriod = 1;
        break;
    case RecurrenceKind::Yearly:
        m_step = info.yearPeriodicity;
        m_perPeriod = 1;
        break;
    }
    qint64 days[31];
    const int n = candidates(0, days);
    // candidates() needs the start's week, year and month set above. For Monday, Wednesday and
    // Friday with a Wednesday start this gives 2, while m_perPeriod is 3. It can be 0, as with the
    // 10th of each month and a start on the 15th.
    m_firstPeriod = int(std::count_if(days, days + n, [&](qint64 x) { return x >= m_startDay; }));
    m_lastPeriod = periodOf(last);
}

qint64 OccurrenceCalculator::periodOf(qint64 day) const {
    switch (m_info.recurrence) {
    case RecurrenceKind::Daily:
        if (m_info.dayType == DayType::WeekDay)
            return ((day - dayOfWeek(day)) - m_startWeek) / 7;
        return day - m_startDay;
    case RecurrenceKind::Weekly:
        return ((day - dayOfWeek(day)) - m_startWeek) / 7;
    case RecurrenceKind::Monthly: {
        int y, m, d;
        civil(day, &y, &m, &d);
        // Months since the start's month: from November 2023 to February 2024 is 12 + (2 - 11) =
        // 3.
        return qint64(y - m_startYear) * 12 + (m - m_startMonth);
    }
    case RecurrenceKind::Yearly: {
        int y, m, d;
        civil(day, &y, &m, &d);
        return y - m_startYear;
    }
    }
    return 0;
}

int OccurrenceCalculator::candidates(qint64 p, qint64* out) const {
    switch (m_info.recurrence) {
    case RecurrenceKind::Daily:
        if (m_info.dayType == DayType::WeekDay) {
            const qint64 sunday = m_startWeek + 7 * p;
            for (int i = 0; i < 5; ++i)
                out[i] = sunday + 1 + i;
            return 5;
        }
        out[0] = m_startDay + p;
        return 1;
    case RecurrenceKind::Weekly: {
        const qint64 sunday = m_startWeek + 7 * p;
        int n = 0;
        for (int i = 0; i < 7; ++i) {
            if (m_info.occurDays & (1u << i))
                out[n++] = sunday + i;
        }
        return n;
    }
    case RecurrenceKind::Monthly: {
        // Months are numbered from 0 here so that December stays in its own year: November 2023
        // plus 3 is 24289, which splits into 2024 and remainder 1, February.
        const qint64 months = qint64(m_startYear) * 12 + (m_startMonth - 1) + p;
        const qint64 d = pickInMonth(int(months / 12), int(months % 12) + 1, m_info.dayType, m_info.dayNumber);
        if (d < 0)
            return 0;
        out[0] = d;
        return 1;
    }
    case RecurrenceKind::Yearly: {
        const qint64 d = pickInMonth(m_startYear + int(p), m_info.periodicity, m_info.dayType, m_info.dayNumber);
        if (d < 0)
            return 0;
        out[0] = d;
        return 1;
    }
    }
    return 0;
}

// Index of the first occurrence in period p, without regard to the end of the series. With 2 in
// period 0, 3 per period and a step of 2, period 4 starts at 2 + 1 * 3 = 5.
qint64 OccurrenceCalculator::countBeforePeriod(qint64 p) const {
    if (p <= 0)
        return 0;
    // Period 0 is active and may be cut by the start; active periods after it are full.
    return m_firstPeriod + ((p - 1) / m_step) * qint64(m_perPeriod);
}

bool OccurrenceCalculator::withinEnd(qint64 index, qint64 day) const {
    if (day > m_finishDay)
        return false;
    return m_info.count <= 0 || index < m_info.count;
}

bool OccurrenceCalculator::occurrence(int n, double* start) const {
    if (!m_valid || n < 1)
        return false;
    if (m_info.count > 0 && n > m_info.count)
        return false;
    // Find the period holding occurrence n, then walk it.
    const qint64 target = n - 1;
    qint64 p = 0;
    // Inverts countBeforePeriod(). With the same 2, 3 and step 2, n = 6 gives target 5 and p = (1
    // + 3 / 3) * 2 = 4, whose first index is 5. Smaller targets stay in period 0.
    if (target >= m_firstPeriod && m_perPeriod > 0)
        p = (1 + (target - m_firstPeriod) / m_perPeriod) * m_step;
    bool found = false;
    qint64 index = countBeforePeriod(p);
    qint64 days[31];
    for (int guard = 0; guard < 3 && p <= m_lastPeriod && !found; ++guard, p += m_step) {
        const int count = candidates(p, days);
        for (int i = 0; i < count; ++i) {
            if (days[i] < m_startDay)
                continue;
            if (!withinEnd(index, days[i]))
                return false;
            if (index == target) {
                *start = startOn(days[i]);
                return true;
            }
            ++index;
        }
    }
    return false;
}

int OccurrenceCalculator::countUpTo(double day) const {
    if (!m_valid)
        return 0;
    // Nothing counts past the series' end date, nor past the last date anything recurs on.
    const qint64 limit = std::min(dayOf(day), m_finishDay);
    if (limit < m_startDay)
        return 0;
    qint64 p = periodOf(limit);
    // Rounds down to an active period. If the limit lies in a skipped one, all days of the active
    // period before it are counted.
    p -= p % m_step;
    qint64 index = countBeforePeriod(p);
    qint64 days[31];
    const int count = candidates(p, days);
    for (int i = 0; i < count; ++i) {
        if (days[i] < m_startDay)
            continue;
        if (days[i] > limit || !withinEnd(index, days[i]))
            break;
        ++index;
    }
    // countBeforePeriod() ignores the count, so a limit far beyond the last occurrence would give
    // too many.
    if (m_info.count > 0)
        index = std::min<qint64>(index, m_info.count);
    return int(index);
}

int OccurrenceCalculator::indexOf(double start) const {
    // One millisecond of slack on either side absorbs floating-point differences in the caller's
    // value.
    const double eps = 1.0 / 86400000.0;
    int found = -1;
    forEach(start - eps, start + eps, [&](int index, double) {
        if (found < 0)
            found = index;
    });
    return found;
}

RecurrenceValidStatus OccurrenceCalculator::validStatus() const {
    if (!m_valid)
        return RecurrenceValidStatus::InvalidPattern;
    double first = 0;
    // A valid pattern can still yield nothing, for instance when the finish date lies before the
    // first matching day.
    if (!occurrence(1, &first))
        return RecurrenceValidStatus::InvalidDuration;
    if (m_info.count != 1) {
        std::vector<double> starts;
        if (m_info.recurrence == RecurrenceKind::Daily || m_info.recurrence == RecurrenceKind::Weekly) {
            forEach(double(m_startDay), double(m_startDay + 14), [&](int, double s) { starts.push_back(s); });
        } else {
            double second = 0;
            starts.push_back(first);
            if (occurrence(2, &second))
                starts.push_back(second);
        }
        for (std::size_t i = 1; i < starts.size(); ++i) {
            const double prevFinish = starts[i - 1] + m_duration;
            // All-day events compare whole days: with a duration of 1.5, a start on day 10 and the
            // next on day 11 do not overlap, though timed events would.
            const bool overlaps = m_allDay ? dayOf(starts[i]) < dayOf(prevFinish) : starts[i] < prevFinish;
            if (overlaps)
                return RecurrenceValidStatus::InvalidDuration;
        }
    }
    // Shorter months move such a day to their last one, the 31st to 30 April for example, so the
    // pattern works but dates shift. This comes last so that an overlap is reported first.
    if (m_info.recurrence == RecurrenceKind::Monthly && m_info.dayType == DayType::Day && m_info.dayNumber >= 29)
        return RecurrenceValidStatus::ReplaceOccurrenceDate;
    return RecurrenceValidStatus::Valid;
}

} // namespace qv
