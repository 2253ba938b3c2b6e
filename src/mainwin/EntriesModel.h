#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <vector>

// One row of an entries grid, built from a scheduler event. Dates are date serials.
struct TGridRow {
    int icon = 0;
    QString title;
    double start = 0;
    double end = 0; // as shown: an all-day entry's last day
    int completion = 0;
    QString info;
    int id = 0;
    QString databaseId;
    int recurrenceIndex = 0;
    quint16 present = 0; // bit per column that holds a value; empty cells read as null
};

// The entries grid's data: plain rows in a vector, so that filling thousands of rows costs about
// what the storage's query costs. Columns in the order of TGridView::columnNames().
class TEntriesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Icon, Title, Begin, End, Completion, Info, ID, DatabaseID, RecurrenceIndex, ColumnCount };
    static constexpr quint16 kAllPresent = (1u << ColumnCount) - 1;

    explicit TEntriesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Dragged rows carry only this type; the date navigator accepts it (the rows are the selection).
    static QString rowsMimeType();
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    const TGridRow& row(int r) const { return m_rows[std::size_t(r)]; }
    // Replaces every row at once (one reset, one repaint).
    void resetRows(std::vector<TGridRow>&& rows);
    // An empty row vector with the capacity of an earlier fill, so that refills reuse memory.
    std::vector<TGridRow> takeRowBuffer() { return std::move(m_spare); }
    void setRow(int r, TGridRow row);
    int appendRow(TGridRow row);
    // Sorts again by the last sort() column; rows keep their selection.
    void resort();
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

private:
    // Valid until the next call.
    const std::vector<int>& sortedOrder(const std::vector<TGridRow>& rows) const;
    std::vector<TGridRow> m_rows;
    std::vector<TGridRow> m_spare;
    // Scratch of the ordering, kept so that refills do not fault in fresh pages.
    mutable std::vector<quint64> m_keys;
    mutable std::vector<int> m_order;
    QHash<int, QHash<int, QVariant>> m_headers; // section -> role -> value
    int m_sortColumn = Begin;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
