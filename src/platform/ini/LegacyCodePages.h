#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

enum class LegacyCodePage { Windows1251, Windows1252 };

QString decodeLegacy(const QByteArray& bytes, LegacyCodePage page);
// Cyrillic text in Windows-1251 makes whole words of bytes 0xC0-0xFF; Western text in
// Windows-1252 has such bytes only inside words of ASCII letters.
LegacyCodePage guessLegacyCodePage(const QByteArray& bytes);
// Whether the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(const QByteArray& bytes);

} // namespace qv
