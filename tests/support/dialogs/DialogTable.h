#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace qv::test {

// The dialogs of the program. A new dialog adds its row here: a name and how to open it (owned by
// the caller; the helpers it needs live as long as the dialog). Every test that walks the dialogs
// walks this table.
struct DialogRow {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> open;
};

const std::vector<DialogRow>& dialogTable();

// Shows a page of a dialog, through the tabs and page stacks that hold it.
void revealPage(QWidget* dialog, QWidget* page);

} // namespace qv::test
