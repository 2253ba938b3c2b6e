/*
 * Turns bytes of unknown 8-bit origin into text and supplies the tests that choose how.
 * isValidUtf8() tells whether the bytes can be UTF-8 at all; for those that cannot,
 * guessLegacyCodePage() picks one of two Windows code pages and decodeLegacy() maps each byte to
 * one UTF-16 unit. The functions share no state beyond the constant tables.
 */
#include "platform/ini/LegacyCodePages.h"

#include <array>

namespace qv {

namespace {

// 0x80-0xBF of Windows-1251; 0xC0-0xFF are U+0410-U+044F in order.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// 0x80-0x9F of Windows-1252; the rest is Latin-1. Unassigned bytes map to the C1 control of the
// same number, as the Windows conversion does.
constexpr std::array<char16_t, 32> kCp1252C1 = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// In Windows-1251 this whole range is letters. Windows-1252 also has the signs 0xD7 and 0xF7 here,
// and they are counted as letters too.
bool isHighLetter(unsigned char c) {
    return c >= 0xC0;
}

} // namespace

QString decodeLegacy(const QByteArray& bytes, LegacyCodePage page) {
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // char may be signed: without the cast a byte such as 0xE0 would be negative, pass the
        // ASCII test and miss the tables.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.append(QChar(c));
        } else if (page == LegacyCodePage::Windows1251) {
            // Byte 0xE0 gives 0x0410 + 0x20 = U+0430. Bytes 0x80-0xBF index the table from 0 to
            // 63.
            out.append(QChar(c >= 0xC0 ? char16_t(0x0410 + (c - 0xC0)) : kCp1251High[c - 0x80]));
        } else {
            out.append(QChar(c < 0xA0 ? kCp1252C1[c - 0x80] : char16_t(c)));
        }
    }
    return out;
}

LegacyCodePage guessLegacyCodePage(const QByteArray& bytes) {
    // In Cyrillic text the letters 0xC0-0xFF make whole words; in Western text they sit inside
    // words of ASCII letters. Count the high letters that touch an ASCII letter.
    const auto asciiLetter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    int high = 0;
    int touchingAscii = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (!isHighLetter(c))
            continue;
        ++high;
        const bool prev = i > 0 && asciiLetter(static_cast<unsigned char>(bytes[i - 1]));
        const bool next = i + 1 < bytes.size() && asciiLetter(static_cast<unsigned char>(bytes[i + 1]));
        if (prev || next)
            ++touchingAscii;
    }
    // Windows-1251 needs fewer than half of the high letters to touch ASCII. Six high letters
    // forming a word of their own give 0 < 6, so Cyrillic; the one in "für" gives 2 < 1, false, so
    // Western. A tie, or text with no high letters, also falls to Windows-1252.
    return high > 0 && touchingAscii * 2 < high ? LegacyCodePage::Windows1251 : LegacyCodePage::Windows1252;
}

bool isValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // extra is the number of continuation bytes, cp collects the code point and min is the
        // smallest value that needs this length. E2 82 AC starts with cp = 2, then becomes 0x82
        // and 0x20AC, which is above min = 0x800.
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            // A continuation byte with no lead before it (0x80-0xBF), or a byte from 0xF8 up.
            return false;
        }
        // The last byte of the sequence is at i + extra and must lie inside the buffer before the
        // loop reads it.
        if (i + extra >= n)
            return false; // cut short
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Bytes C0 80 decode to 0, below min = 0x80, so this overlong form fails although its bit
        // patterns are right.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace qv
