#pragma once

#include <QString>

// The hotkey that calls up the program, and the start-up entry.

// What a hotkey text names: a function key alone or Ctrl+Alt with a digit or letter. key is the
// key's code in the program's own numbering (F1..F12 = 112..123, digits and letters their
// upper-case character code); 0 when the text names no key.
struct HotkeyKey {
    int key = 0;
    bool ctrlAlt = false;
};
HotkeyKey ParseHotkeyText(const QString& Text);

enum class HotkeyResult { Registered, Nothing, Taken, Unavailable };

// Registers the combination the text names (see ParseHotkeyText) and keeps its identifier. A press
// posts WM_HOTKEY with that identifier to the Options form, the program's message hub.
// Taken when another program holds the combination; Unavailable without an X11 display.
HotkeyResult RegisterGlobalHotkey(const QString& Text);
void UnregisterGlobalHotkey();
// The identifier of the hotkey in use; 0 when there is none.
int GlobalHotkeyAtom();

// The start-up entry: $XDG_CONFIG_HOME/autostart/Quorvel.desktop, starting this executable.
bool IsRunAtStartup();
void SetRunAtStartup(bool Enable);
// The entry's path, and its text for an executable.
QString StartupEntryPath();
QString StartupEntryText(const QString& Executable);
