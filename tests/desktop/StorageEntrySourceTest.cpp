/*
 * Checks how calendar entries come out of a scheduler storage, day by day. Each test fills a
 * storage through add(), wraps it in a StorageEntrySource and compares the entries returned for a
 * day with a known or separately computed list. The source answers in two ways: entriesOfDay()
 * alone, whose result the tests narrow with entryTouchesDay(), or entriesOfDay() after
 * prepareWindow(), whose lists must already be narrowed, sorted and cut. The last test adds a
 * second, partial storage and counts how often the source asks for the whole one.
 */
#include "desktop/StorageEntrySource.h"
#include "platform/core/DateSerial.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Posts the event itself, so every field has to be given here. A series that needs more than the
// default recurrence has to be built by hand, as "done weekly" is below.
qv::SchedulerEvent* add(qv::SchedulerStorage& storage, const QString& caption, const QDateTime& start,
                        const QDateTime& finish, bool allDay, int completion, bool series = false) {
    qv::SchedulerEvent* e = storage.createEvent();
    e->setCaption(caption);
    e->setStart(qv::toDateSerial(start));
    e->setFinish(qv::toDateSerial(finish));
    e->setAllDay(allDay);
    e->setCustomField(QStringLiteral("Completion"), completion);
    if (series)
        e->setEventType(qv::EventType::Pattern); // daily unless shaped before posting
    e->post();
    return e;
}

} // namespace

TEST(StorageEntrySource, DayEntriesFromTheStorage) {
    qv::SchedulerStorage storage({QStringLiteral("Completion")});
    const QDate day(2025, 5, 14);
    // An all-day entry finishes at the midnight that opens the next day. That finish must not
    // count as touching the next day, which is checked further down.
    add(storage, QStringLiteral("all day"), QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)), true,
        0);
    add(storage, QStringLiteral("done"), QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)), false, 100);
    add(storage, QStringLiteral("next day"), QDateTime(day.addDays(1), QTime(9, 0)),
        QDateTime(day.addDays(1), QTime(10, 0)), false, 0);
    StorageEntrySource source(&storage);
    QList<CalendarEntry> entries;
    // The unprepared list may hold entries that don't touch the day, so they are dropped here
    // before counting.
    for (const CalendarEntry& e : source.entriesOfDay(day))
        if (entryTouchesDay(e, day))
            entries.append(e);
    ASSERT_EQ(entries.size(), 2);
    QStringList captions;
    for (const CalendarEntry& e : entries)
        captions << e.caption;
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("all day"), QStringLiteral("done")}));
    for (const CalendarEntry& e : entries)
        if (e.caption == QLatin1String("done")) {
            EXPECT_EQ(e.completion, 100);
            EXPECT_EQ(e.start, QDateTime(day, QTime(9, 0)));
        }
    // The all-day entry is not on the following day.
    for (const CalendarEntry& e : source.entriesOfDay(day.addDays(1)))
        if (entryTouchesDay(e, day.addDays(1))) {
            EXPECT_NE(e.caption, QStringLiteral("all day"));
        }
    // The main window's filter (completed entries hidden).
    source.setFilter(
        [](const qv::SchedulerEvent& e) { return e.customField(QStringLiteral("Completion")).toInt() < 100; });
    // "all day" has completion 0 and passes the filter, "done" has 100 and doesn't, which leaves
    // 1.
    int shown = 0;
    for (const CalendarEntry& e : source.entriesOfDay(day))
        shown += entryTouchesDay(e, day) ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

// A prepared window gives each day its first perDay entries in start order, ties in the storage's
// order: what the day's own list gives once sorted the same way and cut.
TEST(StorageEntrySource, APreparedWindowKeepsEachDaysFirstEntries) {
    qv::SchedulerStorage storage({QStringLiteral("Completion")});
    const QDate first(2025, 3, 30);
    for (int i = 0; i < 120; ++i) {
        // 7 and 12 share no factor, so every 12 values of i reach each day offset 0 to 11 once,
        // giving ten entries a day. Offset 11 lies just past the window.
        const QDate d = first.addDays((i * 7) % 12);
        // The start depends only on i modulo 12, as the day does, so all ten entries of a day tie.
        // For i = 1, 13, 25 and so on the offset is 7 and the start 09:20. A cut at 1, 3 or 8 can
        // therefore fall inside a tie.
        const QTime at(8 + (i * 5) % 4, (i % 3) * 20); // many equal starts
        add(storage, QStringLiteral("E%1").arg(i), QDateTime(d, at), QDateTime(d, at.addSecs(3600)), false, 0);
    }
    // Starts before the window and touches offsets 0 to 9 but not 10, so it has to be found for
    // days long after its start.
    add(storage, QStringLiteral("weeks"), QDateTime(first.addDays(-3), QTime(7, 0)),
        QDateTime(first.addDays(9), QTime(6, 0)), false, 0);
    add(storage, QStringLiteral("all day"), QDateTime(first.addDays(2), QTime(0, 0)),
        QDateTime(first.addDays(3), QTime(0, 0)), true, 0);
    // Finishes exactly at the midnight where the window begins, so the prepared window must judge
    // that edge as entryTouchesDay() does.
    add(storage, QStringLiteral("before"), QDateTime(first.addDays(-1), QTime(23, 0)),
        QDateTime(first, QTime(0, 0)), false, 0);
    // Series: one at the crowded hours with a deleted and a moved occurrence, one begun decades
    // ago, one through every midnight, and a weekly one that is done.
    qv::SchedulerEvent* daily = add(storage, QStringLiteral("daily"), QDateTime(first.addDays(-20), QTime(8, 0)),
                                    QDateTime(first.addDays(-20), QTime(9, 0)), false, 0, true);
    // An occurrence is addressed by the start the pattern gives it, here 08:00 on that day.
    storage.createOccurrence(daily, qv::toDateSerial(QDateTime(first.addDays(2), QTime(8, 0))), qv::EventType::Exception)
        ->post();
    qv::SchedulerEvent* moved =
        storage.createOccurrence(daily, qv::toDateSerial(QDateTime(first.addDays(4), QTime(8, 0))), qv::EventType::Custom);
    // Moves the occurrence to another day as well: offset 4 loses its 08:00 entry, and offset 5
    // has one at 07:00 besides its regular one at 08:00.
    moved->setStart(qv::toDateSerial(QDateTime(first.addDays(5), QTime(7, 0))));
    moved->setFinish(qv::toDateSerial(QDateTime(first.addDays(5), QTime(8, 0))));
    moved->post();
    // The window lies more than 23,000 daily steps after this start. At offset 8 its 08:40 also
    // ties with the ten entries of that day.
    add(storage, QStringLiteral("old"), QDateTime(QDate(1961, 4, 3), QTime(8, 40)),
        QDateTime(QDate(1961, 4, 3), QTime(9, 0)), false, 0, true);
    add(storage, QStringLiteral("nights"), QDateTime(first.addDays(-2), QTime(22, 0)),
        QDateTime(first.addDays(-1), QTime(6, 0)), false, 0, true);
    qv::SchedulerEvent* done = storage.createEvent();
    done->setCaption(QStringLiteral("done weekly"));
    done->setStart(qv::toDateSerial(QDateTime(first, QTime(8, 0))));
    done->setFinish(qv::toDateSerial(QDateTime(first, QTime(8, 30))));
    done->setCustomField(QStringLiteral("Completion"), 100);
    done->setEventType(qv::EventType::Pattern);
    done->recurrenceInfo().recurrence = qv::RecurrenceKind::Weekly;
    // Qt numbers Monday 1 to Sunday 7, and the modulo turns Sunday into bit 0. This first day is a
    // Sunday, so 7 % 7 = 0 and the mask is 1.
    done->recurrenceInfo().occurDays = 1u << (first.dayOfWeek() % 7);
    done->post();
    const QDate last = first.addDays(10);
    // The start is part of the text because occurrences of one series can share a caption.
    // Comparing lists also checks their order.
    const auto captions = [](const QList<CalendarEntry>& list) {
        QStringList out;
        for (const CalendarEntry& e : list)
            out << e.caption + e.start.toString(Qt::ISODateWithMs);
        return out;
    };
    const StorageEntrySource::Filter notDone = [](const qv::SchedulerEvent& e) {
        return e.customField(QStringLiteral("Completion")).toInt() < 100;
    };
    for (const auto& filter : {StorageEntrySource::Filter(), notDone}) {
        // 0 must give empty days, and 1000 is more than any day holds, so nothing is cut.
        for (const int perDay : {0, 1, 3, 8, 1000}) {
            // Both sources read the same storage with the same filter; only one is prepared, and
            // the other supplies the expected lists.
            StorageEntrySource plain(&storage, filter), window(&storage, filter);
            window.prepareWindow(first, last, perDay);
            for (QDate d = first; d <= last; d = d.addDays(1)) {
                QList<CalendarEntry> expected;
                for (const CalendarEntry& e : plain.entriesOfDay(d))
                    if (entryTouchesDay(e, d))
                        expected.append(e);
                // The sort has to be stable: equal starts keep the order in which the plain source
                // returned them, and that decides which of them survive the cut.
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const CalendarEntry& a, const CalendarEntry& b) { return a.start < b.start; });
                expected = expected.mid(0, perDay);
                // The window's list is compared as it comes, with no entryTouchesDay() check or
                // sorting to help it.
                EXPECT_EQ(captions(window.entriesOfDay(d)), captions(expected))
                    << perDay << " " << qPrintable(d.toString()) << (filter ? " filtered" : "");
            }
            window.releaseWindow();
        }
    }
}

// First entries read for 42 days answer the grid of those days; a grid reaching a day past them, or
// a day asked for outside a prepared grid, hands the whole storage over first, once.
TEST(StorageEntrySource, FirstEntriesAnswerTheirDaysAndAskForTheWholeStoragePastThem) {
    // Only the whole storage holds "day before", so finding that caption shows which storage gave
    // the answer.
    qv::SchedulerStorage first({QStringLiteral("Completion")}), whole({QStringLiteral("Completion")});
    const QDate from(2025, 4, 27);
    // This is the exclusive end: the 42 days run from 27 April to 7 June, and 8 June is already
    // outside.
    const QDate to = from.addDays(42);
    add(first, QStringLiteral("first day"), QDateTime(from, QTime(9, 0)), QDateTime(from, QTime(10, 0)), false, 0);
    add(whole, QStringLiteral("first day"), QDateTime(from, QTime(9, 0)), QDateTime(from, QTime(10, 0)), false, 0);
    add(whole, QStringLiteral("day before"), QDateTime(from.addDays(-1), QTime(9, 0)),
        QDateTime(from.addDays(-1), QTime(10, 0)), false, 0);
    const struct {
        const char* what;
        QDate firstDay, lastDay;
        bool prepared;
        bool wholeAsked;
    } cases[] = {
        {"the 42 days", from, to.addDays(-1), true, false},
        {"a day before them", from.addDays(-1), to.addDays(-1), true, true},
        {"a day after them", from, to, true, true},
        {"their first day, unprepared", from, from, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StorageEntrySource source(&whole);
        int asked = 0;
        // The callback has to hand over the whole storage before it returns, since the call that
        // triggered it still needs the answer. It holds source and asked by reference, so both
        // must outlive its use.
        source.setFirstEntries(&first, qv::toDateSerial(QDateTime(from, QTime(0, 0))),
                               qv::toDateSerial(QDateTime(to, QTime(0, 0))), [&] {
                                   ++asked;
                                   source.setWholeStorage(&whole);
                               });
        // Without this step the question comes from entriesOfDay() itself, which asks for the
        // whole storage even though the day lies within the first entries.
        if (c.prepared)
            source.prepareWindow(c.firstDay, c.lastDay, 8);
        QStringList captions;
        for (const CalendarEntry& e : source.entriesOfDay(c.firstDay))
            captions << e.caption;
        EXPECT_EQ(asked, c.wholeAsked ? 1 : 0);
        EXPECT_EQ(captions,
                  QStringList{c.firstDay == from ? QStringLiteral("first day") : QStringLiteral("day before")});
        // This window reaches a week past both ends. The first case asks only now, and the others
        // must not ask again, so the count is 1 for each.
        source.prepareWindow(from.addDays(-7), to.addDays(7), 8); // whole by now, or asked for now
        EXPECT_EQ(asked, 1);
    }
}
