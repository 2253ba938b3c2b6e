// The Find window's search over 100,000 entries whose notes average 2 KB, by titles alone and with
// the notes parsed, beside the floor: a bare SQLCipher read of the same columns in the same order.
// The goals come from runs taking turns, with the part of the search with notes that is its own work on
// the notes beside them. For scale, the same read with every note built into a document, as the editor
// opens it.
#include "editor/EntrySearch.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/NoteText.h"
#include "platform/scheduler/SchedulerStorage.h"
#include "../RatioReporter.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kEntries = 100000;

// About 2 KB of stream: fourteen paragraphs, some words bold.
QByteArray buildNote(int i) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int p = 0; p < 14; ++p) {
        if (p)
            c.insertBlock();
        c.insertText(QStringLiteral("Paragraph %1 of note %2, about the ").arg(p).arg(i), QTextCharFormat());
        c.insertText(QStringLiteral("meeting"), bold);
        c.insertText(QStringLiteral(" and what to bring along."), QTextCharFormat());
    }
    return qv::rt::writeNoteStream(&doc);
}

struct Data {
    QTemporaryDir dir;
    QString path;
    qv::db::Connection connection;
    qv::SchedulerStorage storage;
    qint64 noteBytes = 0;

    Data() {
        path = dir.filePath(QStringLiteral("calendar.qvd"));
        QFile::copy(QStringLiteral(QV_EMPTY_CALENDAR), path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        connection.open(path, qv::db::OpenMode::Exclusive);
        qv::db::Transaction tx(connection);
        qv::db::Query q(connection, QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date, Completion, "
                                                   "Description) VALUES (?, ?, ?, ?, ?)"));
        const double start = qv::toDateSerial(QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
        for (int i = 0; i < kEntries; ++i) {
            // A few distinct notes, so that building them does not dominate the set-up.
            static QByteArray notes[16];
            QByteArray& note = notes[i % 16];
            if (note.isEmpty())
                note = buildNote(i);
            noteBytes += note.size();
            q.reset();
            q.bindText(1, QStringLiteral("Entry %1").arg(i));
            q.bindDouble(2, start + i % 900);
            q.bindDouble(3, start + i % 900 + 1.0 / 24);
            q.bindInt(4, i % 7 == 0 ? 100 : 0);
            q.bindBlob(5, note);
            q.exec();
        }
        tx.commit();
    }
    static Data& get() {
        static Data d;
        return d;
    }
};

// The floor: every row, the columns the search reads, straight through SQLite's API.
void bareRead(bool notes) {
    sqlite3* db = Data::get().connection.handle();
    sqlite3_stmt* st = nullptr;
    const char* sql = notes ? "SELECT ID, Type, Completion, Title, Repeat, OwnerID, Per_Type, Repeat_Count, "
                              "Description FROM Calendar ORDER BY ID"
                            : "SELECT ID, Type, Completion, Title, Repeat, OwnerID, Per_Type, Repeat_Count "
                              "FROM Calendar ORDER BY ID";
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0) + sqlite3_column_bytes(st, 3) + sqlite3_column_int(st, 2);
        benchmark::DoNotOptimize(sqlite3_column_text(st, 3));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
        if (notes)
            benchmark::DoNotOptimize(sqlite3_column_blob(st, 8)), sum += sqlite3_column_bytes(st, 8);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
}

// The bare read, each note built into a document and its paragraphs searched.
void readWithDocuments() {
    sqlite3* db = Data::get().connection.handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, Title, Description FROM Calendar ORDER BY ID", -1, &st, nullptr);
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    const QString needle = QStringLiteral("zebra");
    int found = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray note(static_cast<const char*>(sqlite3_column_blob(st, 2)), sqlite3_column_bytes(st, 2));
        if (!qv::rt::readNoteStream(&doc, note))
            continue;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            found += TextContains(b.text(), needle, false, false) ? 1 : 0;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(found);
}

void search(benchmark::State& state, bool notes) {
    Data& d = Data::get();
    TEntrySearchOptions options;
    options.text = QStringLiteral("zebra"); // in no title and no note: every row and note is read
    options.searchDescription = notes;
    std::size_t hits = 0;
    for (auto _ : state) {
        TEntrySearch s(d.connection, d.storage, options);
        while (s.Step(256)) {
        }
        hits = s.Hits().size();
    }
    state.counters["hits"] = double(hits);
}

void BM_BareReadTitles(benchmark::State& state) {
    for (auto _ : state)
        bareRead(false);
}
void BM_SearchTitles(benchmark::State& state) {
    search(state, false);
}
void BM_BareReadWithNotes(benchmark::State& state) {
    for (auto _ : state)
        bareRead(true);
    state.counters["note KB"] = double(Data::get().noteBytes) / kEntries / 1024;
}
void BM_SearchWithNotes(benchmark::State& state) {
    search(state, true);
}

void BM_ReadWithDocuments(benchmark::State& state) {
    for (auto _ : state)
        readWithDocuments();
}

BENCHMARK(BM_BareReadTitles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTitles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadWithNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWithNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWithDocuments)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Data::get();
    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    if (reporter.times.count("BM_ReadWithDocuments") && reporter.times["BM_BareReadWithNotes"] > 0)
        std::printf("notes built into documents / bare read with notes: %.2f (for scale)\n",
                    reporter.times["BM_ReadWithDocuments"] / reporter.times["BM_BareReadWithNotes"]);
    // The goals from medians of runs taking turns, as the load meets each search and its floor alike.
    std::size_t hits = 0;
    auto run = [&](bool notes) {
        TEntrySearchOptions options;
        options.text = QStringLiteral("zebra");
        options.searchDescription = notes;
        TEntrySearch s(Data::get().connection, Data::get().storage, options);
        while (s.Step(256)) {
        }
        hits += s.Hits().size();
    };
    // What the search does beyond the read: each note's text taken from its stream and searched.
    std::vector<QByteArray> notes;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(Data::get().connection.handle(), "SELECT Description FROM Calendar ORDER BY ID", -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            notes.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
    }
    const TTextMatcher matcher(QStringLiteral("zebra"), false, false);
    qv::rt::NoteTextReader reader;
    const std::vector<double> ms = benchgoal::alternatedMedians(
        {[&] { run(false); }, [] { bareRead(false); }, [&] { run(true); }, [] { bareRead(true); },
         [&] {
             for (const QByteArray& n : notes)
                 hits += reader.read(n) && matcher.In(reader.text()) ? 1 : 0;
         }},
        5);
    std::printf("search titles %.0f ms, bare read %.0f ms; search with notes %.0f ms, bare read with notes %.0f ms, "
                "of which the search's own work on the notes (their text read from the streams and searched, "
                "from memory) %.0f ms (medians of runs taking turns)\n",
                ms[0], ms[1], ms[2], ms[3], ms[4]);
    benchgoal::check("search titles / bare read", ms[0] / ms[1], 2.0);
    benchgoal::check("search with notes / bare read with notes", ms[2] / ms[3], 5.0);
    benchmark::DoNotOptimize(hits);
    benchmark::Shutdown();
    return benchgoal::exitStatus();
}
