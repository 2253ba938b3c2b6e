#pragma once

#include <QAbstractScrollArea>

#include <functional>

// A grid of character cells: a fixed number of columns, a settable number of rows, one selected cell.
// Eight rows show at a time; the cells share the width and height of the view. The owner draws them.
class TSymbolGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kColumns = 28;
    static constexpr int kVisibleRows = 8;
    using DrawCell = std::function<void(QPainter& Painter, const QRect& Cell, int Column, int Row, bool Selected)>;

    explicit TSymbolGrid(QWidget* parent = nullptr);

    void setDrawCell(DrawCell draw) { m_draw = std::move(draw); }
    int rowCount() const { return m_rows; }
    void setRowCount(int rows);
    int column() const { return m_col; }
    int row() const { return m_row; }
    // Selects the cell and scrolls it into view; out-of-range values are clamped to the grid.
    void selectCell(int column, int row);
    int topRow() const;
    // The cell's rectangle in the grid's own coordinates.
    QRect cellRect(int column, int row) const;
    QSize cellSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void cellSelected(int column, int row);
    void topLeftChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBar();
    DrawCell m_draw;
    int m_rows = kVisibleRows;
    int m_col = 0, m_row = 0;
};
