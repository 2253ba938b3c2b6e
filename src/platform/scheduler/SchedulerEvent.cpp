#include "platform/scheduler/SchedulerEvent.h"

#include "platform/scheduler/SchedulerStorage.h"

#include <algorithm>

namespace qv {

SchedulerEvent::~SchedulerEvent() {
    if (m_ownsBody)
        delete m_body;
}

SchedulerEvent::Body& SchedulerEvent::body() {
    if (m_source && !m_ownsBody) {
        m_body = new Body(*m_body);
        m_ownsBody = true;
    }
    return *const_cast<Body*>(m_body);
}

void SchedulerEvent::timesChanged() {
    if (!m_source && !stored().isNew)
        stored().storage->timesChanged(this);
}

const std::vector<SchedulerEvent*>& SchedulerEvent::exceptions() const {
    static const std::vector<SchedulerEvent*> none;
    if (m_source)
        return none;
    const auto& list = stored().exceptions;
    return list ? *list : none;
}

QVariant SchedulerEvent::customField(const QString& name) const {
    const int i = storage()->customFieldIndex(name);
    if (i < 0)
        return {};
    return m_body->custom.get(i);
}

void SchedulerEvent::setCustomField(const QString& name, const QVariant& value) {
    const int i = storage()->customFieldIndex(name);
    if (i < 0)
        return;
    body().custom.set(i, value);
}

SchedulerEvent* SchedulerEvent::pattern() const {
    return m_patternLink;
}

OccurrenceCalculator SchedulerEvent::calculator() const {
    return OccurrenceCalculator(recurrenceInfo(), m_times.start, m_times.finish, m_body->allDay);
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
    SchedulerStorage* storage = stored().storage;
    if (stored().isNew) {
        m_saved.reset();
        storage->postEvent(this);
        return;
    }
    bool accepted = true;
    if (storage->onEventModified)
        accepted = storage->onEventModified(*this);
    if (!accepted && m_saved) {
        m_times = m_saved->times;
        body() = m_saved->body;
    }
    m_saved.reset();
    storage->timesChanged(this);
    storage->changed();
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

const RecurrenceInfo& RecurrenceBox::defaults() {
    static const RecurrenceInfo info;
    return info;
}

IdText& IdText::operator=(const IdText& other) {
    if (this == &other)
        return *this;
    m_number = other.m_number;
    QString* text = other.m_text ? new QString(*other.m_text) : nullptr;
    delete m_text;
    m_text = text;
    return *this;
}

namespace {
// A decimal number without sign or leading zeros that fits 18 digits: its text comes back exactly.
qint64 plainNumber(QStringView text) {
    const qsizetype n = text.size();
    if (n == 0 || n > 18 || (n > 1 && text[0] == u'0'))
        return -1;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
} // namespace

QString IdText::get() const {
    if (m_text)
        return *m_text;
    return m_number >= 0 ? QString::number(m_number) : QString();
}

void IdText::set(const QString& text) {
    delete m_text;
    m_text = nullptr;
    m_number = plainNumber(text);
    if (m_number < 0 && !text.isNull())
        m_text = new QString(text);
}

void IdText::set(qint64 number) {
    delete m_text;
    m_text = nullptr;
    m_number = number;
    if (number < 0) {
        m_text = new QString(QString::number(number));
        m_number = -1;
    }
}

bool IdText::equals(const QString& text) const {
    if (m_text)
        return *m_text == text;
    if (m_number < 0)
        return text.isEmpty();
    char16_t digits[20];
    int n = 20;
    qint64 v = m_number;
    do {
        digits[--n] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    return QStringView(digits + n, 20 - n) == QStringView(text);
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
