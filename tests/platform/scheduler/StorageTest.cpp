/*
 * Drives the scheduler's event storage through its public calls and checks what it gives back.
 * Most tests follow one path: createEvent hands out an event that is not yet stored, setters fill
 * it, post stores it, and getEvents fills a list with display copies for a time window, which are
 * compared with the stored events. Series add createOccurrence, which makes the changed and
 * deleted occurrences that the series' own copies must skip. Callbacks set on the storage count
 * notifications or refuse a change by returning false. The later tests reload, release memory and
 * look up IDs to check that values and addresses survive it.
 */
#include "platform/core/DateSerial.h"
#include "platform/scheduler/SchedulerStorage.h"
#include "DateSerials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

using namespace qv;

namespace {

using qv::test::at;

// GoogleTest builds a new fixture for each test, so the storage starts empty and callbacks set by
// one test cannot reach another.
class StorageTest : public ::testing::Test {
protected:
    // A daily series of 5 from 6 May 2024 09:00-10:00.
    SchedulerEvent* addSeries() {
        SchedulerEvent* s = storage.createEvent();
        s->beginEditing();
        s->setCaption("series");
        s->setStart(at(2024, 5, 6, 9));
        s->setFinish(at(2024, 5, 6, 10));
        s->setEventType(EventType::Pattern);
        // With EveryDay and a count of 5 the occurrences fall on 6, 7, 8, 9 and 10 May and have
        // the indexes 0 to 4. The tests work out their expected indexes and list counts from these
        // numbers.
        s->recurrenceInfo().recurrence = RecurrenceKind::Daily;
        s->recurrenceInfo().dayType = DayType::EveryDay;
        s->recurrenceInfo().count = 5;
        // Changed occurrences and display copies take this value over from the series, so tests
        // look for a 2 in them.
        s->setCustomField("Priority", 2);
        s->endEditing();
        s->post();
        return s;
    }
    SchedulerStorage storage{QStringList{"Priority", "Completion"}};
};

TEST_F(StorageTest, DisplayCopiesSkipDeletedOccurrencesAndShowChangedOnesAtTheirOwnTime) {
    SchedulerEvent* series = addSeries();
    // The given start picks the occurrence, and the index follows from it: 7 May is one day after
    // the series' first day, so it is occurrence 1, and 9 May below is occurrence 3.
    SchedulerEvent* deleted = storage.createOccurrence(series, at(2024, 5, 7, 9), EventType::Exception);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->recurrenceIndex(), 1);
    deleted->post();
    SchedulerEvent* changed = storage.createOccurrence(series, at(2024, 5, 9, 9), EventType::Custom);
    ASSERT_EQ(changed->recurrenceIndex(), 3);
    // The new time lies outside the series' own run, which ends on 10 May. The index stays 3, and
    // that is what keeps the series from still showing its occurrence on 9 May.
    changed->setStart(at(2024, 5, 20, 14));
    changed->setFinish(at(2024, 5, 20, 15));
    changed->post();
    EXPECT_EQ(changed->parentId(), series->id());
    EXPECT_EQ(changed->pattern(), series);
    EXPECT_TRUE(series->hasExceptions());

    SchedulerEventList list;
    storage.getEvents(list, at(2024, 5, 1), at(2024, 6, 1));
    std::vector<std::pair<EventType, int>> seen;
    for (int i = 0; i < list.count(); ++i)
        seen.emplace_back(list.at(i)->eventType(), list.at(i)->recurrenceIndex());
    // Of the indexes 0 to 4, 1 is deleted and 3 is changed, which leaves 0, 2 and 4 from the
    // series. The changed occurrence comes after them as an entry of its own. The vectors are
    // compared element by element, so the order is checked too.
    const std::vector<std::pair<EventType, int>> expected{
        {EventType::Occurrence, 0}, {EventType::Occurrence, 2}, {EventType::Occurrence, 4}, {EventType::Custom, 3}};
    EXPECT_EQ(seen, expected);
    // A plain occurrence has no stored event of its own, so its source is the series. The changed
    // one is stored, so its copy leads to that event instead.
    EXPECT_EQ(list.at(0)->source(), series);
    EXPECT_EQ(list.at(0)->pattern(), series);
    EXPECT_EQ(list.at(3)->source(), changed);
    EXPECT_EQ(list.at(0)->customField("Priority").toInt(), 2);

    // A window that only touches an occurrence's end still shows it; one ending at its start does not.
    SchedulerEventList edge;
    storage.getEvents(edge, at(2024, 5, 6, 9, 30), at(2024, 5, 6, 12));
    EXPECT_EQ(edge.count(), 1);
    // getEvents adds to what a list already holds, so without this the copy from the first window
    // would still be counted.
    edge.clear();
    storage.getEvents(edge, at(2024, 5, 6, 0), at(2024, 5, 6, 9));
    EXPECT_EQ(edge.count(), 0);
}

TEST_F(StorageTest, DeletingASeriesAsksForEachExceptionAndARefusalKeepsTheEvent) {
    SchedulerEvent* series = addSeries();
    SchedulerEvent* x = storage.createOccurrence(series, at(2024, 5, 8, 9), EventType::Exception);
    x->post();
    std::vector<EventType> asked;
    // The return value decides: true lets the event go, false keeps it. The types are recorded in
    // the order of the calls, which shows that the exception is asked about before its series.
    storage.onEventDeleted = [&](SchedulerEvent& e) {
        asked.push_back(e.eventType());
        return e.eventType() != EventType::Pattern; // the series' own row "fails"
    };
    EXPECT_FALSE(storage.deleteEvent(series));
    EXPECT_EQ(asked, (std::vector<EventType>{EventType::Exception, EventType::Pattern}));
    // A refusal does not undo what was done before it. The exception had already been agreed to
    // and is gone, so of the two stored events the series alone is left, now without exceptions,
    // although deleteEvent returned false.
    EXPECT_EQ(storage.eventCount(), 1);
    EXPECT_FALSE(series->hasExceptions());
}

// A series' list of changed and deleted occurrences grows one at a time and shrinks as they go,
// in the order they came; its copies skip every occurrence it names.
TEST_F(StorageTest, ASeriesKeepsManyExceptionsInTheOrderTheyCame) {
    SchedulerEvent* s = storage.createEvent();
    s->setStart(at(2024, 5, 6, 9));
    s->setFinish(at(2024, 5, 6, 10));
    s->setEventType(EventType::Pattern);
    s->recurrenceInfo().recurrence = RecurrenceKind::Daily;
    s->recurrenceInfo().dayType = DayType::EveryDay;
    s->recurrenceInfo().count = 40;
    s->post();
    // Takes a fresh snapshot of the series' list at each call, so it can be compared with the
    // expected pointers, order included.
    auto listed = [&] { return std::vector<SchedulerEvent*>(s->exceptions().begin(), s->exceptions().end()); };
    std::vector<SchedulerEvent*> made;
    for (int n = 0; n < 20; ++n) {
        const EventType type = n % 2 ? EventType::Custom : EventType::Exception;
        // Dates are numbers of days, so adding 2 * n picks every second day: n = 0 is 6 May and n
        // = 19 is day 38, still inside the 40 occurrences. Even n makes a deleted occurrence, odd
        // n a changed one.
        SchedulerEvent* x = storage.createOccurrence(s, at(2024, 5, 6, 9) + 2 * n, type);
        ASSERT_NE(x, nullptr);
        x->post();
        made.push_back(x);
        // Checked after each post, not just at the end, so a list that goes wrong while it grows
        // fails at the step where it happens.
        ASSERT_EQ(listed(), made);
    }
    // Removes positions 18, 15, 12, 9, 6, 3 and 0. Going downwards matters: erasing an element
    // shifts those behind it, so the lower positions still name the events they were made with.
    for (int n = 18; n >= 0; n -= 3) {
        ASSERT_TRUE(storage.deleteEvent(made[std::size_t(n)]));
        made.erase(made.begin() + n);
    }
    EXPECT_EQ(listed(), made);
    const auto deleted = std::count_if(made.begin(), made.end(),
                                       [](const SchedulerEvent* x) { return x->eventType() == EventType::Exception; });
    SchedulerEventList list;
    storage.getEvents(list, at(2024, 5, 1), at(2024, 7, 1));
    // A changed occurrence is listed in place of the one it stands for, so only deleted ones lower
    // the count. Four deleted and three changed ones were removed above and their days are back,
    // which leaves 6 deleted and 7 changed: 40 - 13 plain occurrences + 7 changed = 34, the same
    // as 40 - 6.
    EXPECT_EQ(list.count(), 40 - deleted);
    int asked = 0;
    // The condition holds from the first call on, so the callback agrees to each deletion and
    // merely counts them.
    storage.onEventDeleted = [&](SchedulerEvent&) { return ++asked > 0; };
    list.clear();
    EXPECT_TRUE(storage.deleteEvent(s));
    // One question for each of the 13 exceptions still listed and one for the series itself, 14 in
    // all.
    EXPECT_EQ(asked, int(made.size()) + 1);
    EXPECT_EQ(storage.eventCount(), 0);
}

// An occurrence whose series went while it stayed (its own deletion refused) still names the series.
TEST_F(StorageTest, AnOccurrenceOutlivingItsSeriesStillNamesIt) {
    SchedulerEvent* series = addSeries();
    const int seriesId = series->id();
    SchedulerEvent* changed = storage.createOccurrence(series, at(2024, 5, 7, 9), EventType::Custom);
    EXPECT_EQ(changed->parentId(), seriesId); // before it is posted too
    changed->post();
    // An event without a series, for contrast: its parent ID must stay 0 when the changed
    // occurrence keeps the ID of a series that is gone.
    SchedulerEvent* plain = storage.createEvent();
    plain->post();
    // Agrees to the series' deletion and refuses the occurrence's, which is how the occurrence
    // comes to outlive its series.
    storage.onEventDeleted = [](SchedulerEvent& e) { return e.eventType() == EventType::Pattern; };
    EXPECT_TRUE(storage.deleteEvent(series));
    EXPECT_EQ(storage.eventById(seriesId), nullptr);
    // The pointer and the ID part ways here: pattern() must not lead to an event that is gone,
    // while parentId() still gives the number the series had.
    EXPECT_EQ(changed->pattern(), nullptr);
    EXPECT_EQ(changed->parentId(), seriesId);
    EXPECT_EQ(plain->parentId(), 0);
    SchedulerEventList list;
    // The series would have shown nothing else on this day, since the changed occurrence stands
    // for its index 1. The one copy therefore comes from the stored occurrence and must pass on
    // the parent ID.
    storage.getEvents(list, at(2024, 5, 7), at(2024, 5, 8));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0)->parentId(), seriesId);
    // With no callback set, nothing refuses and the deletion goes through.
    storage.onEventDeleted = {};
    EXPECT_TRUE(storage.deleteEvent(changed));
    // The parent ID kept for the deleted occurrence must go with it, and not turn up in an event
    // created afterwards.
    SchedulerEvent* next = storage.createEvent();
    next->post();
    EXPECT_EQ(next->parentId(), 0);
}

TEST_F(StorageTest, CancelTakesBackEditsAndNewEventsJoinOnlyWhenPosted) {
    SchedulerEvent* e = storage.createEvent();
    // createEvent alone does not store the event. It can be filled without beginEditing, and it
    // counts from post onwards.
    EXPECT_EQ(storage.eventCount(), 0);
    e->setCaption("a");
    e->post();
    ASSERT_EQ(storage.eventCount(), 1);
    EXPECT_EQ(storage.eventById(e->id()), e);

    e->beginEditing();
    e->setCaption("b");
    e->setCustomField("Completion", 100);
    e->cancel();
    EXPECT_EQ(e->caption(), "a");
    // Rules out just the cancelled value: the check passes whether the field reads as invalid or
    // as something other than 100.
    EXPECT_FALSE(e->customField("Completion").isValid() && e->customField("Completion").toInt() == 100);

    int modified = 0;
    // The first call compares 1 > 1 and refuses, the second 2 > 1 and agrees. A refused post puts
    // the old values back as a cancel does, so the caption is "a" again before the second try.
    storage.onEventModified = [&](SchedulerEvent&) { return ++modified > 1; }; // refuse the first change
    e->beginEditing();
    e->setCaption("refused");
    e->post();
    EXPECT_EQ(e->caption(), "a");
    e->beginEditing();
    e->setCaption("kept");
    e->post();
    EXPECT_EQ(e->caption(), "kept");

    // An event that was never posted is given up with discard, and the count of stored events does
    // not move.
    SchedulerEvent* dropped = storage.createEvent();
    storage.discard(dropped);
    EXPECT_EQ(storage.eventCount(), 1);
}

// A copy names its series (an occurrence's is its source), edits only itself, and nests its
// editing as a stored event does; posting a copy stores nothing.
TEST_F(StorageTest, DisplayCopiesEditOnlyThemselvesAndNameTheirSeries) {
    SchedulerEvent* series = addSeries();
    SchedulerEvent* changed = storage.createOccurrence(series, at(2024, 5, 8, 9), EventType::Custom);
    changed->setCaption("changed");
    changed->post();
    SchedulerEvent* single = storage.createEvent();
    single->setCaption("single");
    single->setStart(at(2024, 5, 6, 12));
    single->setFinish(at(2024, 5, 6, 13));
    single->post();
    // The callback and the change count are taken after the setup, so any movement seen at the end
    // would have to come from working on the copies.
    int modified = 0;
    storage.onEventModified = [&](SchedulerEvent&) { return ++modified > 0; };
    const quint64 changes = storage.changeCount();

    SchedulerEventList list;
    storage.getEvents(list, at(2024, 5, 6), at(2024, 5, 9));
    ASSERT_EQ(list.count(), 4); // occurrences 0 and 1, the changed one, the single one
    struct Expected {
        SchedulerEvent* source;
        SchedulerEvent* pattern;
        QString caption;
    };
    // The rows follow the order the copies are sorted into below. The series was created first,
    // then the changed occurrence, then the single event, and their IDs rise in that order.
    const Expected expected[] = {{series, series, "series"},
                                 {series, series, "series"},
                                 {changed, series, "changed"},
                                 {single, nullptr, "single"}};
    std::vector<SchedulerEvent*> copies;
    for (int i = 0; i < list.count(); ++i)
        copies.push_back(list.at(i));
    // Sorts by the source's ID first. The two plain occurrences share the series as their source,
    // so the recurrence index puts 0 before 1.
    std::sort(copies.begin(), copies.end(), [](const SchedulerEvent* a, const SchedulerEvent* b) {
        return std::pair(a->source()->id(), a->recurrenceIndex()) < std::pair(b->source()->id(), b->recurrenceIndex());
    });
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        SchedulerEvent* copy = copies[i];
        EXPECT_TRUE(copy->isDisplayCopy());
        EXPECT_FALSE(copy->isNew());
        EXPECT_EQ(copy->source(), expected[i].source);
        EXPECT_EQ(copy->pattern(), expected[i].pattern);
        EXPECT_EQ(copy->id(), expected[i].source->id());
        EXPECT_FALSE(copy->hasExceptions());

        // Two begins and one end leave one level open, so the copy must still be editing. The
        // cancel then closes the edit and brings back the values from before the first begin.
        copy->beginEditing();
        copy->beginEditing();
        copy->setCaption("edited");
        copy->setCustomField("Priority", 5);
        copy->setEventType(EventType::Custom);
        copy->endEditing();
        EXPECT_TRUE(copy->isEditing());
        // Changing the copy's event type must not change which series it names, neither for an
        // occurrence nor for the single event, which has none.
        EXPECT_EQ(copy->pattern(), expected[i].pattern);
        copy->cancel();
        EXPECT_FALSE(copy->isEditing());
        EXPECT_EQ(copy->caption(), expected[i].caption);
        // The comparison counts as 1 or 0. Copies that have their values from the series expect 2
        // * 1 = 2, and the single event, whose Priority was never set, expects 2 * 0 = 0, which is
        // what toInt gives for an invalid value.
        EXPECT_EQ(copy->customField("Priority").toInt(), 2 * (expected[i].source != single));

        copy->beginEditing();
        copy->setCaption("posted");
        // On a copy, post just ends the edit and keeps the new caption there. The source keeps its
        // old one, and the totals after the loop show that the storage was not told of any change.
        copy->post();
        EXPECT_FALSE(copy->isEditing());
        EXPECT_EQ(copy->caption(), "posted");
        EXPECT_EQ(expected[i].source->caption(), expected[i].caption);
    }
    EXPECT_EQ(storage.eventCount(), 3);
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(storage.changeCount(), changes);
    EXPECT_FALSE(series->isEditing());
}

// Reminder and recurrence values start as the series' in a changed occurrence, and from then on
// each event changes only its own.
TEST_F(StorageTest, RemindersAndRecurrenceChangeOnlyTheirOwnEvent) {
    SchedulerEvent* series = addSeries();
    series->beginEditing();
    series->setReminder(true);
    series->setReminderDate(at(2024, 5, 6, 8));
    series->setReminderMinutesBeforeStart(60);
    series->post();
    SchedulerEvent* changed = storage.createOccurrence(series, at(2024, 5, 8, 9), EventType::Custom);
    EXPECT_TRUE(changed->reminder());
    EXPECT_EQ(changed->reminderMinutesBeforeStart(), 60);
    changed->setReminder(false);
    // recurrenceInfo() gives writable access, so this would show up in the series if both events
    // shared one set of recurrence values.
    changed->recurrenceInfo().count = 9;
    changed->post();
    EXPECT_TRUE(series->reminder());
    EXPECT_EQ(series->recurrenceInfo().count, 5);

    // The changed occurrence took its reminder values from this series, so the edit and its cancel
    // must leave the occurrence's 60 minutes and switched-off reminder alone as well.
    series->beginEditing();
    series->setReminderMinutesBeforeStart(15);
    series->setReminderDate(0);
    series->cancel();
    EXPECT_EQ(series->reminderMinutesBeforeStart(), 60);
    EXPECT_DOUBLE_EQ(series->reminderDate(), at(2024, 5, 6, 8));
    EXPECT_EQ(changed->reminderMinutesBeforeStart(), 60);
    EXPECT_FALSE(changed->reminder());

    SchedulerEventList list;
    storage.getEvents(list, at(2024, 5, 6), at(2024, 5, 7));
    ASSERT_EQ(list.count(), 1);
    // Written without beginEditing: a copy's setters act at once, and on the copy alone.
    list.at(0)->setReminderMinutesBeforeStart(5);
    EXPECT_EQ(list.at(0)->reminderMinutesBeforeStart(), 5);
    EXPECT_EQ(series->reminderMinutesBeforeStart(), 60);
    // A new event reads the defaults.
    SchedulerEvent* plain = storage.createEvent();
    EXPECT_FALSE(plain->reminder());
    EXPECT_EQ(plain->reminderMinutesBeforeStart(), 15);
    EXPECT_EQ(plain->reminderDate(), 0);
    EXPECT_EQ(plain->recurrenceInfo(), RecurrenceInfo());
    storage.discard(plain);
}

TEST_F(StorageTest, UpdatesReportOneChangeAtTheEnd) {
    int changes = 0;
    storage.onChanged = [&] { ++changes; };
    // While the update is open, changes are gathered and onChanged stays silent. endUpdate then
    // reports them as one, here two new series and a clear, even though nothing is left in the
    // storage.
    storage.beginUpdate();
    addSeries();
    addSeries();
    storage.clear();
    EXPECT_EQ(changes, 0);
    storage.endUpdate();
    EXPECT_EQ(changes, 1);
}

// Slots given back after a load come back as events are added, empty, and events in them keep
// what they are given; a clear and a second load use the freed slots first.
TEST(StorageSlots, EventsAddedAfterSpareSlotsWentBackKeepTheirValues) {
    SchedulerStorage storage;
    // Each event's values follow from its number: event 5 has the caption "5", runs from 5 to 5.5
    // and has the resource ID 5. That lets check work out what to expect without keeping a list.
    auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            SchedulerEvent* e = storage.createEvent();
            e->setCaption(QString::number(i));
            e->setStart(i);
            e->setFinish(i + 0.5);
            e->setResourceId(qint64(i));
            e->post();
        }
    };
    auto check = [&](int count) {
        // A failing ASSERT inside a lambda leaves the lambda, not the test, so the rounds go on
        // after a failure.
        ASSERT_EQ(storage.eventCount(), count);
        for (int i = 0; i < count; ++i) {
            const SchedulerEvent* e = storage.event(i);
            ASSERT_EQ(e->caption(), QString::number(i));
            ASSERT_EQ(e->start(), i);
            ASSERT_EQ(e->finish(), i + 0.5);
            ASSERT_TRUE(e->hasResourceId(QString::number(i)));
            // Reminder and type are never set here, so they must read as the defaults. Anything
            // left over from the slot's use in the round before would show up.
            ASSERT_FALSE(e->reminder());
            ASSERT_EQ(e->eventType(), EventType::None);
        }
    };
    // The first round fills new slots, and the second fills those the clear has freed. Spare slots
    // are given back both in the middle of a load and after it, with events already in use each
    // time.
    for (int round = 0; round < 2; ++round) {
        storage.clear();
        add(0, 7000);
        storage.releaseSpareSlots();
        add(7000, 30000); // past the first block
        storage.releaseSpareSlots();
        check(30000);
    }
}

// What a stored event keeps beside its values (its ID, its place) stays through every way its
// values are written: setters, a cancelled edit, an occurrence copying its series' values.
TEST(StorageSlots, WritingValuesLeavesWhatTheStorageKeeps) {
    SchedulerStorage storage;
    std::vector<SchedulerEvent*> events;
    // Six events on 6 to 11 May. The first becomes a series of 10 and is the one the occurrences
    // are made from later; the other five stay single entries.
    for (int i = 0; i < 6; ++i) {
        SchedulerEvent* e = storage.createEvent();
        e->setStart(at(2024, 5, 6 + i, 9));
        e->setFinish(at(2024, 5, 6 + i, 10));
        if (i == 0) {
            e->setEventType(EventType::Pattern);
            e->recurrenceInfo().count = 10;
        }
        e->post();
        events.push_back(e);
    }
    struct Values {
        int state;
        bool allDay;
    };
    // The states are both ends of the signed 16-bit range, then -1 and 0, with the all-day flag
    // switching each time, so a state that spilled into a neighbouring value would be noticed.
    for (const Values v : {Values{-32768, true}, Values{32767, false}, Values{-1, true}, Values{0, false}}) {
        SCOPED_TRACE(v.state);
        for (SchedulerEvent* e : events) {
            e->beginEditing();
            e->setState(v.state);
            e->setAllDay(v.allDay);
            e->setCaption(QStringLiteral("edited"));
            e->post();
            // The second edit writes values that differ from the posted ones, for example state 0
            // after -1, so the cancel has something to put back.
            e->beginEditing();
            e->setState(v.state + 1);
            e->setAllDay(!v.allDay);
            e->cancel();
            EXPECT_EQ(e->state(), v.state);
            EXPECT_EQ(e->allDay(), v.allDay);
        }
        SchedulerEvent* x = storage.createOccurrence(events[0], at(2024, 5, 8, 9), EventType::Custom);
        EXPECT_EQ(x->state(), v.state);
        x->post();
        // The new occurrence joins the list, so the next round edits it too. After four rounds
        // there are 6 + 4 = 10 events.
        events.push_back(x);
        for (SchedulerEvent* e : events) {
            EXPECT_EQ(storage.eventById(e->id()), e);
            EXPECT_FALSE(e->isNew());
        }
        EXPECT_EQ(x->pattern(), events[0]);
        EXPECT_EQ(x->parentId(), events[0]->id());
    }
    std::vector<int> ids;
    for (const SchedulerEvent* e : events)
        ids.push_back(e->id());
    // is_sorted accepts equal neighbours, so the adjacent_find below is needed to show that no ID
    // occurs twice.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    SchedulerEventList list;
    storage.getEvents(list, at(2024, 5, 1), at(2024, 6, 1));
    std::vector<int> listed;
    for (int i = 0; i < list.count(); ++i) {
        // Leaves out the plain occurrences, whose copies carry the series' own ID. What remains is
        // the five single entries and the four changed occurrences, which is why the expected IDs
        // start after the first.
        if (!list.at(i)->isRecurring() || list.at(i)->eventType() == EventType::Custom)
            listed.push_back(list.at(i)->id());
    }
    // Storage order, the changed occurrences after the single entries.
    EXPECT_EQ(listed, std::vector<int>(ids.begin() + 1, ids.end()));
}

// Spare copy memory given back at a quiet moment: lists alive keep theirs, later ones make more.
TEST(StorageCopies, ListsBeforeAndAfterThePoolWentBackHoldTheSameCopies) {
    SchedulerStorage storage;
    constexpr int kEvents = 60000; // more than one huge block of copies
    for (int i = 0; i < kEvents; ++i) {
        SchedulerEvent* e = storage.createEvent();
        e->setCaption(QString::number(i));
        e->setStart(i);
        e->setFinish(i + 0.5);
        e->post();
    }
    // After its first `after` copies, the list holds those of the events from `from` to `to`.
    auto holds = [&](const SchedulerEventList& list, int after, int from, int to) {
        // With 10 copies already there and events 0 to 60000 added, the list must hold 10 + 60000
        // - 0 copies, and the copy of event i sits at position 10 + i.
        ASSERT_EQ(list.count(), after + to - from);
        for (int i = from; i < to; ++i) {
            ASSERT_EQ(list.at(after + i - from)->start(), i);
            ASSERT_EQ(list.at(after + i - from)->caption(), QString::number(i));
        }
    };
    auto check = [&](const SchedulerEventList& list) { holds(list, 0, 0, kEvents); };
    SchedulerEventList::prepare(kEvents);
    {
        SchedulerEventList gone;
        storage.getEvents(gone, 0, kEvents);
    } // its blocks join the pool
    // This list can take the blocks the one before it gave to the pool. Releasing the pool
    // afterwards must free just the spare memory, not what this list holds.
    SchedulerEventList alive;
    storage.getEvents(alive, 0, kEvents);
    SchedulerEventList::releasePool();
    check(alive);
    SchedulerEventList later;
    storage.getEvents(later, 0, kEvents);
    check(later);
    // Looks at the older list again after the newer one was filled, since the two must not have
    // been given the same memory.
    check(alive);
    // The same list is cleared and filled again with the pool released in between, so it cannot
    // count on the memory it had before.
    later.clear();
    SchedulerEventList::releasePool();
    storage.getEvents(later, 0, kEvents);
    check(later);
    // A list asked for a few copies after many gives back what it no longer uses; what it holds,
    // and what is added to it next, stay whole.
    later.clear();
    // Gives events 100 to 109: event 99 ends at 99.5, before the window, and event 110 starts just
    // where the window ends.
    storage.getEvents(later, 100, 110);
    holds(later, 0, 100, 110);
    SchedulerEventList next; // takes what the pool was given
    storage.getEvents(next, 5, 8);
    holds(next, 0, 5, 8);
    // There is no clear before this call, so the 60000 copies go behind the ten already held.
    // Those ten must keep their places and their values while the list grows.
    storage.getEvents(later, 0, kEvents);
    holds(later, 10, 0, kEvents);
    EXPECT_EQ(later.at(0)->start(), 100);
    EXPECT_EQ(later.at(9)->caption(), QStringLiteral("109"));
    holds(alive, 0, 0, kEvents);
}

} // namespace

namespace {

// Custom values come back exactly as they went in, whatever way they are kept; copies (an
// occurrence taking its series' values, an edit being cancelled) own theirs.
TEST(CustomValues, ComeBackAsTheyWentIn) {
    // Covers invalid values, integers on both sides of the 8-bit and 16-bit limits, booleans,
    // short and long texts, and types wider than an int, so that values close to each other but of
    // different kinds are all tried.
    const QList<QVariant> values = {QVariant(),
                                    QVariant(0),
                                    QVariant(-7),
                                    QVariant(100),
                                    QVariant(std::numeric_limits<int>::min()),
                                    QVariant(std::numeric_limits<int>::max()),
                                    QVariant(127),
                                    QVariant(-128),
                                    QVariant(128),
                                    QVariant(-129),
                                    QVariant(32767),
                                    QVariant(-32768),
                                    QVariant(32768),
                                    QVariant(-32769),
                                    QVariant(65535),
                                    QVariant(true),
                                    QVariant(false),
                                    QVariant(QStringLiteral("N")),
                                    QVariant(QStringLiteral("Y")),
                                    QVariant(QStringLiteral("ab")),
                                    QVariant(QString(QChar(0xFFFF))),
                                    QVariant(QString(QChar(0))),
                                    QVariant(QString(QChar(0xFF))),
                                    QVariant(QString(QChar(0x100))),
                                    QVariant(QStringLiteral("abcd")),
                                    QVariant(QStringLiteral("abcde")),
                                    QVariant(QStringLiteral("äöü")),
                                    QVariant(QString()),
                                    QVariant(QStringLiteral("")),
                                    QVariant(qint64(1) << 40),
                                    QVariant(2.5),
                                    QVariant(QDate(2024, 5, 6))};
    SchedulerStorage storage{QStringList{"A", "B", "C", "D", "E", "F"}};
    // Every field alike first, then beside values that are kept otherwise.
    for (const QVariant& v : values) {
        SchedulerEvent* e = storage.createEvent();
        for (int i = 0; i < kMaxCustomFields; ++i)
            e->setCustomField(i, v);
        // Empties one field among equal ones. The fields on both sides of it must keep the value
        // they were given.
        e->setCustomField(3, QVariant());
        for (int i = 0; i < kMaxCustomFields; ++i) {
            const QVariant want = i == 3 ? QVariant() : v;
            // The type is compared as well because QVariant's == converts between numeric types:
            // QVariant(true) equals QVariant(1), so a boolean that came back as an integer would
            // otherwise pass.
            EXPECT_EQ(e->customField(i).typeId(), want.typeId()) << qPrintable(want.toString());
            EXPECT_EQ(e->customField(i), want) << qPrintable(want.toString());
        }
        storage.discard(e);
    }
    // One event serves all the values, so each round writes over what the round before left. The
    // odd fields change their kind of value again and again while the even ones hold long texts
    // beside them.
    SchedulerEvent* e = storage.createEvent();
    for (const QVariant& v : values) {
        for (int i = 0; i < kMaxCustomFields; ++i)
            e->setCustomField(i, i % 2 ? v : QVariant(QStringLiteral("long text %1").arg(i)));
        for (int i = 0; i < kMaxCustomFields; ++i) {
            const QVariant got = e->customField(i);
            const QVariant want = i % 2 ? v : QVariant(QStringLiteral("long text %1").arg(i));
            EXPECT_EQ(got.typeId(), want.typeId()) << qPrintable(want.toString());
            EXPECT_EQ(got, want) << qPrintable(want.toString());
        }
    }
    e->setStart(at(2024, 5, 6, 9));
    e->setFinish(at(2024, 5, 6, 10));
    e->setCustomField(1, QVariant(2.5));
    e->setCustomField(2, QStringLiteral("Y"));
    e->post();
    // The edit replaces a number with a date and a text with a number, so the cancel has to bring
    // back the kind of value and not just its content.
    e->beginEditing();
    e->setCustomField(1, QVariant(QDate(2020, 1, 1)));
    e->setCustomField(2, 3);
    e->cancel();
    EXPECT_EQ(e->customField(1), QVariant(2.5));
    EXPECT_EQ(e->customField(2), QVariant(QStringLiteral("Y")));
}

// Captions come back as they went in, however long and whatever their characters, and each event
// keeps its own through copies, edits and the other events' deletion.
TEST(Captions, ComeBackAsTheyWentIn) {
    // Null, empty, plain ASCII, Latin-1 and wider characters, two lengths next to each other and a
    // lone zero character. Null and empty are separate entries because a caption must keep that
    // difference.
    const QStringList captions = {QString(),
                                  QStringLiteral(""),
                                  QStringLiteral("a"),
                                  QStringLiteral("Entry number 7 with a title"),
                                  QStringLiteral("äöü ÿ"),
                                  QStringLiteral("Ā and 日本"),
                                  QString(1024, QChar(u'x')),
                                  QString(1025, QChar(u'y')),
                                  QString(1024, QChar(0x263A)),
                                  QString(QChar(0))};
    SchedulerStorage storage;
    std::vector<std::pair<SchedulerEvent*, QString>> kept;
    // Enough texts to fill several blocks.
    for (int round = 0; round < 300; ++round) {
        for (const QString& c : captions) {
            SchedulerEvent* e = storage.createEvent();
            // Even rounds repeat the same ten texts, while odd rounds add the round number and so
            // make new ones, "a3" in round 3 for instance.
            e->setCaption(round % 2 ? c + QString::number(round) : c);
            e->setStart(at(2020, 1, 1, 9));
            e->setFinish(at(2020, 1, 1, 10));
            e->post();
            kept.emplace_back(e, e->caption());
        }
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto& [e, caption] = kept[i];
        // Works the text out again from the position: with ten captions, i = 32 is round 3 and
        // caption 2. Round 3 is odd, so the expected text is "a" followed by "3".
        const QString want = (i / std::size_t(captions.size())) % 2
                                 ? captions[qsizetype(i % std::size_t(captions.size()))] +
                                       QString::number(qsizetype(i / std::size_t(captions.size())))
                                 : captions[qsizetype(i % std::size_t(captions.size()))];
        ASSERT_EQ(caption, want);
        // QString's == treats null and empty as equal, so the difference needs a check of its own.
        ASSERT_EQ(caption.isNull(), want.isNull());
    }
    // Every other event goes; the rest keep their texts.
    for (std::size_t i = 0; i < kept.size(); i += 2)
        storage.deleteEvent(kept[i].first);
    for (std::size_t i = 1; i < kept.size(); i += 2) {
        EXPECT_EQ(kept[i].first->caption(), kept[i].second);
        EXPECT_EQ(kept[i].first->caption().isNull(), kept[i].second.isNull());
    }

    // A text met again may share the bytes written for it: renaming or dropping one event's
    // leaves the others'.
    for (const QString& repeated : {QStringLiteral("Changed"), QStringLiteral("Ā and 日本"), QStringLiteral("")}) {
        SCOPED_TRACE(qPrintable(repeated));
        std::vector<SchedulerEvent*> same;
        for (int i = 0; i < 8; ++i) {
            SchedulerEvent* e = storage.createEvent();
            // Odd positions get the very same text and even ones a text of their own. Events 1, 3,
            // 5 and 7 therefore hold equal captions, and renaming 1 and deleting 3 must leave 5
            // and 7 as they were.
            e->setCaption(i % 2 ? repeated : repeated + QString::number(i));
            e->post();
            same.push_back(e);
        }
        same[1]->setCaption(QStringLiteral("Renamed"));
        storage.deleteEvent(same[3]);
        for (int i : {5, 7})
            EXPECT_EQ(same[std::size_t(i)]->caption(), repeated);
        EXPECT_EQ(same[1]->caption(), QStringLiteral("Renamed"));
        EXPECT_EQ(same[6]->caption(), repeated + QString::number(6));
        // Matters in the round with the empty text: the caption must still be empty and not have
        // turned null, which the == above cannot tell apart.
        EXPECT_FALSE(same[5]->caption().isNull());
    }

    // A copy shares the text until one side changes it; a cancelled edit brings the text back.
    SchedulerEvent* series = storage.createEvent();
    series->setCaption(QStringLiteral("series"));
    series->setStart(at(2024, 5, 6, 9));
    series->setFinish(at(2024, 5, 6, 10));
    series->setEventType(EventType::Pattern);
    series->recurrenceInfo().count = 5;
    series->post();
    SchedulerEvent* changed = storage.createOccurrence(series, at(2024, 5, 7, 9), EventType::Custom);
    changed->post();
    EXPECT_EQ(changed->caption(), QStringLiteral("series"));
    series->beginEditing();
    series->setCaption(QStringLiteral("renamed"));
    // The occurrence took its caption when it was created. A later change to the series does not
    // reach it.
    series->post();
    EXPECT_EQ(changed->caption(), QStringLiteral("series"));
    changed->beginEditing();
    changed->setCaption(QStringLiteral("édité"));
    EXPECT_EQ(changed->caption(), QStringLiteral("édité"));
    changed->cancel();
    EXPECT_EQ(changed->caption(), QStringLiteral("series"));
    SchedulerEventList list;
    storage.getEvents(list, at(2024, 5, 6), at(2024, 5, 9));
    // The window covers 6, 7 and 8 May. Positions 0 and 1 are the series' occurrences on the 6th
    // and the 8th, and position 2 is the changed one from the 7th, listed after them.
    ASSERT_EQ(list.count(), 3);
    // Copies 0 and 1 come from the same series, so this also shows that one copy's change does not
    // reach another copy or the series.
    list.at(0)->setCaption(QStringLiteral("only the copy"));
    EXPECT_EQ(list.at(0)->caption(), QStringLiteral("only the copy"));
    EXPECT_EQ(series->caption(), QStringLiteral("renamed"));
    EXPECT_EQ(list.at(1)->caption(), QStringLiteral("renamed"));
    EXPECT_EQ(list.at(2)->caption(), QStringLiteral("series"));
}

} // namespace

namespace {

// Row IDs are kept as numbers where that gives back the very same text; any other text is kept as
// it came, null and empty apart.
TEST(ResourceIds, ComeBackAsTheyWentIn) {
    // Several of these read as numbers but are not written the way a number is printed. "007" has
    // the value 7, yet it must come back as "007" and must not match "7".
    const QStringList ids = {QString(),
                             QStringLiteral(""),
                             QStringLiteral("0"),
                             QStringLiteral("7"),
                             QStringLiteral("12345"),
                             QStringLiteral("007"),
                             QStringLiteral("-5"),
                             QStringLiteral("+5"),
                             QStringLiteral(" 12"),
                             QStringLiteral("1e3"),
                             QStringLiteral("abc"),
                             QStringLiteral("123456789012345678"),
                             QStringLiteral("1234567890123456789"),
                             QStringLiteral("99999999999999999999"),
                             QStringLiteral("\u0661\u0662")};
    SchedulerStorage storage;
    for (const QString& id : ids) {
        SCOPED_TRACE(qPrintable(id));
        SchedulerEvent* e = storage.createEvent();
        e->setResourceId(id);
        EXPECT_EQ(e->resourceId(), id);
        EXPECT_EQ(e->resourceId().isNull(), id.isNull());
        // Tries each pair of IDs. Null and empty are equal to QString's ==, so those two are
        // expected to match each other, even though isNull tells them apart above.
        for (const QString& other : ids)
            EXPECT_EQ(e->hasResourceId(other), other == id) << qPrintable(other);
        bool ok = false, okText = false;
        // resourceNumber must agree with Qt's own conversion, failures included: "abc" and the
        // twenty-digit ID, which does not fit 64 bits, both give 0 with ok set to false.
        EXPECT_EQ(e->resourceNumber(&ok), id.toLongLong(&okText));
        EXPECT_EQ(ok, okText);
        storage.discard(e);
    }
    for (qint64 n : {qint64(0), qint64(42), qint64(-3), std::numeric_limits<qint64>::max()}) {
        SchedulerEvent* e = storage.createEvent();
        e->setResourceId(n);
        EXPECT_EQ(e->resourceId(), QString::number(n));
        EXPECT_TRUE(e->hasResourceId(QString::number(n)));
        // One more digit must not match: 42 is not "420". For the largest value the longer text no
        // longer fits 64 bits, so this also tries a comparison that overflows.
        EXPECT_FALSE(e->hasResourceId(QString::number(n) + QLatin1Char('0')));
        bool ok = false;
        EXPECT_EQ(e->resourceNumber(&ok), n);
        EXPECT_TRUE(ok);
        storage.discard(e);
    }
}

// IDs are never handed out twice; a clear forgets every earlier one.
TEST(StorageIds, LookUpOnlyWhatIsStored) {
    SchedulerStorage storage;
    std::vector<SchedulerEvent*> events;
    for (int i = 0; i < 5; ++i) {
        events.push_back(storage.createEvent());
        // The third event has an ID but is not posted, so the lookup must not find it.
        if (i != 2)
            events.back()->post();
    }
    EXPECT_EQ(storage.eventById(events[0]->id()), events[0]);
    EXPECT_EQ(storage.eventById(events[4]->id()), events[4]);
    EXPECT_EQ(storage.eventById(events[2]->id()), nullptr); // never posted
    // The ID is read before the deletion, as the event must not be used once it is gone.
    const int gone = events[3]->id();
    storage.deleteEvent(events[3]);
    EXPECT_EQ(storage.eventById(gone), nullptr);
    // Numbers that belong to no stored event, zero, negative or far above those given out, must
    // give null.
    EXPECT_EQ(storage.eventById(0), nullptr);
    EXPECT_EQ(storage.eventById(-1), nullptr);
    EXPECT_EQ(storage.eventById(1000), nullptr);
    const int before = events[4]->id();
    storage.clear();
    EXPECT_EQ(storage.eventById(before), nullptr);
    SchedulerEvent* e = storage.createEvent();
    e->post();
    // IDs go on rising across a clear. An ID remembered from before can therefore not lead to a
    // newer event by mistake.
    EXPECT_GT(e->id(), before);
    EXPECT_EQ(storage.eventById(e->id()), e);
    EXPECT_EQ(storage.eventById(before), nullptr);

    // A reload after a clear takes the same memory again, whatever went or was dropped before.
    auto load = [&] {
        // Collects addresses, not IDs. A set compares equal whatever order the events were created
        // in, so just the memory used is checked.
        std::set<SchedulerEvent*> at;
        for (int i = 0; i < 100; ++i) {
            SchedulerEvent* x = storage.createEvent();
            x->post();
            at.insert(x);
        }
        return at;
    };
    storage.clear();
    const std::set<SchedulerEvent*> first = load();
    // Leaves the storage with a dropped and a deleted event before the clear. The next load must
    // still get the same 100 addresses.
    storage.discard(storage.createEvent());
    storage.deleteEvent(*first.begin());
    storage.clear();
    EXPECT_EQ(load(), first);
}

// After a clear the slots are used again from the first while IDs go on, so an entry's ID lies far
// from its slot's number; entries in every block, and their copies, still answer to their IDs.
TEST(StorageIds, FindEntriesFarFromTheirSlotsAfterReloads) {
    SchedulerStorage storage;
    int previousLast = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        storage.clear();
        std::vector<std::pair<int, SchedulerEvent*>> kept;
        for (int i = 0; i < 30000; ++i) { // past the first block of slots
            SchedulerEvent* e = storage.createEvent();
            const int id = e->id();
            // Drops 31 of the 30000 events, those with i = 5, 1002, 1999 and so on. This leaves
            // gaps in the IDs, so an ID cannot be worked out from an event's position.
            if (i % 997 == 5) {
                storage.discard(e); // its ID is used up all the same
                continue;
            }
            e->setStart(i);
            e->setFinish(i + 0.5);
            e->post();
            kept.emplace_back(id, e);
        }
        // The first ID of a round must lie above the last one of the round before. In the first
        // round it is compared with 0, so IDs have to be positive.
        ASSERT_GT(kept.front().first, previousLast);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const auto& [id, e] = kept[k];
            ASSERT_EQ(e->id(), id);
            ASSERT_EQ(storage.eventById(id), e);
            if (k > 0) {
                ASSERT_GT(id, kept[k - 1].first);
            }
        }
        // The ID and the start time are taken while the event still exists, since both are needed
        // after its deletion.
        const int gone = kept[29000].first;
        const double t = kept[29000].second->start();
        storage.deleteEvent(kept[29000].second);
        EXPECT_EQ(storage.eventById(gone), nullptr);
        SchedulerEventList list;
        storage.getEvents(list, t - 10, t + 10);
        for (int i = 0; i < list.count(); ++i) {
            const int id = list.at(i)->id();
            EXPECT_NE(id, gone);
            // A copy's ID must lead back to the very event the copy was made from.
            EXPECT_EQ(storage.eventById(id), list.at(i)->source());
        }
        // Position 29000 holds the event with i = 29030, as 30 events were dropped before it. The
        // window from 29020 to 29040 touches events 29020 to 29039, which is 20, and the deleted
        // one is missing. No dropped event falls in this range.
        EXPECT_EQ(list.count(), 19);
        previousLast = kept.back().first;
    }
}

} // namespace
