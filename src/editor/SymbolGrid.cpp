/*
 * Draws a scrollable grid of cells and moves one selected cell through it by mouse and keyboard.
 * Clicks and keys both end in selectCell, which clamps the target, scrolls it into view, repaints
 * and emits the signal. The value of the vertical scroll bar is the first visible row, and
 * painting, hit testing and cellRect all take their offset from it. The cell size is worked out
 * anew from the viewport at each use, so nothing has to be kept in step after a resize.
 */
#include "editor/SymbolGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

TSymbolGrid::TSymbolGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    updateScrollBar();
}

QSize TSymbolGrid::sizeHint() const {
    return QSize(642, 225);
}

QSize TSymbolGrid::minimumSizeHint() const {
    return QSize(kColumns * 16 + verticalScrollBar()->sizeHint().width(), kVisibleRows * 16);
}

QSize TSymbolGrid::cellSize() const {
    // Whole pixels only: a viewport 625 wide gives 22 per cell, and 9 pixels stay over at the
    // right. The minimum of 1 keeps mousePressEvent from dividing by zero in a tiny view.
    return QSize(std::max(1, viewport()->width() / kColumns), std::max(1, viewport()->height() / kVisibleRows));
}

int TSymbolGrid::topRow() const {
    return verticalScrollBar()->value();
}

QRect TSymbolGrid::cellRect(int column, int row) const {
    const QSize s = cellSize();
    return QRect(column * s.width(), (row - topRow()) * s.height(), s.width(), s.height());
}

void TSymbolGrid::setRowCount(int rows) {
    m_rows = std::max(1, rows);
    // At least one row is kept, so the selected row cannot become -1. A selection beyond the new
    // end moves to the last row without cellSelected being emitted.
    m_row = std::min(m_row, m_rows - 1);
    updateScrollBar();
    viewport()->update();
}

void TSymbolGrid::updateScrollBar() {
    // With 20 rows the range is 0..12, the last page being rows 12..19; with eight rows or fewer
    // there is nothing to scroll.
    verticalScrollBar()->setRange(0, std::max(0, m_rows - kVisibleRows));
    verticalScrollBar()->setPageStep(kVisibleRows);
}

void TSymbolGrid::selectCell(int column, int row) {
    m_col = std::clamp(column, 0, kColumns - 1);
    m_row = std::clamp(row, 0, m_rows - 1);
    // Scrolls no further than needed: with the top at 0, selecting row 10 sets the top to 3 and
    // shows rows 3..10.
    if (m_row < topRow())
        verticalScrollBar()->setValue(m_row);
    else if (m_row >= topRow() + kVisibleRows)
        verticalScrollBar()->setValue(m_row - kVisibleRows + 1);
    viewport()->update();
    emit cellSelected(m_col, m_row);
}

void TSymbolGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    const QSize s = cellSize();
    const int top = topRow();
    // One row more than fits, to fill the strip the height division leaves at the bottom.
    for (int r = top; r < std::min(m_rows, top + kVisibleRows + 1); ++r)
        for (int c = 0; c < kColumns; ++c) {
            const QRect cell = cellRect(c, r);
            const bool selected = c == m_col && r == m_row;
            p.fillRect(cell, selected ? palette().highlight() : palette().base());
            if (m_draw) {
                // Saved around the callback so that a pen, font or clip it sets does not reach the
                // next cell or the grid lines.
                p.save();
                p.setPen(selected ? palette().highlightedText().color() : palette().text().color());
                m_draw(p, cell, c, r, selected);
                p.restore();
            }
        }
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (int c = 1; c <= kColumns; ++c)
        p.drawLine(c * s.width() - 1, 0, c * s.width() - 1, viewport()->height());
    for (int r = 1; r <= kVisibleRows + 1; ++r)
        p.drawLine(0, r * s.height() - 1, kColumns * s.width(), r * s.height() - 1);
}

void TSymbolGrid::mousePressEvent(QMouseEvent* e) {
    const QSize s = cellSize();
    const int c = int(e->position().x()) / s.width(), r = topRow() + int(e->position().y()) / s.height();
    // A click in the leftover strip or below the last row is ignored; selectCell alone would clamp
    // it to an edge cell.
    if (c < kColumns && r < m_rows)
        selectCell(c, r);
}

void TSymbolGrid::keyPressEvent(QKeyEvent* e) {
    int c = m_col, r = m_row;
    switch (e->key()) {
    case Qt::Key_Left:
        --c;
        break;
    case Qt::Key_Right:
        ++c;
        break;
    case Qt::Key_Up:
        --r;
        break;
    case Qt::Key_Down:
        ++r;
        break;
    case Qt::Key_PageUp:
        r -= kVisibleRows;
        break;
    case Qt::Key_PageDown:
        r += kVisibleRows;
        break;
    case Qt::Key_Home:
        c = 0;
        break;
    case Qt::Key_End:
        c = kColumns - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    // No range checks above, as selectCell clamps: Page Up from row 3 asks for -5 and gets 0.
    selectCell(c, r);
}

void TSymbolGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The cell size follows the viewport, so rectangles obtained from cellRect earlier no longer
    // hold.
    emit topLeftChanged();
}

void TSymbolGrid::scrollContentsBy(int, int) {
    viewport()->update();
    emit topLeftChanged();
}
