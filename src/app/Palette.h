#pragma once

#include "platform/core/Colors.h"

#include <QString>

// The colours the program's own painting uses, plain RGB (0x00BBGGRR). Filled from the system
// palette or from a skin by LoadColorPalette; 0 (black) before the first load.
struct TColorPalette {
    TColor FaceColor = 0;
    TColor InfoColor = 0;
    TColor ShadowColor = 0;
    TColor BorderColor = 0;
    TColor HighlightColor = 0;
    TColor GlyphColor = 0;
    TColor TextColor = 0;
    TColor ContentColor = 0;
    TColor TabTextColor = 0;
    TColor TabActiveTextColor = 0;
    TColor TabHotTextColor = 0;
    TColor ListColor = 0;
    TColor SelectionColor = 0;
    TColor ListTextColor = 0;
    TColor SelectionTextColor = 0;
};

// The program's one palette.
TColorPalette& colorPalette();

// Native: every entry from the system colours of this moment. Otherwise from the named skin; an
// unknown skin leaves the palette as it is.
void LoadColorPalette(const QString& SkinName, bool Native);

// A palette colour as Qt wants it.
QColor paletteColor(TColor c);
