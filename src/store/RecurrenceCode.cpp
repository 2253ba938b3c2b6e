#include "store/RecurrenceCode.h"

#include "platform/scheduler/SchedulerStorage.h"

using qv::DayType;
using qv::EventType;
using qv::RecurrenceKind;

namespace {

void setWeekdayType(qv::RecurrenceInfo& r, int dow) {
    if (dow >= 1 && dow <= 7)
        r.dayType = DayType(dow + 3);
}

int weekdayOf(DayType type) {
    return int(type) - 3;
}

bool isWeekdayType(DayType type) {
    return type >= DayType::Sunday && type <= DayType::Saturday;
}

} // namespace

void RecurrenceToEvent(qv::SchedulerEvent* Event, const TRecurrenceValues& Values) {
    if (Values.Repeat == QLatin1String("0")) {
        Event->setEventType(EventType::None);
        return;
    }
    Event->setEventType(EventType::Pattern);
    ValuesToRecurrence(Values, Event->recurrenceInfo());
}

void ValuesToRecurrence(const TRecurrenceValues& Values, qv::RecurrenceInfo& r) {
    if (Values.Per_Type == QLatin1String("1")) {
        r.count = Values.Repeat_Count;
    } else if (Values.Per_Type != QLatin1String("0")) {
        r.finish = Values.Per_Date;
        r.count = 0;
    } else {
        r.count = -1;
    }
    r.periodicity = Values.Count_Val;
    const QString& code = Values.Repeat;
    if (code == QLatin1String("11")) {
        r.recurrence = RecurrenceKind::Daily;
        r.dayType = DayType::EveryDay;
    } else if (code == QLatin1String("12")) {
        r.recurrence = RecurrenceKind::Daily;
        r.dayType = DayType::WeekDay;
    } else if (code == QLatin1String("2")) {
        r.recurrence = RecurrenceKind::Weekly;
        r.occurDays = 0;
        for (int p = 0; p < 7 && p < Values.Week_Days.size(); ++p) {
            if (Values.Week_Days.at(p) == QLatin1Char('1'))
                r.occurDays |= 1u << p;
        }
    } else if (code == QLatin1String("31")) {
        r.recurrence = RecurrenceKind::Monthly;
        r.dayType = DayType::Day;
        r.dayNumber = Values.Day_M;
    } else if (code == QLatin1String("32")) {
        r.recurrence = RecurrenceKind::Monthly;
        setWeekdayType(r, Values.DOW);
        r.dayNumber = Values.W_NUM;
    } else if (code == QLatin1String("41")) {
        r.recurrence = RecurrenceKind::Yearly;
        r.yearPeriodicity = 1;
        r.dayType = DayType::Day;
        r.dayNumber = Values.Day_M;
        r.periodicity = Values.Month_Y;
    } else if (code == QLatin1String("42")) {
        r.recurrence = RecurrenceKind::Yearly;
        r.yearPeriodicity = 1;
        setWeekdayType(r, Values.DOW);
        r.dayNumber = Values.W_NUM;
        r.periodicity = Values.Month_Y;
    }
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
    if (r.count >= 1) {
        Values.Per_Type = QStringLiteral("1");
        Values.Repeat_Count = r.count;
    } else if (r.count < 0) {
        Values.Per_Type = QStringLiteral("0");
    } else {
        Values.Per_Type = QStringLiteral("2");
        Values.Per_Date = r.finish;
    }
    if (r.recurrence != RecurrenceKind::Yearly)
        Values.Count_Val = r.periodicity;
    switch (r.recurrence) {
    case RecurrenceKind::Daily:
        Values.Repeat = r.dayType == DayType::EveryDay ? QStringLiteral("11") : QStringLiteral("12");
        Values.Week_Days.clear();
        Values.Day_M = Values.Month_Y = Values.W_NUM = Values.DOW = 0;
        break;
    case RecurrenceKind::Weekly: {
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
    return Event->calculator().occurrence(1, &start) ? start : 0;
}

qv::SchedulerEvent* CreateOccurrenceException(qv::SchedulerEvent* Pattern, int RecurrenceIndex, int Type) {
    if (!Pattern || (Type != 3 && Type != 4))
        return nullptr;
    double start = 0;
    if (!Pattern->calculator().occurrence(RecurrenceIndex + 1, &start))
        return nullptr;
    qv::SchedulerEvent* e =
        Pattern->storage()->createOccurrence(Pattern, start, Type == 4 ? EventType::Custom : EventType::Exception);
    if (e)
        e->setRecurrenceIndex(RecurrenceIndex);
    return e;
}
