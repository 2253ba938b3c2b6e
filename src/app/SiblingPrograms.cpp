#include "app/SiblingPrograms.h"

// The wallpaper backends come with the desktop calendar; until then there is nothing of ours
// on the desktop to take back.
void RestoreUserWallpaper() {}
