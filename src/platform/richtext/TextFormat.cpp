/*
 * Turns a rich-text document into plain text and converts text to and from bytes. Export runs from
 * writeTextFile() through plainText(), which walks the frame tree into one list of lines and wraps
 * them, then encodeText(), then an atomic file write. decodeText() and insertPlainText() serve the
 * opposite direction, and no state is kept between calls.
 */
#include "platform/richtext/TextFormat.h"

#include "platform/core/AtomicFile.h"

#include <QStringConverter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace qv::rt {

namespace {

QString blockText(const QTextBlock& b) {
    QString s = b.text();
    s.remove(QChar::ObjectReplacementCharacter);
    // A line break inside a paragraph becomes a real newline, so wrapLines() later measures each
    // part on its own.
    s.replace(QChar::LineSeparator, QLatin1Char('\n'));
    s.replace(QChar::Nbsp, QLatin1Char(' '));
    if (const QTextList* l = b.textList()) {
        const QString item = l->itemText(b);
        s.prepend(item.isEmpty() ? QStringLiteral("\u2022 ") : item + QLatin1Char(' '));
    }
    return s;
}

void frameText(QStringList& lines, QTextFrame::iterator it, bool inCell);

QString cellText(const QTextTableCell& cell) {
    QStringList lines;
    frameText(lines, cell.begin(), true);
    return lines.join(QLatin1Char(' ')).trimmed();
}

void frameText(QStringList& lines, QTextFrame::iterator it, bool inCell) {
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(f)) {
                for (int r = 0; r < t->rows(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        // cellAt() returns the same cell for every position a merged cell spans,
                        // so it is written only at its top-left one: a cell over columns 0 and 1
                        // adds no tab for column 1.
                        if (cell.row() == r && cell.column() == c)
                            cells << cellText(cell);
                    }
                    lines << cells.join(QLatin1Char('\t'));
                }
            } else {
                frameText(lines, f->begin(), inCell);
            }
        } else {
            lines << blockText(it.currentBlock());
        }
    }
}

} // namespace

QString wrapLines(const QString& text, int width) {
    if (width <= 0)
        return text;
    QStringList out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        while (line.size() > width) {
            // The search starts at index width, so a blank right after a full line still counts:
            // with width 5, "hello world" splits into "hello" and "world". A blank at index 0 is
            // treated as none, since cutting there would put out an empty line.
            int cut = line.lastIndexOf(QLatin1Char(' '), width);
            if (cut <= 0) {
                out << line.left(width);
                line = line.mid(width);
            } else {
                out << line.left(cut);
                line = line.mid(cut + 1);
            }
        }
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

QString plainText(const QTextDocument* doc, int wrap) {
    QStringList lines;
    frameText(lines, doc->rootFrame()->begin(), false);
    return wrapLines(lines.join(QLatin1Char('\n')), wrap);
}

QByteArray encodeText(const QString& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16LE: {
        QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        return enc.encode(text);
    }
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Locale: {
        QStringEncoder enc(QStringConverter::System);
        return enc.encode(text);
    }
    }
    return {};
}

QString decodeText(const QByteArray& data) {
    if (auto bom = QStringConverter::encodingForData(data)) {
        QStringDecoder dec(*bom);
        QString s = dec.decode(data);
        if (s.startsWith(QChar::ByteOrderMark))
            s.remove(0, 1);
        return s;
    }
    // Stateless makes a sequence cut off at the end of the data an error, so such data falls
    // through to the system encoding.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = utf8.decode(data);
    if (!utf8.hasError())
        return s;
    QStringDecoder sys(QStringConverter::System);
    const QString l = sys.decode(data);
    // Latin-1 maps every byte to a character, so this last resort cannot fail.
    return sys.hasError() ? QString::fromLatin1(data) : l;
}

bool writeTextFile(const QTextDocument* doc, const QString& path, TextEncoding encoding, int wrap, QString* error) {
    return writeFileAtomically(path, encodeText(plainText(doc, wrap), encoding), error);
}

void insertPlainText(QTextCursor& cursor, const QString& text) {
    QString t = text;
    // CRLF has to go first; otherwise its CR would become a second newline and double every line
    // break.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    cursor.insertText(t);
}

} // namespace qv::rt
