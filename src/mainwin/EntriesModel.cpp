/*
 * Feeds a grid with calendar entries as a flat Qt table, where a row either points at an event
 * copy held in m_copies or carries a TGridRow of its own. Own values win wherever both exist, and
 * copies are read through liveCopy(), which checks that the stored event is still there.
 * resetEvents() and resetRows() replace the content and put it in order with sortedOrder() before
 * the views see it, while setSortKeys() reorders the present rows through resort(). Sorting reuses
 * scratch members (m_order, m_keys, m_sortValues), so two sorts must not overlap. The storage
 * pointer and custom field indexes have to be set before any copy is sorted or read.
 */
#include "mainwin/EntriesModel.h"

#include "mainwin/GridOrder.h"
#include "platform/core/DateSerial.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

TEntriesModel::TEntriesModel(QObject* parent)
    : QAbstractTableModel(parent), m_titleOrder(std::make_unique<TTitleOrder>()) {}

// Defined in the source file because destroying a unique_ptr member needs its complete type.
TEntriesModel::~TEntriesModel() = default;

int TEntriesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

int TEntriesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {

// One shared string serves all these cells, so handing it out costs a reference count and no
// allocation.
const QString& yesText() {
    static const QString yes = QStringLiteral("Y");
    return yes;
}

const QString& noText() {
    static const QString no = QStringLiteral("N");
    return no;
}

// Reads a string variant in place to spare a copy; other types are converted first. The comparison
// is case-sensitive, so "y" counts as no.
bool isYes(const QVariant& v) {
    return v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) == yesText()
                                            : v.toString() == yesText();
}

// Date serials count days, so an all-day event that finishes at 45001.0 is shown as ending on
// 45000.0. Sorting uses this same value through timeOf(), which keeps the order in line with what
// the cells show.
double shownEnd(const qv::SchedulerEvent& e) {
    return e.allDay() ? e.finish() - 1.0 : e.finish();
}

} // namespace

// Looks the custom fields up by name on each call and touches no cached index, so it does not
// depend on resetEvents() having run. Its values must stay equal to those cell() gives for a live
// copy, or a row would change its content when setData() turns it into an own row.
TGridRow TEntriesModel::rowFromEvent(const qv::SchedulerEvent& e) {
    const qv::SchedulerStorage* storage = e.storage();
    // An index below 0 means the storage has no such field; completion then reads 0 and the note
    // flag N.
    const int completion = storage ? storage->customFieldIndex(QStringLiteral("Completion")) : -1;
    const int note = storage ? storage->customFieldIndex(QStringLiteral("HasDescription")) : -1;
    TGridRow r;
    r.title = e.caption();
    r.start = e.start();
    r.end = shownEnd(e);
    r.icon = e.isRecurring() ? 1 : 0;
    r.completion = completion >= 0 ? e.customField(completion).toInt() : 0;
    r.id = e.id();
    r.databaseId = e.resourceId();
    r.recurrenceIndex = e.isRecurring() ? e.recurrenceIndex() : 0;
    r.info = note >= 0 && isYes(e.customField(note)) ? yesText() : noText();
    r.present = kAllPresent;
    return r;
}

// Returns null for a row without a copy, and for one whose stored event is gone or has been
// replaced by another object. The id was put aside at the refill, so the check asks the copy for
// nothing but its source pointer. Callers have to handle null.
const qv::SchedulerEvent* TEntriesModel::liveCopy(const Item& item) const {
    // The copy reads its stored event's body: once that event went (deleted, or the storage was
    // cleared for a reload) the copy must not be read. IDs are never handed out again.
    if (!item.copy || !m_storage || m_storage->eventById(item.id) != item.copy->source())
        return nullptr;
    return item.copy;
}

// Does not look at the present bits: a caller that cares whether an own cell is empty must test
// them itself.
double TEntriesModel::timeOf(const Item& item, bool start) const {
    if (item.own)
        return start ? item.own->start : item.own->end;
    // A copy's times are its own: they stay readable after its stored event went.
    return start ? item.copy->start() : shownEnd(*item.copy);
}

// An empty QVariant stands for an empty cell and for a row whose stored event went. The column is
// used as a shift count, so it must be a real column number.
QVariant TEntriesModel::cell(const Item& item, int column) const {
    if (item.own) {
        const TGridRow& r = *item.own;
        // Bit n of present tells whether column n holds a value. This keeps an emptied cell apart
        // from one that holds 0.
        if (!(r.present & (1u << column)))
            return {};
        switch (column) {
        case Icon:
            return r.icon;
        case Title:
            return r.title;
        case Begin:
            return qv::fromDateSerial(r.start);
        case End:
            return qv::fromDateSerial(r.end);
        case Completion:
            return r.completion;
        case Info:
            return r.info;
        case ID:
            return r.id;
        case DatabaseID:
            return r.databaseId;
        case RecurrenceIndex:
            return r.recurrenceIndex;
        default:
            return {};
        }
    }
    const qv::SchedulerEvent* e = liveCopy(item);
    if (!e)
        return {};
    switch (column) {
    case Icon:
        return e->isRecurring() ? 1 : 0;
    case Title:
        return e->caption();
    case Begin:
        return qv::fromDateSerial(e->start());
    case End:
        return qv::fromDateSerial(shownEnd(*e));
    case Completion:
        return m_completionField >= 0 ? e->customField(m_completionField).toInt() : 0;
    case Info:
        return m_noteField >= 0 && isYes(e->customField(m_noteField)) ? yesText() : noText();
    case ID:
        return item.id;
    case DatabaseID:
        return e->resourceId();
    case RecurrenceIndex:
        return e->isRecurring() ? e->recurrenceIndex() : 0;
    default:
        return {};
    }
}

// Returns false when there is no title to read. Otherwise the text is in latin1 if its data
// pointer is set, and in title if not; title is left untouched in the first case, so test latin1
// first. The view owns no characters and must not be kept.
bool TEntriesModel::titleOf(const Item& item, QString& title, QLatin1StringView& latin1) const {
    latin1 = {};
    if (item.own) {
        if (!(item.own->present & (1u << Title)))
            return false;
        title = item.own->title;
        return true;
    }
    const qv::SchedulerEvent* e = liveCopy(item);
    if (!e)
        return false;
    latin1 = e->captionLatin1();
    if (!latin1.data())
        title = e->caption();
    return true;
}

// Builds a full row whatever the item is backed by. When the stored event went, just the two times
// can still be filled in.
TGridRow TEntriesModel::rowOf(const Item& item) const {
    if (item.own)
        return *item.own;
    if (const qv::SchedulerEvent* e = liveCopy(item))
        return rowFromEvent(*e);
    TGridRow r;
    r.start = item.copy->start();
    r.end = shownEnd(*item.copy);
    return r;
}

// No bounds check here or in the other per-row readers below: r must lie between 0 and the row
// count less one.
TGridRow TEntriesModel::row(int r) const {
    return rowOf(m_items[std::size_t(r)]);
}

// Gives 0 for a row whose stored event went, so a caller can tell that there is nothing left to
// look up.
int TEntriesModel::rowId(int r) const {
    const Item& item = m_items[std::size_t(r)];
    return item.own ? item.own->id : (liveCopy(item) ? item.id : 0);
}

int TEntriesModel::rowIcon(int r) const {
    const Item& item = m_items[std::size_t(r)];
    if (item.own)
        return item.own->icon;
    const qv::SchedulerEvent* e = liveCopy(item);
    return e && e->isRecurring() ? 1 : 0;
}

int TEntriesModel::rowRecurrenceIndex(int r) const {
    const Item& item = m_items[std::size_t(r)];
    if (item.own)
        return item.own->recurrenceIndex;
    const qv::SchedulerEvent* e = liveCopy(item);
    return e && e->isRecurring() ? e->recurrenceIndex() : 0;
}

// A row whose stored event went matches no id.
bool TEntriesModel::rowHasDatabaseId(int r, const QString& databaseId) const {
    const Item& item = m_items[std::size_t(r)];
    if (item.own)
        return item.own->databaseId == databaseId;
    const qv::SchedulerEvent* e = liveCopy(item);
    return e && e->hasResourceId(databaseId);
}

// Turns the raw cell value into words for assistive technology. An empty cell yields an empty text
// instead of a word such as the one for not completed.
QString TEntriesModel::spokenCell(const Item& item, int column) const {
    const QVariant value = cell(item, column);
    if (value.isNull())
        return {};
    switch (column) {
    case Icon:
        return value.toInt() == 1 ? m_spoken.recurring : m_spoken.oneTime;
    case Begin:
    case End:
        // Without a formatter set, the date is given in the locale's short form and the time of
        // day is left out.
        return m_dateText ? m_dateText(column, value.toDateTime())
                          : QLocale().toString(value.toDateTime().date(), QLocale::ShortFormat);
    case Completion:
        // The tick shows from 100 on, as the delegate draws it.
        return value.toInt() >= 100 ? m_spoken.completed : m_spoken.notCompleted;
    case Info:
        return isYes(value) ? m_spoken.hasNote : m_spoken.noNote;
    default:
        return value.toString();
    }
}

// Display and edit roles return the same typed value, a QDateTime or a number for instance, so
// making it presentable is left to the view's side.
QVariant TEntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_items.size()))
        return {};
    const Item& item = m_items[std::size_t(index.row())];
    if (role == Qt::AccessibleTextRole)
        return spokenCell(item, index.column());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return cell(item, index.column());
}

// The column is checked before the row is given its own values, so a write refused there leaves
// the row tied to its event. The change stays in this model: nothing is written to the storage,
// and the row keeps its position even if the sorted column changed.
bool TEntriesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= int(m_items.size()) || (role != Qt::DisplayRole && role != Qt::EditRole) ||
        index.column() < 0 || index.column() >= ColumnCount)
        return false;
    Item& item = m_items[std::size_t(index.row())];
    // A row the user or the program writes to keeps values of its own from then on.
    if (!item.own)
        item.own = std::make_unique<TGridRow>(rowOf(item));
    TGridRow& r = *item.own;
    switch (index.column()) {
    case Icon:
        r.icon = value.toInt();
        break;
    case Title:
        r.title = value.toString();
        break;
    case Begin:
        r.start = qv::toDateSerial(value.toDateTime());
        break;
    case End:
        r.end = qv::toDateSerial(value.toDateTime());
        break;
    case Completion:
        r.completion = value.toInt();
        break;
    case Info:
        r.info = value.toString();
        break;
    case ID:
        r.id = value.toInt();
        break;
    case DatabaseID:
        r.databaseId = value.toString();
        break;
    case RecurrenceIndex:
        r.recurrenceIndex = value.toInt();
        break;
    default:
        return false;
    }
    // A null value empties the cell by clearing its present bit; any other value sets it. The
    // casts keep 16 bits, so a column numbered 16 or above would have no bit.
    if (value.isNull())
        r.present &= quint16(~(1u << index.column()));
    else
        r.present |= quint16(1u << index.column());
    emit dataChanged(index, index);
    return true;
}

QVariant TEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const auto it = m_headers.constFind(section);
    if (it == m_headers.constEnd())
        return {};
    // Edit and display share one entry here as in setHeaderData(), so a header set under either
    // role is found under both.
    return it->value(role == Qt::EditRole ? Qt::DisplayRole : role);
}

bool TEntriesModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return false;
    m_headers[section][role == Qt::EditRole ? Qt::DisplayRole : role] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

// Covers what the user may edit in place. setData() does not consult these flags, so the program
// can write the other columns too.
Qt::ItemFlags TEntriesModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == Title || index.column() == Begin || index.column() == End)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TEntriesModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || row > int(m_items.size()) || count <= 0)
        return false;
    beginInsertRows({}, row, row + count - 1);
    // New rows get own values at once: rowOf() and timeOf() follow the copy pointer of a row
    // without them, and here that pointer would be null. Items hold a unique_ptr and cannot be
    // copied, hence the move iterators.
    std::vector<Item> fresh(static_cast<std::size_t>(count));
    for (Item& item : fresh)
        item.own = std::make_unique<TGridRow>();
    m_items.insert(m_items.begin() + row, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    endInsertRows();
    return true;
}

// A range that runs past the end is refused whole: row 8 with count 3 in a table of 10 removes
// nothing. The event copies stay in m_copies, since the items merely point at them.
bool TEntriesModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > int(m_items.size()))
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_items.erase(m_items.begin() + row, m_items.begin() + row + count);
    endRemoveRows();
    return true;
}

QString TEntriesModel::rowsMimeType() {
    return QStringLiteral("application/x-quorvel-grid-rows");
}

QStringList TEntriesModel::mimeTypes() const {
    return {rowsMimeType()};
}

// The payload is the number of indexes as text, not the rows themselves: two rows of four cells
// each give "8". The caller takes ownership of the object. Null for an empty selection keeps Qt's
// views from starting a drag.
QMimeData* TEntriesModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(rowsMimeType(), QByteArray::number(indexes.size()));
    return data;
}

// The fill callback receives an emptied list and runs in the middle of a model reset, so it must
// not read rows from this model. With a null storage the rows can still be ordered by time, but
// their cells read as empty.
void TEntriesModel::resetEvents(const qv::SchedulerStorage* storage,
                                const std::function<void(qv::SchedulerEventList&)>& fill) {
    beginResetModel();
    // The old copies go only now, inside the reset: no view reads a row while they are refilled. Their
    // list keeps its memory for the new ones.
    m_items.clear();
    if (!m_copies)
        m_copies = std::make_unique<qv::SchedulerEventList>();
    m_copies->clear();
    // These three are set before sortedOrder() runs, because a sort by title or completion reads
    // the new copies through them.
    m_storage = storage;
    m_completionField = storage ? storage->customFieldIndex(QStringLiteral("Completion")) : -1;
    m_noteField = storage ? storage->customFieldIndex(QStringLiteral("HasDescription")) : -1;
    fill(*m_copies);
    const int n = m_copies->count();
    std::vector<Item> items(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const qv::SchedulerEvent* e = m_copies->at(i);
        items[std::size_t(i)].copy = e;
        // Kept beside the pointer so that liveCopy() can look the stored event up again later.
        items[std::size_t(i)].id = e->id();
    }
    // Sorted before the views see them: no second layout pass.
    const std::vector<int>& order = sortedOrder(items);
    m_items.reserve(items.size());
    // The order lists source rows by their new position, so items are moved out in that sequence;
    // what is left in the local vector is spent.
    for (int i : order)
        m_items.push_back(std::move(items[std::size_t(i)]));
    endResetModel();
}

// Takes over the caller's rows and leaves the vector empty. Sorting can happen before the reset
// begins because these rows hold their own values and read neither m_copies nor the storage.
void TEntriesModel::resetRows(std::vector<TGridRow>&& rows) {
    std::vector<Item> items(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        items[i].own = std::make_unique<TGridRow>(std::move(rows[i]));
    rows.clear();
    const std::vector<int>& order = sortedOrder(items);
    beginResetModel();
    m_items.clear();
    m_items.reserve(items.size());
    for (int i : order)
        m_items.push_back(std::move(items[std::size_t(i)]));
    // Emptied after m_items, whose entries pointed into this list.
    if (m_copies)
        m_copies->clear();
    endResetModel();
}

// Replaces all values of the row at once, and they take precedence over a copy from then on. The
// row is not moved to its sorted place, and a row number out of range is ignored.
void TEntriesModel::setRow(int r, TGridRow row) {
    if (r < 0 || r >= int(m_items.size()))
        return;
    m_items[std::size_t(r)].own = std::make_unique<TGridRow>(std::move(row));
    emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
}

// The row goes to the end whatever the sort keys say; the returned number holds until rows are
// next moved, inserted or removed.
int TEntriesModel::appendRow(TGridRow row) {
    const int r = int(m_items.size());
    beginInsertRows({}, r, r);
    Item item;
    item.own = std::make_unique<TGridRow>(std::move(row));
    m_items.push_back(std::move(item));
    endInsertRows();
    return r;
}

// Replaces a sort by several keys with this single one. A column outside the table, such as -1,
// leaves the keys and the order as they are.
void TEntriesModel::sort(int column, Qt::SortOrder order) {
    if (column >= 0 && column < ColumnCount)
        setSortKeys({{column, order}});
}

void TEntriesModel::setSortKeys(const TGridSortKeys& keys) {
    TGridSortKeys valid;
    for (const TGridSortKey& key : keys)
        if (key.column >= 0 && key.column < ColumnCount)
            valid << key;
    // Compared after the invalid keys are dropped, so a list that differs just by those causes
    // neither a sort nor a signal.
    if (valid == m_sortKeys)
        return;
    m_sortKeys = valid;
    // Uses the keys stored a line above. With none left the rows stay as they stand, so clearing
    // the keys does not bring back the order of the refill. The signal comes last, so listeners
    // find the rows already moved.
    resort();
    emit sortKeysChanged();
}

namespace {

// The usual sort, by Start or End, of a refill's many rows: each time in whole milliseconds from
// the earliest, ahead of the row number, in one integer sorted by radix. Ties keep their listed
// order, and times kept to the millisecond make it exact. False where the numbers do not fit.
// time(i) is row i's time, has(i) whether its cell holds one.
template <typename Time, typename Has>
bool radixTimeOrder(std::size_t n, const Time& time, const Has& has, bool descending, std::vector<int>& order,
                    std::vector<quint64>& keys) {
    // The low 20 bits of a key hold the row number, which allows up to 1048575 rows and leaves 44
    // bits for the time.
    constexpr int kIndexBits = 20;
    if (n >= (std::size_t(1) << kIndexBits))
        return false;
    // One buffer serves as two halves of n keys; each pass writes from one into the other.
    keys.resize(2 * n);
    quint64* a = keys.data();
    quint64* b = keys.data() + n;
    // Each row's time is read once (a row's copy is far from the next one's); b holds it meanwhile.
    double lo = 0, hi = 0;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        // Until the keys are built, a[i] is just the flag for a filled cell, and b[i] holds the
        // bits of the double.
        a[i] = has(i);
        if (!a[i])
            continue;
        const double t = time(i);
        std::memcpy(&b[i], &t, sizeof t);
        lo = any ? std::min(lo, t) : t;
        hi = any ? std::max(hi, t) : t;
        any = true;
    }
    const double spanMs = (hi - lo) * 86400000.0;
    // Limits the span to 2^42 ms, about 50903 days or 139 years, so that the key with its two
    // extra values still fits above the row number. Written as a negated comparison, it also
    // refuses a span that is not a number.
    if (!(spanMs < double(quint64(1) << (63 - kIndexBits - 1))))
        return false;
    const quint64 top = quint64(std::llround(spanMs)) + 1;
    for (std::size_t i = 0; i < n; ++i) {
        // Empty cells first, or last when descending, as in the general comparison.
        quint64 k = descending ? top + 1 : 0;
        if (a[i]) {
            double t;
            std::memcpy(&t, &b[i], sizeof t);
            // Filled cells start at 1, which leaves 0 for empty ones. Take times 10.0 and 10.5:
            // they become 1 and 43200001, and top is 43200001. Descending turns them into 43200001
            // and 1, with empty cells at 43200002, behind both.
            const quint64 ms = quint64(std::llround((t - lo) * 86400000.0)) + 1;
            k = descending ? top + 1 - ms : ms;
        }
        a[i] = (k << kIndexBits) | i;
    }
    // Eleven bits a pass cover the 44 bits above the row number in four passes, at shifts 20, 31,
    // 42 and 53.
    constexpr int kDigit = 11;
    std::vector<std::size_t> count(std::size_t(1) << kDigit);
    // The keys start in row order and every pass keeps the order of equal digits: the row number
    // below the time needs no passes of its own.
    for (int shift = kIndexBits; shift < 64; shift += kDigit) {
        std::fill(count.begin(), count.end(), 0);
        for (std::size_t i = 0; i < n; ++i)
            ++count[(a[i] >> shift) & ((1u << kDigit) - 1)];
        // The keys are already in order for such a digit, so the pass and its swap are skipped. A
        // span below about 99 days leaves the top digit 0 throughout, which saves at least that
        // pass.
        if (n == 0 || count[(a[0] >> shift) & ((1u << kDigit) - 1)] == n)
            continue; // every key has this digit alike
        std::size_t sum = 0;
        // Turns the counts into the first target position of each digit: 2, 0, 3 becomes 0, 2, 2.
        for (std::size_t& c : count) {
            const std::size_t here = c;
            c = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            b[count[(a[i] >> shift) & ((1u << kDigit) - 1)]++] = a[i];
        // After the swap a is again the half with the newest result, however many passes were
        // skipped.
        std::swap(a, b);
    }
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = int(a[i] & ((quint64(1) << kIndexBits) - 1));
    return true;
}

} // namespace

// Entry i of the result is the row of items that belongs at position i. The result is a reference
// to m_order, overwritten by the next call, so copy it to keep it longer. The items are a
// parameter because a refill sorts them before they become m_items.
const std::vector<int>& TEntriesModel::sortedOrder(const std::vector<Item>& items) const {
    std::vector<int>& order = m_order;
    const std::size_t n = items.size();
    order.resize(n);
    if (m_sortKeys.isEmpty()) {
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    const int column = m_sortKeys.first().column;
    const bool descending = m_sortKeys.first().order == Qt::DescendingOrder;
    if (m_sortKeys.size() == 1 && (column == Begin || column == End)) {
        // A copy's times are its own, so even a row whose stored event went keeps its place.
        const bool byStart = column == Begin;
        const auto time = [&](std::size_t i) { return timeOf(items[i], byStart); };
        const auto has = [&](std::size_t i) {
            const Item& item = items[i];
            return item.own ? bool(item.own->present & (1u << column)) : true;
        };
        if (radixTimeOrder(n, time, has, descending, order, m_keys))
            return order;
        std::vector<std::pair<double, int>> keys(n);
        // The row number as second part of the pair settles ties, so the unstable std::sort still
        // keeps their listed order. Descending negates the key instead of reversing the comparison
        // for the same reason. The value -1e300 puts empty cells first, and once negated last, as
        // the radix sort does.
        for (std::size_t i = 0; i < n; ++i) {
            const double key = has(i) ? time(i) : -1e300;
            keys[i] = {descending ? -key : key, int(i)};
        }
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < n; ++i)
            order[i] = keys[i].second;
        return order;
    }
    // Other orders are sorted at the user's asking: each key's values are read once, into scratch
    // kept from sort to sort so that a sort does not fault in fresh pages, then one stable sort
    // compares key after key.
    std::vector<TGridSortColumn>& keys = m_sortValues;
    keys.resize(std::size_t(m_sortKeys.size()));
    for (std::size_t k = 0; k < keys.size(); ++k)
        keys[k].reset(m_sortKeys.at(qsizetype(k)).column, m_sortKeys.at(qsizetype(k)).order == Qt::DescendingOrder, n);
    // Goes row by row with the keys inside, so an item is visited once even when several columns
    // are sorted.
    for (std::size_t i = 0; i < n; ++i) {
        const Item& item = items[i];
        for (TGridSortColumn& v : keys) {
            if (v.column == Begin || v.column == End) {
                v.present[i] = item.own ? bool(item.own->present & (1u << v.column)) : true;
                // Filled in for an empty cell too; the present flag beside it marks the number as
                // not to be used.
                v.numbers[i] = timeOf(item, v.column == Begin);
                continue;
            }
            if (v.column == Title) {
                v.present[i] = titleOf(item, v.texts[i], v.latin1[i]);
                continue;
            }
            const QVariant value = cell(item, v.column);
            v.present[i] = !value.isNull();
            // The column's text flag decides which array is filled, so numbers compare by value: 9
            // comes before 10.
            if (v.text)
                v.texts[i] = value.toString();
            else
                v.numbers[i] = value.toDouble();
        }
    }
    std::iota(order.begin(), order.end(), 0);
    sortByGridColumns(keys, order, m_titleOrder.get());
    // The views point at characters the scratch does not own, and the strings would hold on to
    // their text, so neither is kept after the sort.
    for (TGridSortColumn& v : keys) {
        v.texts.clear();
        v.latin1.clear();
    }
    return order;
}

void TEntriesModel::resort() {
    const std::size_t n = m_items.size();
    if (n < 2)
        return;
    // A copy, not a reference: the signals below run outside code, and another sort started there
    // would overwrite m_order.
    const std::vector<int> order = sortedOrder(m_items);
    bool moved = false;
    for (std::size_t i = 0; i < n && !moved; ++i)
        moved = order[i] != int(i);
    // Rows already in order cause no layout signals, so the views have nothing to redo.
    if (!moved)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(n);
    // Inverts the order to map old rows to new ones: for 2, 0, 1 the old row 2 goes to 0, row 0 to
    // 1 and row 1 to 2.
    for (std::size_t i = 0; i < n; ++i)
        newRowOf[std::size_t(order[i])] = int(i);
    std::vector<Item> sorted;
    sorted.reserve(n);
    for (int old : order)
        sorted.push_back(std::move(m_items[std::size_t(old)]));
    m_items = std::move(sorted);
    // Read after layoutAboutToBeChanged, because views may create persistent indexes in answer to
    // that signal. Remapping them makes selection and current cell follow their entries instead of
    // staying at the old row numbers.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << index(newRowOf[std::size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
