#pragma once

// Puts the user's own wallpaper back in place of the program's ("/uninstall").
void RestoreUserWallpaper();
