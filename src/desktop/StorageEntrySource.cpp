#include "desktop/StorageEntrySource.h"

#include "platform/core/DateSerial.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86400000;
// One day and a millisecond either side, so that the exact rule decides at the edges.
constexpr double kMargin = 1.0 / 86400000.0;

// Milliseconds since the epoch's midnight as the date and time the serial reads as; keys order as
// those dates and times do.
qint64 keyOf(double serial) {
    double whole = std::trunc(serial);
    qint64 ms = std::llround(std::fabs(serial - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += serial >= 0 ? 1 : -1;
    }
    return qint64(whole) * kMsPerDay + ms;
}

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

} // namespace

StorageEntrySource::StorageEntrySource(const qv::SchedulerStorage* storage, Filter filter)
    : m_storage(storage), m_filter(std::move(filter)) {}

CalendarEntry StorageEntrySource::entryOf(const qv::SchedulerEvent& e, double start, double finish,
                                          int completion) const {
    CalendarEntry entry;
    entry.caption = e.caption();
    entry.start = qv::fromDateSerial(start);
    entry.finish = qv::fromDateSerial(finish);
    entry.allDay = e.allDay();
    entry.completion = completion >= 0 ? e.customField(completion).toInt() : 0;
    return entry;
}

void StorageEntrySource::prepareWindow(const QDate& first, const QDate& last, int perDay) {
    releaseWindow();
    if (!m_storage || !first.isValid() || last < first)
        return;
    const double from = qv::toDateSerial(first);
    const int days = int(first.daysTo(last)) + 1;
    m_firstDay = qint64(from);
    m_days.resize(std::size_t(days));
    const std::size_t keep = std::size_t(std::max(perDay, 0));
    // Each day keeps only its first perDay copies (by start, ties in the storage's order) in a
    // max-heap while the storage is visited; a copy no day keeps is not stored at all.
    m_storage->visitEvents(from - kMargin, from + days + kMargin, m_filter, [&](const qv::SchedulerEvent& e) {
        const qint64 key = keyOf(e.start());
        // The day rule: it starts no later than the day's last millisecond and ends no earlier
        // than its first one past midnight.
        const qint64 lastDay = std::min<qint64>(floorDiv(keyOf(e.finish()) - 1, kMsPerDay) - m_firstDay, days - 1);
        const std::pair<qint64, int> entry(key, int(m_items.size()));
        bool kept = false;
        for (qint64 d = std::max<qint64>(floorDiv(key, kMsPerDay) - m_firstDay, 0); d <= lastDay; ++d) {
            auto& day = m_days[std::size_t(d)];
            if (day.size() < keep) {
                day.push_back(entry);
                std::push_heap(day.begin(), day.end());
            } else if (keep > 0 && entry < day.front()) {
                std::pop_heap(day.begin(), day.end());
                day.back() = entry;
                std::push_heap(day.begin(), day.end());
            } else {
                continue;
            }
            kept = true;
        }
        if (kept)
            m_items.push_back({key, e.start(), e.finish(), e.source()});
    });
    for (auto& day : m_days)
        std::sort_heap(day.begin(), day.end());
    m_prepared = true;
}

void StorageEntrySource::releaseWindow() {
    m_prepared = false;
    m_items.clear();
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
        for (const auto& [key, index] : m_days[std::size_t(d)]) {
            const Item& item = m_items[std::size_t(index)];
            result.append(entryOf(*item.source, item.start, item.finish, completion));
        }
        return result;
    }
    const double from = qv::toDateSerial(day);
    m_storage->visitEvents(from - kMargin, from + 1.0 + kMargin, m_filter,
                           [&](const qv::SchedulerEvent& e) { result.append(entryOf(e, e.start(), e.finish(), completion)); });
    return result;
}
