/*
 * Checks the translation between a row's recurrence values and a scheduler event's recurrence
 * info, then the dates the resulting pattern gives. The table test loads each row into a new
 * event, compares the fields that matter for its kind, and turns the event back into values. The
 * other tests cover the zero record and the way an index picks an occurrence of a weekly series.
 * Each test has its own storage, which creates its events.
 */
#include "StoreFixture.h"

#include "store/RecurrenceCode.h"

using namespace storetest;
using qv::DayType;
using qv::EventType;
using qv::RecurrenceKind;

namespace {

// stored and written differ where reading normalizes a value: weekdays "1" come back as "1000000",
// end kind "7" as "2", and a yearly Count_Val of 5 as 0.
struct CodeRow {
    const char* name;
    TRecurrenceValues stored; // as read from the row
    RecurrenceKind kind;
    DayType dayType;
    // The day of the month, or the week number when the pattern names a weekday, where 5 means the
    // last. Compared only for monthly and yearly rows.
    int dayNumber;
    // The step taken from Count_Val, except in yearly rows, where it holds the month: 14 February
    // gives 2.
    int periodicity;
    unsigned occurDays;
    // Above 0 is a number of occurrences, 0 means the series ends on a date, and -1 means it has
    // no end.
    int count;
    TRecurrenceValues written; // what the event gives back
};

// weekDays has one character a day from Sunday, so "0100010" is Monday and Friday.
TRecurrenceValues values(const char* repeat, const char* perType, int repeatCount, double perDate, int countVal,
                         const char* weekDays, int dayM, int monthY, int wNum, int dow) {
    TRecurrenceValues v;
    v.Repeat = repeat;
    v.Per_Type = perType;
    v.Repeat_Count = repeatCount;
    v.Per_Date = perDate;
    v.Count_Val = countVal;
    v.Week_Days = weekDays;
    v.Day_M = dayM;
    v.Month_Y = monthY;
    v.W_NUM = wNum;
    v.DOW = dow;
    return v;
}

void expectSame(const TRecurrenceValues& a, const TRecurrenceValues& b) {
    EXPECT_EQ(a.Repeat, b.Repeat);
    EXPECT_EQ(a.Per_Type, b.Per_Type);
    EXPECT_EQ(a.Repeat_Count, b.Repeat_Count);
    EXPECT_DOUBLE_EQ(a.Per_Date, b.Per_Date);
    EXPECT_EQ(a.Count_Val, b.Count_Val);
    EXPECT_EQ(a.Week_Days, b.Week_Days);
    EXPECT_EQ(a.Day_M, b.Day_M);
    EXPECT_EQ(a.Month_Y, b.Month_Y);
    EXPECT_EQ(a.W_NUM, b.W_NUM);
    EXPECT_EQ(a.DOW, b.DOW);
}

TEST(RecurrenceCode, EveryCodeBothWays) {
    const double end = at(2024, 12, 31);
    const CodeRow rows[] = {
        {"every 3 days, 10 times", values("11", "1", 10, 0, 3, "", 0, 0, 0, 0), RecurrenceKind::Daily,
         DayType::EveryDay, 1, 3, 0, 10, values("11", "1", 10, 0, 3, "", 0, 0, 0, 0)},
        {"weekdays until a date", values("12", "2", 0, end, 1, "", 0, 0, 0, 0), RecurrenceKind::Daily, DayType::WeekDay,
         1, 1, 0, 0, values("12", "2", 0, end, 1, "", 0, 0, 0, 0)},
        {"Monday and Friday every 2 weeks", values("2", "0", 0, 0, 2, "0100010", 0, 0, 0, 0), RecurrenceKind::Weekly,
         DayType::EveryDay, 1, 2, qv::kOccurMonday | qv::kOccurFriday, -1,
         values("2", "0", 0, 0, 2, "0100010", 0, 0, 0, 0)},
        {"one character of weekdays is Sunday", values("2", "0", 0, 0, 1, "1", 0, 0, 0, 0), RecurrenceKind::Weekly,
         DayType::EveryDay, 1, 1, qv::kOccurSunday, -1, values("2", "0", 0, 0, 1, "1000000", 0, 0, 0, 0)},
        {"day 15 every 2 months", values("31", "0", 0, 0, 2, "", 15, 0, 0, 0), RecurrenceKind::Monthly, DayType::Day,
         15, 2, 0, -1, values("31", "0", 0, 0, 2, "", 15, 0, 0, 0)},
        {"last Friday every 3 months", values("32", "0", 0, 0, 3, "", 0, 0, 5, 6), RecurrenceKind::Monthly,
         DayType::Friday, 5, 3, 0, -1, values("32", "0", 0, 0, 3, "", 0, 0, 5, 6)},
        {"14 February, its 5 ignored", values("41", "0", 0, 0, 5, "", 14, 2, 0, 0), RecurrenceKind::Yearly,
         DayType::Day, 14, 2, 0, -1, values("41", "0", 0, 0, 0, "", 14, 2, 0, 0)},
        {"last Friday of February", values("42", "0", 0, 0, 0, "", 0, 2, 5, 6), RecurrenceKind::Yearly, DayType::Friday,
         5, 2, 0, -1, values("42", "0", 0, 0, 0, "", 0, 2, 5, 6)},
        {"an unknown end kind reads as an end date", values("11", "7", 0, end, 1, "", 0, 0, 0, 0),
         RecurrenceKind::Daily, DayType::EveryDay, 1, 1, 0, 0, values("11", "2", 0, end, 1, "", 0, 0, 0, 0)},
    };
    qv::SchedulerStorage storage;
    for (const CodeRow& row : rows) {
        SCOPED_TRACE(row.name);
        qv::SchedulerEvent* e = storage.createEvent();
        RecurrenceToEvent(e, row.stored);
        EXPECT_EQ(e->eventType(), EventType::Pattern);
        const qv::RecurrenceInfo& r = e->recurrenceInfo();
        EXPECT_EQ(r.recurrence, row.kind);
        // A weekly pattern keeps its days in occurDays, so the dayType in its rows is only a
        // filler.
        if (row.kind != RecurrenceKind::Weekly) {
            EXPECT_EQ(r.dayType, row.dayType);
        }
        if (row.kind == RecurrenceKind::Monthly || row.kind == RecurrenceKind::Yearly) {
            EXPECT_EQ(r.dayNumber, row.dayNumber);
        }
        EXPECT_EQ(r.periodicity, row.periodicity);
        EXPECT_EQ(r.occurDays, row.occurDays);
        EXPECT_EQ(r.count, row.count);
        // finish is compared only when the series ends by date.
        if (row.count == 0) {
            EXPECT_DOUBLE_EQ(r.finish, row.stored.Per_Date);
        }
        if (row.kind == RecurrenceKind::Yearly) {
            EXPECT_EQ(r.yearPeriodicity, 1);
        }

        // Starts blank rather than from row.stored, so the codes compared below must come from the
        // event.
        TRecurrenceValues back = values("", "", 0, 0, 0, "", 0, 0, 0, 0);
        EventToRecurrence(e, back);
        expectSame(back, row.written);
        storage.discard(e);
    }
}

TEST(RecurrenceCode, SingleEntriesAndNoEventGiveTheZeroRecord) {
    qv::SchedulerStorage storage;
    qv::SchedulerEvent* e = storage.createEvent();
    // Set to Pattern first, so that None below can only come from reading the code "0".
    e->setEventType(EventType::Pattern);
    RecurrenceToEvent(e, values("0", "1", 5, 0, 1, "", 0, 0, 0, 0));
    EXPECT_EQ(e->eventType(), EventType::None);
    // Every field starts away from its zero value, so one left unreset for the null event would
    // show.
    TRecurrenceValues v = values("42", "1", 3, 9, 4, "1", 2, 3, 4, 5);
    EventToRecurrence(nullptr, v);
    expectSame(v, values("0", "0", 0, 0, 0, "", 0, 0, 0, 0));
}

TEST(RecurrenceCode, FirstOccurrenceAndExceptionsByIndex) {
    qv::SchedulerStorage storage;
    qv::SchedulerEvent* s = storage.createEvent();
    // The start day is not in the Monday and Friday pattern, so the first occurrence is Friday 3
    // May, at the start's time of day.
    s->setStart(at(2024, 5, 1, 9)); // a Wednesday
    s->setFinish(at(2024, 5, 1, 10));
    RecurrenceToEvent(s, values("2", "0", 0, 0, 1, "0100010", 0, 0, 0, 0));
    s->post();
    EXPECT_DOUBLE_EQ(GetFirstOccurrence(s), at(2024, 5, 3, 9));

    // The index counts occurrences from 0, not days or weeks: 0 is Friday 3 May, 1 is Monday 6 May
    // and 2 is Friday 10 May. Type 4 makes a changed occurrence and type 3 a deleted one; the type
    // 2 tried below makes none and returns null.
    qv::SchedulerEvent* first = CreateOccurrenceException(s, 0, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->eventType(), EventType::Custom);
    EXPECT_DOUBLE_EQ(first->start(), at(2024, 5, 3, 9));
    qv::SchedulerEvent* third = CreateOccurrenceException(s, 2, 3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->eventType(), EventType::Exception);
    EXPECT_DOUBLE_EQ(third->start(), at(2024, 5, 10, 9));
    EXPECT_EQ(CreateOccurrenceException(s, 0, 2), nullptr);

    // With no weekday left the series has no occurrence, and the result is 0 rather than the
    // series' own start.
    s->recurrenceInfo().occurDays = 0; // invalid pattern
    EXPECT_EQ(GetFirstOccurrence(s), 0.0);
}

} // namespace
