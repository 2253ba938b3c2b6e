/*
 * Implements a calendar event's editing cycle and the one-word value types its body is packed
 * from. An event is either stored in a storage slot or a display copy that points at one; reads
 * use bodyRef(), while writes use body(), which gives a display copy its own body on first write.
 * beginEditing() snapshots the event into a mutex-guarded table keyed by address, cancel() copies
 * the snapshot back, and post() tells the storage. The value types use the low bit of their word
 * to tell kinds apart. Short captions sit in reference-counted blocks filled by one writer per
 * thread.
 */
#include "platform/scheduler/SchedulerEvent.h"

#include "platform/scheduler/SchedulerStorage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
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
    static_assert(sizeof(void*) != 8 || (sizeof(SchedulerEvent) <= 40 && sizeof(Slot) <= 80));
    // The table is keyed by address, so the entry must go before another event can occupy this
    // memory.
    dropSaved();
    // body() sets this flag on display copies only, so for a stored event the union is not read as
    // m_body here.
    if (m_copyOf & kOwnsBody)
        delete m_body;
}

// The flag spares events without a snapshot the lock. The mutex guards the table, not the snapshot
// it points to, which is used after the lock is released.
SchedulerEvent::Saved* SchedulerEvent::saved() const {
    if (!(m_copyOf & kSaved))
        return nullptr;
    std::lock_guard lock(savedMutex);
    return static_cast<Saved*>(savedTable().at(this));
}

// Call only when saved() is null: a second snapshot would overwrite the table's only pointer to
// the first.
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

// A snapshot outlives the last endEditing(), so its presence alone does not mean editing; the
// depth decides.
bool SchedulerEvent::isEditing() const {
    const Saved* s = saved();
    return s && s->depth > 0;
}

SchedulerEvent::Body& SchedulerEvent::body() {
    if (!isDisplayCopy())
        return reinterpret_cast<Slot*>(this)->body;
    if (!(m_copyOf & kOwnsBody)) {
        // Copy on first write keeps the source's body unchanged; later calls find kOwnsBody set
        // and reuse the copy.
        m_body = new Body(*m_body);
        m_copyOf |= kOwnsBody;
    }
    return *const_cast<Body*>(m_body);
}

SchedulerStorage* SchedulerEvent::storage() const {
    return SchedulerStorage::storageOf(source());
}

int SchedulerEvent::id() const {
    const SchedulerEvent* s = source();
    return SchedulerStorage::storageOf(s)->idOf(s);
}

int SchedulerEvent::parentId() const {
    const SchedulerEvent* s = source();
    if (const SchedulerEvent* p = s->patternLink())
        return p->id();
    return storage()->orphanParent(s);
}

// The storage is told only about stored events that have been posted; new events and display
// copies change silently.
void SchedulerEvent::timesChanged() {
    if (!isDisplayCopy() && !stored().isNew)
        storage()->timesChanged(this);
}

// A display copy keeps m_body where a stored event keeps m_link, so family() must not be called on
// one. The span points into the family block: adding or removing an exception invalidates it.
std::span<SchedulerEvent* const> SchedulerEvent::exceptions() const {
    Family* f = isDisplayCopy() ? nullptr : family();
    return f ? std::span<SchedulerEvent* const>(f->exceptions(), f->size) : std::span<SchedulerEvent* const>();
}

SchedulerEvent* SchedulerEvent::exceptionAt(int recurrenceIndex) const {
    for (SchedulerEvent* x : exceptions())
        if (x->recurrenceIndex() == recurrenceIndex)
            return x;
    return nullptr;
}

void SchedulerEvent::addException(SchedulerEvent* exception) {
    Family* f = family();
    if (!f || f->size == f->capacity) {
        // 1, 3, 7, ... occurrences: the head and they fill what malloc hands out.
        const quint32 capacity = f ? f->capacity * 2 + 1 : 1;
        // With a null f this acts as malloc. The result is checked before anything is assigned, so
        // a failed growth leaves the old block and link intact.
        void* memory = std::realloc(f, sizeof(Family) + capacity * sizeof(SchedulerEvent*));
        if (!memory)
            throw std::bad_alloc();
        // The first block takes over the plain series pointer from m_link before the tagged block
        // address replaces it.
        if (!f)
            new (memory) Family{reinterpret_cast<SchedulerEvent*>(m_link), 0, 0};
        f = static_cast<Family*>(memory);
        f->capacity = capacity;
        // Set after each growth, since realloc may have moved the block; the low bit marks it as a
        // Family.
        m_link = quintptr(f) | 1;
    }
    f->exceptions()[f->size++] = exception;
}

// Keeps the order of the others. The block stays even when empty, because it also holds the
// event's own series link.
void SchedulerEvent::removeException(SchedulerEvent* exception) {
    Family* f = family();
    if (!f)
        return;
    SchedulerEvent** first = f->exceptions();
    f->size = quint32(std::remove(first, first + f->size, exception) - first);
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

// For an occurrence the source is itself the series; otherwise the source's link is used, which is
// null for an event outside a series.
SchedulerEvent* SchedulerEvent::pattern() const {
    if (m_copyOf & kOccurrenceOfSource)
        return copied();
    return source()->patternLink();
}

// Being const, this picks the const recurrenceInfo(), which neither notifies the storage nor
// unshares the extras.
OccurrenceCalculator SchedulerEvent::calculator() const {
    return OccurrenceCalculator(recurrenceInfo(), m_times.start, m_times.finish, bodyRef().allDay);
}

RecurrenceValidStatus SchedulerEvent::validStatus() const {
    return calculator().validStatus();
}

void SchedulerEvent::beginEditing() {
    Saved* s = saved();
    // Nested calls, and calls after an ended but unposted edit, keep the first snapshot, so
    // cancel() goes back to the earliest state.
    if (!s)
        s = &keepSaved();
    ++s->depth;
}

// Surplus calls are ignored, so the depth does not go below zero.
void SchedulerEvent::endEditing() {
    Saved* s = saved();
    if (s && s->depth > 0)
        --s->depth;
}

void SchedulerEvent::post() {
    // Cleared first, so isEditing() is already false when the storage or its handler sees the
    // event. A display copy keeps its snapshot and can still be cancelled.
    if (Saved* s = saved())
        s->depth = 0;
    if (isDisplayCopy())
        return; // display copies are not stored
    SchedulerStorage* storage = this->storage();
    // A new event goes to postEvent() without calling onEventModified from here, and nothing
    // touches it after that call.
    if (stored().isNew) {
        dropSaved();
        storage->postEvent(this);
        return;
    }
    bool accepted = true;
    if (storage->onEventModified)
        accepted = storage->onEventModified(*this);
    // Looked up again because the handler receives this event and may have ended the snapshot
    // itself.
    if (Saved* s = saved(); !accepted && s) {
        m_times = s->times;
        body() = s->body;
    }
    dropSaved();
    // Needed after a refusal too: the restore above writes m_times directly, bypassing the setters
    // that notify the storage.
    storage->timesChanged(this);
    storage->changed();
}

void SchedulerEvent::cancel() {
    if (Saved* s = saved()) {
        m_times = s->times;
        body() = s->body;
        // The times were restored without their setters, so the storage has to be told here.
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
    // The text is cloned before drop(), so a failed allocation leaves the old value in place.
    const quintptr value = other.m_value && !other.isNumber() ? quintptr(new QString(*other.text())) : other.m_value;
    drop();
    m_value = value;
    return *this;
}

namespace {
// A decimal number without sign or leading zeros that fits 18 digits: its text comes back exactly.
qint64 plainNumber(QStringView text) {
    const qsizetype n = text.size();
    // "007" would come back as "7", so it stays text, while "0" passes. Eighteen digits stay below
    // kLargestInline, so the caller needs no range check.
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
    // "42" becomes 85, that is 42 shifted left by one with the low bit set. An empty but non-null
    // text gets a QString, so get() can tell it from null.
    if (n >= 0)
        m_value = (quintptr(n) << 1) | 1;
    else if (!text.isNull())
        m_value = quintptr(new QString(text));
}

void IdText::set(qint64 number) {
    drop();
    // number() shifts an unsigned word back and would lose a sign, so negative and very large
    // numbers are kept as text.
    if (number >= 0 && number <= kLargestInline)
        m_value = (quintptr(number) << 1) | 1;
    else
        m_value = quintptr(new QString(QString::number(number)));
}

// ok must point to a bool, as each path writes through it.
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
    // An unset ID equals both a null and an empty text.
    if (!m_value)
        return other.isEmpty();
    if (!isNumber())
        return *text() == other;
    char16_t digits[20];
    int n = 20;
    qint64 v = number();
    // Digits fill the buffer from its end: 105 leaves n at 17 and three characters to compare. The
    // body runs once even for 0, giving "0".
    do {
        digits[--n] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    return QStringView(digits + n, 20 - n) == QStringView(other);
}

CustomValues& CustomValues::operator=(const CustomValues& other) {
    if (this == &other)
        return *this;
    // Leaves m_word at 0, so if copying the array throws, no freed pointer remains.
    clear();
    m_word = other.isHeap() ? quint64(quintptr(new Heap(*other.heap()))) : other.m_word;
    return *this;
}

void CustomValues::clear() {
    if (isHeap())
        delete heap();
    m_word = 0;
}

QVariant CustomValues::decode(quint64 field) {
    const quint64 v = field >> 2;
    switch (Kind(field & 3)) {
    case Int:
        // The cast through qint8 restores the sign: -3 is stored as 253 and reads back as -3.
        return QVariant(int(qint8(quint8(v))));
    case Bool:
        return QVariant(v != 0);
    case Text1: {
        const QChar c{char16_t(v)};
        return QVariant(QString(&c, 1));
    }
    case Invalid:
        break;
    }
    return {};
}

// The index must lie between 0 and kMaxCustomFields - 1; neither form checks it.
QVariant CustomValues::get(int index) const {
    if (isHeap())
        return (*heap())[std::size_t(index)];
    return decode(field(index));
}

void CustomValues::set(int index, const QVariant& value) {
    // Once moved to the array, the values stay there even if later ones would fit inline.
    if (isHeap()) {
        (*heap())[std::size_t(index)] = value.isValid() ? value : QVariant();
        return;
    }
    quint64 f = Invalid;
    bool fits = true;
    switch (value.typeId()) {
    // An invalid value fits inline and so clears the field.
    case QMetaType::UnknownType:
        break;
    case QMetaType::Int: {
        const int n = value.toInt();
        // -128 to 127 fit; 200 would turn into -56, so it moves the values to the array.
        fits = n == qint8(n);
        f = Int | (quint64(quint8(qint8(n))) << 2);
        break;
    }
    case QMetaType::Bool:
        f = Bool | (quint64(value.toBool() ? 1 : 0) << 2);
        break;
    case QMetaType::QString: {
        // Empty texts keep their null or empty kind through a QVariant of their own.
        const QString text = value.toString();
        fits = text.size() == 1 && text.at(0).unicode() < 256;
        if (fits)
            f = Text1 | (quint64(text.at(0).unicode()) << 2);
        break;
    }
    default:
        fits = false;
        break;
    }
    if (fits) {
        const int shift = 1 + index * kFieldBits;
        // Setting bit 0 keeps the word odd and so distinct from a pointer. Storing 5 at index 0
        // gives field 21 (kind 1, value 5 shifted by two) and, from zero, the word 43.
        m_word = ((m_word | 1) & ~(kFieldMask << shift)) | (f << shift);
        return;
    }
    auto* values = new Heap;
    for (int i = 0; i < kMaxCustomFields; ++i)
        (*values)[std::size_t(i)] = decode(field(i));
    (*values)[std::size_t(index)] = value;
    // Replaced last, because field() reads the inline values from the old word during the loop.
    m_word = quint64(quintptr(values));
}

namespace {

// Texts are written into blocks of this size and alignment: a text finds its block's count of
// texts from its own address.
constexpr std::size_t kTextBlock = 64 * 1024;
// Longer texts get a QString of their own.
constexpr qsizetype kLongestInBlock = 1024;
constexpr quint16 kWide = 0x8000; // in a text's length: UTF-16 characters, else Latin-1

struct TextBlockHead {
    std::atomic<int> refs;
};

// Clearing the low 16 bits finds the head: a text at 0x51234 lies in the block at 0x50000.
TextBlockHead* blockOf(quintptr text) {
    return reinterpret_cast<TextBlockHead*>(text & ~quintptr(kTextBlock - 1));
}

void releaseBlock(TextBlockHead* block) {
    // The thread that takes the last count frees the block; acquire-release ordering makes the
    // other threads' earlier use of it visible first.
    if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~TextBlockHead();
        std::free(block);
    }
}

// The block texts are being written into, one a thread; it holds a count of its own.
struct TextWriter {
    TextBlockHead* block = nullptr;
    std::size_t used = 0;
    ~TextWriter() {
        if (block)
            releaseBlock(block);
    }
    std::byte* reserve(std::size_t bytes) {
        if (!block || used + bytes > kTextBlock) {
            // Allocated before the old block is released, so a failure leaves the writer usable.
            // The old block lives on while texts hold counts.
            void* memory = std::aligned_alloc(kTextBlock, kTextBlock);
            if (!memory)
                throw std::bad_alloc();
            if (block)
                releaseBlock(block);
            block = new (memory) TextBlockHead{{1}};
            used = sizeof(TextBlockHead);
        }
        std::byte* at = reinterpret_cast<std::byte*>(block) + used;
        // CompactText uses the low address bit as its QString mark, so 7 bytes advance by 8.
        used += (bytes + 1) & ~std::size_t(1); // texts start at even addresses
        // This count belongs to the returned text, whose owner must release it.
        block->refs.fetch_add(1, std::memory_order_relaxed);
        return at;
    }
};

// One writer per thread needs no lock, but a text may be dropped on another thread, hence the
// atomic counts.
thread_local TextWriter textWriter;

// The texts last written on a thread: one met again shares their bytes, as a calendar's titles
// repeat. Each holds a count on its block.
struct RecentTexts {
    static constexpr std::size_t kKept = 8;
    std::array<quintptr, kKept> texts{};
    std::array<quint32, kKept> hashes{};
    std::size_t next = 0;
    ~RecentTexts() {
        for (quintptr t : texts) {
            if (t)
                releaseBlock(blockOf(t));
        }
    }
    // A kept text of this hash and head whose characters same(at them) takes; 0 when none is.
    template <typename Same> quintptr findBy(quint32 hash, quint16 head, Same&& same) const {
        for (std::size_t i = 0; i < kKept; ++i) {
            if (!texts[i] || hashes[i] != hash)
                continue;
            const auto* at = reinterpret_cast<const std::byte*>(texts[i]);
            quint16 h;
            std::memcpy(&h, at, sizeof h);
            // The head is compared first: equal length and width guarantee that same() reads
            // within the kept text.
            if (h == head && same(at + sizeof h))
                return texts[i];
        }
        return 0;
    }
    quintptr find(quint32 hash, quint16 head, const char16_t* chars) const {
        const std::size_t n = head & ~kWide;
        return findBy(hash, head, [&](const std::byte* at) {
            if (head & kWide)
                return std::memcmp(at, chars, n * sizeof(char16_t)) == 0;
            const auto* bytes = reinterpret_cast<const unsigned char*>(at);
            return std::equal(chars, chars + n, bytes, [](char16_t c, unsigned char b) { return c == b; });
        });
    }
    // The same for a Latin-1 text given as its bytes.
    quintptr findLatin1(quint32 hash, quint16 head, const char* bytes) const {
        return findBy(hash, head, [&](const std::byte* at) { return std::memcmp(at, bytes, head) == 0; });
    }
    void add(quint32 hash, quintptr text) {
        blockOf(text)->refs.fetch_add(1, std::memory_order_relaxed);
        if (texts[next])
            releaseBlock(blockOf(texts[next]));
        texts[next] = text;
        hashes[next] = hash;
        // The ninth text added replaces the first, however often that one was found.
        next = (next + 1) % kKept;
    }
};

thread_local RecentTexts recentTexts;

} // namespace

void CompactText::drop() {
    if (m_value & 1)
        delete reinterpret_cast<QString*>(m_value & ~quintptr(1));
    else if (m_value)
        releaseBlock(blockOf(m_value));
    m_value = 0;
}

CompactText& CompactText::operator=(const CompactText& other) {
    if (this == &other)
        return *this;
    // The other text holds its own count, so a block both share survives this.
    drop();
    if (other.m_value & 1) {
        m_value = quintptr(new QString(*reinterpret_cast<const QString*>(other.m_value & ~quintptr(1)))) | 1;
    } else if (other.m_value) {
        blockOf(other.m_value)->refs.fetch_add(1, std::memory_order_relaxed);
        m_value = other.m_value;
    }
    return *this;
}

QString CompactText::get() const {
    if (!m_value)
        return {};
    if (m_value & 1)
        return *reinterpret_cast<const QString*>(m_value & ~quintptr(1));
    const auto* at = reinterpret_cast<const std::byte*>(m_value);
    quint16 head;
    std::memcpy(&head, at, sizeof head);
    const qsizetype n = head & ~kWide;
    // A stored empty text comes back empty but not null, unlike an unset one.
    if (n == 0)
        return QStringLiteral("");
    if (head & kWide) {
        QString text(n, Qt::Uninitialized);
        std::memcpy(text.data(), at + sizeof head, std::size_t(n) * sizeof(char16_t));
        return text;
    }
    return QString::fromLatin1(reinterpret_cast<const char*>(at + sizeof head), n);
}

// The view points into the block, so it is valid only while this text is neither changed nor
// destroyed.
QLatin1StringView CompactText::latin1() const {
    if (!m_value || (m_value & 1))
        return {};
    const auto* at = reinterpret_cast<const char*>(m_value);
    quint16 head;
    std::memcpy(&head, at, sizeof head);
    if (head & kWide)
        return {};
    return QLatin1StringView(at + sizeof head, head);
}

void CompactText::set(const QString& text) {
    drop();
    if (text.isNull())
        return;
    const qsizetype n = text.size();
    if (n > kLongestInBlock) {
        m_value = quintptr(new QString(text)) | 1;
        return;
    }
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    bool latin1 = true;
    quint32 hash = 0;
    for (qsizetype i = 0; i < n; ++i) {
        latin1 = latin1 && chars[i] < 256;
        // setUtf8() computes the same hash for ASCII, so either setter finds texts the other
        // wrote.
        hash = hash * 31 + chars[i];
    }
    // The length is at most kLongestInBlock, which leaves the top bit free for kWide.
    const quint16 head = quint16(n) | (latin1 ? 0 : kWide);
    if (const quintptr known = recentTexts.find(hash, head, chars)) {
        // The cache's count is its own; this text needs another, since the entry may be replaced
        // at any later add().
        blockOf(known)->refs.fetch_add(1, std::memory_order_relaxed);
        m_value = known;
        return;
    }
    std::byte* at = textWriter.reserve(sizeof head + std::size_t(n) * (latin1 ? 1 : 2));
    std::memcpy(at, &head, sizeof head);
    if (latin1) {
        for (qsizetype i = 0; i < n; ++i)
            at[sizeof head + std::size_t(i)] = std::byte(chars[i]);
    } else {
        std::memcpy(at + sizeof head, chars, std::size_t(n) * sizeof(char16_t));
    }
    m_value = quintptr(at);
    recentTexts.add(hash, m_value);
}

void CompactText::setUtf8(QByteArrayView utf8) {
    if (utf8.isNull()) {
        drop();
        return;
    }
    const qsizetype n = utf8.size();
    quint32 hash = 0;
    // Texts too long for a block skip the scan and go through set().
    bool ascii = n <= kLongestInBlock;
    for (qsizetype i = 0; ascii && i < n; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        ascii = c < 0x80;
        hash = hash * 31 + c;
    }
    if (!ascii) {
        set(QString::fromUtf8(utf8));
        return;
    }
    // ASCII is Latin-1 byte for byte: it is stored as it comes, as set() would store its text.
    const quint16 head = quint16(n);
    // Compared before drop(), so reloading an unchanged caption touches neither the counts nor the
    // cache. A wide text cannot match, as head lacks kWide.
    if (m_value && !(m_value & 1)) {
        const auto* held = reinterpret_cast<const std::byte*>(m_value);
        quint16 h;
        std::memcpy(&h, held, sizeof h);
        if (h == head && std::memcmp(held + sizeof h, utf8.data(), std::size_t(n)) == 0)
            return;
    }
    drop();
    if (const quintptr known = recentTexts.findLatin1(hash, head, utf8.data())) {
        blockOf(known)->refs.fetch_add(1, std::memory_order_relaxed);
        m_value = known;
        return;
    }
    std::byte* at = textWriter.reserve(sizeof head + std::size_t(n));
    std::memcpy(at, &head, sizeof head);
    std::memcpy(at + sizeof head, utf8.data(), std::size_t(n));
    m_value = quintptr(at);
    recentTexts.add(hash, m_value);
}

} // namespace qv
