#pragma once

#include "platform/core/Colors.h"

#include <QString>

// The colours the program's own painting uses, plain RGB (0x00BBGGRR). Filled from the system
// palette or from a skin by LoadColorPalette; 0 (black) before the first load.
extern TColor PaletteFaceColor;
extern TColor PaletteInfoColor;
extern TColor PaletteShadowColor;
extern TColor PaletteBorderColor;
extern TColor PaletteHighlightColor;
extern TColor PaletteGlyphColor;
extern TColor PaletteTextColor;
extern TColor PaletteContentColor;
extern TColor PaletteTabTextColor;
extern TColor PaletteTabActiveTextColor;
extern TColor PaletteTabHotTextColor;
extern TColor PaletteListColor;
extern TColor PaletteSelectionColor;
extern TColor PaletteListTextColor;
extern TColor PaletteSelectionTextColor;

// Native: every entry from the system colours of this moment. Otherwise from the named skin; an
// unknown skin leaves the palette as it is.
void LoadColorPalette(const QString& SkinName, bool Native);

// A palette colour as Qt wants it.
QColor paletteColor(TColor c);
