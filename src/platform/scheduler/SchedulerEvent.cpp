#include "platform/scheduler/SchedulerEvent.h"

#include "platform/scheduler/SchedulerStorage.h"

#include <algorithm>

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
    return m_body->custom.get(i);
}

void SchedulerEvent::setCustomField(const QString& name, const QVariant& value) {
    const int i = m_storage->customFieldIndex(name);
    if (i < 0)
        return;
    body().custom.set(i, value);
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

CustomValues& CustomValues::operator=(const CustomValues& other) {
    if (this == &other)
        return *this;
    clear();
    m_kind = other.m_kind;
    m_length = other.m_length;
    m_value = other.m_value;
    for (int i = 0; i < kMaxCustomFields; ++i)
        if (m_kind[std::size_t(i)] == Other)
            m_value[std::size_t(i)].other = new QVariant(*other.m_value[std::size_t(i)].other);
    return *this;
}

void CustomValues::drop(int index) {
    const std::size_t i = std::size_t(index);
    if (m_kind[i] == Other)
        delete m_value[i].other;
    m_kind[i] = Invalid;
}

void CustomValues::clear() {
    for (int i = 0; i < kMaxCustomFields; ++i)
        drop(i);
}

QVariant CustomValues::get(int index) const {
    const std::size_t i = std::size_t(index);
    const Value& v = m_value[i];
    switch (m_kind[i]) {
    case Int:
        return QVariant(int(v.number));
    case Bool:
        return QVariant(v.number != 0);
    case Text:
        return QVariant(QString(reinterpret_cast<const QChar*>(v.text), m_length[i]));
    case Other:
        return *v.other;
    case Invalid:
        break;
    }
    return {};
}

void CustomValues::set(int index, const QVariant& value) {
    drop(index);
    const std::size_t i = std::size_t(index);
    Value& v = m_value[i];
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return;
    case QMetaType::Int:
        m_kind[i] = Int;
        v.number = value.toInt();
        return;
    case QMetaType::Bool:
        m_kind[i] = Bool;
        v.number = value.toBool() ? 1 : 0;
        return;
    case QMetaType::QString: {
        const QString text = value.toString();
        if (!text.isEmpty() && text.size() <= kInlineText) {
            m_kind[i] = Text;
            m_length[i] = quint8(text.size());
            std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), v.text);
            return;
        }
        break;
    }
    default:
        break;
    }
    m_kind[i] = Other;
    v.other = new QVariant(value);
}

} // namespace qv
