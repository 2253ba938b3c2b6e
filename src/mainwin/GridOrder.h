#pragma once

#include <QString>

#include <vector>

// One sort key's values of every row, read once: the comparisons then touch nothing else. The entries
// grid and the records report order their rows through these, so a report lists what the grid shows
// in the grid's order.
struct TGridSortColumn {
    int column = 0; // the entries model's column
    bool descending = false;
    bool text = false;
    std::vector<double> numbers; // times as date serials (an all-day entry's end as shown), numbers
    std::vector<QString> texts;
    std::vector<char> present;

    // Readies the key for rows rows of column; the caller then sets every row's value.
    void reset(int column, bool descending, std::size_t rows);
    // -1, 0, 1 for row x before, alike or after row y in this column, ascending; empty cells first.
    // Titles compare as the user's language sorts them.
    int compare(int x, int y) const;
};

// Whether the grid compares column as text.
bool gridColumnIsText(int column);

// Sorts order (row numbers) stably by the keys: the first decides, each next one orders the ties
// of those before it, and rows alike in every key keep their place.
void sortByGridColumns(const std::vector<TGridSortColumn>& keys, std::vector<int>& order);
