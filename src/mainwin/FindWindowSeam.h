#pragma once

#include <functional>

class QWidget;

// The Find window belongs to the editor subsystem, which installs how it is made; until then the
// Find command stays disabled.
using TFindWindowFactory = std::function<QWidget*()>;
void setFindWindowFactory(TFindWindowFactory factory);
bool findWindowInstalled();
// The open Find window, or nullptr.
QWidget* openFindWindow();
// The open Find window, made through the factory when there is none.
QWidget* createFindWindow();
