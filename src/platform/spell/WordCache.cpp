#include "platform/spell/WordCache.h"

#include <cstring>

namespace qv {

std::uint64_t WordCache::hashOf(QStringView word) {
    // FNV-1a over the UTF-16 units, then spread so that the top bits pick the slot.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (QChar c : word)
        h = (h ^ c.unicode()) * 0x100000001b3ull;
    return (h ^ (h >> 29)) * 0x9e3779b97f4a7c15ull;
}

std::size_t WordCache::slotOf(QStringView word, std::uint64_t hash) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = std::size_t(hash >> 32) & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.length < 0)
            return i;
        if (s.hash == hash && s.length == word.size() &&
            std::memcmp(m_chars.data() + s.offset, word.utf16(), std::size_t(word.size()) * sizeof(char16_t)) == 0)
            return i;
    }
}

const bool* WordCache::find(QStringView word) const {
    if (m_size == 0)
        return nullptr;
    const Slot& s = m_slots[slotOf(word, hashOf(word))];
    return s.length < 0 ? nullptr : &s.answer;
}

void WordCache::insert(QStringView word, bool answer) {
    // At most half full, so that probes stay short.
    if ((m_size + 1) * 2 > m_slots.size())
        grow();
    const std::uint64_t hash = hashOf(word);
    Slot& s = m_slots[slotOf(word, hash)];
    if (s.length >= 0) {
        s.answer = answer;
        return;
    }
    s.offset = m_chars.size();
    s.hash = hash;
    s.length = int(word.size());
    s.answer = answer;
    m_chars.append(word.utf16(), std::size_t(word.size()));
    ++m_size;
}

void WordCache::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.length < 0)
            continue;
        // Every word is distinct: the first free slot is its place.
        std::size_t i = std::size_t(s.hash >> 32) & mask;
        while (m_slots[i].length >= 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

void WordCache::clear() {
    m_slots = {};
    m_chars = {};
    m_size = 0;
}

} // namespace qv
