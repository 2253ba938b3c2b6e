#include "platform/winmsg/ModalDialog.h"

bool ModalDialogActive = false;
