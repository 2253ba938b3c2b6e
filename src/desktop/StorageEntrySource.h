#pragma once

#include "desktop/CalendarEntries.h"

#include "platform/scheduler/SchedulerStorage.h"

#include <functional>
#include <unordered_map>
#include <vector>

// The day's entries from the scheduler storage: occurrences of series included, and only those
// the filter lets through (the main window hides completed entries with it). A prepared window
// holds each day's first entries as the storage picks them; only a few fields of each are kept.
class StorageEntrySource : public CalendarEntrySource {
public:
    using Filter = std::function<bool(const qv::SchedulerEvent&)>;
    explicit StorageEntrySource(const qv::SchedulerStorage* storage, Filter filter = {});
    QList<CalendarEntry> entriesOfDay(const QDate& day) override;
    void prepareWindow(const QDate& first, const QDate& last, int perDay) override;
    void releaseWindow() override;
    void setFilter(Filter filter) { m_filter = std::move(filter); }

private:
    CalendarEntry entryOf(const qv::SchedulerEvent& e, double start, double finish, int completion);
    QDateTime dateTimeOf(double serial);
    // What the drawing reads of one copy of the prepared window.
    struct Item {
        double start;
        double finish;
        const qv::SchedulerEvent* source;
    };

    const qv::SchedulerStorage* m_storage;
    Filter m_filter;
    qint64 m_firstDay = 0; // serial day of the prepared window's first day
    bool m_prepared = false;
    std::vector<std::vector<Item>> m_days; // each day's first entries, in order
    std::unordered_map<quint64, QDateTime> m_dateTimes; // by serial, while a window is prepared
};
