#pragma once

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QString>

#include <vector>

// Titles in the order of the user's language, as QString::localeAwareCompare gives it, turned into
// ranks: each title's sort key is made once and compared as bytes, where comparing the titles
// themselves runs the collation over both at every comparison. A title keeps its key and its place from sort to sort
// while it is listed, so that a sort costs a look-up per row and the keys of titles not seen before; one that is no
// longer listed (a changed title) and every key at a change of the language go.
class TTitleOrder {
public:
    // ranks[i] for every present title: equal for titles the language sorts alike, higher for later
    // ones; an empty title 0, first, as localeAwareCompare puts it. Returns the highest rank.
    // A row whose latin1[i] is not null has its title there (texts[i] unread): the rows it names live
    // through the call, and a title found where it was costs no QString.
    quint32 rank(const std::vector<QString>& titles, const std::vector<QLatin1StringView>& latin1,
                 const std::vector<char>& present, std::vector<double>& ranks);

private:
    // The language's comparison of two kept titles.
    int compare(quint32 a, quint32 b) const {
        return m_c ? m_titles[a].compare(m_titles[b]) : m_keys[a].compare(m_keys[b]);
    }
    void restart();
    void readyLookUp(std::size_t more);
    quint32 keep(const QString& title, std::size_t more);
    void placeFresh();
    void forgetUnused(std::size_t listed);

    QCollator m_collator;
    QLocale m_locale = QLocale::c(); // the collation m_collator was made for
    bool m_made = false;
    bool m_c = false; // the C locale compares the titles themselves
    quint32 m_sort = 0;
    quint32 m_top = 0; // the highest rank
    // Per kept title: the title, its key, its rank and the last sort that listed it.
    std::vector<QString> m_titles;
    std::vector<QCollatorSortKey> m_keys;
    std::vector<quint32> m_rank, m_seen;
    QHash<QString, quint32> m_slotOf; // each kept title's place + 1, once m_hashed
    bool m_hashed = false;
    std::vector<quint32> m_sorted; // the kept titles in the language's order
    // Scratch.
    std::vector<quint32> m_rowSlot; // each row's title in the last sort
    std::vector<quint32> m_lastRowSlot, m_fresh, m_merged;
    std::vector<std::size_t> m_place;
    std::vector<char> m_sameAsPrevious, m_sameAsNext;
};

// One sort key's values of every row, read once: the comparisons then touch nothing else. The entries
// grid and the records report order their rows through these, so a report lists what the grid shows
// in the grid's order.
struct TGridSortColumn {
    int column = 0; // the entries model's column
    bool descending = false;
    bool text = false;
    std::vector<double> numbers; // times as date serials (an all-day entry's end as shown), numbers,
                                 // titles' ranks
    std::vector<QString> texts;
    // Titles kept a byte a character, read in place: where one is not null, texts holds nothing.
    std::vector<QLatin1StringView> latin1;
    std::vector<char> present;

    // Readies the key for rows rows of column; the caller then sets every row's value (a title in texts).
    void reset(int column, bool descending, std::size_t rows);
    // -1, 0, 1 for row x before, alike or after row y in this column, ascending; empty cells first.
    // Titles compare by their ranks (sortByGridColumns sets them).
    int compare(int x, int y) const;
};

// Whether the grid compares column as text.
bool gridColumnIsText(int column);

// Sorts order (row numbers) stably by the keys: the first decides, each next one orders the ties
// of those before it, and rows alike in every key keep their place. Titles rank as the user's
// language sorts them, through titles when given (its keys kept for the next sort).
void sortByGridColumns(std::vector<TGridSortColumn>& keys, std::vector<int>& order, TTitleOrder* titles = nullptr);
