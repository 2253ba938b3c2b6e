// Filling the entries grid beside the storage's own display-copy query of the same window, with
// 100,000 entries (10% weekly series) in the storage; sorting the filled rows by two keys beside a
// plain read and stable sort of their values; sorting 100,000 rows by titles that need the language's
// order, and refilling them while so sorted, beside the collator's own sort keys made and sorted.
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridView.h"
#include "platform/core/DateSerial.h"
#include "store/EntryStorage.h"

#include <QApplication>
#include <QCollator>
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

// Titles the language orders unlike their code points: accents, case, digits (German: "Äpfel 10"
// before "apfel 9" before "Zebra"). Round r gives 1% of the rows new titles.
QString languageTitle(int i, int round) {
    static const QStringList words = {"Äpfel", "apfel", "Apfel",  "Zebra",   "zebra", "Éclair", "eclair",
                                      "Öl",    "ol",    "Straße", "strasse", "Ärger", "arbeit", "Übung",
                                      "uber",  "Île",   "ile",    "Ça va",   "ca",    "Termin"};
    // Many share their first words, as a calendar's titles do.
    static const QStringList openings = {"", "Geburtstag ", "Besprechung mit "};
    QString title =
        openings.at(i % 3) + words.at(i % words.size()) + QLatin1Char(' ') + QString::number((i * 7919) % 50021);
    if (round > 0 && i % 100 == round % 100)
        title += QStringLiteral(" (%1)").arg(round);
    return title;
}

const TGridSortKeys kByTitle = {{TEntriesModel::Title, Qt::AscendingOrder}};

// The sort by Title of 100,000 rows the first time (a grid that has seen none of the titles) and a
// refill of the same rows while sorted by Title, through the grid's own refill from a storage of
// 100,000 entries, beside the floor: the collator's sort keys of the titles made and sorted with
// std::sort; and beside the same refill while sorted by Start. Medians of rounds run in turns.
void titleSortGoals() {
    const char* first = "grid's first sort by Title, 100,000 rows / sort keys made and std::sort";
    const char* refill = "grid refill sorted by Title, 1% new titles / sort keys made and std::sort";
    const bool sortWanted = benchgoal::wanted(first, "GridTitleSort");
    const bool refillWanted = benchgoal::wanted(refill, "GridTitleRefill");
    if (!sortWanted && !refillWanted)
        return;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    qv::SchedulerStorage storage({QStringLiteral("Completion"), QStringLiteral("HasDescription")});
    std::vector<qv::SchedulerEvent*> events;
    const double from = serial(QDate(2020, 1, 1));
    for (int i = 0; i < kEntries; ++i) {
        qv::SchedulerEvent* e = storage.createEvent();
        e->setCaption(languageTitle(i, 0));
        e->setStart(from + i / 48.0);
        e->setFinish(from + i / 48.0 + 1.0 / 24);
        e->post();
        events.push_back(e);
    }
    const double to = from + kEntries / 48.0 + 1;
    const auto refillOf = [&](TEntriesModel& m) {
        m.resetEvents(&storage, [&](qv::SchedulerEventList& list) { storage.getEvents(list, from, to); });
    };
    const auto retitle = [&](int round) {
        for (int i = round % 100; i < kEntries; i += 100) {
            events[std::size_t(i)]->beginEditing();
            events[std::size_t(i)]->setCaption(languageTitle(i, round));
            events[std::size_t(i)]->post();
        }
    };
    std::vector<QString> titles;
    const auto floor = [&] {
        const QCollator collator;
        std::vector<QCollatorSortKey> keys;
        keys.reserve(titles.size());
        for (const QString& t : titles)
            keys.push_back(collator.sortKey(t));
        std::vector<int> order(titles.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0; });
        benchmark::DoNotOptimize(order.data());
    };
    TEntriesModel byTitle, byStart;
    byTitle.setSortKeys(kByTitle);
    refillOf(byTitle);
    refillOf(byStart);
    constexpr int kRounds = 11;
    std::vector<double> firstMs, floorMs, refillMs, startMs;
    const auto time = [](std::vector<double>& into, const std::function<void()>& step) {
        QElapsedTimer t;
        t.start();
        step();
        into.push_back(double(t.nsecsElapsed()) / 1e6);
    };
    for (int round = 1; round <= kRounds; ++round) {
        retitle(round);
        titles.clear();
        for (const qv::SchedulerEvent* e : events)
            titles.push_back(e->caption());
        if (sortWanted) {
            TEntriesModel fresh;
            refillOf(fresh);
            time(firstMs, [&] { fresh.setSortKeys(kByTitle); });
        }
        time(floorMs, floor);
        if (refillWanted) {
            time(refillMs, [&] { refillOf(byTitle); });
            time(startMs, [&] { refillOf(byStart); });
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double floorMedian = median(floorMs);
    std::printf("100,000 titles in German order: sort keys made and std::sort %.1f ms", floorMedian);
    if (sortWanted)
        std::printf("; grid's first sort by Title %.1f ms", median(firstMs));
    if (refillWanted)
        std::printf("; refill sorted by Title %.1f ms, by Start %.1f ms", median(refillMs), median(startMs));
    std::printf(" (medians of %d rounds in turns)\n", kRounds);
    // Beyond the floor the first sort reads the rows' titles and tells titles the language finds alike
    // from the rest; a refill makes keys for its new titles only.
    if (sortWanted)
        benchgoal::check(first, median(firstMs) / floorMedian, 1.4);
    if (refillWanted)
        benchgoal::check(refill, median(refillMs) / floorMedian, 0.35);
    QLocale::setDefault(QLocale::system());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fillStorage();
    benchmark::Initialize(&argc, argv);
    benchgoal::runBenchmarks();
    query(kSixWeeksFrom, kSixWeeksTo); // the first query builds the storage's index
    const char* fillSix = "grid fill of six busy weeks / storage query";
    const char* fillDay = "grid fill of one day / storage query";
    const bool fillWanted = benchgoal::wanted(fillSix, "GridFill");
    if (!fillWanted)
        benchgoal::wanted(fillDay, "GridFill"); // named as left out too
    if (fillWanted) {
        const auto [f6, q6] =
            pairedMediansMs([] { fill(kSixWeeksFrom, kSixWeeksTo); }, [] { query(kSixWeeksFrom, kSixWeeksTo); }, 31);
        const int rows6 = grid()->model()->rowCount();
        const auto [f1, q1] = pairedMediansMs([] { fill(kOneDay, kOneDay); }, [] { query(kOneDay, kOneDay); }, 301);
        const int rows1 = grid()->model()->rowCount();
        std::printf("six weeks (%d rows): fill %.2f ms, storage query %.2f ms (medians of alternated runs)\n", rows6,
                    f6, q6);
        std::printf("one day (%d rows):   fill %.3f ms, storage query %.3f ms\n", rows1, f1, q1);
        benchgoal::check(fillSix, f6 / q6, 2.0);
        benchgoal::check(fillDay, f1 / q1, 2.0);
    }

    // Two sort keys over the six weeks' rows: the grid's resort (reading its rows' values, the stable
    // sort and moving the rows) from the order by Start, beside the bare read and sort of the same
    // entries.
    const char* twoKeys = "grid sort by two keys / read and stable sort of the values";
    if (benchgoal::wanted(twoKeys, "GridSortTwoKeys")) {
        fill(kSixWeeksFrom, kSixWeeksTo);
        TEntriesModel* m = grid()->model();
        SortFloor floor;
        entries::listEvents(floor.list, kSixWeeksFrom, kSixWeeksTo);
        const std::vector<double> sorts = benchgoal::alternatedMedians(
            {[&] { m->setSortKeys(kByEndThenTitle); }, [&] { floor.sort(); }, [&] { m->setSortKeys(kByStart); }});
        std::printf("sort of %d rows by End descending, then Title: grid %.2f ms, read and stable sort %.2f ms\n",
                    m->rowCount(), sorts[0], sorts[1]);
        benchgoal::check(twoKeys, sorts[0] / sorts[1], 2.0);
    }
    titleSortGoals();
    benchmark::Shutdown();
    return benchgoal::exitStatus();
}
