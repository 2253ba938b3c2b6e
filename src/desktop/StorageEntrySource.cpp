#include "desktop/StorageEntrySource.h"

#include "platform/core/DateSerial.h"
#include "platform/scheduler/SchedulerStorage.h"

StorageEntrySource::StorageEntrySource(const qv::SchedulerStorage* storage, Filter filter)
    : m_storage(storage), m_filter(std::move(filter)) {}

QList<CalendarEntry> StorageEntrySource::entriesOfDay(const QDate& day) {
    QList<CalendarEntry> result;
    if (!m_storage)
        return result;
    qv::SchedulerEventList list;
    const double from = qv::toDateSerial(day);
    // One day and a millisecond either side, so that the exact rule decides at the edges.
    const double margin = 1.0 / 86400000.0;
    m_storage->getEvents(list, from - margin, from + 1.0 + margin, m_filter);
    for (int i = 0; i < list.count(); ++i) {
        const qv::SchedulerEvent* e = list.at(i);
        CalendarEntry entry;
        entry.caption = e->caption();
        entry.start = qv::fromDateSerial(e->start());
        entry.finish = qv::fromDateSerial(e->finish());
        entry.allDay = e->allDay();
        entry.completion = e->customField(QStringLiteral("Completion")).toInt();
        result.append(entry);
    }
    return result;
}
