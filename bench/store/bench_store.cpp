// Entry store speed: loading, expanding a month view, and a single save.
#include "CalendarFill.h"
#include "ReadFloors.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"

#include <libical/ical.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <malloc.h>
#include <sys/mman.h>

namespace {

using namespace qvbench;

// This process's resident memory in MB, after handing freed heap pages back so that memory freed
// earlier (the calendar's filling) is not counted as kept.
double residentMb() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

int entriesWanted() {
    return qEnvironmentVariableIsSet("QUORVEL_BENCH_MILLION") ? 1000000 : 100000;
}
constexpr int kSeriesForExpansion = 10000;

class StoreData {
public:
    static StoreData& get() {
        static StoreData data;
        return data;
    }
    QString calendar;
    TDatabasesDM* module = nullptr;
    double firstOpenMs = 0; // opening the calendar: the process's first LoadEntries
    double residentLoadedMb = 0;

private:
    StoreData() {
        calendar = dir.filePath("calendar.qvd");
        QFile::copy(QStringLiteral(QV_EMPTY_CALENDAR), calendar);
        QFile(calendar).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        fillCalendar(calendar, entriesWanted());
        module = new TDatabasesDM;
        const double residentBefore = residentMb();
        const auto t0 = std::chrono::steady_clock::now();
        module->OpenDatabase(calendar);
        firstOpenMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        residentLoadedMb = residentMb() - residentBefore;
    }
    QTemporaryDir dir;
};

void BM_LoadEntries(benchmark::State& state) {
    StoreData::get();
    for (auto _ : state) {
        LoadEntries();
        benchmark::DoNotOptimize(EntriesStorage().eventCount());
    }
    state.counters["events"] = EntriesStorage().eventCount();
}

// The same rows and columns read raw, with nothing built from them.
void BM_BareRead(benchmark::State& state) {
    StoreData& data = StoreData::get();
    sqlite3* db = data.module->ADOConnection1.handle();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawReadWhole(db));
    }
}

// The first wallpaper's read: the entries its 42 days need, into a storage of their own.
void BM_FirstWallpaperRead(benchmark::State& state) {
    StoreData& data = StoreData::get();
    const EntryWindow window = FirstWallpaperDays(QDate::currentDate());
    int events = 0;
    for (auto _ : state) {
        qv::SchedulerStorage first(EntriesStorage().customFields());
        ReadEntries(data.module->ADOConnection1, first, &window);
        events = first.eventCount();
        benchmark::DoNotOptimize(events);
    }
    state.counters["events"] = events;
}

// The same rows read raw, with nothing built from them.
void BM_RawReadShownDays(benchmark::State& state) {
    StoreData& data = StoreData::get();
    sqlite3* db = data.module->ADOConnection1.handle();
    const Days days = shownDays(QDate::currentDate());
    const std::vector<SeriesOccurrences> occurrences = occurrencesOnDays(db, days);
    std::vector<qint64> ids;
    for (auto _ : state)
        benchmark::DoNotOptimize(rawReadShownDays(db, days, occurrences));
    rawReadShownDays(db, days, occurrences, &ids);
    state.counters["rows"] = double(ids.size());
}

// 10,000 series and a 42-day month view.
struct ExpansionData {
    qv::SchedulerStorage storage{QStringList{"HasAttachment", "Priority", "Completion", "Category", "HasDescription"}};
    std::vector<std::pair<icaltimetype, icalrecurrencetype>> ical;
    double windowStart = serial(2024, 4, 28);
    double windowEnd = serial(2024, 6, 9);

    ExpansionData() {
        for (int i = 0; i < kSeriesForExpansion; ++i) {
            const Pattern& p = kPatterns[i % 8];
            const double start = seriesStart(i, p);
            qv::SchedulerEvent* e = storage.createEvent();
            e->setStart(start);
            e->setFinish(start + 1.0 / 24);
            e->setCaption(QStringLiteral("Series %1").arg(i));
            e->setEventType(qv::EventType::Pattern);
            qv::RecurrenceInfo& r = e->recurrenceInfo();
            const QString code = QString::fromLatin1(p.repeat);
            r.periodicity = p.countVal;
            if (code == "11") {
                r.recurrence = qv::RecurrenceKind::Daily;
                r.dayType = qv::DayType::EveryDay;
            } else if (code == "2") {
                r.recurrence = qv::RecurrenceKind::Weekly;
                for (int d = 0; d < 7; ++d)
                    if (p.weekDays[d] == '1')
                        r.occurDays |= 1u << d;
            } else if (code == "31" || code == "32") {
                r.recurrence = qv::RecurrenceKind::Monthly;
                r.dayType = code == "31" ? qv::DayType::Day : qv::DayType(p.dow + 3);
                r.dayNumber = code == "31" ? p.dayM : p.wNum;
            } else {
                r.recurrence = qv::RecurrenceKind::Yearly;
                r.periodicity = p.monthY;
                r.dayType = code == "41" ? qv::DayType::Day : qv::DayType(p.dow + 3);
                r.dayNumber = code == "41" ? p.dayM : p.wNum;
            }
            e->post();
            const QDateTime s = qv::fromDateSerial(start);
            icaltimetype t = icaltime_null_time();
            t.year = s.date().year();
            t.month = s.date().month();
            t.day = s.date().day();
            t.hour = s.time().hour();
            t.minute = s.time().minute();
            ical.emplace_back(t, icalrecurrencetype_from_string(p.rrule));
        }
    }
    static ExpansionData& get() {
        static ExpansionData data;
        return data;
    }
};

void BM_ExpandMonthView(benchmark::State& state) {
    ExpansionData& data = ExpansionData::get();
    int count = 0;
    for (auto _ : state) {
        qv::SchedulerEventList list;
        data.storage.getEvents(list, data.windowStart, data.windowEnd);
        count = list.count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["occurrences"] = count;
}

// libical at its best: each iterator jumps to the window start before stepping.
void BM_LibicalMonthView(benchmark::State& state) {
    ExpansionData& data = ExpansionData::get();
    icaltimetype from = icaltime_null_time();
    from.year = 2024;
    from.month = 4;
    from.day = 28;
    icaltimetype to = from;
    to.month = 6;
    to.day = 9;
    int count = 0;
    for (auto _ : state) {
        count = 0;
        for (const auto& [start, rule] : data.ical) {
            icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
            icalrecur_iterator_set_start(it, from);
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it)) {
                if (icaltime_compare(t, to) >= 0)
                    break;
                ++count;
            }
            icalrecur_iterator_free(it);
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["occurrences"] = count;
}

// The 42-day view over the whole loaded calendar, asked again and again through one list.
void BM_WindowQuery(benchmark::State& state) {
    StoreData::get();
    if (EntriesStorage().eventCount() == 0)
        LoadEntries();
    const ExpansionData& view = ExpansionData::get();
    qv::SchedulerEventList list;
    for (auto _ : state) {
        list.clear();
        EntriesStorage().getEvents(list, view.windowStart, view.windowEnd);
        benchmark::DoNotOptimize(list.count());
    }
    state.counters["occurrences"] = list.count();
}

// The same window the desktop's way.
void BM_WindowVisit(benchmark::State& state) {
    StoreData::get();
    if (EntriesStorage().eventCount() == 0)
        LoadEntries();
    const ExpansionData& view = ExpansionData::get();
    int count = 0;
    for (auto _ : state) {
        count = 0;
        EntriesStorage().visitEvents(view.windowStart, view.windowEnd, {}, [&](const qv::SchedulerEvent&) { ++count; });
        benchmark::DoNotOptimize(count);
    }
    state.counters["occurrences"] = count;
}

// Each day's first entries of the same window, as the wallpaper asks for them.
void BM_WindowFirstPerDay(benchmark::State& state) {
    StoreData::get();
    if (EntriesStorage().eventCount() == 0)
        LoadEntries();
    const ExpansionData& view = ExpansionData::get();
    int count = 0;
    for (auto _ : state) {
        count = 0;
        EntriesStorage().visitFirstPerDay(qint64(view.windowStart), 42, int(state.range(0)), {},
                                          [&](int, const qv::SchedulerEvent&) { ++count; });
        benchmark::DoNotOptimize(count);
    }
    state.counters["copies"] = count;
}

// Memory the process never had: mapped and written once per page.
void touchFreshMemory(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    for (std::size_t i = 0; i < bytes; i += 4096)
        static_cast<volatile char*>(p)[i] = 1;
    munmap(p, bytes);
}

void BM_SaveEntryOn100k(benchmark::State& state) {
    StoreData::get();
    if (EntriesStorage().eventCount() == 0)
        LoadEntries();
    qv::SchedulerEvent* e = FindEventByID(QStringLiteral("50001"));
    if (!e) {
        state.SkipWithError("no entry 50001");
        return;
    }
    TEventFields fields;
    int n = 0;
    for (auto _ : state) {
        e->setCaption(QStringLiteral("Saved %1").arg(++n));
        benchmark::DoNotOptimize(SaveEntry(e, false, false, fields));
    }
}

// A save as the entry editor makes it: the entry found by its ID twice (the save and its check),
// then written. Against the store's save alone, it must not grow with the calendar.
void BM_EditorSaveOn100k(benchmark::State& state) {
    StoreData::get();
    if (EntriesStorage().eventCount() == 0)
        LoadEntries();
    // The entry the store's save writes, so that only the lookups differ.
    const QString id = QStringLiteral("50001");
    TEventFields fields;
    int n = 0;
    for (auto _ : state) {
        qv::SchedulerEvent* e = FindEventByID(id);
        benchmark::DoNotOptimize(FindEventByID(id));
        if (!e) {
            state.SkipWithError("the entry is gone");
            return;
        }
        e->setCaption(QStringLiteral("Edited %1").arg(++n));
        benchmark::DoNotOptimize(SaveEntry(e, false, false, fields));
    }
}

// Finding the last entry by its ID, alone.
void BM_FindEventByID(benchmark::State& state) {
    StoreData::get();
    if (EntriesStorage().eventCount() == 0)
        LoadEntries();
    const QString id = EntriesStorage().event(EntriesStorage().eventCount() - 1)->resourceId();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindEventByID(id));
}

// The walk through the storage that found an entry by its ID before it had an index, for comparison.
void BM_WalkForEventByID(benchmark::State& state) {
    StoreData::get();
    if (EntriesStorage().eventCount() == 0)
        LoadEntries();
    const QString id = EntriesStorage().event(EntriesStorage().eventCount() - 1)->resourceId();
    for (auto _ : state) {
        qv::SchedulerEvent* found = nullptr;
        for (int i = 0; i < EntriesStorage().eventCount() && !found; ++i)
            if (EntriesStorage().event(i)->hasResourceId(id))
                found = EntriesStorage().event(i);
        benchmark::DoNotOptimize(found);
    }
}

// 1,000 single-entry saves in the program's own mode for each journal size limit: -1 (never cut,
// the floor), 0 (emptied at every commit, as before) and the program's. The three take turns in
// rounds of 50 saves, so that a disk that slows down or speeds up meanwhile weighs on each alike.
struct JournalLimitSaves {
    static constexpr qint64 kLimits[3] = {-1, 0, qv::db::kJournalSizeLimit};
    double ms[3] = {0, 0, 0};
    bool ran = false;
};
JournalLimitSaves g_journalSaves;

void BM_ThousandSavesByJournalLimit(benchmark::State& state) {
    StoreData::get();
    if (EntriesStorage().eventCount() == 0)
        LoadEntries();
    qv::SchedulerEvent* e = FindEventByID(QStringLiteral("50002"));
    if (!e) {
        state.SkipWithError("no entry 50002");
        return;
    }
    qv::db::Connection& db = StoreData::get().module->ADOConnection1;
    TEventFields fields;
    int n = 0;
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            for (int k = 0; k < 3; ++k) {
                db.exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(JournalLimitSaves::kLimits[k]));
                // The first save after a change of the limit settles the journal to it, uncounted.
                e->setCaption(QStringLiteral("Saved %1").arg(++n));
                SaveEntry(e, false, false, fields);
                const auto t0 = std::chrono::steady_clock::now();
                for (int i = 0; i < 50; ++i) {
                    e->setCaption(QStringLiteral("Saved %1").arg(++n));
                    benchmark::DoNotOptimize(SaveEntry(e, false, false, fields));
                }
                g_journalSaves.ms[k] +=
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            }
        }
    }
    g_journalSaves.ran = true;
    db.exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(qv::db::kJournalSizeLimit));
}

BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadEntries)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawReadShownDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstWallpaperRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibicalMonthView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandMonthView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowVisit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFirstPerDay)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEntryOn100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorSaveOn100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindEventByID)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkForEventByID)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThousandSavesByJournalLimit)->Iterations(1)->Unit(benchmark::kMillisecond);

double msSince(const std::chrono::steady_clock::time_point& t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // What only the first time in a process costs: the first load, and the first window query
    // (the index is built and the copies' memory touched).
    // Opening the calendar loads it: the process's first LoadEntries.
    const StoreData& store = StoreData::get();
    const double firstLoad = store.firstOpenMs;
    // What the loaded entries keep: the stored events, their index, the copies' memory made ready
    // and the database's cache.
    const double residentLoaded = store.residentLoadedMb;
    auto t0 = std::chrono::steady_clock::now();
    const ExpansionData& view = ExpansionData::get();
    // The desktop's way: copies one at a time, nothing kept.
    int visited = 0;
    t0 = std::chrono::steady_clock::now();
    EntriesStorage().visitEvents(view.windowStart, view.windowEnd, {}, [&](const qv::SchedulerEvent&) { ++visited; });
    const double firstVisit = msSince(t0);
    benchmark::DoNotOptimize(visited);
    // Copies kept in a new list: their memory is touched for the first time.
    qv::SchedulerEventList list;
    t0 = std::chrono::steady_clock::now();
    EntriesStorage().getEvents(list, view.windowStart, view.windowEnd);
    const double firstQuery = msSince(t0);
    // The floor of that: the kernel handing out as many fresh bytes.
    const std::size_t copyBytes = std::size_t(list.count()) * sizeof(qv::SchedulerEvent);
    list.clear();
    t0 = std::chrono::steady_clock::now();
    touchFreshMemory(copyBytes);
    const double freshTouch = msSince(t0);
    std::printf("%d entries: first open with its LoadEntries %.1f ms, first 42-day visit %.2f ms, first 42-day query "
                "into a new "
                "list %.2f ms (%d copies), first touch of its %.1f MB %.2f ms\n",
                EntriesStorage().eventCount(), firstLoad, firstVisit, firstQuery,
                int(copyBytes / sizeof(qv::SchedulerEvent)), copyBytes / 1048576.0, freshTouch);
    // Each day's first entries: the first call builds the lists of series by day.
    t0 = std::chrono::steady_clock::now();
    EntriesStorage().visitFirstPerDay(qint64(view.windowStart), 42, 8, {}, [](int, const qv::SchedulerEvent&) {});
    const double firstPerDay = msSince(t0);
    std::printf("first 42 days of 8 entries each: %.2f ms\n", firstPerDay);
    std::printf("resident after the first load: +%.1f MB, %.0f bytes a stored event\n", residentLoaded,
                residentLoaded * 1048576.0 / std::max(1, EntriesStorage().eventCount()));

    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    // A benchmark's time, or the name of the one that did not run: its goals say why, or count as missed.
    struct Timed {
        double value = 0;
        std::string missing;
        Timed(double v = 0, std::string m = {}) : value(v), missing(std::move(m)) {}
        Timed operator+(double more) const { return {value + more, missing}; }
    };
    auto time = [&](const char* name) {
        auto it = reporter.times.find(name);
        return it == reporter.times.end() ? Timed(0, name) : Timed(it->second);
    };
    auto goal = [](const char* what, const Timed& a, const Timed& b, double limit) {
        if (!a.missing.empty() || !b.missing.empty()) {
            benchgoal::notRun(what, a.missing.empty() ? b.missing : a.missing);
            return;
        }
        benchgoal::check(what, b.value > 0 ? a.value / b.value : 0.0, limit);
    };
    const bool million = entriesWanted() > 100000;
    const Timed bare = time("BM_BareRead/min_time:2.000");
    const Timed load = time("BM_LoadEntries/min_time:2.000");
    const Timed libical = time("BM_LibicalMonthView");
    const Timed warm = time("BM_WindowQuery");
    const Timed warmVisit = time("BM_WindowVisit");
    std::printf("\nRatio (same run)                                            value  goal\n");
    goal("LoadEntries / raw read of the same rows", load, bare, million ? 3.0 : 2.0);
    goal("first open and LoadEntries in the process / raw read", firstLoad, bare, million ? 3.0 : 2.0);
    goal("first wallpaper's read / raw read of its 42 days' rows", time("BM_FirstWallpaperRead"),
         time("BM_RawReadShownDays"), million ? 3.0 : 2.0);
    goal("first 42-day visit / warm visit", firstVisit, warmVisit, 2.0);
    goal("first 42-day query / warm query", firstQuery, warm, 2.0);
    goal("first 42-day query / (warm query + first touch floor)", firstQuery, warm + freshTouch, 2.0);
    goal("warm 42-day query / libical expanding the 10,000 series", warm, libical, 0.05);
    goal("first 42-day query / libical expanding the 10,000 series", firstQuery, libical, 0.05);
    goal("10,000 series alone / libical", time("BM_ExpandMonthView"), libical, 0.05);
    std::printf("%-58s %7.3f  (each day's first 8 against every copy)\n", "42 days' first entries / warm visit",
                time("BM_WindowFirstPerDay/8").value / std::max(warmVisit.value, 1e-9));
    goal("editor's save (two ID lookups and the write) / store's save", time("BM_EditorSaveOn100k"),
         time("BM_SaveEntryOn100k"), 1.1);
    goal("one ID lookup of the last entry / store's save", time("BM_FindEventByID"), time("BM_SaveEntryOn100k"), 0.001);
    std::printf("%-58s %7.4f  (the walk it replaced: %.0f us)\n", "one ID lookup / walk to the last entry",
                time("BM_FindEventByID").value / std::max(time("BM_WalkForEventByID").value, 1e-9),
                time("BM_WalkForEventByID").value);
    if (g_journalSaves.ran) {
        std::printf("1,000 single-entry saves: journal never cut %.0f ms, emptied at every commit %.0f ms, kept to "
                    "%lld bytes %.0f ms\n",
                    g_journalSaves.ms[0], g_journalSaves.ms[1], qv::db::kJournalSizeLimit, g_journalSaves.ms[2]);
        benchgoal::check("1,000 saves, journal kept to its limit / journal never cut",
                         g_journalSaves.ms[2] / std::max(g_journalSaves.ms[0], 1e-9), 1.05);
        std::printf("%-58s %7.3f  (as before)\n", "1,000 saves, journal emptied at every commit / never cut",
                    g_journalSaves.ms[1] / std::max(g_journalSaves.ms[0], 1e-9));
    } else {
        benchgoal::notRun("1,000 saves, journal kept to its limit / journal never cut",
                          "BM_ThousandSavesByJournalLimit");
    }
    std::printf("%-58s %7.3f\n", "first call of it / warm",
                firstPerDay / std::max(time("BM_WindowFirstPerDay/8").value, 1e-9));
    benchmark::Shutdown();
    return benchgoal::exitStatus();
}
