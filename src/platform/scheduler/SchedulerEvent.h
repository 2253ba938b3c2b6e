#pragma once

#include "platform/scheduler/Recurrence.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace qv {

class SchedulerStorage;

// Custom fields a storage can declare.
inline constexpr int kMaxCustomFields = 6;

// The custom field values of one event in one word: small integers, flags and one-character
// Latin-1 texts (the usual "Y"/"N", priorities, percentages) sit inline; once a value does not
// fit, the event's values move to an array of QVariants of their own.
class CustomValues {
public:
    CustomValues() = default;
    CustomValues(const CustomValues& other) { *this = other; }
    CustomValues& operator=(const CustomValues& other);
    ~CustomValues() { clear(); }
    QVariant get(int index) const;
    void set(int index, const QVariant& value);

private:
    enum Kind : quint64 { Invalid, Int, Bool, Text1 };
    static constexpr int kFieldBits = 10; // a kind in 2 bits, a value in 8
    static constexpr quint64 kFieldMask = (quint64(1) << kFieldBits) - 1;
    using Heap = std::array<QVariant, kMaxCustomFields>;
    bool isHeap() const { return m_word != 0 && !(m_word & 1); }
    Heap* heap() const { return reinterpret_cast<Heap*>(m_word); }
    quint64 field(int index) const { return (m_word >> (1 + index * kFieldBits)) & kFieldMask; }
    static QVariant decode(quint64 field);
    void clear();
    quint64 m_word = 0; // 0: nothing set; odd: kFieldBits a field from bit 1 on; else a Heap*
};

// A text kept small: one of Latin-1 characters takes a byte a character, in blocks shared by many
// texts; a block goes when its last text does. Long texts sit in a QString of their own.
class CompactText {
public:
    CompactText() = default;
    CompactText(const CompactText& other) { *this = other; }
    CompactText& operator=(const CompactText& other);
    ~CompactText() { drop(); }
    QString get() const;
    void set(const QString& text);
    // The same as set(QString::fromUtf8(utf8)), a null view giving a null text; a plain ASCII text
    // is taken as it stands, and one equal to the text held keeps it.
    void setUtf8(QByteArrayView utf8);
    // The characters where they are kept a byte each, as most are; a null view for a text kept
    // otherwise or none (get() has those).
    QLatin1StringView latin1() const;
    bool isNull() const { return m_value == 0; }

private:
    void drop();
    quintptr m_value = 0; // 0: null; odd: a QString*; else a length-prefixed text in a block
};

// A row ID kept small: a plain decimal number sits inline, any other text in a QString of its own.
class IdText {
public:
    IdText() = default;
    IdText(const IdText& other) { *this = other; }
    IdText& operator=(const IdText& other);
    ~IdText() { drop(); }
    QString get() const;
    void set(const QString& text);
    void set(qint64 number);
    bool equals(const QString& text) const;
    // get().toLongLong(ok) without building the text.
    qint64 toNumber(bool* ok) const;

private:
    // 0: no text; odd: a number shifted left by one; else a QString*.
    static constexpr qint64 kLargestInline = (qint64(1) << 61) - 1;
    bool isNumber() const { return m_value & 1; }
    qint64 number() const { return qint64(m_value >> 1); }
    const QString* text() const { return reinterpret_cast<const QString*>(m_value); }
    void drop();
    quintptr m_value = 0;
};

// Values that only a few events carry; the others read the defaults. Copies share the values
// until one of them changes them.
template <typename T> class SharedBox {
public:
    SharedBox() = default;
    SharedBox(const SharedBox& other) : m_shared(other.m_shared) { retain(); }
    SharedBox& operator=(const SharedBox& other) {
        if (m_shared != other.m_shared) {
            release();
            m_shared = other.m_shared;
            retain();
        }
        return *this;
    }
    ~SharedBox() { release(); }
    const T& get() const { return m_shared ? m_shared->value : defaults(); }
    T& edit() {
        if (!m_shared) {
            m_shared = new Shared;
        } else if (m_shared->refs.load(std::memory_order_acquire) > 1) {
            Shared* own = new Shared{m_shared->value};
            release();
            m_shared = own;
        }
        return m_shared->value;
    }

private:
    struct Shared {
        T value;
        std::atomic<int> refs{1};
    };
    static const T& defaults() {
        static const T value;
        return value;
    }
    void retain() {
        if (m_shared)
            m_shared->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() {
        if (m_shared && m_shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_shared;
        m_shared = nullptr;
    }
    Shared* m_shared = nullptr;
};

// One entry of the storage, or a display copy of one (see SchedulerStorage::getEvents).
// Dates are date serials. Changes are made between beginEditing() and endEditing() and reach the
// storage with post(); cancel() takes back what was changed since beginEditing().
class SchedulerEvent {
public:
    SchedulerEvent(const SchedulerEvent&) = delete;
    SchedulerEvent& operator=(const SchedulerEvent&) = delete;
    ~SchedulerEvent();

    int id() const;
    SchedulerStorage* storage() const;

    QString caption() const { return bodyRef().caption.get(); }
    void setCaption(const QString& caption) { body().caption.set(caption); }
    // setCaption(QString::fromUtf8(caption)), for a load that reads many: see CompactText::setUtf8.
    void setCaptionUtf8(QByteArrayView caption) { body().caption.setUtf8(caption); }
    // The caption without a copy for a writer of many: see CompactText::latin1.
    QLatin1StringView captionLatin1() const { return bodyRef().caption.latin1(); }
    double start() const { return m_times.start; }
    void setStart(double start) {
        m_times.start = start;
        timesChanged();
    }
    double finish() const { return m_times.finish; }
    void setFinish(double finish) {
        m_times.finish = finish;
        timesChanged();
    }
    double duration() const { return m_times.finish - m_times.start; }
    bool allDay() const { return bodyRef().allDay; }
    void setAllDay(bool allDay) { body().allDay = allDay; }
    int state() const { return bodyRef().state; }
    void setState(int state) { body().state = qint16(state); }
    EventType eventType() const { return m_times.type; }
    void setEventType(EventType type) {
        m_times.type = type;
        timesChanged();
    }
    bool isRecurring() const { return m_times.type != EventType::None; }
    RecurrenceInfo& recurrenceInfo() {
        timesChanged();
        return body().extras.edit().recurrence;
    }
    const RecurrenceInfo& recurrenceInfo() const { return bodyRef().extras.get().recurrence; }
    int recurrenceIndex() const { return m_times.recurrenceIndex; }
    void setRecurrenceIndex(int index) { m_times.recurrenceIndex = index; }
    // Storage ID of the series, for changed and deleted occurrences; 0 otherwise.
    int parentId() const;
    QString resourceId() const { return bodyRef().resourceId.get(); }
    void setResourceId(const QString& id) { body().resourceId.set(id); }
    void setResourceId(qint64 id) { body().resourceId.set(id); }
    // resourceId() == id without building the text, for loops over many events.
    bool hasResourceId(const QString& id) const { return bodyRef().resourceId.equals(id); }
    // resourceId().toLongLong(ok) without building the text.
    qint64 resourceNumber(bool* ok) const { return bodyRef().resourceId.toNumber(ok); }
    bool reminder() const { return bodyRef().extras.get().reminder; }
    void setReminder(bool on) { setExtra(&Extras::reminder, on); }
    double reminderDate() const { return bodyRef().extras.get().reminderDate; }
    void setReminderDate(double date) { setExtra(&Extras::reminderDate, date); }
    int reminderMinutesBeforeStart() const { return bodyRef().extras.get().reminderMinutes; }
    void setReminderMinutesBeforeStart(int minutes) { setExtra(&Extras::reminderMinutes, minutes); }

    // Custom fields are declared by the storage; unknown names read as invalid and are not set.
    QVariant customField(const QString& name) const;
    void setCustomField(const QString& name, const QVariant& value);
    // By the index SchedulerStorage::customFieldIndex gives, for loops over many events.
    QVariant customField(int index) const { return bodyRef().custom.get(index); }
    void setCustomField(int index, const QVariant& value) { body().custom.set(index, value); }
    // Every custom field at once, as another event's (or a set made for many) holds them.
    const CustomValues& customValues() const { return bodyRef().custom; }
    void setCustomValues(const CustomValues& values) { body().custom = values; }

    // Display copies: the stored event behind the copy (the series for an occurrence) and the series.
    SchedulerEvent* source() const { return isDisplayCopy() ? copied() : const_cast<SchedulerEvent*>(this); }
    SchedulerEvent* pattern() const;
    bool isDisplayCopy() const { return (m_copyOf & ~kFlags) != 0; }
    bool isNew() const { return !isDisplayCopy() && stored().isNew; }

    // The changed and deleted occurrences of a series; a display copy has none of its own.
    std::span<SchedulerEvent* const> exceptions() const;
    bool hasExceptions() const { return !exceptions().empty(); }
    // The series' changed or deleted occurrence at the index (the first, should a file hold two).
    SchedulerEvent* exceptionAt(int recurrenceIndex) const;
    RecurrenceValidStatus validStatus() const;
    OccurrenceCalculator calculator() const;

    void beginEditing();
    void endEditing();
    bool isEditing() const;
    // Hands the change to the storage: a new event joins it, a stored one tells the storage it changed.
    void post();
    // Takes back the changes since beginEditing() and ends the editing.
    void cancel();

private:
    friend class SchedulerStorage;
    // What an occurrence has of its own; a display copy carries only this.
    struct Times {
        double start = 0;
        double finish = 0;
        EventType type = EventType::None;
        int recurrenceIndex = -1;
    };
    // What series and events with a reminder have; the rest share the defaults.
    struct Extras {
        RecurrenceInfo recurrence;
        double reminderDate = 0;
        int reminderMinutes = 15;
        bool reminder = false;
    };
    // What an occurrence shares with its series. A display copy reads its source's until a setter
    // gives it a copy of its own.
    struct Body {
        CompactText caption;
        SharedBox<Extras> extras;
        IdText resourceId;
        CustomValues custom;
        qint16 state = 0; // a handful of values
        bool allDay = false;
    };
    struct Saved {
        Times times;
        Body body;
        int depth = 0; // of beginEditing() calls not yet ended
    };
    // A series' changed and deleted occurrences, and its own series should it be one of them: one
    // allocation, the occurrences after the head, since most series have a few or none.
    struct Family {
        SchedulerEvent* pattern;
        quint32 size;
        quint32 capacity;
        SchedulerEvent** exceptions() { return reinterpret_cast<SchedulerEvent**>(this + 1); }
    };
    // What only a stored event has; display copies read their source's. Its ID and its place in
    // the storage's order follow from its slot.
    struct Stored {
        int indexSlot : 29 = -1; // place in the storage's time index
        unsigned inSeriesIndex : 1 = 0;
        unsigned isNew : 1 = 1;
        unsigned inRecent : 1 = 0; // changed since the index was built
    };
    // A stored event's series link: the series, or a Family* with the low bit set.
    Family* family() const { return m_link & 1 ? reinterpret_cast<Family*>(m_link & ~quintptr(1)) : nullptr; }
    // The series of a changed or deleted occurrence.
    SchedulerEvent* patternLink() const {
        return m_link & 1 ? family()->pattern : reinterpret_cast<SchedulerEvent*>(m_link);
    }
    void setPatternLink(SchedulerEvent* pattern) {
        if (Family* f = family())
            f->pattern = pattern;
        else
            m_link = quintptr(pattern);
    }
    void addException(SchedulerEvent* exception);
    void removeException(SchedulerEvent* exception);
    // A stored event lives in one of the storage's slots beside what only it has and its body.
    struct Slot;
    // A stored event, in its slot.
    SchedulerEvent() : m_link(0) {}
    // A display copy of source with its own times; pattern is source for an occurrence of it, else
    // source's series.
    SchedulerEvent(SchedulerEvent* source, const Times& times, SchedulerEvent* pattern)
        : m_body(&source->bodyRef()), m_times(times),
          m_copyOf(quintptr(source) | (pattern == source && source ? kOccurrenceOfSource : 0)) {}
    Stored& stored() const;
    const Body& bodyRef() const;
    Body& body();
    template <typename V> void setExtra(V Extras::*field, V value) {
        Body& b = body();
        if (!(b.extras.get().*field == value))
            b.extras.edit().*field = value;
    }
    void timesChanged();
    // What was there at beginEditing(); kept aside, since few events are ever edited.
    Saved* saved() const;
    Saved& keepSaved();
    void dropSaved();
    // A display copy's stored event, and flags in the pointer's low bits.
    static constexpr quintptr kOccurrenceOfSource = 1;
    static constexpr quintptr kOwnsBody = 2; // once a setter ran
    static constexpr quintptr kSaved = 4;
    static constexpr quintptr kFlags = kOccurrenceOfSource | kOwnsBody | kSaved;
    SchedulerEvent* copied() const { return reinterpret_cast<SchedulerEvent*>(m_copyOf & ~kFlags); }

    union {
        const Body* m_body; // a display copy's
        quintptr m_link;    // a stored event's (see family()), whose body is in its slot
    };
    Times m_times;
    quintptr m_copyOf = 0;
};

struct SchedulerEvent::Slot {
    SchedulerEvent event; // first: the slot's address is the event's
    // What follows shares the body's last word.
    [[no_unique_address]] Body body;
    Stored stored;
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() {
        if (Family* f = event.family())
            std::free(f);
    }
};

inline SchedulerEvent::Stored& SchedulerEvent::stored() const {
    return reinterpret_cast<Slot*>(source())->stored;
}

inline const SchedulerEvent::Body& SchedulerEvent::bodyRef() const {
    return isDisplayCopy() ? *m_body : reinterpret_cast<const Slot*>(this)->body;
}

} // namespace qv
