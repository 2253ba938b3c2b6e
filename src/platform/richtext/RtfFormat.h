#pragma once

#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace qv::rt {

// RTF out: fonts, colours, character and paragraph formats, links (HYPERLINK fields), tables with
// merged cells, cell colours, borders and vertical alignment, PNG and JPEG pictures with their
// displayed size (other picture formats go out as PNG). Nested tables go out as the text of their cells.
QByteArray writeRtf(const QTextDocument* doc);
bool writeRtfFile(const QTextDocument* doc, const QString& path, QString* error = nullptr);

// RTF in, at the cursor: what writeRtf writes and what common word processors put on the clipboard.
// Unknown control words and destinations are skipped; input that is no RTF is an error.
bool insertRtf(QTextCursor& cursor, const QByteArray& rtf, QString* error = nullptr);
bool readRtf(QTextDocument* doc, const QByteArray& rtf, QString* error = nullptr);

} // namespace qv::rt
