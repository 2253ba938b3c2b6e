// The storage's window queries go through a time index; these compare them with a plain scan of
// the same events, before and after the events change. Each day's first copies are compared with
// a plain visit of the window sorted into days.
#include "platform/core/DateSerial.h"
#include "platform/scheduler/SchedulerStorage.h"
#include "DateSerials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

using namespace qv;

namespace {

using qv::test::at;

using Copy = std::tuple<int, EventType, double, double, int>;

// Flattens the query's copies to tuples, so that two results compare by value and by order. The
// values are taken out here because the list that holds the copies ends with this call.
std::vector<Copy> indexed(const SchedulerStorage& storage, double from, double to) {
    SchedulerEventList list;
    storage.getEvents(list, from, to);
    std::vector<Copy> out;
    for (int i = 0; i < list.count(); ++i) {
        const SchedulerEvent* e = list.at(i);
        out.emplace_back(e->id(), e->eventType(), e->start(), e->finish(), e->recurrenceIndex());
    }
    return out;
}

// Every stored event in storage order, every occurrence from the first.
std::vector<Copy> scanned(const SchedulerStorage& storage, double from, double to) {
    // A window includes its start but not its end. The second half admits entries whose finish is
    // not after their start: one from 12:00 to 12:00 fails f > from when the window opens at
    // 12:00, yet counts because its start lies inside. An empty window never holds such an entry,
    // since s < to then fails.
    auto overlaps = [&](double s, double f) { return s < to && (f > from || (f <= s && s >= from)); };
    std::vector<Copy> out;
    for (int i = 0; i < storage.eventCount(); ++i) {
        const SchedulerEvent* e = storage.event(i);
        // Custom entries carry times of their own, so they are compared like single ones. An event
        // of type Exception matches neither branch and gives no copy.
        if (e->eventType() == EventType::None || e->eventType() == EventType::Custom) {
            if (overlaps(e->start(), e->finish()))
                out.emplace_back(e->id(), e->eventType(), e->start(), e->finish(), e->recurrenceIndex());
        } else if (e->eventType() == EventType::Pattern) {
            const OccurrenceCalculator calc = e->calculator();
            const double d = calc.duration();
            double s = 0;
            // occurrence() counts from 1 and recurrenceIndex() from 0, hence the n - 1 below.
            // Stopping at the first start that is not before the window's end relies on starts
            // rising with n; it also ends the loop for a series that runs on long past the window.
            for (int n = 1; calc.occurrence(n, &s) && s < to; ++n) {
                bool gone = false;
                // An exception with the same index hides the occurrence. If it was moved rather
                // than deleted, its own stored event reports the new times.
                for (const SchedulerEvent* x : e->exceptions())
                    gone = gone || x->recurrenceIndex() == n - 1;
                if (!gone && overlaps(s, s + d))
                    out.emplace_back(e->id(), EventType::Occurrence, s, s + d, n - 1);
            }
        }
    }
    return out;
}

// Google Test builds a new fixture for each test, so a test starts with an empty storage. fill()
// and crowd() load it, and compareAll() and compareDays() check whatever it holds at that moment,
// which lets a test change entries and simply compare again.
class TimeIndexTest : public ::testing::Test {
protected:
    // Sets the times before post(), the call that decides the entry's place in query results. A
    // finish before the start is passed on as given; fill() relies on that for one of its entries.
    SchedulerEvent* single(double start, double finish, bool allDay = false) {
        SchedulerEvent* e = storage.createEvent();
        e->setStart(start);
        e->setFinish(finish);
        e->setAllDay(allDay);
        e->post();
        return e;
    }
    // Derives the rule from the start date, so that by default the start is itself an occurrence.
    // The length is in hours, while serials count days, hence the division by 24.
    SchedulerEvent* series(double start, double hours, RecurrenceKind kind, int count = -1, double until = 0,
                           const std::function<void(RecurrenceInfo&)>& shape = {}) {
        SchedulerEvent* e = storage.createEvent();
        e->setStart(start);
        e->setFinish(start + hours / 24);
        e->setEventType(EventType::Pattern);
        RecurrenceInfo& r = e->recurrenceInfo();
        r.recurrence = kind;
        r.dayType = kind == RecurrenceKind::Daily ? DayType::EveryDay : DayType::Day;
        const QDate d = dateFromSerial(start);
        r.dayNumber = d.day();
        // A yearly rule keeps its month in this field: 29 February 2000 gives dayNumber 29 and
        // periodicity 2. The other kinds get a step of 1.
        r.periodicity = kind == RecurrenceKind::Yearly ? d.month() : 1;
        // QDate numbers Monday 1 to Sunday 7, and the remainder moves Sunday to bit 0. Tuesday 2
        // January 2024 gives 1u << 2, which is 4.
        r.occurDays = 1u << (d.dayOfWeek() % 7);
        r.count = count;
        r.finish = until;
        // Runs after the defaults, so its settings win, and before post(), so the event is posted
        // with the finished rule.
        if (shape)
            shape(r);
        e->post();
        return e;
    }
    // Takes occurrence n, counted from 1, out of the series and stores an event in its place,
    // moved by moveBy days with the series' duration kept. A failed assertion leaves only this
    // helper; the calling test runs on.
    void except(SchedulerEvent* s, int n, EventType type, double moveBy = 0) {
        double start = 0;
        ASSERT_TRUE(s->calculator().occurrence(n, &start));
        SchedulerEvent* x = storage.createOccurrence(s, start, type);
        x->setStart(start + moveBy);
        x->setFinish(start + moveBy + s->duration());
        x->post();
    }
    // The first six entries are found again by position: tests use storage.event(0), event(3) and
    // event(5), so new entries belong after them.
    void fill() {
        single(at(2024, 1, 31, 23), at(2024, 2, 1, 1));
        single(at(2024, 12, 31), at(2025, 1, 1), true); // all day, ends at midnight
        single(at(2024, 3, 4), at(2024, 3, 6), true);
        single(at(2024, 5, 6, 12), at(2024, 5, 6, 12)); // no duration
        single(at(2024, 6, 1), at(2024, 4, 1));         // finish before start
        single(at(2023, 1, 1), at(2026, 1, 1));         // three years long
        daily = series(at(1970, 1, 5, 7, 30), 1, RecurrenceKind::Daily);
        // Occurrence 19835 of the daily series falls on 25 April 2024. Number 19840, on 30 April
        // at 7:30, moves by three days and six hours to 3 May at 13:30, which takes it out of the
        // April window but leaves it in the 42-day one.
        except(daily, 19835, EventType::Exception);
        except(daily, 19840, EventType::Custom, 3.25);
        weekly = series(at(2024, 1, 2, 18), 2, RecurrenceKind::Weekly, 30);
        // The third occurrence, 16 January 2024, moves to 6 January, ahead of the second one on
        // the 9th, so order by index and order by time differ.
        except(weekly, 3, EventType::Custom, -10);
        series(at(2000, 2, 29, 0), 24, RecurrenceKind::Yearly);
        series(at(2023, 8, 31, 9), 1, RecurrenceKind::Monthly, 0, at(2025, 3, 31));
        // The fixed seed gives the same entries on each run, so a mismatch can be reproduced.
        std::mt19937 rng(13);
        for (int i = 0; i < 400; ++i) {
            // A day has 96 quarter hours, so starts fall on quarter hours within 500 days from 1
            // November 2023. Lengths run from zero to 299 quarters, or 74 hours 45 minutes.
            // Drawing the start in a statement of its own fixes the order of the two random calls.
            const double s = at(2023, 11, 1) + double(rng() % (500 * 96)) / 96;
            single(s, s + double(rng() % 300) / 96);
        }
    }
    void compareAll() {
        struct Window {
            const char* name;
            double from, to;
        };
        // The empty window sits exactly on the entry without duration, which must stay out. The
        // window before every entry of fill() ends at the daily series' first start, which the
        // exclusive end leaves out.
        const std::vector<Window> windows{
            {"empty", at(2024, 5, 6, 12), at(2024, 5, 6, 12)},
            {"one day", at(2024, 5, 6), at(2024, 5, 7)},
            {"the day after an all-day entry", at(2025, 1, 1), at(2025, 1, 2)},
            {"across a month end", at(2024, 1, 31), at(2024, 2, 2)},
            {"across a year end", at(2024, 12, 30), at(2025, 1, 2)},
            {"a 42-day view", at(2024, 4, 28), at(2024, 6, 9)},
            {"before every entry", at(1960, 1, 1), at(1970, 1, 5, 7, 30)},
            {"after every entry", at(3999, 12, 30), at(4001, 1, 1)},
            {"decades into the daily series", at(2024, 4, 1), at(2024, 5, 1)},
            {"everything of two years", at(2023, 6, 1), at(2025, 6, 1)},
        };
        for (const Window& w : windows) {
            SCOPED_TRACE(w.name);
            // Comparing the vectors checks the order too: the index has to give copies in storage
            // order, not sorted by time.
            EXPECT_EQ(indexed(storage, w.from, w.to), scanned(storage, w.from, w.to));
        }
        // Windows that start or end exactly where an entry does.
        for (int i = 0; i < storage.eventCount(); i += 7) {
            const SchedulerEvent* e = storage.event(i);
            // The four windows are an empty one at the start, the day up to the start, the day
            // from the finish on, and the entry's own span. An ordinary entry must be missing from
            // the second and third and present in the fourth.
            for (auto [from, to] : {std::pair{e->start(), e->start()}, std::pair{e->start() - 1, e->start()},
                                    std::pair{e->finish(), e->finish() + 1}, std::pair{e->start(), e->finish()}}) {
                SCOPED_TRACE(i);
                ASSERT_EQ(indexed(storage, from, to), scanned(storage, from, to));
            }
        }
    }
    // A crowded day with equal starts, entries reaching into it, and series of every kind of day,
    // some at the same times as the single entries; later than fill()'s many single entries.
    void crowd() {
        const double day = at(2025, 9, 10);
        // Four entries each at 8, 9 and 10 o'clock, created in turn, so entries with equal starts
        // do not stand next to each other in storage order.
        for (int i = 0; i < 12; ++i)
            single(day + (8 + i % 3) / 24.0, day + (9 + i % 3) / 24.0);
        single(at(2025, 9, 9, 22), at(2025, 9, 11, 2));
        single(day, day + 1, true);
        single(day + 1, day + 1); // no duration, at midnight: on no day
        for (int i = 0; i < 3; ++i)
            series(at(2025, 6, 1 + i, 7), 1, RecurrenceKind::Daily);
        // Kept in a member because later tests delete, move or retype occurrences of this series.
        weekdays = series(at(2025, 1, 1, 8), 1, RecurrenceKind::Daily, -1, 0,
                          [](RecurrenceInfo& r) { r.dayType = DayType::WeekDay; });
        // 10 September 2025 is 5670 days after this start, a multiple of 3, so the series meets
        // the crowded day at 9:00, level with four single entries.
        series(at(2010, 3, 3, 9), 1, RecurrenceKind::Daily, -1, 0, [](RecurrenceInfo& r) { r.periodicity = 3; });
        series(at(2025, 2, 3, 8), 1.5, RecurrenceKind::Weekly, -1, 0, [](RecurrenceInfo& r) {
            r.periodicity = 2;
            // Bit 3 is Wednesday, by the same numbering as in series().
            r.occurDays = kOccurMonday | (1u << 3) | kOccurFriday;
        });
        // 31 January 2025 is the last Friday of its month, and 2 January 2025, used below, the
        // second weekday of its month, so both starts fit their own rules.
        series(at(2025, 1, 31, 10), 1, RecurrenceKind::Monthly, -1, 0, [](RecurrenceInfo& r) {
            r.dayType = DayType::Friday;
            r.dayNumber = kLastOrdinal;
        });
        series(at(2025, 1, 2, 9), 1, RecurrenceKind::Monthly, -1, 0, [](RecurrenceInfo& r) {
            r.dayType = DayType::WeekDay;
            r.dayNumber = 2;
        });
        series(at(2023, 11, 30, 9), 1, RecurrenceKind::Monthly);          // the 30th, or February's last day
        series(at(2025, 9, 1, 23), 2, RecurrenceKind::Daily, 20);         // past midnight
        series(at(2025, 9, 6), 24, RecurrenceKind::Daily, 10);            // all day, to midnight
        series(at(2025, 9, 1), 0, RecurrenceKind::Daily, 400);            // no duration, at midnight
        series(at(1950, 9, 10, 8), 1, RecurrenceKind::Yearly);            // decades before
        series(at(2025, 9, 10, 23, 30), 0.5, RecurrenceKind::Weekly, 12); // ends exactly at midnight
    }
    using DayCopy = std::tuple<int, int, EventType, double, double, int>;
    static DayCopy dayCopy(int day, const SchedulerEvent& e) {
        return {day, e.id(), e.eventType(), e.start(), e.finish(), e.recurrenceIndex()};
    }
    // The window's copies visited one by one and kept on each day they touch, the day's first
    // perDay by start to the millisecond, ties in visiting order.
    std::vector<DayCopy> plainFirstPerDay(qint64 firstDay, int days, int perDay,
                                          const SchedulerStorage::Filter& filter) const {
        // Whole milliseconds since the serials' epoch. The same time reached by different
        // arithmetic can differ in a double's last bits; rounded like this, such starts tie as
        // they should.
        auto ms = [](double serial) {
            const DateSerialParts p = splitDateSerial(serial);
            return (p.julianDay - qint64(kDateSerialEpochJulianDay)) * 86400000 + p.msecs;
        };
        // Division rounds toward zero, so a negative time with a remainder needs one less: -1 ms
        // gives 0 and then day -1, the day before the epoch.
        auto dayOfMs = [](qint64 m) { return m / 86400000 - (m % 86400000 < 0 ? 1 : 0); };
        std::vector<std::tuple<qint64, qint64, qint64, DayCopy>> seen; // start, first day, last day
        // Visits one millisecond more on both sides, so that an entry whose serial lies a rounding
        // error outside the window is still seen. The day test below drops what does not belong.
        const double margin = 1.0 / 86400000;
        storage.visitEvents(
            double(firstDay) - margin, double(firstDay + days) + margin, filter, [&](const SchedulerEvent& e) {
                // Taking 1 ms off the finish keeps an entry that ends at midnight off the next
                // day. One without duration at midnight gets a last day before its first and so
                // lands on no day, while one at noon keeps its day.
                seen.emplace_back(ms(e.start()), dayOfMs(ms(e.start())), dayOfMs(ms(e.finish()) - 1), dayCopy(0, e));
            });
        // The sort has to be stable: equal starts must stay in visiting order, because that
        // decides which of them fit under the limit.
        std::stable_sort(seen.begin(), seen.end(),
                         [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        std::vector<DayCopy> out;
        for (int d = 0; d < days; ++d) {
            int kept = 0;
            // The list is sorted by start, so the first matches are the earliest. An entry over
            // several days is tried again on each and keeps its original start, which puts it
            // ahead of entries that begin that day.
            for (const auto& [start, first, last, copy] : seen) {
                if (first <= firstDay + d && firstDay + d <= last && kept < perDay) {
                    ++kept;
                    out.push_back(copy);
                    // Replaces the 0 given as a placeholder when the copy was collected.
                    std::get<0>(out.back()) = d;
                }
            }
        }
        return out;
    }
    void compareDays() {
        struct Window {
            const char* name;
            QDate first;
            int days;
        };
        const std::vector<Window> windows{
            {"a 42-day view with the crowded day", QDate(2025, 8, 31), 42},
            {"one day", QDate(2025, 9, 10), 1},
            {"no day", QDate(2025, 9, 10), 0},
            {"amid many single entries", QDate(2024, 4, 28), 42},
            {"across a leap February's and March's ends", QDate(2028, 2, 20), 42},
            {"a common year's February", QDate(2026, 2, 22), 10},
            {"across a year end", QDate(2025, 12, 1), 42},
            {"before every entry", QDate(1940, 1, 1), 42},
            {"after every entry", QDate(4000, 1, 1), 42},
            {"around the serials' first day", QDate(1899, 12, 1), 42},
        };
        // The second filter drops single occurrences out of a series, not just whole series, so a
        // day's limit must count what passes the filter and not what was looked at.
        const std::vector<std::pair<const char*, SchedulerStorage::Filter>> filters{
            {"no filter", {}},
            {"a filter", [](const SchedulerEvent& e) { return (e.id() + e.recurrenceIndex()) % 3 != 0; }},
        };
        for (const Window& w : windows) {
            const qint64 firstDay = qint64(toDateSerial(w.first));
            for (const auto& [filterName, filter] : filters) {
                // 0 must give nothing, and 1000 is more than any day here holds, so that the limit
                // never takes effect.
                for (const int perDay : {0, 1, 3, 8, 1000}) {
                    SCOPED_TRACE(testing::Message() << w.name << ", " << filterName << ", " << perDay << " a day");
                    std::vector<DayCopy> got;
                    storage.visitFirstPerDay(firstDay, w.days, perDay, filter,
                                             [&](int day, const SchedulerEvent& e) { got.push_back(dayCopy(day, e)); });
                    ASSERT_EQ(got, plainFirstPerDay(firstDay, w.days, perDay, filter));
                }
            }
        }
    }
    SchedulerStorage storage;
    // fill() and crowd() set these again whenever they run, which the test that clears and reloads
    // the storage for each change depends on.
    SchedulerEvent* daily = nullptr;
    SchedulerEvent* weekly = nullptr;
    SchedulerEvent* weekdays = nullptr;
};

TEST_F(TimeIndexTest, WindowsMatchAPlainScan) {
    fill();
    compareAll();
}

TEST_F(TimeIndexTest, WindowsMatchAPlainScanAfterEntriesChangeAndGo) {
    fill();
    compareAll(); // builds the index
    // A few changes are kept aside from the index...
    storage.event(0)->setStart(at(2024, 5, 6, 11));
    // The finish stays on 1 February, now before the start, so from here on the entry counts only
    // in windows that hold its new start.
    storage.event(0)->post();
    weekly->beginEditing();
    weekly->recurrenceInfo().count = 3;
    weekly->post();
    storage.deleteEvent(daily);
    single(at(2024, 5, 6, 8), at(2024, 5, 6, 9));
    storage.event(5)->beginEditing();
    storage.event(5)->setFinish(at(2023, 1, 2));
    storage.event(5)->cancel(); // back to three years
    compareAll();
    // ...and many make a fresh one.
    for (int i = 0; i < 300; ++i) {
        SchedulerEvent* e = storage.event(10 + i);
        // Moving start and finish by the same 40 days keeps the entry's length.
        e->setStart(e->start() + 40);
        e->setFinish(e->finish() + 40);
        e->post();
    }
    compareAll();
    // Many deletions, too.
    for (int i = 0; i < 300; ++i)
        storage.deleteEvent(storage.event(10 + i));
    compareAll();
    storage.clear();
    EXPECT_TRUE(indexed(storage, at(2000, 1, 1), at(3000, 1, 1)).empty());
}

// Queries give entries in the order they were posted, also those created before others that were
// posted ahead of them; one of them going, or a clear, keeps the rest in order.
TEST_F(TimeIndexTest, EntriesPostedAfterOnesCreatedLaterComeInPostingOrder) {
    // The second round begins with a clear, which must not leave anything behind from the first
    // round's posting order.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        storage.clear();
        fill();
        std::vector<SchedulerEvent*> waiting;
        for (int i = 0; i < 6; ++i) {
            // Created now but posted in the loop below, in reverse. The finishes, from 10:00 to
            // 15:00, tell the six apart although they share a start.
            SchedulerEvent* e = storage.createEvent();
            e->setStart(at(2024, 5, 6, 9));
            e->setFinish(at(2024, 5, 6, 10 + i));
            waiting.push_back(e);
            single(at(2024, 5, 6, 9), at(2024, 5, 6, 11)); // created and posted after it
        }
        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
            (*it)->post();
            single(at(2024, 5, 6, 9), at(2024, 5, 6, 12));
        }
        compareAll();
        storage.deleteEvent(waiting[2]);
        single(at(2024, 5, 6, 9), at(2024, 5, 6, 13));
        compareAll();
    }
}

// Entries milliseconds, minutes and an hour apart, around now and nineteen centuries on, some
// gone, against windows cut between them.
TEST_F(TimeIndexTest, EntriesCloseTogetherKeepTheirOrderAndEdges) {
    // Near serial 730000, in the year 3900, a double still resolves about a hundredth of a
    // millisecond, so steps of 1 ms survive there but are no longer exact.
    const double ms = 1.0 / 86400000;
    std::vector<SchedulerEvent*> added;
    for (const double base : {at(2024, 5, 6, 12), at(3900, 7, 1, 12)}) {
        for (const double step : {ms, 60000 * ms, 3600000 * ms}) {
            // Each entry lasts half a step, which leaves a gap of half a step before the next:
            // with the minute step, 12:00:00 to 12:00:30, then 12:01:00.
            for (int i = 0; i < 6; ++i)
                added.push_back(single(base + i * step, base + (i + 0.5) * step));
        }
    }
    indexed(storage, 0, 1); // builds the index: the deletions leave gaps in it
    for (std::size_t i = 0; i < added.size(); i += 5)
        storage.deleteEvent(added[i]);
    for (int i = 0; i < storage.eventCount(); ++i) {
        const double s = storage.event(i)->start();
        for (auto [from, to] : {std::pair{s, s}, std::pair{s - ms, s}, std::pair{s, s + ms},
                                std::pair{s + ms, s + 2 * ms}, std::pair{s - 1, s + ms / 2}}) {
            SCOPED_TRACE(testing::Message() << i << " " << from << " " << to);
            ASSERT_EQ(indexed(storage, from, to), scanned(storage, from, to));
        }
    }
    for (const QDate day : {QDate(2024, 5, 6), QDate(3900, 7, 1)}) {
        const qint64 firstDay = qint64(toDateSerial(day));
        for (const int perDay : {1, 4, 100}) {
            SCOPED_TRACE(testing::Message() << qPrintable(day.toString()) << ", " << perDay << " a day");
            std::vector<DayCopy> got;
            // The longest run of entries ends at 17:30, so the second day must stay empty.
            storage.visitFirstPerDay(firstDay, 2, perDay, {},
                                     [&](int d, const SchedulerEvent& e) { got.push_back(dayCopy(d, e)); });
            ASSERT_EQ(got, plainFirstPerDay(firstDay, 2, perDay, {}));
        }
    }
}

TEST_F(TimeIndexTest, EachDaysFirstCopiesMatchAPlainVisit) {
    fill();
    crowd();
    compareDays();
}

TEST_F(TimeIndexTest, EachDaysFirstCopiesMatchAPlainVisitAfterEntriesChangeAndGo) {
    fill();
    crowd();
    compareDays(); // builds the indexes
    // Kept aside from the index: a series cut short, one gone, a moved entry, a new one at the
    // crowded day's first hour, an occurrence deleted and one changed.
    weekly->beginEditing();
    weekly->recurrenceInfo().count = 3;
    weekly->post();
    storage.deleteEvent(daily);
    storage.event(0)->setStart(at(2025, 9, 10, 7));
    storage.event(0)->setFinish(at(2025, 9, 10, 9));
    storage.event(0)->post();
    single(at(2025, 9, 10, 7), at(2025, 9, 10, 8));
    SchedulerEventList list;
    // The filter leaves the one copy of the weekday series on 10 September; deleteOccurrence()
    // takes that copy, not the series.
    storage.getEvents(list, at(2025, 9, 10), at(2025, 9, 11),
                      [&](const SchedulerEvent& e) { return e.source() == weekdays; });
    ASSERT_EQ(list.count(), 1);
    ASSERT_TRUE(storage.deleteOccurrence(list.at(0)));
    SchedulerEvent* moved = storage.createOccurrence(weekdays, at(2025, 9, 11, 8), EventType::Custom);
    // An index of -1 would mean that the start passed in matched no occurrence, and the move below
    // would then test nothing.
    ASSERT_NE(moved->recurrenceIndex(), -1);
    // The occurrence of the 11th now runs from 20:00 on the 9th to 1:00 on the 11th, so it touches
    // three days and comes early in their order.
    moved->setStart(at(2025, 9, 9, 20));
    moved->setFinish(at(2025, 9, 11, 1));
    moved->post();
    compareDays();
    // Many changes make fresh indexes.
    for (int i = 0; i < 300; ++i) {
        SchedulerEvent* e = storage.event(10 + i);
        e->setStart(e->start() + 40);
        e->setFinish(e->finish() + 40);
        e->post();
    }
    compareDays();
    storage.clear();
    int visited = 0;
    storage.visitFirstPerDay(qint64(at(2024, 5, 1)), 42, 3, {}, [&](int, const SchedulerEvent&) { ++visited; });
    EXPECT_EQ(visited, 0);
}

// The index takes the spans of events as they join an empty storage; whatever happens to them
// before the first query must show in it as it would in one built afterwards, and in one a load
// prepared before the change.
TEST_F(TimeIndexTest, ChangesBeforeTheFirstQueryShowInIt) {
    // The changes look up their events when they run, not when the table is built, since the
    // storage is cleared and filled anew before each one. Occurrence 180 of the weekday series is
    // 9 September 2025, inside the first window of compareDays().
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"none", [] {}},
        {"an entry moved",
         [&] {
             SchedulerEvent* e = storage.event(3);
             e->setStart(at(2025, 9, 10, 7));
             e->setFinish(at(2025, 9, 10, 9));
             e->post();
         }},
        {"the last entry moved right after it joined",
         [&] {
             SchedulerEvent* e = single(at(2025, 9, 10, 6), at(2025, 9, 10, 7));
             // No post() follows, so the setters alone have to make the change show in the index.
             e->setStart(at(2024, 5, 6, 6));
             e->setFinish(at(2024, 5, 6, 7));
         }},
        {"a series cut short",
         [&] {
             weekly->beginEditing();
             weekly->recurrenceInfo().count = 3;
             weekly->post();
         }},
        {"a series turned into a single entry", [&] { weekdays->setEventType(EventType::None); }},
        {"a series deleted", [&] { storage.deleteEvent(daily); }},
        {"an occurrence deleted", [&] { except(weekdays, 180, EventType::Exception); }},
        {"an edit taken back",
         [&] {
             storage.event(5)->beginEditing();
             storage.event(5)->setFinish(at(2023, 1, 2));
             storage.event(5)->cancel();
         }},
        {"everything cleared and loaded again",
         [&] {
             storage.clear();
             fill();
             crowd();
         }},
    };
    // Either with the indexes built by the load that added the entries, or first by the query.
    for (const bool prepared : {false, true}) {
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(testing::Message() << name << (prepared ? ", indexes prepared" : ""));
            storage.clear();
            fill();
            crowd();
            // With the index already built, the change has to be merged into it; without, the
            // first query after the change builds it.
            if (prepared)
                storage.prepareIndex();
            change();
            compareAll();
            compareDays();
        }
    }
}

TEST_F(TimeIndexTest, DisplayCopiesReadTheirSourceAndKeepTheirOwnChanges) {
    SchedulerEvent* s = series(at(2024, 5, 6, 9), 1, RecurrenceKind::Daily, 5);
    s->setCaption("series");
    SchedulerEventList list;
    storage.getEvents(list, at(2024, 5, 7), at(2024, 5, 8));
    ASSERT_EQ(list.count(), 1);
    SchedulerEvent* copy = list.at(0);
    EXPECT_EQ(copy->caption(), "series");
    // A value set on the copy stays there: the series keeps its caption, and the list filled again
    // further down gives "series" for this same day.
    copy->setCaption("copy");
    EXPECT_EQ(s->caption(), "series");
    EXPECT_EQ(copy->caption(), "copy");
    // A list asked again reuses its memory; the earlier copies are gone.
    list.clear();
    storage.getEvents(list, at(2024, 5, 6), at(2024, 5, 11));
    ASSERT_EQ(list.count(), 5);
    EXPECT_EQ(list.at(1)->caption(), "series");
}

// A list grows block by block; copies filtered out free their slot for the next one.
TEST_F(TimeIndexTest, LargeListsKeepEveryCopyAcrossTheirBlocks) {
    // 30000 days from 1960 end in February 2042, so the window up to 2050 holds the whole series.
    SchedulerEvent* s = series(at(1960, 1, 1, 9), 1, RecurrenceKind::Daily, 30000);
    s->setCaption("daily");
    storage.prepareIndex();
    const double from = at(1960, 1, 1), to = at(2050, 1, 1);
    const std::vector<Copy> all = scanned(storage, from, to);
    ASSERT_EQ(all.size(), 30000u);
    SchedulerEventList list;
    for (int round = 0; round < 2; ++round) {
        list.clear();
        // Drops indexes 1, 4, 7 and so on, 10000 of the 30000, so freed slots are reused all
        // through the list.
        storage.getEvents(list, from, to, [](const SchedulerEvent& e) { return e.recurrenceIndex() % 3 != 1; });
        std::vector<Copy> kept;
        for (int i = 0; i < list.count(); ++i) {
            const SchedulerEvent* e = list.at(i);
            // The caption belongs to the series, so this also shows that copies in earlier blocks
            // still reach their source after the list has grown.
            ASSERT_EQ(e->caption(), "daily");
            kept.emplace_back(e->id(), e->eventType(), e->start(), e->finish(), e->recurrenceIndex());
        }
        std::vector<Copy> expected;
        for (const Copy& c : all)
            if (std::get<4>(c) % 3 != 1)
                expected.push_back(c);
        EXPECT_EQ(kept, expected);
        list.clear();
        // A short answer after a long one: nothing of the 20000 earlier copies may remain.
        storage.getEvents(list, at(1960, 1, 1), at(1960, 1, 3));
        EXPECT_EQ(list.count(), 2);
    }
}

} // namespace
