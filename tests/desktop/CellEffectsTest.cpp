/*
 * Pins the pixel arithmetic of the primitives that paint a calendar cell: soft shadow, blended
 * cell with bevel, glow and the mark for further entries. Each drawing test fills a small image
 * with one colour, calls a primitive and compares chosen pixels with values worked out beforehand.
 * Many expectations go through BlendChannel, whose own results the first test fixes as plain
 * numbers, so a change in its rounding shows up there. The tests share only two small helpers and
 * no state, so their order does not matter.
 */
#include "desktop/CellEffects.h"

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

int red(const QImage& img, int x, int y) {
    return qRed(img.pixel(x, y));
}

} // namespace

TEST(BlendChannel, WeighsAndShiftsByEight) {
    struct Case {
        int a, b, alpha, expected;
    };
    // Alpha is the weight of a, and 255 - alpha the weight of b. The weights add up to 255 while
    // the shift divides by 256, so even full weight loses a little: 255 * 200 >> 8 is 199, and
    // white on white gives 254.
    const Case cases[] = {{200, 0, 255, 199}, {0, 200, 0, 199},   {255, 255, 255, 254},
                          {0, 0, 0, 0},       {255, 0, 128, 127}, {100, 200, 42, (42 * 100 + 213 * 200) >> 8}};
    for (const Case& c : cases)
        EXPECT_EQ(BlendChannel(c.a, c.b, c.alpha), c.expected) << c.a << " " << c.b << " " << c.alpha;
}

TEST(DrawSoftShadow, WithoutOffsetDrawsNothing) {
    QImage img = filled(40, 40, qRgb(255, 255, 255));
    const QImage before = img.copy();
    // Alpha 0 would paint solid black, so any pixel drawn despite the zero offset would show
    // against the white.
    DrawSoftShadow(img, 5, 5, 0, 0, 0, clBlack, 20, 20);
    EXPECT_EQ(img, before);
}

TEST(DrawSoftShadow, ThreeColumnsAreRimNextRimRim) {
    QImage img = filled(40, 40, qRgb(255, 255, 255));
    // The size is passed as height, then width: 20 rows and 3 columns. The offset of 8 puts the
    // shadow's columns at x = 13 to 15, clear of the shape at 5 to 7.
    DrawSoftShadow(img, 5, 5, 8, 8, 0, clBlack, 20, 3);
    const int y = 5 + 8 + 10; // a row away from the top and bottom rims
    // With alpha 0 the rim weight is 2 * (255 / 3) = 170 and the next column's is 85. In so narrow
    // a shadow both outer columns are rims and no column is left at plain alpha.
    EXPECT_EQ(red(img, 13, y), BlendChannel(255, 0, 170));
    EXPECT_EQ(red(img, 14, y), BlendChannel(255, 0, 85));
    EXPECT_EQ(red(img, 15, y), BlendChannel(255, 0, 170));
    EXPECT_EQ(red(img, 16, y), 255);
    EXPECT_EQ(red(img, 12, y), 255);
}

TEST(DrawSoftShadow, FadesOnAllFourSidesAndSkipsTheShape) {
    const int alpha = 60;
    QImage img = filled(60, 60, qRgb(255, 255, 255));
    // Shape (10,10) 20x20, shadow at (14,14)..(33,33).
    DrawSoftShadow(img, 10, 10, 4, 4, alpha, clBlack, 20, 20);
    // The step is (255 - 60) / 3 = 65, so the weights of the paper are 190 on the rim, 125 one
    // pixel further in and 60 beyond that: the shadow gets lighter outwards.
    const int outer = alpha + 2 * ((255 - alpha) / 3), inner = alpha + (255 - alpha) / 3;
    EXPECT_EQ(red(img, 33, 25), BlendChannel(255, 0, outer)); // right rim
    EXPECT_EQ(red(img, 32, 25), BlendChannel(255, 0, inner));
    EXPECT_EQ(red(img, 31, 25), BlendChannel(255, 0, alpha));
    EXPECT_EQ(red(img, 25, 33), BlendChannel(255, 0, outer)); // bottom rim
    EXPECT_EQ(red(img, 25, 32), BlendChannel(255, 0, inner));
    // This point lies inside both the shape and the shadow, and must stay white because the
    // shape's own area is left out.
    EXPECT_EQ(red(img, 25, 25), 255); // under the shape itself
    EXPECT_EQ(red(img, 34, 25), 255);
    // Clipped at the image's edge without harm.
    DrawSoftShadow(img, 50, 50, 8, 8, alpha, clBlack, 20, 20);
}

TEST(BlendCellBitmap, ColourCellWithDimmingAndTint) {
    QImage target = filled(20, 20, qRgb(0, 0, 0));
    const QImage background = target.copy();
    BlendCellBitmap(target, nullptr, background, false, true, clNone, false, 0, 0, 0, clWhite, 10, 10, 2, 2);
    // Dimmed alpha 0 becomes 127: half colour, then veiled with silver.
    const int base = BlendChannel(0, 255, 127);
    // In numbers: the white cell over black gives 127, and the silver veil (192) at weight 127
    // lifts that to 159.
    EXPECT_EQ(red(target, 5, 5), BlendChannel(base, 192, 127));

    QImage t2 = filled(20, 20, qRgb(0, 0, 0));
    BlendCellBitmap(t2, nullptr, background, false, false, qv::rgbColor(255, 130, 92), true, 0, 0, 100, clWhite, 10, 10,
                    2, 2);
    // Green is checked because the tint's red is 255, like the white cell's. The cell gives b =
    // 154, the tint's weight is t = 100 + 77 = 177, and the result is (177 * 154 + 78 * 130) >> 8
    // = 146.
    const int b = BlendChannel(0, 255, 100);
    const int t = 100 + ((255 - 100) * 127) / 255;
    EXPECT_EQ(qGreen(t2.pixel(5, 5)), BlendChannel(b, 130, t));
}

TEST(BlendCellBitmap, BaseComesFromTheBackgroundCopy) {
    QImage target = filled(20, 20, qRgb(10, 10, 10));
    const QImage background = filled(20, 20, qRgb(200, 200, 200));
    BlendCellBitmap(target, nullptr, background, false, false, clNone, false, 0, 0, 255, clBlack, 10, 10, 0, 0);
    // Alpha 255 keeps the base, so the result is 199 from the background copy. Reading the
    // target's own 10 would give 9.
    EXPECT_EQ(red(target, 3, 3), BlendChannel(200, 0, 255));
}

TEST(BlendCellBitmap, SkinTransparentPixelLeavesTheBackgroundAndNoBevel) {
    QImage target = filled(10, 10, qRgb(200, 100, 50));
    const QImage background = target.copy();
    QImage skin(10, 10, QImage::Format_ARGB32);
    skin.fill(qRgba(0, 0, 255, 0));
    // The cell's alpha is 0 and a bevel of 3 is asked for, yet neither shows: the skin pixel's own
    // transparency decides. The corners are compared as well as the centre because a bevel would
    // appear there.
    BlendCellBitmap(target, &skin, background, true, false, clNone, false, 3, 0, 0, clWhite, 10, 10, 0, 0);
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 5), QPoint(9, 9)}) {
        EXPECT_EQ(qRed(target.pixel(p)), 200 * 255 / 256) << p.x();
        EXPECT_EQ(qGreen(target.pixel(p)), 100 * 255 / 256);
        EXPECT_EQ(qBlue(target.pixel(p)), 50 * 255 / 256);
    }
}

TEST(BlendCellBitmap, PictureStaysAlignedWhenTheCellCrossesTheEdge) {
    QImage target = filled(10, 10, qRgb(0, 0, 0));
    const QImage background = target.copy();
    QImage picture(6, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y, qRgb(x * 40, y * 40, 0));
    // The last two arguments are top, then left: the cell starts at row -3 and column -2. The
    // first visible pixel is therefore picture pixel (2, 3), not (0, 0), which the red and green
    // ramps tell apart.
    BlendCellBitmap(target, &picture, background, false, false, clNone, false, 0, 0, 0, clBlack, 6, 6, -3, -2);
    EXPECT_EQ(red(target, 0, 0), BlendChannel(0, 2 * 40, 0));
    EXPECT_EQ(qGreen(target.pixel(0, 0)), BlendChannel(0, 3 * 40, 0));
    EXPECT_EQ(red(target, 3, 2), BlendChannel(0, 5 * 40, 0));
    EXPECT_EQ(red(target, 4, 0), 0); // right of the cell
}

TEST(BlendCellBitmap, BevelIsLightTopLeftAndDarkBottomRight) {
    QImage target = filled(30, 30, qRgb(100, 100, 100));
    const QImage background = target.copy();
    BlendCellBitmap(target, nullptr, background, false, false, clNone, false, 2, 0, 255, clBlack, 20, 20, 5, 5);
    const int cell = BlendChannel(100, 0, 255);
    const int t2 = 255; // alpha 255: the bevel barely shows
    // Here the light and the dark band both come to 98 against 99 for the cell, so the sides are
    // told apart by the stronger bevel below.
    EXPECT_EQ(red(target, 5, 10), BlendChannel(cell, 255, t2));
    EXPECT_EQ(red(target, 24, 10), BlendChannel(cell, 76, t2));

    QImage strong = filled(30, 30, qRgb(100, 100, 100));
    // Cell colour and background are both 100, so the base is 99 at any alpha, and alpha 0 gives
    // the bevel its full strength: 254 for the light bands, 75 for the dark ones.
    BlendCellBitmap(strong, nullptr, background, false, false, clNone, false, 2, 0, 0, qv::rgbColor(100, 100, 100), 20,
                    20, 5, 5);
    const int base = BlendChannel(100, 100, 0);
    EXPECT_EQ(red(strong, 5, 10), BlendChannel(base, 255, 0)); // left band
    EXPECT_EQ(red(strong, 10, 5), BlendChannel(base, 255, 0)); // top band
    EXPECT_EQ(red(strong, 24, 10), BlendChannel(base, 76, 0)); // right band
    EXPECT_EQ(red(strong, 10, 24), BlendChannel(base, 76, 0)); // bottom band
    EXPECT_EQ(red(strong, 15, 15), base);                      // inside
    EXPECT_EQ(red(strong, 24, 5), BlendChannel(base, 76, 0));  // top-right corner splits to dark
}

TEST(DrawCellGlow, SixRingsWithChebyshevDistance) {
    QImage img = filled(40, 40, qRgb(0, 0, 0));
    DrawCellGlow(img, 10, 10, qv::rgbColor(255, 255, 192), 10, 10);
    // The weight of what lies beneath grows by 42 a ring, so the glow fades outwards: red is 212
    // at d = 1 and only 2 at d = 6.
    for (int d = 1; d <= 6; ++d)
        EXPECT_EQ(red(img, 10 - d, 15), BlendChannel(0, 255, 42 * d)) << d;
    EXPECT_EQ(red(img, 3, 15), 0);                             // d = 7
    EXPECT_EQ(red(img, 15, 15), 0);                            // inside
    // The cell ends at 19, so (20, 20) is one step away on both axes. The distance is the larger
    // of the two steps, which makes (25, 25) still ring 6.
    EXPECT_EQ(red(img, 20, 20), BlendChannel(0, 255, 42));     // corner ring 1 (square corners)
    EXPECT_EQ(red(img, 25, 25), BlendChannel(0, 255, 42 * 6)); // corner ring 6
    DrawCellGlow(img, 0, 0, clWhite, 5, 5);                    // clipped at the edge
}

TEST(DrawMoreEntriesMark, TriangleAndDotsWithShadow) {
    QImage img = filled(60, 30, qRgb(255, 255, 255));
    const int left = 10, top = 10, width = 40, height = 10;
    DrawMoreEntriesMark(img, left, top, qv::rgbColor(25, 25, 25), true, clBlack, height, width);
    const int R = left + width, cy = top + height / 2;
    const QRgb ink = qRgb(0, 0, 0), shade = qRgb(25, 25, 25), paper = qRgb(255, 255, 255);
    // The two slanted edges start 8 pixels apart and close in by one on each side per row, meeting
    // at R - 11 when i is 4.
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(img.pixel(R - 15 + i, cy - 3 + i), ink) << i;
        EXPECT_EQ(img.pixel(R - 7 - i, cy - 3 + i), ink) << i;
    }
    EXPECT_EQ(img.pixel(R - 11, cy + 1), ink);   // the tip
    EXPECT_EQ(img.pixel(R - 10, cy + 2), shade); // its shadow
    // Three dots of 2 by 2 pixels, 4 apart, level with the triangle's top rows. Shadows fall one
    // pixel right and down, so the first dot's reaches (R - 17, cy - 1).
    for (int x : {R - 19, R - 18, R - 23, R - 22, R - 27, R - 26})
        for (int y : {cy - 3, cy - 2})
            EXPECT_EQ(img.pixel(x, y), ink) << x << "," << y;
    EXPECT_EQ(img.pixel(R - 17, cy - 1), shade); // dot shadow
    // Just left of the last dot, and on the next line just right of the triangle's shadow, the
    // paper must stay untouched.
    EXPECT_EQ(img.pixel(R - 28, cy - 3), paper);
    EXPECT_EQ(img.pixel(R - 5, cy - 2), paper);
}
