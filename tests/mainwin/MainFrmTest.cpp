/*
 * Drives the main window inside the test process, mostly by triggering its actions or calling its
 * click handlers and then reading widgets, globals and the registry back. A typical test seeds
 * values under the MainForm key, calls startMain, acts, and resets main so that the window saves
 * its settings for a registry read or a second start to check. startMain(false) leaves the window
 * hidden, for tests that need its state but no layout. Modal dialogs are answered by handlers
 * queued on a DialogRecorder before the command that opens them. Layout and queued work settle
 * only in the event loop, so many checks come after processEvents or a bounded wait.
 */
#include "app/CalendarState.h"
#include "app/ColorScheme.h"
#include "app/ColorSchemeFrm.h"
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "app/WinMain.h"
#include "editor/EntryEditors.h"
#include "info/InfoPart.h"
#include "mainwin/CommandReport.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GoToDateFrm.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/core/ProgramFolder.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "platform/ui/BarCustomizeDialog.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skins.h"
#include "store/DatabasesDM.h"
#include "Controls.h"
#include "DateSerials.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace {

// Both sides of the settings tests use this key: write() seeds it before a start, and readInt()
// and readText() look at what the window stored there.
const QString kMainForm = QStringLiteral("\\Software\\Velmora\\Quorvel\\MainForm");

// One entry today at nine, written straight into the program's calendar file.
QString writeTodayEntry() {
    // The path is also the return value, because the startup tests must hand the same file to
    // StartStartupLoad.
    const QString path = qv::programPath(QStringLiteral("calendar.qvd"));
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Exclusive);
    // The query is declared after its connection and is therefore destroyed before it when the
    // function returns. The two question marks are filled by position, counted from 1.
    qv::db::Query add(c, QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date, All_Day, Repeat, "
                                        "HasException) VALUES ('Today', ?, ?, 'N', '0', 'N')"));
    // Times are serial day numbers in which a whole day is 1.0. An hour is thus 1.0 / 24, and the
    // entry that begins at nine ends at ten.
    const double nine = qv::test::at(QDate::currentDate(), 9);
    add.bindDouble(1, nine);
    add.bindDouble(2, nine + 1.0 / 24);
    add.exec();
    return path;
}

// Adds registry and option helpers to the program fixture. The fixture's main, db, options and env
// are used directly by the tests, which reset main or db themselves when the order of teardown
// matters.
class MainFrmTest : public qv::test::ProgramFixture {
protected:
    // Call this before startMain, which reads the values while it builds the window. A failed
    // assertion here leaves this helper but not the test that called it.
    void write(const QString& name, int value) {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(kMainForm, true));
        reg.writeInteger(name, value);
    }
    // An empty result means that the key is absent or that the value is missing or of another
    // type. A stored 0 is a filled optional and counts as true, so EXPECT_FALSE(readInt(...))
    // checks that nothing was written, not that the number is zero.
    std::optional<int> readInt(const QString& name) {
        qv::Registry reg;
        if (!reg.openKey(kMainForm, false) || reg.getDataType(name) != qv::RegDataType::Integer)
            return std::nullopt;
        return reg.readInteger(name);
    }
    // As with readInt, absence is kept apart from content: a stored empty text would still give a
    // filled optional.
    std::optional<QString> readText(const QString& name) {
        qv::Registry reg;
        if (!reg.openKey(kMainForm, false) || reg.getDataType(name) != qv::RegDataType::String)
            return std::nullopt;
        return reg.readString(name);
    }
    // An option as Options OK leaves it: the program acts on applied options only.
    static void setOption(qv::settings::Key key, bool on) {
        qv::settings::instance().setValue(key, on);
        SaveAllOptions();
    }
    // The folder is made first because QPixmap::save does not create one. Nothing here reads the
    // pictures back; they are for looking at.
    static void screenshot(QWidget* w, const QString& name) {
        QDir().mkpath(QStringLiteral(QV_TEST_OUTPUT));
        w->grab().save(QStringLiteral(QV_TEST_OUTPUT "/") + name + QStringLiteral(".png"));
    }
};

// One interface style: the action that selects it, the number saved under "Interface", and what
// must then be visible or enabled.
struct StyleCase {
    const char* button;
    int stored;
    // toolbars stands for the Standard and Records bars together, and groups for the commands
    // shown below the ribbon tabs. minimizeEnabled is compared only where ribbon is true, so its
    // value in the Standard row has no effect.
    bool menu, toolbars, ribbon, groups, status, minimizeEnabled;
};

class MainFrmStyleTest : public MainFrmTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(MainFrmStyleTest, EachStyleBuildsItsBars) {
    const StyleCase& c = GetParam();
    TMainFrm& m = startMain();
    m.action(QLatin1String(c.button))->trigger();
    // Showing and hiding bars changes the layout, so pending events are handled before visibility
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(m.dxBarManagerMainMMenu->isVisible(), c.menu);
    EXPECT_EQ(m.dxBarManagerMainBarStandard->isVisible(), c.toolbars);
    EXPECT_EQ(m.dxBarManagerMainBarRecords->isVisible(), c.toolbars);
    EXPECT_EQ(m.ribbonBar()->isVisible(), c.ribbon);
    EXPECT_EQ(m.ribbonBar()->showTabGroups(), c.groups);
    EXPECT_EQ(m.ribbonStatusBar->isVisible(), c.status);
    if (c.ribbon) {
        EXPECT_EQ(m.action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->isEnabled(), c.minimizeEnabled);
    }
    EXPECT_EQ(m.isStandardStyle(), c.stored == 0);
    // The tray menu follows the style as well: stored value 0 uses the bar manager's popup menu, 1
    // and 2 use the ribbon's.
    EXPECT_EQ(m.currentTrayMenu(), c.stored == 0 ? m.dxBarPopupMenuTray : m.dxRibbonPopupMenuTray);
    // Exactly one small style button is down, and its large twin with it.
    int down = 0;
    for (const char* s : {"Standard", "Ribbon", "Mixed"}) {
        const bool small = m.action(QStringLiteral("dxBarButton") + QLatin1String(s))->isChecked();
        // A checked button adds 1 and an unchecked one 0. With Mixed chosen the sum runs 0 + 0 +
        // 1, and any second button left down would make it 2.
        down += small;
        EXPECT_EQ(m.action(QStringLiteral("dxBarLargeButton") + QLatin1String(s))->isChecked(), small);
    }
    EXPECT_EQ(down, 1);
    // Shown once, so the change is saved at once.
    EXPECT_EQ(readInt(QStringLiteral("Interface")), c.stored);
    screenshot(&m, QStringLiteral("mainwindow-") + QString::number(c.stored));
    // The controller only holds the choice; SetWindowColor then brings it to the window, so the
    // second picture shows the same style in native colours.
    lookAndFeelController().NativeStyle = true;
    m.SetWindowColor(false);
    screenshot(&m, QStringLiteral("mainwindow-native-") + QString::number(c.stored));
}

// Mixed is chosen through its large button and the other two through their small ones, so both
// kinds of button are exercised. Reading the Mixed row: no menu, toolbars, ribbon without groups,
// status bar, and the minimize command disabled.
INSTANTIATE_TEST_SUITE_P(Styles, MainFrmStyleTest,
                         ::testing::Values(StyleCase{"dxBarButtonStandard", 0, true, true, false, false, false, false},
                                           StyleCase{"dxBarButtonRibbon", 1, false, false, true, true, true, true},
                                           StyleCase{"dxBarLargeButtonMixed", 2, false, true, true, false, true,
                                                     false}));

TEST_F(MainFrmTest, RibbonStylesUnderNativeColoursTakeOffice2007Blue) {
    // The value must be there before the window is built, since the start takes the native setting
    // from it.
    write(QStringLiteral("NativeColors"), 1);
    TMainFrm& m = startMain(false);
    EXPECT_TRUE(lookAndFeelController().NativeStyle);
    // The Standard style accepts native colours, so switching to it must leave them on.
    m.action(QStringLiteral("dxBarButtonStandard"))->trigger();
    EXPECT_TRUE(lookAndFeelController().NativeStyle);
    for (const char* style : {"dxBarButtonRibbon", "dxBarButtonMixed"}) {
        // The switch to a ribbon style replaces both settings. They are set again in each round,
        // or the Mixed round would begin with Office2007Blue already in place and show nothing.
        lookAndFeelController().NativeStyle = true;
        lookAndFeelController().SkinName = QStringLiteral("Coffee");
        m.action(QLatin1String(style))->trigger();
        EXPECT_FALSE(lookAndFeelController().NativeStyle) << style;
        EXPECT_EQ(lookAndFeelController().SkinName, QStringLiteral("Office2007Blue")) << style;
        EXPECT_EQ(m.ribbonBar()->colorSchemeName(), QStringLiteral("Office2007Blue"));
    }
    // The palette follows the new skin.
    EXPECT_EQ(colorPalette().ContentColor,
              *qv::SkinLibrary::find(QStringLiteral("Office2007Blue"))->color(QStringLiteral("ContentColor")));
}

TEST_F(MainFrmTest, ColorSchemeCancelRestoresAndWritesNothingOkWritesBoth) {
    TMainFrm& m = startMain(false);
    // The skin in use when nothing is stored. The Cancel half depends on starting from it, because
    // it is also the value that must come back.
    ASSERT_EQ(lookAndFeelController().SkinName, QStringLiteral("iMaginary"));
    const TColor before = colorPalette().ContentColor;
    // A QPointer becomes null when its object is destroyed, which lets the test see the dialog go
    // without touching a dangling pointer.
    QPointer<TColorSchemeFrm> first;
    {
        auto* dlg = new TColorSchemeFrm(&m);
        first = dlg;
        // findText gives -1 for a missing entry, so this says that the list offers no UserSkin.
        EXPECT_FALSE(qv::test::control<QComboBox>(dlg, "skinCombo")->findText(QStringLiteral("UserSkin")) >= 0);
        EXPECT_EQ(qv::test::control<QComboBox>(dlg, "skinCombo")->currentText(), QStringLiteral("iMaginary"));
        EXPECT_TRUE(qv::test::control<QRadioButton>(dlg, "nativeColorsRadio")
                        ->isEnabled()); // Standard style: native colours allowed
        dlg->show();
        qv::test::control<QComboBox>(dlg, "skinCombo")->setCurrentText(QStringLiteral("Coffee"));
        EXPECT_EQ(lookAndFeelController().SkinName, QStringLiteral("Coffee")); // live preview
        EXPECT_NE(colorPalette().ContentColor, before);
        qv::test::control<QRadioButton>(dlg, "nativeColorsRadio")->click();
        // Skin and native colours have both been changed by now, and already act on the running
        // program. Cancel therefore has two settings to take back, and the palette with them.
        EXPECT_TRUE(lookAndFeelController().NativeStyle);
        dlg->cxButton2Click();
    }
    // Cancel releases the dialog.
    EXPECT_TRUE(qv::test::waitFor([&] { return first.isNull(); }));
    EXPECT_FALSE(lookAndFeelController().NativeStyle);
    EXPECT_EQ(lookAndFeelController().SkinName, QStringLiteral("iMaginary"));
    EXPECT_EQ(colorPalette().ContentColor, before);
    // The values must be absent, not merely equal to the defaults: the preview worked on the
    // controller alone and Cancel stored nothing.
    EXPECT_FALSE(readText(QStringLiteral("InterfaceColor")));
    EXPECT_FALSE(readInt(QStringLiteral("NativeColors")));

    auto* dlg = new TColorSchemeFrm(&m);
    dlg->show();
    qv::test::control<QComboBox>(dlg, "skinCombo")->setCurrentText(QStringLiteral("Foggy"));
    dlg->cxButton1Click();
    QCoreApplication::processEvents();
    // OK stores both settings although only the skin was picked, so NativeColors is present with
    // the value 0.
    EXPECT_EQ(readText(QStringLiteral("InterfaceColor")), QStringLiteral("Foggy"));
    EXPECT_EQ(readInt(QStringLiteral("NativeColors")), 0);

    // Under the ribbon styles native colours cannot be chosen.
    m.action(QStringLiteral("dxBarButtonRibbon"))->trigger();
    // The dialog takes the style into account while it is constructed, so it need not be shown for
    // this check.
    auto* again = new TColorSchemeFrm(&m);
    EXPECT_FALSE(qv::test::control<QRadioButton>(again, "nativeColorsRadio")->isEnabled());
    again->cxButton2Click();
}

TEST_F(MainFrmTest, StoredBoundsOutsideTheScreenAreCentred) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    struct Case {
        int left, top;
        bool used;
    };
    // Left -5 begins off the screen; left at the screen width less 100 leaves room for 100 of the
    // 640 pixels; 20, 30 is taken as it stands on a screen that holds 640 by 450 there.
    const Case cases[] = {{-5, 10, false}, {screen.width() - 100, 10, false}, {20, 30, true}};
    for (const Case& c : cases) {
        write(QStringLiteral("Left"), c.left);
        write(QStringLiteral("Top"), c.top);
        write(QStringLiteral("Width"), 640);
        write(QStringLiteral("Height"), 450);
        TMainFrm& m = startMain();
        if (c.used) {
            EXPECT_EQ(m.geometry(), QRect(20, 30, 640, 450));
        } else {
            // Centring works on the size the window really has. If it is 640 wide on a screen 1000
            // wide, it lands at (1000 - 640) / 2 = 180.
            EXPECT_EQ(m.pos(), QPoint((screen.width() - m.width()) / 2, (screen.height() - m.height()) / 2)) << c.left;
        }
        // The window saves its own bounds as it goes, so it has to go before the next round writes
        // its values.
        main.reset();
    }
}

// Bounds too large for the screen, or reaching past its edges, must end inside the available area,
// which leaves out space such as a taskbar. The frame counts too, not just the client area.
TEST_F(MainFrmTest, StoredBoundsLargerThanTheScreenGiveWayToIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QRect stored;
        bool maximized;
    };
    // The first and third cases start at a valid corner but are 900 by 500 larger than the area.
    // The second has an ordinary size, with its corner only 150 pixels from the right and bottom
    // edges.
    const Case cases[] = {
        {"saved on a larger screen", {10, 20, area.width() + 900, area.height() + 500}, false},
        {"reaching past the right and bottom", {area.width() - 150, area.height() - 150, 640, 450}, false},
        {"restored bounds of a maximized window", {10, 20, area.width() + 900, area.height() + 500}, true},
    };
    for (const Case& c : cases) {
        write(QStringLiteral("Left"), c.stored.left());
        write(QStringLiteral("Top"), c.stored.top());
        write(QStringLiteral("Width"), c.stored.width());
        write(QStringLiteral("Height"), c.stored.height());
        write(QStringLiteral("Maximized"), c.maximized ? 1 : 0);
        TMainFrm& m = startMain();
        // A maximized window fills the screen whatever was stored, so there the bounds it would
        // return to are checked instead.
        EXPECT_TRUE(area.contains(c.maximized ? m.normalGeometry() : m.frameGeometry())) << c.what;
        EXPECT_EQ(m.isMaximized(), c.maximized) << c.what;
        main.reset();
    }
}

TEST_F(MainFrmTest, MainAreaKeeps300AndThePanelOneMonth) {
    TMainFrm& m = startMain();
    m.resize(900, 560);
    QCoreApplication::processEvents();
    // The splitter's whole width is shared out anew by each setSizes call. Asking for 50 on one
    // side and the rest on the other tries to push the main area below its minimum.
    const int site = m.dockSplitter->width();
    m.dockSplitter->setSizes({site - 50, 50});
    QCoreApplication::processEvents();
    // The main area stops at 300 exactly although 50 was asked for, and what remains of the 900
    // pixel window still gives the panel at least as much.
    EXPECT_EQ(m.mainAreaWidth(), 300);
    EXPECT_GE(m.navigationPanelWidth(), 300);

    // The panel's lower limit depends on the font, as it is one month of the navigator plus 6
    // pixels. It holds against dragging the splitter, tried here with 10, and against the setter,
    // tried with 5.
    const int month = m.navigator()->monthSize().width();
    m.dockSplitter->setSizes({10, site - 10});
    QCoreApplication::processEvents();
    EXPECT_GE(m.navigationPanelWidth(), month + 6);
    m.setNavigationPanelWidth(5);
    QCoreApplication::processEvents();
    EXPECT_GE(m.navigationPanelWidth(), month + 6);

    // Sides and auto-hide, saved and restored.
    m.dxBarButtonRightAlignClick();
    EXPECT_TRUE(m.navigationPanelAtRight());
    // Index 1 is the right-hand place in the splitter. The second click must leave the panel there
    // instead of swapping it back.
    EXPECT_EQ(m.dockSplitter->indexOf(m.navigationPanel), 1);
    m.dxBarButtonRightAlignClick(); // already there
    EXPECT_EQ(m.dockSplitter->indexOf(m.navigationPanel), 1);
    m.dxBarButtonFloatingPanelClick();
    EXPECT_TRUE(m.navigationPanelAutoHide());
    EXPECT_TRUE(m.action(QStringLiteral("dxBarButtonFloatingPanel"))->isChecked());
    // Destroying the window writes BarAlign and AutoHideBar, and the next start reads them.
    main.reset();
    EXPECT_EQ(readInt(QStringLiteral("BarAlign")), 1);
    EXPECT_EQ(readInt(QStringLiteral("AutoHideBar")), 1);
    TMainFrm& again = startMain();
    EXPECT_TRUE(again.navigationPanelAtRight());
    EXPECT_TRUE(again.navigationPanelAutoHide());
}

// The panel's pin, which the window draws, is heard as a push button named as the Floating Panel
// command it stands for; its press action lets the panel slide in and out, as a click does.
TEST_F(MainFrmTest, ThePinIsAButtonAScreenReaderPresses) {
    // Qt owns the interface it returns, so the test must not delete it.
    TMainFrm& m = startMain();
    QAccessibleInterface* pin = QAccessible::queryAccessibleInterface(m.MyDrawPanelButton);
    ASSERT_TRUE(pin && pin->actionInterface());
    EXPECT_EQ(pin->role(), QAccessible::Button);
    EXPECT_EQ(pin->text(QAccessible::Name), QStringLiteral("Floating Panel"));
    ASSERT_FALSE(m.navigationPanelAutoHide());
    pin->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press may take effect after doAction has returned, so the change is waited for instead
    // of being read at once.
    EXPECT_TRUE(qv::test::waitFor([&] { return m.navigationPanelAutoHide(); }, qv::test::kStateWaitMs));
}

TEST_F(MainFrmTest, NewFontsWidenOnlyANavigatorTooNarrowForAMonth) {
    TMainFrm& m = startMain();
    m.resize(1400, 600);
    // The grid keeps this font in all calls, so a change of width can come only from the
    // navigator's font.
    const QFont records = m.gridView()->font();
    m.ApplyGridFonts(QFont(QStringLiteral("DejaVu Sans"), 8), records, 0, 0, false);
    QCoreApplication::processEvents();
    // The panel gets 150 pixels more than a month needs at 8 points. That is room enough for a
    // month at 9 points and too little for one at 24.
    m.setNavigationPanelWidth(m.navigator()->monthSize().width() + 150);
    QCoreApplication::processEvents();

    struct Case {
        int points;
        bool grows;
    };
    for (const Case c : {Case{9, false}, Case{24, true}}) {
        // Both widths are taken before the font changes, because the expected growth is counted
        // from them.
        const int panel = m.navigationPanelWidth(), navigator = m.navigator()->width();
        m.ApplyGridFonts(QFont(QStringLiteral("DejaVu Sans"), c.points), records, 0, 0, true);
        const int month = m.navigator()->monthSize().width();
        QCoreApplication::processEvents();
        // Checks the premise of the case on the fonts of this machine: the larger font must really
        // need more than the navigator has, and the smaller one must not.
        ASSERT_EQ(month > navigator, c.grows) << c.points;
        // The panel grows by exactly what the month lacks. With a panel of 400, a navigator of 380
        // and a month of 500, it becomes 400 + 500 - 380 = 520.
        EXPECT_EQ(m.navigationPanelWidth(), c.grows ? panel + month - navigator : panel) << c.points;
    }
}

TEST_F(MainFrmTest, InterfaceStateSurvivesARestart) {
    {
        TMainFrm& m = startMain();
        m.action(QStringLiteral("dxBarButtonRibbon"))->trigger();
        m.dxBarLargeButtonMinimizedRibbonClick();
        m.dxBarButtonBelowRibbonClick();
        m.PaintBox2Click(); // collapse the date box
        EXPECT_TRUE(m.dateBoxCollapsed());
        main.reset(); // the window saves its settings as it goes
    }
    EXPECT_EQ(readInt(QStringLiteral("MinimizedRibbon")), 1);
    EXPECT_EQ(readInt(QStringLiteral("QATAbove")), 0);
    EXPECT_EQ(readInt(QStringLiteral("CalendarDateVisible")), 0);
    // The state is restored while the window is built, so the second window can stay hidden.
    TMainFrm& m = startMain(false);
    EXPECT_EQ(m.style(), TMainFrm::RibbonStyle);
    EXPECT_FALSE(m.ribbonBar()->showTabGroups());
    EXPECT_FALSE(m.ribbonBar()->qatAbove());
    EXPECT_TRUE(m.action(QStringLiteral("dxBarButtonBelowRibbon"))->isChecked());
    EXPECT_TRUE(m.dateBoxCollapsed());
    // One more click opens the date box again, which shows that the restored state is the one the
    // click switches, not just a look.
    m.PaintBox2Click();
    EXPECT_FALSE(m.dateBoxCollapsed());
}

// A window that was never shown has no bounds chosen by the user, so saving must leave the stored
// ones alone. Both the explicit save and the one on destruction are tried.
TEST_F(MainFrmTest, ANeverShownWindowKeepsTheStoredBounds) {
    write(QStringLiteral("Left"), 33);
    write(QStringLiteral("Width"), 700);
    startMain(false);
    main->SaveWindowSettings();
    main.reset();
    EXPECT_EQ(readInt(QStringLiteral("Left")), 33);
    EXPECT_EQ(readInt(QStringLiteral("Width")), 700);
}

// The offscreen platform has no tray: each way to the tray goes to the taskbar, and the user is told
// once. (With a tray, TrayTest covers the hiding.)
TEST_F(MainFrmTest, WithoutATrayTheWindowMinimizesToTheTaskbarInstead) {
    // The whole test rests on this. With a tray present the window would be hidden, and the checks
    // for a minimized window would not apply.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    qv::test::DialogRecorder recorder;
    TMainFrm& m = startMain();
    // With the option off, the Hide command must still try the tray; the option governs closing,
    // which comes next.
    setOption(qv::settings::Key::MinimizeToTray, false);
    m.dxBarButtonHideClick();
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(m.isMinimized());
    ASSERT_TRUE(qv::test::waitFor([&] { return recorder.count() == 1; }, qv::test::kStateWaitMs));
    EXPECT_TRUE(recorder.lastMessageText().contains(QStringLiteral("no system tray")))
        << qPrintable(recorder.lastMessageText());
    // On the taskbar it keeps its name for a screen reader.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&m)->text(QAccessible::Name), QStringLiteral("Quorvel"));

    // The window is brought back before each new way of sending it off, or isMinimized would
    // merely repeat the last result.
    m.showNormal();
    setOption(qv::settings::Key::MinimizeToTray, true);
    // With MinimizeToTray on, closing puts the window away and the program runs on, hence the
    // check that it has not ended.
    m.close();
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(m.isMinimized());
    EXPECT_FALSE(ApplicationTerminated());

    m.showNormal();
    setOption(qv::settings::Key::MinimizeToTray2, true);
    m.showMinimized();
    // The tray step is queued; the Options dialog that follows it proves it has run.
    QTimer::singleShot(0, &m, [&m] { m.dxBarButtonOptions(); });
    // Two records in all: the message about the missing tray and the Options dialog. A repeated
    // message would raise the count of message boxes checked below.
    ASSERT_TRUE(qv::test::waitFor([&] { return recorder.count() == 2; }, qv::test::kStateWaitMs));
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(m.isMinimized());
    // Said once: the second record is the Options dialog.
    EXPECT_EQ(recorder.count(qv::DialogKind::MessageBox), 1);
}

TEST_F(MainFrmTest, EmptyGridShowsDottedRulesUntilTheRowsFillIt) {
    TMainFrm& m = startMain();
    // A fixed size makes the size of the picture and the number of rows that fill it predictable.
    m.gridView()->setFixedSize(400, 200);
    QCoreApplication::processEvents();
    m.PaintGridBackground();
    const QImage bg = m.FGridBackground;
    ASSERT_EQ(bg.size(), QSize(400, 200));
    // The rules begin below the header, the new-item row and its separator. Were these 20, 18 and
    // 6 pixels high, y0 would be 20 - 1 + 18 + 6 = 43.
    const int y0 = TGridView::kHeaderHeight - 1 + TGridView::kDataRowHeight + TGridView::kNewItemRowSeparator;
    const QColor dot(0xA0, 0xA0, 0xA0);
    // The vertical rule takes the last pixel of column 0. It is dotted, with colour at y0 and y0 +
    // 2 and white at y0 + 1; two pixels above y0 it has not begun. The horizontal rule one row
    // further down has its dots at even x in the same way.
    const int firstRule = m.gridView()->columnWidth(0) - 1;
    EXPECT_EQ(bg.pixelColor(firstRule, y0), dot);
    EXPECT_EQ(bg.pixelColor(firstRule, y0 + 1), QColor(Qt::white));
    EXPECT_EQ(bg.pixelColor(firstRule, y0 + 2), dot);
    EXPECT_EQ(bg.pixelColor(firstRule, y0 - 2), QColor(Qt::white));
    EXPECT_EQ(bg.pixelColor(0, y0 + TGridView::kDataRowHeight), dot);
    EXPECT_EQ(bg.pixelColor(1, y0 + TGridView::kDataRowHeight), QColor(Qt::white));

    // A hidden column draws no rule; the next rule moves left.
    m.gridView()->setColumnHidden(1, true);
    // The picture is read without another call to PaintGridBackground, so hiding a column must
    // itself have drawn it anew.
    const QImage hidden = m.FGridBackground;
    // With column 1 hidden, column 2 follows column 0 directly, and its right edge lies its own
    // width beyond the first rule.
    const int second = firstRule + m.gridView()->columnWidth(2);
    EXPECT_EQ(hidden.pixelColor(second, y0), dot);

    // Rows that reach the bottom take the picture away.
    TEntriesModel* model = m.gridView()->model();
    // Two rows leave part of the 200 pixel grid empty and the picture stays. Ten more cover it,
    // and the picture is dropped from the window and the grid alike; removing all twelve brings it
    // back.
    model->insertRows(0, 2);
    EXPECT_FALSE(m.FGridBackground.isNull());
    model->insertRows(0, 10);
    EXPECT_TRUE(m.FGridBackground.isNull());
    EXPECT_TRUE(m.gridView()->backgroundPicture().isNull());
    model->removeRows(0, 12);
    EXPECT_FALSE(m.FGridBackground.isNull());
}

// A calendar read while the start builds the windows: a hidden window fills its grid once the
// first events are handled, a window that shows fills it as it shows.
TEST_F(MainFrmTest, AGridReadAtStartFillsAfterTheFirstEventsOrAsItShows) {
    const QString path = writeTodayEntry();
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        // The order counts: the old window goes first, then the database object, and a new one is
        // made before the load starts. The load must be running before startMain, so that the
        // window is built while the calendar is being read.
        main.reset();
        db.reset(); // lets go of the file, which the read opens exclusively
        db = std::make_unique<TDatabasesDM>();
        StartStartupLoad(path);
        TMainFrm& m = startMain(false);
        if (shown) {
            m.show();
        } else {
            // No event has been handled since the window was built, so the row cannot be in the
            // grid yet.
            EXPECT_EQ(m.gridView()->model()->rowCount(), 0);
        }
        // The rest of the calendar loads behind: wait for it, however busy the machine.
        qv::test::waitFor([&] { return m.gridView()->model()->rowCount() == 1; }, qv::test::kStateWaitMs);
        // The wait above does not report a timeout; this check does, with the count it found, and
        // it stops the test before row(0) is read from an empty model.
        ASSERT_EQ(m.gridView()->model()->rowCount(), 1); // the same row either way
        EXPECT_EQ(m.gridView()->model()->row(0).title, QStringLiteral("Today"));
        // The load is ended within the round, before the next one drops the database object it
        // works with.
        EndStartupLoad();
    }
}

// A window shown while the rest of the calendar is still read shows and answers at once; its grid
// fills once the rest is there.
TEST_F(MainFrmTest, AWindowShownWhileTheRestIsReadAnswersAndFillsAfterwards) {
    const QString path = writeTodayEntry();
    main.reset();
    db.reset(); // lets go of the file, which the read opens exclusively
    db = std::make_unique<TDatabasesDM>();
    // The test decides through this promise when the rest of the calendar may be read, so the
    // window can be examined for as long as needed with the load still pending.
    std::promise<void> rest;
    // A plain future can only be moved, while the callback below captures a copy; a shared future
    // allows that and may be waited on through a const capture.
    std::shared_future<void> restGiven = rest.get_future().share();
    // The bound only keeps a window that waits for the rest from hanging the suite.
    StartStartupLoad(path, [restGiven] { restGiven.wait_for(std::chrono::minutes(5)); });
    bool given = false;
    // A failed ASSERT leaves the test early, perhaps with the loader still waiting. The guard then
    // releases it before ending the load. It is declared after the promise and the flag, and so
    // runs while both still exist.
    const auto giveRest = qScopeGuard([&] {
        // Setting a promise twice throws std::future_error, so the guard sets the value only if
        // the test has not got that far.
        if (!given)
            rest.set_value();
        EndStartupLoad();
    });
    TMainFrm& m = startMain(false);
    ASSERT_TRUE(EntriesLoadPending());
    m.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(EntriesLoadPending()) << "showing the window waited for the whole calendar";
    // An empty grid in a visible window is the expected state here, since its row belongs to the
    // part that is held back.
    EXPECT_EQ(m.gridView()->model()->rowCount(), 0);
    // It answers: the grid's own command runs.
    QTest::keyClick(m.gridView(), Qt::Key_Down);
    EXPECT_TRUE(EntriesLoadPending());

    // The flag is raised before the value is set, so the guard cannot set it again whatever
    // happens from here on.
    given = true;
    rest.set_value();
    qv::test::waitFor([&] { return m.gridView()->model()->rowCount() == 1; }, qv::test::kStateWaitMs);
    ASSERT_EQ(m.gridView()->model()->rowCount(), 1);
    EXPECT_EQ(m.gridView()->model()->row(0).title, QStringLiteral("Today"));
}

TEST_F(MainFrmTest, LoadingTheGridLayoutSelectsAndFocusesTheFirstRow) {
    TMainFrm& m = startMain();
    m.gridView()->model()->insertRows(0, 3);
    // The current cell is put in the last row first. Without this the grid might stand on row 0
    // already and the check would show nothing.
    m.gridView()->setCurrentIndex(m.gridView()->model()->index(2, 1));
    m.LoadGridLayout();
    EXPECT_EQ(m.gridView()->currentIndex().row(), 0);
    const QModelIndexList rows = m.gridView()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().row(), 0);
}

// The visible columns' widths add up to the grid's inner width.
static int usedWidth(const TGridView* g) {
    // Hidden columns are passed over, as they take no space in the grid.
    int w = 0;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!g->isColumnHidden(c))
            w += g->columnWidth(c);
    return w;
}

TEST_F(MainFrmTest, ColumnsFillTheGridAndAMaximizeFitsThemOnceLater) {
    TMainFrm& m = startMain();
    TGridView* g = m.gridView();
    EXPECT_EQ(usedWidth(g), g->viewport()->width());
    m.resize(m.width() + 120, m.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(usedWidth(g), g->viewport()->width()) << "a plain resize fits at once";

    // Too narrow for Title: it keeps its minimum and Start takes what is left.
    g->setColumnWidth(TEntriesModel::End, g->viewport()->width());
    // The spy may be made after the column was widened, because a timer fires only in the event
    // loop, which has not run in between.
    QSignalSpy columnFit(m.ColumnTimer, &QTimer::timeout);
    ASSERT_TRUE(columnFit.wait(qv::test::kStateWaitMs)) << "End is last of the sizable columns: the fitting follows";
    // End now takes the whole inner width. Title falls back to its minimum of 30, and Start may
    // not go below 30 either.
    EXPECT_EQ(g->columnWidth(TEntriesModel::Title), 30);
    EXPECT_GE(g->columnWidth(TEntriesModel::Begin), 30);

    // Maximized, the grid growing: nothing until the grid timer, then one fitting.
    m.showMaximized();
    // isMaximized() is true at once; the maximized geometry arrives later, as an event.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The timer must also be at rest, so that the fitting caused by maximizing is over and
            // is not counted with the one provoked below.
            return m.isMaximized() && m.frameGeometry() == m.screen()->availableGeometry() && !m.GridTimer->isActive();
        },
        qv::test::kStateWaitMs));
    QSignalSpy gridFit(m.GridTimer, &QTimer::timeout);
    g->resize(g->width() + 50, g->height());
    ASSERT_TRUE(m.GridTimer->isActive());
    // The grid is wider now but its columns are not, which shows that the fitting was put off.
    EXPECT_NE(usedWidth(g), g->viewport()->width());
    ASSERT_TRUE(gridFit.wait(qv::test::kStateWaitMs));
    EXPECT_EQ(usedWidth(g), g->viewport()->width());
    EXPECT_FALSE(m.GridTimer->isActive());
    // The spy has counted since before the resize, so one timeout means one fitting for this
    // growth.
    EXPECT_EQ(gridFit.size(), 1);

    // Widening Title narrows Start, the sizable column after it.
    g->setColumnWidth(TEntriesModel::Begin, 110);
    // The width is read back, since a fitting may have changed the 110 asked for. What Start loses
    // below is counted from this value.
    const int start = g->columnWidth(TEntriesModel::Begin);
    g->setColumnWidth(TEntriesModel::Title, g->columnWidth(TEntriesModel::Title) + 10);
    EXPECT_EQ(g->columnWidth(TEntriesModel::Begin), start - 10);
    // Start gave up its 10 pixels within setColumnWidth itself, so no later fitting is waiting.
    EXPECT_FALSE(m.ColumnTimer->isActive());
}

TEST_F(MainFrmTest, GoToDateMovesTheNavigatorOrOnlyTheDesktopMonth) {
    TMainFrm& m = startMain();
    qv::test::DialogRecorder recorder;
    // The handler runs while the command has its dialog open. It sets the date and presses OK
    // through the dialog's own method, so the dialog does its normal work before the answer is
    // returned.
    recorder.answerNext([](const qv::DialogRequest& r) {
        auto* dlg = qobject_cast<TGoToDateFrm*>(r.dialog);
        EXPECT_EQ(dlg->FMode, 0);
        dlg->setDate(QDate(2025, 2, 14));
        dlg->cxButton1Click();
        return qv::DialogAnswer::code(QDialog::Accepted);
    });
    m.action(QStringLiteral("dxBarButtonGoToDate"))->trigger();
    EXPECT_EQ(m.navigator()->date(), QDate(2025, 2, 14));
    // The flag that marks an open modal dialog must be down again after the command.
    EXPECT_FALSE(ModalDialogActive);

    recorder.answerNext([](const qv::DialogRequest& r) {
        auto* dlg = qobject_cast<TGoToDateFrm*>(r.dialog);
        // The tray command opens the same dialog in mode 1. There it starts from today and moves
        // the month shown on the desktop, held in ShownYear and ShownMonth, but not the navigator,
        // which mode 0 moves.
        EXPECT_EQ(dlg->FMode, 1);
        EXPECT_EQ(dlg->date(), QDate::currentDate());
        dlg->setDate(QDate(2024, 11, 3));
        dlg->cxButton1Click();
        return qv::DialogAnswer::code(QDialog::Accepted);
    });
    m.dxBarButtonGoToDateTrayClick();
    EXPECT_EQ(ShownYear, 2024);
    EXPECT_EQ(ShownMonth, 11);
    EXPECT_EQ(m.navigator()->date(), QDate(2025, 2, 14)); // the navigator stays
}

// Go To Date takes the whole date typed over its field; a text that names no date goes nowhere, says
// so and keeps the field's date.
TEST_F(MainFrmTest, GoToDateTakesTheWholeTypedDate) {
    TMainFrm& m = startMain();
    m.navigator()->setDate(QDate(2025, 2, 14));
    qv::test::DialogRecorder recorder;
    recorder.answerNext([&](const qv::DialogRequest& r) {
        auto* dlg = qobject_cast<TGoToDateFrm*>(r.dialog);
        // Real typing is tested here, so the dialog has to be on show and active; otherwise the
        // keys and the click would not be handled as a user's are.
        dlg->show();
        QApplication::setActiveWindow(dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg, qv::test::kStateWaitMs));
        auto* field = qv::test::control<QDateTimeEdit>(dlg, "dateEdit");
        auto* ok = qv::test::control<QPushButton>(dlg, "okButton");
        auto typeAndClickOk = [&](const char* text) {
            field->setFocus();
            // Selecting all first makes the typed text replace the whole date. Without it the text
            // would go into one section of the field.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QString::fromLatin1(text));
            QTest::mouseClick(ok, Qt::LeftButton);
        };
        typeAndClickOk("someday");
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(qv::test::waitFor([&] { return recorder.lastMessageText() == "Invalid Date"; }));
        // After the refused text the field is back at today, the date the dialog opened with, and
        // not at the navigator's 14 February 2025.
        EXPECT_EQ(field->date(), QDate::currentDate());
        typeAndClickOk("24 Dec 2026");
        EXPECT_FALSE(dlg->isVisible());
        // Passes on the result the dialog reached by itself, so the navigator moves only if the
        // click on OK really accepted it.
        return qv::DialogAnswer::code(dlg->result());
    });
    m.action(QStringLiteral("dxBarButtonGoToDate"))->trigger();
    EXPECT_EQ(m.navigator()->date(), QDate(2026, 12, 24));
}

TEST_F(MainFrmTest, GoToDateKeepsAFlagItDidNotRaise) {
    startMain(false);
    // Stands for another dialog that is already open. The new dialog must then leave the flag up
    // when it closes, or the program would take the outer one for closed.
    ModalDialogActive = true;
    auto* dlg = new TGoToDateFrm(main.get());
    dlg->show();
    dlg->cxButton2Click();
    EXPECT_TRUE(ModalDialogActive);
    ModalDialogActive = false;
    // With the flag down beforehand, this dialog raises it on showing and is the one to lower it
    // again.
    auto* own = new TGoToDateFrm(main.get());
    own->show();
    EXPECT_TRUE(ModalDialogActive);
    own->cxButton2Click();
    EXPECT_FALSE(ModalDialogActive);
}

TEST_F(MainFrmTest, ANewDayRenewsTheDateAndTheTrayIcon) {
    TMainFrm& m = startMain();
    EXPECT_EQ(m.navigator()->today(), QDate::currentDate());
    // Window and navigator are both set back by a day and the label gets a text that no date
    // gives, so each check below can pass only if the timer's handler renewed its part.
    m.FLastDate = QDate::currentDate().addDays(-1);
    m.navigator()->setToday(m.FLastDate);
    m.todayLabel->setText(QStringLiteral("stale"));
    // Called directly, so the test need not wait for the timer to fire.
    m.ReminderTimerTimer();
    EXPECT_EQ(m.FLastDate, QDate::currentDate());
    EXPECT_EQ(m.navigator()->today(), QDate::currentDate());
    EXPECT_TRUE(m.todayLabel->text().startsWith(QStringLiteral("Today: ")));
    EXPECT_TRUE(m.timeLabel->text().startsWith(QStringLiteral("Time: ")));
    // Day 31 shows "31", and each day's picture differs.
    EXPECT_NE(TMainFrm::TrayIconImage(31), TMainFrm::TrayIconImage(1));
    EXPECT_EQ(TMainFrm::TrayIconImage(5).size(), QSize(32, 32));
}

// "Display fields:" in Options: Apply shows and hides the columns of the main grid and of the day list.
TEST_F(MainFrmTest, DisplayFieldsShowAndHideTheGridColumns) {
    qv::test::DialogRecorder recorder;
    TMainFrm& m = startMain();
    auto* list = TEntriesListFrm::Open(); // the day list deletes itself on close
    options->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options.get(), qv::test::kStateWaitMs));
    qv::test::control<QRadioButton>(options.get(), "noBackgroundRadio")->click(); // no picture to validate
    // One round of choosing the two columns and applying them. The assertions end this lambda
    // only; the loop that calls it goes on.
    auto apply = [&](bool start, bool completion) {
        qv::test::control<QCheckBox>(options.get(), "startFieldBox")->setChecked(start);
        qv::test::control<QCheckBox>(options.get(), "completionFieldBox")->setChecked(completion);
        // Apply is enabled only when something has changed, so successive calls must ask for
        // different columns. It is disabled again once the change has been taken; if it is not,
        // the last message tells what stopped it.
        ASSERT_TRUE(qv::test::control<QPushButton>(options.get(), "applyButton")->isEnabled());
        QTest::mouseClick(qv::test::control<QPushButton>(options.get(), "applyButton"), Qt::LeftButton);
        ASSERT_FALSE(qv::test::control<QPushButton>(options.get(), "applyButton")->isEnabled())
            << qPrintable(recorder.lastMessageText());
    };
    for (const auto& [start, completion] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        apply(start, completion);
        // Both windows were open before Apply, so the change has to reach grids that already
        // exist. Title and End have no box here and must stay visible throughout.
        for (TGridView* grid : {m.gridView(), list->gridView()}) {
            EXPECT_EQ(grid->isColumnHidden(TEntriesModel::Begin), !start);
            EXPECT_EQ(grid->isColumnHidden(TEntriesModel::Completion), !completion);
            EXPECT_FALSE(grid->isColumnHidden(TEntriesModel::Title));
            EXPECT_FALSE(grid->isColumnHidden(TEntriesModel::End));
        }
    }
    // A day list opened later starts with the chosen columns; a column shown again has its width.
    apply(false, true);
    // Deleted by hand so that the next Open makes a new list, which has to take its columns from
    // the stored choice.
    delete list;
    std::unique_ptr<TEntriesListFrm> later(TEntriesListFrm::Open());
    EXPECT_TRUE(later->gridView()->isColumnHidden(TEntriesModel::Begin));
    apply(true, true);
    // A hidden column reports a width of 0 in Qt, so a positive one means that the column is back
    // with room to be read.
    EXPECT_GT(m.gridView()->columnWidth(TEntriesModel::Begin), 0);
    QTest::mouseClick(qv::test::control<QPushButton>(options.get(), "cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(options->isVisible());
    EXPECT_FALSE(ModalDialogActive);
}

TEST_F(MainFrmTest, CommandsWithoutTheirWindowAreDisabledEverywhere) {
    // The help windows are there only once their part is installed, and so are the entry editors.
    RegisterInfoPart();
    // With both parts registered, a command that is still disabled below lacks its own window and
    // not merely its part.
    RegisterEntryEditors();
    TMainFrm& m = startMain(false);
    for (const char* suffix : {"Find", "Import", "Export", "Print", "AutoSpell", "AutoCorrect", "SpellingOptions",
                               "AutoCorrectOptions", "AddDictionary"}) {
        const QString name = QStringLiteral("dxBarButton") + QString::fromLatin1(suffix);
        QAction* a = m.action(name);
        ASSERT_NE(a, nullptr) << qPrintable(name);
        EXPECT_FALSE(a->isEnabled()) << qPrintable(name);
        // Not each command has a large twin. A missing one is passed over, while a missing small
        // action stops the test above.
        if (QAction* large = m.action(QStringLiteral("dxBarLargeButton") + QString::fromLatin1(suffix))) {
            EXPECT_FALSE(large->isEnabled()) << qPrintable(name);
        }
    }
    // Commands that work are enabled.
    for (const char* name : {"dxBarButtonNew", "dxBarButtonOptions", "dxBarButtonAbout", "dxBarButtonTipOfTheDay",
                             "dxBarButtonUpdates", "dxBarButtonDrevant", "dxBarButtonExit", "dxBarButtonBackup",
                             "dxBarButtonRestore", "dxBarButtonCheckUpdates", "dxBarButtonHomepage"})
        EXPECT_TRUE(m.action(QString::fromLatin1(name))->isEnabled()) << name;
    // The window goes before the parts are taken away. The next window is then built without them
    // and must disable their commands from the start.
    main.reset();
    qv::app::setInfo(nullptr);
    qv::app::setEntryEditors(nullptr);
    // Without the part its commands stay disabled.
    TMainFrm& bare = startMain(false);
    for (const char* name : {"dxBarButtonAbout", "dxBarLargeButtonAbout", "dxBarButtonTipOfTheDay", "dxBarButtonNew",
                             "dxBarLargeButtonNew", "dxBarButtonCheckUpdates", "dxBarButtonHomepage"})
        EXPECT_FALSE(bare.action(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(MainFrmTest, ALanguageFileReplacesTheTexts) {
    // The base name of the file is the name of the language: "Test" is what LanguageItemClick is
    // given, and "Gone" is later looked for as Gone.qvlg.
    const QString path = env->programFolder() + QStringLiteral("/Language/Test.qvlg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Toolbars]\nFind=Seek\nBackup=Save away\nColor Scheme=Colours...\nVisit Homepage=Home of %s and %s\n"
            "About=Info\nRecords=Rows\nToday=Now\nCalendar=Cal\nMinimized Ribbon=Small ribbon\n"
            "[Common]\nStart=From\n");
    // Closing writes out what QFile still buffers, so the program reads the whole file.
    f.close();
    TMainFrm& m = startMain(false);
    // The start-up loads the stored language (English): captions lose their designed marks.
    EXPECT_EQ(LanguageName(), QStringLiteral("English"));
    EXPECT_EQ(m.action(QStringLiteral("dxBarButtonGoToToday"))->text().remove(QLatin1Char('&')),
              QStringLiteral("Go To Today"));

    m.LanguageItemClick(QStringLiteral("Test"));
    // Removes the accelerator marks, so that the small and the large button can be compared with
    // the same plain text.
    auto text = [&](const char* name) { return m.action(QLatin1String(name))->text().remove(QLatin1Char('&')); };
    EXPECT_EQ(text("dxBarButtonFind"), QStringLiteral("Seek"));
    EXPECT_EQ(text("dxBarLargeButtonFind"), QStringLiteral("Seek"));
    // Dots are added where the command has them and the file's text does not: "Save away" becomes
    // "Save away...", while "Colours..." already ends in them and gets no more.
    EXPECT_EQ(text("dxBarButtonBackup"), QStringLiteral("Save away..."));
    EXPECT_EQ(text("dxBarButtonColorScheme"), QStringLiteral("Colours..."));
    // Only the first %s is filled in. A second one in the file's text stays as it was written.
    EXPECT_EQ(text("dxBarButtonHomepage"), QStringLiteral("Home of Quorvel and %s"));
    EXPECT_EQ(text("dxBarButtonAbout"), QStringLiteral("Info"));
    EXPECT_EQ(text("dxBarLargeButtonAbout"), QStringLiteral("Info"));
    // The file has no line for this command, so its English text stands; the General tab below is
    // another such case.
    EXPECT_EQ(text("dxBarButtonOpenCalendar"), QStringLiteral("Open Quorvel"));
    EXPECT_EQ(m.ribbonBar()->groupCaption(m.ribbonBar()->group(0, 1)), QStringLiteral("Rows "));
    EXPECT_EQ(m.ribbonBar()->tabCaption(0), QStringLiteral("General"));
    EXPECT_EQ(m.FTodayText, QStringLiteral("Now:"));
    EXPECT_TRUE(m.todayLabel->text().startsWith(QStringLiteral("Now: ")));
    EXPECT_EQ(m.navigationCaptionText->hint(), QStringLiteral("Cal"));
    EXPECT_EQ(m.gridView()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("From"));
    EXPECT_EQ(qv::Ribbon::text(QStringLiteral("Mi&nimize the Ribbon")), QStringLiteral("Small ribbon"));
    EXPECT_EQ(m.FLanguageName, QStringLiteral("Test"));
    // Menu items of the main menu get their accelerators back.
    EXPECT_TRUE(m.action(QStringLiteral("dxBarButtonFind"))->text().contains(QLatin1Char('&')));

    // A language whose file has gone: a warning, then English.
    qv::test::DialogRecorder recorder;
    m.LanguageItemClick(QStringLiteral("Gone"));
    EXPECT_TRUE(recorder.lastMessageText().startsWith(QStringLiteral("Cannot find the ")));
    EXPECT_TRUE(recorder.lastMessageText().endsWith(QStringLiteral("Gone.qvlg file.")));
    // English is not just shown but also becomes the current language, so the name that was not
    // found is not kept.
    EXPECT_EQ(m.FLanguageName, QStringLiteral("English"));
    EXPECT_EQ(text("dxBarButtonFind"), QStringLiteral("Find"));
    EXPECT_FALSE(ModalDialogActive);
}

TEST_F(MainFrmTest, ALanguageFileReplacesTheDateEditorAndSpellCheckerTexts) {
    QFile f(env->programFolder() + QStringLiteral("/Language/Test.qvlg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Toolbars]\nToday=Heute\nLanguage=Sprache:\nOptions=Optionen\nEdit=Bearbeiten\nGeneral=Allgemein\n"
            "[Buttons]\nClear=Leeren\nCustomize=Anpassen\n[Messages]\nControls message1=Kein#n#rDatum\n"
            "[Spelling]\nNo Suggestions=Keine\nRepeated Word=Doppelt\nChange to=Tauschen\n"
            "Spelling message1=Fertig#n#r\n[Text Editor Toolbars]\nReplace=Ersetzen\n");
    f.close();
    TMainFrm& m = startMain(false);
    using qv::TextOwner;
    // One built-in text of a platform control. builtIn is the key it is looked up by, with its
    // marks and dots; the other two are the results under English and under the test language.
    struct Case {
        TextOwner owner;
        const char* builtIn;
        const char* english; // before any language file
        const char* test;    // with the test language
    } cases[] = {
        {TextOwner::DateEditor, "Today", "Today", "Heute"},
        {TextOwner::Bars, "&Customize...", "Customize...", "Anpassen..."},
        {TextOwner::DateEditor, "Clear", "Clear", "Leeren"},
        {TextOwner::DateEditor, "Invalid Date", "Invalid Date", "Kein\r\nDatum"},
        {TextOwner::SpellChecker, "(No suggestions)", "(No Suggestions)", "(Keine)"},
        {TextOwner::SpellChecker, "Repeated Word:", "Repeated Word:", "Doppelt:"},
        {TextOwner::SpellChecker, "Change &to:", "Change to:", "Tauschen:"},
        {TextOwner::SpellChecker, "Language:", "Language:", "Sprache:"},
        {TextOwner::SpellChecker, "&Options...", "Options...", "Optionen..."},
        {TextOwner::SpellChecker, "Edit...", "Edit", "Bearbeiten"},
        {TextOwner::SpellChecker, "General options", "General", "Allgemein"},
        {TextOwner::SpellChecker, "&Replace:", "Replace:", "Ersetzen:"},
        {TextOwner::SpellChecker, "Ignore words in UPPERCASE", "Ignore words in UPPERCASE",
         "Ignore words in UPPERCASE"},
        {TextOwner::SpellChecker, "Dictionaries are not available", "Dictionaries are not available.",
         "Dictionaries are not available."},
        {TextOwner::SpellChecker, "The spelling check is complete.", "The spelling check is complete.", "Fertig#n#r"},
    };
    // The start-up loads English: the file's defaults, marks gone.
    for (const Case& c : cases)
        EXPECT_EQ(qv::platformText(c.owner, QLatin1String(c.builtIn)), QLatin1String(c.english)) << c.builtIn;
    // The same rows are looked up again to show that the switch replaces the texts. "Today"
    // becomes "Heute", "Options" gains its dots as "Optionen...", and the UPPERCASE line, which
    // the file lacks, keeps its English. "#n#r" becomes a line break in the date editor's message
    // but stays as written in the spell checker's.
    m.LanguageItemClick(QStringLiteral("Test"));
    for (const Case& c : cases)
        EXPECT_EQ(qv::platformText(c.owner, QLatin1String(c.builtIn)), QLatin1String(c.test)) << c.builtIn;
    // The owners are kept apart: the bars' own "Today" is not the date editor's.
    EXPECT_EQ(qv::platformText(TextOwner::Bars, QStringLiteral("Today")), QStringLiteral("Today"));
}

TEST_F(MainFrmTest, BarCustomizationShowsHidesAndAddsToolbars) {
    TMainFrm& m = startMain();
    m.SetWindowStyle(m.action(QStringLiteral("dxBarButtonMixed")));
    // The command switches the toolbar on and off, so it is triggered only if the toolbar is
    // hidden.
    if (!m.ribbonBar()->qatVisible())
        m.action(QStringLiteral("dxBarButtonVisible"))->trigger();
    ASSERT_TRUE(m.ribbonBar()->qatVisible());
    QToolBar* records = m.dxBarManagerMainBarRecords;
    ASSERT_TRUE(records->isVisible());

    qv::test::DialogRecorder recorder;
    // Both flags start with the opposite of what is expected, so the checks at the end fail if the
    // handler never ran.
    bool qatWhileOpen = true;
    bool modalWhileOpen = false;
    recorder.answerNext([&](const qv::DialogRequest& r) {
        auto* dialog = qobject_cast<qv::BarCustomizeDialog*>(r.dialog);
        // An ASSERT cannot be used in a lambda that returns a value, so the null case is reported
        // here and left by a separate return.
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return qv::DialogAnswer::code(QDialog::Rejected);
        qatWhileOpen = m.ribbonBar()->qatVisible();
        modalWhileOpen = ModalDialogActive;
        QListWidget* list = dialog->toolbarList();
        const QList<QListWidgetItem*> rows = list->findItems(QStringLiteral("Records"), Qt::MatchExactly);
        EXPECT_EQ(rows.size(), 1);
        if (!rows.isEmpty())
            rows.first()->setCheckState(Qt::Unchecked);
        // Each click opens a name dialog inside this handler. It is answered by the next handler
        // in the queue, so the order of the clicks must match the order of the answers queued
        // below.
        dialog->newButton()->click(); // named "Mine" below
        dialog->newButton()->click(); // "records" again: refused with a warning
        dialog->newButton()->click(); // blank: nothing
        dialog->closeButton()->click();
        return qv::DialogAnswer::code(dialog->result());
    });
    // Makes a handler that types the given name and accepts. It keeps just the pointer, which is
    // enough for string literals, as they live as long as the program.
    auto name = [](const char* text) {
        return [text](const qv::DialogRequest& r) {
            EXPECT_EQ(r.name, QStringLiteral("ToolbarName"));
            if (auto* edit = r.dialog->findChild<QLineEdit*>(QStringLiteral("NameEdit")))
                edit->setText(QLatin1String(text));
            return qv::DialogAnswer::code(QDialog::Accepted);
        };
    };
    // Answers are used in the order they were queued: the customize dialog above, then "Mine",
    // "records", OK for the warning, and the blank name. That makes the five records counted
    // below.
    recorder.answerNext(name("Mine"));
    recorder.answerNext(name("records"));
    recorder.answerNext(IDOK);
    recorder.answerNext(name("  "));
    m.dxBarManagerMainCustomize();

    EXPECT_EQ(recorder.count(), 5);
    EXPECT_TRUE(modalWhileOpen);
    // The Quick Access Toolbar is hidden while the bars are being customized and returns
    // afterwards.
    EXPECT_FALSE(qatWhileOpen);
    EXPECT_FALSE(ModalDialogActive);
    EXPECT_TRUE(m.ribbonBar()->qatVisible());
    EXPECT_FALSE(records->isVisible());
    EXPECT_EQ(recorder.lastMessageText(),
              QStringLiteral("A toolbar named 'records' already exists. Type another name."));
    // One toolbar remains of three attempts: "records" differs from "Records" only in case and was
    // refused, and the blank name made none.
    ASSERT_EQ(m.userToolbars().size(), 1);
    QToolBar* mine = m.userToolbars().first();
    EXPECT_EQ(mine->windowTitle(), QStringLiteral("Mine"));
    EXPECT_TRUE(mine->isVisible());
    EXPECT_FALSE(mine->isFloatable());
    // It takes the whole row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mine->width() == m.mainArea->width(); }, qv::test::kStateWaitMs));
}

} // namespace

namespace {

// Whatever way a style button gets checked, the style follows: a click, a trigger from code, a
// checked state set from outside, a screen reader's toggle or press.
TEST_F(MainFrmTest, StyleButtonsSwitchTheStyleHoweverTheyAreChecked) {
    TMainFrm& m = startMain();
    // Runs one way of checking a button, lets pending events be handled, and returns the style
    // that results.
    auto styleAfter = [&](const std::function<void()>& how) {
        how();
        QCoreApplication::processEvents();
        return m.style();
    };
    // Finds the ribbon's own widget for an action, because assistive programs deal with the button
    // and not with the QAction behind it. The typed null gives both returns the same type, which
    // the lambda needs.
    auto button = [&](const char* name) {
        for (QToolButton* b : m.ribbonBar()->findChildren<QToolButton*>())
            if (b->defaultAction() == m.action(QLatin1String(name)))
                return b;
        return static_cast<QToolButton*>(nullptr);
    };
    EXPECT_EQ(styleAfter([&] { m.action("dxBarButtonRibbon")->trigger(); }), TMainFrm::RibbonStyle);
    // setChecked emits toggled but not triggered, so this passes only if the style also follows
    // the checked state and not just clicks.
    EXPECT_EQ(styleAfter([&] { m.action("dxBarButtonMixed")->setChecked(true); }), TMainFrm::MixedStyle);
    EXPECT_EQ(styleAfter([&] { m.action("dxBarLargeButtonStandard")->setChecked(true); }), TMainFrm::StandardStyle);
    // The last step left the Standard style, so beginning with Ribbon makes each of the three
    // rounds a real change.
    for (const auto& [name, style] : {std::pair{"dxBarLargeButtonRibbon", TMainFrm::RibbonStyle},
                                      std::pair{"dxBarLargeButtonMixed", TMainFrm::MixedStyle},
                                      std::pair{"dxBarLargeButtonStandard", TMainFrm::StandardStyle}}) {
        QToolButton* b = button(name);
        ASSERT_TRUE(b) << name;
        QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(b);
        ASSERT_TRUE(acc && acc->actionInterface()) << name;
        // A checkable button may offer toggle, press or both. Toggle is preferred and press is
        // used where it is not offered.
        const QStringList actions = acc->actionInterface()->actionNames();
        const QString how = actions.contains(QAccessibleActionInterface::toggleAction())
                                ? QAccessibleActionInterface::toggleAction()
                                : QAccessibleActionInterface::pressAction();
        EXPECT_EQ(styleAfter([&] { acc->actionInterface()->doAction(how); }), style) << name;
        // Exactly one button of each set is down, and it names the style.
        for (const char* s : {"Standard", "Ribbon", "Mixed"})
            EXPECT_EQ(m.action(QStringLiteral("dxBarButton") + QLatin1String(s))->isChecked(),
                      m.action(QStringLiteral("dxBarLargeButton") + QLatin1String(s))->isChecked());
    }
}

// No command a user can reach is enabled without a handler, in any style.
TEST_F(MainFrmTest, NoReachableCommandIsEnabledWithoutAHandler) {
    TMainFrm& m = startMain();
    for (const char* style : {"dxBarButtonStandard", "dxBarButtonRibbon", "dxBarButtonMixed"}) {
        m.action(QLatin1String(style))->trigger();
        const QList<CommandPlace> places = reachableCommands(m);
        // Guards the loop below, which would pass without checking anything if the list of
        // commands came back empty or cut short.
        ASSERT_GT(places.size(), 50);
        for (const CommandPlace& p : places) {
            // Disabled commands need no handler. An enabled one without a handler is named with
            // its style and the place where it was found.
            if (p.action->isEnabled()) {
                EXPECT_TRUE(qv::app::commandHandled(p.action))
                    << style << " " << p.container.toStdString() << " " << p.action->objectName().toStdString();
            }
        }
    }
    // A command without its work is disabled everywhere, its large twin too.
    EXPECT_FALSE(m.action("dxBarButtonAbout")->isEnabled());
    EXPECT_FALSE(m.action("dxBarLargeButtonAbout")->isEnabled());
    // Options needs no registered part and serves as the counterpart: both of its buttons are
    // enabled, so the disabled About above is not just a window with all commands off.
    EXPECT_TRUE(m.action("dxBarButtonOptions")->isEnabled());
    EXPECT_TRUE(m.action("dxBarLargeButtonOptions")->isEnabled());
}

} // namespace
