#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

namespace qv::rt {

// Reads only the text of a note stream, for going through many notes quickly: no document is built,
// no format kept and no picture decoded.
//
// The text is every paragraph's in document order, table cells (nested ones too) included, with
// U+2029 between paragraphs: split on it, it gives block by block the texts of the document that
// readNoteStream builds from the same stream, the empty paragraphs around tables included.
//
// A stream is refused wherever readNoteStream refuses it, with one exception: picture bytes are not
// decoded, so a note with a damaged picture still gives its text.
class NoteTextReader {
public:
    // False when the stream is damaged: text() is then empty and *error (when given) says why.
    bool read(const QByteArray& data, QString* error = nullptr);
    // Valid until the next read.
    QStringView text() const { return QStringView(m_text.constData(), m_size); }

private:
    QString m_text; // reused from note to note; only its first m_size characters count
    qsizetype m_size = 0;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom};
};

} // namespace qv::rt
