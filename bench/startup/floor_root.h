#pragma once

// Puts 32-bit 0xAARRGGBB pixels of width x height on the root window as a retained pixmap,
// published in _XROOTPMAP_ID as wallpaper setters do. False without a display.
bool setRootPixels(const unsigned char* pixels, int width, int height, int bytesPerLine);
