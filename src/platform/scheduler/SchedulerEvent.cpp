#include "platform/scheduler/SchedulerEvent.h"

#include "platform/scheduler/SchedulerStorage.h"

namespace qv {

SchedulerEvent::SchedulerEvent(SchedulerStorage* storage, Body* body)
    : m_storage(storage), m_inlineBody(body), m_body(body) {}

SchedulerEvent::SchedulerEvent(SchedulerEvent* source, const Times& times, SchedulerEvent* patternLink)
    : m_storage(source->m_storage), m_id(source->m_id), m_parentId(source->m_parentId), m_new(false),
      m_order(source->m_order), m_times(times), m_body(source->m_body), m_source(source), m_patternLink(patternLink) {}

SchedulerEvent::Body& SchedulerEvent::body() {
    if (m_inlineBody)
        return *m_inlineBody;
    if (!m_ownBody) {
        m_ownBody = std::make_unique<Body>(*m_body);
        m_body = m_ownBody.get();
    }
    return *m_ownBody;
}

void SchedulerEvent::timesChanged() {
    if (!m_source && !m_new)
        m_storage->timesChanged(this);
}

QVariant SchedulerEvent::customField(const QString& name) const {
    const int i = m_storage->customFieldIndex(name);
    if (i < 0)
        return {};
    return m_body->custom[std::size_t(i)];
}

void SchedulerEvent::setCustomField(const QString& name, const QVariant& value) {
    const int i = m_storage->customFieldIndex(name);
    if (i < 0)
        return;
    body().custom[std::size_t(i)] = value;
}

SchedulerEvent* SchedulerEvent::pattern() const {
    return m_patternLink;
}

OccurrenceCalculator SchedulerEvent::calculator() const {
    return OccurrenceCalculator(m_body->recurrence, m_times.start, m_times.finish, m_body->allDay);
}

RecurrenceValidStatus SchedulerEvent::validStatus() const {
    return calculator().validStatus();
}

void SchedulerEvent::beginEditing() {
    if (m_editing == 0 && !m_saved)
        m_saved = std::make_unique<Saved>(Saved{m_times, *m_body});
    ++m_editing;
}

void SchedulerEvent::endEditing() {
    if (m_editing > 0)
        --m_editing;
}

void SchedulerEvent::post() {
    m_editing = 0;
    if (m_source)
        return; // display copies are not stored
    if (m_new) {
        m_saved.reset();
        m_storage->postEvent(this);
        return;
    }
    bool accepted = true;
    if (m_storage->onEventModified)
        accepted = m_storage->onEventModified(*this);
    if (!accepted && m_saved) {
        m_times = m_saved->times;
        body() = m_saved->body;
    }
    m_saved.reset();
    m_storage->timesChanged(this);
    m_storage->changed();
}

void SchedulerEvent::cancel() {
    if (m_saved) {
        m_times = m_saved->times;
        body() = m_saved->body;
        timesChanged();
    }
    m_saved.reset();
    m_editing = 0;
}

} // namespace qv
