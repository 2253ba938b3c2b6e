#include "platform/core/TextBlocks.h"

#include <algorithm>

namespace qv {

char16_t* TextBlocks::reserve(qsizetype n) {
    if (m_block.isNull() || m_used + n + 1 > kBlockChars) {
        m_block = QString(kBlockChars, Qt::Uninitialized);
        m_used = 0;
    }
    // The texts refer to the block's characters, so it must never detach: its data is written
    // through the pointer, not through the QString.
    return const_cast<char16_t*>(m_block.data_ptr().data()) + m_used;
}

QString TextBlocks::handOut(char16_t* at, qsizetype n) {
    at[n] = 0; // a shared QString's characters are read as terminated
    m_used += n + 1;
    QString::DataPointer& block = m_block.data_ptr();
    block.d_ptr()->ref();
    return QString(QString::DataPointer(block.d_ptr(), at, n));
}

QString TextBlocks::text(QStringView text) {
    const qsizetype n = text.size();
    if (n == 0 || n > kLongest)
        return text.toString();
    char16_t* at = reserve(n);
    std::copy_n(text.utf16(), n, at);
    return handOut(at, n);
}

QString TextBlocks::fromUtf8(QByteArrayView utf8) {
    const qsizetype n = utf8.size();
    if (n == 0 || n > kLongest)
        return QString::fromUtf8(utf8);
    // Most texts are ASCII: one character a byte, widened in place.
    const char* bytes = utf8.data();
    unsigned char any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    if (any & 0x80)
        return text(QString::fromUtf8(utf8));
    char16_t* at = reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        at[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    return handOut(at, n);
}

} // namespace qv
