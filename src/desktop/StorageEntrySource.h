#pragma once

#include "desktop/CalendarEntries.h"

#include "platform/scheduler/SchedulerStorage.h"

#include <functional>
#include <vector>

// The day's entries from the scheduler storage: occurrences of series included, and only those
// the filter lets through (the main window hides completed entries with it). A prepared window is
// one query to the storage, sorted into days; the copies' memory is kept for the next window.
class StorageEntrySource : public CalendarEntrySource {
public:
    using Filter = std::function<bool(const qv::SchedulerEvent&)>;
    explicit StorageEntrySource(const qv::SchedulerStorage* storage, Filter filter = {});
    QList<CalendarEntry> entriesOfDay(const QDate& day) override;
    void prepareWindow(const QDate& first, const QDate& last, int perDay) override;
    void releaseWindow() override;
    void setFilter(Filter filter) { m_filter = std::move(filter); }

private:
    CalendarEntry entryOf(const qv::SchedulerEvent& e) const;

    const qv::SchedulerStorage* m_storage;
    Filter m_filter;
    qv::SchedulerEventList m_list;
    qint64 m_firstDay = 0; // serial day of the prepared window's first day
    int m_perDay = 0;
    bool m_prepared = false;
    std::vector<std::vector<std::pair<qint64, int>>> m_days; // (start key, index into m_list), sorted
};
