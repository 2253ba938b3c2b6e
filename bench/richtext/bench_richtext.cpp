// Note stream, RTF and HTML speed on a note of n paragraphs with a table and a picture every 20.
#include "platform/richtext/HtmlFormat.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RtfFormat.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

void buildNote(QTextDocument* doc, int paragraphs) {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    QTextCursor c(doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int i = 0; i < paragraphs; ++i) {
        if (i)
            c.insertBlock();
        c.insertText(QStringLiteral("Paragraph %1 with "), QTextCharFormat());
        c.insertText(QStringLiteral("bold words"), bold);
        c.insertText(QStringLiteral(" and plain text after them."), QTextCharFormat());
        if (i % 20 == 0) {
            qv::rt::insertPicture(c, png);
            c.insertBlock();
            qv::rt::insertTable(c, 3, 4);
            c.movePosition(QTextCursor::End);
        }
    }
}

void BM_NoteStreamWrite(benchmark::State& state) {
    QTextDocument doc;
    buildNote(&doc, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::rt::writeNoteStream(&doc));
}
BENCHMARK(BM_NoteStreamWrite)->Arg(10)->Arg(200);

void BM_NoteStreamRead(benchmark::State& state) {
    QTextDocument doc;
    buildNote(&doc, int(state.range(0)));
    const QByteArray bytes = qv::rt::writeNoteStream(&doc);
    for (auto _ : state) {
        QTextDocument back;
        benchmark::DoNotOptimize(qv::rt::readNoteStream(&back, bytes));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_NoteStreamRead)->Arg(10)->Arg(200);

void BM_RtfRoundTrip(benchmark::State& state) {
    QTextDocument doc;
    buildNote(&doc, int(state.range(0)));
    for (auto _ : state) {
        QTextDocument back;
        benchmark::DoNotOptimize(qv::rt::readRtf(&back, qv::rt::writeRtf(&doc)));
    }
}
BENCHMARK(BM_RtfRoundTrip)->Arg(10)->Arg(200);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
