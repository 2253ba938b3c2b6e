#pragma once

#include <QString>

namespace qv {

// The program folder: $QUORVEL_HOME when set, else the folder of the executable. No trailing slash.
QString programFolder();
// A path inside the program folder ("Language/English.qvlg" -> "<folder>/Language/English.qvlg").
QString programPath(const QString& relative);
// Per-session runtime objects: $XDG_RUNTIME_DIR, else a 0700 folder under /tmp named after the user id.
// Only a folder of ours that no one else can use and that is no symbolic link; empty (with the cause
// in the log) when there is none, and then the program must not start.
QString runtimeFolder();
// Takes group and other permissions off an existing file or folder of ours (never follows a symbolic
// link, never adds a permission). Files the program writes are created private by the umask it sets;
// this closes the ones an earlier start or a copy left open.
void keepPrivate(const QString& path);
// The per-user configuration folder: $XDG_CONFIG_HOME, else ~/.config.
QString configFolder();

} // namespace qv
