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

#include <cctype>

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

// A web page of about 250 KB with several thousand links: paragraphs of 20 links, a list item and a table
// now and then.
QString linkPage(int links) {
    QString html = QStringLiteral("<html><head><title>Links</title></head><body><h1>Index</h1>");
    for (int i = 0; i < links; ++i) {
        if (i % 500 == 0)
            html += QStringLiteral("<table border=1><tr><td>Section %1</td><td><b>more</b></td></tr></table>").arg(i);
        const bool listItem = i / 20 % 5 == 0;
        if (i % 20 == 0)
            html += listItem ? QStringLiteral("<ul><li>") : QStringLiteral("<p>");
        html += QStringLiteral("<a href=\"https://example.com/p/%1\">Item %1</a> &middot; ").arg(i);
        if (i % 20 == 19)
            html += listItem ? QStringLiteral("</li></ul>") : QStringLiteral("</p>");
    }
    return html + QStringLiteral("</body></html>");
}

// The floor: Qt's own HTML reader on the same page.
void BM_HtmlLinksQtSetHtml(benchmark::State& state) {
    const QString html = linkPage(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * html.toUtf8().size());
}
BENCHMARK(BM_HtmlLinksQtSetHtml)->Arg(4500)->Unit(benchmark::kMillisecond);

void BM_HtmlLinksInsertHtml(benchmark::State& state) {
    const QString html = linkPage(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        QTextCursor c(&doc);
        benchmark::DoNotOptimize(qv::rt::insertHtml(c, html));
    }
    state.SetBytesProcessed(state.iterations() * html.toUtf8().size());
}
BENCHMARK(BM_HtmlLinksInsertHtml)->Arg(4500)->Unit(benchmark::kMillisecond);

// A note whose RTF is about 1 MB.
const QTextDocument& bigNote() {
    static QTextDocument* doc = [] {
        auto* d = new QTextDocument;
        buildNote(d, 4500);
        return d;
    }();
    return *doc;
}

void BM_Rtf1MBRead(benchmark::State& state) {
    const QByteArray rtf = qv::rt::writeRtf(&bigNote());
    for (auto _ : state) {
        QTextDocument back;
        benchmark::DoNotOptimize(qv::rt::readRtf(&back, rtf));
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_Rtf1MBRead)->Unit(benchmark::kMillisecond);

// The floor for reading RTF: building the same document from the note stream, plus one pass over the RTF
// text that finds its groups, control words and text (the least any RTF reader does).
void BM_Rtf1MBFloor(benchmark::State& state) {
    const QByteArray rtf = qv::rt::writeRtf(&bigNote());
    const QByteArray stream = qv::rt::writeNoteStream(&bigNote());
    for (auto _ : state) {
        QTextDocument back;
        benchmark::DoNotOptimize(qv::rt::readNoteStream(&back, stream));
        qsizetype groups = 0, words = 0, text = 0;
        for (qsizetype i = 0; i < rtf.size(); ++i) {
            const char c = rtf[i];
            if (c == '{' || c == '}') {
                ++groups;
            } else if (c == '\\') {
                ++words;
                while (i + 1 < rtf.size() && std::isalnum(quint8(rtf[i + 1])))
                    ++i;
            } else {
                ++text;
            }
        }
        benchmark::DoNotOptimize(groups + words + text);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_Rtf1MBFloor)->Unit(benchmark::kMillisecond);

void BM_HtmlLinksRtfRoundTrip(benchmark::State& state) {
    QTextDocument doc;
    QTextCursor c(&doc);
    qv::rt::insertHtml(c, linkPage(int(state.range(0))));
    for (auto _ : state) {
        QTextDocument back;
        benchmark::DoNotOptimize(qv::rt::readRtf(&back, qv::rt::writeRtf(&doc)));
    }
}
BENCHMARK(BM_HtmlLinksRtfRoundTrip)->Arg(4500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
