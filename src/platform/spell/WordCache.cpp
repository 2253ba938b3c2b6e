/*
 * Keeps one yes-or-no answer per word in a hash table with linear probing. The words' text lies
 * end to end in m_chars, and a slot holds only its offset, length and hash. Words are never
 * removed singly, so a probe may stop at the first unused slot.
 */
#include "platform/spell/WordCache.h"

#include <cstring>
#include <limits>

namespace qv {

std::uint32_t WordCache::hashOf(QStringView word) {
    // FNV-1a over the UTF-16 units, then spread so that the top half is well mixed.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (QChar c : word)
        h = (h ^ c.unicode()) * 0x100000001b3ull;
    return std::uint32_t(((h ^ (h >> 29)) * 0x9e3779b97f4a7c15ull) >> 32);
}

// Returns the word's slot or the free one where it belongs. The table must not be empty and must
// have a free slot, or the probe would not end; the mask needs a size that is a power of two.
std::size_t WordCache::slotOf(QStringView word, std::uint32_t hash) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (!s.used)
            return i;
        if (s.hash == hash && s.length == word.size() &&
            std::memcmp(m_chars.data() + s.offset, word.utf16(), std::size_t(word.size()) * sizeof(char16_t)) == 0)
            return i;
    }
}

// The pointer is good only until the next insert() or clear(), which can replace the slots.
const bool* WordCache::find(QStringView word) const {
    if (m_size == 0)
        return nullptr;
    const Slot& s = m_slots[slotOf(word, hashOf(word))];
    return s.used ? &s.answer : nullptr;
}

void WordCache::insert(QStringView word, bool answer) {
    // Offsets have 32 bits and lengths 16. A word that does not fit is not stored, and find() goes
    // on returning nullptr for it.
    constexpr std::size_t maxChars = std::numeric_limits<std::uint32_t>::max();
    if (word.size() > std::numeric_limits<std::uint16_t>::max() || m_chars.size() + std::size_t(word.size()) > maxChars)
        return;
    // At most half full, so that probes stay short.
    if ((m_size + 1) * 2 > m_slots.size())
        grow();
    const std::uint32_t hash = hashOf(word);
    Slot& s = m_slots[slotOf(word, hash)];
    s.answer = answer;
    if (s.used)
        return;
    s.offset = std::uint32_t(m_chars.size());
    s.hash = hash;
    s.length = std::uint16_t(word.size());
    s.used = true;
    m_chars.append(word.utf16(), std::size_t(word.size()));
    ++m_size;
}

// Starts at 1024 slots and doubles: 512 words fit, and the 513th makes 1026 > 1024 and leads to
// 2048. Only slots move; their offsets stay valid because m_chars is untouched.
void WordCache::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (!s.used)
            continue;
        // Every word is distinct: the first free slot is its place.
        std::size_t i = s.hash & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

// Slots and text go together, since the offsets point into m_chars.
void WordCache::clear() {
    m_slots = {};
    m_chars = {};
    m_size = 0;
}

} // namespace qv
