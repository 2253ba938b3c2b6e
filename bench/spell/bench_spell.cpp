// Checking a note against Hunspell's own spell() over the same words, and one keystroke in a long
// note with live spelling on.
#include "../RatioReporter.h"
#include "editor/SpellChecker.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/spell/SpellEngine.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>

#include <benchmark/benchmark.h>
#include <hunspell.hxx>

#include <cstdio>

namespace {

const QString kDir = QStringLiteral(QV_DICTIONARIES);

// Words of the English dictionary with one in twenty misspelt, in paragraphs of 100 words.
QStringList makeNote(int words) {
    static QStringList vocabulary = [] {
        QStringList v;
        QFile f(kDir + QStringLiteral("/en_US.dic"));
        if (f.open(QIODevice::ReadOnly)) {
            // The first line of a .dic file is its word count, not a word.
            f.readLine();
            while (!f.atEnd()) {
                // An entry such as "walk/SG" keeps only "walk"; trimming drops the line end of
                // entries without flags.
                const QString w = QString::fromUtf8(f.readLine()).section(QLatin1Char('/'), 0, 0).trimmed();
                // At least three letters, so that the swap below has two different places to work
                // on; the lower-case start leaves out names and most abbreviations.
                if (w.size() > 2 && w[0].isLower())
                    v.append(w);
            }
        }
        return v;
    }();
    // The fixed seed gives the same text on every run, and a shorter note is the beginning of a
    // longer one.
    QRandomGenerator rng(17);
    QStringList paragraphs;
    QStringList current;
    for (int i = 0; i < words; ++i) {
        // Drawing from at most the first 8000 words makes a 20,000-word note repeat many of them,
        // which gives the engine's word cache something to do.
        QString w = vocabulary.at(int(rng.bounded(quint32(std::min<qsizetype>(vocabulary.size(), 8000)))));
        // The second and last letters change places: "window" becomes "wwndoi". A word where they
        // are equal, such as "papa", stays right, so slightly fewer than one in twenty are wrong.
        if (rng.bounded(20) == 0)
            std::swap(w[1], w[w.size() - 1]);
        current.append(w);
        if (current.size() == 100) {
            paragraphs.append(current.join(QLatin1Char(' ')) + QLatin1Char('.'));
            current.clear();
        }
    }
    if (!current.isEmpty())
        paragraphs.append(current.join(QLatin1Char(' ')));
    return paragraphs;
}

qv::SpellEngine& engine() {
    // Loaded on first use and never deleted, so its destructor does not run after main's
    // QApplication is gone.
    static qv::SpellEngine* e = [] {
        auto* e = new qv::SpellEngine;
        QSignalSpy loaded(e, &qv::SpellEngine::dictionaryLoaded);
        e->addDictionary({kDir + "/en_US.dic", kDir + "/en_US.aff", 0, 1033, true}, true);
        // Runs the event loop until the dictionary is reported loaded, for 30 seconds at most;
        // this needs the QApplication to exist already.
        loaded.wait(30000);
        return e;
    }();
    return *e;
}

const QStringList& note20k() {
    static const QStringList n = makeNote(20000);
    return n;
}

// The floor: Hunspell's spell() over the same words, already split and encoded.
void BM_HunspellSpell(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count. Hunspell takes the affix file first, then the word list.
    static Hunspell h(QFile::encodeName(kDir + "/en_US.aff").constData(),
                      QFile::encodeName(kDir + "/en_US.dic").constData());
    // The engine's own splitter picks the words, so both benchmarks look at the same ones;
    // splitting and encoding stay outside the timed loop.
    std::vector<std::string> words;
    for (const QString& p : note20k())
        for (const qv::SpellEngine::Word& w : qv::SpellEngine::words(p))
            words.push_back(p.mid(w.start, w.length).toStdString());
    for (auto _ : state) {
        int wrong = 0;
        for (const std::string& w : words)
            wrong += !h.spell(w);
        benchmark::DoNotOptimize(wrong);
    }
    state.counters["words"] = double(words.size());
}
BENCHMARK(BM_HunspellSpell)->Unit(benchmark::kMillisecond);

// The whole note through the engine: splitting, options, addresses, repeated words; each word is
// looked up once per run (the engine's word cache starts empty every time).
void BM_CheckNote(benchmark::State& state) {
    qv::SpellEngine& e = engine();
    const qv::SpellOptions options = e.options();
    qv::SpellOptions other = options;
    other.ignoreUrls = !other.ignoreUrls;
    int marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Switching to different options and back is what empties the cache. Both calls run with
        // the clock stopped, and the second restores the options being measured.
        e.setOptions(other);
        e.setOptions(options);
        state.ResumeTiming();
        marked = 0;
        for (const QString& p : note20k())
            marked += int(e.check(p).size());
        benchmark::DoNotOptimize(marked);
    }
    state.counters["marked"] = marked;
}
BENCHMARK(BM_CheckNote)->Unit(benchmark::kMillisecond);

// One character typed in the middle of a 5,000-word note with live spelling on, beside checking the
// whole note once (what a re-check of everything would cost).
struct LiveNote {
    TSpellChecker checker;
    qv::RichTextEditor editor;
    LiveNote() {
        checker.Engine().addDictionary({kDir + "/en_US.dic", kDir + "/en_US.aff", 0, 1033, true}, true);
        QSignalSpy loaded(&checker.Engine(), &qv::SpellEngine::dictionaryLoaded);
        loaded.wait(30000);
        // The dictionary and the text are in place before live spelling starts.
        editor.setPlainText(makeNote(5000).join(QLatin1Char('\n')));
        checker.AttachEditor(&editor);
        checker.StartLiveSpelling(&editor);
        // With 50 paragraphs this is block 25, counted from 0. The cursor must be handed back to
        // the editor, since the benchmark types wherever the editor's own cursor stands.
        QTextCursor c(editor.document()->findBlockByNumber(editor.document()->blockCount() / 2));
        c.movePosition(QTextCursor::EndOfBlock);
        editor.setTextCursor(c);
    }
};

LiveNote& liveNote() {
    static LiveNote* n = new LiveNote;
    return *n;
}

void BM_KeystrokeLiveSpelling(benchmark::State& state) {
    LiveNote& n = liveNote();
    for (auto _ : state) {
        // textCursor() returns a copy, but the edit goes to the shared document and moves the
        // editor's cursor past the "x". The deletion therefore removes just that letter, untimed,
        // and the note keeps its length from run to run.
        n.editor.textCursor().insertText(QStringLiteral("x"));
        state.PauseTiming();
        n.editor.textCursor().deletePreviousChar();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeystrokeLiveSpelling)->Unit(benchmark::kMicrosecond);

// Hands the editor the checker it already has; that call is the whole-note check being timed.
void BM_RecheckWholeNote(benchmark::State& state) {
    LiveNote& n = liveNote();
    for (auto _ : state)
        n.editor.setSpellChecker(&n.checker);
}
BENCHMARK(BM_RecheckWholeNote)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    const auto t = reporter.times;
    // A benchmark filter on the command line can leave either result out, so both names are looked
    // for before they are read.
    if (t.count("BM_CheckNote") && t.count("BM_HunspellSpell"))
        std::printf("20,000-word note: check %.2f ms, Hunspell spell() %.2f ms\n", t.at("BM_CheckNote"),
                    t.at("BM_HunspellSpell"));
    // Only this ratio has a goal, 1.5; the keystroke times are just printed.
    reporter.goal("20,000-word note: check / Hunspell spell()", "BM_CheckNote", "BM_HunspellSpell", 1.5);
    if (t.count("BM_KeystrokeLiveSpelling") && t.count("BM_RecheckWholeNote"))
        std::printf("5,000-word note: keystroke %.1f us, whole-note re-check %.1f us\n",
                    t.at("BM_KeystrokeLiveSpelling"), t.at("BM_RecheckWholeNote"));
    return benchgoal::exitStatus();
}
