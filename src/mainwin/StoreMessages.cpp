/*
 * Shows the store's messages as message boxes with an OK button, turning each icon kind into a box
 * flag.
 */
#include "mainwin/StoreMessages.h"

#include "app/Services.h"
#include "platform/ui/MessageBox.h"

namespace {

unsigned iconFlag(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return MB_ICONINFORMATION;
    case MessageIcon::Warning:
        return MB_ICONWARNING;
    case MessageIcon::Error:
        return MB_ICONERROR;
    }
    // Reached only by a value outside the enumeration.
    return MB_ICONWARNING;
}

class MessageBoxStoreMessages : public StoreMessageServices {
public:
    void ShowMessage(const QString& text, MessageIcon icon) override { qv::messageBox(text, MB_OK | iconFlag(icon)); }
};

} // namespace

void RegisterStoreMessages() {
    // Static, because the registered pointer must outlive this call.
    static MessageBoxStoreMessages messages;
    qv::app::setStoreMessages(&messages);
}
