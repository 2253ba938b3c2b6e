#include "store/Entries.h"

#include "app/CalendarState.h"
#include "app/Localization.h"
#include "app/Services.h"
#include "platform/core/DateSerial.h"
#include "store/DatabaseFailure.h"
#include "store/CalendarLayout.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"
#include "store/RecurrenceCode.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include <cmath>

using qv::EventType;
using qv::SchedulerEvent;

namespace store {

bool isMidnightPair(double start, double finish) {
    constexpr double kHalfMs = 0.5 / 86400000.0;
    auto midnight = [](double v) { return std::fabs(v - std::round(v)) < kHalfMs; };
    return midnight(start) && midnight(finish);
}

int eventState(bool allDay, double start, double finish) {
    if (allDay)
        return 0;
    return std::floor(start) == std::floor(finish) ? 2 : 0;
}

QString joinLines(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n"));
}

QStringList splitLines(const QString& text) {
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'));
}

double now() {
    return qv::toDateSerial(QDateTime::currentDateTime());
}

} // namespace store

namespace {

const QString kSelectMasters =
    QStringLiteral("SELECT ID, Title, B_Date, End_Date, All_Day, Remind_Check, Repeat, HasException, Remind_Before, "
                   "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS "
                   "NULL AS Description1, "
                   "Per_Type, Repeat_Count, Per_Date, Count_Val, DismissDate, Week_Days, Day_M, DOW, W_NUM, Month_Y "
                   "FROM Calendar WHERE OwnerID = 0");
const QString kSelectExceptions =
    QStringLiteral("SELECT ID, Type, Title, B_Date, End_Date, All_Day, RecurrenceIndex, Remind_Check, Remind_Before, "
                   "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS "
                   "NULL AS Description1 "
                   "FROM Calendar WHERE OwnerID = ?");
// The master rows the days of a window need, in ID order as the whole read gives them: single
// entries on one of the days that start at most kShortSpan days before them (CalendarStart) or last
// longer than that (CalendarSpan), and every series that starts before their end
// (CalendarSeriesIds, which holds what that needs in ID order); only its row tells whether it meets
// them. An entry is on a day when it starts before the day's end and ends after its first midnight,
// to the millisecond, so one that ends at the window's first midnight is not read. Each kind comes by
// its own statement and the reader merges them: a list of all their IDs to fetch the rows by took
// SQLite longer to build than the rows took to read. The single entries, a few, come as their index
// gives them and are put in ID order by the reader: SQLite's sorter would copy every column of them
// once more. The unary plus keeps SQLite from taking another index for those terms; Repeat is never
// NULL.
constexpr double kShortSpan = 31;
const QString kWindowColumns =
    QStringLiteral("SELECT ID, Title, B_Date, End_Date, All_Day, Remind_Check, Repeat, HasException, Remind_Before, "
                   "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS "
                   "NULL AS Description1, "
                   "Per_Type, Repeat_Count, Per_Date, Count_Val, DismissDate, Week_Days, Day_M, DOW, W_NUM, Month_Y ");
// ?1 the window's first midnight, ?2 its end, ?3 kShortSpan days before its start, ?4 the span that is long.
const QString kSelectWindowShort =
    kWindowColumns + QStringLiteral("FROM Calendar INDEXED BY CalendarStart WHERE Repeat = '0' AND B_Date >= ?3 "
                                    "AND B_Date < ?2 AND +End_Date > ?1 AND +OwnerID = 0");
const QString kSelectWindowLong =
    kWindowColumns + QStringLiteral("FROM Calendar INDEXED BY CalendarSpan WHERE Repeat = '0' AND End_Date - B_Date "
                                    ">= ?4 AND +B_Date < ?3 AND +End_Date > ?1 AND +OwnerID = 0");
const QString kSelectWindowSeries = kWindowColumns + QStringLiteral("FROM Calendar INDEXED BY CalendarSeriesIds WHERE "
                                                                    "Repeat <> '0' AND OwnerID = 0 AND B_Date < ?2 "
                                                                    "ORDER BY ID");

// The changed and deleted occurrences of one series that the days need: those in place of its
// occurrences on the days (?2..?3, by index) and changed ones that are on the days themselves. The
// terms are all in CalendarOccurrence, so the rows left out are never read; without statistics
// SQLite would take the narrower CalendarOwnerID and read them all. The rows come by index and are
// put in ID order by the reader.
const QString kSelectWindowExceptions = QStringLiteral(
    "SELECT ID, Type, Title, B_Date, End_Date, All_Day, RecurrenceIndex, Remind_Check, Remind_Before, "
    "Remind_Before_Val, Remind, HasAttachment, Priority, Completion, Category, length(Description) IS NULL AS "
    "Description1 "
    "FROM Calendar INDEXED BY CalendarOccurrence WHERE OwnerID = ?1 AND OwnerID > 0 AND Type IN ('3', '4') "
    "AND (RecurrenceIndex BETWEEN ?2 AND ?3 OR (Type = '4' AND B_Date < ?5 AND End_Date > ?4))");

enum MasterColumn {
    mID,
    mTitle,
    mBDate,
    mEndDate,
    mAllDay,
    mRemindCheck,
    mRepeat,
    mHasException,
    mDescription1 = 15,
    mPerType,
    mRepeatCount,
    mPerDate,
    mCountVal,
    mDismissDate,
    mWeekDays,
    mDayM,
    mDOW,
    mWNUM,
    mMonthY
};
enum ExceptionColumn {
    xID,
    xType,
    xTitle,
    xBDate,
    xEndDate,
    xAllDay,
    xRecurrenceIndex,
    xCompletion = 13,
    xDescription1 = 15
};
constexpr int mCompletion = 13;

// What the load takes from one row: a series' or single entry's (kind 0), or a changed (4) or
// deleted (3) occurrence's, which follows its series. Plain values only, so that a batch is
// emptied and filled again without a call a row.
struct Row {
    qint64 id = 0;
    qsizetype caption = -1; // where its UTF-8 starts in the batch's text; -1 for NULL
    qsizetype captionSize = 0;
    double start = 0;
    double finish = 0;
    int recurrenceIndex = 0;
    quint8 kind = 0;
    bool allDay = false;
    bool completed = false;
    bool noted = false;
    bool series = false;
    qv::RecurrenceInfo recurrence; // a series', with its dismiss date
};
static_assert(std::is_trivially_copyable_v<Row>);

// A batch of rows with their captions' bytes in one buffer.
struct Batch {
    std::vector<Row> rows;
    QByteArray text;
    void clear() {
        rows.clear();
        text.resize(0); // keeps its memory for the next batch
    }
    // A row of another batch, its caption's bytes with it.
    void copy(const Batch& from, const Row& r) {
        Row& to = rows.emplace_back(r);
        if (r.caption >= 0) {
            to.caption = text.size();
            text.append(from.text.constData() + r.caption, r.captionSize);
        }
    }
};

void readCommon(Batch& b, Row& r, const qv::db::Query& q, int id, int title, int bDate, int endDate, int allDay,
                int completion, int description1) {
    r.id = q.intValue(id);
    if (const QByteArrayView caption = q.utf8View(title); !caption.isNull()) {
        r.caption = b.text.size();
        r.captionSize = caption.size();
        b.text.append(caption);
    }
    r.start = q.doubleValue(bDate);
    r.finish = q.doubleValue(endDate);
    r.allDay = q.utf8View(allDay) == "Y";
    r.completed = q.intValue(completion) == 100;
    r.noted = q.intValue(description1) == 0;
}

// The custom fields a load sets on every entry, made once for each of the values they can take.
class LoadedFields {
public:
    explicit LoadedFields(const qv::SchedulerStorage& storage) {
        const int hasAttachment = storage.customFieldIndex(QStringLiteral("HasAttachment"));
        const int priority = storage.customFieldIndex(QStringLiteral("Priority"));
        const int completed = storage.customFieldIndex(QStringLiteral("Completion"));
        const int hasDescription = storage.customFieldIndex(QStringLiteral("HasDescription"));
        const QVariant no(QStringLiteral("N")), yes(QStringLiteral("Y"));
        for (int done = 0; done < 2; ++done) {
            for (int noted = 0; noted < 2; ++noted) {
                qv::CustomValues& v = m_values[std::size_t(done * 2 + noted)];
                const auto set = [&v](int index, const QVariant& value) {
                    if (index >= 0)
                        v.set(index, value);
                };
                set(hasAttachment, no);
                set(priority, 2);
                set(completed, done ? 100 : 0);
                set(hasDescription, noted ? yes : no);
            }
        }
    }
    const qv::CustomValues& of(const Row& r) const { return m_values[std::size_t(r.completed * 2 + r.noted)]; }

private:
    std::array<qv::CustomValues, 4> m_values;
};

// Dates, all-day flag with the midnight rule, caption, reminder, ID and custom fields.
void fillCommon(SchedulerEvent* e, const Batch& b, const Row& r, const LoadedFields& fields) {
    e->setStart(r.start);
    e->setFinish(r.finish);
    e->setAllDay(r.allDay || store::isMidnightPair(r.start, r.finish));
    // A changed occurrence mostly keeps its series' caption: then it shares the series' text.
    e->setCaptionUtf8(r.caption < 0 ? QByteArrayView() : QByteArrayView(b.text.constData() + r.caption, r.captionSize));
    e->setReminder(false);
    e->setResourceId(r.id);
    e->setCustomValues(fields.of(r));
}

// Steps through the rows on a thread of its own and hands them over in batches, so that reading
// the file and building the events overlap.
class RowReader {
public:
    RowReader(qv::db::Connection& connection, const EntryWindow* window)
        : m_connection(connection), m_window(window), m_thread([this] { run(); }) {}
    ~RowReader() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The next batch (the one given back is reused); false at the end. Rethrows what stopped the
    // reading.
    bool next(Batch& batch) {
        std::unique_lock lock(m_mutex);
        if (batch.rows.capacity() > 0) {
            batch.clear();
            m_spare.push_back(std::move(batch));
            m_changed.notify_all();
        }
        m_changed.wait(lock, [this] { return !m_full.empty() || m_finished; });
        if (m_full.empty()) {
            if (m_error)
                std::rethrow_exception(m_error);
            return false;
        }
        batch = std::move(m_full.front());
        m_full.pop_front();
        m_changed.notify_all();
        return true;
    }

private:
    static constexpr std::size_t kBatch = 512;
    static constexpr std::size_t kAhead = 16; // batches read ahead at most

    void run() {
        try {
            read();
        } catch (...) {
            // The rows read before a damaged page still count: the caller takes them, then the error.
            if (!m_batch.rows.empty())
                hand(m_batch);
            std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }

    void read() {
        if (m_window) {
            readWindow();
            return;
        }
        qv::db::Query masters(m_connection, kSelectMasters);
        std::unique_ptr<qv::db::Query> exceptions;
        Batch& batch = m_batch;
        batch.rows.reserve(kBatch);
        while (masters.next()) {
            readMaster(batch, masters, exceptions);
            if (batch.rows.size() >= kBatch && !hand(batch))
                return;
        }
        if (!batch.rows.empty())
            hand(batch);
    }

    // The master row the query stands on, followed by its changed and deleted occurrences.
    void readMaster(Batch& batch, const qv::db::Query& masters, std::unique_ptr<qv::db::Query>& exceptions) {
        Row& r = batch.rows.emplace_back();
        readCommon(batch, r, masters, mID, mTitle, mBDate, mEndDate, mAllDay, mCompletion, mDescription1);
        // Only a series has exceptions.
        const QByteArrayView repeat = masters.utf8View(mRepeat);
        r.series = IsSeriesCode(repeat);
        if (!r.series)
            return;
        TRecurrenceColumns v;
        v.Repeat = repeat;
        v.Per_Type = masters.utf8View(mPerType);
        v.Repeat_Count = int(masters.intValue(mRepeatCount));
        v.Per_Date = masters.doubleValue(mPerDate);
        v.Count_Val = int(masters.intValue(mCountVal));
        v.Week_Days = masters.utf8View(mWeekDays);
        v.Day_M = int(masters.intValue(mDayM));
        v.Month_Y = int(masters.intValue(mMonthY));
        v.W_NUM = int(masters.intValue(mWNUM));
        v.DOW = int(masters.intValue(mDOW));
        ValuesToRecurrence(v, r.recurrence);
        r.recurrence.dismissDate = masters.doubleValue(mDismissDate);
        if (masters.utf8View(mHasException) != "Y")
            return;
        if (!exceptions)
            exceptions =
                std::make_unique<qv::db::Query>(m_connection, m_window ? kSelectWindowExceptions : kSelectExceptions);
        exceptions->reset();
        exceptions->bindInt(1, r.id);
        if (m_window) {
            const auto [first, last] = occurrencesNear(r, *m_window);
            exceptions->bindInt(2, first);
            exceptions->bindInt(3, last);
            exceptions->bindDouble(4, m_window->from);
            exceptions->bindDouble(5, m_window->to);
        }
        // r is done with: the rows below may move it.
        const std::size_t firstException = batch.rows.size();
        while (exceptions->next()) {
            const QByteArrayView type = exceptions->utf8View(xType);
            if (type != "3" && type != "4")
                continue;
            Row& x = batch.rows.emplace_back();
            x.kind = type == "4" ? 4 : 3;
            x.recurrenceIndex = int(exceptions->intValue(xRecurrenceIndex));
            readCommon(batch, x, *exceptions, xID, xTitle, xBDate, xEndDate, xAllDay, xCompletion, xDescription1);
        }
        if (m_window)
            std::sort(batch.rows.begin() + qsizetype(firstException), batch.rows.end(),
                      [](const Row& a, const Row& b) { return a.id < b.id; });
    }

    // The indexes of the series' occurrences on the window's days: from the first that ends after its
    // first midnight to the last that starts on its last day. Occurrences start at the series' time
    // of day, so the first one left out is the last that starts by that midnight less its length.
    static std::pair<int, int> occurrencesNear(const Row& r, const EntryWindow& window) {
        const qv::OccurrenceCalculator calc(r.recurrence, r.start, r.finish,
                                            r.allDay || store::isMidnightPair(r.start, r.finish));
        const double timeOfDay = double(calc.msOfDay()) / 86400000.0;
        return {calc.countUpTo(window.from - calc.duration() - timeOfDay), calc.countUpTo(window.to - 1) - 1};
    }

    void readWindow() {
        const EntryWindow& w = *m_window;
        // The single entries first, each kind in its index's order, then all of them in ID order.
        Batch singles;
        {
            qv::db::Query shortOnes(m_connection, kSelectWindowShort);
            shortOnes.bindDouble(1, w.from);
            shortOnes.bindDouble(2, w.to);
            shortOnes.bindDouble(3, w.from - kShortSpan);
            qv::db::Query longOnes(m_connection, kSelectWindowLong);
            longOnes.bindDouble(1, w.from);
            longOnes.bindDouble(3, w.from - kShortSpan);
            longOnes.bindDouble(4, kShortSpan - 1); // wider than needed: the dates decide
            for (qv::db::Query* q : {&shortOnes, &longOnes}) {
                while (q->next())
                    readCommon(singles, singles.rows.emplace_back(), *q, mID, mTitle, mBDate, mEndDate, mAllDay,
                               mCompletion, mDescription1);
            }
            std::sort(singles.rows.begin(), singles.rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
        }
        // The series come in ID order; the two never share a row.
        qv::db::Query series(m_connection, kSelectWindowSeries);
        series.bindDouble(2, w.to);
        std::unique_ptr<qv::db::Query> exceptions;
        Batch& batch = m_batch;
        batch.rows.reserve(kBatch);
        auto single = singles.rows.cbegin();
        bool seriesLeft = series.next();
        for (;;) {
            if (seriesLeft && (single == singles.rows.cend() || series.intValue(mID) < single->id)) {
                readMaster(batch, series, exceptions);
                seriesLeft = series.next();
            } else if (single != singles.rows.cend()) {
                batch.copy(singles, *single++);
            } else {
                break;
            }
            if (batch.rows.size() >= kBatch && !hand(batch))
                return;
        }
        if (!batch.rows.empty())
            hand(batch);
    }

    // Queues the batch and gives an empty one back; false when the loader stopped listening.
    bool hand(Batch& batch) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_full.size() < kAhead || m_stop; });
        if (m_stop)
            return false;
        m_full.push_back(std::move(batch));
        m_changed.notify_all();
        if (!m_spare.empty()) {
            batch = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            batch = {};
            batch.rows.reserve(kBatch);
        }
        return true;
    }

    qv::db::Connection& m_connection;
    const EntryWindow* m_window;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_full;
    std::vector<Batch> m_spare;
    std::exception_ptr m_error;
    bool m_finished = false;
    bool m_stop = false;
    Batch m_batch;        // the one being filled
    std::thread m_thread; // last: it starts once everything above is there
};

void showRecordDeleted() {
    ShowStoreMessage(QStringLiteral("Records message1"),
                     QStringLiteral("This record has been deleted by another user."), MessageIcon::Warning);
}

TDatabasesDM& dm() {
    FinishEntriesLoad();
    if (!databasesDM())
        throw qv::db::DbError(QStringLiteral("The database module does not exist."));
    return *databasesDM();
}

bool locateByResourceId(qv::db::Table& table, const QString& resourceId) {
    bool ok = false;
    const qint64 key = resourceId.toLongLong(&ok);
    return ok && QString::number(key) == resourceId && table.locate(key);
}

} // namespace

std::size_t ReadEntries(qv::db::Connection& connection) {
    return ReadEntries(connection, EntriesStorage());
}

std::size_t ReadEntries(qv::db::Connection& connection, qv::SchedulerStorage& storage, const EntryWindow* window,
                        const std::atomic<bool>* stop) {
    {
        RowReader reader(connection, window);
        Batch batch;
        const LoadedFields fields(storage);
        SchedulerEvent* series = nullptr; // the one the occurrences that follow belong to
        while (reader.next(batch)) {
            if (stop && stop->load(std::memory_order_relaxed))
                return 0;
            for (const Row& r : batch.rows) {
                if (r.kind != 0) {
                    SchedulerEvent* x = series ? CreateOccurrenceException(series, r.recurrenceIndex, r.kind) : nullptr;
                    if (!x)
                        continue; // the series has no such occurrence (any more)
                    fillCommon(x, batch, r, fields);
                    x->setRecurrenceIndex(r.recurrenceIndex);
                    x->post();
                    continue;
                }
                // A new event has nothing to take back: it is filled without an editing bracket.
                SchedulerEvent* e = storage.createEvent();
                fillCommon(e, batch, r, fields);
                e->setState(store::eventState(e->allDay(), e->start(), e->finish()));
                if (r.series) {
                    e->setEventType(EventType::Pattern);
                    e->recurrenceInfo() = r.recurrence;
                }
                e->post();
                series = e->eventType() == EventType::Pattern ? e : nullptr;
            }
        }
    }
    storage.releaseSpareSlots();
    storage.prepareIndex();
    if (window)
        return 0; // the whole read follows
    // The whole calendar went through the cache once; later reads are of single rows.
    connection.releaseMemory();
    // The views open on the weeks around today: their copies' memory can be made ready before the
    // first query.
    const QDate today = QDate::currentDate();
    const double first = qv::toDateSerial(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    std::size_t copies = 0;
    storage.visitEvents(first - 7, first + 42, {}, [&](const SchedulerEvent&) { ++copies; });
    return copies;
}

EntryWindow FirstWallpaperDays(const QDate& today) {
    const QDate first = GridFirstDay(today.year(), today.month(), GridWeekStartsSunday(QLocale::system()));
    const double from = qv::toDateSerial(QDateTime(first, QTime(0, 0)));
    return {from, from + 42};
}

void EnsureWindowIndex(qv::db::Connection& connection) {
    // Plain indexes, one on an expression and two on some rows only: a file that has them still
    // opens in every earlier version. The index on the end date read every later entry and goes.
    connection.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"CalendarStart\" ON \"Calendar\" (\"Repeat\", \"B_Date\")"));
    connection.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"CalendarSpan\" ON \"Calendar\" (\"Repeat\", \"End_Date\" - \"B_Date\")"));
    connection.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"CalendarSeriesIds\" ON \"Calendar\" "
                                   "(\"ID\", \"B_Date\") WHERE \"Repeat\" <> '0' AND \"OwnerID\" = 0"));
    connection.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"CalendarOccurrence\" ON \"Calendar\" "
                                   "(\"OwnerID\", \"RecurrenceIndex\", \"Type\", \"B_Date\", \"End_Date\") "
                                   "WHERE \"OwnerID\" > 0"));
    connection.exec(QStringLiteral("DROP INDEX IF EXISTS \"CalendarWindow\""));
    connection.exec(QStringLiteral("DROP INDEX IF EXISTS \"CalendarSeries\""));
}

namespace {

// Readies the display copies' memory on another thread: the load's caller does not wait for it.
void prepareCopiesAside(std::size_t copies) {
    static std::future<void> pending;
    if (pending.valid())
        pending.wait();
    try {
        pending = std::async(std::launch::async, [copies] { qv::SchedulerEventList::prepare(copies); });
    } catch (const std::system_error&) {
        qv::SchedulerEventList::prepare(copies);
    }
}

} // namespace

namespace {

// Stored events by row ID, so that an editor's save does not walk the whole calendar. An entry is
// only a hint, checked on every use: the storage's event under that ID must still be there and
// carry the row ID. Events that joined the storage since are taken in from its newest IDs; only a
// row that is not found that way (gone, or numbered after it joined) costs a walk, as it always did.
class RowIndex {
public:
    SchedulerEvent* find(qv::SchedulerStorage& storage, const QString& ID) {
        bool ok = false;
        const qint64 row = ID.toLongLong(&ok);
        if (!ok || QString::number(row) != ID)
            return scan(storage, ID); // not a plain row number: no event of ours has it
        if (&storage != m_storage)
            rebuild(storage);
        if (SchedulerEvent* e = hit(storage, row, ID))
            return e;
        if (storage.lastId() > m_walkedTo) {
            takeIn(storage, m_walkedTo + 1);
            if (SchedulerEvent* e = hit(storage, row, ID))
                return e;
        }
        SchedulerEvent* e = scan(storage, ID);
        if (e)
            add(storage, e);
        return e;
    }

    void forget() {
        m_storage = nullptr;
        m_events = {};
    }

private:
    static SchedulerEvent* scan(qv::SchedulerStorage& storage, const QString& ID) {
        for (int i = 0; i < storage.eventCount(); ++i) {
            SchedulerEvent* e = storage.event(i);
            if (e->hasResourceId(ID))
                return e;
        }
        return nullptr;
    }

    SchedulerEvent* hit(qv::SchedulerStorage& storage, qint64 row, const QString& ID) const {
        const auto it = m_events.constFind(row);
        if (it == m_events.constEnd())
            return nullptr;
        SchedulerEvent* e = storage.eventById(*it);
        return e && e->hasResourceId(ID) ? e : nullptr;
    }

    // Keeps the first event in storage order for a row, as a walk through the storage finds it.
    void add(qv::SchedulerStorage& storage, SchedulerEvent* e) {
        bool ok = false;
        const qint64 row = e->resourceNumber(&ok);
        if (!ok)
            return;
        auto it = m_events.find(row);
        if (it == m_events.end()) {
            m_events.insert(row, e->id());
            return;
        }
        const SchedulerEvent* held = storage.eventById(*it);
        bool heldOk = false;
        if (!held || held->resourceNumber(&heldOk) != row || !heldOk)
            *it = e->id();
    }

    void rebuild(qv::SchedulerStorage& storage) {
        m_storage = &storage;
        m_events.clear();
        m_events.reserve(storage.eventCount());
        for (int i = 0; i < storage.eventCount(); ++i)
            add(storage, storage.event(i));
        m_walkedTo = storage.lastId();
    }

    void takeIn(qv::SchedulerStorage& storage, int fromId) {
        const int last = storage.lastId();
        for (int id = fromId; id <= last; ++id)
            if (SchedulerEvent* e = storage.eventById(id))
                add(storage, e);
        m_walkedTo = last;
    }

    const qv::SchedulerStorage* m_storage = nullptr;
    QHash<qint64, int> m_events; // row ID -> the storage's event ID
    int m_walkedTo = 0;          // storage event IDs up to this one have been looked at
};

RowIndex& rowIndex() {
    static RowIndex index;
    return index;
}

} // namespace

void LoadEntries() {
    TDatabasesDM& module = dm();
    StorageUpdatingGuard updating;
    StorageUpdateBracket bracket(EntriesStorage());
    EntriesStorage().clear();
    rowIndex().forget();
    prepareCopiesAside(ReadEntries(module.ADOConnection1));
}

void ReloadEntryExceptions(SchedulerEvent* Pattern) {
    TDatabasesDM& module = dm();
    StorageUpdateBracket bracket(EntriesStorage());
    const int count = EntriesStorage().eventCount();
    qv::db::Table& t = module.ADOTableCalendar;
    t.refresh();
    for (int i = 0; i < count && i < EntriesStorage().eventCount(); ++i) {
        SchedulerEvent* e = EntriesStorage().event(i);
        if (e->pattern() != Pattern || e->eventType() != EventType::Custom)
            continue;
        if (!locateByResourceId(t, e->resourceId()))
            continue;
        e->beginEditing();
        e->setStart(t.value(QStringLiteral("B_Date")).toDouble());
        e->setFinish(t.value(QStringLiteral("End_Date")).toDouble());
        e->setAllDay(t.value(QStringLiteral("All_Day")).toString() == QLatin1String("Y"));
        e->setCaption(t.value(QStringLiteral("Title")).toString());
        e->setReminder(false);
        e->setResourceId(QString::number(t.key()));
        e->setCustomField(QStringLiteral("HasAttachment"), QStringLiteral("N"));
        e->setCustomField(QStringLiteral("Priority"), 2);
        e->setCustomField(QStringLiteral("Completion"), t.value(QStringLiteral("Completion")).toInt() == 100 ? 100 : 0);
        e->setCustomField(QStringLiteral("HasDescription"),
                          !t.isEmpty(QStringLiteral("Description")) ? QStringLiteral("Y") : QStringLiteral("N"));
        e->endEditing();
        e->post();
    }
}

SchedulerEvent* FindEventByID(const QString& ID) {
    return rowIndex().find(EntriesStorage(), ID);
}

SchedulerEvent* FindSeriesByID(const QString& ID) {
    SchedulerEvent* e = FindEventByID(ID);
    if (!e || e->eventType() == EventType::Pattern)
        return e;
    // An occurrence made from the series carries its ID until its own row numbers it.
    for (int i = 0; i < EntriesStorage().eventCount(); ++i) {
        SchedulerEvent* s = EntriesStorage().event(i);
        if (s->eventType() == EventType::Pattern && s->hasResourceId(ID))
            return s;
    }
    return nullptr;
}

SchedulerEvent* FindOccurrence(SchedulerEvent* Series, int Index, qv::SchedulerEventList& List) {
    if (!Series || Series->eventType() != EventType::Pattern || Index < 0)
        return nullptr;
    if (SchedulerEvent* own = Series->exceptionAt(Index))
        return own->eventType() == EventType::Custom ? own : nullptr;
    double start = 0;
    if (!Series->calculator().occurrence(Index + 1, &start))
        return nullptr;
    const int from = List.count();
    EntriesStorage().getEvents(List, std::floor(start), std::floor(start) + 1.0);
    for (int i = from; i < List.count(); ++i) {
        SchedulerEvent* e = List.at(i);
        if (e->eventType() == EventType::Occurrence && e->pattern() == Series && e->recurrenceIndex() == Index)
            return e;
    }
    return nullptr;
}

namespace {

void writeRecurrenceColumns(qv::db::Table& t, SchedulerEvent* Event, bool DeletedOccurrence) {
    const EventType type = Event->eventType();
    if (type == EventType::None) {
        store::writeNoRecurrenceColumns(t);
        return;
    }
    const qv::RecurrenceInfo& r = Event->recurrenceInfo();
    if (r.count >= 1) {
        t.setValue(QStringLiteral("Per_Type"), QStringLiteral("1"));
        t.setValue(QStringLiteral("Repeat_Count"), r.count);
    } else if (r.count < 0) {
        t.setValue(QStringLiteral("Per_Type"), QStringLiteral("0"));
    } else {
        t.setValue(QStringLiteral("Per_Type"), QStringLiteral("2"));
        t.setValue(QStringLiteral("Per_Date"), r.finish);
    }
    if (r.recurrence != qv::RecurrenceKind::Yearly)
        t.setValue(QStringLiteral("Count_Val"), r.periodicity);
    // The record conversion decides the code and the companions it names.
    TRecurrenceValues v;
    v.DOW = -1;
    v.W_NUM = -1;
    v.Day_M = -1;
    EventToRecurrence(Event, v);
    t.setValue(QStringLiteral("Repeat"), v.Repeat);
    t.setValue(QStringLiteral("Week_Days"), v.Week_Days);
    switch (r.recurrence) {
    case qv::RecurrenceKind::Daily:
    case qv::RecurrenceKind::Weekly:
        for (const char* c : {"Day_M", "Month_Y", "W_NUM", "DOW"})
            t.setValue(QString::fromLatin1(c), 0);
        break;
    case qv::RecurrenceKind::Monthly:
    case qv::RecurrenceKind::Yearly:
        if (v.Day_M >= 0)
            t.setValue(QStringLiteral("Day_M"), v.Day_M);
        if (v.W_NUM >= 0)
            t.setValue(QStringLiteral("W_NUM"), v.W_NUM);
        if (v.DOW >= 0)
            t.setValue(QStringLiteral("DOW"), v.DOW);
        t.setValue(QStringLiteral("Month_Y"), v.Month_Y);
        if (r.recurrence == qv::RecurrenceKind::Yearly)
            t.setValue(QStringLiteral("Count_Val"), 0);
        break;
    }
    if (type == EventType::Exception || DeletedOccurrence)
        t.setValue(QStringLiteral("Type"), QStringLiteral("3"));
    else if (type == EventType::Custom)
        t.setValue(QStringLiteral("Type"), QStringLiteral("4"));
    if (DeletedOccurrence || type == EventType::Exception || type == EventType::Custom) {
        SchedulerEvent* series = Event->storage()->eventById(Event->parentId());
        bool ok = false;
        const qint64 owner = series ? series->resourceId().toLongLong(&ok) : 0;
        if (!ok)
            throw qv::db::DbError(QStringLiteral("The series of this occurrence has no stored row."));
        t.setValue(QStringLiteral("OwnerID"), owner);
        t.setValue(QStringLiteral("RecurrenceIndex"), Event->recurrenceIndex());
    }
    if (type == EventType::Pattern)
        t.setValue(QStringLiteral("DismissDate"), r.dismissDate);
    else
        t.setNull(QStringLiteral("DismissDate"));
}

// The row the series already holds for the occurrence an exception event stands for: its ID and
// Type ("3" deleted, "4" changed); ID 0 when there is none (or the series has no row yet).
std::pair<qint64, QString> storedOccurrenceRow(qv::db::Connection& connection, SchedulerEvent* Event) {
    SchedulerEvent* series = Event->storage() ? Event->storage()->eventById(Event->parentId()) : nullptr;
    bool ok = false;
    const qint64 owner = series ? series->resourceId().toLongLong(&ok) : 0;
    if (!ok || owner <= 0)
        return {0, QString()};
    qv::db::Query q(connection,
                    QStringLiteral("SELECT ID, Type FROM Calendar WHERE OwnerID = ? AND RecurrenceIndex = ? "
                                   "AND Type IN ('3', '4') ORDER BY Type, ID LIMIT 1"));
    q.bindInt(1, owner);
    q.bindInt(2, Event->recurrenceIndex());
    if (!q.next())
        return {0, QString()};
    return {q.intValue(0), q.textValue(1)};
}

void writeLead(qv::db::Table& t, int m) {
    int unit = 0, value = m;
    if (m % 10080 == 0) {
        unit = 3;
        value = m / 10080;
    } else if (m % 1440 == 0) {
        unit = 2;
        value = m / 1440;
    } else if (m % 60 == 0) {
        unit = 1;
        value = m / 60;
    }
    t.setValue(QStringLiteral("Remind_Before_Val"), unit);
    t.setValue(QStringLiteral("Remind_Before"), value);
}

} // namespace

bool SaveEntry(SchedulerEvent* Event, bool Insert, bool DeletedOccurrence, const TEventFields& Fields) {
    TDatabasesDM& module = dm();
    qv::db::Table& t = module.ADOTableCalendar;
    std::optional<qv::db::Transaction> tx;
    try {
        t.close();
        t.open();
        tx.emplace(module.ADOConnection1);
        const bool exceptionRow =
            DeletedOccurrence || Event->eventType() == EventType::Exception || Event->eventType() == EventType::Custom;
        // One occurrence has one row: one written already (by another window, or before this
        // storage knew of it) is the one that changes. A deleted occurrence is not changed again.
        bool appendRow = Insert;
        if (Insert && exceptionRow) {
            const auto [existing, type] = storedOccurrenceRow(module.ADOConnection1, Event);
            if (existing > 0) {
                const bool deleting = DeletedOccurrence || Event->eventType() == EventType::Exception;
                t.refresh();
                if ((type == QLatin1String("3") && !deleting) || !t.locate(existing)) {
                    tx->rollback();
                    showRecordDeleted();
                    return false;
                }
                appendRow = false;
            }
        }
        if (appendRow) {
            t.append();
        } else if (Insert) {
            t.edit();
        } else {
            t.refresh();
            if (!locateByResourceId(t, Event->resourceId())) {
                tx->rollback();
                showRecordDeleted();
                return false;
            }
            t.edit();
        }
        t.setValue(QStringLiteral("B_Date"), Event->start());
        t.setValue(QStringLiteral("End_Date"), Event->finish());
        t.setValue(QStringLiteral("All_Day"), Event->allDay() ? QStringLiteral("Y") : QStringLiteral("N"));
        const QString caption = Event->caption();
        t.setValue(QStringLiteral("Title"), caption.isEmpty() ? qv::app::untitledText() : caption);
        writeRecurrenceColumns(t, Event, DeletedOccurrence);
        t.setValue(QStringLiteral("Remind_Check"), Event->reminder() ? QStringLiteral("Y") : QStringLiteral("N"));
        t.setValue(QStringLiteral("Remind"), Event->reminderDate());
        const int lead = Event->reminderMinutesBeforeStart();
        if (appendRow || lead > 0)
            writeLead(t, lead);
        if (Fields.WriteExtra) {
            if (appendRow)
                t.setValue(QStringLiteral("HasAttachment"), Fields.HasAttachment);
            t.setValue(QStringLiteral("Priority"), Fields.Priority);
            t.setValue(QStringLiteral("Completion"), Fields.Completion);
            t.setValue(QStringLiteral("Alarm_Action"), Fields.Alarm_Action);
            t.setValue(QStringLiteral("Play_Sound"), Fields.Play_Sound);
            t.setValue(QStringLiteral("Sound_File"), Fields.Sound_File);
            t.setValue(QStringLiteral("Alarm_Tasks"),
                       Fields.Alarm_Tasks ? store::joinLines(*Fields.Alarm_Tasks) : QString());
            t.setValue(QStringLiteral("Category"),
                       Fields.Categories ? store::joinLines(*Fields.Categories) : QString());
            if (Fields.Description && !Fields.Description->isEmpty())
                t.setValue(QStringLiteral("Description"), *Fields.Description);
            else
                t.setNull(QStringLiteral("Description"));
        }
        if (!Insert && !DeletedOccurrence && Event->eventType() == EventType::Pattern)
            t.setValue(QStringLiteral("HasException"),
                       Event->hasExceptions() ? QStringLiteral("Y") : QStringLiteral("N"));
        t.setValue(QStringLiteral("Modified"), store::now());

        t.post();
        const bool hasNote = !t.isEmpty(QStringLiteral("Description"));
        const QString newId = QString::number(t.key());
        if (Insert && exceptionRow) {
            const qint64 owner = t.value(QStringLiteral("OwnerID")).toLongLong();
            t.refresh();
            if (t.locate(owner) && t.value(QStringLiteral("HasException")).toString() != QLatin1String("Y")) {
                t.edit();
                t.setValue(QStringLiteral("HasException"), QStringLiteral("Y"));
                t.post();
            }
        }
        tx->commit();
        // The event changes only once the row is committed, so a failure leaves it as the caller set it.
        Event->beginEditing();
        Event->setState(store::eventState(Event->allDay(), Event->start(), Event->finish()));
        Event->setCustomField(QStringLiteral("HasDescription"), hasNote ? QStringLiteral("Y") : QStringLiteral("N"));
        if (Insert)
            Event->setResourceId(newId);
        Event->endEditing();
        return true;
    } catch (const std::exception& e) {
        if (Event->isEditing())
            Event->endEditing();
        t.cancel();
        // Its end rolls back without throwing: a disk that failed the write may fail the rollback too.
        tx.reset();
        ShowEntryWriteFailure(e);
        return false;
    }
}

bool DeleteEntryRecord(SchedulerEvent* Event) {
    TDatabasesDM& module = dm();
    qv::db::Table& t = module.ADOTableCalendar;
    try {
        // A row that cannot be read (a damaged page) is a failed delete too, never an escape.
        t.refresh();
        if (!locateByResourceId(t, Event->resourceId()))
            return false;
        const qint64 key = t.key();
        qv::db::Transaction tx(module.ADOConnection1);
        t.deleteRow();
        if (Event->eventType() == EventType::Pattern) {
            // A series goes with its changed and deleted occurrences, or they would be orphans.
            qv::db::Query q(module.ADOConnection1, QStringLiteral("DELETE FROM Calendar WHERE OwnerID = ?"));
            q.bindInt(1, key);
            q.exec();
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        ShowEntryWriteFailure(e, true);
        return false;
    }
}
