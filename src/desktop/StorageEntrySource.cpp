/*
 * Supplies the calendar drawing with the entries of a day out of a scheduler storage. A caller
 * prepares a window of days, which reads the first entries of each day in one pass, and then asks
 * day by day; a day outside the window is read from the storage directly. The source can start on
 * a partial storage: the first request beyond its range calls the stored callback, which is
 * expected to switch to the whole storage through setWholeStorage before reading goes on.
 */
#include "desktop/StorageEntrySource.h"

#include "platform/core/DateSerial.h"

#include <utility>

namespace {

// One day and a millisecond either side, so that the exact rule decides at the edges.
constexpr double kMargin = 1.0 / 86400000.0;

} // namespace

StorageEntrySource::StorageEntrySource(const qv::SchedulerStorage* storage, Filter filter)
    : m_storage(storage), m_filter(std::move(filter)) {}

CalendarEntry StorageEntrySource::entryOf(const qv::SchedulerEvent& e, double start, double finish, int completion) {
    CalendarEntry entry;
    entry.caption = e.caption();
    // The days and times as stored: an entry in an hour the clocks skip keeps its day and its place
    // among the day's entries. No time zone is asked either.
    entry.start = qv::storedDateTime(start);
    entry.finish = qv::storedDateTime(finish);
    entry.allDay = e.allDay();
    entry.completion = completion >= 0 ? e.customField(completion).toInt() : 0;
    return entry;
}

void StorageEntrySource::setFirstEntries(const qv::SchedulerStorage* first, double from, double to,
                                         std::function<void()> whole) {
    // The window's items point at events of the old storage, so they go before the storage is
    // replaced.
    releaseWindow();
    m_storage = first;
    m_from = from;
    m_to = to;
    m_whole = std::move(whole);
}

void StorageEntrySource::needWhole(double from, double to) {
    // The callback is taken out of m_whole before it runs, so it is called once even when it comes
    // back into this object.
    if (m_whole && (from < m_from || to > m_to))
        std::exchange(m_whole, {})();
}

StorageEntrySource::Shown StorageEntrySource::shownBy(const qv::SchedulerStorage* storage) const {
    Shown shown;
    if (!storage || !m_lastFirst.isValid())
        return shown;
    const int completion = storage->customFieldIndex(QStringLiteral("Completion"));
    storage->visitFirstPerDay(qint64(qv::toDateSerial(m_lastFirst)), int(m_lastFirst.daysTo(m_lastLast)) + 1,
                              m_lastPerDay, m_filter, [&](int day, const qv::SchedulerEvent& e) {
                                  shown.emplace_back(day, e.caption(), e.start(), e.finish(), e.allDay(),
                                                     completion >= 0 ? e.customField(completion) : QVariant());
                              });
    return shown;
}

bool StorageEntrySource::setWholeStorage(const qv::SchedulerStorage* storage) {
    const bool partial = bool(m_whole) || m_storage != storage;
    // Both storages are read here, so the old one must still exist during this call. The
    // comparison uses the last window's days, count and filter, and is skipped when the same
    // complete storage is set again.
    const bool differs = partial && shownBy(m_storage) != shownBy(storage);
    releaseWindow();
    m_whole = {};
    m_storage = storage;
    return differs;
}

void StorageEntrySource::prepareWindow(const QDate& first, const QDate& last, int perDay) {
    releaseWindow();
    if (!m_storage || !first.isValid() || last < first)
        return;
    const int days = int(first.daysTo(last)) + 1;
    // Has to come before the new window is recorded: the callback may run setWholeStorage, which
    // compares the window prepared before and may replace m_storage for the read below.
    m_firstDay = qint64(qv::toDateSerial(first));
    // Each day's entries by the day rule, which the first entries were read by.
    needWhole(double(m_firstDay), double(m_firstDay + days));
    m_lastFirst = first;
    m_lastLast = last;
    m_lastPerDay = perDay;
    m_days.resize(std::size_t(days));
    m_storage->visitFirstPerDay(m_firstDay, days, perDay, m_filter, [&](int day, const qv::SchedulerEvent& e) {
        // An occurrence's own times are kept beside the event pointer, since the other fields are
        // read through source later, in entriesOfDay.
        m_days[std::size_t(day)].push_back({e.start(), e.finish(), e.source()});
    });
    m_prepared = true;
}

void StorageEntrySource::releaseWindow() {
    m_prepared = false;
    // The inner vectors are emptied but stay in place, so their memory serves the next window.
    for (auto& day : m_days)
        day.clear();
}

QList<CalendarEntry> StorageEntrySource::entriesOfDay(const QDate& day) {
    QList<CalendarEntry> result;
    if (!m_storage)
        return result;
    const int completion = m_storage->customFieldIndex(QStringLiteral("Completion"));
    const qint64 d = qint64(qv::toDateSerial(day)) - m_firstDay;
    if (m_prepared && d >= 0 && d < qint64(m_days.size())) {
        for (const Item& item : m_days[std::size_t(d)])
            result.append(entryOf(*item.source, item.start, item.finish, completion));
        return result;
    }
    const double from = qv::toDateSerial(day);
    // Everything that overlaps the day with its margins, which the first entries may lack.
    needWhole(from - kMargin, from + 1.0 + kMargin);
    m_storage->visitEvents(from - kMargin, from + 1.0 + kMargin, m_filter,
                           [&](const qv::SchedulerEvent& e) { result.append(entryOf(e, e.start(), e.finish(), completion)); });
    return result;
}
