/*
 * Holds the one shared entries storage, hands it out with or without a gate call, and searches it
 * for an entry by ID.
 */
#include "store/EntryStorage.h"

#include <atomic>
#include <cmath>

namespace {
qv::SchedulerStorage g_entries(QStringList{QStringLiteral("HasAttachment"), QStringLiteral("Priority"),
                                           QStringLiteral("Completion"), QStringLiteral("Category"),
                                           QStringLiteral("HasDescription")});
std::atomic<void (*)()> g_gate{nullptr};
} // namespace

qv::SchedulerStorage& EntriesStorage() {
    // Loaded once, so clearing the gate on another thread cannot come between test and call;
    // acquire pairs with the release in SetEntriesStorageGate.
    if (void (*gate)() = g_gate.load(std::memory_order_acquire))
        gate();
    return g_entries;
}

qv::SchedulerStorage& EntriesStorageAsIs() {
    return g_entries;
}

void SetEntriesStorageGate(void (*gate)()) {
    g_gate.store(gate, std::memory_order_release);
}

bool FStorageUpdating = false;

qv::SchedulerEvent* FindEntryEvent(const QString& databaseID, bool recurring, int recurrenceIndex, double firstDay,
                                   double lastDay, qv::SchedulerEventList& list) {
    constexpr double kOneMs = 1.0 / 86400000.0;
    // Starting 1 ms after midnight leaves out entries ending exactly then. Days 45000 to 45001
    // search up to 45002.
    EntriesStorage().getEvents(list, std::floor(firstDay) + kOneMs, std::floor(lastDay) + 1.0);
    for (int i = 0; i < list.count(); ++i) {
        qv::SchedulerEvent* e = list.at(i);
        if (e->hasResourceId(databaseID) && (!recurring || e->recurrenceIndex() == recurrenceIndex))
            return e;
    }
    return nullptr;
}
