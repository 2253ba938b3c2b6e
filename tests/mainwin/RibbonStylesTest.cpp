// The main window's ribbon as a user meets it: every tab whole at the default window size in each
// shipped language, the View commands and Exit reachable in every style, and a way back from
// Mixed style that lasts.
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "mainwin/CommandKeys.h"
#include "mainwin/MainFrm.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Ribbon.h"
#include "ProgramFixture.h"
#include "RibbonFit.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class RibbonStylesTest : public qv::test::ProgramFixture {
protected:
    void storeLanguage(const QString& name) {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options"), true));
        reg.writeString(QStringLiteral("Language"), name);
    }
    void clickTab(int tab) {
        QTabBar* tabs = main->ribbonBar()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QApplication::processEvents();
    }
    // Clicks a tab whose groups are hidden and waits for them to come up below it.
    QWidget* openTabPopup(int tab) {
        clickTab(tab);
        const qv::Ribbon* ribbon = main->ribbonBar();
        if (!QTest::qWaitFor([&] { return ribbon->groupsPopup() && ribbon->groupsPopup()->isVisible(); },
                             qv::test::kStateWaitMs))
            return nullptr;
        EXPECT_EQ(ribbon->currentTab(), tab);
        return ribbon->groupsPopup();
    }
    // Every group of the tab is there: whole, or as its drop-down.
    static QStringList missingGroups(const qv::Ribbon* ribbon, int tab) {
        QStringList missing;
        for (int i = 0; QWidget* g = ribbon->group(tab, i); ++i)
            if (!g->isVisible() && !ribbon->collapsedButton(g)->isVisible())
                missing << g->objectName();
        return missing;
    }
};

class RibbonFitTest : public RibbonStylesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RibbonFitTest, EveryTabIsWholeAtTheDefaultSizeAndWider) {
    storeLanguage(QString::fromLatin1(GetParam()));
    TMainFrm& m = startMain();
    ASSERT_EQ(LanguageName(), QString::fromLatin1(GetParam()));
    // The designed 763 grows where the Records bar needs more room for its translated texts.
    ASSERT_EQ(m.height(), 532);
    ASSERT_GE(m.width(), 763);
    const qv::Ribbon* ribbon = m.ribbonBar();

    m.action(QStringLiteral("dxBarButtonRibbon"))->trigger();
    // Wider windows after the default one: groups folded at the default size come back whole, in the
    // room their translated texts need.
    for (int width : {763, 1000, 1600}) {
        m.resize(width, m.height());
        for (int tab = 0; tab < ribbon->tabCount(); ++tab) {
            SCOPED_TRACE(
                QStringLiteral("Ribbon style, %1 wide, tab %2").arg(width).arg(ribbon->tabCaption(tab)).toStdString());
            clickTab(tab);
            ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon->currentTab() == tab; }, qv::test::kStateWaitMs));
            const QStringList wrong = qv::test::ribbonMisfits(ribbon);
            EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(missingGroups(ribbon, tab).isEmpty()) << missingGroups(ribbon, tab).join(' ').toStdString();
        }
    }
    // Wide enough, nothing is folded away.
    for (int tab = 0; tab < ribbon->tabCount(); ++tab)
        for (int i = 0; QWidget* g = ribbon->group(tab, i); ++i)
            EXPECT_FALSE(ribbon->isCollapsed(g)) << g->objectName().toStdString();

    m.resize(763, m.height());
    m.action(QStringLiteral("dxBarButtonMixed"))->trigger();
    for (int tab = 0; tab < ribbon->tabCount(); ++tab) {
        SCOPED_TRACE(QStringLiteral("Mixed style, tab %1").arg(ribbon->tabCaption(tab)).toStdString());
        ASSERT_TRUE(openTabPopup(tab));
        const QStringList wrong = qv::test::ribbonMisfits(ribbon);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(missingGroups(ribbon, tab).isEmpty());
        QWidget* popup = ribbon->groupsPopup();
        QTest::keyClick(popup, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, qv::test::kStateWaitMs));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, RibbonFitTest, ::testing::Values("English", "German"));

// The commands a user can reach: in the shown menu bar and toolbars, and in the ribbon's tabs
// (their groups or their groups' drop-downs), application menu and quick access toolbar.
QSet<QString> reachable(TMainFrm& m) {
    QSet<QString> names;
    std::function<void(const QList<QAction*>&)> add = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (!a->isVisible() || !a->isEnabled())
                continue;
            names.insert(a->objectName());
            if (a->menu())
                add(a->menu()->actions());
        }
    };
    if (m.dxBarManagerMainMMenu->isVisible())
        add(m.dxBarManagerMainMMenu->actions());
    for (QToolBar* bar : m.findChildren<QToolBar*>())
        if (bar->isVisible())
            add(bar->actions());
    const qv::Ribbon* ribbon = m.ribbonBar();
    if (ribbon->isVisible()) {
        for (int tab = 0; tab < ribbon->tabCount(); ++tab)
            for (int i = 0; QWidget* g = ribbon->group(tab, i); ++i) {
                for (QToolButton* b : g->findChildren<QToolButton*>())
                    add({b->defaultAction()});
                add(ribbon->collapsedButton(g)->menu()->actions());
            }
        add(ribbon->applicationButton()->menu()->actions());
        add(ribbon->qatActions());
    }
    return names;
}

TEST_F(RibbonStylesTest, EveryStyleReachesTheViewCommandsAndExit) {
    TMainFrm& m = startMain();
    for (const char* style : {"dxBarButtonRibbon", "dxBarButtonMixed", "dxBarButtonStandard"}) {
        SCOPED_TRACE(style);
        m.action(QLatin1String(style))->trigger();
        const QSet<QString> names = reachable(m);
        for (const char* command :
             {"Standard", "Ribbon", "Mixed", "ColorScheme", "LeftAlign", "RightAlign", "FloatingPanel", "Exit"}) {
            const QString small = QStringLiteral("dxBarButton") + QLatin1String(command);
            const QString large = QStringLiteral("dxBarLargeButton") + QLatin1String(command);
            EXPECT_TRUE(names.contains(small) || names.contains(large)) << command;
        }
        EXPECT_TRUE(names.contains(QStringLiteral("dxBarSubItemLanguage")));
    }
}

// The window itself carries each command's key, so that no style takes it away with a hidden menu
// bar, toolbar or ribbon group; the menu still shows it, and no other action of the window has it
// (Qt ignores a key two enabled actions of one window share).
class WindowKeysTest : public qv::test::ProgramFixture {
protected:
    WindowKeysTest() : ProgramFixture({.entryEditors = true}) {}
};

TEST_F(WindowKeysTest, TheWindowCarriesEveryCommandKeyAndItsMenuShowsIt) {
    TMainFrm& m = startMain();
    QHash<QAction*, QString> inMenus;
    std::function<void(const QMenu*)> collect = [&](const QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                collect(a->menu());
            else
                inMenus.insert(a, menu->objectName());
        }
    };
    for (QAction* top : m.dxBarManagerMainMMenu->actions())
        if (top->menu())
            collect(top->menu());
    const auto keys = mainCommandKeys();
    ASSERT_FALSE(keys.isEmpty());
    for (const auto& [name, key] : keys) {
        SCOPED_TRACE(name.toStdString());
        QAction* a = m.action(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut(), key);
        EXPECT_EQ(a->shortcutContext(), Qt::WindowShortcut);
        EXPECT_TRUE(m.actions().contains(a));
        EXPECT_TRUE(inMenus.contains(a)) << "no menu shows " << qPrintable(key.toString());
        QStringList others;
        for (QAction* other : m.findChildren<QAction*>())
            if (other != a && other->shortcuts().contains(key) && other->shortcutContext() != Qt::WidgetShortcut)
                others << other->objectName();
        EXPECT_TRUE(others.isEmpty()) << qPrintable(others.join(' '));
    }
}

TEST_F(RibbonStylesTest, MixedStyleGoesBackToStandardThroughTheViewTabAndStaysThere) {
    startMain().action(QStringLiteral("dxBarButtonMixed"))->trigger();
    TMainFrm& m = startMain(); // Mixed comes back at the next start
    ASSERT_EQ(m.style(), TMainFrm::MixedStyle);
    ASSERT_FALSE(m.dxBarManagerMainMMenu->isVisible());

    QWidget* popup = openTabPopup(1);
    ASSERT_TRUE(popup);
    QToolButton* standard = nullptr;
    for (QToolButton* b : popup->findChildren<QToolButton*>())
        if (b->isVisible() && b->defaultAction() &&
            b->defaultAction()->objectName() == QLatin1String("dxBarLargeButtonStandard"))
            standard = b;
    ASSERT_TRUE(standard);
    QTest::mouseClick(standard, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.isStandardStyle(); }, qv::test::kStateWaitMs));
    EXPECT_TRUE(m.dxBarManagerMainMMenu->isVisible());
    EXPECT_FALSE(m.ribbonBar()->isVisible());
    EXPECT_FALSE(popup->isVisible());

    TMainFrm& again = startMain();
    EXPECT_TRUE(again.isStandardStyle());
    EXPECT_TRUE(again.dxBarManagerMainMMenu->isVisible());
}

} // namespace
