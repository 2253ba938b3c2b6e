/*
 * Keeps two process-wide flags; the shutdown one, once set, is never cleared.
 */
#include "platform/winmsg/ModalDialog.h"

bool ModalDialogActive = false;

namespace qv {

namespace {
bool g_shutdownBegun = false;
} // namespace

void beginShutdown() {
    g_shutdownBegun = true;
}

bool shutdownBegun() {
    return g_shutdownBegun;
}

} // namespace qv
