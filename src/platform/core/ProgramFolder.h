#pragma once

#include <QString>

namespace qv {

// The program folder: $QUORVEL_HOME when set, else the folder of the executable. No trailing slash.
QString programFolder();
// A path inside the program folder ("Language/English.qvlg" -> "<folder>/Language/English.qvlg").
QString programPath(const QString& relative);
// Per-session runtime objects: $XDG_RUNTIME_DIR, else a 0700 folder under /tmp named after the user id.
QString runtimeFolder();
// The per-user configuration folder: $XDG_CONFIG_HOME, else ~/.config.
QString configFolder();

} // namespace qv
