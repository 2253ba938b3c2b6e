// The date navigator from the keyboard and as an assistive tool reads it (its accessible
// interface, under the offscreen platform).
#include "platform/ui/DateNavigator.h"

#include "TestEnvironment.h"

#include <QAccessible>
#include <QApplication>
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

// The tree a reader walks: a table named by its month, with a cell per day of the months shown,
// each named by its date, the selected ones selected; pressing a cell selects its day as a click.
TEST_F(DateNavigatorKeys, ScreenReadersMeetATableOfDays) {
    QAccessibleInterface* iface = accessible();
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("December 2026"));
    EXPECT_EQ(iface->text(QAccessible::Value), longDate(QDate(2026, 12, 17)));
    ASSERT_EQ(iface->childCount(), 31);
    for (int i = 0; i < iface->childCount(); ++i) {
        const QDate day(2026, 12, i + 1);
        QAccessibleInterface* cell = iface->child(i);
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), longDate(day));
        EXPECT_EQ(cell->state().selected, day == QDate(2026, 12, 17)) << i;
        EXPECT_EQ(iface->indexOfChild(cell), i);
        EXPECT_EQ(cell->parent(), iface);
        // Where the day is drawn, and what is found there.
        const QRect drawn(nav->mapToGlobal(nav->dayRect(day).topLeft()), nav->dayRect(day).size());
        EXPECT_EQ(cell->rect(), drawn);
        EXPECT_EQ(iface->childAt(drawn.center().x(), drawn.center().y()), cell);
    }
    // The same cell for the same day, asked twice.
    EXPECT_EQ(iface->child(3), iface->child(3));

    QSignalSpy changes(nav.get(), &qv::DateNavigator::selectionChanged);
    QAccessibleActionInterface* press = iface->child(4)->actionInterface();
    ASSERT_TRUE(press);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(nav->selectedDays(), QList<QDate>{QDate(2026, 12, 5)});
    EXPECT_EQ(nav->currentDay(), QDate(2026, 12, 5));
    EXPECT_EQ(changes.count(), 1);

    // Another month in view: other cells, named by their days.
    nav->setDate(QDate(2027, 2, 10));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("February 2027"));
    ASSERT_EQ(iface->childCount(), 28);
    EXPECT_EQ(iface->child(9)->text(QAccessible::Name), longDate(QDate(2027, 2, 10)));
    EXPECT_EQ(iface->focusChild(), iface->child(9));
}

} // namespace
