#pragma once

#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace qv::rt {

enum class TextEncoding {
    Utf16LE, // with the byte-order mark ("Unicode text")
    Utf8,
    Locale, // the locale's 8-bit encoding ("ANSI text")
};

// The document as plain text: paragraphs as lines, table rows as lines with cells split by tabs,
// pictures and check boxes left out. Lines longer than wrap (0 = never) are broken at the last blank
// before the limit, or at the limit when a word is longer.
QString plainText(const QTextDocument* doc, int wrap = 0);
QString wrapLines(const QString& text, int width);

QByteArray encodeText(const QString& text, TextEncoding encoding);
// Honours a UTF-16 or UTF-8 byte-order mark; otherwise UTF-8 when valid, else the locale's encoding.
QString decodeText(const QByteArray& data);

bool writeTextFile(const QTextDocument* doc, const QString& path, TextEncoding encoding, int wrap = 80,
                   QString* error = nullptr);
// Inserts plain text at the cursor in the cursor's format.
void insertPlainText(QTextCursor& cursor, const QString& text);

} // namespace qv::rt
