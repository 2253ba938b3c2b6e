#pragma once

#include "platform/core/Colors.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QMenu;

namespace qv {
class RichTextEditor;
}

// A header band, separator or similar box the palette window paints itself.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QString Text;
    std::function<void(TPaintBox*, QPainter&)> OnPaint;
    std::function<void(TPaintBox*)> OnMouseEnter;
    std::function<void(TPaintBox*)> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

// A grid of equal cells drawn by its owner: no lines, no fixed cells, no scroll bars, no border.
class TDrawGrid : public QWidget {
    Q_OBJECT
public:
    TDrawGrid(int Columns, int Rows, QWidget* parent = nullptr);
    int ColCount, RowCount;
    int DefaultColWidth = 17, DefaultRowHeight = 17;
    QRect CellRect(int Col, int Row) const;
    // The cell under a point; false (and -1, -1) outside every cell.
    bool MouseToCell(QPoint Pos, int& Col, int& Row) const;

    std::function<void(TDrawGrid*, QPainter&, int Col, int Row, QRect)> OnDrawCell;
    std::function<void(TDrawGrid*, QPoint)> OnMouseMove;
    std::function<void(TDrawGrid*, QPoint)> OnMouseUp;
    std::function<void(TDrawGrid*)> OnMouseEnter;
    std::function<void(TDrawGrid*)> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

// The 40 colours of the colour grid (row by row) and the 8 standard colours after them, as TColor.
extern const std::array<TColor, 40> DropDownColors;
extern const std::array<TColor, 8> DropDownStandardColors;

// The hidden palette window: owns the colour and table-size panels that menus borrow while they are
// open. Its caption names a running instance.
class TPopupMenuControlsFrm : public QWidget {
    Q_OBJECT
public:
    explicit TPopupMenuControlsFrm(QWidget* parent = nullptr);
    ~TPopupMenuControlsFrm() override;

    QWidget* ColorsPopupPanel = nullptr;
    TPaintBox* ColorsHeaderPB = nullptr;
    TDrawGrid* ColorsDrawGrid = nullptr;
    TPaintBox* StandardColorsHeaderPB = nullptr;
    TDrawGrid* StandardColorsDrawGrid = nullptr;
    TPaintBox* SeparatorPB = nullptr;
    QWidget* TablePopupPanel = nullptr;
    TPaintBox* TableHeaderPB = nullptr;
    TDrawGrid* TableDrawGrid = nullptr;

    QString FTableHeaderText = QStringLiteral("Insert Table");
    QString FTableWord = QStringLiteral("Table");
    TColor FCurrentColor = clNone;
    QPointer<QMenu> FPopupMenu;
    QPointer<qv::RichTextEditor> FEditor;
    // The screen density the panels are sized for; the window's own unless set.
    int PixelsPerInch = 96;

    void ApplyLanguage();
    void AdjustPanels(bool Colors, bool Table, bool Folders = false, bool Categories = false);
    void TableHeaderPBMouseEnter();
    void MarkTableCells(int Col, int Row);
    // Whether the cell of the table-size grid is highlighted.
    bool TableCellMarked(int Col, int Row) const { return m_tableMarks[Row * 10 + Col]; }
    void RedrawColorCells(TDrawGrid* Grid);
    // The colour of a cell of either colour grid.
    TColor CellColor(const TDrawGrid* Grid, int Col, int Row) const;
    // The colour under a release point of a colour grid; none when it is not over a cell.
    std::optional<TColor> ColorAt(const TDrawGrid* Grid, QPoint Pos) const;
    // Hides the menu that hosts a panel and the menus it opened from.
    void HidePopupMenu();

    // Lending a panel: it moves into the opener's container and comes back when the menu closes.
    void LendPanel(QWidget* Panel, QWidget* Container);
    void ReturnPanel(QWidget* Panel);

    int Scaled(int Length) const { return Length * PixelsPerInch / 96; }

private:
    void FormCreate();
    void HeaderPBPaint(TPaintBox* Box, QPainter& P);
    void SeparatorPBPaint(TPaintBox* Box, QPainter& P);
    void ColorsDrawGridDrawCell(TDrawGrid* Grid, QPainter& P, int Col, int Row, QRect R);
    void ColorsDrawGridMouseMove(TDrawGrid* Grid, QPoint Pos);
    void TableDrawGridDrawCell(TDrawGrid* Grid, QPainter& P, int Col, int Row, QRect R);
    void TableDrawGridMouseMove(TDrawGrid* Grid, QPoint Pos);
    void TableDrawGridMouseUp(TDrawGrid* Grid, QPoint Pos);

    std::array<bool, 80> m_tableMarks{}; // row * 10 + column
    int m_hoverCol = -1, m_hoverRow = -1;
    TDrawGrid* m_hoverGrid = nullptr;
};

// The program's palette window while it exists.
TPopupMenuControlsFrm* popupMenuControlsFrm();

// Installs the command module and the palette window into the program's start-up.
void RegisterEditorParts();
