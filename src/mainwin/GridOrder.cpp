#include "mainwin/GridOrder.h"

#include "mainwin/EntriesModel.h"

#include <algorithm>
#include <memory>

namespace {

bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

void TTitleOrder::restart() {
    m_collator = QCollator();
    m_c = m_collator.locale().language() == QLocale::C;
    m_made = true;
    m_top = 0;
    m_titles.clear();
    m_keys.clear();
    m_rank.clear();
    m_seen.clear();
    m_slotOf.clear();
    m_hashed = false;
    m_sorted.clear();
    m_rowSlot.clear();
}

quint32 TTitleOrder::rank(const std::vector<QString>& titles, const std::vector<QLatin1StringView>& latin1,
                          const std::vector<char>& present, std::vector<double>& ranks) {
    // The language's comparison is the default collator's: it follows the default locale, and so
    // do the keys, made again after any change of it.
    const QLocale locale = QLocale().collation();
    if (!m_made || locale != m_locale) {
        m_locale = locale;
        restart();
    }
    ++m_sort;
    const std::size_t n = titles.size();
    constexpr quint32 kNone = ~quint32(0);
    // A refill of the same days lists the same titles in the same places, mostly the very same strings:
    // the title the row had in the last sort is tried before the look-up.
    m_rowSlot.swap(m_lastRowSlot);
    m_rowSlot.assign(n, kNone);
    m_fresh.clear();
    // The first sort finds nothing kept: it makes every row's key, as a sort without any would, and
    // leaves the look-up by title to the first later sort that needs one.
    const bool first = m_titles.empty();
    bool lookUp = false;
    std::size_t listed = 0;
    QString read;
    for (std::size_t i = 0; i < n; ++i) {
        const QLatin1StringView bytes = i < latin1.size() ? latin1[i] : QLatin1StringView();
        // Empty titles compare by length, ahead of all others, whatever their keys say.
        if (!present[i] || (bytes.data() ? bytes.isEmpty() : titles[i].isEmpty()))
            continue;
        quint32 s = i < m_lastRowSlot.size() ? m_lastRowSlot[i] : kNone;
        if (s != kNone && !(bytes.data() ? m_titles[s] == bytes : sameText(m_titles[s], titles[i])))
            s = kNone;
        if (s == kNone) {
            if (bytes.data())
                read = bytes;
            const QString& title = bytes.data() ? read : titles[i];
            if (first) {
                s = keep(title, n - i);
            } else {
                if (!lookUp) {
                    readyLookUp(n - i);
                    lookUp = true;
                }
                // One look-up finds the title or makes its place: 0 there until it is kept.
                quint32& place = m_slotOf[title];
                if (place == 0)
                    place = keep(title, n - i) + 1;
                s = place - 1;
            }
        }
        if (m_seen[s] != m_sort) {
            m_seen[s] = m_sort;
            ++listed;
        }
        m_rowSlot[i] = s;
    }
    if (!m_fresh.empty())
        placeFresh();
    ranks.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        ranks[i] = m_rowSlot[i] == kNone ? 0.0 : double(m_rank[m_rowSlot[i]]);
    // Titles no longer listed go once they outnumber the listed ones: a refill of other days does not
    // drop the keys of the next one at once, and the keys never grow beyond twice what is listed.
    if (m_titles.size() - listed > listed)
        forgetUnused(listed);
    return m_top;
}

// Readies m_slotOf for the look-up of every kept title and of more new ones: no growth while the
// caller holds a place in it.
void TTitleOrder::readyLookUp(std::size_t more) {
    if (std::size_t(m_slotOf.capacity()) < m_titles.size() + more)
        m_slotOf.reserve(qsizetype(m_titles.size() + more));
    if (m_hashed)
        return;
    for (std::size_t s = 0; s < m_titles.size(); ++s) {
        quint32& place = m_slotOf[m_titles[s]];
        if (place == 0)
            place = quint32(s) + 1;
    }
    m_hashed = true;
}

// Makes the key of a title not kept yet (or kept for another row, in a first sort); at most more
// titles of this sort are new. Its place in m_slotOf is the caller's to set.
quint32 TTitleOrder::keep(const QString& title, std::size_t more) {
    if (m_titles.capacity() < m_titles.size() + more) {
        // No growth step copies the keys one by one.
        m_titles.reserve(m_titles.size() + more);
        m_keys.reserve(m_keys.size() + more);
        m_rank.reserve(m_rank.size() + more);
        m_seen.reserve(m_seen.size() + more);
    }
    const quint32 s = quint32(m_titles.size());
    m_titles.push_back(title);
    m_keys.push_back(m_collator.sortKey(title));
    m_rank.push_back(0);
    m_seen.push_back(0);
    m_fresh.push_back(s);
    return s;
}

// Puts the new titles among the kept ones, which are in order already: each new one is looked for
// in them, and the ranks are counted again from what the kept ones' ranks say of their equality.
void TTitleOrder::placeFresh() {
    const auto less = [this](quint32 a, quint32 b) { return compare(a, b) < 0; };
    std::sort(m_fresh.begin(), m_fresh.end(), less);
    const std::size_t m = m_fresh.size(), kept = m_sorted.size();
    m_place.resize(m);
    m_sameAsPrevious.resize(m);
    m_sameAsNext.resize(m);
    auto from = m_sorted.begin();
    for (std::size_t j = 0; j < m; ++j) {
        const quint32 f = m_fresh[j];
        from = std::lower_bound(from, m_sorted.end(), f, less);
        m_place[j] = std::size_t(from - m_sorted.begin());
        m_sameAsNext[j] = from != m_sorted.end() && compare(*from, f) == 0;
        m_sameAsPrevious[j] = j > 0 && m_place[j - 1] == m_place[j] && compare(m_fresh[j - 1], f) == 0;
    }
    m_merged.clear();
    m_merged.reserve(kept + m);
    quint32 r = 0, previousKeptRank = 0;
    bool previousKept = false, previousSame = false;
    std::size_t j = 0;
    for (std::size_t i = 0;; ++i) {
        for (; j < m && m_place[j] == i; ++j) {
            const quint32 f = m_fresh[j];
            // One placed right after a kept title is after it, never alike: lower_bound said so.
            if (!m_sameAsPrevious[j])
                ++r;
            m_rank[f] = r;
            m_merged.push_back(f);
            previousKept = false;
            previousSame = m_sameAsNext[j];
        }
        if (i == kept)
            break;
        const quint32 s = m_sorted[i];
        const quint32 was = m_rank[s];
        if (!(previousKept ? was == previousKeptRank : previousSame))
            ++r;
        previousKeptRank = was;
        previousKept = true;
        m_rank[s] = r;
        m_merged.push_back(s);
    }
    m_sorted.swap(m_merged);
    m_top = r;
}

void TTitleOrder::forgetUnused(std::size_t listed) {
    std::vector<quint32> newSlot(m_titles.size(), ~quint32(0));
    std::vector<QString> titles;
    std::vector<QCollatorSortKey> keys;
    std::vector<quint32> rank, seen;
    titles.reserve(listed);
    keys.reserve(listed);
    rank.reserve(listed);
    seen.reserve(listed);
    for (std::size_t s = 0; s < m_titles.size(); ++s) {
        if (m_seen[s] != m_sort)
            continue;
        newSlot[s] = quint32(titles.size());
        titles.push_back(std::move(m_titles[s]));
        keys.push_back(m_keys[s]);
        rank.push_back(m_rank[s]);
        seen.push_back(m_seen[s]);
    }
    m_titles.swap(titles);
    m_keys.swap(keys);
    m_rank.swap(rank);
    m_seen.swap(seen);
    m_slotOf.clear();
    m_hashed = false;
    for (quint32& s : m_rowSlot)
        s = s == ~quint32(0) ? s : newSlot[s];
    // The ranks keep their order; gaps do no harm.
    std::size_t k = 0;
    for (quint32 s : m_sorted)
        if (newSlot[s] != ~quint32(0))
            m_sorted[k++] = newSlot[s];
    m_sorted.resize(k);
}

void TGridSortColumn::reset(int c, bool desc, std::size_t rows) {
    column = c;
    descending = desc;
    text = gridColumnIsText(c);
    // Resized, not refilled: every row's value is written next, and kept capacity spares fresh pages.
    present.resize(rows);
    if (text)
        texts.resize(rows);
    if (!text || column == TEntriesModel::Title)
        numbers.resize(rows);
    if (column == TEntriesModel::Title)
        latin1.resize(rows);
}

int TGridSortColumn::compare(int x, int y) const {
    const std::size_t a = std::size_t(x), b = std::size_t(y);
    if (present[a] != present[b])
        return present[a] ? 1 : -1;
    if (!present[a])
        return 0;
    if (!text || column == TEntriesModel::Title)
        return numbers[a] < numbers[b] ? -1 : (numbers[b] < numbers[a] ? 1 : 0);
    return texts[a].compare(texts[b]);
}

bool gridColumnIsText(int column) {
    return column == TEntriesModel::Title || column == TEntriesModel::Info || column == TEntriesModel::DatabaseID;
}

namespace {

// Sorts order (every row once) stably by one key of whole numbers 0..top: a counting sort. Empty cells
// first, last when descending, as the comparison has them.
void countingOrder(const TGridSortColumn& key, quint32 top, std::vector<int>& order) {
    const std::size_t n = key.present.size();
    std::vector<std::size_t> start(std::size_t(top) + 2);
    const auto bucket = [&](std::size_t i) {
        const std::size_t b = key.present[i] ? std::size_t(key.numbers[i]) + 1 : 0;
        return key.descending ? std::size_t(top) + 1 - b : b;
    };
    for (std::size_t i = 0; i < n; ++i)
        ++start[bucket(i)];
    std::size_t sum = 0;
    for (std::size_t& c : start) {
        const std::size_t here = c;
        c = sum;
        sum += here;
    }
    const std::vector<int> given = order;
    for (int i : given)
        order[start[bucket(std::size_t(i))]++] = i;
}

} // namespace

void sortByGridColumns(std::vector<TGridSortColumn>& keys, std::vector<int>& order, TTitleOrder* titles) {
    std::unique_ptr<TTitleOrder> own;
    quint32 top = 0;
    for (TGridSortColumn& key : keys) {
        if (key.column != TEntriesModel::Title)
            continue;
        if (!titles)
            titles = (own = std::make_unique<TTitleOrder>()).get();
        top = titles->rank(key.texts, key.latin1, key.present, key.numbers);
    }
    // By Title alone the ranks are all there is to sort by.
    if (keys.size() == 1 && keys.front().column == TEntriesModel::Title &&
        order.size() == keys.front().present.size()) {
        countingOrder(keys.front(), top, order);
        return;
    }
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        for (const TGridSortColumn& key : keys) {
            const int c = key.compare(x, y);
            if (c != 0)
                return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
}
