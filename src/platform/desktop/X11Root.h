#pragma once

// The root window of the X server named by $DISPLAY, as the wallpaper needs it. Qt-free: the
// Xlib headers clash with Qt's, so the Xlib code lives in X11Root.cpp alone.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::x11 {

// What the root window says about its wallpaper.
struct RootState {
    bool connected = false;
    bool hasPicture = false; // a root pixmap is published (_XROOTPMAP_ID)
    bool ours = false;       // ... and it is the one this program (or its restore) set
    std::string path;        // the file that pixmap was made from, when ours
    int style = 2;           // its style, when ours
    bool hasColour = false;  // a desktop colour was recorded
    uint32_t colour = 0;     // 0x00BBGGRR
};

bool displayAvailable();
RootState readRootState();

// Publishes pixels (0xffRRGGBB, w x h, row by row) as the root pixmap and records path and style
// beside it. The pixmap outlives this connection (it is retained and freed by the next setter).
// published, when given, receives the pixmap's id.
bool setRootPicture(const uint32_t* pixels, int w, int h, const std::string& path, int style, std::string* error,
                    unsigned long* published = nullptr);
// Writes the rectangle (x, y, rw x rh) of pixels (w x h) into the root pixmap published, which
// setRootPicture published, and records path and style. False, changing nothing, when the root
// shows another pixmap by now or one of another size.
bool updateRootPicture(unsigned long published, const uint32_t* pixels, int w, int h, int x, int y, int rw, int rh,
                       const std::string& path, int style);
// Removes what names the root pixmap as ours (its file and style); the pixmap stays up.
void dropRootMarks();
// Drops the root pixmap and shows the plain colour.
bool clearRootPicture(uint32_t colour, std::string* error);
// Records the desktop colour; with no picture up, the root shows it at once.
bool setRootColour(uint32_t colour, std::string* error);
// The root window's pixels as the screen shows them.
bool captureRoot(std::vector<uint32_t>& pixels, int& w, int& h);
// Whether a mapped top-level window of the desktop type (a desktop program's own background)
// covers the root.
bool desktopWindowPresent();

} // namespace qv::x11
