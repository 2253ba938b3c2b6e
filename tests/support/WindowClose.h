#pragma once

namespace qv::test {

// Asks a window to close as a window manager does, with WM_DELETE_WINDOW, and waits until the X
// server has passed the request on: what the test sends afterwards reaches the program after it.
bool sendWindowClose(unsigned long window);

} // namespace qv::test
