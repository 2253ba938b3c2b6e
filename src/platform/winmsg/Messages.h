#pragma once

#include <QtGlobal>

class QObject;

// Message numbers the program posts and receives. They keep their historical values: 8033 and
// 8035 also travel between processes over the single-instance channel.
inline constexpr unsigned WM_QUERYENDSESSION = 17;
inline constexpr unsigned WM_HOTKEY = 786;
inline constexpr unsigned WM_GRID_EDIT = 1124;
inline constexpr unsigned WM_DESKTOP_CLICK = 1135;
inline constexpr unsigned WM_ACTIVATE_INSTANCE = 8033;
inline constexpr unsigned WM_CLOSE_INSTANCE = 8035;

namespace qv {

// A message as posted (see WinMessage.h) or received over the single-instance channel.
struct Message {
    QObject* target = nullptr;
    unsigned message = 0;
    quintptr wParam = 0;
    qintptr lParam = 0;
};

} // namespace qv
