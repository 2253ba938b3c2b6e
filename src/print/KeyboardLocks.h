#pragma once

// The lock keys' lights, for the report window's status bar. Qt tells no client these on X11.
struct KeyboardLocks {
    bool known = false; // false without an X display
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

KeyboardLocks readKeyboardLocks();
