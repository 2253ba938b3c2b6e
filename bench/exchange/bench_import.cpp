// Importing a 100,000-row CSV file beside a bare prepared INSERT loop of the same rows in one
// transaction, and the memory an import takes for 10,000 and for 100,000 rows.
#include "exchange/ImportModels.h"
#include "exchange/ImportRun.h"
#include "platform/core/DateSerial.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <cstdio>

namespace {

using namespace qv::exchange;

// The small file gets a tenth of this, so changing it resizes both files, the item counts and the
// completeness check in BM_ImportCsv together.
constexpr int kRows = 100000;

struct Row {
    QString title;
    double start, finish;
    int completion;
    QString note;
};

// The rows, and the file as the export writes it: quoted fields, the locale's short date with
// four-digit years and its long time.
struct ImportData {
    // Built on the first call and then shared by the benchmarks and memoryGrowth. main calls it
    // before they run, so writing the files falls in no timed section.
    static ImportData& get() {
        static ImportData data;
        return data;
    }
    QTemporaryDir dir;
    QString csv, small;
    std::vector<Row> rows;

    // Each call replaces the previous calendar at the same path. The remove has to come first
    // because QFile::copy does not overwrite, and the permissions are set because a copy takes
    // those of its source, which may be read-only.
    QString freshCalendar() const {
        const QString path = dir.filePath(QStringLiteral("calendar.qvd"));
        QFile::remove(path);
        QFile::copy(QStringLiteral(QV_EMPTY_CALENDAR), path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

private:
    ImportData() {
        const QLocale locale;
        // Shortening to "yy" first keeps a four-digit format from being doubled: "M/d/yyyy"
        // becomes "M/d/yy", then "M/d/yyyy" again, while "dd.MM.yy" becomes "dd.MM.yyyy".
        const QString dateFormat = locale.dateFormat(QLocale::ShortFormat)
                                       .replace(QStringLiteral("yyyy"), QStringLiteral("yy"))
                                       .replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        // The long time format ends in a time zone mark in many locales: "HH:mm:ss t" becomes
        // "HH:mm:ss".
        const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(QStringLiteral(" t")).trimmed();
        const QDateTime base(QDate(2026, 1, 1), QTime(8, 0));
        csv = dir.filePath(QStringLiteral("entries.csv"));
        small = dir.filePath(QStringLiteral("small.csv"));
        QFile f(csv), s(small);
        f.open(QIODevice::WriteOnly);
        s.open(QIODevice::WriteOnly);
        // A UTF-8 byte order mark, then the column names. Their order is what the indices in
        // exportMapping() refer to.
        const QByteArray header =
            "\xEF\xBB\xBF\"Title\",\"BeginDate\",\"EndDate\",\"Completion\",\"Repeat\",\"Description\"\r\n";
        f.write(header);
        s.write(header);
        for (int i = 0; i < kRows; ++i) {
            // A row starts every half hour and lasts an hour, so neighbours overlap: row 3 runs
            // from 9:30 to 10:30. The cast keeps the product in 64 bits should kRows grow past
            // about 1.19 million.
            const QDateTime start = base.addSecs(qint64(i) * 1800);
            const QDateTime finish = start.addSecs(3600);
            Row r{QStringLiteral("Entry number %1 of the year").arg(i), qv::toDateSerial(start),
                  qv::toDateSerial(finish), i % 3 == 0 ? 100 : 0,
                  QStringLiteral("A note line for entry %1, with a comma").arg(i)};
            // The note holds a comma, so its quotes are what keep it one field.
            const QByteArray line = ("\"" + r.title + "\",\"" + locale.toString(start, dateFormat + ' ' + timeFormat) +
                                     "\",\"" + locale.toString(finish, dateFormat + ' ' + timeFormat) + "\",\"" +
                                     QString::number(r.completion) + "\",\"Once\",\"" + r.note + "\"\r\n")
                                        .toUtf8();
            f.write(line);
            if (i < kRows / 10)
                s.write(line);
            // Moved only now, since the line above still reads the title and the note.
            rows.push_back(std::move(r));
        }
    }
};

// Each destination takes a list of zero-based CSV columns. Column 4, "Repeat", is left unmapped.
ImportMapping exportMapping() {
    ImportMapping m;
    m[DestTitle] = {0};
    m[DestStart] = {1};
    m[DestEnd] = {2};
    m[DestCompletion] = {3};
    m[DestDescription] = {5};
    return m;
}

// From a line such as "VmRSS:  12345 kB" it drops the six-character label and takes the first
// word, 12345. It gives 0 when the file can't be read or has no such line.
long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The floor: the same rows, already in memory, through one prepared INSERT in one transaction.
void BM_BareInsertLoop(benchmark::State& state) {
    ImportData& d = ImportData::get();
    for (auto _ : state) {
        state.PauseTiming();
        qv::db::Connection db;
        db.open(d.freshCalendar(), qv::db::OpenMode::Exclusive);
        state.ResumeTiming();
        // Beginning the transaction and preparing the statement are timed too, once per pass, as
        // is the commit.
        qv::db::Transaction t(db);
        qv::db::Query q(db, QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date, All_Day, Completion, "
                                           "Description, Remind, Modified) VALUES (?, ?, ?, 'N', ?, ?, ?, ?)"));
        for (const Row& r : d.rows) {
            q.reset();
            q.bindText(1, r.title);
            q.bindDouble(2, r.start);
            q.bindDouble(3, r.finish);
            q.bindInt(4, r.completion);
            q.bindBlob(5, r.note.toUtf8());
            q.bindDouble(6, r.start);
            q.bindDouble(7, r.start);
            q.exec();
        }
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ImportCsv(benchmark::State& state) {
    ImportData& d = ImportData::get();
    // Outlives the loop, so the check below sees the counts of the last pass.
    ImportCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        qv::db::Connection db;
        db.open(d.freshCalendar(), qv::db::OpenMode::Exclusive);
        state.ResumeTiming();
        counts = importTextFile(db, d.csv, QLatin1Char(','), exportMapping(), QStringLiteral("Untitled"), {});
    }
    if (counts.done != kRows)
        state.SkipWithError("not every row was imported");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same without the Description mapped: the share of building the notes.
void BM_ImportCsvWithoutNotes(benchmark::State& state) {
    ImportData& d = ImportData::get();
    ImportMapping m = exportMapping();
    // An empty column list leaves the destination without a source; the rest of the mapping is as
    // in BM_ImportCsv.
    m[DestDescription].clear();
    for (auto _ : state) {
        state.PauseTiming();
        qv::db::Connection db;
        db.open(d.freshCalendar(), qv::db::OpenMode::Exclusive);
        state.ResumeTiming();
        importTextFile(db, d.csv, QLatin1Char(','), m, QStringLiteral("Untitled"), {});
    }
}

// What the wizard's preview does before the import: finds every record's offset.
void BM_PreviewScan(benchmark::State& state) {
    ImportData& d = ImportData::get();
    for (auto _ : state) {
        // A new model per pass, so no pass starts with the offsets of the one before.
        CsvPreviewModel model;
        model.load(d.csv, QLatin1Char(','));
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// Resident memory growth during an import (peak sampled every 1,000 rows), for 10,000 and 100,000
// rows: streamed, it stays about the same.
void memoryGrowth() {
    ImportData& d = ImportData::get();
    // The small file goes first: memory the allocator keeps after the large one would already be
    // in the next baseline and hide growth.
    for (const QString& file : {d.small, d.csv}) {
        qv::db::Connection db;
        db.open(d.freshCalendar(), qv::db::OpenMode::Exclusive);
        CsvPreviewModel preview;
        // Taken after the database is open, so the growth covers the preview, which stays alive
        // through the import, and the import itself.
        const long before = residentKb();
        preview.load(file, QLatin1Char(','));
        long peak = residentKb();
        const ImportCounts counts =
            importTextFile(db, file, QLatin1Char(','), exportMapping(), QStringLiteral("Untitled"), [&](int row, bool) {
                // Reading /proc for each row would slow the import, so a peak between two samples
                // can be missed.
                if (row % 1000 == 0)
                    peak = std::max(peak, residentKb());
            });
        std::printf("Memory  %6d rows  resident growth during preview + import  %ld KiB\n", counts.done, peak - before);
    }
}

} // namespace

// The fixed iteration count becomes part of the reported name, as "/iterations:3", and main looks
// the results up by that name: change both together.
BENCHMARK(BM_BareInsertLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportCsvWithoutNotes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewScan)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Has to precede QApplication, which picks its platform plugin when constructed.
    benchgoal::offscreenUnlessAsked();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ImportData::get();
    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    std::printf("\n");
    reporter.goal("Ratio (same run)  CSV import / bare INSERT loop", "BM_ImportCsv/iterations:3",
                  "BM_BareInsertLoop/iterations:3", 3.0);
    // Only prints its figures; it checks them against no goal.
    memoryGrowth();
    return benchgoal::exitStatus();
}
