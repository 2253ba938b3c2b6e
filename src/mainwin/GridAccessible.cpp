/*
 * Presents a table view to assistive technology as a header row followed by the model's rows,
 * limited to the columns that are not hidden and in their visual order. The factory builds a table
 * object for a view; that object makes cell objects on request, registers them with QAccessible
 * and keeps their ids by row and model column. Cells store only their position and read text,
 * geometry and state from the view when asked. The announce functions send events with child
 * numbers from the same arithmetic the table uses to find a child, so the two must change
 * together.
 */
#include "mainwin/GridAccessible.h"

#include "mainwin/GridView.h"
#include "platform/ui/AccessiblePart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QPointer>
#include <QTableView>
#include <QWindow>

namespace {

// The model columns a user sees, left to right.
QList<int> shownColumns(const QTableView* view) {
    const QHeaderView* header = view->horizontalHeader();
    QList<int> out;
    // Walking by visual position and translating to logical indexes is what brings moved columns
    // out in screen order. With columns 0, 1, 2 dragged to the order 2, 0, 1 and column 0 hidden,
    // the result is 2, 1.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

// The header row comes first, then a row of cells per model row.
int childIndex(const QTableView* view, int row, int column) {
    const QList<int> shown = shownColumns(view);
    const qsizetype at = shown.indexOf(column);
    // Row -1 is the header, so adding one puts its cells at the front. With columns 2, 0, 5 shown,
    // the cell at row 1, column 5 has position 2 and number (1 + 1) * 3 + 2 = 8, and the header
    // cell of column 0 has number 1. A hidden column has no number and gives -1.
    return at < 0 ? -1 : int((row + 1) * shown.size() + at);
}

// The child a model index stands for: its cell, or for a column not shown its row's first cell.
int childIndexOf(const QTableView* view, const QModelIndex& index) {
    if (!index.isValid())
        return -1;
    const int child = childIndex(view, index.row(), index.column());
    const QList<int> shown = shownColumns(view);
    // An index may lie in a hidden column, and without this fallback such a row would have no
    // child to focus or announce. With no column shown the result stays -1.
    return child >= 0 || shown.isEmpty() ? child : childIndex(view, index.row(), shown.constFirst());
}

QString spokenText(const QVariant& spoken, const QVariant& drawn) {
    const QString text = spoken.toString();
    return text.isEmpty() ? drawn.toString() : text;
}

QString columnName(const QAbstractItemModel* model, int column) {
    return spokenText(model->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole),
                      model->headerData(column, Qt::Horizontal, Qt::DisplayRole));
}

// A cell of the grid, or with row -1 a cell of its header row, by its model column: its place
// among the columns follows the header as the user moves and hides them.
class GridCellAccessible : public qv::AccessiblePart<QTableView>,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface {
public:
    GridCellAccessible(QTableView* view, int row, int column) : AccessiblePart(view), m_row(row), m_column(column) {}

    // Only the upper bounds are tested. A header cell, with row -1, therefore passes even in a
    // model without rows, while a data cell stops being valid once the model shrinks to its row
    // number or below.
    bool isValid() const override {
        const QAbstractItemModel* model = m_owner ? m_owner->model() : nullptr;
        return model && m_row < model->rowCount() && m_column < model->columnCount();
    }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const QAbstractItemModel* model = m_owner->model();
        if (isHeader()) {
            if (t == QAccessible::Name)
                return columnName(model, m_column);
            if (t == QAccessible::Description)
                return model->headerData(m_column, Qt::Horizontal, Qt::AccessibleDescriptionRole).toString();
            return {};
        }
        const QModelIndex index = modelIndex();
        if (t == QAccessible::Name)
            return spokenText(index.data(Qt::AccessibleTextRole), index.data(Qt::DisplayRole));
        if (t == QAccessible::Description)
            return index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    QRect rect() const override {
        if (!isValid() || m_owner->isColumnHidden(m_column))
            return {};
        if (isHeader()) {
            const QHeaderView* header = m_owner->horizontalHeader();
            // Section positions and visualRect() are in viewport coordinates that already account
            // for scrolling. Accessibility clients expect screen coordinates, so both branches map
            // the corner and keep the size.
            const QRect r(header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column),
                          header->height());
            return QRect(header->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
        const QRect r = m_owner->visualRect(modelIndex());
        return QRect(m_owner->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return isHeader() ? QAccessible::ColumnHeader : QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State st;
        if (!isValid())
            return st;
        const QRect shown(m_owner->viewport()->mapToGlobal(QPoint(0, 0)), m_owner->viewport()->size());
        const QRect r = rect();
        // Header cells are exempt from the scroll test because the header lies outside the table's
        // viewport: they would not intersect it and would count as invisible.
        st.invisible = !m_owner->isVisible() || r.isEmpty() || (!isHeader() && !shown.intersects(r)); // scrolled away
        // While a header section has the keyboard this is its model column, otherwise -1. The
        // current cell then gives up its focused flag, so that a header and a cell are not both
        // reported as focused.
        const int keyboardHeader = headerSectionOnKeyboard();
        if (isHeader()) {
            // A sortable header takes the keyboard from the top row.
            st.focusable = sortableHeader();
            st.focused = keyboardHeader == m_column;
            return st;
        }
        const QModelIndex index = modelIndex();
        const QItemSelectionModel* selection = m_owner->selectionModel();
        st.selected = selection->isSelected(index);
        st.focused = keyboardHeader < 0 && selection->currentIndex() == index;
        if (index.flags() & Qt::ItemIsSelectable) {
            st.selectable = true;
            st.focusable = true;
            st.multiSelectable = m_owner->selectionMode() == QAbstractItemView::MultiSelection;
            st.extSelectable = m_owner->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        return st;
    }
    // The result is a bare void pointer, so each cast must name the exact interface: the base
    // classes sit at different addresses within the object, and the caller treats the pointer as
    // the type it asked for.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (isHeader())
            return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
        switch (type) {
        case QAccessible::TableCellInterface:
            return static_cast<QAccessibleTableCellInterface*>(this);
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        default:
            return nullptr;
        }
    }

    bool isSelected() const override { return isValid() && m_owner->selectionModel()->isSelected(modelIndex()); }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_owner ? int(shownColumns(m_owner).indexOf(m_column)) : -1; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // As Qt's cells: the toggle takes the row into the selection or out of it. A sortable column's
    // header is pressed as it is clicked: it sorts by the column, or turns its direction.
    QStringList actionNames() const override {
        if (isHeader())
            return sortableHeader() ? QStringList{pressAction()} : QStringList();
        return {toggleAction()};
    }
    void doAction(const QString& name) override {
        if (isHeader()) {
            if (name == pressAction() && sortableHeader() && m_owner->isEnabled())
                qobject_cast<TGridView*>(m_owner.data())->sortByClick(m_column, false);
            return;
        }
        if (name != toggleAction() || !isValid())
            return;
        // NoUpdate is zero, so in a view that does not select by rows only the single cell is
        // toggled; with row selection the Rows flag extends the change to the whole row.
        const QItemSelectionModel::SelectionFlags rows = m_owner->selectionBehavior() == QAbstractItemView::SelectRows
                                                             ? QItemSelectionModel::Rows
                                                             : QItemSelectionModel::NoUpdate;
        m_owner->selectionModel()->select(
            modelIndex(), (isSelected() ? QItemSelectionModel::Deselect : QItemSelectionModel::Select) | rows);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return isHeader() && name == pressAction() && sortableHeader() ? QStringList{QStringLiteral("Space")}
                                                                       : QStringList();
    }

    int column() const { return m_column; }
    int row() const { return m_row; }

private:
    bool isHeader() const { return m_row < 0; }
    int headerSectionOnKeyboard() const {
        const auto* grid = qobject_cast<const TGridView*>(m_owner.data());
        return grid ? grid->keyboardHeaderSection() : -1;
    }
    bool sortableHeader() const {
        return isValid() && qobject_cast<const TGridView*>(m_owner.data()) && TGridView::sortable(m_column);
    }
    // Callers test isValid() first, since the owner and its model are used here unchecked.
    QModelIndex modelIndex() const { return m_owner->model()->index(m_row, m_column, m_owner->rootIndex()); }

    // -1 for the header row, otherwise the model row.
    int m_row;
    int m_column;
};

// A client asking twice for the same place gets the same cell object. The row and column numbers
// of the table interface count data rows and shown columns, while child numbers also count the
// header row.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The cells are registered with QAccessible rather than owned by this object, so they would
    // outlive the table if not deleted here.
    ~GridAccessible() override { forgetCells(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override {
        const QAbstractItemModel* model = view()->model();
        // The header row counts even when the model is empty: with 3 shown columns, no rows give 3
        // children and 4 rows give 15.
        return model ? int((model->rowCount() + 1) * shownColumns(view()).size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        const QList<int> shown = shownColumns(view());
        if (index < 0 || shown.isEmpty() || index >= childCount())
            return nullptr;
        // The inverse of childIndex(). With 3 shown columns, index 8 gives 8 / 3 - 1 = row 1 at
        // position 2, and index 1 gives row -1, a header cell, at position 1. An empty column list
        // is turned away above, before its size could be a divisor.
        return cell(int(index / shown.size()) - 1, shown.at(index % shown.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->parent() != this ||
            (child->role() != QAccessible::Cell && child->role() != QAccessible::ColumnHeader))
            return -1;
        const auto* c = static_cast<const GridCellAccessible*>(child);
        return childIndex(view(), c->row(), c->column());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QHeaderView* header = view()->horizontalHeader();
        const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
        if (header->isVisible() && header->viewport()->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader);
            return column < 0 ? nullptr : cell(-1, column);
        }
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cell(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const auto* grid = qobject_cast<const TGridView*>(view());
        // Header focus takes precedence over the current cell, matching the focused flags in
        // GridCellAccessible::state(). Without a current index the child number is -1 and child()
        // returns null.
        if (grid && grid->keyboardHeaderSection() >= 0)
            return child(childIndex(view(), -1, grid->keyboardHeaderSection()));
        return child(childIndexOf(view(), view()->currentIndex()));
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    int columnCount() const override { return int(shownColumns(view()).size()); }
    QAccessibleInterface* cellAt(int row, int column) const override {
        const QList<int> shown = shownColumns(view());
        if (row < 0 || row >= rowCount() || column < 0 || column >= shown.size())
            return nullptr;
        // The column argument is a position among the shown columns and is translated to a model
        // column here, whereas headerCell() and cell() take the model column directly.
        return cell(row, shown.at(column));
    }
    QAccessibleInterface* headerCell(int column) const { return cell(-1, column); }
    QString columnDescription(int column) const override {
        const QList<int> shown = shownColumns(view());
        return column >= 0 && column < shown.size() && view()->model() ? columnName(view()->model(), shown.at(column))
                                                                       : QString();
    }
    QString rowDescription(int) const override { return {}; }

    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        // Selecting a row also selects the cells of its hidden columns, which are filtered out
        // here. With 2 rows selected and 3 of 8 columns shown, 6 of 16 indexes become cells.
        const QList<int> shown = shownColumns(view());
        for (const QModelIndex& index : view()->selectionModel()->selectedIndexes())
            if (shown.contains(index.column()))
                cells << cell(index.row(), index.column());
        return cells;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& index : view()->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    bool isRowSelected(int row) const override { return view()->selectionModel()->isRowSelected(row, {}); }
    bool selectRow(int row) override {
        if (row < 0 || row >= rowCount() || view()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        const QModelIndex index = view()->model()->index(row, 0, view()->rootIndex());
        const bool single = view()->selectionMode() == QAbstractItemView::SingleSelection;
        // Column 0 only names the row; the Rows flag widens the change to all its columns. In
        // single-selection mode the earlier selection is cleared to keep one row selected, in the
        // other modes the row is added.
        view()->selectionModel()->select(index,
                                         (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                             QItemSelectionModel::Rows);
        return true;
    }
    bool unselectRow(int row) override {
        if (row < 0 || row >= rowCount())
            return false;
        const QModelIndex index = view()->model()->index(row, 0, view()->rootIndex());
        view()->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    // The grid selects whole rows: a column is never chosen on its own.
    QList<int> selectedColumns() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    bool isColumnSelected(int) const override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // Rows came, went or were sorted: the cells are made anew as asked, at their new places.
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        // A plain data change keeps the cached cells, because they read their text from the model
        // on each call. Other changes can leave a cached row number standing for a different
        // entry.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forgetCells();
    }

private:
    QTableView* view() const { return static_cast<QTableView*>(widget()); }
    QAccessibleInterface* cell(int row, int column) const {
        const QPair<int, int> key(row, column);
        // The cache holds ids, not pointers: QAccessible owns the registered objects, and the id
        // is resolved on each lookup.
        if (const auto it = m_cells.constFind(key); it != m_cells.constEnd())
            return QAccessible::accessibleInterface(*it);
        QAccessibleInterface* iface = new GridCellAccessible(view(), row, column);
        m_cells.insert(key, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    void forgetCells() {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    // Mutable because const queries such as child() and childAt() create cells on demand. The key
    // is row and model column, so moving or hiding columns does not disturb it.
    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const {
    auto* table = dynamic_cast<GridAccessible*>(parent());
    return table ? QList<QAccessibleInterface*>{table->headerCell(m_column)} : QList<QAccessibleInterface*>{};
}

QAccessibleInterface* gridFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TGridView") && object && object->isWidgetType())
        return new GridAccessible(static_cast<QTableView*>(object));
    return nullptr;
}

// The number set on the event is a child number of the table. With 3 shown columns, an index in
// row 0 of a hidden column is announced as child 3, the first cell of that row; an invalid index
// sends nothing.
void announce(QTableView* view, QAccessible::Event type, const QModelIndex& index) {
    const int child = childIndexOf(view, index);
    if (child < 0)
        return;
    QAccessibleEvent event(view, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void installGridAccessible() {
    // The initializer of a function-local static runs once, so repeated calls install nothing
    // more. The comma expression gives the void call a value to store.
    static const bool installed = (QAccessible::installFactory(gridFactory), true);
    Q_UNUSED(installed);
}

void announceGridCurrent(QTableView* view, const QModelIndex& current) {
    if (QAccessible::isActive())
        announce(view, QAccessible::Focus, current);
}

void announceGridHeaderFocus(QTableView* view, int column) {
    if (!QAccessible::isActive())
        return;
    const int child = childIndex(view, -1, column);
    if (child < 0)
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void announceGridSelection(QTableView* view, const QItemSelection& selected, const QItemSelection& deselected) {
    if (!QAccessible::isActive())
        return;
    // Only the first index of each selection is announced, so adding several rows gives one event.
    // For an empty selection value(0) yields an invalid index, which announce() drops.
    announce(view, QAccessible::SelectionAdd, selected.indexes().value(0));
    announce(view, QAccessible::SelectionRemove, deselected.indexes().value(0));
}
