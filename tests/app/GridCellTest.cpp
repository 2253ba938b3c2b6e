/*
 * A real table view with pinned sizes checks GetFreeColumnWidth and GetFocusedCellPos against
 * plain arithmetic. The fixture builds and shows the view; each case then sets hidden sections,
 * size or scroll position, lets pending events run and compares the result. The view is shared by
 * the cases of a test, so each one first resets what an earlier case may have left.
 */
#include "app/SharedFunctions.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

constexpr int kHeader = 24;
constexpr int kRow = 20;

// A window with a table of 4 columns and 20 rows at a fixed offset, so that every width and
// position is known without asking the view.
class GridCellTest : public ::testing::Test {
protected:
    // Differs from zero on both axes, so a position measured from the view instead of the window
    // fails.
    static constexpr QPoint kOffset{15, 40};

    void SetUp() override {
        window.resize(600, 400);
        model.setRowCount(20);
        model.setColumnCount(4);
        view = new QTableView(&window);
        view->setModel(&model);
        // Without a frame or scroll bars, only the headers take room from the columns and rows.
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(kRow);
        view->horizontalHeader()->setFixedHeight(kHeader);
        // A style's own minimum could be wider than the narrowest column, 40, and would stretch
        // it.
        view->horizontalHeader()->setMinimumSectionSize(10);
        for (int c = 0; c < 4; ++c)
            view->setColumnWidth(c, widths[c]);
        // The height is 24 + 5 * 20 = 124, so exactly rows 0 to 4 are in sight at the top.
        view->setGeometry(QRect(kOffset, QSize(500, kHeader + 5 * kRow)));
        window.show();
        QCoreApplication::processEvents();
    }

    const int widths[4] = {40, 100, 80, 60};
    QWidget window;
    QStandardItemModel model;
    QTableView* view = nullptr;
};

// The expected width is the view's width less the row header and the other visible columns. For
// column 1 that is 500 - 40 - 80 - 60 = 320, and it may go below zero: 150 - 220 = -70.
TEST_F(GridCellTest, FreeColumnWidth) {
    struct Case {
        const char* name;
        int column;
        std::set<int> hidden;
        int rowHeaderWidth; // 0: none
        int viewWidth;
        int expected;
    };
    const std::vector<Case> cases = {
        {"all visible", 1, {}, 0, 500, 500 - 40 - 80 - 60},
        {"hidden columns do not count", 1, {0, 3}, 0, 500, 500 - 80},
        {"the column's own width never counts, hidden or not", 2, {2}, 0, 500, 500 - 40 - 100 - 60},
        {"no column given: all visible count", -1, {}, 0, 500, 500 - 280},
        {"the row header is not client area", 1, {}, 30, 500, 500 - 30 - 180},
        {"narrower than the other columns: negative", 3, {}, 0, 150, 150 - 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets both states, so a column hidden by the case before is shown again.
        for (int col = 0; col < 4; ++col)
            view->setColumnHidden(col, c.hidden.count(col) > 0);
        view->verticalHeader()->setVisible(c.rowHeaderWidth > 0);
        if (c.rowHeaderWidth > 0)
            view->verticalHeader()->setFixedWidth(c.rowHeaderWidth);
        view->resize(c.viewWidth, view->height());
        QCoreApplication::processEvents();
        EXPECT_EQ(GetFreeColumnWidth(view, c.column), c.expected);
    }
    EXPECT_EQ(GetFreeColumnWidth(nullptr, 0), 0);
}

TEST_F(GridCellTest, FreeColumnWidthFollowsLogicalColumnsWhenMoved) {
    // The order on screen becomes 3, 0, 1, 2. Taking 1 as a screen position would leave out column
    // 0 instead and give 260, not 320.
    view->horizontalHeader()->moveSection(3, 0);
    EXPECT_EQ(GetFreeColumnWidth(view, 1), 500 - 40 - 80 - 60);
}

TEST_F(GridCellTest, FocusedCellPos) {
    // The lower left corner of a cell in window coordinates. For column 1 in visible row 2 it is x
    // = 15 + 40 = 55 and y = 40 + 24 + 3 * 20 = 124.
    const auto below = [&](int column, int visibleRow) {
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += widths[c];
        return kOffset + QPoint(x, kHeader + (visibleRow + 1) * kRow);
    };
    struct Case {
        const char* name;
        int row, column; // the current cell; row -1: none
        // With -1 the current cell's own column is measured.
        int measured;    // GetFocusedCellPos's column argument
        bool hideRow, hideColumn;
        bool scrollToCurrent; // else the view shows its first rows
        QPoint expected;
    };
    const QPoint none(-1, -1);
    // Row 4 ends right at the view's lower edge and still counts as in sight, while row 5 starts
    // there and does not. Scrolling to row 12 moves just far enough to make it the last of five,
    // hence visible row 4.
    const std::vector<Case> cases = {
        {"no current cell", -1, 0, -1, false, false, false, none},
        {"current cell", 2, 1, -1, false, false, false, below(1, 2)},
        {"first cell", 0, 0, -1, false, false, false, below(0, 0)},
        {"another column of the current row", 2, 1, 3, false, false, false, below(3, 2)},
        {"measured column out of range", 2, 1, 9, false, false, false, none},
        {"current row hidden", 2, 1, -1, true, false, false, none},
        {"measured column hidden", 2, 1, 3, false, true, false, none},
        {"current row scrolled out of sight", 12, 1, -1, false, false, false, none},
        {"scrolled down to the current row", 12, 1, -1, false, false, true, below(1, 4)},
        {"last row in sight", 4, 2, -1, false, false, false, below(2, 4)},
        {"first row out of sight", 5, 2, -1, false, false, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setCurrentIndex(QModelIndex());
        for (int r = 0; r < model.rowCount(); ++r)
            view->setRowHidden(r, false);
        for (int col = 0; col < 4; ++col)
            view->setColumnHidden(col, false);
        // The cell becomes current before its row is hidden, so the case has a current cell that
        // cannot be seen.
        view->setCurrentIndex(c.row < 0 ? QModelIndex() : model.index(c.row, c.column));
        if (c.hideRow)
            view->setRowHidden(c.row, true);
        if (c.hideColumn)
            view->setColumnHidden(c.measured, true);
        // Making a cell current can scroll the view to it by itself, so the other cases go back to
        // the top explicitly; otherwise row 12 would not be out of sight.
        if (c.scrollToCurrent)
            view->scrollTo(view->currentIndex());
        else
            view->scrollToTop();
        QCoreApplication::processEvents();
        EXPECT_EQ(GetFocusedCellPos(view, c.measured), c.expected);
    }
    EXPECT_EQ(GetFocusedCellPos(nullptr), none);
}

} // namespace
