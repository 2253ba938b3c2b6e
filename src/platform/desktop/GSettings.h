#pragma once

// A GSettings schema through GIO, as the wallpaper needs it. Qt-free: the GLib headers clash with
// Qt's (`signals`), so the GLib code lives in GSettings.cpp alone.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv::gio {

class Settings {
public:
    // Null when the schema is not installed (GIO would end the process on it).
    static std::unique_ptr<Settings> open(const std::string& schema);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    bool hasKey(const std::string& key) const;
    // The value as GVariant text, as gsettings prints it; "" for a key the schema lacks.
    std::string text(const std::string& key) const;
    // The string a string key holds; "" otherwise.
    std::string string(const std::string& key) const;
    // Writes take effect for this process at once and reach the desktop in the order given.
    bool setString(const std::string& key, const std::string& value, std::string* error);
    // Several string keys as one change: the desktop never sees some of them without the others.
    bool setStrings(const std::vector<std::pair<std::string, std::string>>& values, std::string* error);
    // text is GVariant text of the key's type (as text() gives it).
    bool setText(const std::string& key, const std::string& text, std::string* error);
    // The schema's default as GVariant text; "" for a key the schema lacks.
    std::string defaultText(const std::string& key) const;
    // Whether the key holds a value of the user's rather than the schema's default.
    bool isSet(const std::string& key) const;
    // Several keys as one change: each to its GVariant text, or back to the schema's default
    // where the text is empty. Nothing is written when one of them is refused.
    bool setOrReset(const std::vector<std::pair<std::string, std::string>>& values, std::string* error);
    // Returns once every write of this process has reached the settings store.
    void sync();

    // Change signals, for anyone's writes, come in on a main context of our own; the caller's
    // event loop watches fds and calls dispatch() when one is ready or timeoutMs has passed.
    struct Wait {
        std::vector<std::pair<int, bool>> fds; // fd, true to wait for writing rather than reading
        int timeoutMs = -1;                    // -1: no time-out
    };
    // Sets what to call with a changed key; the first wait follows from dispatch().
    void watch(std::function<void(const std::string& key)> onChange);
    // Runs everything that is ready, without blocking, and tells what to wait for next.
    Wait dispatch();

    struct Data;

private:
    explicit Settings(std::unique_ptr<Data> d);
    std::unique_ptr<Data> d;
};

} // namespace qv::gio
