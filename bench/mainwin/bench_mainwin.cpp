// Filling the entries grid beside the storage's own display-copy query of the same window, with
// 100,000 entries (10% weekly series) in the storage.
#include "mainwin/EntriesGrid.h"
#include "mainwin/GridView.h"
#include "platform/core/DateSerial.h"
#include "store/EntryStorage.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <random>
#include <vector>

namespace {

constexpr int kEntries = 100000;
constexpr int kSeries = kEntries / 10;

double serial(const QDate& d, int hour = 0) {
    return qv::toDateSerial(QDateTime(d, QTime(hour, 0)));
}

const double kSixWeeksFrom = serial(QDate(2024, 4, 29));
const double kSixWeeksTo = serial(QDate(2024, 6, 9));
const double kOneDay = serial(QDate(2024, 5, 15));

// One-time entries spread over five years, and weekly series started before the window.
void fillStorage() {
    std::mt19937 rng(7);
    const double first = serial(QDate(2020, 1, 1));
    std::uniform_int_distribution<int> day(0, 5 * 365);
    std::uniform_int_distribution<int> hour(7, 19);
    StorageUpdatingGuard updating;
    StorageUpdateBracket bracket(EntriesStorage());
    for (int i = 0; i < kEntries - kSeries; ++i) {
        qv::SchedulerEvent* e = EntriesStorage().createEvent();
        const double s = first + day(rng) + hour(rng) / 24.0;
        e->setCaption(QStringLiteral("Entry %1").arg(i));
        e->setStart(s);
        e->setFinish(s + 1.0 / 24);
        e->setResourceId(QString::number(i + 1));
        e->setCustomField(QStringLiteral("Completion"), i % 7 == 0 ? 100 : 0);
        e->setCustomField(QStringLiteral("HasDescription"), QStringLiteral("N"));
        e->post();
    }
    for (int i = 0; i < kSeries; ++i) {
        qv::SchedulerEvent* e = EntriesStorage().createEvent();
        QDate d = QDate(2019 + i % 5, 1 + i % 12, 1);
        while (d.dayOfWeek() != 1 + i % 5)
            d = d.addDays(1);
        const double s = serial(d, 8 + i % 10);
        e->setCaption(QStringLiteral("Series %1").arg(i));
        e->setStart(s);
        e->setFinish(s + 1.0 / 24);
        e->setEventType(qv::EventType::Pattern);
        qv::RecurrenceInfo& r = e->recurrenceInfo();
        r.recurrence = qv::RecurrenceKind::Weekly;
        r.occurDays = 1u << (d.dayOfWeek() % 7);
        r.periodicity = 1;
        r.count = -1;
        e->setResourceId(QString::number(kEntries + i + 1));
        e->setCustomField(QStringLiteral("Completion"), 0);
        e->post();
    }
}

TGridView* grid() {
    static TGridView* g = [] {
        auto* v = new TGridView;
        v->resize(800, 600);
        return v;
    }();
    return g;
}

// The storage's own query of the grid's window: the floor.
void query(double from, double to) {
    qv::SchedulerEventList list;
    entries::listEvents(list, from, to);
    benchmark::DoNotOptimize(list.count());
}

void fill(double from, double to) {
    entries::fill(grid(), from, to);
    benchmark::DoNotOptimize(grid()->model()->rowCount());
}

void BM_StorageQuery_SixWeeks(benchmark::State& state) {
    for (auto _ : state)
        query(kSixWeeksFrom, kSixWeeksTo);
}
void BM_FillGrid_SixWeeks(benchmark::State& state) {
    for (auto _ : state)
        fill(kSixWeeksFrom, kSixWeeksTo);
    state.counters["rows"] = grid()->model()->rowCount();
}
void BM_StorageQuery_OneDay(benchmark::State& state) {
    for (auto _ : state)
        query(kOneDay, kOneDay);
}
void BM_FillGrid_OneDay(benchmark::State& state) {
    for (auto _ : state)
        fill(kOneDay, kOneDay);
    state.counters["rows"] = grid()->model()->rowCount();
}
BENCHMARK(BM_StorageQuery_SixWeeks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillGrid_SixWeeks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorageQuery_OneDay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillGrid_OneDay)->Unit(benchmark::kMicrosecond);

// Medians of the two, run in turns so that the machine's load weighs on both alike.
std::pair<double, double> pairedMediansMs(const std::function<void()>& a, const std::function<void()>& b, int runs) {
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        a();
        ta.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        b();
        tb.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {ta[ta.size() / 2], tb[tb.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fillStorage();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    query(kSixWeeksFrom, kSixWeeksTo); // the first query builds the storage's index
    const auto [f6, q6] =
        pairedMediansMs([] { fill(kSixWeeksFrom, kSixWeeksTo); }, [] { query(kSixWeeksFrom, kSixWeeksTo); }, 31);
    const int rows6 = grid()->model()->rowCount();
    const auto [f1, q1] = pairedMediansMs([] { fill(kOneDay, kOneDay); }, [] { query(kOneDay, kOneDay); }, 301);
    const int rows1 = grid()->model()->rowCount();
    std::printf("six weeks (%d rows): fill %.2f ms, storage query %.2f ms (medians of alternated runs)\n", rows6, f6,
                q6);
    std::printf("one day (%d rows):   fill %.3f ms, storage query %.3f ms\n", rows1, f1, q1);
    benchgoal::check("grid fill of six busy weeks / storage query", f6 / q6, 2.0);
    benchgoal::check("grid fill of one day / storage query", f1 / q1, 2.0);
    benchmark::Shutdown();
    return benchgoal::exitStatus();
}
