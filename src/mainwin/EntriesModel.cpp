#include "mainwin/EntriesModel.h"

#include "platform/core/DateSerial.h"

#include <QDateTime>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <numeric>

TEntriesModel::TEntriesModel(QObject* parent) : QAbstractTableModel(parent) {}

int TEntriesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TEntriesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TEntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TGridRow& r = m_rows[std::size_t(index.row())];
    if (!(r.present & (1u << index.column())))
        return {};
    switch (index.column()) {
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

bool TEntriesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= int(m_rows.size()) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    TGridRow& r = m_rows[std::size_t(index.row())];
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
    return it->value(role == Qt::EditRole ? Qt::DisplayRole : role);
}

bool TEntriesModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return false;
    m_headers[section][role == Qt::EditRole ? Qt::DisplayRole : role] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags TEntriesModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == Title || index.column() == Begin || index.column() == End)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TEntriesModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || row > int(m_rows.size()) || count <= 0)
        return false;
    beginInsertRows({}, row, row + count - 1);
    m_rows.insert(m_rows.begin() + row, std::size_t(count), TGridRow{});
    endInsertRows();
    return true;
}

bool TEntriesModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > int(m_rows.size()))
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

QString TEntriesModel::rowsMimeType() {
    return QStringLiteral("application/x-quorvel-grid-rows");
}

QStringList TEntriesModel::mimeTypes() const {
    return {rowsMimeType()};
}

QMimeData* TEntriesModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(rowsMimeType(), QByteArray::number(indexes.size()));
    return data;
}

void TEntriesModel::resetRows(std::vector<TGridRow>&& rows) {
    // Sorted before the views see them: one reset, no second layout pass. The rows are gathered in
    // order into the old rows' buffer: sequential writes, and no cycle walk over scattered rows.
    const std::vector<int>& order = sortedOrder(rows);
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (int i : order)
        m_rows.push_back(std::move(rows[std::size_t(i)]));
    endResetModel();
    rows.clear();
    if (rows.capacity() > m_spare.capacity())
        m_spare = std::move(rows);
}

void TEntriesModel::setRow(int r, TGridRow row) {
    if (r < 0 || r >= int(m_rows.size()))
        return;
    m_rows[std::size_t(r)] = std::move(row);
    emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
}

int TEntriesModel::appendRow(TGridRow row) {
    const int r = int(m_rows.size());
    beginInsertRows({}, r, r);
    m_rows.push_back(std::move(row));
    endInsertRows();
    return r;
}

void TEntriesModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    resort();
}

namespace {

// -1, 0, 1 for a < b, a == b, a > b in one column; empty cells first.
int compareColumn(const TGridRow& a, const TGridRow& b, int column) {
    const bool ha = a.present & (1u << column), hb = b.present & (1u << column);
    if (ha != hb)
        return ha ? 1 : -1;
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case TEntriesModel::Icon:
        return cmp(a.icon, b.icon);
    case TEntriesModel::Title:
        return a.title.localeAwareCompare(b.title);
    case TEntriesModel::Begin:
        return cmp(a.start, b.start);
    case TEntriesModel::End:
        return cmp(a.end, b.end);
    case TEntriesModel::Completion:
        return cmp(a.completion, b.completion);
    case TEntriesModel::Info:
        return a.info.compare(b.info);
    case TEntriesModel::ID:
        return cmp(a.id, b.id);
    case TEntriesModel::DatabaseID:
        return a.databaseId.compare(b.databaseId);
    default:
        return cmp(a.recurrenceIndex, b.recurrenceIndex);
    }
}

// The usual sort, by Start or End, of a refill's many rows: each time in whole milliseconds from
// the earliest, ahead of the row number, in one integer sorted by radix. Ties keep their listed
// order, and times kept to the millisecond make it exact. False where the numbers do not fit.
bool radixTimeOrder(const std::vector<TGridRow>& rows, bool byStart, bool descending, std::vector<int>& order,
                    std::vector<quint64>& keys) {
    constexpr int kIndexBits = 20;
    const std::size_t n = rows.size();
    if (n >= (std::size_t(1) << kIndexBits))
        return false;
    const int column = byStart ? TEntriesModel::Begin : TEntriesModel::End;
    double lo = 0, hi = 0;
    bool any = false;
    for (const TGridRow& r : rows) {
        if (!(r.present & (1u << column)))
            continue;
        const double t = byStart ? r.start : r.end;
        lo = any ? std::min(lo, t) : t;
        hi = any ? std::max(hi, t) : t;
        any = true;
    }
    const double spanMs = (hi - lo) * 86400000.0;
    if (!(spanMs < double(quint64(1) << (63 - kIndexBits - 1))))
        return false;
    const quint64 top = quint64(std::llround(spanMs)) + 1;
    keys.resize(2 * n);
    quint64* a = keys.data();
    quint64* b = keys.data() + n;
    for (std::size_t i = 0; i < n; ++i) {
        const TGridRow& r = rows[i];
        // Empty cells first, or last when descending, as in the general comparison.
        quint64 k = descending ? top + 1 : 0;
        if (r.present & (1u << column)) {
            const quint64 ms = quint64(std::llround(((byStart ? r.start : r.end) - lo) * 86400000.0)) + 1;
            k = descending ? top + 1 - ms : ms;
        }
        a[i] = (k << kIndexBits) | i;
    }
    constexpr int kDigit = 11;
    std::vector<std::size_t> count(std::size_t(1) << kDigit);
    for (int shift = 0; shift < 64; shift += kDigit) {
        std::fill(count.begin(), count.end(), 0);
        for (std::size_t i = 0; i < n; ++i)
            ++count[(a[i] >> shift) & ((1u << kDigit) - 1)];
        if (n == 0 || count[(a[0] >> shift) & ((1u << kDigit) - 1)] == n)
            continue; // every key has this digit alike
        std::size_t sum = 0;
        for (std::size_t& c : count) {
            const std::size_t here = c;
            c = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            b[count[(a[i] >> shift) & ((1u << kDigit) - 1)]++] = a[i];
        std::swap(a, b);
    }
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = int(a[i] & ((quint64(1) << kIndexBits) - 1));
    return true;
}

} // namespace

const std::vector<int>& TEntriesModel::sortedOrder(const std::vector<TGridRow>& rows) const {
    std::vector<int>& order = m_order;
    order.resize(rows.size());
    const int column = m_sortColumn;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    if ((column == Begin || column == End) && radixTimeOrder(rows, column == Begin, descending, order, m_keys))
        return order;
    if (column == Begin || column == End) {
        std::vector<std::pair<double, int>> keys(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TGridRow& r = rows[i];
            const double key = !(r.present & (1u << column)) ? -1e300 : (column == Begin ? r.start : r.end);
            keys[i] = {descending ? -key : key, int(i)};
        }
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < keys.size(); ++i)
            order[i] = keys[i].second;
        return order;
    }
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int c = compareColumn(rows[std::size_t(x)], rows[std::size_t(y)], column);
        return descending ? c > 0 : c < 0;
    });
    return order;
}

void TEntriesModel::resort() {
    const std::size_t n = m_rows.size();
    if (n < 2)
        return;
    const std::vector<int> order = sortedOrder(m_rows);
    bool moved = false;
    for (std::size_t i = 0; i < n && !moved; ++i)
        moved = order[i] != int(i);
    if (!moved)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(n);
    for (std::size_t i = 0; i < n; ++i)
        newRowOf[std::size_t(order[i])] = int(i);
    std::vector<TGridRow> sorted;
    sorted.reserve(n);
    for (int old : order)
        sorted.push_back(std::move(m_rows[std::size_t(old)]));
    m_rows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << index(newRowOf[std::size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
