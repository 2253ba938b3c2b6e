// Exporting 100,000 entries to CSV, beside the floor: reading the same rows raw from the calendar file
// through SQLite's own calls, and writing the same bytes with a plain write and an fsync.
#include "exchange/CsvWriter.h"
#include "exchange/ExportRows.h"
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

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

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

// The floor: the same rows' columns read raw through SQLite's own calls, and the same bytes written to a
// new file and synced, as a plain program writing them would.
void bareReadAndWrite(ExportData& d) {
    if (d.bytes.isEmpty()) {
        QFile f(d.csv);
        if (f.open(QIODevice::ReadOnly))
            d.bytes = f.readAll();
    }
    sqlite3* db = d.module->ADOConnection1.handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Title, B_Date, End_Date, Completion, Repeat, Description FROM Calendar", -1, &st,
                       nullptr);
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_bytes(st, 0) + qint64(sqlite3_column_double(st, 1) + sqlite3_column_double(st, 2)) +
               sqlite3_column_int(st, 3) + sqlite3_column_bytes(st, 4) + sqlite3_column_bytes(st, 5);
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 4));
        benchmark::DoNotOptimize(sqlite3_column_blob(st, 5));
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    const int fd = ::open(QFile::encodeName(d.floorCsv).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    for (qsizetype at = 0; at < d.bytes.size();) {
        const ssize_t n = ::write(fd, d.bytes.constData() + at, std::size_t(d.bytes.size() - at));
        if (n <= 0)
            break;
        at += n;
    }
    ::fsync(fd);
    ::close(fd);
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
    benchgoal::runBenchmarks(&reporter);
    std::printf("\n");
    // The goal from medians of alternated runs, so that the machine's load weighs on both alike.
    ExportData& d = ExportData::get();
    const std::vector<double> ms = benchgoal::alternatedMedians({[&] { exportCsv(d); }, [&] { bareReadAndWrite(d); }});
    std::printf("CSV export %.1f ms, raw read plus a plain write and fsync %.1f ms (medians of alternated runs)\n",
                ms[0], ms[1]);
    benchgoal::check("CSV export of " + std::to_string(kEntries) + " entries / raw read plus write and fsync",
                     ms[0] / ms[1], 2.0);
    return benchgoal::exitStatus();
}
