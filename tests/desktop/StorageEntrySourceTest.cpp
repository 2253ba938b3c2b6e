#include "desktop/StorageEntrySource.h"
#include "platform/core/DateSerial.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <gtest/gtest.h>

namespace {

void add(qv::SchedulerStorage& storage, const QString& caption, const QDateTime& start, const QDateTime& finish,
         bool allDay, int completion) {
    qv::SchedulerEvent* e = storage.createEvent();
    e->setCaption(caption);
    e->setStart(qv::toDateSerial(start));
    e->setFinish(qv::toDateSerial(finish));
    e->setAllDay(allDay);
    e->setCustomField(QStringLiteral("Completion"), completion);
    e->post();
}

} // namespace

TEST(StorageEntrySource, DayEntriesFromTheStorage) {
    qv::SchedulerStorage storage({QStringLiteral("Completion")});
    const QDate day(2025, 5, 14);
    add(storage, QStringLiteral("all day"), QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)), true,
        0);
    add(storage, QStringLiteral("done"), QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)), false, 100);
    add(storage, QStringLiteral("next day"), QDateTime(day.addDays(1), QTime(9, 0)),
        QDateTime(day.addDays(1), QTime(10, 0)), false, 0);
    StorageEntrySource source(&storage);
    QList<CalendarEntry> entries;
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
    int shown = 0;
    for (const CalendarEntry& e : source.entriesOfDay(day))
        shown += entryTouchesDay(e, day) ? 1 : 0;
    EXPECT_EQ(shown, 1);
}
