#include "mainwin/MainFrm.h"

#include "app/ColorSchemeFrm.h"
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "app/PaintHelpers.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "mainwin/CommandReport.h"
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/GridPainting.h"
#include "mainwin/GridView.h"
#include "mainwin/MainWindowHelpers.h"
#include "platform/registry/Registry.h"
#include "platform/ui/BarCustomizeDialog.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/StyleIcons.h"
#include "platform/ui/WindowFit.h"
#include "platform/winmsg/ModalDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

using namespace mainwin;

// The window's commands: every menu, toolbar and ribbon action with its handler, built in one
// table, and the handlers of the commands the window carries out itself.

QAction* TMainFrm::makeAction(const QString& name, const QString& caption, bool checkable) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setCheckable(checkable);
    // Disabled until onCommand gives it its work.
    a->setEnabled(false);
    m_actions.insert(name, a);
    return a;
}

void TMainFrm::onCommand(const char* name, const std::function<void()>& handler) {
    const QString small = QString::fromLatin1(name);
    QList<QAction*> targets{action(small)};
    // A ribbon's large twin runs the same command.
    if (small.startsWith(QLatin1String("dxBarButton")))
        if (QAction* large = action(QStringLiteral("dxBarLargeButton") + small.mid(11)))
            targets << large;
    for (QAction* a : targets) {
        Q_ASSERT(a);
        connect(a, &QAction::triggered, this, handler);
        qv::app::markCommandHandled(a);
        a->setEnabled(true);
    }
    if (targets.size() == 2)
        connect(targets[0], &QAction::enabledChanged, targets[1], &QAction::setEnabled);
}

void TMainFrm::onStyleCommand(QAction* a, Style wanted) {
    // A click applies the style, also the one already in use. A button checked another way (an
    // accessibility toggle, setChecked) applies it once the toggle is over, unless a click did.
    connect(a, &QAction::triggered, this, [this, a] { SetWindowStyle(a); });
    connect(a, &QAction::toggled, this, [this, a, wanted](bool on) {
        if (!on || m_settingStyle)
            return;
        QTimer::singleShot(0, this, [this, a, wanted] {
            if (a->isChecked() && m_appliedStyle != wanted)
                SetWindowStyle(a);
        });
    });
    qv::app::markCommandHandled(a);
    a->setEnabled(true);
}

void TMainFrm::buildActions() {
    QStyle* st = QApplication::style();
    auto icon = [st](QStyle::StandardPixmap p) { return qv::deferredStandardIcon(p, st); };
    struct Def {
        const char* name;
        const char* caption;
        bool checkable;
    };
    static const Def defs[] = {
        {"dxBarButtonFind", "&Find", false},
        {"dxBarButtonBackup", "&Backup...", false},
        {"dxBarButtonRestore", "&Restore...", false},
        {"dxBarButtonImport", "&Import...", false},
        {"dxBarButtonExport", "&Export...", false},
        {"dxBarButtonPrint", "&Print...", false},
        {"dxBarButtonHide", "&Minimize to system tray", false},
        {"dxBarButtonExit", "E&xit", false},
        {"dxBarButtonStandard", "&Standard Style", true},
        {"dxBarButtonRibbon", "&Ribbon Style", true},
        {"dxBarButtonMixed", "&Mixed Style", true},
        {"dxBarButtonColorScheme", "Color Scheme...", false},
        {"dxBarButtonLeftAlign", "Panel at the &Left", true},
        {"dxBarButtonRightAlign", "Panel at the &Right", true},
        {"dxBarButtonFloatingPanel", "&Floating Panel", true},
        {"dxBarButtonGoToToday", "Go to &Today", false},
        {"dxBarButtonGoToDate", "Go to &Date...", false},
        {"dxBarButtonDrevant", "Drevant", false},
        {"dxBarButtonFerrolin", "Ferrolin", false},
        {"dxBarButtonNew", "&New", false},
        {"dxBarButtonEdit", "&Edit", false},
        {"dxBarButtonDelete", "&Delete", false},
        {"dxBarButtonRCut", "&Cut", false},
        {"dxBarButtonRCopy", "C&opy", false},
        {"dxBarButtonRPaste", "&Paste", false},
        {"dxBarButtonMarkCompleted", "&Mark as Completed", false},
        {"dxBarButtonShowCompleted", "S&how Completed", true},
        {"dxBarButtonOptions", "&Options...", false},
        {"dxBarButtonAutoSpell", "Automatic spell-checking", true},
        {"dxBarButtonAutoCorrect", "AutoCorrect", true},
        {"dxBarButtonSpellingOptions", "Spelling Options...", false},
        {"dxBarButtonAutoCorrectOptions", "AutoCorrect Options...", false},
        {"dxBarButtonAddDictionary", "Add Dictionary...", false},
        {"dxBarButtonContents", "&Contents and Index", false},
        {"dxBarButtonTipOfTheDay", "&Tip of the day", false},
        {"dxBarButtonCheckUpdates", "&Check for updates...", false},
        {"dxBarButtonUpdates", "&Information about updates...", false},
        {"dxBarButtonHomepage", "Visit Quorvel Homepage", false},
        {"dxBarButtonAbout", "&About Quorvel", false},
        {"dxBarButtonVisible", "Visible", true},
        {"dxBarButtonAboveRibbon", "Above the Ribbon", true},
        {"dxBarButtonBelowRibbon", "Below the Ribbon", true},
        {"dxBarButtonOpenCalendar", "Open &Quorvel", false},
        {"dxBarButtonGoToTodayTray", "Go to &Today", false},
        {"dxBarButtonGoToDateTray", "Go to &Date", false},
        // The ribbon's large twins.
        {"dxBarLargeButtonFind", "&Find", false},
        {"dxBarLargeButtonPrint", "&Print", false},
        {"dxBarLargeButtonStandard", "&Standard Style", true},
        {"dxBarLargeButtonRibbon", "&Ribbon Style", true},
        {"dxBarLargeButtonMixed", "&Mixed Style", true},
        {"dxBarLargeButtonColorScheme", "Color Scheme...", false},
        {"dxBarLargeButtonMinimizedRibbon", "Minimized Ribbon", true},
        {"dxBarLargeButtonNew", "&New", false},
        {"dxBarLargeButtonEdit", "&Edit", false},
        {"dxBarLargeButtonDelete", "&Delete", false},
        {"dxBarLargeButtonMarkCompleted", "&Mark as Completed", false},
        {"dxBarLargeButtonOptions", "&Options...", false},
        {"dxBarLargeButtonAddDictionary", "Add Dictionary...", false},
        {"dxBarLargeButtonContents", "&Contents and Index", false},
        {"dxBarLargeButtonTipOfTheDay", "&Tip of the day", false},
        {"dxBarLargeButtonAbout", "&About Quorvel", false},
        {"dxBarLargeButtonDrevant", "Drevant", false},
        {"dxBarLargeButtonFerrolin", "Ferrolin", false},
    };
    for (const Def& d : defs)
        makeAction(QString::fromLatin1(d.name), QString::fromLatin1(d.caption), d.checkable);

    static const std::pair<const char*, QStyle::StandardPixmap> icons[] = {
        {"Find", QStyle::SP_FileDialogContentsView},
        {"Print", QStyle::SP_DialogSaveButton},
        {"New", QStyle::SP_FileIcon},
        {"Edit", QStyle::SP_FileDialogDetailedView},
        {"Delete", QStyle::SP_TrashIcon},
        {"Options", QStyle::SP_ComputerIcon},
        {"Contents", QStyle::SP_DialogHelpButton},
        {"About", QStyle::SP_MessageBoxInformation},
        {"Exit", QStyle::SP_DialogCloseButton},
        {"Hide", QStyle::SP_TitleBarMinButton},
        {"GoToToday", QStyle::SP_ArrowDown},
        {"GoToDate", QStyle::SP_ArrowForward},
        {"MarkCompleted", QStyle::SP_DialogApplyButton},
        {"Standard", QStyle::SP_TitleBarNormalButton},
        {"Ribbon", QStyle::SP_TitleBarMaxButton},
        {"Mixed", QStyle::SP_TitleBarShadeButton},
        {"ColorScheme", QStyle::SP_DesktopIcon},
        {"TipOfTheDay", QStyle::SP_MessageBoxQuestion},
        {"AddDictionary", QStyle::SP_FileDialogNewFolder},
        {"MinimizedRibbon", QStyle::SP_TitleBarUnshadeButton},
        {"Backup", QStyle::SP_DriveHDIcon},
        {"Restore", QStyle::SP_BrowserReload},
    };
    for (const auto& [suffix, pm] : icons) {
        // One set of pixmaps for the small and the large button.
        const QIcon shared = icon(pm);
        for (const char* prefix : {"dxBarButton", "dxBarLargeButton"})
            if (QAction* a = action(QString::fromLatin1(prefix) + QString::fromLatin1(suffix)))
                a->setIcon(shared);
    }

    m_styleButtons[StandardStyle] = {action(QStringLiteral("dxBarButtonStandard")),
                                     action(QStringLiteral("dxBarLargeButtonStandard"))};
    m_styleButtons[RibbonStyle] = {action(QStringLiteral("dxBarButtonRibbon")),
                                   action(QStringLiteral("dxBarLargeButtonRibbon"))};
    m_styleButtons[MixedStyle] = {action(QStringLiteral("dxBarButtonMixed")),
                                  action(QStringLiteral("dxBarLargeButtonMixed"))};
    m_styleGroup = new QActionGroup(this);
    for (const StyleButtons& b : m_styleButtons)
        m_styleGroup->addAction(b.button);
    m_styleButtons[StandardStyle].button->setChecked(true);
    auto* alignGroup = new QActionGroup(this);
    alignGroup->addAction(action(QStringLiteral("dxBarButtonLeftAlign")));
    alignGroup->addAction(action(QStringLiteral("dxBarButtonRightAlign")));
    action(QStringLiteral("dxBarButtonLeftAlign"))->setChecked(true);
    auto* qatGroup = new QActionGroup(this);
    qatGroup->addAction(action(QStringLiteral("dxBarButtonAboveRibbon")));
    qatGroup->addAction(action(QStringLiteral("dxBarButtonBelowRibbon")));
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setChecked(true);
    action(QStringLiteral("dxBarButtonVisible"))->setChecked(true);
    action(QStringLiteral("dxBarButtonShowCompleted"))->setChecked(true);

    // The style buttons, small and large, each set one exclusive group.
    auto* largeStyles = new QActionGroup(this);
    for (const StyleButtons& b : m_styleButtons)
        largeStyles->addAction(b.large);
    m_styleButtons[StandardStyle].large->setChecked(true);
    for (const bool large : {false, true})
        for (const Style s : {StandardStyle, RibbonStyle, MixedStyle})
            onStyleCommand(large ? m_styleButtons[s].large : m_styleButtons[s].button, s);

    // The commands that work. Every other command stays disabled until its handler is written
    // here: one onCommand line enables it in menus, toolbars, ribbon, tray and popups alike.
    auto on = [this](const char* name, void (TMainFrm::*slot)()) {
        onCommand(name, [this, slot] { (this->*slot)(); });
    };
    on("dxBarButtonHide", &TMainFrm::dxBarButtonHideClick);
    on("dxBarButtonExit", &TMainFrm::dxBarButtonExit);
    on("dxBarButtonOpenCalendar", &TMainFrm::dxBarButtonOpenCalendar);
    on("dxBarButtonOptions", &TMainFrm::dxBarButtonOptions);
    if (qv::app::info()) {
        on("dxBarButtonTipOfTheDay", &TMainFrm::dxBarButtonTipOfTheDay);
        onCommand("dxBarButtonAbout", [] {
            if (InfoServices* info = qv::app::info())
                info->ShowAbout();
        });
        onCommand("dxBarButtonUpdates", [] {
            if (InfoServices* info = qv::app::info())
                info->ShowNewsletter();
        });
        using Sibling = InfoServices::SiblingProgram;
        for (const auto& [name, program] :
             {std::pair{"dxBarButtonDrevant", Sibling::Drevant}, std::pair{"dxBarButtonFerrolin", Sibling::Ferrolin}})
            onCommand(name, [program] {
                if (InfoServices* info = qv::app::info())
                    info->RunSiblingProgram(program);
            });
        onCommand("dxBarButtonHomepage", [] {
            if (InfoServices* info = qv::app::info())
                info->ShowHomePage();
        });
        onCommand("dxBarButtonCheckUpdates", [this] { dxBarButtonCheckUpdatesClick(false); });
    }
    if (qv::app::print()) {
        onCommand("dxBarButtonPrint", [] {
            if (PrintServices* print = qv::app::print())
                print->ShowPrintDialog();
        });
    }
    on("dxBarButtonColorScheme", &TMainFrm::dxBarButtonColorSchemeClick);
    on("dxBarButtonBackup", &TMainFrm::dxBarButtonBackupClick);
    on("dxBarButtonRestore", &TMainFrm::dxBarButtonRestoreClick);
    if (qv::app::exchange()) {
        on("dxBarButtonImport", &TMainFrm::dxBarButtonImportClick);
        on("dxBarButtonExport", &TMainFrm::dxBarButtonExportClick);
    }
    on("dxBarButtonLeftAlign", &TMainFrm::dxBarButtonLeftAlignClick);
    on("dxBarButtonRightAlign", &TMainFrm::dxBarButtonRightAlignClick);
    on("dxBarButtonFloatingPanel", &TMainFrm::dxBarButtonFloatingPanelClick);
    on("dxBarButtonGoToTodayTray", &TMainFrm::dxBarButtonGoToTodayTrayClick);
    on("dxBarButtonGoToDateTray", &TMainFrm::dxBarButtonGoToDateTrayClick);
    on("dxBarLargeButtonMinimizedRibbon", &TMainFrm::dxBarLargeButtonMinimizedRibbonClick);
    on("dxBarButtonVisible", &TMainFrm::dxBarButtonVisibleClick);
    on("dxBarButtonAboveRibbon", &TMainFrm::dxBarButtonAboveRibbonClick);
    on("dxBarButtonBelowRibbon", &TMainFrm::dxBarButtonBelowRibbonClick);
    onCommand("dxBarButtonContents", [] { ShowHelpTopic(0); });
}

void TMainFrm::buildMenus() {
    dxBarManagerMainMMenu = new QMenuBar(this);
    dxBarManagerMainMMenu->setObjectName(QStringLiteral("dxBarManagerMainMMenu"));
    auto sub = [this](QMenu* parent, const char* name, const QString& caption) {
        QMenu* m = parent ? parent->addMenu(caption) : dxBarManagerMainMMenu->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (!*n)
                m->addSeparator();
            else
                m->addAction(action(QString::fromLatin1(n)));
        }
    };
    QMenu* file = sub(nullptr, "dxBarSubItemFile", QStringLiteral("&File"));
    add(file, {"dxBarButtonFind", "", "dxBarButtonBackup", "dxBarButtonRestore", "", "dxBarButtonImport",
               "dxBarButtonExport", "", "dxBarButtonPrint", "", "dxBarButtonHide", "dxBarButtonExit"});
    QMenu* view = sub(nullptr, "dxBarSubItemView", QStringLiteral("&View"));
    add(view, {"dxBarButtonStandard", "dxBarButtonRibbon", "dxBarButtonMixed", "", "dxBarButtonColorScheme", ""});
    QMenu* nav = sub(view, "dxBarSubItemNavPanel", QStringLiteral("&Navigation Panel"));
    add(nav, {"dxBarButtonLeftAlign", "dxBarButtonRightAlign", "", "dxBarButtonFloatingPanel"});
    dxBarSubItemLanguage = sub(view, "dxBarSubItemLanguage", QStringLiteral("&Language"));
    QMenu* go = sub(nullptr, "dxBarSubItemGo", QStringLiteral("&Go"));
    add(go, {"dxBarButtonGoToToday", "dxBarButtonGoToDate", "", "dxBarButtonDrevant", "dxBarButtonFerrolin"});
    QMenu* records = sub(nullptr, "dxBarSubItemRecords", QStringLiteral("&Records"));
    add(records, {"dxBarButtonNew", "dxBarButtonEdit", "dxBarButtonDelete", "", "dxBarButtonRCut", "dxBarButtonRCopy",
                  "dxBarButtonRPaste", "", "dxBarButtonMarkCompleted", "dxBarButtonShowCompleted"});
    QMenu* tools = sub(nullptr, "dxBarSubItemTools", QStringLiteral("&Tools"));
    add(tools, {"dxBarButtonOptions", "", "dxBarButtonAutoSpell", "dxBarButtonAutoCorrect", "",
                "dxBarButtonSpellingOptions", "dxBarButtonAutoCorrectOptions", "dxBarButtonAddDictionary"});
    QMenu* help = sub(nullptr, "dxBarSubItemHelp", QStringLiteral("&Help"));
    add(help, {"dxBarButtonContents", "dxBarButtonTipOfTheDay", "", "dxBarButtonCheckUpdates", "dxBarButtonUpdates", "",
               "dxBarButtonHomepage", "dxBarButtonAbout"});

    auto popup = [this, add](const char* name, std::initializer_list<const char*> names) {
        auto* m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        add(m, names);
        return m;
    };
    const auto recordItems = {"dxBarButtonNew",  "dxBarButtonEdit",  "dxBarButtonDelete", "",
                              "dxBarButtonRCut", "dxBarButtonRCopy", "dxBarButtonRPaste", "",
                              "dxBarButtonPrint"};
    dxBarPopupMenuRecords = popup("dxBarPopupMenuRecords", recordItems);
    dxRibbonPopupMenuRecords = popup("dxRibbonPopupMenuRecords", recordItems);
    dxBarPopupMenuDateNavigator = popup("dxBarPopupMenuDateNavigator", {"dxBarButtonGoToToday", "dxBarButtonGoToDate"});
    dxRibbonPopupMenuDateNavigator =
        popup("dxRibbonPopupMenuDateNavigator", {"dxBarButtonGoToToday", "dxBarButtonGoToDate"});
    const auto trayItems = {"dxBarButtonOpenCalendar", "", "dxBarButtonOptions", "", "dxBarButtonGoToTodayTray",
                            "dxBarButtonGoToDateTray", "", "dxBarButtonExit"};
    dxBarPopupMenuTray = popup("dxBarPopupMenuTray", trayItems);
    dxRibbonPopupMenuTray = popup("dxRibbonPopupMenuTray", trayItems);
    dxBarApplicationMenuMain = popup("dxBarApplicationMenuMain",
                                     {"dxBarButtonFind", "dxBarButtonBackup", "dxBarButtonRestore", "dxBarButtonImport",
                                      "dxBarButtonExport", "dxBarButtonPrint", "", "dxBarButtonHide"});
}

void TMainFrm::buildRibbon() {
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("dxBarManagerMainTop"));
    auto* v = new QVBoxLayout(top);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(dxBarManagerMainMMenu);
    ribbon = new qv::Ribbon(top);
    ribbon->setApplicationMenu(dxBarApplicationMenuMain);
    v->addWidget(ribbon);
    setMenuWidget(top);

    struct Group {
        const char* name;
        const char* caption;
        std::initializer_list<std::pair<const char*, bool>> items;
    };
    struct Tab {
        const char* name;
        const char* caption;
        std::initializer_list<Group> groups;
    };
    const Tab tabs[] = {
        {"dxRibbon1Tab1",
         "General",
         {{"dxBarManagerMainBarFile",
           "File",
           {{"dxBarLargeButtonFind", true},
            {"dxBarButtonBackup", false},
            {"dxBarButtonRestore", false},
            {"dxBarButtonImport", false},
            {"dxBarButtonExport", false},
            {"dxBarLargeButtonPrint", true},
            {"dxBarButtonHide", false},
            {"dxBarButtonExit", false}}},
          {"dxBarManagerMainBarEntries",
           "Records ",
           {{"dxBarLargeButtonNew", true},
            {"dxBarLargeButtonEdit", true},
            {"dxBarLargeButtonDelete", true},
            {"dxBarButtonRCut", false},
            {"dxBarButtonRCopy", false},
            {"dxBarButtonRPaste", false},
            {"dxBarLargeButtonMarkCompleted", true},
            {"dxBarButtonShowCompleted", false}}}}},
        {"dxRibbon1Tab2",
         "View",
         {{"dxBarManagerMainBarStyle",
           "Style",
           {{"dxBarLargeButtonStandard", true},
            {"dxBarLargeButtonRibbon", true},
            {"dxBarLargeButtonMixed", true},
            {"dxBarLargeButtonColorScheme", true}}},
          {"dxBarManagerMainBarQuickAccess",
           "Quick Access Toolbar",
           {{"dxBarLargeButtonMinimizedRibbon", true},
            {"dxBarButtonVisible", false},
            {"dxBarButtonAboveRibbon", false},
            {"dxBarButtonBelowRibbon", false}}},
          {"dxBarManagerMainBarNavigation",
           "Navigation Panel",
           {{"dxBarButtonLeftAlign", false}, {"dxBarButtonRightAlign", false}, {"dxBarButtonFloatingPanel", false}}},
          {"dxBarManagerMainBarLanguage", "Language", {}}}},
        {"dxRibbon1Tab3",
         "Go",
         {{"dxBarManagerMainBarCalendar",
           "Calendar",
           {{"dxBarButtonGoToToday", false}, {"dxBarButtonGoToDate", false}}},
          {"dxBarManagerMainBarAdditional",
           "Additional",
           {{"dxBarLargeButtonDrevant", true}, {"dxBarLargeButtonFerrolin", true}}}}},
        {"dxRibbon1Tab4",
         "Tools",
         {{"dxBarManagerMainBarSettings", "Options", {{"dxBarLargeButtonOptions", true}}},
          {"dxBarManagerSpellingBar",
           "Spelling",
           {{"dxBarButtonAutoSpell", false},
            {"dxBarButtonAutoCorrect", false},
            {"dxBarButtonSpellingOptions", false},
            {"dxBarButtonAutoCorrectOptions", false},
            {"dxBarLargeButtonAddDictionary", true}}}}},
        {"dxRibbon1Tab5",
         "Help",
         {{"dxBarManagerMainBarHelp",
           "Help",
           {{"dxBarLargeButtonContents", true},
            {"dxBarLargeButtonTipOfTheDay", true},
            {"dxBarButtonCheckUpdates", false},
            {"dxBarButtonUpdates", false},
            {"dxBarButtonHomepage", false}}},
          {"dxBarManagerMainBarInformation", "Information", {{"dxBarLargeButtonAbout", true}}}}},
    };
    for (const Tab& t : tabs) {
        const int tab = ribbon->addTab(QString::fromLatin1(t.name), QString::fromLatin1(t.caption));
        for (const Group& g : t.groups) {
            QWidget* group = ribbon->addGroup(tab, QString::fromLatin1(g.name), QString::fromLatin1(g.caption));
            for (const auto& [name, large] : g.items)
                ribbon->addAction(group, action(QString::fromLatin1(name)), large);
            if (QString::fromLatin1(g.name) == QLatin1String("dxBarManagerMainBarLanguage"))
                ribbon->addAction(group, dxBarSubItemLanguage->menuAction(), true);
        }
    }
    for (const char* n : {"dxBarButtonFind", "dxBarButtonPrint", "dxBarButtonHide"})
        ribbon->addQATAction(action(QString::fromLatin1(n)));
    connect(ribbon, &qv::Ribbon::resized, this, &TMainFrm::dxRibbon1Resize);
    connect(ribbon, &qv::Ribbon::layoutChanged, this, &TMainFrm::dxRibbon1Resize);
    connect(ribbon, &qv::Ribbon::helpButtonClicked, action(QStringLiteral("dxBarButtonContents")), &QAction::trigger);

    ribbonStatusBar = new QStatusBar(this);
    ribbonStatusBar->setObjectName(QStringLiteral("ribbonStatusBar"));
    setStatusBar(ribbonStatusBar);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMainFrm::dxBarButtonOpenCalendar() {
    if (ModalDialogActive) {
        bringApplicationToFront();
        return;
    }
    FTrayBusy = true;
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    FTrayBusy = false;
}

void TMainFrm::dxBarButtonOptions() {
    if (!optionsFrm())
        return;
    const QSize size = PlacedSize(optionsFrm());
    QPoint at = CentredOverMainWindow(this, size);
    // Options alone never opens reaching past the top or the bottom of the screen.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    if (isVisible() && (at.y() < screen.top() || at.y() + size.height() > screen.bottom() + 1))
        at = QPoint(screen.left() + (screen.width() - size.width()) / 2,
                    screen.top() + (screen.height() - size.height()) / 2);
    optionsFrm()->move(at);
    qv::execDialog(optionsFrm(), QStringLiteral("OptionsFrm"));
}

void TMainFrm::dxBarButtonCheckUpdatesClick(bool fromTimer) {
    InfoServices* info = qv::app::info();
    // One check at a time: while one runs or its window is open, a start does nothing.
    if (!info || info->UpdateCheckBusy())
        return;
    CheckUpdateTimer->stop();
    info->StartUpdateCheck(fromTimer);
}

void TMainFrm::CheckUpdateTimerTimer() {
    // Never while a dialog is up: the timer stays armed and tries again at its next tick.
    if (ModalDialogActive)
        return;
    CheckUpdateTimer->stop();
    dxBarButtonCheckUpdatesClick(true);
}

void TMainFrm::dxBarButtonTipOfTheDay() {
    if (InfoServices* info = qv::app::info())
        info->ShowTipOfTheDay();
}

void TMainFrm::dxBarButtonColorSchemeClick() {
    auto* dlg = new TColorSchemeFrm(this);
    placeOverMainWindow(dlg);
    qv::execDialog(dlg, QStringLiteral("ColorSchemeFrm"));
}

bool TMainFrm::hasHookThread() const {
    return qv::app::desktop() && qv::app::desktop()->hasHookThread();
}

void TMainFrm::startHookThread() {
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->startHookThread();
}

void TMainFrm::enableHousekeepingTimer() {
    ReminderTimer->start();
}

void TMainFrm::GoToNavigatorDate(const QDate& date) {
    FSuppressGridRefresh = true;
    dateNavigator->setDate(date);
    FSuppressGridRefresh = false;
    emit navigatorSelectionChanged();
}

void TMainFrm::ApplyGridFonts(const QFont& calendarFont, const QFont& recordsFont, int headerHeight, int rowHeight,
                              bool widenNavigator) {
    dateNavigator->setFont(calendarFont);
    entriesGrid->setFont(recordsFont);
    if (headerHeight > 0)
        entriesGrid->horizontalHeader()->setFixedHeight(headerHeight);
    if (rowHeight > 0)
        entriesGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    dxDockPanel2Resize();
    // Only a navigator too narrow for one month of the new font makes the panel grow, by what it lacks.
    const int month = dateNavigator->monthSize().width();
    if (widenNavigator && dateNavigator->width() < month)
        setNavigationPanelWidth(navigationPanelWidth() + month - dateNavigator->width());
}

void TMainFrm::EnableUpdateTimer() {
    CheckUpdateTimer->start();
}

void TMainFrm::LoadBarLayout(const QString& registryPath) {
    // What the user can change of the bars here: the quick access toolbar's commands.
    try {
        qv::Registry reg;
        if (!reg.keyExists(registryPath) || !reg.openKeyReadOnly(registryPath))
            return;
        const QVariant stored = qv::settings::read(reg, qv::settings::Key::QATItems);
        if (!stored.isValid())
            return;
        const QStringList names = stored.toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QAction* a : ribbon->qatActions())
            ribbon->removeQATAction(a);
        for (const QString& n : names)
            if (QAction* a = action(n))
                ribbon->addQATAction(a);
    } catch (const std::exception&) {
        // A layout that cannot be read leaves the designed one.
    }
}

void TMainFrm::SaveBarLayout(const QString& registryPath) {
    QStringList names;
    for (QAction* a : ribbon->qatActions())
        names << a->objectName();
    try {
        qv::Registry reg;
        if (reg.openKey(registryPath, true))
            qv::settings::write(reg, qv::settings::Key::QATItems, names.join(QLatin1Char(';')));
    } catch (const std::exception&) {
    }
}

void TMainFrm::RepairRibbon() {
    // Tabs and groups are built in code and cannot come back empty; an empty quick access
    // toolbar gets its designed commands back.
    if (ribbon->qatActions().isEmpty())
        for (const char* n : {"dxBarButtonFind", "dxBarButtonPrint", "dxBarButtonHide"})
            ribbon->addQATAction(action(QString::fromLatin1(n)));
}

// ---------------------------------------------------------------------------------------------
// Ribbon and quick access toolbar

void TMainFrm::dxRibbon1Resize() {
    action(QStringLiteral("dxBarButtonBelowRibbon"))->setChecked(!ribbon->qatAbove());
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setChecked(ribbon->qatAbove());
    action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->setChecked(!ribbon->showTabGroups());
}

void TMainFrm::dxBarLargeButtonMinimizedRibbonClick() {
    ribbon->setShowTabGroups(!ribbon->showTabGroups());
    action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->setChecked(!ribbon->showTabGroups());
}

void TMainFrm::dxBarButtonVisibleClick() {
    ribbon->setQATVisible(!ribbon->qatVisible());
    action(QStringLiteral("dxBarButtonVisible"))->setChecked(ribbon->qatVisible());
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setEnabled(ribbon->qatVisible());
    action(QStringLiteral("dxBarButtonBelowRibbon"))->setEnabled(ribbon->qatVisible());
}

void TMainFrm::dxBarButtonAboveRibbonClick() {
    ribbon->setQATAbove(true);
}
void TMainFrm::dxBarButtonBelowRibbonClick() {
    ribbon->setQATAbove(false);
}

void TMainFrm::dxBarManagerMainShowCustomizingForm() {
    ModalDialogActive = true;
    if (style() == MixedStyle) {
        FQATWasVisible = ribbon->qatVisible();
        ribbon->setQATVisible(false);
    }
}

void TMainFrm::dxBarManagerMainHideCustomizingForm() {
    ModalDialogActive = false;
    if (style() == MixedStyle)
        ribbon->setQATVisible(FQATWasVisible);
}

void TMainFrm::dxBarManagerMainCustomize() {
    QList<QToolBar*> bars{dxBarManagerMainBarStandard, dxBarManagerMainBarRecords};
    bars += m_userBars;
    qv::BarCustomizeDialog dialog(
        bars,
        [this](const QString& name) {
            // A new bar goes below the others above the grid.
            auto* bar = new QToolBar(name, mainArea);
            bar->setObjectName(QStringLiteral("dxBarManagerMainBar") + QString::number(m_userBars.size() + 1));
            auto* v = static_cast<QVBoxLayout*>(mainArea->layout());
            v->insertWidget(v->indexOf(dxBarManagerMainBarRecords) + 1 + int(m_userBars.size()), bar);
            m_userBars.append(bar);
            dxBarManagerMainBarAdd(bar);
            installBarMenu(bar);
            bar->show();
            return bar;
        },
        this);
    dxBarManagerMainShowCustomizingForm();
    qv::execDialog(&dialog, QStringLiteral("dxBarManagerMainCustomizingForm"));
    dxBarManagerMainHideCustomizingForm();
}

void TMainFrm::installBarMenu(QToolBar* bar) {
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(qv::platformText(qv::TextOwner::Bars, QStringLiteral("&Customize...")), this,
                       &TMainFrm::dxBarManagerMainCustomize);
        menu.exec(bar->mapToGlobal(pos));
    });
}

void TMainFrm::dxBarManagerMainBarAdd(QToolBar* bar) {
    bar->setFloatable(false);
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
