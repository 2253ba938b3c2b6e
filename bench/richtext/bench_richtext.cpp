// Note stream, RTF and HTML speed on a note of n paragraphs with a table and a picture every 20, and on
// web pages: one of many links, one styled by many style blocks.
#include "platform/richtext/HtmlFormat.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RtfFormat.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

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

// A saved web page of about 384 KB whose look comes from 15 <style> blocks, as mail programs and
// browsers save them: the rules hidden in comments for old readers (Qt's own reader among them), most
// of them for classes the page does not use or about layout a text document has no use for, the rest
// giving colours, fonts and alignment to classes, ids and nested elements of the page. The sheets
// make up most of the page, the body the rest.
constexpr int kRulesPerBlock = 300;
QString styledPage() {
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Newsletter</title>\n");
    static const char* colors[] = {"#1a3c6e", "#8b0000", "#2e7d32", "#6a1b9a", "#ef6c00", "#37474f"};
    for (int b = 0; b < 15; ++b) {
        html += QStringLiteral("<style type=\"text/css\"><!--\n");
        for (int i = 0; i < kRulesPerBlock; ++i) {
            const QString c = QLatin1String(colors[(b + i) % 6]);
            switch (i % 6) {
            case 0:
                html += QStringLiteral(".s%1-%2 { color: %3; font-weight: bold; }\n").arg(b).arg(i).arg(c);
                break;
            case 1:
                html += QStringLiteral("p.s%1-%2, li.s%1-%2 { margin: 4px 0; text-align: justify; }\n").arg(b).arg(i);
                break;
            case 2:
                html += QStringLiteral("#n%1-%2 { font-style: italic; background-color: #f4f4f4; }\n").arg(b).arg(i);
                break;
            case 3:
                html += QStringLiteral("div.box%1 .s%1-%2 span { text-decoration: underline; color: %3; }\n")
                            .arg(b)
                            .arg(i)
                            .arg(c);
                break;
            case 4:
                html += QStringLiteral(".u%1-%2 { display: flex; box-shadow: 0 1px 2px #ccc; transition: all .2s; }\n")
                            .arg(b)
                            .arg(i);
                break;
            default:
                html +=
                    QStringLiteral("td > a.s%1-%2 { font-size: 11pt; } a.s%1-%2:hover { color: red; }\n").arg(b).arg(i);
                break;
            }
        }
        html += QStringLiteral("@media print { .noprint%1 { display: none; } }\n--></style>\n").arg(b);
    }
    html += QStringLiteral("</head><body>\n");
    int n = 0;
    while (html.size() < 384 * 1024 - 2000) {
        const int b = n % 15, i = (n * 7) % 60, k = n++;
        html +=
            QStringLiteral("<div class=\"box%1\"><h2 class=\"s%1-%2\">Section %3</h2>\n").arg(b).arg(i - i % 6).arg(k);
        html += QStringLiteral(
                    "<p class=\"s%1-%2\">Paragraph %3 of the letter, <span class=\"s%1-%4\">marked words</span>, "
                    "<b>bold words</b> and <a class=\"s%1-%5\" href=\"https://example.com/%3\">a link</a> "
                    "to read on.</p>\n")
                    .arg(b)
                    .arg(i - i % 6 + 1)
                    .arg(k)
                    .arg(i - i % 6)
                    .arg(i - i % 6 + 5);
        html += QStringLiteral("<div class=\"s%1-%2\"><p>Nested text <span>underlined by its box</span> and "
                               "<i id=\"n%1-%3\">an id's words</i>.</p></div>\n")
                    .arg(b)
                    .arg(i - i % 6 + 3)
                    .arg(i - i % 6 + 2);
        html +=
            QStringLiteral("<table><tr><td><a class=\"s%1-%2\" href=\"#top\">cell link</a></td><td>cell %3</td></tr>"
                           "</table><ul><li class=\"s%1-%4\">an item</li><li>another item</li></ul></div>\n")
                .arg(b)
                .arg(i - i % 6 + 5)
                .arg(k)
                .arg(i - i % 6 + 1);
    }
    return html + QStringLiteral("</body></html>\n");
}

// The floor: Qt's own HTML reader on the same page (which, like old readers, skips the commented sheets).
void BM_HtmlStyledQtSetHtml(benchmark::State& state) {
    const QString html = styledPage();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * html.toUtf8().size());
}
BENCHMARK(BM_HtmlStyledQtSetHtml)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HtmlStyledInsertHtml(benchmark::State& state) {
    const QString html = styledPage();
    for (auto _ : state) {
        QTextDocument doc;
        QTextCursor c(&doc);
        benchmark::DoNotOptimize(qv::rt::insertHtml(c, html));
    }
    state.SetBytesProcessed(state.iterations() * html.toUtf8().size());
}
BENCHMARK(BM_HtmlStyledInsertHtml)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    // The page's sheets carry properties Qt's reader does not know; it says so for each of them.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtWarningMsg || !message.startsWith(QLatin1String("QCssParser")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    // The goal from medians of alternated runs, so that the machine's load weighs on both alike.
    const QString page = styledPage();
    std::vector<double> ours, qt;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        {
            QTextDocument doc;
            QTextCursor c(&doc);
            qv::rt::insertHtml(c, page);
        }
        ours.push_back(double(t.nsecsElapsed()));
        t.start();
        {
            QTextDocument doc;
            doc.setHtml(page);
        }
        qt.push_back(double(t.nsecsElapsed()));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(qt.begin(), qt.end());
    std::printf("\n384 KB page with 15 style blocks: insertHtml %.1f ms, QTextDocument::setHtml %.1f ms (medians)\n",
                ours[10] / 1e6, qt[10] / 1e6);
    benchgoal::check("Ratio (alternated runs)  styled page: insertHtml / QTextDocument::setHtml", ours[10] / qt[10],
                     2.0);
    benchmark::Shutdown();
    return benchgoal::exitStatus();
}
