#pragma once

#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace qv::rt {

// RTF out: fonts, colours, character and paragraph formats, links (HYPERLINK fields), tables with
// merged cells, cell colours, borders and vertical alignment, PNG and JPEG pictures with their
// displayed size (metafiles as they came, other picture formats as PNG), list numbers and bullets as
// text. Nested tables go out as the text of their cells. Every character goes out (\u with an ANSI
// fallback).
QByteArray writeRtf(const QTextDocument* doc);
bool writeRtfFile(const QTextDocument* doc, const QString& path, QString* error = nullptr);

// RTF in, at the cursor: what writeRtf writes and what common word processors put on the clipboard.
// Unknown control words and destinations are skipped; input that is no RTF is an error, and so is
// input nested deeper than 100,000 groups (real files stay below a few thousand).
// Text is decoded by each font's \cpg or charset, else by \ansicpg (\mac, \pc): double-byte code
// pages (932, 936, 949, 950, Mac Japanese) and UTF-8 included; footnotes are read inline in brackets
// after their mark; list numbers and bullets (\listtext, \pntext) are read as text; pictures come from
// \pict, shapes (\shp) and objects' \result and are read by their bytes whatever their keyword says;
// the text of text boxes (\shptxt, else \dptxbxtext of a drawing object) is read once, as paragraphs
// where the box stands;
// Windows metafiles are kept as their bytes with a placeholder and written back out.
bool insertRtf(QTextCursor& cursor, const QByteArray& rtf, QString* error = nullptr);
bool readRtf(QTextDocument* doc, const QByteArray& rtf, QString* error = nullptr);

} // namespace qv::rt
