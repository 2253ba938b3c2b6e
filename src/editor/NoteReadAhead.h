#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QTextDocument;

// A stored note read into a document of its own on a pool thread, while the window that shows it is
// being built. Without a free pool thread it is read at once, on the caller's thread.
class NoteReadAhead {
public:
    explicit NoteReadAhead(const QByteArray& Stream);
    // Waits for a read still running; a document never taken goes with it.
    ~NoteReadAhead();
    NoteReadAhead(const NoteReadAhead&) = delete;
    NoteReadAhead& operator=(const NoteReadAhead&) = delete;

    const QByteArray& stream() const;
    // Waits for the read. The document, living in the thread that started the read, is the caller's; null
    // (and Error set) when the stream cannot be read. Null when taken before.
    QTextDocument* take(QString* Error = nullptr);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
