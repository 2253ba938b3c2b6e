#pragma once

#include <QColor>
#include <QtGlobal>

// Colours as the program stores them: 0x00BBGGRR, or one of the two special values.
using TColor = qint32;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

namespace qv {

inline constexpr TColor rgbColor(int r, int g, int b) {
    return static_cast<TColor>((b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF));
}
// clNone and clDefault give an invalid QColor.
inline QColor toQColor(TColor c) {
    if (c == clNone || c == clDefault || c < 0)
        return {};
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline TColor fromQColor(const QColor& c) {
    if (!c.isValid())
        return clNone;
    return rgbColor(c.red(), c.green(), c.blue());
}

} // namespace qv
