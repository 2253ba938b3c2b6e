#pragma once

// Whether the X server that DISPLAY names answers. Xlib stays in its own source file.
bool xDisplayReachable();
