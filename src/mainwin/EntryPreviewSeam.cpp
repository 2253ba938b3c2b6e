/*
 * Keeps one preview function and passes calls on to it; while it is empty, a call does nothing.
 */
#include "mainwin/EntryPreviewSeam.h"

namespace {
TEntryPreview g_preview;
} // namespace

void setEntryPreview(TEntryPreview preview) {
    g_preview = std::move(preview);
}

void ShowEntryPreview(QTableView* view, int x, int y) {
    if (g_preview)
        g_preview(view, x, y);
}
