#include "desktop/DesktopPart.h"

void RegisterDesktopPart() {}
