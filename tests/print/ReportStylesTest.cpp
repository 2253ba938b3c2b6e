// The report window beside the real main window: it follows the main window's interface style and
// its language while it is open.
#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "editor/NoteBars.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skins.h"
#include "print/PrintPreviewFrm1.h"
#include "print/ReportCommands.h"
#include "store/DatabasesDM.h"
#include "Controls.h"
#include "ProgramFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The main window with the modules the report window works with.
class ReportRibbon : public qv::test::ProgramFixture {
protected:
    ReportRibbon() : ProgramFixture({.palette = true}) {}
    void SetUp() override {
        ProgramFixture::SetUp();
        RegisterReportPart();
    }
    void TearDown() override {
        if (qv::print::reportWindow()) {
            qv::print::reportWindow()->GetActiveEditor()->document()->setModified(false);
            delete qv::print::reportWindow();
        }
        ProgramFixture::TearDown();
    }

    // The ribbon's button for a command, on the shown tab.
    QToolButton* ribbonButton(TPrintPreviewFrm1* w, const char* command) {
        QAction* a = module->Action(QString::fromLatin1(command));
        for (QToolButton* b : w->ribbonBar()->findChildren<QToolButton*>())
            if (b->defaultAction() == a && b->isVisible())
                return b;
        return nullptr;
    }

    // Clicks the arrow of a split button and, while its menu is up, runs pick.
    static void dropDown(QToolButton* button, const std::function<void(QMenu*)>& pick) {
        QMenu* menu = button->menu();
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, pick, once] {
            QObject::disconnect(*once);
            QTimer::singleShot(0, menu, [menu, pick] {
                pick(menu);
                menu->hide();
            });
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
        QObject::disconnect(*once);
    }
};
using ReportStyles = ReportRibbon;

TEST_F(ReportStyles, TheReportFollowsTheMainWindowsStyleAndLanguage) {
    startMain();

    QTextDocument doc;
    doc.setPlainText("Report");
    TPrintPreviewFrm1* w = qv::print::ShowReportDocument(doc);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, qv::test::kStateWaitMs));
    auto* standard = qv::test::control<QToolBar>(w, "dxBarManagerRTFStandardBar");
    auto* format = qv::test::control<QToolBar>(w, "dxBarManagerRTFFormatBar");
    auto* ribbonStatus = qv::test::control<QStatusBar>(w, "ribbonStatusBar");
    auto* standardStatus = qv::test::control<QStatusBar>(w, "standardStatusBar");
    ASSERT_TRUE(standard && format && ribbonStatus && standardStatus);

    struct Case {
        const char* button;
        bool menu, toolbars, ribbon, groups;
    };
    const Case cases[] = {
        {"dxBarButtonRibbon", false, false, true, true},
        {"dxBarButtonMixed", false, true, true, false},
        {"dxBarButtonStandard", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        main->action(QString::fromLatin1(c.button))->trigger();
        EXPECT_EQ(w->mainMenuBar()->isVisible(), c.menu);
        EXPECT_EQ(standard->isVisible(), c.toolbars);
        EXPECT_EQ(format->isVisible(), c.toolbars);
        EXPECT_EQ(w->ribbonBar()->isVisible(), c.ribbon);
        if (c.ribbon) {
            EXPECT_EQ(w->ribbonBar()->showTabGroups(), c.groups);
            EXPECT_EQ(w->ribbonBar()->colorSchemeName(), main->ribbonBar()->colorSchemeName());
        }
        EXPECT_EQ(ribbonStatus->isVisible(), c.ribbon);
        EXPECT_EQ(standardStatus->isVisible(), !c.ribbon);
    }
    // The standard style may take native colours: the report's scheme follows those too.
    for (const bool native : {true, false}) {
        SCOPED_TRACE(native);
        lookAndFeelController().NativeStyle = native;
        main->SetWindowColor(false);
        EXPECT_EQ(w->ribbonBar()->colorSchemeName(), main->ribbonBar()->colorSchemeName());
    }

    // Another language while the report is open: its texts follow.
    LoadLanguageFile(env->programFolder() + "/Language/German.qvlg");
    EXPECT_EQ(w->windowTitle(), "Seitenansicht");
    EXPECT_EQ(w->mainMenuBar()->actions().first()->text().remove('&'), "Datei");
    EXPECT_EQ(w->ribbonBar()->tabCaption(0), "Allgemein");
    EXPECT_EQ(w->StateText(), "Bereit");
    // The ribbon's buttons that stand for the bars' ones, and their hints, which a screen reader
    // hears as their descriptions.
    auto* lineSpacing = qv::test::control<QToolButton>(w, "ribbonLineSpacingButton");
    auto* cellColor = qv::test::control<QToolButton>(w, "ribbonCellColorButton");
    EXPECT_EQ(lineSpacing->toolTip(), "Zeilenabstand");
    EXPECT_EQ(cellColor->text(), "Zellenfarbe");
    CloseLanguageFile();
    qv::app::applyLanguageToForms();
    EXPECT_EQ(w->windowTitle(), "Print Preview");
    EXPECT_EQ(lineSpacing->toolTip(), "Line Spacing");
    EXPECT_EQ(cellColor->text(), "Cell Color");

    delete w;
}

TEST_F(ReportRibbon, TheRibbonStylesRunTheReportsCommandsFromTheRibbonAndItsOwnMenus) {
    startMain();
    QTextDocument doc;
    doc.setPlainText("Quarterly figures");
    TPrintPreviewFrm1* w = qv::print::ShowReportDocument(doc);
    // Wide enough that no group of the first tab folds away.
    w->resize(1700, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, qv::test::kStateWaitMs));
    main->action("dxBarButtonRibbon")->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(w->ribbonBar()->isVisible());
    ASSERT_EQ(w->ribbonBar()->currentTab(), 0);
    QApplication::setActiveWindow(w);
    w->GetActiveEditor()->setFocus();
    w->GetActiveEditor()->selectAll();

    // A plain command: Bold from the Font group.
    QToolButton* bold = ribbonButton(w, "rvActionFontBold1");
    ASSERT_NE(bold, nullptr);
    QTest::mouseClick(bold, Qt::LeftButton);
    QTextCursor c(w->GetActiveEditor()->document());
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);

    // The ribbon's font colour: its own menu, a colour of the grid, and the Format bar's button
    // takes the same colour.
    auto* bars = w->findChild<TNoteBars*>();
    ASSERT_NE(bars, nullptr);
    auto* fontColor = qv::test::control<QToolButton>(w, "ribbonFontColorButton");
    auto* fontColorMenu = qv::test::control<QMenu>(w, "dxRibbonPopupMenuFontColor");
    ASSERT_NE(fontColor, nullptr);
    ASSERT_TRUE(fontColor->isVisible());
    EXPECT_EQ(fontColor->menu(), fontColorMenu);
    w->GetActiveEditor()->selectAll();
    TColor picked = clNone;
    dropDown(fontColor, [&](QMenu*) {
        TDrawGrid* grid = popupMenuControlsFrm()->ColorsDrawGrid;
        ASSERT_TRUE(fontColorMenu->isAncestorOf(grid));
        picked = popupMenuControlsFrm()->CellColor(grid, 3, 2);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(3, 2).center());
    });
    EXPECT_EQ(picked, DropDownColors[19]);
    EXPECT_EQ(bars->color(NoteColor::Font), picked);
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().foreground().color(), qv::toQColor(picked));

    // The font boxes follow the caret and set the font.
    w->GetActiveEditor()->selectAll();
    auto* sizeBox = qv::test::control<QComboBox>(w, "ribbonFontSizeCombo");
    ASSERT_NE(sizeBox, nullptr);
    sizeBox->setFocus();
    sizeBox->lineEdit()->selectAll();
    QTest::keyClicks(sizeBox, "18");
    QTest::keyClick(sizeBox, Qt::Key_Return);
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().fontPointSize(), 18);
    w->GetActiveEditor()->moveCursor(QTextCursor::End);
    EXPECT_EQ(sizeBox->currentText(), "18");

    // The Font group's caption button opens the Font dialog.
    QWidget* fontGroup = w->ribbonBar()->findChild<QWidget*>("dxBarManagerFontBar");
    ASSERT_NE(fontGroup, nullptr);
    QToolButton* launcher = w->ribbonBar()->captionButton(fontGroup);
    ASSERT_NE(launcher, nullptr);
    QTest::mouseClick(launcher, Qt::LeftButton);
    EXPECT_EQ(dialogs->count(qv::DialogKind::Font), 1);

    // The Table tab: Insert Table drops the ribbon's table-size menu; Insert and Delete are sub-menus.
    QTabBar* tabs = w->ribbonBar()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QApplication::processEvents();
    ASSERT_EQ(w->ribbonBar()->currentTab(), 2);
    auto* tableButton = qv::test::control<QToolButton>(w, "ribbonTableButton");
    ASSERT_NE(tableButton, nullptr);
    EXPECT_EQ(tableButton->menu(), qv::test::control<QMenu>(w, "dxRibbonPopupMenuTable"));
    EXPECT_TRUE(tableButton->isVisible());
    EXPECT_EQ(qv::test::control<QMenu>(w, "ribbonInsertRowsColumnsMenu")->actions().size(), 2);
    EXPECT_EQ(qv::test::control<QMenu>(w, "ribbonDeleteRowsColumnsMenu")->actions().size(), 2);
    EXPECT_NE(w->findChild<QToolButton*>("ribbonCellColorButton"), nullptr);
    // The Cells group drops the editor's own Cell Borders menu.
    QMenu* borders = bars->menu(NoteBarMenu::CellBorders);
    ASSERT_NE(borders, nullptr);
    QToolButton* bordersButton = nullptr;
    for (QToolButton* b : w->ribbonBar()->findChildren<QToolButton*>())
        if (b->defaultAction() == borders->menuAction())
            bordersButton = b;
    ASSERT_NE(bordersButton, nullptr);
    EXPECT_TRUE(bordersButton->isVisible());

    // Each style gives the bar buttons and the right click their own menus.
    struct Case {
        const char* style;
        QMenu* colourMenu;
        QMenu* contextMenu;
    };
    QMenu* ribbonContext = qv::test::control<QMenu>(w, "dxRibbonPopupMenuRVF");
    const Case cases[] = {
        {"dxBarButtonMixed", fontColorMenu, ribbonContext},
        {"dxBarButtonStandard", bars->menu(NoteBarMenu::FontColor), bars->menu(NoteBarMenu::Editor)},
        {"dxBarButtonRibbon", fontColorMenu, ribbonContext},
    };
    auto* barFontColor = qv::test::control<QToolButton>(w, "dxBarButtonFontColor");
    ASSERT_NE(barFontColor, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.style);
        main->action(QString::fromLatin1(k.style))->trigger();
        QApplication::processEvents();
        EXPECT_EQ(barFontColor->menu(), k.colourMenu);
        QWidget* viewport = w->GetActiveEditor()->viewport();
        // What a right click delivers.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 10), viewport->mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(viewport, &click);
        EXPECT_TRUE(qv::test::waitFor([&] { return k.contextMenu->isVisible(); }, qv::test::kStateWaitMs));
        k.contextMenu->hide();
    }
}

// A command the report shows only in a menu (whose entry keeps its key to the open menu) and on a
// ribbon tab not in front: its key works in every style, the ribbon minimized too, and the menu
// shows it.
TEST_F(ReportStyles, AKeyWorksWhateverTheStyleHides) {
    startMain();
    QTextDocument doc;
    doc.setPlainText("First page");
    TPrintPreviewFrm1* w = qv::print::ShowReportDocument(doc);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, qv::test::kStateWaitMs));
    QAction* pageBreak = module->Action("rvActionInsertPageBreak1");
    ASSERT_NE(pageBreak, nullptr);
    const QKeySequence key(Qt::CTRL | Qt::Key_Return);
    ASSERT_EQ(pageBreak->shortcut(), key);
    QAction* entry = nullptr;
    for (QAction* a : qv::test::control<QMenu>(w, "dxBarSubItemInsertMain")->actions())
        if (a->objectName() == pageBreak->objectName())
            entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), key);

    const auto pageBreaks = [&] {
        int n = 0;
        for (QTextBlock b = w->GetActiveEditor()->document()->begin(); b.isValid(); b = b.next())
            n += b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore ? 1 : 0;
        return n;
    };
    struct Case {
        const char* style;
        bool minimized;
    };
    const Case cases[] = {
        {"dxBarButtonStandard", false},
        {"dxBarButtonMixed", false},
        {"dxBarButtonRibbon", false},
        {"dxBarButtonRibbon", true},
    };
    int breaks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + (c.minimized ? " minimized" : ""));
        main->action(QString::fromLatin1(c.style))->trigger();
        QTabBar* tabs = w->ribbonBar()->tabBar();
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
        if (c.minimized) {
            // A double click on a tab minimizes, as a user does it.
            QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
            ASSERT_FALSE(w->ribbonBar()->showTabGroups());
        }
        QApplication::setActiveWindow(w);
        w->GetActiveEditor()->setFocus();
        w->GetActiveEditor()->moveCursor(QTextCursor::End);
        QTest::keyClick(w->GetActiveEditor(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(pageBreaks(), ++breaks);
    }
}

} // namespace
