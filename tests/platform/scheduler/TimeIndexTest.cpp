// The storage's window queries go through a time index; these compare them with a plain scan of
// the same events, before and after the events change.
#include "platform/core/DateSerial.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using namespace qv;

namespace {

double at(int y, int m, int d, int h = 0, int min = 0) {
    return toDateSerial(QDateTime(QDate(y, m, d), QTime(h, min)));
}

using Copy = std::tuple<int, EventType, double, double, int>;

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
    auto overlaps = [&](double s, double f) { return s < to && (f > from || (f <= s && s >= from)); };
    std::vector<Copy> out;
    for (int i = 0; i < storage.eventCount(); ++i) {
        const SchedulerEvent* e = storage.event(i);
        if (e->eventType() == EventType::None || e->eventType() == EventType::Custom) {
            if (overlaps(e->start(), e->finish()))
                out.emplace_back(e->id(), e->eventType(), e->start(), e->finish(), e->recurrenceIndex());
        } else if (e->eventType() == EventType::Pattern) {
            const OccurrenceCalculator calc = e->calculator();
            const double d = calc.duration();
            double s = 0;
            for (int n = 1; calc.occurrence(n, &s) && s < to; ++n) {
                bool gone = false;
                for (const SchedulerEvent* x : e->exceptions())
                    gone = gone || x->recurrenceIndex() == n - 1;
                if (!gone && overlaps(s, s + d))
                    out.emplace_back(e->id(), EventType::Occurrence, s, s + d, n - 1);
            }
        }
    }
    return out;
}

class TimeIndexTest : public ::testing::Test {
protected:
    SchedulerEvent* single(double start, double finish, bool allDay = false) {
        SchedulerEvent* e = storage.createEvent();
        e->setStart(start);
        e->setFinish(finish);
        e->setAllDay(allDay);
        e->post();
        return e;
    }
    SchedulerEvent* series(double start, double hours, RecurrenceKind kind, int count = -1, double until = 0) {
        SchedulerEvent* e = storage.createEvent();
        e->setStart(start);
        e->setFinish(start + hours / 24);
        e->setEventType(EventType::Pattern);
        RecurrenceInfo& r = e->recurrenceInfo();
        r.recurrence = kind;
        r.dayType = kind == RecurrenceKind::Daily ? DayType::EveryDay : DayType::Day;
        const QDate d = dateFromSerial(start);
        r.dayNumber = d.day();
        r.periodicity = kind == RecurrenceKind::Yearly ? d.month() : 1;
        r.occurDays = 1u << (d.dayOfWeek() % 7);
        r.count = count;
        r.finish = until;
        e->post();
        return e;
    }
    void except(SchedulerEvent* s, int n, EventType type, double moveBy = 0) {
        double start = 0;
        ASSERT_TRUE(s->calculator().occurrence(n, &start));
        SchedulerEvent* x = storage.createOccurrence(s, start, type);
        x->setStart(start + moveBy);
        x->setFinish(start + moveBy + s->duration());
        x->post();
    }
    void fill() {
        single(at(2024, 1, 31, 23), at(2024, 2, 1, 1));
        single(at(2024, 12, 31), at(2025, 1, 1), true); // all day, ends at midnight
        single(at(2024, 3, 4), at(2024, 3, 6), true);
        single(at(2024, 5, 6, 12), at(2024, 5, 6, 12)); // no duration
        single(at(2024, 6, 1), at(2024, 4, 1));         // finish before start
        single(at(2023, 1, 1), at(2026, 1, 1));         // three years long
        daily = series(at(1970, 1, 5, 7, 30), 1, RecurrenceKind::Daily);
        except(daily, 19835, EventType::Exception);
        except(daily, 19840, EventType::Custom, 3.25);
        weekly = series(at(2024, 1, 2, 18), 2, RecurrenceKind::Weekly, 30);
        except(weekly, 3, EventType::Custom, -10);
        series(at(2000, 2, 29, 0), 24, RecurrenceKind::Yearly);
        series(at(2023, 8, 31, 9), 1, RecurrenceKind::Monthly, 0, at(2025, 3, 31));
        std::mt19937 rng(13);
        for (int i = 0; i < 400; ++i) {
            const double s = at(2023, 11, 1) + double(rng() % (500 * 96)) / 96;
            single(s, s + double(rng() % 300) / 96);
        }
    }
    void compareAll() {
        struct Window {
            const char* name;
            double from, to;
        };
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
            EXPECT_EQ(indexed(storage, w.from, w.to), scanned(storage, w.from, w.to));
        }
        // Windows that start or end exactly where an entry does.
        for (int i = 0; i < storage.eventCount(); i += 7) {
            const SchedulerEvent* e = storage.event(i);
            for (auto [from, to] : {std::pair{e->start(), e->start()}, std::pair{e->start() - 1, e->start()},
                                    std::pair{e->finish(), e->finish() + 1}, std::pair{e->start(), e->finish()}}) {
                SCOPED_TRACE(i);
                ASSERT_EQ(indexed(storage, from, to), scanned(storage, from, to));
            }
        }
    }
    SchedulerStorage storage;
    SchedulerEvent* daily = nullptr;
    SchedulerEvent* weekly = nullptr;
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
        e->setStart(e->start() + 40);
        e->setFinish(e->finish() + 40);
        e->post();
    }
    compareAll();
    storage.clear();
    EXPECT_TRUE(indexed(storage, at(2000, 1, 1), at(3000, 1, 1)).empty());
}

TEST_F(TimeIndexTest, DisplayCopiesReadTheirSourceAndKeepTheirOwnChanges) {
    SchedulerEvent* s = series(at(2024, 5, 6, 9), 1, RecurrenceKind::Daily, 5);
    s->setCaption("series");
    SchedulerEventList list;
    storage.getEvents(list, at(2024, 5, 7), at(2024, 5, 8));
    ASSERT_EQ(list.count(), 1);
    SchedulerEvent* copy = list.at(0);
    EXPECT_EQ(copy->caption(), "series");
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
    SchedulerEvent* s = series(at(1960, 1, 1, 9), 1, RecurrenceKind::Daily, 30000);
    s->setCaption("daily");
    storage.prepareIndex();
    const double from = at(1960, 1, 1), to = at(2050, 1, 1);
    const std::vector<Copy> all = scanned(storage, from, to);
    ASSERT_EQ(all.size(), 30000u);
    SchedulerEventList list;
    for (int round = 0; round < 2; ++round) {
        list.clear();
        storage.getEvents(list, from, to, [](const SchedulerEvent& e) { return e.recurrenceIndex() % 3 != 1; });
        std::vector<Copy> kept;
        for (int i = 0; i < list.count(); ++i) {
            const SchedulerEvent* e = list.at(i);
            ASSERT_EQ(e->caption(), "daily");
            kept.emplace_back(e->id(), e->eventType(), e->start(), e->finish(), e->recurrenceIndex());
        }
        std::vector<Copy> expected;
        for (const Copy& c : all)
            if (std::get<4>(c) % 3 != 1)
                expected.push_back(c);
        EXPECT_EQ(kept, expected);
        list.clear();
        storage.getEvents(list, at(1960, 1, 1), at(1960, 1, 3));
        EXPECT_EQ(list.count(), 2);
    }
}

} // namespace
