#pragma once

#include "platform/scheduler/SchedulerEvent.h"

#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qv {

// Display copies made by SchedulerStorage::getEvents; they live as long as the list, or until the
// list is cleared. The copies' memory is kept for the next query through the same list, and a
// large list hands its memory on to the next list when it goes, so that views that ask again and
// again touch no new memory.
class SchedulerEventList {
public:
    SchedulerEventList() = default;
    ~SchedulerEventList();
    SchedulerEventList(const SchedulerEventList&) = delete;
    SchedulerEventList& operator=(const SchedulerEventList&) = delete;

    int count() const { return int(m_items.size()); }
    SchedulerEvent* at(int i) const { return m_items[std::size_t(i)]; }
    // Drops the copies; their memory stays for the next query.
    void clear();

    // Makes memory for this many copies ready now (up to a limit), so that the first large query
    // does not pay for touching it.
    static void prepare(std::size_t copies);
    // Gives back the memory kept for later lists, for a quiet moment: the next large list makes it
    // again.
    static void releasePool();

private:
    friend class SchedulerStorage;
    void* slot();
    void dropLastSlot() { --m_used; }

    // Blocks grow from a few copies to huge pages, so that a small list stays small and a large
    // one costs few page faults the first time it is filled; huge blocks are shared through a pool.
    struct Block {
        std::byte* memory;
        std::size_t capacity;
        bool huge;
    };
    std::vector<Block> m_blocks;
    std::size_t m_block = 0; // the block being filled
    std::size_t m_used = 0;  // slots used in it
    std::vector<SchedulerEvent*> m_items;
};

// The in-memory entries: single events, series with their changed and deleted occurrences.
class SchedulerStorage {
public:
    explicit SchedulerStorage(const QStringList& customFields = {});
    ~SchedulerStorage();
    SchedulerStorage(const SchedulerStorage&) = delete;
    SchedulerStorage& operator=(const SchedulerStorage&) = delete;

    int customFieldIndex(const QString& name) const;
    const QStringList& customFields() const { return m_customFields; }

    // A new event owned by the storage but not in it until post(); discard() drops it.
    SchedulerEvent* createEvent();
    // A changed (Custom) or deleted (Exception) occurrence of the series at the occurrence that
    // starts at start: a copy of the series' values there, not yet posted. nullptr for another type.
    SchedulerEvent* createOccurrence(SchedulerEvent* pattern, double start, EventType type);
    // Drops an event that was never posted.
    void discard(SchedulerEvent* event);

    int eventCount() const { return int(m_events.size()); }
    SchedulerEvent* event(int index) const { return slotEvent(m_events[std::size_t(index)]); }
    SchedulerEvent* eventById(int id) const {
        const qint64 i = qint64(id) - m_idBase;
        return i >= 0 && i < qint64(m_slotCount) && isPosted(quint32(i)) ? slotEvent(quint32(i)) : nullptr;
    }
    // The ID handed out last (below the first when none since the last clear): every event made
    // later gets a higher one.
    int lastId() const { return m_idBase + int(m_slotCount) - 1; }

    // Removes a stored event (a series with its exceptions), asking onEventDeleted for each;
    // an event whose handler refuses stays. True when the event itself went.
    bool deleteEvent(SchedulerEvent* event);
    // Deletes one occurrence of a series (a display copy): a plain occurrence leaves a deleted
    // occurrence in its place (inserted, then modified, so the handlers can write or refuse it), a
    // changed occurrence becomes one; any other event is deleted as deleteEvent() does. True when
    // the occurrence is gone.
    bool deleteOccurrence(SchedulerEvent* occurrence);
    // Removes every event without notifications.
    void clear();

    void beginUpdate() { ++m_updating; }
    void endUpdate();
    bool isUpdating() const { return m_updating > 0; }
    // Tells the views that the storage changed.
    void fullRefresh();
    quint64 changeCount() const { return m_changes; }

    void setRemindersActive(bool on) { m_remindersActive = on; }
    bool remindersActive() const { return m_remindersActive; }

    // Display copies of the events that overlap [start, finish): single events, occurrences of
    // series (without deleted or changed ones) and changed occurrences at their own times, in the
    // order the events joined the storage. Goes through a time index: the cost follows the number
    // of copies, not the number of events. An event with finish <= start overlaps when its start
    // lies in the window. Copies are added to the list.
    using Filter = std::function<bool(const SchedulerEvent&)>;
    void getEvents(SchedulerEventList& list, double start, double finish, const Filter& filter = {}) const;
    // The same copies one at a time, each living for its call only: nothing is kept or allocated.
    // A view that keeps a few fields of many copies reads them here.
    void visitEvents(double start, double finish, const Filter& filter,
                     const std::function<void(const SchedulerEvent&)>& visit) const;
    // Builds the time index and the index of each day's first copies now unless they are ready,
    // so that a bulk load (on its own thread) pays for them instead of the first query after it.
    void prepareIndex() const;
    // Gives back the memory of the slots past the last event a bulk load added; it comes back as
    // events are added.
    void releaseSpareSlots();
    // For each day of [firstDay, firstDay + days) (date serials' day numbers), its first perDay
    // copies by start to the millisecond, ties in storage order: visit(day, copy) with day counted
    // from 0, days in order. A copy is on a day when it starts no later than the day's last
    // millisecond and ends no earlier than its first one past midnight, so an entry that ends at
    // midnight is not on the next day. The copies are those visitEvents gives, the filter included.
    // Series are looked up by the days they can fall on and walked by time of day: the cost
    // follows days and perDay, not the number of copies in the window.
    using DayVisit = std::function<void(int day, const SchedulerEvent&)>;
    void visitFirstPerDay(qint64 firstDay, int days, int perDay, const Filter& filter, const DayVisit& visit) const;

    // Notifications. Return false from onEventDeleted or onEventModified to refuse the change.
    std::function<bool(SchedulerEvent&)> onEventDeleted;
    std::function<bool(SchedulerEvent&)> onEventModified;
    std::function<void(SchedulerEvent&)> onEventInserted;
    std::function<void()> onChanged;

private:
    friend class SchedulerEvent;
    // The storage a stored event's slot belongs to.
    static SchedulerStorage* storageOf(const SchedulerEvent* stored);
    // A stored event's ID: its slot's place after m_idBase.
    int idOf(const SchedulerEvent* stored) const { return m_idBase + int(slotOf(stored)); }
    // The series ID of a changed or deleted occurrence whose series went; 0 for any other event.
    int orphanParent(const SchedulerEvent* stored) const;
    void postEvent(SchedulerEvent* event);
    void removeStored(SchedulerEvent* event);
    void changed();
    void timesChanged(SchedulerEvent* event);
    // Hands every copy of the window to out (its source, own times and series), in storage order.
    using Emit = std::function<void(SchedulerEvent*, const SchedulerEvent::Times&, SchedulerEvent*)>;
    void expand(double start, double finish, const Emit& out) const;
    // One stored event's copies in the window.
    template <typename Out> void expandEvent(SchedulerEvent* e, double start, double finish, Out&& out) const;
    void buildIndex() const;
    void unindex(SchedulerEvent* event) const;

    // Single events and changed occurrences by start (their end, the later of start and finish,
    // read from the event), and series by their first start (end = past their last occurrence),
    // each with a tree of the greatest end in every group of spans, so that a window finds the
    // spans reaching into it without looking at the others. An event keeps its span's place.
    // Events changed since the build are kept aside in m_recent. Series' calculators are made
    // when a window reaches them: they are cheap to make and would cost more than the event
    // itself to keep.
    // A single event by its slot, its start read from the event.
    struct Span {
        quint32 slot; // kNoSlot once the event changed or went
    };
    struct SeriesSpan {
        double start;
        double end;            // kNoEnd once the event changed or went
        SchedulerEvent* event; // nullptr once the event changed or went
    };
    template <typename S> struct SpanTree {
        std::vector<S> spans;
        std::vector<double> maxEnd; // implicit binary tree, leaves (a few spans each) from `leaves` on
        std::size_t leaves = 0;
    };
    struct TimeIndex {
        SpanTree<Span> single;
        SpanTree<SeriesSpan> series;
        // For the single spans whose event changed or went, by place: a start that keeps the
        // spans in order (the one before it).
        std::unordered_map<quint32, double> goneStarts;
        bool valid = false;
    };
    mutable TimeIndex m_index;
    // Spans before they are sorted: single events with their exact start.
    struct Gathered {
        std::vector<std::pair<double, quint32>> single;
        std::vector<SeriesSpan> series;
    };
    // The spans of the events posted since the storage was last empty, gathered as they come
    // until the index is first built, so that a bulk load leaves buildIndex little to do. A change
    // to one of them, or a removal, stops the gathering: the index is then built the usual way.
    mutable Gathered m_gathered;
    mutable bool m_gathering = true;
    void addSpan(SchedulerEvent* e, Gathered& into) const;
    // A single event's span's end, the later of the event's start and finish.
    double endOf(const Span& s) const;
    double singleStart(std::size_t place) const;
    void stopGathering() const;

    // For the first copies of each day: series whose occurrences stay within their day, by the
    // days they can fall on (any day, a weekday, a day of the month), each list by time of day and
    // then storage order, pointing into m_index.series. The rest (single events that reach past
    // their start day, series that cross midnight or pick their days otherwise) is expanded whole,
    // found through a tree like the time index's. Built from the time index when first needed.
    struct DaySeries {
        qint32 ms; // time of day
        quint32 span;
    };
    struct WholeSpan {
        double start;
        double end;
        quint32 span;
        bool series; // in m_index.series, else in m_index.single
    };
    struct DayIndex {
        std::vector<DaySeries> everyDay;
        std::array<std::vector<DaySeries>, 7> byWeekday; // Sunday first
        std::array<std::vector<DaySeries>, 31> byMonthDay;
        std::vector<WholeSpan> whole;
        std::vector<double> wholeMaxEnd;
        std::size_t wholeLeaves = 0;
        bool valid = false;
    };
    struct DayPick;
    void buildDayIndex() const;
    mutable DayIndex m_dayIndex;
    mutable std::vector<SchedulerEvent*> m_recent;
    mutable std::vector<std::pair<quint64, SchedulerEvent*>> m_hits;

    QStringList m_customFields;
    // Stored events live with their bodies in slots, numbered across blocks of a huge page each
    // (aligned to their size, so that a slot finds its storage from its address). An event's slot
    // is its ID's place after m_idBase: IDs are handed out in order and never again, and a clear
    // drops every earlier one, so the slots are used again from the first and a reload neither
    // allocates nor touches new memory. Tables of events hold slot numbers: half a pointer each.
    // A slot's number comes from its address and its block's head.
    using Slot = SchedulerEvent::Slot;
    static constexpr quint32 kNoSlot = 0xffffffffu;
    static constexpr std::size_t kSlotBlock = std::size_t(2) << 20;
    static constexpr std::size_t kSlotsOffset = 64; // past the block's head
    static constexpr std::size_t kSlotsPerBlock = (kSlotBlock - kSlotsOffset) / sizeof(Slot);
    SchedulerEvent* slotEvent(quint32 slot) const {
        return reinterpret_cast<SchedulerEvent*>(m_slotBlocks[slot / kSlotsPerBlock] + kSlotsOffset +
                                                 sizeof(Slot) * (slot % kSlotsPerBlock));
    }
    static quint32 slotOf(const SchedulerEvent* stored);
    bool isPosted(quint32 slot) const { return (m_posted[slot / 64] >> (slot % 64)) & 1; }
    void setPosted(quint32 slot, bool on) {
        const quint64 bit = quint64(1) << (slot % 64);
        m_posted[slot / 64] = on ? m_posted[slot / 64] | bit : m_posted[slot / 64] & ~bit;
    }
    void destroySlot(quint32 slot);
    struct SlotDeleter {
        void operator()(SchedulerEvent* e) const;
    };
    using Owned = std::unique_ptr<SchedulerEvent, SlotDeleter>;
    std::vector<std::byte*> m_slotBlocks;
    std::size_t m_slotCount = 0;   // slots handed out since the last clear
    std::vector<quint64> m_posted; // a bit a slot: it holds a stored event

    std::vector<quint32> m_events;
    // Queries give events in the order they were posted. That is their slots' order unless an event
    // is posted after one created later than it: such late ones are kept here, with a place after
    // the slot posted last and after the late ones before them. Keys: slot << 32, then a count.
    quint64 orderOf(const SchedulerEvent* stored) const;
    void setOrder(quint32 slot);
    quint32 m_postedEnd = 0; // past the highest slot posted in order since the last clear
    quint32 m_lateCount = 0;
    std::unordered_map<quint32, quint64> m_lateOrders;
    std::vector<Owned> m_pending;
    // Series IDs of changed and deleted occurrences whose series went (a refused deletion).
    std::vector<std::pair<const SchedulerEvent*, int>> m_orphans;
    int m_idBase = 1;
    int m_updating = 0;
    bool m_dirty = false;
    quint64 m_changes = 0;
    bool m_remindersActive = false;
};

} // namespace qv
