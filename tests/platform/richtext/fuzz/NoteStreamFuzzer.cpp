// libFuzzer entry for the note stream reader: every input must give a document or an error.
#include "platform/richtext/NoteStream.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
    QTextDocument doc;
    QString error;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (qv::rt::readNoteStream(&doc, bytes, &error)) {
        doc.setTextWidth(300);
        doc.documentLayout()->documentSize();
        qv::rt::writeNoteStream(&doc);
    }
    return 0;
}

// Fontconfig's caches live until exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
