/*
 * Translates recurrences between their stored column values and the scheduler's RecurrenceInfo,
 * and creates the exceptions of a series. The Repeat code picks the rule: "0" is no series, "11"
 * and "12" are daily, "2" weekly, "31" and "32" monthly, "41" and "42" yearly. Both stored forms,
 * QString and UTF-8 bytes, load through the one toRecurrence template. EventToRecurrence is its
 * inverse, so a change to a code or a field's meaning must be made in both.
 */
#include "store/RecurrenceCode.h"

#include "platform/scheduler/SchedulerStorage.h"

using qv::DayType;
using qv::EventType;
using qv::RecurrenceKind;

namespace {

// Maps 1 to 7 onto the DayType values 4 to 10, and weekdayOf takes the same 3 off again. Any other
// number leaves r.dayType as it was.
void setWeekdayType(qv::RecurrenceInfo& r, int dow) {
    if (dow >= 1 && dow <= 7)
        r.dayType = DayType(dow + 3);
}

int weekdayOf(DayType type) {
    return int(type) - 3;
}

// Relies on the enum keeping Sunday to Saturday as one unbroken run.
bool isWeekdayType(DayType type) {
    return type >= DayType::Sunday && type <= DayType::Saturday;
}

} // namespace

void RecurrenceToEvent(qv::SchedulerEvent* Event, const TRecurrenceValues& Values) {
    // A single event returns here with its recurrenceInfo untouched; any other code, even an empty
    // one, makes it a pattern.
    if (Values.Repeat == QLatin1String("0")) {
        Event->setEventType(EventType::None);
        return;
    }
    Event->setEventType(EventType::Pattern);
    ValuesToRecurrence(Values, Event->recurrenceInfo());
}

namespace {

bool is(const QString& text, const char* code) {
    return text == QLatin1String(code);
}

bool is(QByteArrayView text, const char* code) {
    return text == QByteArrayView(code);
}

// p must be below the length of days; the loop in toRecurrence checks this before it calls.
bool dayIsOn(const QString& days, int p) {
    return days.at(p) == QLatin1Char('1');
}

bool dayIsOn(QByteArrayView days, int p) {
    return days.at(p) == '1';
}

// Both forms by one rule; a text compares as its characters, whatever form holds them.
template <typename Values> void toRecurrence(const Values& v, qv::RecurrenceInfo& r) {
    // The count also tells how the series ends: a positive one is a number of occurrences, 0 means
    // it ends at r.finish, and -1 that it has no end. Any Per_Type other than "0" and "1" takes
    // the date branch.
    if (is(v.Per_Type, "1")) {
        r.count = v.Repeat_Count;
    } else if (!is(v.Per_Type, "0")) {
        r.finish = v.Per_Date;
        r.count = 0;
    } else {
        r.count = -1;
    }
    // The yearly branches below overwrite this, because a yearly rule keeps its month in
    // periodicity. An unknown code sets only this and the end of the series.
    r.periodicity = v.Count_Val;
    const auto& code = v.Repeat;
    if (is(code, "11")) {
        r.recurrence = RecurrenceKind::Daily;
        r.dayType = DayType::EveryDay;
    } else if (is(code, "12")) {
        r.recurrence = RecurrenceKind::Daily;
        r.dayType = DayType::WeekDay;
    } else if (is(code, "2")) {
        r.recurrence = RecurrenceKind::Weekly;
        // Cleared first because the loop only adds bits. Position p sets bit p, so "0100010" gives
        // 2 + 32 = 34. A text shorter than seven leaves the remaining days off, and characters
        // past the seventh are ignored.
        r.occurDays = 0;
        for (int p = 0; p < 7 && p < v.Week_Days.size(); ++p) {
            if (dayIsOn(v.Week_Days, p))
                r.occurDays |= 1u << p;
        }
    } else if (is(code, "31")) {
        r.recurrence = RecurrenceKind::Monthly;
        r.dayType = DayType::Day;
        r.dayNumber = v.Day_M;
    } else if (is(code, "32")) {
        r.recurrence = RecurrenceKind::Monthly;
        setWeekdayType(r, v.DOW);
        r.dayNumber = v.W_NUM;
    } else if (is(code, "41")) {
        r.recurrence = RecurrenceKind::Yearly;
        r.yearPeriodicity = 1;
        r.dayType = DayType::Day;
        r.dayNumber = v.Day_M;
        r.periodicity = v.Month_Y;
    } else if (is(code, "42")) {
        r.recurrence = RecurrenceKind::Yearly;
        r.yearPeriodicity = 1;
        setWeekdayType(r, v.DOW);
        r.dayNumber = v.W_NUM;
        r.periodicity = v.Month_Y;
    }
}

} // namespace

void ValuesToRecurrence(const TRecurrenceValues& Values, qv::RecurrenceInfo& r) {
    toRecurrence(Values, r);
}

void ValuesToRecurrence(const TRecurrenceColumns& Values, qv::RecurrenceInfo& r) {
    // The days count by characters: a text with other than ASCII goes the way of any text.
    for (const char c : Values.Week_Days) {
        // One such character takes several bytes and would shift the days after it: in "é1" the 1
        // is at character position 1 but at byte position 2, which would set another day's bit.
        if (static_cast<unsigned char>(c) >= 0x80) {
            TRecurrenceValues v;
            v.Repeat = QString::fromUtf8(Values.Repeat);
            v.Per_Date = Values.Per_Date;
            v.Repeat_Count = Values.Repeat_Count;
            v.Per_Type = QString::fromUtf8(Values.Per_Type);
            v.Count_Val = Values.Count_Val;
            v.Week_Days = QString::fromUtf8(Values.Week_Days);
            v.Day_M = Values.Day_M;
            v.Month_Y = Values.Month_Y;
            v.W_NUM = Values.W_NUM;
            v.DOW = Values.DOW;
            toRecurrence(v, r);
            return;
        }
    }
    toRecurrence(Values, r);
}

void EventToRecurrence(const qv::SchedulerEvent* Event, TRecurrenceValues& Values) {
    if (!Event || Event->eventType() == EventType::None) {
        Values.Repeat = QStringLiteral("0");
        Values.Per_Date = 0;
        Values.Repeat_Count = 0;
        Values.Per_Type = QStringLiteral("0");
        Values.Count_Val = 0;
        Values.Week_Days.clear();
        Values.Day_M = Values.Month_Y = Values.W_NUM = Values.DOW = 0;
        return;
    }
    const qv::RecurrenceInfo& r = Event->recurrenceInfo();
    // Reverses the count rule of toRecurrence. Only the field that the chosen ending uses is
    // written; Repeat_Count or Per_Date otherwise keeps what the caller passed in.
    if (r.count >= 1) {
        Values.Per_Type = QStringLiteral("1");
        Values.Repeat_Count = r.count;
    } else if (r.count < 0) {
        Values.Per_Type = QStringLiteral("0");
    } else {
        Values.Per_Type = QStringLiteral("2");
        Values.Per_Date = r.finish;
    }
    // For a yearly rule periodicity is the month, which goes to Month_Y further down while
    // Count_Val becomes 0.
    if (r.recurrence != RecurrenceKind::Yearly)
        Values.Count_Val = r.periodicity;
    switch (r.recurrence) {
    case RecurrenceKind::Daily:
        // Every daily rule whose dayType is not EveryDay is stored as "12".
        Values.Repeat = r.dayType == DayType::EveryDay ? QStringLiteral("11") : QStringLiteral("12");
        Values.Week_Days.clear();
        Values.Day_M = Values.Month_Y = Values.W_NUM = Values.DOW = 0;
        break;
    case RecurrenceKind::Weekly: {
        // Always seven characters, with bit p at position p: occurDays 34 becomes "0100010".
        QString days(7, QLatin1Char('0'));
        for (int p = 0; p < 7; ++p) {
            if (r.occurDays & (1u << p))
                days[p] = QLatin1Char('1');
        }
        Values.Repeat = QStringLiteral("2");
        Values.Week_Days = days;
        Values.Day_M = Values.Month_Y = Values.W_NUM = Values.DOW = 0;
        break;
    }
    case RecurrenceKind::Monthly:
    case RecurrenceKind::Yearly: {
        const bool yearly = r.recurrence == RecurrenceKind::Yearly;
        if (r.dayType == DayType::Day) {
            Values.Repeat = yearly ? QStringLiteral("41") : QStringLiteral("31");
            Values.Day_M = r.dayNumber;
        } else {
            Values.Repeat = yearly ? QStringLiteral("42") : QStringLiteral("32");
            // A day type outside Sunday to Saturday has no DOW number, so Values.DOW keeps its
            // earlier value.
            if (isWeekdayType(r.dayType))
                Values.DOW = weekdayOf(r.dayType);
            Values.W_NUM = r.dayNumber;
        }
        Values.Week_Days.clear();
        if (yearly) {
            Values.Month_Y = r.periodicity;
            Values.Count_Val = 0;
        } else {
            Values.Month_Y = 0;
        }
        break;
    }
    }
}

double GetFirstOccurrence(const qv::SchedulerEvent* Event) {
    if (!Event || Event->validStatus() == qv::RecurrenceValidStatus::InvalidPattern)
        return 0;
    double start = 0;
    // A valid pattern that yields no first occurrence also gives 0, as does a null event.
    return Event->calculator().occurrence(1, &start) ? start : 0;
}

qv::SchedulerEvent* CreateOccurrenceException(qv::SchedulerEvent* Pattern, int RecurrenceIndex, int Type) {
    if (!Pattern || (Type != 3 && Type != 4))
        return nullptr;
    double start = 0;
    // The calculator counts occurrences from 1 and RecurrenceIndex from 0, so index 0 asks for
    // occurrence 1, the one GetFirstOccurrence reads.
    if (!Pattern->calculator().occurrence(RecurrenceIndex + 1, &start))
        return nullptr;
    qv::SchedulerEvent* e =
        Pattern->storage()->createOccurrence(Pattern, start, Type == 4 ? EventType::Custom : EventType::Exception);
    // The index ties the new event to the place in the series that it stands for.
    if (e)
        e->setRecurrenceIndex(RecurrenceIndex);
    return e;
}
