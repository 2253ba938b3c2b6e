// Filling the entries grid beside the storage's own display-copy query of the same window, with
// 100,000 entries (10% weekly series) in the storage; sorting the filled rows by two keys beside a
// plain read and stable sort of their values.
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesModel.h"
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
#include <numeric>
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

// The floor of a two-key sort: the listed entries' End (as the grid shows it) and Title read from the
// storage's own display copies, then one stable sort by End descending, then Title as the locale
// orders it.
struct SortFloor {
    qv::SchedulerEventList list;
    std::vector<double> ends;
    std::vector<QString> titles;
    std::vector<int> order;
    void sort() {
        const std::size_t n = std::size_t(list.count());
        ends.resize(n);
        titles.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const qv::SchedulerEvent* e = list.at(int(i));
            ends[i] = e->allDay() ? e->finish() - 1.0 : e->finish();
            titles[i] = e->caption();
        }
        order.resize(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (ends[std::size_t(a)] != ends[std::size_t(b)])
                return ends[std::size_t(a)] > ends[std::size_t(b)];
            return titles[std::size_t(a)].localeAwareCompare(titles[std::size_t(b)]) < 0;
        });
        benchmark::DoNotOptimize(order.data());
    }
};

const TGridSortKeys kByStart = {{TEntriesModel::Begin, Qt::AscendingOrder}};
const TGridSortKeys kByEndThenTitle = {{TEntriesModel::End, Qt::DescendingOrder},
                                       {TEntriesModel::Title, Qt::AscendingOrder}};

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

    // Two sort keys over the six weeks' rows: the grid's resort (reading its rows' values, the stable
    // sort and moving the rows) from the order by Start, beside the bare read and sort of the same
    // entries.
    fill(kSixWeeksFrom, kSixWeeksTo);
    TEntriesModel* m = grid()->model();
    SortFloor floor;
    entries::listEvents(floor.list, kSixWeeksFrom, kSixWeeksTo);
    const std::vector<double> sorts = benchgoal::alternatedMedians(
        {[&] { m->setSortKeys(kByEndThenTitle); }, [&] { floor.sort(); }, [&] { m->setSortKeys(kByStart); }});
    std::printf("sort of %d rows by End descending, then Title: grid %.2f ms, read and stable sort %.2f ms\n",
                m->rowCount(), sorts[0], sorts[1]);
    benchgoal::check("grid sort by two keys / read and stable sort of the values", sorts[0] / sorts[1], 2.0);
    benchmark::Shutdown();
    return benchgoal::exitStatus();
}
