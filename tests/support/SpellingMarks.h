#pragma once

#include <QColor>
#include <QImage>

namespace qv::test {

// Pixels of the live-spelling marks' red in a shot of a note.
inline int spellingRedPixels(const QImage& image) {
    const QImage shot = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = QColor::fromRgb(shot.pixel(x, y));
            n += c.red() > 150 && c.green() < 110 && c.blue() < 110;
        }
    return n;
}

} // namespace qv::test
