/*
 * Stores calendar events in slots of 2 MiB aligned blocks and answers queries by expanding single
 * events and recurring series into copies. createEvent() hands out a pending slot, and postEvent()
 * makes it a stored event that the time index learns of by gathering, by a rebuild or through
 * m_recent. Queries join index hits with m_recent; the per-day query adds a day index that holds
 * positions in the time index. Changed times must be reported to timesChanged(), since single
 * spans read their starts from the events. Const queries build these indexes on demand, so they
 * change shared state.
 */
#include "platform/scheduler/SchedulerStorage.h"

#include "platform/core/DateSerial.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include <mutex>
#include <tuple>

#include <sys/mman.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// A block of memory that the kernel may back with one huge page: one fault instead of 512.
std::byte* allocateHuge() {
    // Aligned to its own size, which headOf() relies on to find the start of a slot block by
    // masking an address.
    void* memory = std::aligned_alloc(kHugePage, kHugePage);
    if (!memory)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // A hint: if the kernel refuses, ordinary pages work the same, so the result is not checked.
    madvise(memory, kHugePage, MADV_HUGEPAGE);
#endif
    return static_cast<std::byte*>(memory);
}

// Faults a block in now.
void touch(std::byte* memory, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // This fails on a kernel without the advice, or for an address off a page boundary as a
    // vector's array may be; the loop below then faults the pages by hand.
    if (madvise(memory, bytes, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // Writes a zero into one byte in 4096, so the memory must not hold data yet.
    for (std::size_t i = 0; i < bytes; i += 4096)
        static_cast<volatile std::byte*>(memory)[i] = std::byte(0);
}

// The size of the next block of a list that grows by four from `first` to a huge page.
std::size_t nextCapacity(std::size_t previous, std::size_t first, std::size_t item) {
    // For 1000-byte items and first = 64 the capacities run 64, 256, 1024 and then stay at 2097152
    // / 1000 = 2097.
    return previous == 0 ? first : std::min(previous * 4, kHugePage / item);
}

// Huge copy blocks and an item array left by lists that went, their memory already touched.
struct CopyPool {
    static constexpr std::size_t kKeep = 8;
    // Guards both vectors. It is not recursive, so code that holds it works on the vectors
    // directly instead of calling take(), give() or hasReady().
    std::mutex mutex;
    std::vector<std::byte*> blocks;
    // Kept empty: what it carries over is its capacity.
    std::vector<SchedulerEvent*> items;

    static CopyPool& get() {
        static CopyPool* pool = new CopyPool; // lives as long as the process: lists may outlive statics
        return *pool;
    }
    std::byte* take() {
        {
            std::lock_guard lock(mutex);
            if (!blocks.empty()) {
                std::byte* b = blocks.back();
                blocks.pop_back();
                return b;
            }
        }
        return allocateHuge();
    }
    // The answer may be out of date once the lock is gone, as another thread can take the last
    // block. take() then allocates one, so the caller loses speed and nothing else.
    bool hasReady() {
        std::lock_guard lock(mutex);
        return !blocks.empty();
    }
    void give(std::byte* b) {
        {
            std::lock_guard lock(mutex);
            if (blocks.size() < kKeep) {
                blocks.push_back(b);
                return;
            }
        }
        std::free(b);
    }
};

// At the start of each block of slots.
struct SlotBlockHead {
    SchedulerStorage* storage;
    // Block n starts at slot n * kSlotsPerBlock. This stays true after clear(), which keeps the
    // blocks and counts slots from 0 again.
    quint32 firstSlot;
};

// Clears the low 21 bits: 0x40201234 becomes 0x40200000, the start of the 2 MiB block. Valid for
// an event that lives in a slot; a copy in a SchedulerEventList has no such head.
const SlotBlockHead* headOf(const SchedulerEvent* slot) {
    return reinterpret_cast<const SlotBlockHead*>(quintptr(slot) & ~quintptr(kHugePage - 1));
}

} // namespace

SchedulerStorage::SchedulerStorage(const QStringList& customFields)
    : m_customFields(customFields.mid(0, kMaxCustomFields)) {
    // headOf() masks with kHugePage, so slot blocks must have just that size, and the head must
    // end before the first slot begins.
    static_assert(kSlotBlock == kHugePage && sizeof(SlotBlockHead) <= kSlotsOffset);
}

SchedulerStorage::~SchedulerStorage() {
    // Before the slots' memory goes.
    for (quint32 slot : m_events)
        destroySlot(slot);
    m_events.clear();
    // The deleter of a pending event reads the head of its block, so this must come before the
    // blocks are freed.
    m_pending.clear();
    for (std::byte* b : m_slotBlocks)
        std::free(b);
}

SchedulerStorage* SchedulerStorage::storageOf(const SchedulerEvent* stored) {
    return headOf(stored)->storage;
}

// The distance from the first slot divided by the slot size gives the place in the block; the
// division drops the event's offset inside its slot. In a block whose first slot is 1000, the
// fourth slot gives 1000 + 3 = 1003.
quint32 SchedulerStorage::slotOf(const SchedulerEvent* stored) {
    const SlotBlockHead* head = headOf(stored);
    return head->firstSlot + quint32((quintptr(stored) - quintptr(head) - kSlotsOffset) / sizeof(Slot));
}

// The sort key that puts events in the order they were posted. Slot 2 gives 2 << 32, which leaves
// the low half free for late events that belong between it and slot 3.
quint64 SchedulerStorage::orderOf(const SchedulerEvent* stored) const {
    const quint32 slot = slotOf(stored);
    if (!m_lateOrders.empty()) {
        const auto it = m_lateOrders.find(slot);
        if (it != m_lateOrders.end())
            return it->second;
    }
    return quint64(slot) << 32;
}

// A slot above those posted so far keeps its natural order. One posted after a higher slot is late
// and goes right behind the highest: if slot 2 is posted before slot 0, slot 0 gets (2 << 32) | 1,
// after slot 2 and before slot 3.
void SchedulerStorage::setOrder(quint32 slot) {
    if (slot >= m_postedEnd) {
        m_postedEnd = slot + 1;
        return;
    }
    if (m_lateCount == std::numeric_limits<quint32>::max()) {
        // Only after billions of late posts: the late ones take fresh counts, in order.
        std::vector<std::pair<quint64, quint32>> late;
        for (const auto& [s, order] : m_lateOrders)
            late.emplace_back(order, s);
        std::sort(late.begin(), late.end());
        m_lateCount = 0;
        for (const auto& [order, s] : late)
            m_lateOrders[s] = (order & ~quint64(0xffffffffu)) | ++m_lateCount;
    }
    m_lateOrders[slot] = (quint64(m_postedEnd - 1) << 32) | ++m_lateCount;
}

// Ends the event but not its memory: the slot stays in its block and is not handed out again until
// clear() resets the count.
void SchedulerStorage::destroySlot(quint32 slot) {
    reinterpret_cast<Slot*>(slotEvent(slot))->~Slot();
    setPosted(slot, false);
}

// Used by the pending pointers in place of delete, since a slot's memory belongs to its block.
void SchedulerStorage::SlotDeleter::operator()(SchedulerEvent* e) const {
    SchedulerStorage* storage = storageOf(e);
    storage->destroySlot(storage->slotOf(e));
}

// The id of the pattern this event was an exception of when removeStored() took that pattern away,
// or 0 if none is recorded.
int SchedulerStorage::orphanParent(const SchedulerEvent* stored) const {
    for (const auto& [event, parent] : m_orphans) {
        if (event == stored)
            return parent;
    }
    return 0;
}

int SchedulerStorage::customFieldIndex(const QString& name) const {
    // A handful of names: a scan beats hashing.
    for (int i = 0; i < int(m_customFields.size()); ++i) {
        if (m_customFields[i] == name)
            return i;
    }
    return -1;
}

// A new block is needed when the existing ones are full; after clear() the old blocks are filled
// again first. The event belongs to m_pending until it is posted or discarded, so the caller must
// not delete it.
SchedulerEvent* SchedulerStorage::createEvent() {
    if (m_slotCount == m_slotBlocks.size() * kSlotsPerBlock) {
        // Keeps slot numbers below kNoSlot, which marks a span whose event is gone.
        if (m_slotBlocks.size() + 1 >= kNoSlot / kSlotsPerBlock)
            throw std::bad_alloc();
        // Not zeroed: untouched until used. The first block stays on small pages, so that a small
        // calendar touches little; the later ones take huge pages: few page faults.
        std::byte* block;
        if (m_slotBlocks.empty()) {
            block = static_cast<std::byte*>(std::aligned_alloc(kHugePage, kHugePage));
            if (!block)
                throw std::bad_alloc();
        } else {
            block = allocateHuge();
        }
        // The head must be in place before a slot is used, because the slot's deleter finds the
        // storage through it.
        new (block) SlotBlockHead{this, quint32(m_slotBlocks.size() * kSlotsPerBlock)};
        m_slotBlocks.push_back(block);
    }
    const quint32 slot = quint32(m_slotCount++);
    // One word serves 64 slots: slot 128 is the first to need the word at index 2.
    if (slot / 64 >= m_posted.size())
        m_posted.push_back(0);
    m_pending.emplace_back(&(new (slotEvent(slot)) Slot)->event);
    return m_pending.back().get();
}

// Makes a pending event for one date of a series, with the pattern's body and duration. Returns
// null unless pattern is a Pattern event and type is Custom, a changed occurrence, or Exception, a
// deleted one.
SchedulerEvent* SchedulerStorage::createOccurrence(SchedulerEvent* pattern, double start, EventType type) {
    if (!pattern || pattern->eventType() != EventType::Pattern ||
        (type != EventType::Custom && type != EventType::Exception))
        return nullptr;
    SchedulerEvent* e = createEvent();
    e->body() = pattern->bodyRef();
    e->m_times = {start, start + pattern->duration(), type, pattern->calculator().indexOf(start)};
    e->setPatternLink(pattern);
    return e;
}

// Destroys a pending event; a posted or unknown one is left alone.
void SchedulerStorage::discard(SchedulerEvent* event) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.get() == event; });
    if (it != m_pending.end())
        m_pending.erase(it);
}

// Moves an event from m_pending to the stored ones. One that is not pending is ignored, so a
// second post does nothing.
void SchedulerStorage::postEvent(SchedulerEvent* event) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.get() == event; });
    if (it == m_pending.end())
        return;
    // Without the release, the erase below would destroy the event that is being stored.
    it->release();
    m_pending.erase(it);
    event->stored().isNew = false;
    // Puts a changed or deleted occurrence on its pattern's list, by which expandEvent() knows to
    // leave out the regular occurrence.
    if ((event->eventType() == EventType::Custom || event->eventType() == EventType::Exception) && event->patternLink())
        event->patternLink()->addException(event);
    const quint32 slot = slotOf(event);
    setOrder(slot);
    setPosted(slot, true);
    m_events.push_back(slot);
    // While gathering there is no index yet, so the span is put aside for the first build; later,
    // timesChanged() files the event in m_recent if an index is valid.
    if (m_gathering)
        addSpan(event, m_gathered);
    else
        timesChanged(event);
    if (onEventInserted)
        onEventInserted(*event);
    changed();
}

// Takes the event out of the structures that refer to it, then destroys it, so the pointer is dead
// afterwards. Asking handlers and announcing the change are left to the callers.
void SchedulerStorage::removeStored(SchedulerEvent* event) {
    // The gathered spans may include this event, so they are dropped and the next build reads the
    // stored events afresh.
    stopGathering();
    if (SchedulerEvent* p = event->patternLink())
        p->removeException(event);
    // Exceptions outlive their pattern: each loses its link and is noted with the pattern's id,
    // which orphanParent() returns later.
    for (SchedulerEvent* ex : event->exceptions()) {
        m_orphans.emplace_back(ex, event->id());
        ex->setPatternLink(nullptr);
    }
    if (!m_orphans.empty())
        std::erase_if(m_orphans, [&](const auto& o) { return o.first == event; });
    unindex(event);
    if (event->stored().inRecent)
        m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), event), m_recent.end());
    // From here the slot itself goes, which must wait until the index and m_recent have let go of
    // the event.
    const quint32 slot = slotOf(event);
    auto it = std::find(m_events.begin(), m_events.end(), slot);
    if (it != m_events.end()) {
        m_events.erase(it);
        destroySlot(slot);
        if (!m_lateOrders.empty())
            m_lateOrders.erase(slot);
    }
}

// Returns false for null, a display copy, an event not yet posted, or a refusal by the handler.
bool SchedulerStorage::deleteEvent(SchedulerEvent* event) {
    if (!event || event->isDisplayCopy() || event->stored().isNew)
        return false;
    if (event->eventType() == EventType::Pattern) {
        const std::span<SchedulerEvent* const> listed = event->exceptions();
        // A copy, because removeStored() takes each exception off the pattern's own list while the
        // loop runs.
        const std::vector<SchedulerEvent*> exceptions(listed.begin(), listed.end());
        for (SchedulerEvent* ex : exceptions) {
            // An exception the handler refuses to delete stays, and becomes an orphan if the
            // pattern goes.
            if (!onEventDeleted || onEventDeleted(*ex))
                removeStored(ex);
        }
    }
    // Exceptions removed above stay removed when the pattern is kept, so the change is announced
    // on this path too.
    if (onEventDeleted && !onEventDeleted(*event)) {
        changed();
        return false;
    }
    removeStored(event);
    changed();
    return true;
}

// An occurrence of a series has no event of its own, so deleting it means storing an Exception for
// its index. A changed occurrence is turned into an Exception rather than removed, or the series
// would show the regular occurrence again. Other events go to deleteEvent().
bool SchedulerStorage::deleteOccurrence(SchedulerEvent* occurrence) {
    if (!occurrence)
        return false;
    if (occurrence->eventType() == EventType::Occurrence) {
        SchedulerEvent* pattern = occurrence->pattern();
        // A copy made before the occurrence got an event of its own: that event is what goes.
        if (SchedulerEvent* own = pattern ? pattern->exceptionAt(occurrence->recurrenceIndex()) : nullptr)
            return own->eventType() == EventType::Exception || deleteOccurrence(own);
        SchedulerEvent* deleted = createOccurrence(pattern, occurrence->start(), EventType::Exception);
        if (!deleted)
            return false;
        // Replaces the index createOccurrence() derived from the start with the one the occurrence
        // already carries, before the event is posted.
        deleted->setRecurrenceIndex(occurrence->recurrenceIndex());
        deleted->post();
        // A refusal undoes the post, so the occurrence shows again.
        if (onEventModified && !onEventModified(*deleted)) {
            removeStored(deleted);
            changed();
            return false;
        }
        changed();
        return true;
    }
    SchedulerEvent* stored = occurrence->source();
    if (stored->eventType() == EventType::Custom && !stored->isNew()) {
        stored->beginEditing();
        stored->setEventType(EventType::Exception);
        stored->post();
        // The result of post() is not used here; success is read from the type the event ends up
        // with.
        return stored->eventType() == EventType::Exception;
    }
    return deleteEvent(stored);
}

// Empties the storage but keeps the slot blocks for reuse. No deletion handler is called; the
// change is announced at the end.
void SchedulerStorage::clear() {
    m_index = TimeIndex();
    m_gathered = Gathered();
    // Events posted from here on are gathered, so the first index can be built without reading
    // them again.
    m_gathering = true;
    m_dayIndex = DayIndex();
    m_recent.clear();
    for (quint32 slot : m_events)
        destroySlot(slot);
    m_events.clear();
    m_pending.clear();
    m_orphans.clear();
    // Slots start again from 0, so the id base moves past those handed out; this must come before
    // m_slotCount is reset.
    m_idBase += int(m_slotCount);
    m_slotCount = 0;
    m_postedEnd = 0;
    m_lateCount = 0;
    m_lateOrders.clear();
    m_posted.clear();
    changed();
}

// Updates nest: the outermost end announces once, and only if something changed meanwhile. With
// the count at 0 the call does nothing.
void SchedulerStorage::endUpdate() {
    if (m_updating > 0 && --m_updating == 0 && m_dirty) {
        m_dirty = false;
        ++m_changes;
        if (onChanged)
            onChanged();
    }
}

void SchedulerStorage::changed() {
    if (m_updating > 0) {
        m_dirty = true;
        return;
    }
    ++m_changes;
    if (onChanged)
        onChanged();
}

void SchedulerStorage::fullRefresh() {
    changed();
}

// Destroys the copies, then passes huge blocks to the pool and frees small ones. The pointer array
// goes to the pool if it has more capacity than the one there.
SchedulerEventList::~SchedulerEventList() {
    clear();
    CopyPool& pool = CopyPool::get();
    for (const Block& b : m_blocks) {
        if (b.huge)
            pool.give(b.memory);
        else
            std::free(b.memory);
    }
    if (m_items.capacity() > 0) {
        // Locked after the loop, since give() takes the same mutex.
        std::lock_guard lock(pool.mutex);
        if (m_items.capacity() > pool.items.capacity())
            pool.items.swap(m_items);
    }
}

// The copies were built in place, so their destructors are run by hand. Blocks and array capacity
// stay for the next filling, which starts at the first block again.
void SchedulerEventList::clear() {
    for (SchedulerEvent* e : m_items)
        e->~SchedulerEvent();
    m_items.clear();
    m_block = 0;
    m_used = 0;
}

// Fills the pool ahead of a large query, so that the page faults happen here. If 2097 copies fit a
// block, 5000 copies want (5000 + 2096) / 2097 = 3 blocks; the number is capped at kKeep.
void SchedulerEventList::prepare(std::size_t copies) {
    CopyPool& pool = CopyPool::get();
    const std::size_t perBlock = kHugePage / sizeof(SchedulerEvent);
    const std::size_t wanted = std::min((copies + perBlock - 1) / perBlock, CopyPool::kKeep);
    std::lock_guard lock(pool.mutex);
    while (pool.blocks.size() < wanted) {
        std::byte* b = allocateHuge();
        touch(b, kHugePage);
        pool.blocks.push_back(b);
    }
    if (pool.items.capacity() < copies) {
        pool.items.reserve(copies);
        touch(reinterpret_cast<std::byte*>(pool.items.data()), copies * sizeof(SchedulerEvent*));
    }
}

void SchedulerEventList::releasePool() {
    CopyPool& pool = CopyPool::get();
    std::vector<std::byte*> blocks;
    std::vector<SchedulerEvent*> items;
    {
        // The vectors are swapped out under the lock and freed after it, so other threads do not
        // wait for that.
        std::lock_guard lock(pool.mutex);
        blocks.swap(pool.blocks);
        items.swap(pool.items);
    }
    for (std::byte* b : blocks)
        std::free(b);
}

// Returns raw memory for one more copy. The caller must build a SchedulerEvent there and add it to
// m_items, or give the place back with dropLastSlot(); clear() destroys just what m_items names.
void* SchedulerEventList::slot() {
    // The next block may already exist from before a clear(); a new one is made below if not.
    if (m_block < m_blocks.size() && m_used == m_blocks[m_block].capacity) {
        ++m_block;
        m_used = 0;
    }
    if (m_block == m_blocks.size()) {
        CopyPool& pool = CopyPool::get();
        if (m_blocks.empty() && m_items.capacity() == 0) {
            std::lock_guard lock(pool.mutex);
            m_items.swap(pool.items);
        }
        const std::size_t hugeCapacity = kHugePage / sizeof(SchedulerEvent);
        // A block left by an earlier list costs nothing to start with, however small this list.
        std::size_t capacity =
            m_blocks.empty() && pool.hasReady()
                ? hugeCapacity
                : nextCapacity(m_blocks.empty() ? 0 : m_blocks.back().capacity, 64, sizeof(SchedulerEvent));
        // From half a huge page up, a block becomes a whole huge one that can come from the pool
        // and return to it. With 1000-byte copies, 1024 of them doubled are 2048000 bytes, still
        // under 2097152, so that block stays small and the next is huge.
        const bool huge = capacity * sizeof(SchedulerEvent) * 2 >= kHugePage;
        std::byte* memory;
        if (huge) {
            capacity = hugeCapacity;
            memory = pool.take();
        } else {
            memory = static_cast<std::byte*>(std::malloc(capacity * sizeof(SchedulerEvent)));
            if (!memory)
                throw std::bad_alloc();
        }
        m_blocks.push_back({memory, capacity, huge});
    }
    return m_blocks[m_block].memory + sizeof(SchedulerEvent) * m_used++;
}

namespace {

// Lies below the end of a real span, so the tree search passes over empty leaves and removed
// spans.
constexpr double kNoEnd = -1e300;
constexpr std::size_t kSpansPerLeaf = 8;
constexpr qint64 kMsPerDay = 86400000;
// A millisecond, so that the exact day rule decides at a day's edges.
constexpr double kMsMargin = 1.0 / 86400000.0;

// Past the last occurrence's finish, with a day to spare; the calculator decides exactly.
double seriesEnd(const SchedulerEvent& e, const OccurrenceCalculator& calc) {
    // A positive count ends the series at that occurrence, 0 at the day of finish, and a negative
    // count leaves the last date allowed. If the counted occurrence is not found, the far end
    // stays: more to search, but nothing lost.
    const RecurrenceInfo& r = e.recurrenceInfo();
    double last = kLastOccurrenceDate + 1.0;
    if (r.count > 0) {
        double s = 0;
        if (calc.occurrence(r.count, &s))
            last = s;
    } else if (r.count == 0) {
        last = std::min(last, std::floor(r.finish) + 1.0);
    }
    // A finish of 100.4 and a duration of 0.5 give 101 + 0.5 + 1 = 102.5.
    return last + calc.duration() + 1.0;
}

// Rounds down where plain division rounds toward zero: -1 ms over a day gives -1, the day before,
// not 0.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Milliseconds from the serials' first midnight to the date and time a serial reads as.
qint64 msOf(double serial) {
    const DateSerialParts parts = splitDateSerial(serial);
    return (parts.julianDay - qint64(kDateSerialEpochJulianDay)) * kMsPerDay + parts.msecs;
}

// The days a copy is on: from its start's day to the day of the millisecond before its finish.
qint64 firstDayOf(double start) {
    return floorDiv(msOf(start), kMsPerDay);
}
// A finish at midnight belongs to the day before: 5.0 gives day 4, while 5.5 gives day 5.
qint64 lastDayOf(double finish) {
    return floorDiv(msOf(finish) - 1, kMsPerDay);
}

bool reachesPastItsDay(double start, double finish) {
    // Most entries lie well inside one day after the serials' first: no need to read their times.
    const double midnight = std::floor(start);
    // For 100.25 to 100.75 the answer is no at once. Times within a millisecond of midnight, where
    // rounding can change the day, go on to the exact test.
    if (start >= 1.0 && start - midnight >= kMsMargin && finish < midnight + 1.0 - kMsMargin)
        return false;
    return lastDayOf(finish) > firstDayOf(start);
}

// The greatest end in every group of kSpansPerLeaf spans (sorted by start) and above them, as an
// implicit binary tree whose leaves start at the returned index.
template <typename S, typename End>
std::size_t buildMaxEnd(const std::vector<S>& spans, std::vector<double>& maxEnd, End&& endOf) {
    // A power of two, so that node n has children 2n and 2n + 1. With 20 spans, 3 groups are
    // rounded up to 4 leaves at 4 to 7, and span 17 belongs to leaf 4 + 17 / 8 = 6. No spans still
    // give one leaf.
    const std::size_t leaves =
        std::bit_ceil(std::max<std::size_t>((spans.size() + kSpansPerLeaf - 1) / kSpansPerLeaf, 1));
    maxEnd.assign(2 * leaves, kNoEnd);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        double& leaf = maxEnd[leaves + i / kSpansPerLeaf];
        leaf = std::max(leaf, endOf(spans[i]));
    }
    // Runs from the bottom up, as a node needs its children done. A single leaf is itself the root
    // at 1, and the loop does not run.
    for (std::size_t node = leaves - 1; node >= 1; --node)
        maxEnd[node] = std::max(maxEnd[2 * node], maxEnd[2 * node + 1]);
    return leaves;
}

// Sorts items stably by key(item), an unsigned 64-bit number, eleven bits at a time from the lowest:
// a few passes over many items cost less than comparing them. Digits above the largest key, and
// digits that all items share, take no pass.
template <typename T, typename Key> void radixSort(std::vector<T>& items, Key&& key) {
    constexpr int kBits = 11;
    constexpr quint64 kMask = (quint64(1) << kBits) - 1;
    if (items.size() < 2)
        return;
    quint64 all = 0;
    for (const T& t : items)
        all |= key(t);
    std::vector<T> spare(items.size());
    std::vector<std::size_t> count(std::size_t(1) << kBits);
    for (int shift = 0; shift < 64 && (all >> shift) != 0; shift += kBits) {
        std::fill(count.begin(), count.end(), 0);
        for (const T& t : items)
            ++count[std::size_t((key(t) >> shift) & kMask)];
        // If the first item's digit counts as many as there are items, they share it and the pass
        // would move nothing.
        if (count[std::size_t((key(items.front()) >> shift) & kMask)] == items.size())
            continue;
        // Turns counts into first places: 3, 0, 2 become 0, 3, 3. Items are then placed in their
        // present order, which keeps the sort stable; the later passes depend on that.
        std::size_t at = 0;
        for (std::size_t& c : count)
            at += std::exchange(c, at);
        for (const T& t : items)
            spare[count[std::size_t((key(t) >> shift) & kMask)]++] = t;
        items.swap(spare);
    }
}

// The first place from `first` on whose start (startAt(place)) is t or later, of spans sorted by start.
template <typename Start> std::size_t firstFrom(std::size_t first, std::size_t count, double t, Start&& startAt) {
    // Here count is the end of the range, not a length, and shrinks as the upper bound. If no
    // start is late enough, the original end comes back.
    while (first < count) {
        const std::size_t mid = first + (count - first) / 2;
        if (startAt(mid) < t)
            first = mid + 1;
        else
            count = mid;
    }
    return first;
}

// Calls hit for the spans that reach into [start, finish): all that start inside it, and those
// starting before it whose end lies past its start, which the tree finds without visiting the rest.
template <typename S, typename Start, typename End, typename Hit>
void findOverlapping(const std::vector<S>& spans, const std::vector<double>& maxEnd, std::size_t leaves, double start,
                     double finish, Start&& startAt, End&& endOf, Hit&& hit) {
    // Spans in [from, to) are passed on unchecked, removed ones included, so hit must skip those
    // itself.
    const std::size_t from = firstFrom(0, spans.size(), start, startAt);
    const std::size_t to = firstFrom(from, spans.size(), finish, startAt);
    for (std::size_t i = from; i < to; ++i)
        hit(spans[i]);
    const std::size_t before = std::min(from, to);
    struct Node {
        std::size_t node, first, width;
    };
    // One node comes off and at most two go on, so the stack grows by one entry per level, and 64
    // entries are enough for a tree over a size_t index.
    Node stack[64];
    int depth = 0;
    if (before > 0)
        stack[depth++] = {1, 0, leaves * kSpansPerLeaf};
    while (depth > 0) {
        const Node n = stack[--depth];
        // Cuts off subtrees that begin at `before` or later, and those in which nothing ends after
        // the start.
        if (n.first >= before || maxEnd[n.node] <= start)
            continue;
        if (n.width == kSpansPerLeaf) {
            for (std::size_t i = n.first; i < std::min(n.first + kSpansPerLeaf, before); ++i) {
                if (endOf(spans[i]) > start)
                    hit(spans[i]);
            }
            continue;
        }
        const std::size_t half = n.width / 2;
        stack[depth++] = {2 * n.node + 1, n.first + half, half};
        stack[depth++] = {2 * n.node, n.first, half};
    }
}

} // namespace

// Must follow a change to a stored event's times or type. With a valid index the event loses its
// span and moves to m_recent, which queries look through one by one. With 32000 spans, more than
// 256 + 1000 = 1256 such events make the index invalid.
void SchedulerStorage::timesChanged(SchedulerEvent* event) {
    if (!m_index.valid) {
        stopGathering(); // its gathered span is out of date
        return;
    }
    unindex(event);
    if (!event->stored().inRecent) {
        event->stored().inRecent = true;
        m_recent.push_back(event);
    }
    // Past a point a fresh index is cheaper than the events kept aside.
    if (m_recent.size() > 256 + (m_index.single.spans.size() + m_index.series.spans.size()) / 32)
        m_index.valid = false;
}

namespace {

// Recomputes one group from its spans, then the nodes on the path to the root, so the span has to
// be changed before the call.
template <typename Tree, typename End> void updateLeaf(Tree& x, std::size_t leaf, End&& endOf) {
    double end = kNoEnd;
    const std::size_t first = leaf * kSpansPerLeaf;
    const std::size_t last = std::min(first + kSpansPerLeaf, x.spans.size());
    for (std::size_t i = first; i < last; ++i)
        end = std::max(end, endOf(x.spans[i]));
    std::size_t node = x.leaves + leaf;
    x.maxEnd[node] = end;
    for (node /= 2; node >= 1; node /= 2)
        x.maxEnd[node] = std::max(x.maxEnd[2 * node], x.maxEnd[2 * node + 1]);
}

} // namespace

// A span holds just a slot, so its start is read from the event, or from goneStarts once the event
// has left. These values must stay sorted by place, because firstFrom() searches them by halves.
double SchedulerStorage::singleStart(std::size_t place) const {
    const quint32 slot = m_index.single.spans[place].slot;
    return slot != kNoSlot ? slotEvent(slot)->start() : m_index.goneStarts.at(quint32(place));
}

// A finish before the start counts as the start.
double SchedulerStorage::endOf(const Span& s) const {
    if (s.slot == kNoSlot)
        return kNoEnd;
    const SchedulerEvent* e = slotEvent(s.slot);
    return std::max(e->start(), e->finish());
}

// Marks the span as gone instead of erasing it, which would shift the places kept in indexSlot,
// goneStarts and the day index. An event without a span is left as it is.
void SchedulerStorage::unindex(SchedulerEvent* event) const {
    SchedulerEvent::Stored& stored = event->stored();
    const int slot = stored.indexSlot;
    if (slot < 0 || !m_index.valid)
        return;
    stored.indexSlot = -1;
    const std::size_t place = std::size_t(slot);
    if (stored.inSeriesIndex) {
        SeriesSpan& span = m_index.series.spans[place];
        span.event = nullptr;
        span.end = kNoEnd;
        updateLeaf(m_index.series, place / kSpansPerLeaf, [](const SeriesSpan& s) { return s.end; });
    } else {
        // The event may already have its new start, so the place takes its left neighbour's:
        // between 3.0 and 7.0 it becomes 3.0, which keeps the order. The first place takes minus
        // infinity.
        m_index.goneStarts[quint32(place)] =
            place > 0 ? singleStart(place - 1) : -std::numeric_limits<double>::infinity();
        // Must precede updateLeaf(), whose endOf() then gives kNoEnd for this span.
        m_index.single.spans[place].slot = kNoSlot;
        updateLeaf(m_index.single, place / kSpansPerLeaf, [this](const Span& s) { return endOf(s); });
        // Past a point a fresh index is cheaper than the starts kept aside.
        if (m_index.goneStarts.size() > 256 + m_index.single.spans.size() / 32)
            m_index.valid = false;
    }
}

void SchedulerStorage::releaseSpareSlots() {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    // Slots not handed out since the last clear hold nothing: their pages may come back zeroed.
    // The blocks are ours alone; each keeps its head.
    const std::size_t next = m_slotCount / kSlotsPerBlock;
    for (std::size_t b = next; b < m_slotBlocks.size(); ++b) {
        const std::size_t used = b == next ? m_slotCount % kSlotsPerBlock : 0;
        // Rounds up to a page, so that a page shared with the head or with used slots is kept:
        // 5000 bytes in use and pages of 4096 give 8192.
        const std::size_t from = (kSlotsOffset + used * sizeof(Slot) + page - 1) / page * page;
        if (from < kSlotBlock)
            madvise(m_slotBlocks[b] + from, kSlotBlock - from, MADV_DONTNEED);
    }
}

// Spares the next query the building. The time index comes first, because buildIndex() resets the
// day index.
void SchedulerStorage::prepareIndex() const {
    if (!m_index.valid)
        buildIndex();
    if (!m_dayIndex.valid)
        buildDayIndex();
}

// Single events and changed occurrences get a span of their own, a pattern one span over the whole
// series. An Exception, or a pattern the calculator finds invalid, gets none and is not reached
// through the index.
void SchedulerStorage::addSpan(SchedulerEvent* e, Gathered& into) const {
    switch (e->eventType()) {
    case EventType::None:
    case EventType::Custom:
        into.single.emplace_back(e->start(), slotOf(e));
        // Tells unindex() which of the two span lists indexSlot points into.
        e->stored().inSeriesIndex = false;
        break;
    case EventType::Pattern: {
        const OccurrenceCalculator calc = e->calculator();
        if (!calc.isValidPattern())
            return;
        into.series.push_back({e->start(), seriesEnd(*e, calc), e});
        e->stored().inSeriesIndex = true;
        break;
    }
    default:
        return;
    }
}

// After this buildIndex() reads the stored events itself, until clear() turns gathering on again.
void SchedulerStorage::stopGathering() const {
    if (!m_gathering)
        return;
    m_gathering = false;
    m_gathered = Gathered();
}

void SchedulerStorage::buildIndex() const {
    TimeIndex& x = m_index;
    m_dayIndex = DayIndex(); // points into the spans
    x = TimeIndex();
    Gathered g;
    if (m_gathering) {
        // Every stored event was gathered as it came, none has changed since, and none is in m_recent.
        g = std::move(m_gathered);
        stopGathering();
    } else {
        // The rebuild takes these events back into the spans, so they need no separate look.
        m_recent.clear();
        g.single.reserve(m_events.size());
        for (quint32 slot : m_events) {
            SchedulerEvent* e = slotEvent(slot);
            SchedulerEvent::Stored& stored = e->stored();
            stored.indexSlot = -1;
            stored.inRecent = false;
            addSpan(e, g);
        }
    }
    // Sorted while the starts are at hand, so that comparing does not visit the events; afterwards
    // just the slots are kept.
    std::sort(g.single.begin(), g.single.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    x.single.spans.reserve(g.single.size());
    for (const auto& [start, slot] : g.single)
        x.single.spans.push_back({slot});
    // The swap frees the memory before the trees are built, which clear() would not do.
    std::vector<std::pair<double, quint32>>().swap(g.single);
    x.single.leaves = buildMaxEnd(x.single.spans, x.single.maxEnd, [this](const Span& s) { return endOf(s); });
    x.series.spans = std::move(g.series);
    std::sort(x.series.spans.begin(), x.series.spans.end(),
              [](const SeriesSpan& a, const SeriesSpan& b) { return a.start < b.start; });
    x.series.leaves = buildMaxEnd(x.series.spans, x.series.maxEnd, [](const SeriesSpan& s) { return s.end; });
    for (std::size_t i = 0; i < x.single.spans.size(); ++i)
        slotEvent(x.single.spans[i].slot)->stored().indexSlot = int(i);
    for (std::size_t i = 0; i < x.series.spans.size(); ++i)
        x.series.spans[i].event->stored().indexSlot = int(i);
    x.valid = true;
}

template <typename Out>
void SchedulerStorage::expandEvent(SchedulerEvent* e, double start, double finish, Out&& out) const {
    // The range is half-open: for [10, 11), an entry from 9 to 10 is out and one from 10.5 to 12
    // is in. An entry without length counts if it starts in the range, so one at 10.0 is in.
    auto overlaps = [&](double s, double f) { return s < finish && (f > start || (f <= s && s >= start)); };
    // An Exception would be emitted here like a single event, so callers pass None, Custom and
    // Pattern events.
    if (e->eventType() != EventType::Pattern) {
        if (overlaps(e->start(), e->finish()))
            out(e, e->m_times, e->patternLink());
        return;
    }
    const OccurrenceCalculator calc = e->calculator();
    const double duration = calc.duration();
    const std::span<SchedulerEvent* const> exceptions = e->exceptions();
    // Begins one duration early to catch occurrences that reach into the range. An index with an
    // exception is left out: a changed occurrence is emitted as its own event, a deleted one not
    // at all.
    calc.forEach(start - duration, finish, [&](int index, double s) {
        for (const SchedulerEvent* ex : exceptions) {
            if (ex->recurrenceIndex() == index)
                return;
        }
        if (!overlaps(s, s + duration))
            return;
        out(e, SchedulerEvent::Times{s, s + duration, EventType::Occurrence, index}, e);
    });
}

// Gathers the events first and expands them in posting order, so results do not come sorted by
// time. m_hits is reused between queries and is being read while out runs, so out must not start
// another expand().
void SchedulerStorage::expand(double start, double finish, const Emit& out) const {
    if (!m_index.valid)
        buildIndex();
    const TimeIndex& x = m_index;
    m_hits.clear();
    findOverlapping(
        x.single.spans, x.single.maxEnd, x.single.leaves, start, finish,
        [this](std::size_t place) { return singleStart(place); }, [this](const Span& s) { return endOf(s); },
        [&](const Span& s) {
            if (s.slot != kNoSlot) {
                SchedulerEvent* e = slotEvent(s.slot);
                m_hits.emplace_back(orderOf(e), e);
            }
        });
    findOverlapping(
        x.series.spans, x.series.maxEnd, x.series.leaves, start, finish,
        [&x](std::size_t place) { return x.series.spans[place].start; }, [](const SeriesSpan& s) { return s.end; },
        [&](const SeriesSpan& s) {
            if (s.event)
                m_hits.emplace_back(orderOf(s.event), s.event);
        });
    // Events changed since the build: few, and looked at one by one.
    for (SchedulerEvent* e : m_recent) {
        // Checked now, since an event's type can change while it waits in m_recent. These events
        // have lost their spans, so none is found twice.
        const EventType t = e->eventType();
        if (t == EventType::None || t == EventType::Custom || t == EventType::Pattern)
            m_hits.emplace_back(orderOf(e), e);
    }
    // Orders are unique: either sort gives the same list, and the radix one is cheaper for many.
    if (m_hits.size() > 4096)
        radixSort(m_hits, [](const auto& h) { return h.first; });
    else
        std::sort(m_hits.begin(), m_hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, event] : m_hits)
        expandEvent(event, start, finish, out);
    // A list left by a query over most of the calendar goes once the queries are small again.
    if (m_hits.capacity() > 4096 && m_hits.capacity() > 4 * m_hits.size())
        std::vector<std::pair<quint64, SchedulerEvent*>>().swap(m_hits);
}

// Sorts series into lists by the days they can fall on, so that a query for a day walks a few
// lists in order of time and stops early. A list names candidates: for a yearly date, say, the
// calculator still decides whether the day is the right one.
void SchedulerStorage::buildDayIndex() const {
    const TimeIndex& x = m_index;
    DayIndex& y = m_dayIndex;
    y = DayIndex();
    // Lists: 0 every day, 1..7 a weekday, 8..38 a day of the month; ties in storage order. The list
    // and the time of day in one key.
    struct Listed {
        quint64 key; // list << 32 | time of day
        quint64 order;
        quint32 span;
    };
    std::vector<Listed> listed;
    // Most series are on one list: growing from empty would copy it and touch fresh pages again.
    listed.reserve(x.series.spans.size() + x.series.spans.size() / 4);
    for (std::size_t i = 0; i < x.single.spans.size(); ++i) {
        const Span& s = x.single.spans[i];
        if (s.slot == kNoSlot)
            continue;
        const double start = slotEvent(s.slot)->start();
        const double end = endOf(s);
        // Events that stay inside their day are not listed, as visitFirstPerDay() finds them by
        // start.
        if (reachesPastItsDay(start, end))
            y.whole.push_back({start, end, quint32(i), false});
    }
    for (std::size_t i = 0; i < x.series.spans.size(); ++i) {
        const SeriesSpan& s = x.series.spans[i];
        if (!s.event)
            continue;
        const WholeSpan whole{s.start, s.end, quint32(i), true};
        const OccurrenceCalculator calc = s.event->calculator();
        // An occurrence that ends by midnight (to well under half a millisecond) is on its day only.
        if (double(calc.msOfDay()) + calc.duration() * double(kMsPerDay) > double(kMsPerDay) + 0.25) {
            // A start at 22:00 lasting two hours gives 79200000 + 7200000 = 86400000 and stays on
            // its day; three hours cross midnight and end up here.
            y.whole.push_back(whole);
            continue;
        }
        const RecurrenceInfo& r = calc.info();
        const quint64 order = orderOf(s.event);
        // List 2 at 09:00 gives the key 2 << 32 | 32400000, so sorting by key groups the lists and
        // orders each by time of day.
        auto add = [&](int list) {
            listed.push_back({quint64(list) << 32 | quint32(calc.msOfDay()), order, quint32(i)});
        };
        switch (r.recurrence) {
        case RecurrenceKind::Daily:
            if (r.dayType == DayType::WeekDay) {
                // Sunday is 0 here, so this covers Monday to Friday, lists 2 to 6.
                for (int w = 1; w <= 5; ++w)
                    add(1 + w);
            } else {
                add(0);
            }
            break;
        case RecurrenceKind::Weekly:
            for (int w = 0; w < 7; ++w) {
                if (r.occurDays & (1u << w))
                    add(1 + w);
            }
            break;
        case RecurrenceKind::Monthly:
        case RecurrenceKind::Yearly:
            // Day 31 goes to list 8 + 31 - 1 = 38. A named weekday goes on that weekday's list,
            // whatever its place in the month; other kinds fit no list and are expanded whole.
            if (r.dayType == DayType::Day)
                add(8 + std::clamp(r.dayNumber, 1, 31) - 1);
            else if (r.dayType >= DayType::Sunday && r.dayType <= DayType::Saturday)
                add(1 + int(r.dayType) - int(DayType::Sunday));
            else
                y.whole.push_back(whole);
            break;
        }
    }
    // By storage order, then by list and time of day, keeping that order among equals.
    radixSort(listed, [](const Listed& l) { return l.order; });
    // Relies on the sort being stable: series with equal list and time keep the storage order from
    // the first pass.
    radixSort(listed, [](const Listed& l) { return l.key; });
    auto list = [&](int n) -> std::vector<DaySeries>& {
        return n == 0 ? y.everyDay : n <= 7 ? y.byWeekday[std::size_t(n - 1)] : y.byMonthDay[std::size_t(n - 8)];
    };
    for (auto it = listed.begin(); it != listed.end();) {
        const quint64 n = it->key >> 32;
        const auto next = std::find_if(it, listed.end(), [&](const Listed& l) { return l.key >> 32 != n; });
        std::vector<DaySeries>& out = list(int(n));
        out.reserve(std::size_t(next - it));
        for (; it != next; ++it)
            out.push_back({qint32(quint32(it->key)), it->span});
    }
    std::sort(y.whole.begin(), y.whole.end(), [](const WholeSpan& a, const WholeSpan& b) { return a.start < b.start; });
    y.wholeLeaves = buildMaxEnd(y.whole, y.wholeMaxEnd, [](const WholeSpan& w) { return w.end; });
    y.valid = true;
}

// What it takes to build a copy again, kept in place of the copy until the days are settled. A
// day's output follows this order.
struct SchedulerStorage::DayPick {
    qint64 key; // start, in milliseconds
    quint64 order;
    SchedulerEvent* source;
    SchedulerEvent* pattern;
    SchedulerEvent::Times times;
    bool operator<(const DayPick& o) const { return key != o.key ? key < o.key : order < o.order; }
};

// Passes visit the first perDay copies of each day, by start, with the day's offset from firstDay.
// A copy that spans several days can appear on each of them. visit runs after the picking is
// finished.
void SchedulerStorage::visitFirstPerDay(qint64 firstDay, int days, int perDay, const Filter& filter,
                                        const DayVisit& visit) const {
    if (days <= 0 || perDay <= 0)
        return;
    const std::size_t keep = std::size_t(perDay);
    // Each day keeps its first copies in a max-heap.
    std::vector<std::vector<DayPick>> picks(static_cast<std::size_t>(days));
    // A millisecond wider at both ends, since a serial just short of midnight can read as the next
    // day; offer() then decides by whole milliseconds.
    const double from = double(firstDay) - kMsMargin;
    const double to = double(firstDay + days) + kMsMargin;
    // Hands a copy to each day it is on; false when it is on none or the filter refuses it.
    auto offer = [&](SchedulerEvent* source, const SchedulerEvent::Times& times, SchedulerEvent* pattern) {
        // Clipped to the days asked for: with firstDay 100 and 7 days, a copy on days 98 to 102
        // goes to picks 0 to 2.
        const qint64 first = std::max<qint64>(firstDayOf(times.start) - firstDay, 0);
        const qint64 last = std::min<qint64>(lastDayOf(times.finish) - firstDay, days - 1);
        if (first > last)
            return false;
        // Filtered before it can take a place, so that a refused copy does not push out an
        // accepted one.
        if (filter) {
            const SchedulerEvent copy(source, times, pattern);
            if (!filter(copy))
                return false;
        }
        const DayPick pick{msOf(times.start), orderOf(source), source, pattern, times};
        for (qint64 d = first; d <= last; ++d) {
            std::vector<DayPick>& day = picks[std::size_t(d)];
            if (day.size() < keep) {
                day.push_back(pick);
                std::push_heap(day.begin(), day.end());
            } else if (pick < day.front()) {
                // The front is the latest copy the day keeps; pop_heap moves it to the back, where
                // the earlier one replaces it.
                std::pop_heap(day.begin(), day.end());
                day.back() = pick;
                std::push_heap(day.begin(), day.end());
            }
        }
        return true;
    };

    if (firstDay < 1) {
        // Before the serials' first day, times of day run backwards: every copy, the plain way.
        expand(from, to, [&](SchedulerEvent* source, const SchedulerEvent::Times& times, SchedulerEvent* pattern) {
            offer(source, times, pattern);
        });
    } else {
        if (!m_index.valid)
            buildIndex();
        if (!m_dayIndex.valid)
            buildDayIndex();
        const TimeIndex& x = m_index;
        const DayIndex& y = m_dayIndex;
        // Entries that can cross midnight and recently changed events come first: the heaps they
        // fill let the walks below stop sooner.
        findOverlapping(
            y.whole, y.wholeMaxEnd, y.wholeLeaves, from, to, [&y](std::size_t place) { return y.whole[place].start; },
            [](const WholeSpan& w) { return w.end; },
            [&](const WholeSpan& w) {
                SchedulerEvent* e = nullptr;
                if (w.series)
                    e = x.series.spans[w.span].event;
                else if (const quint32 slot = x.single.spans[w.span].slot; slot != kNoSlot)
                    e = slotEvent(slot);
                if (e)
                    expandEvent(e, from, to, offer);
            });
        for (SchedulerEvent* e : m_recent) {
            const EventType t = e->eventType();
            if (t == EventType::None || t == EventType::Custom || t == EventType::Pattern)
                expandEvent(e, from, to, offer);
        }
        for (int d = 0; d < days; ++d) {
            const qint64 day = firstDay + d;
            const qint64 midnight = day * kMsPerDay;
            std::vector<DayPick>& heap = picks[std::size_t(d)];
            auto full = [&] { return heap.size() >= keep; };
            // A list gives the day's occurrences in order, so it stops at the perDay-th one, or as
            // soon as it comes past the last the day keeps.
            auto walk = [&](const std::vector<DaySeries>& list) {
                std::size_t taken = 0;
                for (const DaySeries& ds : list) {
                    // Stops at a strictly later time, as an equal one may still win by storage
                    // order. Once perDay occurrences were accepted, the rest of the list sorts
                    // behind them.
                    if (taken >= keep || (full() && midnight + ds.ms > heap.front().key))
                        break;
                    const SeriesSpan& s = x.series.spans[ds.span];
                    // Skips series removed since the build, and those that do not reach this day,
                    // without asking the calculator.
                    if (!s.event || s.end <= double(day) || s.start >= double(day + 1))
                        continue;
                    SchedulerEvent* e = s.event;
                    const OccurrenceCalculator calc = e->calculator();
                    const std::span<SchedulerEvent* const> exceptions = e->exceptions();
                    calc.forEach(double(day), double(day + 1), [&](int index, double at) {
                        for (const SchedulerEvent* ex : exceptions) {
                            if (ex->recurrenceIndex() == index)
                                return;
                        }
                        // Refused occurrences are not counted, so the walk goes on past them.
                        if (offer(e, SchedulerEvent::Times{at, at + calc.duration(), EventType::Occurrence, index}, e))
                            ++taken;
                    });
                }
            };
            walk(y.everyDay);
            walk(y.byWeekday[std::size_t(calendar::dayOfWeek(day))]);
            int year, month, dayOfMonth;
            calendar::civil(day, &year, &month, &dayOfMonth);
            walk(y.byMonthDay[std::size_t(dayOfMonth - 1)]);
            // Days past a month's end fall on its last day.
            if (dayOfMonth == calendar::daysInMonth(year, month)) {
                // On 30 April the list for day 31 is walked too; on 28 February of a common year,
                // those for 29, 30 and 31.
                for (int n = dayOfMonth + 1; n <= 31; ++n)
                    walk(y.byMonthDay[std::size_t(n - 1)]);
            }
            // Single events and changed occurrences that start on the day, by start.
            const std::vector<Span>& singles = x.single.spans;
            const double dayEnd = double(day + 1) + kMsMargin;
            for (std::size_t i = firstFrom(0, singles.size(), double(day) - kMsMargin,
                                           [this](std::size_t place) { return singleStart(place); });
                 i < singles.size() && singleStart(i) < dayEnd; ++i) {
                if (singles[i].slot == kNoSlot)
                    continue;
                SchedulerEvent* e = slotEvent(singles[i].slot);
                const qint64 key = msOf(e->start());
                const qint64 on = floorDiv(key, kMsPerDay);
                if (on < day)
                    continue;
                // Starts are sorted, so a later day, or a time past the last copy a full day
                // keeps, ends the scan.
                if (on > day || (full() && key > heap.front().key))
                    break;
                if (reachesPastItsDay(e->start(), endOf(singles[i])))
                    continue; // expanded whole above
                offer(e, e->m_times, e->patternLink());
            }
        }
    }
    for (int d = 0; d < days; ++d) {
        std::vector<DayPick>& day = picks[std::size_t(d)];
        // Turns the heap into ascending order, earliest first.
        std::sort_heap(day.begin(), day.end());
        for (const DayPick& p : day) {
            // Built again from the pick and gone after the call, so visit must not keep its
            // address.
            const SchedulerEvent copy(p.source, p.times, p.pattern);
            visit(d, copy);
        }
    }
}

// Adds the results after the copies the list already holds; nothing is cleared here.
void SchedulerStorage::getEvents(SchedulerEventList& list, double start, double finish, const Filter& filter) const {
    expand(start, finish, [&](SchedulerEvent* source, const SchedulerEvent::Times& times, SchedulerEvent* pattern) {
        // Built directly in the list's memory. If the filter refuses the copy, it is destroyed and
        // its place serves the next one.
        auto* copy = new (list.slot()) SchedulerEvent(source, times, pattern);
        if (!filter || filter(*copy)) {
            list.m_items.push_back(copy);
        } else {
            copy->~SchedulerEvent();
            list.dropLastSlot();
        }
    });
    // A list that holds far fewer copies than its memory was made for (a view kept open on a few
    // after a large query) gives back what it does not use: the pool's goes at a quiet moment.
    constexpr std::size_t kSmall = 4096;
    CopyPool& pool = CopyPool::get();
    // A capacity of 100000 for 500 copies is given back; 5000 for 2000 is kept, as 4 * 2000 is
    // more.
    if (list.m_items.capacity() > kSmall && list.m_items.capacity() > 4 * list.m_items.size()) {
        // Just the pointers move; the copies stay at their addresses.
        std::vector<SchedulerEvent*> fitted(list.m_items.begin(), list.m_items.end());
        // The pool's array has to be empty, since the list that takes it next appends to it.
        list.m_items.clear();
        {
            std::lock_guard lock(pool.mutex);
            if (list.m_items.capacity() > pool.items.capacity())
                pool.items.swap(list.m_items);
        }
        list.m_items.swap(fitted);
    }
    // Blocks after the one being filled hold no copies.
    while (list.m_blocks.size() > list.m_block + 1) {
        const SchedulerEventList::Block b = list.m_blocks.back();
        list.m_blocks.pop_back();
        if (b.huge)
            pool.give(b.memory);
        else
            std::free(b.memory);
    }
}

// Works like getEvents() but holds one copy at a time on the stack, so a wide range needs no list.
// The reference is valid during the call only.
void SchedulerStorage::visitEvents(double start, double finish, const Filter& filter,
                                   const std::function<void(const SchedulerEvent&)>& visit) const {
    expand(start, finish, [&](SchedulerEvent* source, const SchedulerEvent::Times& times, SchedulerEvent* pattern) {
        const SchedulerEvent copy(source, times, pattern);
        if (!filter || filter(copy))
            visit(copy);
    });
}

} // namespace qv
