/*
 * Translates a recurring event into plain dialog values and back, without touching a widget.
 * load() copies the times, the pattern and the end into a TRecurrenceFields, and store() writes
 * them into an event. updateEnd() then derives the end values not chosen from the pattern in the
 * event, so edited fields must go through store() before it. Weekdays have two numberings, the
 * event's with Sunday as 0 and the position in the shown week, so load() and store() must be given
 * the same sundayFirst.
 */
#include "editor/RecurrenceFields.h"

#include "platform/scheduler/SchedulerEvent.h"

#include <algorithm>

namespace recurrence_fields {

namespace cal = qv::calendar;
using qv::DayType;
using qv::RecurrenceKind;

// Monday-first, the remainder turns position 7 into 0 (Sunday) and leaves 1-6 as Monday to
// Saturday.
int weekdayOfPosition(int position, bool sundayFirst) {
    return sundayFirst ? position - 1 : position % 7;
}

int positionOfWeekday(int weekday, bool sundayFirst) {
    if (sundayFirst)
        return weekday + 1;
    return weekday == 0 ? 7 : weekday;
}

// Counts whole weeks before the day: day 28 gives 27 / 7 = 3, the fourth, and day 29 gives 28 / 7
// = 4, the last.
int ordinalOfDay(int dayOfMonth) {
    return std::min((dayOfMonth - 1) / 7, 4);
}

// 2001 is not a leap year, so February is answered apart; the other months are equally long in
// every year.
int monthLength(int month) {
    return month == 2 ? 29 : cal::daysInMonth(2001, month);
}

namespace {

struct StartParts {
    int year, month, day, weekday;
};

// The date and the weekday come from the same whole day number, so the time of day has no part in
// the defaults.
StartParts partsOf(double start) {
    StartParts p{};
    const qint64 d = cal::dayOf(start);
    cal::civil(d, &p.year, &p.month, &p.day);
    p.weekday = cal::dayOfWeek(d);
    return p;
}

// Relies on the seven weekday values lying together in DayType, from Sunday to Saturday.
bool isSingleWeekday(DayType t) {
    return t >= DayType::Sunday && t <= DayType::Saturday;
}

// The clamp takes a list with nothing chosen (-1) as its first item. Monday-first, item 0 is
// position 1, weekday 1, hence the value after DayType::Sunday.
DayType dayTypeOfItem(int item, bool sundayFirst) {
    return DayType(int(DayType::Sunday) + weekdayOfPosition(std::clamp(item, 0, 6) + 1, sundayFirst));
}

// Undoes dayTypeOfItem(). The type must have passed isSingleWeekday(), since another one has no
// item.
int itemOfDayType(DayType t, bool sundayFirst) {
    return positionOfWeekday(int(t) - int(DayType::Sunday), sundayFirst) - 1;
}

} // namespace

void setDailyDefaults(TRecurrenceFields& f) {
    f.DailyDays = 1;
    f.DailyEveryDays = true;
}

void setWeeklyDefaults(TRecurrenceFields& f, double start, bool sundayFirst) {
    f.WeeklyWeeks = 1;
    f.WeeklyDays.fill(false);
    f.WeeklyDays[std::size_t(positionOfWeekday(partsOf(start).weekday, sundayFirst) - 1)] = true;
}

// Fills both ways of naming the day. For Wednesday 31 January 2024 that is day 31, or ordinal 4
// ("last") with weekday item 2 Monday-first and 3 Sunday-first.
void setMonthlyDefaults(TRecurrenceFields& f, double start, bool sundayFirst) {
    const StartParts p = partsOf(start);
    f.MonthlyDay = p.day;
    f.MonthlyEvery = 1;
    f.MonthlyEveryByWeekday = 1;
    f.MonthlyOrdinal = ordinalOfDay(p.day);
    f.MonthlyWeekday = positionOfWeekday(p.weekday, sundayFirst) - 1;
    f.MonthlyByDay = true;
}

void setYearlyDefaults(TRecurrenceFields& f, double start, bool sundayFirst) {
    const StartParts p = partsOf(start);
    f.YearlyMonth = p.month - 1;
    f.YearlyDay = p.day;
    f.YearlyOrdinal = ordinalOfDay(p.day);
    f.YearlyWeekday = positionOfWeekday(p.weekday, sundayFirst) - 1;
    f.YearlyWeekdayMonth = p.month - 1;
    f.YearlyByDay = true;
}

void load(const qv::SchedulerEvent& event, TRecurrenceFields& f, bool sundayFirst) {
    f.AllDay = event.allDay();
    f.Start = event.start();
    // An all-day event finishes at the midnight after its last day, while the box shows the last
    // day: finish 45002 is shown as 45001.
    f.Finish = event.allDay() ? event.finish() - 1 : event.finish();
    const qv::RecurrenceInfo& r = event.recurrenceInfo();
    const double start = event.start();
    switch (r.recurrence) {
    case RecurrenceKind::Weekly:
        f.Kind = TRecurrenceFields::Weekly;
        // The defaults go in first on each page, so that the option the event does not use still
        // shows values that suit its start.
        setWeeklyDefaults(f, start, sundayFirst);
        f.WeeklyWeeks = r.periodicity;
        // Bit 0 of occurDays is Sunday in either week order: Monday-first, position 7 reads bit 0.
        for (int p = 1; p <= 7; ++p)
            f.WeeklyDays[std::size_t(p - 1)] = (r.occurDays & (1u << weekdayOfPosition(p, sundayFirst))) != 0;
        break;
    case RecurrenceKind::Monthly:
        f.Kind = TRecurrenceFields::Monthly;
        setMonthlyDefaults(f, start, sundayFirst);
        if (r.dayType == DayType::Day) {
            f.MonthlyDay = r.dayNumber;
            f.MonthlyEvery = r.periodicity;
        } else {
            f.MonthlyByDay = false;
            // The event counts ordinals from 1, the list from 0; the clamp keeps the result on one
            // of the five items.
            f.MonthlyOrdinal = std::clamp(r.dayNumber - 1, 0, 4);
            // A type that is not a single weekday leaves the start's weekday chosen.
            if (isSingleWeekday(r.dayType))
                f.MonthlyWeekday = itemOfDayType(r.dayType, sundayFirst);
            f.MonthlyEveryByWeekday = r.periodicity;
        }
        break;
    case RecurrenceKind::Yearly:
        f.Kind = TRecurrenceFields::Yearly;
        setYearlyDefaults(f, start, sundayFirst);
        if (r.dayType == DayType::Day) {
            // A yearly pattern keeps its month in periodicity, so March is stored as 3 and shown
            // as item 2.
            f.YearlyMonth = std::clamp(r.periodicity - 1, 0, 11);
            f.YearlyDay = r.dayNumber;
        } else {
            f.YearlyByDay = false;
            f.YearlyOrdinal = std::clamp(r.dayNumber - 1, 0, 4);
            if (isSingleWeekday(r.dayType))
                f.YearlyWeekday = itemOfDayType(r.dayType, sundayFirst);
            f.YearlyWeekdayMonth = std::clamp(r.periodicity - 1, 0, 11);
        }
        break;
    case RecurrenceKind::Daily:
        f.Kind = TRecurrenceFields::Daily;
        setDailyDefaults(f);
        if (r.dayType == DayType::WeekDay) {
            f.DailyEveryDays = false;
        } else {
            f.DailyDays = r.periodicity;
        }
        break;
    }
    // count also tells the kind of end: negative for none, 0 for an end date in finish, positive
    // for that many occurrences.
    if (r.count < 0) {
        f.End = TRecurrenceFields::NoEnd;
    } else if (r.count == 0) {
        f.End = TRecurrenceFields::EndOn;
        f.EndDate = r.finish;
    } else {
        f.End = TRecurrenceFields::EndAfter;
        f.EndCount = r.count;
    }
}

void store(const TRecurrenceFields& f, qv::SchedulerEvent& event, bool sundayFirst) {
    // This layout has a single date box, so the event becomes one whole day and AllDay and Finish
    // are not used.
    if (f.DateOnlyLayout) {
        event.setAllDay(true);
        event.setStart(f.Start);
        event.setFinish(f.Start + 1);
    } else {
        event.setAllDay(f.AllDay);
        event.setStart(f.Start);
        event.setFinish(f.AllDay ? f.Finish + 1 : f.Finish);
    }
    qv::RecurrenceInfo& r = event.recurrenceInfo();
    switch (f.Kind) {
    case TRecurrenceFields::Daily:
        r.recurrence = RecurrenceKind::Daily;
        r.dayType = f.DailyEveryDays ? DayType::EveryDay : DayType::WeekDay;
        r.periodicity = f.DailyEveryDays ? f.DailyDays : 1;
        break;
    case TRecurrenceFields::Weekly:
        r.recurrence = RecurrenceKind::Weekly;
        r.periodicity = f.WeeklyWeeks;
        // The loop only adds bits, so without this a day no longer ticked would stay in the
        // pattern.
        r.occurDays = 0;
        for (int p = 1; p <= 7; ++p) {
            if (f.WeeklyDays[std::size_t(p - 1)])
                r.occurDays |= 1u << weekdayOfPosition(p, sundayFirst);
        }
        break;
    case TRecurrenceFields::Monthly:
        r.recurrence = RecurrenceKind::Monthly;
        if (f.MonthlyByDay) {
            r.dayType = DayType::Day;
            r.periodicity = f.MonthlyEvery;
            r.dayNumber = f.MonthlyDay;
        } else {
            r.dayType = dayTypeOfItem(f.MonthlyWeekday, sundayFirst);
            r.periodicity = f.MonthlyEveryByWeekday;
            r.dayNumber = f.MonthlyOrdinal + 1;
        }
        break;
    case TRecurrenceFields::Yearly:
        r.recurrence = RecurrenceKind::Yearly;
        if (f.YearlyByDay) {
            r.dayType = DayType::Day;
            r.periodicity = f.YearlyMonth + 1;
            r.dayNumber = f.YearlyDay;
        } else {
            r.dayType = dayTypeOfItem(f.YearlyWeekday, sundayFirst);
            r.periodicity = f.YearlyWeekdayMonth + 1;
            r.dayNumber = f.YearlyOrdinal + 1;
        }
        break;
    }
    if (f.End == TRecurrenceFields::NoEnd) {
        r.count = -1;
    } else if (f.End == TRecurrenceFields::EndOn) {
        r.count = 0;
        r.finish = f.EndDate;
    } else {
        r.count = f.EndCount;
    }
}

bool updateEnd(const qv::SchedulerEvent& event, TRecurrenceFields& f) {
    if (event.validStatus() == qv::RecurrenceValidStatus::InvalidPattern)
        return false;
    const qv::OccurrenceCalculator calc = event.calculator();
    const qv::RecurrenceInfo& r = event.recurrenceInfo();
    double start = 0;
    if (r.count == 0) {
        f.EndDate = r.finish;
        // An end date before the first occurrence would count 0, which in the event means "ends on
        // a date"; hence at least 1.
        f.EndCount = std::max(1, calc.countUpTo(r.finish));
        return true;
    }
    // A pattern without end gets 10 as the proposed count, and the date below is worked out from
    // it.
    f.EndCount = r.count < 0 ? 10 : r.count;
    // The date becomes the day of that occurrence, without its time; when the calculator finds
    // none, EndDate stays as it was.
    if (calc.occurrence(f.EndCount, &start))
        f.EndDate = double(cal::dayOf(start));
    return true;
}

} // namespace recurrence_fields
