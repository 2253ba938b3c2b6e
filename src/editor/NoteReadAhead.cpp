#include "editor/NoteReadAhead.h"

#include "platform/richtext/NoteStream.h"

#include <QSemaphore>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

#include <utility>

struct NoteReadAhead::State {
    QByteArray stream;
    QThread* owner = nullptr;
    QSemaphore done;
    bool taken = false;
    // Written by the read before it releases done.
    QTextDocument* doc = nullptr;
    QString error;
};

NoteReadAhead::NoteReadAhead(const QByteArray& Stream) : m_state(std::make_shared<State>()) {
    m_state->stream = Stream;
    m_state->owner = QThread::currentThread();
    // The read touches nothing but its own document (no layout, no painting), so it may run anywhere;
    // the document then moves to the thread that shows it.
    auto read = [s = m_state] {
        auto* doc = new QTextDocument;
        if (qv::rt::readNoteStream(doc, s->stream, &s->error)) {
            doc->moveToThread(s->owner);
            s->doc = doc;
        } else {
            delete doc;
        }
        s->done.release();
    };
    if (!QThreadPool::globalInstance()->tryStart(read))
        read();
}

NoteReadAhead::~NoteReadAhead() {
    if (!m_state->taken)
        delete take();
}

const QByteArray& NoteReadAhead::stream() const {
    return m_state->stream;
}

QTextDocument* NoteReadAhead::take(QString* Error) {
    if (std::exchange(m_state->taken, true))
        return nullptr;
    m_state->done.acquire();
    if (!m_state->doc && Error)
        *Error = m_state->error;
    return std::exchange(m_state->doc, nullptr);
}
