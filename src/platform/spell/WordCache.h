#pragma once

#include <QStringView>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Words with a yes/no answer each, looked up by a view into a paragraph so that a word seen before
// costs no copy. One array of slots and one buffer of characters: a lookup touches a slot and the
// word's characters, not a chain of separately allocated nodes.
class WordCache {
public:
    // The answer kept for the word, or nullptr when it has none.
    const bool* find(QStringView word) const;
    // Keeps the answer for a word that find() did not know. A word of 64K characters or more is not
    // kept; nor is any once the words kept fill 4G characters.
    void insert(QStringView word, bool answer);
    void clear();
    std::size_t size() const { return m_size; }

private:
    // Small, so that a long note's words take few cache lines and pages.
    struct Slot {
        std::uint32_t offset = 0;
        std::uint32_t hash = 0;
        std::uint16_t length = 0;
        bool used = false;
        bool answer = false;
    };
    static std::uint32_t hashOf(QStringView word);
    // The slot that holds the word, or the free slot where it would go.
    std::size_t slotOf(QStringView word, std::uint32_t hash) const;
    void grow();

    std::vector<Slot> m_slots;
    std::u16string m_chars;
    std::size_t m_size = 0;
};

} // namespace qv
