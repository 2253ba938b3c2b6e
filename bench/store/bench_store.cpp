// Entry store speed: loading, expanding a month view, and a single save.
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

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kEntries = 100000;
constexpr int kSeriesForExpansion = 10000;
constexpr int kExceptionsPerSeries = 3;

double serial(int y, int m, int d, int h = 0, int min = 0) {
    return qv::toDateSerial(QDateTime(QDate(y, m, d), QTime(h, min)));
}

// One recurring pattern in both forms: our columns and an RRULE.
struct Pattern {
    const char* repeat;
    int countVal;
    const char* weekDays;
    int dayM, monthY, wNum, dow;
    const char* rrule;
};
const Pattern kPatterns[] = {
    {"11", 1, "", 0, 0, 0, 0, "FREQ=DAILY"},
    {"11", 3, "", 0, 0, 0, 0, "FREQ=DAILY;INTERVAL=3"},
    {"2", 1, "0101010", 0, 0, 0, 0, "FREQ=WEEKLY;BYDAY=MO,WE,FR;WKST=SU"},
    {"2", 2, "0010000", 0, 0, 0, 0, "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;WKST=SU"},
    {"31", 1, "", 15, 0, 0, 0, "FREQ=MONTHLY;BYMONTHDAY=15"},
    {"32", 1, "", 0, 0, 5, 6, "FREQ=MONTHLY;BYDAY=-1FR"},
    {"41", 0, "", 14, 2, 0, 0, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=14"},
    {"42", 0, "", 0, 9, 1, 2, "FREQ=YEARLY;BYMONTH=9;BYDAY=1MO"},
};

// Series starts spread over five years before the window; each start is an occurrence of its pattern.
double seriesStart(int i, const Pattern& p) {
    const int year = 2019 + i % 5;
    switch (p.repeat[0]) {
    case '1':
        return serial(year, 1 + i % 12, 1 + i % 28, 8 + i % 10);
    case '2': {
        // The first Sunday-based week's matching day: pick the first set weekday after a Sunday.
        QDate d(year, 1 + i % 12, 1);
        while (d.dayOfWeek() != 7)
            d = d.addDays(1);
        int offset = 0;
        while (p.weekDays[offset] != '1')
            ++offset;
        return qv::toDateSerial(QDateTime(d.addDays(offset), QTime(8 + i % 10, 0)));
    }
    case '3':
        if (p.dayM)
            return serial(year, 1 + i % 12, p.dayM, 9);
        return serial(year, 5, 31, 18); // a last Friday
    default:
        if (p.dayM)
            return serial(year, p.monthY, p.dayM, 19);
        return serial(2024, 9, 2, 9);
    }
}

class StoreData {
public:
    static StoreData& get() {
        static StoreData data;
        return data;
    }
    QString calendar;
    TDatabasesDM* module = nullptr;

private:
    StoreData() {
        calendar = dir.filePath("calendar.qvd");
        QFile::copy(QStringLiteral(QV_EMPTY_CALENDAR), calendar);
        QFile(calendar).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        fill();
        module = new TDatabasesDM;
        module->OpenDatabase(calendar);
    }
    void fill() {
        qv::db::Connection c;
        c.open(calendar, qv::db::OpenMode::Exclusive);
        qv::db::Transaction tx(c);
        qv::db::Query master(
            c, QStringLiteral(
                   "INSERT INTO Calendar (Title, B_Date, End_Date, All_Day, Repeat, Per_Type, Count_Val, Week_Days, "
                   "Day_M, "
                   "Month_Y, W_NUM, DOW, HasException, Category, Description) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        qv::db::Query exception(
            c,
            QStringLiteral(
                "INSERT INTO Calendar (OwnerID, Type, RecurrenceIndex, Title, B_Date, End_Date) VALUES (?,?,?,?,?,?)"));
        std::mt19937 rng(7);
        for (int i = 0; i < kEntries; ++i) {
            const bool recurring = i % 10 == 0;
            const Pattern& p = kPatterns[(i / 10) % 8];
            const double start = recurring ? seriesStart(i / 10, p) : serial(2020, 1, 1, 9) + double(rng() % 2000);
            master.reset();
            master.bindText(1, QStringLiteral("Entry number %1 with a title").arg(i));
            master.bindDouble(2, start);
            master.bindDouble(3, start + 1.0 / 24);
            master.bindText(4, QStringLiteral("N"));
            master.bindText(5, recurring ? QString::fromLatin1(p.repeat) : QStringLiteral("0"));
            master.bindText(6, QStringLiteral("0"));
            master.bindInt(7, recurring ? p.countVal : 0);
            master.bindText(8, recurring ? QString::fromLatin1(p.weekDays) : QString());
            master.bindInt(9, recurring ? p.dayM : 0);
            master.bindInt(10, recurring ? p.monthY : 0);
            master.bindInt(11, recurring ? p.wNum : 0);
            master.bindInt(12, recurring ? p.dow : 0);
            master.bindText(13, recurring ? QStringLiteral("Y") : QStringLiteral("N"));
            master.bindText(14, QStringLiteral("Work"));
            if (i % 4 == 0)
                master.bindBlob(15, QByteArray(200, 'n'));
            else
                master.bindNull(15);
            master.exec();
            const qint64 id = c.lastInsertId();
            for (int k = 0; recurring && k < kExceptionsPerSeries; ++k) {
                exception.reset();
                exception.bindInt(1, id);
                exception.bindText(2, k == 0 ? QStringLiteral("3") : QStringLiteral("4"));
                exception.bindInt(3, 1 + k * 2);
                exception.bindText(4, QStringLiteral("Changed"));
                exception.bindDouble(5, start + 1 + k * 2);
                exception.bindDouble(6, start + 1 + k * 2 + 1.0 / 24);
                exception.exec();
            }
        }
        tx.commit();
    }
    QTemporaryDir dir;
};

void BM_LoadEntries(benchmark::State& state) {
    StoreData::get();
    for (auto _ : state) {
        LoadEntries();
        benchmark::DoNotOptimize(cxSchedulerStorage1.eventCount());
    }
    state.counters["events"] = cxSchedulerStorage1.eventCount();
}

// The same rows and columns, stepped through with nothing built from them.
void BM_BareRead(benchmark::State& state) {
    StoreData& data = StoreData::get();
    qv::db::Connection& c = data.module->ADOConnection1;
    for (auto _ : state) {
        qint64 sum = 0;
        qv::db::Query masters(
            c,
            QStringLiteral(
                "SELECT ID, Title, B_Date, End_Date, All_Day, Remind_Check, Repeat, HasException, Remind_Before, "
                "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, Description IS NULL, "
                "Per_Type, "
                "Repeat_Count, Per_Date, Count_Val, DismissDate, Week_Days, Day_M, DOW, W_NUM, Month_Y FROM Calendar "
                "WHERE OwnerID = 0"));
        qv::db::Query exceptions(
            c, QStringLiteral(
                   "SELECT ID, Type, Title, B_Date, End_Date, All_Day, RecurrenceIndex, Remind_Check, Remind_Before, "
                   "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, Description IS NULL FROM "
                   "Calendar "
                   "WHERE OwnerID = ?"));
        while (masters.next()) {
            for (int col = 0; col < 26; ++col)
                sum += masters.intValue(col);
            if (masters.textValue(7) == QLatin1String("Y")) {
                exceptions.reset();
                exceptions.bindInt(1, masters.intValue(0));
                while (exceptions.next()) {
                    for (int col = 0; col < 16; ++col)
                        sum += exceptions.intValue(col);
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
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

void BM_SaveEntryOn100k(benchmark::State& state) {
    StoreData::get();
    if (cxSchedulerStorage1.eventCount() == 0)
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

BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadEntries)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibicalMonthView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandMonthView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEntryOn100k)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        if (reporter.times.count(a) && reporter.times.count(b) && reporter.times[b] > 0)
            std::printf("%s / %s = %.2f\n", a, b, reporter.times[a] / reporter.times[b]);
    };
    ratio("BM_LoadEntries/min_time:2.000", "BM_BareRead/min_time:2.000");
    ratio("BM_ExpandMonthView", "BM_LibicalMonthView");
    benchmark::Shutdown();
    return 0;
}
