#pragma once

#include <QString>

#include <functional>

namespace qv::desktop {

// Sends a message to the desktop's notification service without waiting for it; unavailable runs
// later, from the event loop, where the session has no such service or it refuses the message.
void showNotification(const QString& summary, const QString& body, std::function<void()> unavailable);

} // namespace qv::desktop
