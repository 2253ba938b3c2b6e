#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace qv::rt {

// The native note stream: our own versioned binary format for a whole document (text, every format
// property, lists, tables with merges and nesting, pictures with their original bytes, the document
// background). It is what the Description column, the print templates and the entries clipboard hold.
//
//   "QVNOTE" u16 version u16 flags, then sections; all integers little-endian.
//
// Readers refuse anything they cannot vouch for: a foreign or truncated stream, an unknown version,
// counts that exceed the data, tables whose cells do not tile the grid, nesting deeper than 16.
constexpr quint16 NoteStreamVersion = 1;

QByteArray writeNoteStream(const QTextDocument* doc);
// The same stream, after which doc's pictures hold their bytes inside it: a photo's bytes are then kept
// once between the document and the stream, as after readNoteStream.
QByteArray writeNoteStreamSharing(QTextDocument* doc);

// Replaces doc's content with the stream's; its pictures share data's bytes rather than copy them. On
// failure doc is left empty, the result is false and *error (when given) says why. The modified flag and
// the undo stack are cleared either way.
bool readNoteStream(QTextDocument* doc, const QByteArray& data, QString* error = nullptr);

// The plain text of a note made only of paragraphs (no lists, tables or pictures), read straight
// from the stream: the same text plainText() gives for the document readNoteStream() builds, without
// building it. False for every other stream, damaged ones included: those need the document.
bool plainTextOfParagraphs(const QByteArray& data, QString& text);

// True when data starts like a note stream (the magic), whatever its version or health.
bool looksLikeNoteStream(const QByteArray& data);

} // namespace qv::rt
