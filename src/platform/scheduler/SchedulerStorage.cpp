#include "platform/scheduler/SchedulerStorage.h"

#include <algorithm>

namespace qv {

SchedulerStorage::SchedulerStorage(const QStringList& customFields)
    : m_customFields(customFields.mid(0, kMaxCustomFields)) {}

SchedulerStorage::~SchedulerStorage() = default;

int SchedulerStorage::customFieldIndex(const QString& name) const {
    // A handful of names: a scan beats hashing.
    for (int i = 0; i < int(m_customFields.size()); ++i) {
        if (m_customFields[i] == name)
            return i;
    }
    return -1;
}

SchedulerEvent* SchedulerStorage::createEvent() {
    std::unique_ptr<SchedulerEvent> e(new SchedulerEvent(this));
    e->m_id = m_nextId++;
    m_pending.push_back(std::move(e));
    return m_pending.back().get();
}

SchedulerEvent* SchedulerStorage::createOccurrence(SchedulerEvent* pattern, double start, EventType type) {
    if (!pattern || pattern->eventType() != EventType::Pattern ||
        (type != EventType::Custom && type != EventType::Exception))
        return nullptr;
    SchedulerEvent* e = createEvent();
    e->m_data = pattern->m_data;
    e->m_data.type = type;
    e->m_data.start = start;
    e->m_data.finish = start + pattern->duration();
    e->m_data.recurrenceIndex = pattern->calculator().indexOf(start);
    e->m_patternLink = pattern;
    e->m_parentId = pattern->id();
    return e;
}

void SchedulerStorage::discard(SchedulerEvent* event) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.get() == event; });
    if (it != m_pending.end())
        m_pending.erase(it);
}

void SchedulerStorage::postEvent(SchedulerEvent* event) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.get() == event; });
    if (it == m_pending.end())
        return;
    std::unique_ptr<SchedulerEvent> owned = std::move(*it);
    m_pending.erase(it);
    owned->m_new = false;
    if ((owned->eventType() == EventType::Custom || owned->eventType() == EventType::Exception) && owned->m_patternLink)
        owned->m_patternLink->m_exceptions.push_back(event);
    m_byId.insert(owned->m_id, event);
    m_events.push_back(std::move(owned));
    if (onEventInserted)
        onEventInserted(*event);
    changed();
}

void SchedulerStorage::removeStored(SchedulerEvent* event) {
    if (SchedulerEvent* p = event->m_patternLink) {
        auto& list = p->m_exceptions;
        list.erase(std::remove(list.begin(), list.end(), event), list.end());
    }
    for (SchedulerEvent* ex : event->m_exceptions)
        ex->m_patternLink = nullptr;
    m_byId.remove(event->m_id);
    auto it = std::find_if(m_events.begin(), m_events.end(), [&](const auto& p) { return p.get() == event; });
    if (it != m_events.end())
        m_events.erase(it);
}

bool SchedulerStorage::deleteEvent(SchedulerEvent* event) {
    if (!event || event->m_new || event->m_source)
        return false;
    if (event->eventType() == EventType::Pattern) {
        const std::vector<SchedulerEvent*> exceptions = event->m_exceptions;
        for (SchedulerEvent* ex : exceptions) {
            if (!onEventDeleted || onEventDeleted(*ex))
                removeStored(ex);
        }
    }
    if (onEventDeleted && !onEventDeleted(*event)) {
        changed();
        return false;
    }
    removeStored(event);
    changed();
    return true;
}

void SchedulerStorage::clear() {
    m_events.clear();
    m_pending.clear();
    m_byId.clear();
    changed();
}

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

void SchedulerEventList::clear() {
    for (SchedulerEvent* e : m_items)
        e->~SchedulerEvent();
    m_items.clear();
    m_blocks.clear();
    m_used = kBlock;
}

void* SchedulerEventList::slot() {
    if (m_used == kBlock) {
        m_blocks.push_back(std::make_unique<std::byte[]>(sizeof(SchedulerEvent) * kBlock));
        m_used = 0;
    }
    return m_blocks.back().get() + sizeof(SchedulerEvent) * std::size_t(m_used++);
}

SchedulerEvent* SchedulerStorage::copyForDisplay(SchedulerEvent* source, SchedulerEventList& list) const {
    auto* copy = new (list.slot()) SchedulerEvent(const_cast<SchedulerStorage*>(this));
    copy->m_id = source->m_id;
    copy->m_parentId = source->m_parentId;
    copy->m_new = false;
    copy->m_data = source->m_data;
    copy->m_source = source;
    copy->m_patternLink = source->m_patternLink;
    return copy;
}

void SchedulerStorage::getEvents(SchedulerEventList& list, double start, double finish, const Filter& filter) const {
    auto overlaps = [&](double s, double f) { return s < finish && (f > start || (f <= s && s >= start)); };
    auto keep = [&](SchedulerEvent* copy) {
        if (!filter || filter(*copy)) {
            list.m_items.push_back(copy);
        } else {
            copy->~SchedulerEvent();
            list.dropLastSlot();
        }
    };
    for (const auto& owned : m_events) {
        SchedulerEvent* e = owned.get();
        switch (e->eventType()) {
        case EventType::None:
        case EventType::Custom:
            if (overlaps(e->start(), e->finish()))
                keep(copyForDisplay(e, list));
            break;
        case EventType::Pattern: {
            const double duration = std::max(0.0, e->duration());
            const OccurrenceCalculator calc = e->calculator();
            calc.forEach(start - duration, finish, [&](int index, double s) {
                for (const SchedulerEvent* ex : e->m_exceptions) {
                    if (ex->recurrenceIndex() == index)
                        return;
                }
                if (!overlaps(s, s + duration))
                    return;
                SchedulerEvent* copy = copyForDisplay(e, list);
                copy->m_data.type = EventType::Occurrence;
                copy->m_data.start = s;
                copy->m_data.finish = s + duration;
                copy->m_data.recurrenceIndex = index;
                copy->m_patternLink = e;
                keep(copy);
            });
            break;
        }
        default:
            break;
        }
    }
}

} // namespace qv
