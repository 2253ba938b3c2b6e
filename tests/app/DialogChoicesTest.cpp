// Every group of choices in every dialog (radio buttons, buttons that stay down one at a time) is a
// choice of one however it is pressed: the mouse, the keyboard, the program, a screen reader. Qt
// makes such buttons exclusive with every other one under the same parent, so two groups sharing a
// parent, or one group under another's, would let a press uncheck the chosen one.
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "dialogs/DialogTable.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QMap>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// A group as the dialog means it: the buttons of a button group, or else the exclusive buttons that
// are children of one widget.
using Groups = QMap<const QObject*, QList<QAbstractButton*>>;

Groups choiceGroups(QWidget* window) {
    Groups groups;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isCheckable() || b->window() != window)
            continue;
        if (QButtonGroup* group = b->group()) {
            if (group->exclusive())
                groups[group] << b;
        } else if (b->autoExclusive()) {
            groups[b->parentWidget()] << b;
        }
    }
    groups.removeIf([](const auto& g) { return g.value().size() < 2; });
    return groups;
}

// Which buttons are down, group by group.
using Chosen = QMap<const QObject*, QList<bool>>;

Chosen chosen(const Groups& groups) {
    Chosen out;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g)
        for (const QAbstractButton* b : g.value())
            out[g.key()] << b->isChecked();
    return out;
}

QString describe(const QAbstractButton* b) {
    return b->objectName() + QStringLiteral(" (") + b->text() + QLatin1Char(')');
}

void clickAsUser(QAbstractButton* b) {
    // A radio button takes the click on its round mark; any other button in its middle.
    const QPoint at = qobject_cast<QRadioButton*>(b) ? QPoint(6, b->height() / 2) : b->rect().center();
    QTest::mouseClick(b, Qt::LeftButton, {}, at);
}

// What a screen reader offers first on the button: toggle, or press where there is no toggle.
void actAccessibly(QAbstractButton* b) {
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(b);
    ASSERT_TRUE(button && button->actionInterface()) << qPrintable(describe(b));
    const QStringList actions = button->actionInterface()->actionNames();
    ASSERT_FALSE(actions.isEmpty()) << qPrintable(describe(b));
    button->actionInterface()->doAction(actions.contains(QAccessibleActionInterface::toggleAction())
                                            ? QAccessibleActionInterface::toggleAction()
                                            : actions.first());
}

class DialogChoices : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env = std::make_unique<qv::test::TestEnvironment>(false);
    }
    std::unique_ptr<qv::test::TestEnvironment> env;
    qv::test::DialogRecorder recorder;
};

TEST_F(DialogChoices, EveryGroupStaysAChoiceOfOneHoweverItIsPressed) {
    const std::pair<const char*, std::function<void(QAbstractButton*)>> presses[] = {
        {"the chosen one clicked again", clickAsUser},
        {"the space bar",
         [](QAbstractButton* b) {
             b->setFocus();
             QTest::keyClick(b, Qt::Key_Space);
         }},
        {"setChecked(false)", [](QAbstractButton* b) { b->setChecked(false); }},
        {"a screen reader", actAccessibly},
    };
    int pressed = 0;
    for (const qv::test::DialogRow& row : qv::test::dialogTable()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> window = row.open();
        ASSERT_TRUE(window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), qv::test::kStateWaitMs));
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), qv::test::kStateWaitMs));
        const Groups groups = choiceGroups(window.get());
        for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
            for (QAbstractButton* b : g.value()) {
                qv::test::revealPage(window.get(), b);
                if (!b->isVisible() || !b->isEnabled())
                    continue; // one monitor: the monitor choices cannot be pressed
                SCOPED_TRACE(qPrintable(describe(b)));
                Chosen before = chosen(groups);
                clickAsUser(b);
                ASSERT_TRUE(b->isChecked());
                for (QAbstractButton* other : g.value())
                    EXPECT_EQ(other->isChecked(), other == b) << qPrintable(describe(other));
                // A click chooses in its own group alone (what it does to other groups keeps one
                // chosen in each).
                const Chosen after = chosen(groups);
                for (auto a = after.cbegin(); a != after.cend(); ++a) {
                    if (a.key() != g.key()) {
                        EXPECT_EQ(a.value().count(true), before.value(a.key()).count(true))
                            << "a choice elsewhere went: " << qPrintable(describe(groups.value(a.key()).first()));
                    }
                }
                ++pressed;
                before = after;
                for (const auto& [how, press] : presses) {
                    SCOPED_TRACE(how);
                    press(b);
                    EXPECT_TRUE(b->isChecked());
                    EXPECT_EQ(chosen(groups), before);
                }
                // The arrow keys move along the group, choosing as they go, and never out of it.
                b->setFocus();
                QTest::keyClick(b, Qt::Key_Down);
                auto* now = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
                ASSERT_TRUE(now && g.value().contains(now))
                    << "Down went on to " << qPrintable(now ? describe(now) : QStringLiteral("no button"));
                EXPECT_TRUE(now->isChecked()) << qPrintable(describe(now));
                for (auto a = groups.cbegin(); a != groups.cend(); ++a)
                    EXPECT_EQ(chosen(groups).value(a.key()).count(true),
                              a.key() == g.key() ? 1 : before.value(a.key()).count(true))
                        << qPrintable(describe(a.value().first()));
            }
        }
        window->hide();
    }
    // The walk reached the dialogs' choices (the recurrence kinds, the background modes, ...).
    EXPECT_GE(pressed, 20);
}

} // namespace
