#pragma once

#include <QImage>
#include <QStringList>
#include <QTableView>

struct TGridLayout;

class TEntriesModel;
class TGridCellDelegate;

// The entries grid: a table view with the main window's column set, fixed row heights and a
// background picture that continues the rules below the last row.
class TGridView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kDataRowHeight = 20;
    static constexpr int kHeaderHeight = 24;
    static constexpr int kNewItemRowSeparator = 5;

    // withNewItemRow: the main grid's new-item row between the header and the rows.
    explicit TGridView(QWidget* parent = nullptr, bool withNewItemRow = true);

    TEntriesModel* model() const { return m_model; }
    // Paints the cells with this delegate; a screen reader hears the dates as it draws them.
    void setCellDelegate(TGridCellDelegate* cells);
    // The column captions, and the names and cell meanings of the picture columns, in the
    // interface language.
    void applyLanguage();
    // Column component names in model order (tvAppointmentsIcon...).
    static const QStringList& columnNames();
    int columnByName(const QString& name) const;
    bool newItemRowVisible() const { return m_newItemRowVisible; }
    // The widget that shows the new-item row; the view places it below the header.
    QWidget* newItemRowWidget() const { return m_newItemRow; }
    void setNewItemRowWidget(QWidget* widget);
    QString newItemRowText() const { return m_newItemText; }
    void setNewItemRowText(const QString& text);

    // The picture the grid shows behind and below its rows; null for none.
    QImage backgroundPicture() const { return m_background; }
    void setBackgroundPicture(const QImage& image);
    int rowCount() const;
    // Column order, widths and sort as the settings keep them, and back.
    TGridLayout currentLayout() const;
    void applyLayout(const TGridLayout& layout);
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    // The Icon column's header shows the entry picture, blanked while the grid is sorted by that
    // column so that it does not crowd the sort mark in the narrow header.
    bool iconHeaderBlanked() const { return m_iconHeaderBlanked; }

    // Title, Start, End and Completion: the picture columns sort nothing and the ID columns are hidden.
    static bool sortable(int column);
    // A click on a sortable header, or a press of it by a screen reader: alone it sorts by the
    // column, with addKey (Shift) it adds the column as the next sort key.
    void sortByClick(int column, bool addKey);
    // The header section the keyboard is on, or -1 while the keys move in the rows. Up from the
    // top row enters the header; Left and Right move along the sortable sections, Space or Enter
    // sorts as a click does (Shift adds a key), and Escape, Tab or Down go back to the rows.
    int keyboardHeaderSection() const { return m_headerSection; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

signals:
    void resized();

private:
    // The sort keys in the header: arrows, places and what a screen reader hears.
    void showSortKeys();
    void updateIconHeaderPicture();
    bool headerKeyPress(QKeyEvent* event);
    void setKeyboardHeaderSection(int logical);
    // The next sortable section shown from a logical one, step +1 or -1 in visual order; -1 for none.
    int sortableSectionBeside(int logical, int step) const;

    TEntriesModel* m_model;
    bool m_newItemRowVisible = true;
    QWidget* m_newItemRow = nullptr;
    bool m_iconHeaderBlanked = false;
    int m_headerSection = -1;
    // What a screen reader hears of a sorted column: its direction, and with several keys its place (%s).
    struct SortTexts {
        QString ascending = QStringLiteral("Sorted ascending");
        QString descending = QStringLiteral("Sorted descending");
        QString ascendingKey = QStringLiteral("Sorted ascending, key %s");
        QString descendingKey = QStringLiteral("Sorted descending, key %s");
    } m_sortTexts;
    QImage m_background;
    QString m_newItemText = QStringLiteral("Click here to add a new Appointment");
};
