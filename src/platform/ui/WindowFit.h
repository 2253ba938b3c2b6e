#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QApplication;
class QScrollArea;
class QWidget;

namespace qv {

// Where a window of the given size may stand: never larger than the area (less the frame the window
// manager adds), moved inside it when it would fall off. `client` is the window's inner rectangle.
QRect fitInside(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum = {});

// Sizes and places a top-level window inside the available area of the screen it opens on. A dialog
// whose layout needs more room than that gets its body wrapped in a scroll area, its button row kept
// outside and visible.
void fitToScreen(QWidget* window);

// The scroll area fitToScreen put around a window's body, or nullptr.
QScrollArea* scrolledBody(const QWidget* window);

// Runs fitToScreen whenever a dialog or window of the application is shown.
void installWindowFit(QApplication* app);

} // namespace qv
