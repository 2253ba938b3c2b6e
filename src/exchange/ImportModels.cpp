/*
 * Backs two tables of an import: a preview of a delimited text file and a list of row outcomes.
 * The preview's load scans the file once, keeping the column names and sparse record offsets;
 * later, data goes through record, which tries a cache, then seeks to a kept offset and reads
 * forward. Load and clear change what the preview shows inside a model reset, so views drop their
 * old indexes. The results model stores bare states, which its data turns into text through the
 * title callback and the state words.
 */
#include "exchange/ImportModels.h"

#include "exchange/ImportRun.h"

#include <limits>
#include <stdexcept>

namespace qv::exchange {

CsvPreviewModel::~CsvPreviewModel() = default;

namespace {

constexpr std::size_t kMaxMarks = 1 << 20;

// An estimate in bytes, to match the cache's limit: the fields "ab" and "" cost 64 + 36 + 32 =
// 132.
int rowCost(const QStringList& fields) {
    qsizetype bytes = 64;
    for (const QString& f : fields)
        bytes += 32 + 2 * f.size();
    return int(qMin<qsizetype>(bytes, std::numeric_limits<int>::max()));
}

} // namespace

void CsvPreviewModel::clear() {
    beginResetModel();
    // The reader goes before the file, because it was given a raw pointer to it.
    m_reader.reset();
    m_file.reset();
    m_columns.clear();
    m_marks.clear();
    m_stride = 1;
    m_records = 0;
    m_columnsCut = m_linesCut = false;
    m_rows.clear();
    endResetModel();
}

// Works on locals and fills the members only after the whole scan, so a throw leaves the model as
// clear left it: empty.
void CsvPreviewModel::load(const QString& path, QChar separator) {
    clear();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error((path + QStringLiteral(": ") + file->errorString()).toStdString());
    auto reader =
        std::make_unique<CsvReader>(file.get(), separator, CsvReader::Limits{kMaxCsvColumns, kMaxPreviewLineLength});
    if (reader->damaged())
        throw ImportRefused(ImportRefused::Reason::Damaged, path,
                            QStringLiteral("text that breaks the encoding its byte-order mark names"));
    std::vector<qint64> marks;
    int stride = 1;
    qint64 records = 0;
    if (reader->readHeader()) {
        QStringList fields;
        qint64 offset = 0;
        while (reader->readRecord(fields, &offset)) {
            if (records % stride == 0) {
                marks.push_back(offset);
                // Full marks are thinned to the even ones. After the first thinning, marks[i] is
                // record 2 * i; record 1048576 is then pushed at index 524288, so row / m_stride
                // still finds its mark.
                if (marks.size() == kMaxMarks) {
                    for (std::size_t i = 0; i < kMaxMarks / 2; ++i)
                        marks[i] = marks[2 * i];
                    marks.resize(kMaxMarks / 2);
                    stride *= 2;
                }
            }
            // Stops here so that the count still fits the int m_records.
            if (++records == std::numeric_limits<int>::max())
                break;
        }
    }
    if (reader->failed())
        throw std::runtime_error((path + QStringLiteral(": ") + file->errorString()).toStdString());
    beginResetModel();
    m_columns = reader->columns();
    m_marks = std::move(marks);
    m_stride = stride;
    m_records = int(records);
    m_columnsCut = reader->columnsCut();
    m_linesCut = reader->recordCut();
    m_file = std::move(file);
    m_reader = std::move(reader);
    endResetModel();
}

// Though const, it moves the shared reader's position and fills the cache, so calls must not
// overlap between threads.
QStringList CsvPreviewModel::record(int row) const {
    if (row < 0 || row >= m_records || !m_reader)
        return {};
    if (const QStringList* cached = m_rows.object(row))
        return *cached;
    // From the nearest mark before the row, keeping the rows read on the way.
    const int first = row / m_stride * m_stride;
    // With a stride of 4, row 10 seeks to mark 2, which is record 8, and reads 8, 9 and 10.
    if (!m_reader->seek(m_marks[std::size_t(row / m_stride)]))
        return {};
    QStringList fields;
    for (int r = first; r <= row; ++r) {
        if (!m_reader->readRecord(fields))
            return {};
        if (r < row && !m_rows.contains(r))
            m_rows.insert(r, new QStringList(fields), rowCost(fields));
    }
    // The cache owns the copy and deletes it at once if it costs more than the whole limit, so the
    // local fields are returned instead.
    m_rows.insert(row, new QStringList(fields), rowCost(fields));
    return fields;
}

int CsvPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : qMin(m_records, kMaxPreviewRows);
}

int CsvPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CsvPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const QStringList fields = record(index.row());
    // A cell that no field reached has no value, unlike an empty text.
    if (index.column() >= fields.size())
        return {};
    return fields.at(index.column());
}

QVariant CsvPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section);
    return {};
}

void ImportResultsModel::setHeaders(const QString& title, const QString& state) {
    m_titleHeader = title;
    m_stateHeader = state;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

void ImportResultsModel::setStateTexts(const QString& done, const QString& failed) {
    m_done = done;
    m_failed = failed;
}

void ImportResultsModel::clear() {
    beginResetModel();
    m_states.clear();
    endResetModel();
}

void ImportResultsModel::append(State state) {
    appendMany({state});
}

void ImportResultsModel::appendMany(const std::vector<State>& states) {
    // An empty range would give beginInsertRows a last row before its first.
    if (states.empty())
        return;
    const int first = int(m_states.size());
    beginInsertRows({}, first, first + int(states.size()) - 1);
    m_states.insert(m_states.end(), states.begin(), states.end());
    endInsertRows();
}

void ImportResultsModel::setState(int row, State state) {
    // A row out of range throws here, before views are told of a change.
    m_states.at(std::size_t(row)) = state;
    emit dataChanged(index(row, 0), index(row, 1));
}

void ImportResultsModel::setAllStates(State state) {
    if (m_states.empty())
        return;
    std::fill(m_states.begin(), m_states.end(), std::uint8_t(state));
    emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

int ImportResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_states.size());
}

int ImportResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ImportResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const State s = state(index.row());
    if (index.column() == 0)
        return m_title ? m_title(index.row(), s) : QString();
    // Pending rows show an empty state.
    return s == Done ? m_done : s == Failed ? m_failed : QString();
}

QVariant ImportResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? m_titleHeader : m_stateHeader;
    return {};
}

} // namespace qv::exchange
