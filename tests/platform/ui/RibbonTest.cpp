/*
 * Runs a real qv::Ribbon through its layouts: groups that fold into drop-down buttons as the width
 * shrinks, a minimized ribbon that shows a tab's groups in a popup, and the names its buttons give
 * to a screen reader. The fixture builds a fresh two-tab ribbon for each test and can show it at a
 * chosen width. Layout, menus and popups work through events, so most checks come after events
 * have been processed or waited for.
 */
#include "platform/ui/Ribbon.h"
#include "TestEnvironment.h"
#include "RibbonFit.h"

#include <QAccessible>
#include <QAction>
#include <QRegularExpression>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A ribbon of one tab with three groups of long-named commands, and a second tab.
class RibbonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ribbon = std::make_unique<qv::Ribbon>();
        const int tab = ribbon->addTab(QStringLiteral("Tab1"), QStringLiteral("First"));
        // Each group gets its large command first and then four small ones; the drop-down test
        // counts on this order.
        for (const char* g : {"Alpha", "Beta", "Gamma"}) {
            QWidget* group = ribbon->addGroup(tab, QString::fromLatin1(g), QStringLiteral("Group %1").arg(g));
            ribbon->addAction(group, command(QStringLiteral("%1 large command").arg(g)), true);
            for (int i = 1; i <= 4; ++i)
                ribbon->addAction(group, command(QStringLiteral("%1 small command %2").arg(g).arg(i)), false);
        }
        const int second = ribbon->addTab(QStringLiteral("Tab2"), QStringLiteral("Second"));
        ribbon->addAction(ribbon->addGroup(second, QStringLiteral("Delta"), QStringLiteral("Group Delta")),
                          command(QStringLiteral("Delta command")), true);
    }
    QAction* command(const QString& text) {
        // Owned by the ribbon, so the actions go when the fixture's ribbon does.
        auto* a = new QAction(text, ribbon.get());
        a->setObjectName(text);
        return a;
    }
    void showAtWidth(int width) {
        // The height comes from the size hint, so only the width can be too small.
        ribbon->resize(width, ribbon->sizeHint().height());
        ribbon->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ribbon.get(), qv::test::kStateWaitMs));
        QApplication::processEvents();
    }
    QWidget* group(int i) const { return ribbon->group(0, i); }
    // A width at which no group has to fold: the three size hints plus 20 pixels for what
    // surrounds them. Hints of 300, 280 and 290 would give 890.
    int wholeWidth() const {
        int w = 20;
        for (int i = 0; i < 3; ++i)
            w += group(i)->sizeHint().width();
        return w;
    }
    std::unique_ptr<qv::Ribbon> ribbon;
};

TEST_F(RibbonTest, GroupsThatDoNotFitCollapseLastFirstAndComeBack) {
    showAtWidth(1000);
    const int whole = wholeWidth();
    // The room the last two groups need once folded. Added to the first group's full width, it
    // gives the case where only that group stays open.
    const int folded =
        ribbon->collapsedButton(group(1))->sizeHint().width() + ribbon->collapsedButton(group(2))->sizeHint().width();
    struct Case {
        int width;
        bool alpha, beta, gamma; // collapsed
    };
    // The widths run in sequence on one ribbon: all fits, 40 pixels less folds the last group,
    // then two, then all three. The final wide case shows that the folding is undone when the room
    // returns.
    for (const Case& c : {Case{whole, false, false, false}, Case{whole - 40, false, false, true},
                          Case{group(0)->sizeHint().width() + folded + 30, false, true, true},
                          Case{60, true, true, true}, Case{whole + 200, false, false, false}}) {
        SCOPED_TRACE(c.width);
        ribbon->resize(c.width, ribbon->height());
        QApplication::processEvents();
        EXPECT_EQ(ribbon->isCollapsed(group(0)), c.alpha);
        EXPECT_EQ(ribbon->isCollapsed(group(1)), c.beta);
        EXPECT_EQ(ribbon->isCollapsed(group(2)), c.gamma);
        // Two booleans that must differ: a group is either visible itself or stands behind its
        // button.
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(group(i)->isVisible(), ribbon->isCollapsed(group(i)));
        // Below the room of the drop-downs themselves something must give: the check sees it.
        const QStringList wrong = qv::test::ribbonMisfits(ribbon.get());
        EXPECT_EQ(wrong.isEmpty(), c.width > 60) << wrong.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(RibbonTest, ACollapsedGroupsDropDownRunsItsCommands) {
    showAtWidth(300);
    ASSERT_TRUE(ribbon->isCollapsed(group(2)));
    QToolButton* button = ribbon->collapsedButton(group(2));
    EXPECT_EQ(button->text(), QStringLiteral("Group Gamma"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Group Gamma"));
    QStringList items;
    for (QAction* a : button->menu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Gamma large command", "Gamma small command 1", "Gamma small command 2",
                                  "Gamma small command 3", "Gamma small command 4"}));
    // A new caption reaches the drop-down too.
    ribbon->setGroupCaption(group(2), QStringLiteral("Gruppe Gamma"));
    EXPECT_EQ(button->text(), QStringLiteral("Gruppe Gamma"));

    // The menu lists the large command at index 0, so index 3 is small command 3.
    QAction* third = button->menu()->actions().at(3);
    QSignalSpy ran(third, &QAction::triggered);
    // The drop-down runs its own loop: the choice is made from inside it.
    QTimer::singleShot(0, button->menu(), [&] {
        // Choosing the item ends the menu's loop, which lets the mouseClick on the button below
        // return.
        if (QTest::qWaitFor([&] { return button->menu()->isVisible(); }, qv::test::kStateWaitMs))
            QTest::mouseClick(button->menu(), Qt::LeftButton, {}, button->menu()->actionGeometry(third).center());
        else
            button->menu()->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.count() == 1; }, qv::test::kStateWaitMs));
}

TEST_F(RibbonTest, LongerTextsCollapseMoreGroups) {
    // Only 10 pixels to spare, so the longer texts set below can no longer fit beside the other
    // groups.
    showAtWidth(wholeWidth() + 10);
    ASSERT_FALSE(ribbon->isCollapsed(group(2)));
    // Another language: the same commands with longer texts.
    for (QToolButton* b : group(2)->findChildren<QToolButton*>())
        b->defaultAction()->setText(b->defaultAction()->text() + QStringLiteral(" in another language"));
    // The text change has to travel from the action to its button and on to the layout, so the
    // result is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon->isCollapsed(group(2)); }, qv::test::kStateWaitMs));
    const QStringList wrong = qv::test::ribbonMisfits(ribbon.get());
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RibbonTest, AMinimizedRibbonShowsATabsGroupsInAPopupUntilACommandRuns) {
    showAtWidth(1000);
    ribbon->setShowTabGroups(false);
    QApplication::processEvents();
    EXPECT_FALSE(group(0)->isVisible());

    QTabBar* tabs = ribbon->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // The popup is tested for null before it is asked whether it is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon->groupsPopup() && ribbon->groupsPopup()->isVisible(); },
                                qv::test::kStateWaitMs));
    EXPECT_EQ(ribbon->currentTab(), 1);
    QList<QToolButton*> buttons;
    for (QToolButton* b : ribbon->groupsPopup()->findChildren<QToolButton*>())
        if (b->isVisible() && b->text() == QLatin1String("Delta command"))
            buttons << b;
    // Exactly one visible button may carry the caption; the assert also guards the index below.
    ASSERT_EQ(buttons.size(), 1);
    QSignalSpy ran(buttons[0]->defaultAction(), &QAction::triggered);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // The command has run by the time the click returns, while the closing of the popup is waited
    // for.
    EXPECT_EQ(ran.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ribbon->groupsPopup()->isVisible(); }, qv::test::kStateWaitMs));

    // The groups are back in the ribbon when it is restored.
    ribbon->setShowTabGroups(true);
    // Tab 1 is still current from the click above, and group(0) belongs to tab 0, so it can only
    // show after switching back.
    ribbon->setCurrentTab(0);
    QApplication::processEvents();
    EXPECT_TRUE(group(0)->isVisible());
    // isAncestorOf stops at a window's edge, so this would fail for a group sitting in a popup
    // window, even one whose parent is the ribbon.
    EXPECT_TRUE(ribbon->isAncestorOf(group(0)));
    // Hiding the ribbon takes an open popup with it.
    ribbon->setShowTabGroups(false);
    ribbon->showGroupsPopup(0);
    ASSERT_TRUE(ribbon->groupsPopup()->isVisible());
    ribbon->hide();
    EXPECT_FALSE(ribbon->groupsPopup()->isVisible());
}

// What a screen reader says for each button of a folded ribbon: its caption, never an object name
// or a bare symbol, and in the interface language once its texts are replaced.
TEST_F(RibbonTest, EveryButtonSpeaksItsCaption) {
    showAtWidth(wholeWidth() / 2);
    // Matches a known prefix followed by a capital or a digit: "btnHelp" and "Label3" are caught,
    // a caption such as "Labels" is not.
    const QRegularExpression objectLike(QStringLiteral("^(cx|dx|rv|Label|Panel|Image|edt|lb|btn)[A-Z0-9]"));
    const auto spoken = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    int collapsed = 0;
    for (QToolButton* b : ribbon->findChildren<QToolButton*>()) {
        const QString name = spoken(b);
        SCOPED_TRACE(qPrintable(b->objectName()));
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(objectLike.match(name).hasMatch()) << qPrintable(name);
        EXPECT_NE(name, QStringLiteral("?"));
        // Adds one for each visible drop-down button. Without this count the loop could pass on a
        // ribbon where nothing was folded.
        collapsed += b->objectName().endsWith(QLatin1String("Collapsed")) && b->isVisible();
    }
    EXPECT_GT(collapsed, 0) << "the ribbon was not folded";

    auto* help = ribbon->findChild<QToolButton*>(QStringLiteral("dxRibbon1HelpButton"));
    ASSERT_TRUE(help);
    EXPECT_EQ(spoken(help), QStringLiteral("Help"));
    // setText belongs to the class, not to one ribbon; buttons that already exist take the new
    // text in applyTexts.
    qv::Ribbon::setText(QStringLiteral("Help"), QStringLiteral("Hilfe"));
    ribbon->applyTexts();
    EXPECT_EQ(spoken(help), QStringLiteral("Hilfe"));
    EXPECT_EQ(help->toolTip(), QStringLiteral("Hilfe"));
    // Put back because the replacement would outlive this ribbon and reach later tests.
    qv::Ribbon::setText(QStringLiteral("Help"), QStringLiteral("Help"));
}

} // namespace
