#pragma once

// XInput2 raw pointer events and key grabs on connections of their own. Qt-free (see X11Root.h).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qv::x11 {

// Watches every left-button release and pointer move of the whole screen.
class RawPointerWatcher {
public:
    struct Release {
        int x = 0, y = 0;         // root coordinates of the pointer when the release was seen
        uint32_t time = 0;        // the event's server time, milliseconds (wraps at 2^32)
        bool overDesktop = false; // over the root window or a desktop-type window
    };
    std::function<void(const Release&)> onRelease;
    std::function<void(int x, int y)> onMove;

    RawPointerWatcher();
    ~RawPointerWatcher();
    RawPointerWatcher(const RawPointerWatcher&) = delete;
    RawPointerWatcher& operator=(const RawPointerWatcher&) = delete;

    // Opens the connection and asks for raw events (XInput 2.2). False, with the reason, when
    // there is no X server or no XInput2.
    bool open(std::string* error);
    // Delivers events until stop is set (and wake() called) or the connection breaks.
    void run(const std::atomic<bool>& stop);
    // Safe from any thread: makes run() look at stop now.
    void wake();

private:
    struct Impl;
    Impl* d;
};

// A global key combination grabbed on the root window, with the NumLock and CapsLock variants.
class KeyGrabber {
public:
    enum class Result { Ok, Taken, UnknownKey, NoDisplay };
    KeyGrabber();
    ~KeyGrabber();
    KeyGrabber(const KeyGrabber&) = delete;
    KeyGrabber& operator=(const KeyGrabber&) = delete;

    // keysym of the key; ctrlAlt adds Control and Mod1 (Alt).
    Result grab(unsigned long keysym, bool ctrlAlt);
    void ungrab();
    // The connection's socket, for a notifier; -1 when not open.
    int fd() const;
    // Reads what arrived; the number of presses of the grabbed combination.
    int takePresses();
    // Whether the server closed the connection: its socket then stays readable and says nothing.
    bool broken() const;
    // An atom of the name (0 without a display), the hotkey's identifier.
    static unsigned long atom(const char* name);

private:
    struct Impl;
    Impl* d;
};

// Property changes of the root window that concern the wallpaper and the desktop colour.
class RootPropertyWatcher {
public:
    RootPropertyWatcher();
    ~RootPropertyWatcher();
    RootPropertyWatcher(const RootPropertyWatcher&) = delete;
    RootPropertyWatcher& operator=(const RootPropertyWatcher&) = delete;

    bool open();
    int fd() const;
    // Reads what arrived; true when one of the watched properties changed.
    bool takeChanges();
    // Whether the server closed the connection: its socket then stays readable and says nothing.
    bool broken() const;

private:
    struct Impl;
    Impl* d;
};

} // namespace qv::x11
