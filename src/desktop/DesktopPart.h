#pragma once

// Installs the desktop calendar's services into the program's start-up.
void RegisterDesktopPart();
