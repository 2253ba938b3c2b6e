#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QDateTime;

namespace qv {
class SchedulerEvent;
class SchedulerEventList;
class SchedulerStorage;
} // namespace qv
struct TGridSortColumn;
class TTitleOrder;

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

// One key of a grid's order: a column (the model's number) and its direction.
struct TGridSortKey {
    int column = 0;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const TGridSortKey&) const = default;
};
// The keys in their order: the first decides, each next one orders the ties of those before it, and
// rows alike in every key keep their listed order. No keys: the rows stay as listed.
using TGridSortKeys = QList<TGridSortKey>;

// The entries grid's data. A refill keeps the storage query's display copies as they came and reads
// each cell from its copy when it is shown, so that filling thousands of rows costs about what the
// query costs. Rows written by the program or the user (setRow, appendRow, setData) keep values of
// their own. Columns in the order of TGridView::columnNames().
class TEntriesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Icon, Title, Begin, End, Completion, Info, ID, DatabaseID, RecurrenceIndex, ColumnCount };
    static constexpr quint16 kAllPresent = (1u << ColumnCount) - 1;

    explicit TEntriesModel(QObject* parent = nullptr);
    ~TEntriesModel() override;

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
    // Sorts by the column alone.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSortKeys(const TGridSortKeys& keys);
    const TGridSortKeys& sortKeys() const { return m_sortKeys; }
    // Dragged rows carry only this type; the date navigator accepts it (the rows are the selection).
    static QString rowsMimeType();
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // A row's values, read from its display copy or its own values.
    TGridRow row(int r) const;
    // What the row lookups ask of many rows, without building them.
    int rowId(int r) const;
    int rowIcon(int r) const;
    int rowRecurrenceIndex(int r) const;
    bool rowHasDatabaseId(int r, const QString& databaseId) const;

    // The event as a grid shows it. Custom fields by their index in the event's storage.
    static TGridRow rowFromEvent(const qv::SchedulerEvent& event);
    // Replaces every row at once (one reset, one repaint) with the copies fill adds to the list it is
    // given, which the model keeps: their cells are read from them. The copies' stored events must
    // belong to storage; a row whose stored event has gone since reads as empty until it is removed.
    void resetEvents(const qv::SchedulerStorage* storage, const std::function<void(qv::SchedulerEventList&)>& fill);
    // Replaces every row at once with rows of their own.
    void resetRows(std::vector<TGridRow>&& rows);
    void setRow(int r, TGridRow row);
    int appendRow(TGridRow row);
    // Sorts again by the sort keys; rows keep their selection.
    void resort();

    // What a screen reader hears for the cells that show a picture or a formatted date
    // (Qt::AccessibleTextRole): the meaning of the picture, the date as the grid shows it.
    struct SpokenTexts {
        QString oneTime = QStringLiteral("One time");
        QString recurring = QStringLiteral("Recurring");
        QString completed = QStringLiteral("Completed");
        QString notCompleted = QStringLiteral("Not completed");
        QString hasNote = QStringLiteral("Has a note");
        QString noNote = QStringLiteral("No note");
    };
    void setSpokenTexts(const SpokenTexts& texts) { m_spoken = texts; }
    // The text a Start or End cell shows; without it, the date alone.
    void setDateText(std::function<QString(int column, const QDateTime& value)> dateText) {
        m_dateText = std::move(dateText);
    }

signals:
    void sortKeysChanged();

private:
    // A row: a display copy of the kept list, or values of its own.
    struct Item {
        const qv::SchedulerEvent* copy = nullptr;
        int id = 0; // the copy's stored event at the fill: a copy reads its stored event's body
        std::unique_ptr<TGridRow> own;
    };
    // The copy while its stored event is still there, else nullptr.
    const qv::SchedulerEvent* liveCopy(const Item& item) const;
    QVariant cell(const Item& item, int column) const;
    // The Title cell as cell() reads it, without a QVariant: false when it is empty (null). A copy's
    // title kept a byte a character comes as latin1, read in place, title then left as it was.
    bool titleOf(const Item& item, QString& title, QLatin1StringView& latin1) const;
    QString spokenCell(const Item& item, int column) const;
    TGridRow rowOf(const Item& item) const;
    double timeOf(const Item& item, bool start) const;
    // Valid until the next call.
    const std::vector<int>& sortedOrder(const std::vector<Item>& items) const;
    std::vector<Item> m_items;
    std::unique_ptr<qv::SchedulerEventList> m_copies;
    const qv::SchedulerStorage* m_storage = nullptr;
    int m_completionField = -1;
    int m_noteField = -1;
    // Scratch of the ordering, kept so that refills do not fault in fresh pages.
    mutable std::vector<quint64> m_keys;
    mutable std::vector<int> m_order;
    mutable std::vector<TGridSortColumn> m_sortValues;
    // The titles' sort keys, kept from sort to sort: a refill makes keys only for titles it has not seen.
    const std::unique_ptr<TTitleOrder> m_titleOrder;
    QHash<int, QHash<int, QVariant>> m_headers; // section -> role -> value
    SpokenTexts m_spoken;
    std::function<QString(int, const QDateTime&)> m_dateText;
    TGridSortKeys m_sortKeys = {{Begin, Qt::AscendingOrder}};
};
