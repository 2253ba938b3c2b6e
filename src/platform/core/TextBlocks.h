#pragma once

#include <QByteArrayView>
#include <QString>

namespace qv {

// Makes many short texts without an allocation each: a text's characters are written into a
// shared block, and the QString handed out refers to them there. A block goes when its last text
// does; a text that changes is copied out first, as any shared QString is.
class TextBlocks {
public:
    TextBlocks() = default;
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    // Equal to QString(text): null stays null, empty stays empty.
    QString text(QStringView text);
    // Equal to QString::fromUtf8(utf8).
    QString fromUtf8(QByteArrayView utf8);

    // A block's size in characters; longer texts get an allocation of their own.
    static constexpr qsizetype kBlockChars = 16384;
    static constexpr qsizetype kLongest = kBlockChars / 16;

private:
    // Room for n characters and their terminator in the current block, or a new one.
    char16_t* reserve(qsizetype n);
    QString handOut(char16_t* at, qsizetype n);

    QString m_block; // keeps the current block alive; its characters are written in place
    qsizetype m_used = 0;
};

} // namespace qv
