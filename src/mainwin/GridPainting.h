#pragma once

#include <QDate>
#include <QDateTime>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

// Start and End as the user chose to show them: 0 automatic, 1 date, 2 time, 3 date and time.
// In the automatic mode a value on the one day in view shows its time, anything else its date.
QString GridDateText(const QDateTime& Value, int Mode, const QDate& DayInView);

// The small pictures of the grids: 0 one-time entry, 1 recurring, 9 completed, 10 has a note.
QPixmap CommonImage(int Index);

// Paints the cells of both entry grids: selection colours, completed entries struck out in grey,
// past entries in red-orange, dates by display mode, and the pictures centred.
class TGridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Columns of the model, in model order.
    enum Column { Icon, Title, Begin, End, Completion, Info };

    explicit TGridCellDelegate(QObject* parent = nullptr);

    // The day the automatic mode compares with (invalid: always dates).
    std::function<QDate()> dayInView;
    // The display modes of Start and End (the Options "Display fields" boxes).
    std::function<int(Column)> displayMode;

    // A Start or End value as the cell shows it.
    QString dateText(Column column, const QDateTime& value) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A Title, Start or End cell whose text is cut shows it whole, on one line, as its hint;
    // other cells show none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The text a Title, Start or End cell shows in full; null for the other cells.
    QString cellText(const QModelIndex& index) const;
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
