// Backup speed beside SQLite's backup copy and libgcab alone, and the folder thumbnails beside a bare reduced decode.
#include "CalendarFill.h"
#include "app/BackgroundPicture.h"
#include "platform/cab/Cabinet.h"
#include "platform/db/Compaction.h"
#include "store/DatabasesDM.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <cstdio>

bool gcabFloor(const std::string& source, const std::string& scratch, const std::string& cabinetPath);

namespace {

using namespace qvbench;

struct BackupData {
    static BackupData& get() {
        static BackupData data;
        return data;
    }
    QTemporaryDir dir;
    QString calendar, floorCalendar, out;
    TDatabasesDM* module = nullptr;

private:
    BackupData() {
        // The compaction's scratch file goes to TmpFiles of the program folder.
        qputenv("QUORVEL_HOME", QFile::encodeName(dir.path()));
        QDir(dir.path()).mkpath("TmpFiles");
        calendar = dir.filePath("calendar.qvd");
        QFile::copy(QStringLiteral(QV_EMPTY_CALENDAR), calendar);
        QFile(calendar).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        fillCalendar(calendar, 100000);
        // The floor reads a copy: the calendar itself is the module's, locked.
        floorCalendar = dir.filePath("floor.qvd");
        QFile::copy(calendar, floorCalendar);
        out = dir.filePath("out");
        QDir().mkpath(out);
        module = new TDatabasesDM;
        module->OpenDatabase(calendar);
    }
};

void clearOut() {
    QDir d(BackupData::get().out);
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden))
        d.remove(f);
}

void BM_GcabAlone(benchmark::State& state) {
    BackupData& d = BackupData::get();
    for (auto _ : state) {
        clearOut();
        if (!gcabFloor(QFile::encodeName(d.floorCalendar).toStdString(),
                       QFile::encodeName(d.dir.filePath("TmpFiles/floor-copy.qvd")).toStdString(),
                       QFile::encodeName(d.out + "/floor.cab").toStdString()))
            state.SkipWithError("the floor failed");
    }
}

// The cabinet step of a backup: the open calendar copied through its connection, written, synced,
// read back and checked, named.
void BM_BackupCabinet(benchmark::State& state) {
    BackupData& d = BackupData::get();
    for (auto _ : state) {
        clearOut();
        if (!d.module->CreateBackupFile(d.calendar, d.out))
            state.SkipWithError("backup failed");
    }
}

// The same step without reading the cabinet back: the copy through the connection, the cabinet
// written, synced and named.
void BM_BackupUnchecked(benchmark::State& state) {
    BackupData& d = BackupData::get();
    const QString copy = d.dir.filePath("TmpFiles/unchecked.qvd");
    for (auto _ : state) {
        clearOut();
        QFile::remove(copy);
        d.module->ADOTableCalendar.close();
        qv::db::copyDatabase(d.module->ADOConnection1, copy);
        d.module->OpenCalendarTable();
        std::string error;
        if (!qv::cab::writeSingleFileCabinet(QFile::encodeName(d.out + "/unchecked.qvd.copy").toStdString(),
                                             "calendar.qvd", QFile::encodeName(copy).toStdString(), error))
            state.SkipWithError(error.c_str());
    }
    QFile::remove(copy);
}

void BM_Compaction(benchmark::State& state) {
    BackupData& d = BackupData::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.module->CompactDatabase(d.calendar));
}

// Wall time: the backup compresses on a worker thread, so the calling thread's CPU time says nothing.
BENCHMARK(BM_GcabAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BackupUnchecked)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BackupCabinet)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Compaction)->Unit(benchmark::kMillisecond);

// 200 large photos: the list's thread to its last thumbnail, beside decoding the same files at
// the thumbnail's size alone.
void thumbnails() {
    QTemporaryDir dir;
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); x += 8)
            photo.setPixel(x, y, qRgb(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 255));
    photo.save(dir.filePath("p000.jpg"), "JPG", 85);
    QStringList names;
    for (int i = 0; i < 200; ++i) {
        const QString name = QString("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        if (i > 0)
            QFile::copy(dir.filePath("p000.jpg"), dir.filePath(name));
        names << name;
    }
    QElapsedTimer t;
    t.start();
    for (const QString& n : names) {
        QImageReader r(dir.filePath(n));
        r.setScaledSize(QSize(46, 35));
        benchmark::DoNotOptimize(r.read());
    }
    const double bare = t.elapsed();

    FolderThumbnailThread thread(dir.path(), names);
    int last = -1;
    QObject::connect(
        &thread, &FolderThumbnailThread::thumbnailReady, &thread, [&](int index, const QImage&, bool) { last = index; },
        Qt::DirectConnection);
    t.restart();
    thread.start();
    const double started = t.nsecsElapsed() / 1e6;
    thread.wait();
    const double all = t.elapsed();
    std::printf("200 thumbnails of 4000x3000 JPEGs: thread started in %.2f ms (the list waits for nothing more), "
                "last thumbnail after %.0f ms; bare reduced decode of the same files %.0f ms; ratio %.2f (%d done)\n",
                started, all, bare, all / bare, last + 1);
}

} // namespace

int main(int argc, char** argv) {
    benchgoal::offscreenUnlessAsked();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    std::printf("\n");
    reporter.goal("Ratio (same run)  backup without its check / SQLite's backup copy + libgcab alone",
                  "BM_BackupUnchecked/min_time:2.000/real_time", "BM_GcabAlone/min_time:2.000/real_time", 1.3);
    reporter.goal("Ratio (same run)  backup with its read-back check / without it",
                  "BM_BackupCabinet/min_time:2.000/real_time", "BM_BackupUnchecked/min_time:2.000/real_time", 2.0);
    thumbnails();
    return benchgoal::exitStatus();
}
