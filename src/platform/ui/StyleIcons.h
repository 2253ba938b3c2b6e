#pragma once

#include <QIcon>
#include <QStyle>

namespace qv {

// The style's standard icon, made only when it is first drawn or asked about. A standard icon holds
// its pixmaps at several sizes at once, and the commands of a window that starts hidden may never be
// drawn. Without a style, the application's.
QIcon deferredStandardIcon(QStyle::StandardPixmap pixmap, QStyle* style = nullptr);

} // namespace qv
