#pragma once

#include "desktop/CalendarEntries.h"

#include "platform/scheduler/SchedulerStorage.h"

#include <functional>
#include <tuple>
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
    // Until the whole storage is there: the entries of first, which holds those on the days
    // [from, to) (date serials of midnights); a window reaching past them, or a day read outside a
    // prepared window, calls whole() first, which is to hand the whole storage over.
    void setFirstEntries(const qv::SchedulerStorage* first, double from, double to, std::function<void()> whole);
    // Reads storage from now on; true when the window last prepared shows other entries there.
    bool setWholeStorage(const qv::SchedulerStorage* storage);

private:
    CalendarEntry entryOf(const qv::SchedulerEvent& e, double start, double finish, int completion);
    // What the drawing reads of one copy of the prepared window.
    struct Item {
        double start;
        double finish;
        const qv::SchedulerEvent* source;
    };

    void needWhole(double from, double to);
    // What the drawing reads of each day's first entries, to compare two storages' windows.
    using Shown = std::vector<std::tuple<int, QString, double, double, bool, QVariant>>;
    Shown shownBy(const qv::SchedulerStorage* storage) const;

    const qv::SchedulerStorage* m_storage;
    Filter m_filter;
    std::function<void()> m_whole; // set while m_storage holds only [m_from, m_to)
    double m_from = 0;
    double m_to = 0;
    QDate m_lastFirst; // the window last prepared
    QDate m_lastLast;
    int m_lastPerDay = 0;
    qint64 m_firstDay = 0; // serial day of the prepared window's first day
    bool m_prepared = false;
    std::vector<std::vector<Item>> m_days; // each day's first entries, in order
};
