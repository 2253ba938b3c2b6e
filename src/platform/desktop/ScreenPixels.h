#pragma once

// The desktop in the X server's own pixels. Qt reports screens in device-independent pixels, which
// differ from the root window's once a scale factor is set (QT_SCALE_FACTOR, Xft.dpi); the
// wallpaper, the calendar's place on it and the clicks on it are all in root pixels.

#include <QPoint>
#include <QRect>

class QScreen;

namespace qv::desktop {

// A screen's rectangle on the root window. Qt keeps a screen's origin in root pixels and scales
// only its size.
QRect pixelGeometry(const QScreen* screen);
// The union of every screen, in root pixels; the root's size when Qt lists no screen.
QRect pixelVirtualGeometry();
// The primary screen's corner on the root window.
QPoint pixelPrimaryOrigin();
// A point of the root window where Qt places a window: its screen's origin stays, the offset from
// it is scaled down.
QPoint logicalPoint(const QPoint& rootPixel);
// The other way: a point in Qt's coordinates (QCursor::pos()) on the root window.
QPoint rootPixel(const QPoint& logical);

} // namespace qv::desktop
