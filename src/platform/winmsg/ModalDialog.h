#pragma once

// Raised while any modal dialog or message box of the program is up; other code (the desktop
// click handler, timers, the tray) leaves the user alone while it is set.
extern bool ModalDialogActive;

namespace qv {

// Once the program has begun to end (SIGTERM, the close message, Exit) nothing modal may hold it up:
// dialogs are answered as if closed and what they would have said goes to the log.
void beginShutdown();
bool shutdownBegun();

// Raises ModalDialogActive only when it was clear, and lowers it only when this guard raised it,
// so nested dialogs never lower the flag under an outer one.
class ModalDialogGuard {
public:
    ModalDialogGuard() : m_raised(!ModalDialogActive) {
        if (m_raised)
            ModalDialogActive = true;
    }
    ~ModalDialogGuard() {
        if (m_raised)
            ModalDialogActive = false;
    }
    ModalDialogGuard(const ModalDialogGuard&) = delete;
    ModalDialogGuard& operator=(const ModalDialogGuard&) = delete;

    bool raised() const { return m_raised; }

private:
    bool m_raised;
};

} // namespace qv
