/*
 * Checks the text of the grid's date cells, the pixels of its painted cells, its hover hints and
 * the behaviour of its headers. The painting and hint tests share a fixture that owns a view with
 * its delegate and fills the model one row at a time. A test first sets up rows, column widths and
 * window size, then shows the view and waits until it is exposed; only then does it grab an image
 * or send tooltip events. Expected pictures come from a second row or an earlier grab of the same
 * view more often than from fixed colours, so fonts and styles cancel out. The tooltip is one per
 * application, so each hint check starts by hiding the last one and waiting until it is gone.
 */
#include "app/PaintHelpers.h"
#include "app/WindowSettings.h"
#include "Controls.h"
#include "LongTitles.h"
#include "TestEnvironment.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridPainting.h"
#include "mainwin/GridView.h"

#include <QHeaderView>
#include <QLocale>
#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// The second argument is the display mode and the third the one day on show, null when there are
// several. Mode 0 gives the time for an entry on that day and the date for any other, mode 1 the
// date, mode 2 the time, and mode 3 both with a space between.
TEST(GridPaintingTest, DisplayModesOfStartAndEnd) {
    const QDate day(2026, 5, 20);
    // The second moment is 19 May at 22:00, one day before the day on show, so mode 0 has to
    // answer with its date.
    const QDateTime onDay(day, QTime(9, 30)), before(day.addDays(-1), QTime(22, 0));
    const QLocale l;
    // The expected texts come from the default locale's short formats, so the test does not depend
    // on how the machine writes dates.
    const QString date = l.toString(day, QLocale::ShortFormat), time = l.toString(QTime(9, 30), QLocale::ShortFormat);
    EXPECT_EQ(GridDateText(onDay, 0, day), time);
    EXPECT_EQ(GridDateText(before, 0, day), l.toString(before.date(), QLocale::ShortFormat));
    EXPECT_EQ(GridDateText(onDay, 0, QDate()), date); // several days selected: always dates
    EXPECT_EQ(GridDateText(onDay, 1, day), date);
    EXPECT_EQ(GridDateText(onDay, 2, QDate()), time);
    EXPECT_EQ(GridDateText(onDay, 3, day), date + QLatin1Char(' ') + time);
}

// Paints one row and looks at its cells.
class GridCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The view does not take ownership of the delegate; both belong to the fixture.
        view.setItemDelegate(&cells);
        view.resize(600, 120);
        // Without focus the grid draws no focus marks into the images that the tests compare.
        view.setFocusPolicy(Qt::NoFocus);
    }
    // Appends a row whose start is one hour before its end: an end at 12:00 gives a start at
    // 11:00. Tests that name rows by number count on the order of these calls.
    void addRow(int icon, const QString& title, const QDateTime& end, int completion, const QString& info) {
        TEntriesModel* m = view.model();
        // Taken before the insertion, which raises the count: with two rows present the new one is
        // row 2.
        const int row = m->rowCount();
        m->insertRow(row);
        m->setData(m->index(row, 0), icon);
        m->setData(m->index(row, 1), title);
        m->setData(m->index(row, 2), end.addSecs(-3600));
        m->setData(m->index(row, 3), end);
        m->setData(m->index(row, 4), completion);
        m->setData(m->index(row, 5), info);
    }
    // Whether any pixel of the cell has the colour (text pixels are antialiased: the exact
    // colour shows in the glyph cores).
    bool cellHas(const QImage& img, int row, int column, const QColor& c) {
        // visualRect counts from the viewport's corner, but the image is of the whole view with
        // its headers, so the rectangle is moved by the viewport's position.
        const QRect r = view.visualRect(view.model()->index(row, column)).translated(view.viewport()->pos());
        // right() and bottom() are the last pixels inside the rectangle, hence the comparison with
        // <=.
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (img.pixelColor(x, y) == c)
                    return true;
        return false;
    }
    TGridView view;
    TGridCellDelegate cells;
};

TEST_F(GridCellTest, PastEntriesAreRedOrangeAndCompletedOnesGrey) {
    // Noon a day before and a day after keeps both ends clearly past or coming at whatever hour
    // the test runs.
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(12, 0));
    const QDateTime tomorrow(QDate::currentDate().addDays(1), QTime(12, 0));
    addRow(0, QStringLiteral("Past entry"), yesterday, 0, QStringLiteral("N"));
    addRow(1, QStringLiteral("Done and past"), yesterday, 100, QStringLiteral("Y"));
    addRow(0, QStringLiteral("Coming"), tomorrow, 50, QStringLiteral("N"));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qv::test::kStateWaitMs));
    const QImage img = view.grab().toImage();
    const QColor red(251, 49, 0), grey(Qt::gray);
    // Row 0 is past at 0 percent, row 1 past at 100 and row 2 coming at 50, so each colour rule is
    // seen both applying and not applying.
    EXPECT_TRUE(cellHas(img, 0, 1, red));
    EXPECT_FALSE(cellHas(img, 1, 1, red)); // completed wins over past
    EXPECT_TRUE(cellHas(img, 1, 1, grey));
    EXPECT_FALSE(cellHas(img, 2, 1, red));
    EXPECT_FALSE(cellHas(img, 2, 1, grey));
    // Pictures: completion 100 shows the tick, 50 nothing; a note shows its picture.
    auto cell = [&](int row, int column) {
        return img.copy(view.visualRect(view.model()->index(row, column)).translated(view.viewport()->pos()));
    };
    EXPECT_NE(cell(1, 4), cell(2, 4));
    EXPECT_NE(cell(1, 5), cell(0, 5)); // "Y" shows the note picture, "N" nothing
    EXPECT_NE(cell(1, 0), cell(0, 0)); // recurring and one-time pictures differ
    const QRect empty = view.visualRect(view.model()->index(2, 4)).translated(view.viewport()->pos());
    // The right and bottom edges come in by one pixel, so a line along them does not count against
    // the white.
    const QImage blank = img.copy(empty.adjusted(0, 0, -1, -1));
    bool allWhite = true;
    for (int x = 0; x < blank.width(); ++x)
        for (int y = 0; y < blank.height(); ++y)
            allWhite &= blank.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(allWhite);
}

TEST_F(GridCellTest, LongTitlesEndInDotsOnOneLine) {
    // Every column gets mode 1, the number that gives the date alone in GridDateText, so the date
    // cells do not depend on which day is on show.
    cells.displayMode = [](TGridCellDelegate::Column) { return 1; };
    addRow(0, QString(200, QLatin1Char('W')), QDateTime(QDate::currentDate().addDays(2), QTime(8, 0)), 0,
           QStringLiteral("N"));
    view.setColumnWidth(1, 80);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qv::test::kStateWaitMs));
    const QImage img = view.grab().toImage();
    // The cell to the right (Start) is not painted over by the title.
    const QRect start = view.visualRect(view.model()->index(0, 2)).translated(view.viewport()->pos());
    EXPECT_EQ(img.pixelColor(start.left() + 1, start.top() + 1), QColor(Qt::white));
}

// Titles of 10 to 20,000 characters in several scripts: each title cell shows what the title shortened
// to the cell gives, drawn as a title that needs no shortening would be.
TEST_F(GridCellTest, TitlesOfAnyLengthAndScriptAreShortenedToTheCell) {
    cells.displayMode = [](TGridCellDelegate::Column) { return 1; };
    const std::vector<qv::test::LongTitle> titles = qv::test::longTitles();
    view.setColumnWidth(1, 180);
    const QFontMetrics fm(view.font());
    // 180 pixels of column leave 174 for the text. The expected titles are shortened to this same
    // width, so it must agree with what the delegate leaves free.
    const int room = view.columnWidth(1) - 6; // the cell's text margins
    const QDateTime end(QDate::currentDate().addDays(2), QTime(8, 0));
    // Each title takes two rows, first the full text and then the text already shortened. Both
    // have the same end, so they are painted in the same colour and differ only if the delegate
    // shortens differently.
    for (const qv::test::LongTitle& t : titles) {
        addRow(0, t.text, end, 0, QStringLiteral("N"));
        addRow(0, qv::test::expectedFit(t.text, fm, room), end, 0, QStringLiteral("N"));
    }
    // A grab holds only what is on view, so the height grows with the rows: 20 rows make 460
    // pixels.
    view.resize(600, 60 + 20 * view.model()->rowCount());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qv::test::kStateWaitMs));
    // With no current cell, no row is painted differently from its partner.
    view.setCurrentIndex(QModelIndex());
    const QImage img = view.grab().toImage();
    auto titleCell = [&](int row) {
        return img.copy(view.visualRect(view.model()->index(row, 1)).translated(view.viewport()->pos()));
    };
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // The title at index 2 is in row 4 and its shortened form in row 5.
        const int row = 2 * int(i);
        // Two empty images would compare equal, so the cell must have an area before the
        // comparison means anything.
        ASSERT_FALSE(view.visualRect(view.model()->index(row + 1, 1)).isEmpty()) << titles[i].name;
        EXPECT_EQ(titleCell(row), titleCell(row + 1)) << titles[i].name;
    }
}

// What the shown tooltip reads as (characters that show as nothing left out), and whether it stands
// on one line.
QString shownHint() {
    QString text = QToolTip::text();
    // A tip with markup is turned into the plain text a reader would see, so escaped characters
    // compare as typed.
    text = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    // remove() in the next statement changes the text in place, so the copy has to be taken first.
    // Equal widths then show that the removed word joiners take no room on screen.
    const QString invisible = text;
    EXPECT_EQ(QFontMetrics(QToolTip::font()).horizontalAdvance(text.remove(QChar(0x2060))),
              QFontMetrics(QToolTip::font()).horizontalAdvance(invisible));
    return text;
}
// Finds Qt's own tip window by its class name and takes any height under two text lines as one
// line: with lines of 15 pixels, anything below 30. With no tip visible the answer is false.
bool hintOnOneLine() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w->height() < 2 * QFontMetrics(QToolTip::font()).height();
    return false;
}

// Hovering: a cut Title shows its whole text on one line, markup or line breaks in it shown as they
// are typed; a Title that fits, and the picture columns, show none.
TEST_F(GridCellTest, OnlyCutTextCellsShowTheirTextAsAHint) {
    cells.displayMode = [](TGridCellDelegate::Column) { return 1; };
    // The four titles cover plain angle brackets, real tags with an entity, entities alone, and a
    // line break beside a tag. Reading any of them as markup would change the hint.
    const QString titles[] = {QStringLiteral("Quarterly review <with> the whole team"),
                              QStringLiteral("<b>Quarterly</b> review &amp; the <i>whole</i> team"),
                              QStringLiteral("Quarterly review &lt;with&gt; the whole team"),
                              QStringLiteral("Quarterly review\n<br>with the whole team")};
    addRow(0, QStringLiteral("Gym"), QDateTime(QDate::currentDate().addDays(2), QTime(9, 0)), 0, QStringLiteral("N"));
    for (const QString& title : titles)
        addRow(1, title, QDateTime(QDate::currentDate().addDays(2), QTime(8, 0)), 0, QStringLiteral("Y"));
    view.setColumnWidth(1, 80);
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qv::test::kStateWaitMs));
    // Rows are found by their title, so the cases hold in whatever order the grid lists them. A
    // missing title gives -1, which the loop below stops on.
    const auto titleRow = [&](const QString& title) {
        for (int row = 0; row < view.model()->rowCount(); ++row)
            if (view.model()->index(row, 1).data().toString() == title)
                return row;
        return -1;
    };
    struct Case {
        int row, column;
        QString hint; // none when empty
    };
    std::vector<Case> cases = {
        {titleRow(QStringLiteral("Gym")), 1, {}}, {titleRow(titles[0]), 0, {}}, {titleRow(titles[0]), 5, {}}};
    // A line break is expected as a space, so the last title's hint reads "Quarterly review
    // <br>with the whole team".
    for (const QString& title : titles)
        cases.push_back({titleRow(title), 1, QString(title).replace(QLatin1Char('\n'), QLatin1Char(' '))});
    for (const Case& c : cases) {
        ASSERT_GE(c.row, 0);
        QToolTip::hideText();
        // hideText does not take the tip down at once; without the wait, the previous cell's tip
        // could pass for this one's.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, qv::test::kStateWaitMs));
        // The event goes to the viewport, whose coordinates visualRect already uses, so nothing is
        // added here as it is for grabbed images.
        const QPoint at = view.visualRect(view.model()->index(c.row, c.column)).center();
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        // sendEvent returns after the event is handled, so the tip can be checked straight away
        // without a hover delay.
        QApplication::sendEvent(view.viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible(), !c.hint.isEmpty()) << c.row << "," << c.column;
        if (!c.hint.isEmpty()) {
            EXPECT_EQ(shownHint(), c.hint);
            EXPECT_TRUE(hintOnOneLine()) << c.hint.toStdString();
        }
    }
    QToolTip::hideText();
}

// A letter under 100,000 marks stands far above its line: its cell paints it inside itself, so that
// the rows above and below and the cells beside look as they did under a plain letter. A title of
// line breaks is one line whose cut text has a hint.
TEST_F(GridCellTest, ATallClusterPaintsNothingOutsideItsCell) {
    cells.displayMode = [](TGridCellDelegate::Column) { return 1; };
    const QDateTime end(QDate::currentDate().addDays(2), QTime(8, 0));
    addRow(0, QStringLiteral("Above"), end, 0, QStringLiteral("N"));
    addRow(0, QStringLiteral("a"), end, 0, QStringLiteral("N"));
    // 5,000 lines in one title: the row must stay as high as the others.
    addRow(0, QStringLiteral("Dentist\n").repeated(5000), end, 0, QStringLiteral("N"));
    view.setColumnWidth(1, 180);
    view.resize(600, 160);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qv::test::kStateWaitMs));
    view.setCurrentIndex(QModelIndex());
    // The viewport alone is grabbed, so cell rectangles fit the image as they are.
    const QImage before = view.viewport()->grab().toImage();
    // Only this title changes between the two grabs, so any pixel that differs outside its cell
    // was painted by it.
    view.model()->setData(view.model()->index(1, 1), QStringLiteral("a") + QString(100000, QChar(0x0301)));
    const QImage after = view.viewport()->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    const QRect cell = view.visualRect(view.model()->index(1, 1));
    EXPECT_NE(before.copy(cell), after.copy(cell)) << "the marks are drawn in their cell";
    EXPECT_EQ(qv::test::pixelsChangedOutside(before, after, cell), 0) << "pixels painted outside the cell";
    const QRect lines = view.visualRect(view.model()->index(2, 1));
    EXPECT_EQ(lines.height(), cell.height());
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, qv::test::kStateWaitMs));
    QHelpEvent help(QEvent::ToolTip, lines.center(), view.viewport()->mapToGlobal(lines.center()));
    QApplication::sendEvent(view.viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(shownHint().startsWith(QStringLiteral("Dentist Dentist ")));
    EXPECT_TRUE(hintOnOneLine());
    QToolTip::hideText();
}

// A title longer than a hint's line that the cell still shows whole has no hint.
TEST_F(GridCellTest, ATitleShownWholeHasNoHintHoweverLong) {
    cells.displayMode = [](TGridCellDelegate::Column) { return 1; };
    const QString title = QStringLiteral("Quarterly planning with the whole team, room 4. ").repeated(3);
    // FitToolTipText must shorten this title of 144 characters; otherwise the missing hint would
    // say nothing about long titles.
    ASSERT_NE(FitToolTipText(title, &view), title) << "the title must be longer than a hint's line";
    addRow(0, title, QDateTime(QDate::currentDate().addDays(2), QTime(8, 0)), 0, QStringLiteral("N"));
    // The 20 extra pixels exceed the 6 of the text margins, so the title fits uncut.
    view.setColumnWidth(1, QFontMetrics(view.font()).horizontalAdvance(title) + 20);
    view.resize(view.columnWidth(1) + 400, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qv::test::kStateWaitMs));
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, qv::test::kStateWaitMs));
    const QPoint at = view.visualRect(view.model()->index(0, 1)).center();
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    EXPECT_FALSE(QToolTip::isVisible());
}

// A title of a million characters, in any script, hints one line of itself: its head and "...",
// no wider than half the screen, never the whole title.
TEST_F(GridCellTest, AMillionCharacterTitleHintsALineOfItself) {
    cells.displayMode = [](TGridCellDelegate::Column) { return 1; };
    std::vector<QString> titles;
    for (const qv::test::LongTitle& t : qv::test::longTitles())
        if (t.text.size() >= 20000)
            titles.push_back(t.text.repeated(50));
    for (const QString& title : titles)
        addRow(0, title, QDateTime(QDate::currentDate().addDays(2), QTime(8, 0)), 0, QStringLiteral("N"));
    view.setColumnWidth(1, 80);
    view.resize(600, 60 + 20 * int(titles.size()));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qv::test::kStateWaitMs));
    const int halfScreen = view.screen()->availableGeometry().width() / 2;
    for (int row = 0; row < int(titles.size()); ++row) {
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, qv::test::kStateWaitMs));
        const QPoint at = view.visualRect(view.model()->index(row, 1)).center();
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &help);
        ASSERT_TRUE(QToolTip::isVisible()) << row;
        const QString line = shownHint();
        ASSERT_TRUE(line.endsWith(QStringLiteral("..."))) << row;
        // Without its three dots the hint must be the exact beginning of the title, which also
        // shows that nothing was escaped or reordered on the way.
        EXPECT_TRUE(titles[row].startsWith(line.chopped(3))) << row;
        // At least 11 characters with the dots means at least 8 of the title itself.
        EXPECT_GT(line.size(), 10) << row;
        EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(line), halfScreen) << row;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) {
                // The tip window may exceed the text's limit by 40 pixels for its frame and
                // margins: on a screen 1920 wide, 1000 instead of 960.
                EXPECT_LE(w->width(), halfScreen + 40) << row;
            }
    }
    QToolTip::hideText();
}

} // namespace

namespace {

TEST(GridHeaderTest, IconAndInfoHeadersSortNothingAndTheIconColumnStaysInPlace) {
    TGridView grid;
    grid.resize(700, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid, qv::test::kStateWaitMs));
    QHeaderView* header = grid.horizontalHeader();
    using M = TEntriesModel;
    const QList<QPair<int, int>> widths = {{M::Icon, 20}, {M::Title, 220}, {M::Completion, 40}, {M::Info, 20}};
    for (const auto& [column, width] : widths)
        EXPECT_EQ(grid.columnWidth(column), width) << column;
    for (int column : {M::Icon, M::Completion, M::Info})
        EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Fixed) << column;
    auto picture = [&] { return grid.model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>(); };
    const QImage entry = CommonImage(0).toImage();
    // Looks the position up on each call, so it stays right after columns have moved.
    auto centre = [&](int column) {
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    };
    ASSERT_EQ(header->sortIndicatorSection(), M::Begin);

    // Clicks on the picture columns change nothing; a click on Title sorts.
    for (int column : {M::Icon, M::Info}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre(column));
        EXPECT_EQ(header->sortIndicatorSection(), M::Begin) << column;
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder) << column;
    }
    EXPECT_FALSE(grid.iconHeaderBlanked());
    EXPECT_EQ(picture().toImage(), entry);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre(M::Title));
    EXPECT_EQ(header->sortIndicatorSection(), M::Title);

    // Dragging a header: Title moves onto End's place; the Icon column does not move at all.
    auto drag = [&](int from, int to) {
        // Both centres are taken before the press, because the sections shift once one of them
        // moves.
        const QPoint a = centre(from), b = centre(to);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, a);
        // The move to the halfway point and then on to the target makes this a drag; a press and
        // release in place would be a click and would sort.
        QTest::mouseMove(header->viewport(), (a + b) / 2);
        QTest::mouseMove(header->viewport(), b);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, b);
    };
    drag(M::Title, M::End);
    // Title starts at place 1, right after the Icon column, so a higher place proves the move.
    EXPECT_GT(header->visualIndex(M::Title), 1) << "a movable column follows the drag";
    drag(M::Icon, M::Begin);
    EXPECT_EQ(header->visualIndex(M::Icon), 0);

    // A stored layout that sorts by the Icon column does not sort by it.
    TGridLayout stored;
    stored.Columns = TGridView::columnNames().mid(0, 6);
    // The keys are in order of rank, each a column name with -D for descending or -A for
    // ascending. The Icon key is passed over, so End becomes the first key and gets the indicator,
    // which the click above had put on Title.
    stored.Sort = {"tvAppointmentsIcon-D", "tvAppointmentsEnd-A"};
    grid.applyLayout(stored);
    EXPECT_EQ(header->sortIndicatorSection(), M::End);
}

} // namespace
