#pragma once

#include "desktop/CalendarEntries.h"

#include <functional>

namespace qv {
class SchedulerStorage;
class SchedulerEvent;
} // namespace qv

// The day's entries from the scheduler storage: occurrences of series included, and only those
// the filter lets through (the main window hides completed entries with it).
class StorageEntrySource : public CalendarEntrySource {
public:
    using Filter = std::function<bool(const qv::SchedulerEvent&)>;
    explicit StorageEntrySource(const qv::SchedulerStorage* storage, Filter filter = {});
    QList<CalendarEntry> entriesOfDay(const QDate& day) override;
    void setFilter(Filter filter) { m_filter = std::move(filter); }

private:
    const qv::SchedulerStorage* m_storage;
    Filter m_filter;
};
