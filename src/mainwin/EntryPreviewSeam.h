#pragma once

#include <functional>

class QTableView;

// The notes preview under a grid row. The editor subsystem, which owns the note viewer and its
// commands, installs it; until then nothing opens.
using TEntryPreview = std::function<void(QTableView* view, int x, int y)>;
void setEntryPreview(TEntryPreview preview);
// Opens the preview of the view's focused row with its top-left corner at the screen point.
void ShowEntryPreview(QTableView* view, int x, int y);
