#pragma once

#include "platform/core/Colors.h"

#include <QImage>

// Per-pixel painting of the calendar cells. Plain functions on images: no state, no allocation
// beyond converting a target to 32-bit RGB once. Colours are TColor (0x00BBGGRR); an alpha weighs
// the pixel already there against the colour (255 keeps the pixel, 0 takes the colour).
// Argument order is shared with the printed wall calendar.

inline unsigned char BlendChannel(unsigned char a, unsigned char b, unsigned char alpha) {
    return static_cast<unsigned char>((alpha * a + (255 - alpha) * b) >> 8);
}

// The shadow of the rectangle (x, y, width x height) cast by (dx, dy); it fades over its two
// outermost rims and never covers the rectangle itself.
void DrawSoftShadow(QImage& bitmap, int x, int y, int dy, int dx, int alpha, TColor colour, int height, int width);

// One cell at (x, y). source is a skin element (ARGB, sourceIsSkin), a picture of the cell's size,
// or null for a plain colour cell. background is the target as it was before any cell or shadow.
void BlendCellBitmap(QImage& target, const QImage* source, const QImage& background, bool sourceIsSkin, bool dimmed,
                     TColor tintColour, bool tinted, int borderWidth, int borderAlpha, int alpha, TColor colour,
                     int height, int width, int y, int x);

// A six-pixel square halo around the rectangle.
void DrawCellGlow(QImage& bitmap, int x, int y, TColor colour, int height, int width);

// The "more entries" mark at the right end of the box (left, top, width x height).
void DrawMoreEntriesMark(QImage& bitmap, int left, int top, TColor shadowColour, bool shadowed, TColor colour,
                         int height, int width);

// Makes image a 32-bit RGB image (in place) so that the routines above can work on its scan lines.
void EnsureRgb32(QImage& image);
