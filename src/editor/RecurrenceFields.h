#pragma once

#include <array>

namespace qv {
class SchedulerEvent;
}

// What the recurrence dialog's controls hold, apart from the widgets, so that reading an event into
// them, writing them back and keeping the end fields in step can be checked without a window.
// Weekdays are positions 1-7 in the week's order (Sunday-first or Monday-first); combo items and
// the month are 0-based as the combos count them.
struct TRecurrenceFields {
    enum Page { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };
    enum EndKind { NoEnd, EndAfter, EndOn };

    bool DateOnlyLayout = false;
    bool AllDay = false;
    double Start = 0;  // the start box (or the date-only box)
    double Finish = 0; // the end box: the last day when all-day

    int Kind = Daily;
    bool DailyEveryDays = true; // "Every" N "day(s)", else "Every weekday"
    int DailyDays = 1;
    int WeeklyWeeks = 1;
    std::array<bool, 7> WeeklyDays{}; // by position - 1
    bool MonthlyByDay = true;         // "Day" D "of every" M, else "The" ordinal weekday
    int MonthlyDay = 1;
    int MonthlyEvery = 1;
    int MonthlyOrdinal = 0;
    int MonthlyWeekday = 0; // position - 1
    int MonthlyEveryByWeekday = 1;
    bool YearlyByDay = true; // month and day, else ordinal weekday month
    int YearlyMonth = 0;
    int YearlyDay = 1;
    int YearlyOrdinal = 0;
    int YearlyWeekday = 0; // position - 1
    int YearlyWeekdayMonth = 0;

    int End = NoEnd; // the chosen end
    int EndCount = 10;
    double EndDate = 0;
};

namespace recurrence_fields {

// 0 Sunday .. 6 Saturday for a position 1-7, and back.
int weekdayOfPosition(int position, bool sundayFirst);
int positionOfWeekday(int weekday, bool sundayFirst);
// The ordinal combo's item for a day of the month: 29-31 give "last".
int ordinalOfDay(int dayOfMonth);
// The largest day the yearly day box allows for a month (1-12); February allows the 29th.
int monthLength(int month);

// Page defaults from the event's start.
void setDailyDefaults(TRecurrenceFields& f);
void setWeeklyDefaults(TRecurrenceFields& f, double start, bool sundayFirst);
void setMonthlyDefaults(TRecurrenceFields& f, double start, bool sundayFirst);
void setYearlyDefaults(TRecurrenceFields& f, double start, bool sundayFirst);

// Event to fields (the end fields as stored; updateEnd() completes them) and fields to event.
void load(const qv::SchedulerEvent& event, TRecurrenceFields& f, bool sundayFirst);
void store(const TRecurrenceFields& f, qv::SchedulerEvent& event, bool sundayFirst);
// Fills the end fields that are not chosen from the chosen one with the occurrence calculator.
// False, changing nothing, while the pattern is invalid.
bool updateEnd(const qv::SchedulerEvent& event, TRecurrenceFields& f);

} // namespace recurrence_fields
