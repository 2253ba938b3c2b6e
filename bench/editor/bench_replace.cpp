// Replace All of 20,000 matches in a note of about 2.2 million characters, in a shown note editor,
// beside the floor: the same find-and-insert loop straight on a plain QTextDocument holding the same
// note. Each run starts from the note as loaded; only the replacing is timed.
#include "editor/NoteSearch.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichTextEditor.h"
#include "../RatioReporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int kHits = 20000;

// 20,000 paragraphs of some 110 characters, each with one "budget" among words that are not.
const QByteArray& note() {
    static const QByteArray stream = [] {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        for (int p = 0; p < kHits; ++p) {
            if (p)
                c.insertBlock();
            c.insertText(QStringLiteral("Line %1 of the yearly plan: the ").arg(p, 5, 10, QLatin1Char('0')),
                         QTextCharFormat());
            c.insertText(QStringLiteral("budget"), bold);
            c.insertText(QStringLiteral(" for travel, rooms and the meals that budgets often leave out."),
                         QTextCharFormat());
        }
        return qv::rt::writeNoteStream(&doc);
    }();
    return stream;
}

const QString kFind = QStringLiteral("budget");
const QString kReplacement = QStringLiteral("allowance");

void BM_FloorFindInsertLoop(benchmark::State& state) {
    for (auto _ : state) {
        QTextDocument doc;
        qv::rt::readNoteStream(&doc, note());
        QElapsedTimer t;
        t.start();
        QTextCursor at(&doc);
        int count = 0;
        for (;;) {
            QTextCursor found = doc.find(kFind, at, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
            if (found.isNull())
                break;
            found.insertText(kReplacement);
            at = found;
            ++count;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (count != kHits)
            state.SkipWithError("the floor missed matches");
    }
}

void BM_ReplaceAllInEditor(benchmark::State& state) {
    qv::RichTextEditor editor;
    editor.resize(800, 600);
    editor.show();
    for (auto _ : state) {
        qv::rt::readNoteStream(editor.document(), note());
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const int count = ReplaceAllInEditor(&editor, kFind, kReplacement, true, true);
        // What the window owes before it answers again.
        QApplication::processEvents();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (count != kHits)
            state.SkipWithError("Replace All missed matches");
        editor.undo();
        // "budgets" holds the word too, though not as a whole word.
        if (editor.document()->toPlainText().count(kFind) != 2 * kHits)
            state.SkipWithError("one undo did not take the replacement back");
    }
}

BENCHMARK(BM_FloorFindInsertLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllInEditor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchgoal::offscreenUnlessAsked();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.goal("Replace All, 20,000 matches in a 2 MB note / QTextDocument find-and-insert loop",
                  "BM_ReplaceAllInEditor/iterations:3/manual_time", "BM_FloorFindInsertLoop/iterations:3/manual_time",
                  2.0);
    benchmark::Shutdown();
    return benchgoal::exitStatus();
}
