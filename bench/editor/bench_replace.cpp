// Replace All of 20,000 matches in a note of about 2.2 million characters, in a shown note editor with
// the command module and the spell checker as the program sets them up (check-as-you-type on, as it is
// by default; the Replace window holds the focus while it runs), up to the editor's next paint, beside
// the floor: a plain QTextEdit of the same size showing the same note, laid out, running the same
// find-and-insert loop in one edit block, up to its next paint. Each run starts from the note as loaded;
// only the replacing and the paint after it are timed.
#include "editor/NoteSearch.h"
#include "editor/RVFindFrm.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SpellChecker.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichTextEditor.h"
#include "../RatioReporter.h"
#include "PaintWatch.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kHits = 20000;
const QSize kEditorSize(800, 600);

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

// The note in a shown editor, laid out to its end as it is a moment after it opens (Qt lays out a long
// document a step at a time while idle), and painted.
void load(QTextEdit* edit) {
    qvbench::runToPaint(edit, [&] {
        qv::rt::readNoteStream(edit->document(), note());
        edit->document()->documentLayout()->documentSize();
    });
}

// The program's spelling set-up: its dictionaries in a program folder of their own, its settings in a
// registry of their own, the command module that makes the spell checker.
struct Program {
    QTemporaryDir dir;
    TRichTextActionsDM* actions = nullptr;

    Program() {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("QUORVEL_HOME", dir.filePath(QStringLiteral("program")).toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("program/Dictionaries")));
        for (const char* f : {"en_US.dic", "en_US.aff"})
            QFile::copy(QStringLiteral(QV_DICTIONARIES "/") + QLatin1String(f),
                        dir.filePath(QStringLiteral("program/Dictionaries/")) + QLatin1String(f));
        actions = new TRichTextActionsDM;
    }
    static Program& get() {
        static Program p;
        return p;
    }
};

// The floor once, on a shown QTextEdit: milliseconds from the loop's start to the paint after it.
double floorOnce(QTextEdit& edit) {
    load(&edit);
    QElapsedTimer t;
    t.start();
    int count = 0;
    qvbench::runToPaint(&edit, [&] {
        QTextDocument* doc = edit.document();
        QTextCursor block(doc);
        block.beginEditBlock();
        QTextCursor at(doc);
        for (;;) {
            QTextCursor found =
                doc->find(kFind, at, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
            if (found.isNull())
                break;
            found.insertText(kReplacement);
            at = found;
            ++count;
        }
        block.endEditBlock();
    });
    const double ms = t.nsecsElapsed() / 1e6;
    return count == kHits ? ms : -1;
}

// The program's note editor, as an entry editor sets it up.
struct ProgramEditor {
    qv::RichTextEditor editor;
    bool liveDuringReplace = false;
    ProgramEditor() {
        editor.resize(kEditorSize);
        Program::get().actions->AttachEditor(&editor);
        editor.show();
    }

    // Replace All once: milliseconds from its start to the editor's paint after it; -1 when it went
    // wrong.
    double replaceOnce() {
        // The note as opened, the caret in it; then the Replace window takes the focus.
        editor.activateWindow();
        editor.setFocus();
        load(&editor);
        TRVFindFrm find;
        find.FEditor = &editor;
        find.show();
        find.activateWindow();
        while (QApplication::activeWindow() != &find)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents();
        liveDuringReplace = RvDxSpellChecker1 && RvDxSpellChecker1->IsLiveSpelling(&editor);
        QElapsedTimer t;
        t.start();
        int count = 0;
        qvbench::runToPaint(&editor, [&] { count = ReplaceAllInEditor(&editor, kFind, kReplacement, true, true); });
        const double ms = t.nsecsElapsed() / 1e6;
        editor.undo();
        // One undo takes it all back; "budgets" holds the word too, though not as a whole word.
        if (count != kHits || editor.document()->toPlainText().count(kFind) != 2 * kHits)
            return -1;
        return ms;
    }
};

void BM_FloorLaidOutQTextEdit(benchmark::State& state) {
    QTextEdit edit;
    edit.resize(kEditorSize);
    edit.show();
    for (auto _ : state) {
        const double ms = floorOnce(edit);
        if (ms < 0)
            state.SkipWithError("the floor missed matches");
        state.SetIterationTime(ms / 1e3);
    }
}

void BM_ReplaceAllInEditor(benchmark::State& state) {
    ProgramEditor program;
    for (auto _ : state) {
        const double ms = program.replaceOnce();
        if (ms < 0)
            state.SkipWithError("Replace All missed matches, or one undo did not take it back");
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["live spelling"] = program.liveDuringReplace ? 1 : 0;
}

BENCHMARK(BM_FloorLaidOutQTextEdit)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllInEditor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchgoal::offscreenUnlessAsked();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    // The goal from medians of runs taking turns, as the load meets both alike.
    QTextEdit floorEdit;
    floorEdit.resize(kEditorSize);
    floorEdit.show();
    ProgramEditor program;
    std::vector<double> ours, floor;
    for (int i = 0; i < 7; ++i) {
        ours.push_back(program.replaceOnce());
        floor.push_back(floorOnce(floorEdit));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(floor.begin(), floor.end());
    const bool failed = ours.front() < 0 || floor.front() < 0;
    const double oursMs = ours[ours.size() / 2], floorMs = floor[floor.size() / 2];
    std::printf("Replace All to its paint %.0f ms (live spelling %s while the Replace window has the focus), a "
                "laid-out QTextEdit's loop to its paint %.0f ms (medians of runs taking turns)\n",
                oursMs, program.liveDuringReplace ? "on" : "off", floorMs);
    benchgoal::check("Replace All, 20,000 matches in a 2 MB note / a laid-out QTextEdit's loop, to their paints",
                     failed ? 0.0 : oursMs / floorMs, 1.3);
    benchmark::Shutdown();
    return benchgoal::exitStatus();
}
