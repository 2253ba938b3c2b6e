/*
 * Paints the parts of a calendar cell straight onto the scan lines of a 32-bit image: shadow, body
 * with border, glow and overflow mark. Each public painter first puts its target through
 * EnsureRgb32, because the pixel writes assume four bytes per pixel, and clips its work to the
 * image. Shadow and glow blend with what the target already holds, while BlendCellBitmap computes
 * from the separate background image and overwrites the target. A cell therefore wipes out any
 * shadow or glow painted earlier inside its box, so the order of calls shows in the result.
 */
#include "desktop/CellEffects.h"

#include <algorithm>

namespace {

// TColor keeps red in the lowest byte, the reverse of QRgb: 0x00FF8000 gives red 0, green 128,
// blue 255.
inline int red(TColor c) {
    return c & 0xFF;
}
inline int green(TColor c) {
    return (c >> 8) & 0xFF;
}
inline int blue(TColor c) {
    return (c >> 16) & 0xFF;
}

// The weight is narrowed to a byte, so callers must keep it within 0 to 255; 256 would wrap to 0
// and paint the full colour.
inline QRgb blendPixel(QRgb p, int r, int g, int b, int weight) {
    const auto w = static_cast<unsigned char>(weight);
    return qRgb(BlendChannel(qRed(p), r, w), BlendChannel(qGreen(p), g, w), BlendChannel(qBlue(p), b, w));
}

void setPixelClipped(QImage& image, int x, int y, QRgb value) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = value;
}

} // namespace

// A null image stays null, and an image already in RGB32 is not converted again.
void EnsureRgb32(QImage& image) {
    if (!image.isNull() && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
}

void DrawSoftShadow(QImage& bitmap, int x, int y, int dy, int dx, int alpha, TColor colour, int height, int width) {
    EnsureRgb32(bitmap);
    const int x0 = x + dx, y0 = y + dy;
    const int x1 = x0 + width - 1, y1 = y0 + height - 1;
    // The rims move two thirds and one third of the way to 255: alpha 102 gives 204 outside and
    // 153 next to it. Dividing before doubling still keeps both at or below 255.
    const int outer = alpha + 2 * ((255 - alpha) / 3);
    const int inner = alpha + (255 - alpha) / 3;
    const int r = red(colour), g = green(colour), b = blue(colour);
    const int fromY = std::max(y0, 0), toY = std::min(y1, bitmap.height() - 1);
    const int fromX = std::max(x0, 0), toX = std::min(x1, bitmap.width() - 1);
    for (int Y = fromY; Y <= toY; ++Y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(Y));
        for (int X = fromX; X <= toX; ++X) {
            if (X >= x && X <= x + width - 1 && Y >= y && Y <= y + height - 1)
                continue;
            int weight = alpha;
            if (X == x0 || X == x1 || Y == y0 || Y == y1)
                weight = outer;
            else if (X == x0 + 1 || X == x1 - 1 || Y == y0 + 1 || Y == y1 - 1)
                weight = inner;
            line[X] = blendPixel(line[X], r, g, b, weight);
        }
    }
}

void BlendCellBitmap(QImage& target, const QImage* source, const QImage& background, bool sourceIsSkin, bool dimmed,
                     TColor tintColour, bool tinted, int borderWidth, int borderAlpha, int alpha, TColor colour,
                     int height, int width, int y, int x) {
    // Dimming moves alpha halfway to 255, so 100 becomes 177 and more background shows through.
    if (dimmed)
        alpha = alpha + (255 - alpha) / 2;
    EnsureRgb32(target);
    const QImage bg =
        background.format() == QImage::Format_RGB32 ? background : background.convertToFormat(QImage::Format_RGB32);
    QImage src;
    // Skins need ARGB32, whose colour channels are not premultiplied, because their alpha is
    // folded into the weight below.
    if (source && !source->isNull())
        src = source->convertToFormat(sourceIsSkin ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const bool hasSource = !src.isNull();
    const bool skin = hasSource && sourceIsSkin;
    const int e = borderWidth;
    // The border starts from the cell's own alpha, so it is never more opaque than a plain cell:
    // 102 with borderAlpha 51 gives 132.
    const int t2 = alpha + ((255 - alpha) * borderAlpha) / 255;
    const int R = x + width, B = y + height;
    const int cr = red(colour), cg = green(colour), cb = blue(colour);
    const int tr = red(tintColour), tg = green(tintColour), tb = blue(tintColour);

    const int fromY = std::max(y, 0), toY = std::min(B, std::min(target.height(), bg.height()));
    const int fromX = std::max(x, 0), toX = std::min(R, std::min(target.width(), bg.width()));
    for (int Y = fromY; Y < toY; ++Y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(Y));
        const auto* base = reinterpret_cast<const QRgb*>(bg.constScanLine(Y));
        const QRgb* srcLine = nullptr;
        if (hasSource && Y - y < src.height())
            srcLine = reinterpret_cast<const QRgb*>(src.constScanLine(Y - y));
        for (int X = fromX; X < toX; ++X) {
            int a = alpha;
            int sr = cr, sg = cg, sb = cb;
            if (hasSource) {
                // Beyond the source's edge the pixel reads as 0, which leaves the background for a
                // skin but blends in black for a picture.
                const QRgb s = (srcLine && X - x < src.width()) ? srcLine[X - x] : 0;
                sr = qRed(s);
                sg = qGreen(s);
                sb = qBlue(s);
                if (skin) {
                    const int sa = qAlpha(s);
                    // Skin alpha 200 with cell alpha 100 gives 155; a fully transparent skin pixel
                    // gets 255, which also cancels the tint and grey below.
                    a = sa == 0 ? 255 : std::clamp((255 - sa) + alpha, 0, 255);
                }
            }
            QRgb p = blendPixel(base[X], sr, sg, sb, a);
            if (tinted) {
                const int t = a + ((255 - a) * 127) / 255;
                p = blendPixel(p, tr, tg, tb, t);
            }
            if (dimmed)
                p = blendPixel(p, 192, 192, 192, a);
            if (!skin && e > 0) {
                // Light left and top edges meet dark right and bottom ones along diagonals; the
                // top-right and bottom-left corner pixels go dark.
                if ((X < x + e && Y < B - (X - x) - 1) || (Y < y + e && X < R - (Y - y) - 1))
                    p = blendPixel(p, 255, 255, 255, t2);
                else if ((X > R - e - 1 && Y >= R - X + y - 1) || (Y > B - e - 1 && X >= B - Y + x - 1))
                    p = blendPixel(p, 76, 76, 76, t2);
            }
            out[X] = p;
        }
    }
}

void DrawCellGlow(QImage& bitmap, int x, int y, TColor colour, int height, int width) {
    EnsureRgb32(bitmap);
    const int r = red(colour), g = green(colour), b = blue(colour);
    const int right = x + width - 1, bottom = y + height - 1;
    const int fromY = std::max(y - 6, 0), toY = std::min(bottom + 6, bitmap.height() - 1);
    const int fromX = std::max(x - 6, 0), toX = std::min(right + 6, bitmap.width() - 1);
    for (int Y = fromY; Y <= toY; ++Y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(Y));
        const int dy = Y < y ? y - Y : (Y > bottom ? Y - bottom : 0);
        for (int X = fromX; X <= toX; ++X) {
            const int dx = X < x ? x - X : (X > right ? X - right : 0);
            // The larger of the two distances makes the halo square, and 0 means inside the
            // rectangle.
            const int d = std::max(dx, dy);
            if (d >= 1 && d <= 6)
                line[X] = blendPixel(line[X], r, g, b, 42 * d);
        }
    }
}

void DrawMoreEntriesMark(QImage& bitmap, int left, int top, TColor shadowColour, bool shadowed, TColor colour,
                         int height, int width) {
    EnsureRgb32(bitmap);
    const int R = left + width;
    const int cy = top + height / 2;
    const auto draw = [&](int shift, TColor c) {
        const QRgb value = qRgb(red(c), green(c), blue(c));
        // Rows of 9, 7, 5, 3 and 1 pixels form a triangle pointing down.
        for (int i = 0; i <= 4; ++i)
            for (int X = R - 15 + i; X <= R - 7 - i; ++X)
                setPixelClipped(bitmap, X + shift, cy - 3 + i + shift, value);
        for (int dotX : {R - 19, R - 23, R - 27})
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    setPixelClipped(bitmap, dotX + dx + shift, cy - 3 + dy + shift, value);
    };
    // The shadow, shifted one pixel right and down, goes first so that the mark covers it.
    if (shadowed)
        draw(1, shadowColour);
    draw(0, colour);
}
