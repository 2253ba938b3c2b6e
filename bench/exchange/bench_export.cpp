// Exporting 100,000 entries to CSV, beside the floor: reading the same rows straight from the
// calendar file and writing the same bytes.
#include "exchange/CsvWriter.h"
#include "exchange/ExportRows.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <cstdio>

namespace {

constexpr int kEntries = 100000;
const QDate kFirst(2026, 1, 1), kLast(2026, 12, 31);

struct ExportData {
    static ExportData& get() {
        static ExportData data;
        return data;
    }
    QTemporaryDir dir;
    QString csv, floorCsv;
    QByteArray bytes; // what the export writes, for the floor to write again
    TDatabasesDM* module = nullptr;

private:
    ExportData() {
        qputenv("QUORVEL_HOME", QFile::encodeName(dir.path()));
        QDir(dir.path()).mkpath("Templates");
        QDir(dir.path()).mkpath("TmpFiles");
        for (const char* f : {"calendar.qvd"}) {
            QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/") + f, dir.filePath(f));
            QFile(dir.filePath(f)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        fill(dir.filePath("calendar.qvd"));
        csv = dir.filePath("Calendar.csv");
        floorCsv = dir.filePath("floor.csv");
        module = new TDatabasesDM;
        module->OpenDatabase(dir.filePath("calendar.qvd"));
    }

    // A year of single entries, a quarter of them with a two-paragraph note.
    static void fill(const QString& path) {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Bring the papers, \"all of them\".\nCall back before noon."));
        const QByteArray note = qv::rt::writeNoteStream(&doc);
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Exclusive);
        qv::db::Transaction tx(c);
        qv::db::Query insert(
            c, QStringLiteral(
                   "INSERT INTO Calendar (Title, B_Date, End_Date, Completion, Description) VALUES (?,?,?,?,?)"));
        const double first = qv::toDateSerial(kFirst);
        for (int i = 0; i < kEntries; ++i) {
            const double start = first + (i % 365) + (8 + i % 10) / 24.0 + (i % 4) * 0.25 / 24;
            insert.reset();
            insert.bindText(1, QStringLiteral("Entry number %1, with a \"title\"").arg(i));
            insert.bindDouble(2, start);
            insert.bindDouble(3, start + 1.0 / 24);
            insert.bindInt(4, i % 7 == 0 ? 100 : 0);
            if (i % 4 == 0)
                insert.bindBlob(5, note);
            else
                insert.bindNull(5);
            insert.exec();
        }
        tx.commit();
    }
};

// The dialog's CSV export without the window: the rows streamed to the file from the events.
void BM_ExportCsv(benchmark::State& state) {
    ExportData& d = ExportData::get();
    for (auto _ : state) {
        int rows = 0;
        qv::exchange::writeCsvExport(EntriesStorage(), d.module->ADOConnection1, kFirst, kLast, {}, d.csv, {},
                                     [&](int written) { rows = written; });
        state.counters["rows"] = double(rows);
    }
}

// The floor: the same rows' columns read from the calendar file, and the same bytes written.
void bareReadAndWrite(ExportData& d) {
    if (d.bytes.isEmpty()) {
        QFile f(d.csv);
        if (f.open(QIODevice::ReadOnly))
            d.bytes = f.readAll();
    }
    qint64 sum = 0;
    qv::db::Query q(d.module->ADOConnection1,
                    QStringLiteral("SELECT Title, B_Date, End_Date, Completion, Repeat, Description FROM Calendar"));
    while (q.next()) {
        sum += q.textValue(0).size() + qint64(q.doubleValue(1) + q.doubleValue(2)) + q.intValue(3) +
               q.textValue(4).size() + q.blobValue(5).size();
    }
    benchmark::DoNotOptimize(sum);
    qv::writeFileAtomically(d.floorCsv, d.bytes);
}

void exportCsv(ExportData& d) {
    qv::exchange::writeCsvExport(EntriesStorage(), d.module->ADOConnection1, kFirst, kLast, {}, d.csv);
}

void BM_BareReadAndWrite(benchmark::State& state) {
    ExportData& d = ExportData::get();
    for (auto _ : state)
        bareReadAndWrite(d);
}

BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BareReadAndWrite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    benchgoal::offscreenUnlessAsked();
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    ExportData::get();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    // The goal from medians of alternated runs, so that the machine's load weighs on both alike.
    ExportData& d = ExportData::get();
    const std::vector<double> ms = benchgoal::alternatedMedians({[&] { exportCsv(d); }, [&] { bareReadAndWrite(d); }});
    std::printf("CSV export %.1f ms, bare read plus write %.1f ms (medians of alternated runs)\n", ms[0], ms[1]);
    benchgoal::check("CSV export of " + std::to_string(kEntries) + " entries / bare read plus write", ms[0] / ms[1],
                     2.0);
    return benchgoal::exitStatus();
}
