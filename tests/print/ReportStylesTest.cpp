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
#include <QTest>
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
            qv::print::reportWindow()->documentEditor->document()->setModified(false);
            delete qv::print::reportWindow();
        }
        ProgramFixture::TearDown();
    }

    // The ribbon's button for a command, on the shown tab.
    QToolButton* ribbonButton(TPrintPreviewFrm1* w, const char* command) {
        QAction* a = module->Action(QString::fromLatin1(command));
        for (QToolButton* b : w->ribbon->findChildren<QToolButton*>())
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
    QToolBar* standard = w->Bars->dxBarManagerRTFStandardBar;
    QToolBar* format = w->Bars->dxBarManagerRTFFormatBar;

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
        EXPECT_EQ(w->dxBarManagerMainMenu->isVisible(), c.menu);
        EXPECT_EQ(standard->isVisible(), c.toolbars);
        EXPECT_EQ(format->isVisible(), c.toolbars);
        EXPECT_EQ(w->ribbon->isVisible(), c.ribbon);
        if (c.ribbon) {
            EXPECT_EQ(w->ribbon->showTabGroups(), c.groups);
            EXPECT_EQ(w->ribbon->colorSchemeName(), main->ribbonBar()->colorSchemeName());
        }
        EXPECT_EQ(w->ribbonStatusBar->isVisible(), c.ribbon);
        EXPECT_EQ(w->standardStatusBar->isVisible(), !c.ribbon);
    }
    // The standard style may take native colours: the report's scheme follows those too.
    for (const bool native : {true, false}) {
        SCOPED_TRACE(native);
        lookAndFeelController().NativeStyle = native;
        main->SetWindowColor(false);
        EXPECT_EQ(w->ribbon->colorSchemeName(), main->ribbonBar()->colorSchemeName());
    }

    // Another language while the report is open: its texts follow.
    LoadLanguageFile(env->programFolder() + "/Language/German.qvlg");
    EXPECT_EQ(w->windowTitle(), "Seitenansicht");
    EXPECT_EQ(w->dxBarManagerMainMenu->actions().first()->text().remove('&'), "Datei");
    EXPECT_EQ(w->ribbon->tabCaption(0), "Allgemein");
    EXPECT_EQ(w->StateText(), "Bereit");
    CloseLanguageFile();
    qv::app::applyLanguageToForms();
    EXPECT_EQ(w->windowTitle(), "Print Preview");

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
    ASSERT_TRUE(w->ribbon->isVisible());
    ASSERT_EQ(w->ribbon->currentTab(), 0);
    QApplication::setActiveWindow(w);
    w->documentEditor->setFocus();
    w->documentEditor->selectAll();

    // A plain command: Bold from the Font group.
    QToolButton* bold = ribbonButton(w, "rvActionFontBold1");
    ASSERT_NE(bold, nullptr);
    QTest::mouseClick(bold, Qt::LeftButton);
    QTextCursor c(w->documentEditor->document());
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);

    // The ribbon's font colour: its own menu, a colour of the grid, and the Format bar's button
    // takes the same colour.
    ASSERT_NE(w->ribbonFontColorButton, nullptr);
    ASSERT_TRUE(w->ribbonFontColorButton->isVisible());
    EXPECT_EQ(w->ribbonFontColorButton->menu(), w->dxRibbonPopupMenuFontColor);
    w->documentEditor->selectAll();
    TColor picked = clNone;
    dropDown(w->ribbonFontColorButton, [&](QMenu*) {
        TDrawGrid* grid = popupMenuControlsFrm()->ColorsDrawGrid;
        ASSERT_TRUE(w->dxRibbonPopupMenuFontColor->isAncestorOf(grid));
        picked = popupMenuControlsFrm()->CellColor(grid, 3, 2);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(3, 2).center());
    });
    EXPECT_EQ(picked, DropDownColors[19]);
    EXPECT_EQ(w->Bars->buttonColor(w->Bars->dxBarButtonFontColor), picked);
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().foreground().color(), qv::toQColor(picked));

    // The font boxes follow the caret and set the font.
    w->documentEditor->selectAll();
    w->ribbonFontSizeCombo->setFocus();
    w->ribbonFontSizeCombo->lineEdit()->selectAll();
    QTest::keyClicks(w->ribbonFontSizeCombo, "18");
    QTest::keyClick(w->ribbonFontSizeCombo, Qt::Key_Return);
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().fontPointSize(), 18);
    w->documentEditor->moveCursor(QTextCursor::End);
    EXPECT_EQ(w->ribbonFontSizeCombo->currentText(), "18");

    // The Font group's caption button opens the Font dialog.
    QWidget* fontGroup = w->ribbon->findChild<QWidget*>("dxBarManagerFontBar");
    ASSERT_NE(fontGroup, nullptr);
    QToolButton* launcher = w->ribbon->captionButton(fontGroup);
    ASSERT_NE(launcher, nullptr);
    QTest::mouseClick(launcher, Qt::LeftButton);
    EXPECT_EQ(dialogs->count(qv::DialogKind::Font), 1);

    // The Table tab: Insert Table drops the ribbon's table-size menu; Insert and Delete are sub-menus.
    w->ribbon->setCurrentTab(2);
    QApplication::processEvents();
    ASSERT_NE(w->ribbonTableButton, nullptr);
    EXPECT_EQ(w->ribbonTableButton->menu(), w->dxRibbonPopupMenuTable);
    EXPECT_TRUE(w->ribbonTableButton->isVisible());
    EXPECT_EQ(w->ribbonInsertRowsColumnsMenu->actions().size(), 2);
    EXPECT_EQ(w->ribbonDeleteRowsColumnsMenu->actions().size(), 2);
    EXPECT_NE(w->ribbonCellColorButton, nullptr);

    // Each style gives the bar buttons and the right click their own menus.
    struct Case {
        const char* style;
        QMenu* colourMenu;
        QMenu* contextMenu;
    };
    const Case cases[] = {
        {"dxBarButtonMixed", w->dxRibbonPopupMenuFontColor, w->dxRibbonPopupMenuRVF},
        {"dxBarButtonStandard", w->Bars->dxBarPopupMenuFontColor, w->Bars->dxBarPopupMenuRVF},
        {"dxBarButtonRibbon", w->dxRibbonPopupMenuFontColor, w->dxRibbonPopupMenuRVF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.style);
        main->action(QString::fromLatin1(k.style))->trigger();
        QApplication::processEvents();
        EXPECT_EQ(w->Bars->dxBarButtonFontColor->menu(), k.colourMenu);
        QWidget* viewport = w->documentEditor->viewport();
        // What a right click delivers.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 10), viewport->mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(viewport, &click);
        EXPECT_TRUE(qv::test::waitFor([&] { return k.contextMenu->isVisible(); }, qv::test::kStateWaitMs));
        k.contextMenu->hide();
    }
}

} // namespace
