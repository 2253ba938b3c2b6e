#include "platform/scheduler/SchedulerEvent.h"

#include "platform/scheduler/SchedulerStorage.h"

namespace qv {

QVariant SchedulerEvent::customField(const QString& name) const {
    const int i = m_storage->customFieldIndex(name);
    if (i < 0)
        return {};
    return m_data.custom[std::size_t(i)];
}

void SchedulerEvent::setCustomField(const QString& name, const QVariant& value) {
    const int i = m_storage->customFieldIndex(name);
    if (i < 0)
        return;
    m_data.custom[std::size_t(i)] = value;
}

SchedulerEvent* SchedulerEvent::pattern() const {
    return m_patternLink;
}

OccurrenceCalculator SchedulerEvent::calculator() const {
    return OccurrenceCalculator(m_data.recurrence, m_data.start, m_data.finish, m_data.allDay);
}

RecurrenceValidStatus SchedulerEvent::validStatus() const {
    return calculator().validStatus();
}

void SchedulerEvent::beginEditing() {
    if (m_editing == 0 && !m_saved)
        m_saved = std::make_unique<Data>(m_data);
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
    if (!accepted && m_saved)
        m_data = *m_saved;
    m_saved.reset();
    m_storage->changed();
}

void SchedulerEvent::cancel() {
    if (m_saved)
        m_data = *m_saved;
    m_saved.reset();
    m_editing = 0;
}

} // namespace qv
