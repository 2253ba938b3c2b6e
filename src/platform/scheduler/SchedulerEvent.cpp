#include "platform/scheduler/SchedulerEvent.h"

#include "platform/scheduler/SchedulerStorage.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace qv {

namespace {
// The saved values of the events being edited, by event.
std::mutex savedMutex;
std::unordered_map<const void*, void*>& savedTable() {
    static auto* table = new std::unordered_map<const void*, void*>; // events may outlive statics
    return *table;
}
} // namespace

SchedulerEvent::~SchedulerEvent() {
    // A large calendar holds many of them, and display copies come by the hundred thousand.
    static_assert(sizeof(void*) != 8 || (sizeof(SchedulerEvent) <= 40 && sizeof(Slot) <= 144));
    dropSaved();
    if (m_copyOf & kOwnsBody)
        delete m_body;
}

SchedulerEvent::Saved* SchedulerEvent::saved() const {
    if (!(m_copyOf & kSaved))
        return nullptr;
    std::lock_guard lock(savedMutex);
    return static_cast<Saved*>(savedTable().at(this));
}

SchedulerEvent::Saved& SchedulerEvent::keepSaved() {
    auto* saved = new Saved{m_times, bodyRef()};
    {
        std::lock_guard lock(savedMutex);
        savedTable()[this] = saved;
    }
    m_copyOf |= kSaved;
    return *saved;
}

void SchedulerEvent::dropSaved() {
    if (!(m_copyOf & kSaved))
        return;
    Saved* saved;
    {
        std::lock_guard lock(savedMutex);
        auto it = savedTable().find(this);
        saved = static_cast<Saved*>(it->second);
        savedTable().erase(it);
    }
    m_copyOf &= ~kSaved;
    delete saved;
}

bool SchedulerEvent::isEditing() const {
    const Saved* s = saved();
    return s && s->depth > 0;
}

SchedulerEvent::Body& SchedulerEvent::body() {
    if (!isDisplayCopy())
        return reinterpret_cast<Slot*>(this)->body;
    if (!(m_copyOf & kOwnsBody)) {
        m_body = new Body(*m_body);
        m_copyOf |= kOwnsBody;
    }
    return *const_cast<Body*>(m_body);
}

void SchedulerEvent::timesChanged() {
    if (!isDisplayCopy() && !stored().isNew)
        m_storage->timesChanged(this);
}

const std::vector<SchedulerEvent*>& SchedulerEvent::exceptions() const {
    static const std::vector<SchedulerEvent*> none;
    if (isDisplayCopy())
        return none;
    const auto& list = stored().exceptions;
    return list ? *list : none;
}

QVariant SchedulerEvent::customField(const QString& name) const {
    const int i = storage()->customFieldIndex(name);
    if (i < 0)
        return {};
    return bodyRef().custom.get(i);
}

void SchedulerEvent::setCustomField(const QString& name, const QVariant& value) {
    const int i = storage()->customFieldIndex(name);
    if (i < 0)
        return;
    body().custom.set(i, value);
}

SchedulerEvent* SchedulerEvent::pattern() const {
    if (m_copyOf & kOccurrenceOfSource)
        return copied();
    return stored().patternLink;
}

OccurrenceCalculator SchedulerEvent::calculator() const {
    return OccurrenceCalculator(recurrenceInfo(), m_times.start, m_times.finish, bodyRef().allDay);
}

RecurrenceValidStatus SchedulerEvent::validStatus() const {
    return calculator().validStatus();
}

void SchedulerEvent::beginEditing() {
    Saved* s = saved();
    if (!s)
        s = &keepSaved();
    ++s->depth;
}

void SchedulerEvent::endEditing() {
    Saved* s = saved();
    if (s && s->depth > 0)
        --s->depth;
}

void SchedulerEvent::post() {
    if (Saved* s = saved())
        s->depth = 0;
    if (isDisplayCopy())
        return; // display copies are not stored
    SchedulerStorage* storage = m_storage;
    if (stored().isNew) {
        dropSaved();
        storage->postEvent(this);
        return;
    }
    bool accepted = true;
    if (storage->onEventModified)
        accepted = storage->onEventModified(*this);
    if (Saved* s = saved(); !accepted && s) {
        m_times = s->times;
        body() = s->body;
    }
    dropSaved();
    storage->timesChanged(this);
    storage->changed();
}

void SchedulerEvent::cancel() {
    if (Saved* s = saved()) {
        m_times = s->times;
        body() = s->body;
        timesChanged();
    }
    dropSaved();
}

void IdText::drop() {
    if (m_value && !isNumber())
        delete text();
    m_value = 0;
}

IdText& IdText::operator=(const IdText& other) {
    if (this == &other)
        return *this;
    const quintptr value = other.m_value && !other.isNumber() ? quintptr(new QString(*other.text())) : other.m_value;
    drop();
    m_value = value;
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
    if (!m_value)
        return {};
    return isNumber() ? QString::number(number()) : *text();
}

void IdText::set(const QString& text) {
    drop();
    const qint64 n = plainNumber(text);
    if (n >= 0)
        m_value = (quintptr(n) << 1) | 1;
    else if (!text.isNull())
        m_value = quintptr(new QString(text));
}

void IdText::set(qint64 number) {
    drop();
    if (number >= 0 && number <= kLargestInline)
        m_value = (quintptr(number) << 1) | 1;
    else
        m_value = quintptr(new QString(QString::number(number)));
}

qint64 IdText::toNumber(bool* ok) const {
    if (isNumber()) {
        *ok = true;
        return number();
    }
    if (!m_value) {
        *ok = false;
        return 0;
    }
    return text()->toLongLong(ok);
}

bool IdText::equals(const QString& other) const {
    if (!m_value)
        return other.isEmpty();
    if (!isNumber())
        return *text() == other;
    char16_t digits[20];
    int n = 20;
    qint64 v = number();
    do {
        digits[--n] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    return QStringView(digits + n, 20 - n) == QStringView(other);
}

CustomValues& CustomValues::operator=(const CustomValues& other) {
    if (this == &other)
        return *this;
    clear();
    m_kinds = other.m_kinds;
    m_value = other.m_value;
    for (int i = 0; i < kMaxCustomFields; ++i) {
        if (kind(i) == Other) {
            if (!m_other)
                m_other = new QVariant*[kMaxCustomFields]();
            m_other[i] = new QVariant(*other.m_other[i]);
        }
    }
    return *this;
}

void CustomValues::drop(int index) {
    if (kind(index) == Other) {
        delete m_other[index];
        m_other[index] = nullptr;
    }
    setKind(index, Invalid);
}

void CustomValues::clear() {
    for (int i = 0; i < kMaxCustomFields; ++i)
        drop(i);
    delete[] m_other;
    m_other = nullptr;
}

QVariant CustomValues::get(int index) const {
    const quint16 v = m_value[std::size_t(index)];
    switch (kind(index)) {
    case Int:
        return QVariant(int(qint16(v)));
    case Bool:
        return QVariant(v != 0);
    case Text1: {
        const QChar c(v);
        return QVariant(QString(&c, 1));
    }
    case Other:
        return *m_other[index];
    case Invalid:
        break;
    }
    return {};
}

void CustomValues::set(int index, const QVariant& value) {
    drop(index);
    quint16& v = m_value[std::size_t(index)];
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return;
    case QMetaType::Int: {
        const int n = value.toInt();
        if (n == qint16(n)) {
            setKind(index, Int);
            v = quint16(qint16(n));
            return;
        }
        break;
    }
    case QMetaType::Bool:
        setKind(index, Bool);
        v = value.toBool() ? 1 : 0;
        return;
    case QMetaType::QString: {
        const QString text = value.toString();
        // Empty texts keep their null or empty kind through a QVariant of their own.
        if (text.size() == 1) {
            setKind(index, Text1);
            v = text.at(0).unicode();
            return;
        }
        break;
    }
    default:
        break;
    }
    if (!m_other)
        m_other = new QVariant*[kMaxCustomFields]();
    setKind(index, Other);
    m_other[index] = new QVariant(value);
}

} // namespace qv
