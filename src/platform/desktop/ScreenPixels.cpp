/*
 * Converts between Qt's scaled screen coordinates and root window pixels. Both directions find the
 * screen holding the point and scale only the offset from that screen's corner; a point on no
 * screen comes back unchanged.
 */
#include "platform/desktop/ScreenPixels.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace qv::desktop {

QRect pixelGeometry(const QScreen* screen) {
    if (!screen)
        return {};
    // A screen of 1280 x 720 at ratio 1.5 gives 1920 x 1080, with its corner left as it is.
    const QRect g = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return {g.topLeft(), QSize(int(std::lround(g.width() * ratio)), int(std::lround(g.height() * ratio)))};
}

QRect pixelVirtualGeometry() {
    QRect r;
    for (const QScreen* s : QGuiApplication::screens())
        r = r.united(pixelGeometry(s));
    return r;
}

QPoint pixelPrimaryOrigin() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().topLeft() : QPoint();
}

QPoint logicalPoint(const QPoint& rootPixel) {
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect pixels = pixelGeometry(s);
        if (!pixels.contains(rootPixel))
            continue;
        const qreal ratio = s->devicePixelRatio();
        const QPoint offset = rootPixel - pixels.topLeft();
        // On a screen at (1920, 0) with ratio 2, root pixel (2920, 400) has the offset (1000, 400)
        // and becomes (2420, 200).
        return pixels.topLeft() + QPoint(int(std::lround(offset.x() / ratio)), int(std::lround(offset.y() / ratio)));
    }
    return rootPixel;
}

QPoint rootPixel(const QPoint& logical) {
    const QScreen* s = QGuiApplication::screenAt(logical);
    if (!s)
        return logical;
    const QPoint origin = s->geometry().topLeft();
    const qreal ratio = s->devicePixelRatio();
    const QPoint offset = logical - origin;
    return origin + QPoint(int(std::lround(offset.x() * ratio)), int(std::lround(offset.y() * ratio)));
}

} // namespace qv::desktop
