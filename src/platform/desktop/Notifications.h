#pragma once

#include <QString>

namespace qv::desktop {

// Shows a message through the desktop's notification service; false where the session has none.
bool showNotification(const QString& summary, const QString& body);

} // namespace qv::desktop
