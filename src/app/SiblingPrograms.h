#pragma once

// Starts a sibling program when the registry names an installed copy (never through a shell);
// false when none was started.
bool LaunchDrevant();
bool LaunchFerrolin();

// Puts the user's own wallpaper back in place of the program's ("/uninstall").
void RestoreUserWallpaper();
