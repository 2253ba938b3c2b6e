// The date navigator from the keyboard and as an assistive tool reads it (its accessible
// interface, under the offscreen platform).
#include "platform/ui/DateNavigator.h"

#include "TestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString longDate(const QDate& d) {
    return QLocale().toString(d, QLocale::LongFormat);
}

QString monthName(const QDate& d) {
    return QLocale().standaloneMonthName(d.month()) + QLatin1Char(' ') + QString::number(d.year());
}

QList<QDate> days(const QDate& from, const QDate& to) {
    QList<QDate> out;
    for (QDate d = from; d <= to; d = d.addDays(1))
        out << d;
    return out;
}

class DateNavigatorKeys : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        nav = std::make_unique<qv::DateNavigator>();
        // One month shown, so that moving out of it brings another into view.
        nav->resize(nav->monthSize());
        nav->setDate(QDate(2026, 12, 17));
        nav->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get(), qv::test::kStateWaitMs));
        nav->activateWindow();
        nav->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav->hasFocus(); }, qv::test::kStateWaitMs));
        ASSERT_EQ(nav->visibleMonthCount(), 1);
    }
    void TearDown() override {
        nav.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    QAccessibleInterface* accessible() const { return QAccessible::queryAccessibleInterface(nav.get()); }
    std::unique_ptr<qv::DateNavigator> nav;
};

// Each key moves from the day the last one reached; the selection, the month in view and what a
// reader hears follow, and the window hears of each move once, as of a click.
TEST_F(DateNavigatorKeys, ArrowsMoveTheDayAndPageKeysTheMonth) {
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QDate day;
        QList<QDate> selected; // empty: the day alone
    };
    const QDate d = QDate(2026, 12, 1);
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, QDate(2026, 12, 18), {}},
        {Qt::Key_Down, Qt::NoModifier, QDate(2026, 12, 25), {}},
        {Qt::Key_Down, Qt::NoModifier, QDate(2027, 1, 1), {}},   // into the next month
        {Qt::Key_Left, Qt::NoModifier, QDate(2026, 12, 31), {}}, // and back
        {Qt::Key_Up, Qt::NoModifier, QDate(2026, 12, 24), {}},
        {Qt::Key_PageDown, Qt::NoModifier, QDate(2027, 1, 24), {}},
        {Qt::Key_PageUp, Qt::NoModifier, QDate(2026, 12, 24), {}},
        {Qt::Key_Right, Qt::ShiftModifier, QDate(2026, 12, 25), days(d.addDays(23), d.addDays(24))},
        {Qt::Key_Down, Qt::ShiftModifier, QDate(2027, 1, 1), days(d.addDays(23), QDate(2027, 1, 1))},
        {Qt::Key_Left, Qt::NoModifier, QDate(2026, 12, 31), {}},
        {Qt::Key_PageDown, Qt::NoModifier, QDate(2027, 1, 31), {}},
        {Qt::Key_PageDown, Qt::NoModifier, QDate(2027, 2, 28), {}}, // the month's last day
        {Qt::Key_PageUp, Qt::NoModifier, QDate(2027, 1, 28), {}},
        {Qt::Key_Up, Qt::KeypadModifier, QDate(2027, 1, 21), {}},
    };
    QSignalSpy changes(nav.get(), &qv::DateNavigator::selectionChanged);
    for (const Step& s : steps) {
        SCOPED_TRACE(qPrintable(QStringLiteral("key %1 to %2").arg(s.key, 0, 16).arg(s.day.toString(Qt::ISODate))));
        changes.clear();
        QTest::keyClick(nav.get(), s.key, s.mods);
        EXPECT_EQ(nav->currentDay(), s.day);
        EXPECT_EQ(nav->selectedDays(), s.selected.isEmpty() ? QList<QDate>{s.day} : s.selected);
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(nav->firstVisibleMonth(), QDate(s.day.year(), s.day.month(), 1));
        QAccessibleInterface* iface = accessible();
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->text(QAccessible::Name), monthName(s.day));
        QAccessibleInterface* focused = iface->focusChild();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->text(QAccessible::Name), longDate(s.day));
        EXPECT_TRUE(focused->state().focused);
        EXPECT_TRUE(focused->state().selected);
    }
}

// Other keys and key combinations are left to the window (Tab, Ctrl+arrows for its commands).
TEST_F(DateNavigatorKeys, OtherKeysLeaveTheDay) {
    QSignalSpy changes(nav.get(), &qv::DateNavigator::selectionChanged);
    for (const auto& [key, mods] : {std::pair{Qt::Key_Right, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                    std::pair{Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier)},
                                    std::pair{Qt::Key_A, Qt::KeyboardModifiers(Qt::NoModifier)}})
        QTest::keyClick(nav.get(), key, mods);
    EXPECT_EQ(nav->currentDay(), QDate(2026, 12, 17));
    EXPECT_EQ(changes.count(), 0);
}

// The tree a reader walks: a table named by its month, with a row per week drawn and a column per
// day of the week, each cell named by its date (the neighbouring months' days drawn too), the
// selected ones selected; pressing a cell selects its day as a click.
TEST_F(DateNavigatorKeys, ScreenReadersMeetATableOfDays) {
    QAccessibleInterface* iface = accessible();
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("December 2026"));
    EXPECT_EQ(iface->text(QAccessible::Value), longDate(QDate(2026, 12, 17)));
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_TRUE(table);
    // Weeks begin on Monday here; 1 December 2026 is a Tuesday.
    const QDate first(2026, 11, 30);
    ASSERT_EQ(table->columnCount(), 7);
    ASSERT_EQ(table->rowCount(), 6);
    ASSERT_EQ(iface->childCount(), 6 * 7);
    EXPECT_EQ(table->columnDescription(0), QStringLiteral("Monday"));
    EXPECT_EQ(table->columnDescription(6), QStringLiteral("Sunday"));
    for (int i = 0; i < iface->childCount(); ++i) {
        const QDate day = first.addDays(i);
        QAccessibleInterface* cell = iface->child(i);
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), longDate(day));
        EXPECT_EQ(cell->state().selected, day == QDate(2026, 12, 17)) << i;
        EXPECT_EQ(iface->indexOfChild(cell), i);
        EXPECT_EQ(cell->parent(), iface);
        // By row and column, and back.
        EXPECT_EQ(table->cellAt(i / 7, i % 7), cell) << i;
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        ASSERT_TRUE(place) << i;
        EXPECT_EQ(place->rowIndex(), i / 7) << i;
        EXPECT_EQ(place->columnIndex(), i % 7) << i;
        EXPECT_EQ(place->table(), iface);
        // Where the day is drawn, and what is found there.
        const QRect drawn(nav->mapToGlobal(nav->dayRect(day).topLeft()), nav->dayRect(day).size());
        EXPECT_EQ(cell->rect(), drawn);
        EXPECT_EQ(iface->childAt(drawn.center().x(), drawn.center().y()), cell);
    }
    // The same cell for the same day, asked twice; nothing beyond the weeks drawn.
    EXPECT_EQ(iface->child(3), iface->child(3));
    EXPECT_EQ(table->cellAt(6, 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 7), nullptr);
    EXPECT_EQ(table->selectedCells(), QList<QAccessibleInterface*>{table->cellAt(2, 3)});

    QSignalSpy changes(nav.get(), &qv::DateNavigator::selectionChanged);
    QAccessibleActionInterface* press = iface->child(5)->actionInterface();
    ASSERT_TRUE(press);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(nav->selectedDays(), QList<QDate>{QDate(2026, 12, 5)});
    EXPECT_EQ(nav->currentDay(), QDate(2026, 12, 5));
    EXPECT_EQ(changes.count(), 1);

    // A week chosen as a row: its seven days, as a drag along them selects.
    ASSERT_TRUE(table->selectRow(4));
    EXPECT_EQ(nav->selectedDays(), days(QDate(2026, 12, 28), QDate(2027, 1, 3)));
    EXPECT_EQ(table->selectedRows(), QList<int>{4});
    EXPECT_TRUE(table->isRowSelected(4));
    EXPECT_FALSE(table->isRowSelected(3));

    // Another month in view: other cells, named by their days.
    nav->setDate(QDate(2027, 2, 10));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("February 2027"));
    ASSERT_EQ(iface->childCount(), 6 * 7); // 1 February 2027 is a Monday
    EXPECT_EQ(iface->child(9)->text(QAccessible::Name), longDate(QDate(2027, 2, 10)));
    EXPECT_EQ(iface->focusChild(), iface->child(9));
    EXPECT_EQ(iface->child(9)->tableCellInterface()->rowIndex(), 1);
}

// Several months side by side and below each other: the table runs on through their weeks, each
// day once, and every row holds seven days.
TEST(DateNavigatorTable, RunsThroughTheWeeksOfEveryMonthShown) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    qv::DateNavigator nav;
    nav.resize(nav.monthSize().width() * 2, nav.monthSize().height() * 2);
    nav.setFirstVisibleMonth(QDate(2027, 1, 1));
    ASSERT_EQ(nav.visibleMonthCount(), 4);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&nav);
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_TRUE(table);
    // From Monday 28 December 2026 to the last row drawn for April 2027, which starts on 29 March.
    const QDate first(2026, 12, 28), last = QDate(2027, 3, 29).addDays(41);
    EXPECT_EQ(nav.firstShownDay(), first);
    EXPECT_EQ(nav.lastShownDay(), last);
    ASSERT_EQ(iface->childCount(), int(first.daysTo(last)) + 1);
    EXPECT_EQ(table->rowCount() * 7, iface->childCount());
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < 7; ++column) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            ASSERT_TRUE(cell) << row << "," << column;
            const QDate day = first.addDays(row * 7 + column);
            EXPECT_EQ(cell->text(QAccessible::Name), longDate(day));
            // Drawn in one of the months, where a click finds it.
            const QRect drawn = nav.dayRect(day);
            ASSERT_FALSE(drawn.isEmpty()) << qPrintable(day.toString(Qt::ISODate));
            EXPECT_EQ(nav.dayAt(drawn.center()), day);
        }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The day framed as today is the one the owner gives, repainted as it moves, also backwards and
// across a month and a year.
TEST(DateNavigatorToday, TheFrameMovesToTheDayGiven) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    qv::DateNavigator nav;
    nav.resize(nav.monthSize());
    nav.setDate(QDate(2027, 12, 15));
    nav.setToday(QDate(2027, 12, 31));
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav, qv::test::kStateWaitMs));
    // What the screen shows, not a fresh paint: a change not repainted stays invisible here.
    const auto framed = [&](const QDate& day) {
        const QRect r = nav.dayRect(day);
        const QImage shown = nav.screen()->grabWindow(nav.winId()).toImage();
        const QColor left = shown.pixelColor(r.left(), r.center().y()), top = shown.pixelColor(r.center().x(), r.top());
        return left == QColor(200, 60, 40) && top == QColor(200, 60, 40);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(QDate(2027, 12, 31)); }, qv::test::kStateWaitMs));
    for (const QDate& day : {QDate(2028, 1, 1), QDate(2027, 12, 30), QDate(2027, 12, 31)}) {
        const QDate before = nav.today();
        nav.setToday(day);
        EXPECT_EQ(nav.today(), day);
        EXPECT_TRUE(QTest::qWaitFor([&] { return framed(day) && !framed(before); }, qv::test::kStateWaitMs))
            << qPrintable(day.toString(Qt::ISODate));
    }
    // The month shown stays; so does the selection.
    EXPECT_EQ(nav.firstVisibleMonth(), QDate(2027, 12, 1));
    EXPECT_EQ(nav.selectedDays(), QList<QDate>{QDate(2027, 12, 15)});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace
