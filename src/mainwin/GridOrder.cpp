#include "mainwin/GridOrder.h"

#include "mainwin/EntriesModel.h"

#include <algorithm>

void TGridSortColumn::reset(int c, bool desc, std::size_t rows) {
    column = c;
    descending = desc;
    text = gridColumnIsText(c);
    // Resized, not refilled: every row's value is written next, and kept capacity spares fresh pages.
    present.resize(rows);
    if (text)
        texts.resize(rows);
    else
        numbers.resize(rows);
}

int TGridSortColumn::compare(int x, int y) const {
    const std::size_t a = std::size_t(x), b = std::size_t(y);
    if (present[a] != present[b])
        return present[a] ? 1 : -1;
    if (!present[a])
        return 0;
    if (!text)
        return numbers[a] < numbers[b] ? -1 : (numbers[b] < numbers[a] ? 1 : 0);
    if (column != TEntriesModel::Title)
        return texts[a].compare(texts[b]);
    const int c = texts[a].localeAwareCompare(texts[b]);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool gridColumnIsText(int column) {
    return column == TEntriesModel::Title || column == TEntriesModel::Info || column == TEntriesModel::DatabaseID;
}

void sortByGridColumns(const std::vector<TGridSortColumn>& keys, std::vector<int>& order) {
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        for (const TGridSortColumn& key : keys) {
            const int c = key.compare(x, y);
            if (c != 0)
                return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
}
