#pragma once

class QItemSelection;
class QModelIndex;
class QTableView;

// The entries grid as a screen reader meets it: a table of the columns shown, in the order shown,
// under a header row whose cells name them (a picture column by what it means). The key columns
// the grid hides, and the columns the user turned off, are never heard. Qt's own table counts
// every column of the model, hidden or not, and describes a column only by a caption drawn.
// Installed once per program, for every TGridView.
void installGridAccessible();

// The view's own announcements of a new current cell and of a changed selection, numbered as
// this table numbers its cells.
void announceGridCurrent(QTableView* view, const QModelIndex& current);
void announceGridSelection(QTableView* view, const QItemSelection& selected, const QItemSelection& deselected);
// The keyboard moved onto a header cell of the view, by its model column.
void announceGridHeaderFocus(QTableView* view, int column);
