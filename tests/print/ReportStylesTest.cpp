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
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ReportStyles, TheReportFollowsTheMainWindowsStyleAndLanguage) {
    qv::test::TestEnvironment env;
    qv::test::DialogRecorder recorder;
    qv::SkinLibrary::reload();
    cxLookAndFeelController1 = TcxLookAndFeelController();
    RegisterReportPart();
    auto options = std::make_unique<TOptionsFrm>();
    auto db = std::make_unique<TDatabasesDM>();
    auto module = std::make_unique<TRichTextActionsDM>();
    auto palette = std::make_unique<TPopupMenuControlsFrm>();
    auto main = std::make_unique<TMainFrm>();
    ASSERT_TRUE(main->created()) << qPrintable(recorder.lastMessageText());
    main->show();

    QTextDocument doc;
    doc.setPlainText("Report");
    TPrintPreviewFrm1* w = qv::print::ShowReportDocument(doc);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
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
        EXPECT_EQ(w->dxRibbon1->isVisible(), c.ribbon);
        if (c.ribbon) {
            EXPECT_EQ(w->dxRibbon1->showTabGroups(), c.groups);
            EXPECT_EQ(w->dxRibbon1->colorSchemeName(), main->dxRibbon1->colorSchemeName());
        }
        EXPECT_EQ(w->dxRibbonStatusBar1->isVisible(), c.ribbon);
        EXPECT_EQ(w->dxStatusBar1->isVisible(), !c.ribbon);
    }

    // Another language while the report is open: its texts follow.
    LoadLanguageFile(env.programFolder() + "/Language/German.qvlg");
    EXPECT_EQ(w->windowTitle(), "Seitenansicht");
    EXPECT_EQ(w->dxBarManagerMainMenu->actions().first()->text().remove('&'), "Datei");
    EXPECT_EQ(w->dxRibbon1->tabCaption(0), "Allgemein");
    EXPECT_EQ(w->StateText(), "Bereit");
    CloseLanguageFile();
    qv::app::applyLanguageToForms();
    EXPECT_EQ(w->windowTitle(), "Print Preview");

    delete w;
    main.reset();
    palette.reset();
    module.reset();
    db.reset();
    options.reset();
    qv::resetPlatformTexts();
    cxLookAndFeelController1 = TcxLookAndFeelController();
}

} // namespace
