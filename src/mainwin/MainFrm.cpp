#include "mainwin/MainFrm.h"

#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/Settings.h"
#include "app/OptionsFrm.h"
#include "app/OptionSettings.h"
#include "app/PaintHelpers.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "app/SplashScreenFrm.h"
#include "app/WinMain.h"
#include "app/WindowSettings.h"
#include "app/ColorSchemeFrm.h"
#include "desktop/DesktopPart.h"
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntryEditorSeam.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridEditing.h"
#include "mainwin/PasswordFrm.h"
#include "mainwin/CommandReport.h"
#include "mainwin/GoToDateFrm.h"
#include "mainwin/GridPainting.h"
#include "mainwin/GridView.h"
#include "mainwin/ImportWizardSeam.h"
#include "platform/core/DateSerial.h"
#include "platform/core/ProgramFolder.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarCustomizeDialog.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/desktop/Notifications.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/StyleIcons.h"
#include "platform/ui/WindowFit.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/ModalDialog.h"
#include "store/Backup.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"
#include "store/StoreViewHooks.h"

#include <QAction>
#include <QKeySequence>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TMainFrm* MainFrm = nullptr;

namespace {

constexpr int WM_LBUTTONUP = 514;
constexpr int WM_RBUTTONUP = 517;
constexpr int kMinMainAreaWidth = 300;

QString shortDate(const QDate& d) {
    return QLocale().toString(d, QLocale::ShortFormat);
}
QString shortTime(const QTime& t) {
    return QLocale().toString(t, QLocale::ShortFormat);
}

// Brings the program to the front while one of its dialogs is up.
void bringApplicationToFront() {
    if (QWidget* w = QApplication::activeModalWidget()) {
        w->raise();
        w->activateWindow();
    }
}

} // namespace

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent) {
    MainFrm = this;
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("Quorvel"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setMinimumSize(600, 400);
    resize(763, 532);
    qv::app::setMainWindow(this);
    qv::app::setEntryViews(this);

    ReminderTimer = new QTimer(this);
    ReminderTimer->setObjectName(QStringLiteral("ReminderTimer"));
    ReminderTimer->setInterval(1000);
    connect(ReminderTimer, &QTimer::timeout, this, &TMainFrm::ReminderTimerTimer);
    CheckUpdateTimer = new QTimer(this);
    CheckUpdateTimer->setObjectName(QStringLiteral("CheckUpdateTimer"));
    CheckUpdateTimer->setInterval(600000);
    connect(CheckUpdateTimer, &QTimer::timeout, this, &TMainFrm::CheckUpdateTimerTimer);
    GridTimer = new QTimer(this);
    GridTimer->setObjectName(QStringLiteral("GridTimer"));
    GridTimer->setInterval(500);
    GridTimer->setSingleShot(true);
    ColumnTimer = new QTimer(this);
    ColumnTimer->setObjectName(QStringLiteral("ColumnTimer"));
    ColumnTimer->setInterval(100);
    ColumnTimer->setSingleShot(true);
    ThemeTimer = new QTimer(this);
    ThemeTimer->setObjectName(QStringLiteral("ThemeTimer"));
    ThemeTimer->setInterval(1000);
    ThemeTimer->setSingleShot(true);
    connect(ThemeTimer, &QTimer::timeout, this, &TMainFrm::ThemeTimerTimer);

    buildActions();
    buildMenus();
    buildRibbon();
    buildDockSite();
    buildNavigationPanel();
    FormCreate();
}

TMainFrm::~TMainFrm() {
    FormDestroy();
    qv::app::setMainWindow(nullptr);
    qv::app::setEntryViews(nullptr);
    if (MainFrm == this)
        MainFrm = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Building the window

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

void TMainFrm::onStyleCommand(QAction* a) {
    // A click applies the style, also the one already in use. A button checked another way (an
    // accessibility toggle, setChecked) applies it once the toggle is over, unless a click did.
    connect(a, &QAction::triggered, this, [this, a] { SetWindowStyle(a); });
    connect(a, &QAction::toggled, this, [this, a](bool on) {
        if (!on || m_settingStyle)
            return;
        const Style wanted = a->objectName().endsWith(QLatin1String("Ribbon"))  ? RibbonStyle
                             : a->objectName().endsWith(QLatin1String("Mixed")) ? MixedStyle
                                                                                : StandardStyle;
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

    m_styleGroup = new QActionGroup(this);
    for (const char* n : {"dxBarButtonStandard", "dxBarButtonRibbon", "dxBarButtonMixed"})
        m_styleGroup->addAction(action(QString::fromLatin1(n)));
    action(QStringLiteral("dxBarButtonStandard"))->setChecked(true);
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
    for (const char* n : {"dxBarLargeButtonStandard", "dxBarLargeButtonRibbon", "dxBarLargeButtonMixed"})
        largeStyles->addAction(action(QString::fromLatin1(n)));
    action(QStringLiteral("dxBarLargeButtonStandard"))->setChecked(true);
    for (QActionGroup* group : {m_styleGroup, largeStyles})
        for (QAction* a : group->actions())
            onStyleCommand(a);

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
        for (const char* name : {"Drevant", "Ferrolin"})
            onCommand(QByteArray("dxBarButton").append(name).constData(), [name] {
                if (InfoServices* info = qv::app::info())
                    info->RunSiblingProgram(QString::fromLatin1(name));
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
    if (importWizardFactory())
        on("dxBarButtonImport", &TMainFrm::dxBarButtonImportClick);
    if (qv::app::programParts().createExportFrm)
        on("dxBarButtonExport", &TMainFrm::dxBarButtonExportClick);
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
    dxRibbon1 = new qv::Ribbon(top);
    dxRibbon1->setApplicationMenu(dxBarApplicationMenuMain);
    v->addWidget(dxRibbon1);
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
        const int tab = dxRibbon1->addTab(QString::fromLatin1(t.name), QString::fromLatin1(t.caption));
        for (const Group& g : t.groups) {
            QWidget* group = dxRibbon1->addGroup(tab, QString::fromLatin1(g.name), QString::fromLatin1(g.caption));
            for (const auto& [name, large] : g.items)
                dxRibbon1->addAction(group, action(QString::fromLatin1(name)), large);
            if (QString::fromLatin1(g.name) == QLatin1String("dxBarManagerMainBarLanguage"))
                dxRibbon1->addAction(group, dxBarSubItemLanguage->menuAction(), true);
        }
    }
    for (const char* n : {"dxBarButtonFind", "dxBarButtonPrint", "dxBarButtonHide"})
        dxRibbon1->addQATAction(action(QString::fromLatin1(n)));
    connect(dxRibbon1, &qv::Ribbon::resized, this, &TMainFrm::dxRibbon1Resize);
    connect(dxRibbon1, &qv::Ribbon::layoutChanged, this, &TMainFrm::dxRibbon1Resize);
    connect(dxRibbon1, &qv::Ribbon::helpButtonClicked, action(QStringLiteral("dxBarButtonContents")),
            &QAction::trigger);

    dxRibbonStatusBar1 = new QStatusBar(this);
    dxRibbonStatusBar1->setObjectName(QStringLiteral("dxRibbonStatusBar1"));
    setStatusBar(dxRibbonStatusBar1);
}

void TMainFrm::buildDockSite() {
    m_central = new QWidget(this);
    auto* h = new QHBoxLayout(m_central);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_autoHideTab = new QToolButton(m_central);
    m_autoHideTab->setObjectName(QStringLiteral("dxDockPanel2AutoHideTab"));
    m_autoHideTab->setText(QStringLiteral("Calendar"));
    m_autoHideTab->setFixedWidth(22);
    m_autoHideTab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_autoHideTab->hide();
    m_autoHideTab->installEventFilter(this);
    connect(m_autoHideTab, &QToolButton::clicked, this, [this] { showAutoHiddenPanel(!dxDockPanel2->isVisible()); });
    dxDockSite1 = new QSplitter(Qt::Horizontal, m_central);
    dxDockSite1->setObjectName(QStringLiteral("dxDockSite1"));
    dxDockSite1->setChildrenCollapsible(false);
    h->addWidget(m_autoHideTab);
    h->addWidget(dxDockSite1, 1);
    setCentralWidget(m_central);

    dxDockPanel1 = new QWidget(dxDockSite1);
    dxDockPanel1->setObjectName(QStringLiteral("dxDockPanel1"));
    dxDockPanel1->setMinimumWidth(kMinMainAreaWidth);
    dxDockPanel1->installEventFilter(this);
    auto* v = new QVBoxLayout(dxDockPanel1);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dxBarManagerMainBarRecords = new QToolBar(QStringLiteral("Records"), dxDockPanel1);
    dxBarManagerMainBarRecords->setObjectName(QStringLiteral("dxBarManagerMainBarRecords"));
    dxBarManagerMainBarRecords->setIconSize(QSize(16, 16));
    dxBarManagerMainBarRecords->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char* n :
         {"dxBarButtonNew", "dxBarButtonEdit", "dxBarButtonDelete", "", "dxBarButtonRCut", "dxBarButtonRCopy",
          "dxBarButtonRPaste", "", "dxBarButtonMarkCompleted", "dxBarButtonShowCompleted"}) {
        if (!*n)
            dxBarManagerMainBarRecords->addSeparator();
        else
            dxBarManagerMainBarRecords->addAction(action(QString::fromLatin1(n)));
    }
    v->addWidget(dxBarManagerMainBarRecords);
    installBarMenu(dxBarManagerMainBarRecords);
    cxGrid1 = new TGridView(dxDockPanel1);
    installGridEditing();
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        (isStandardStyle() ? dxBarPopupMenuRecords : dxRibbonPopupMenuRecords)->popup(cxGrid1->mapToGlobal(pos));
    });
    v->addWidget(cxGrid1, 1);
    installColumnFitting();
    connect(cxGrid1->model(), &QAbstractItemModel::rowsInserted, this, &TMainFrm::UpdateGridBackground);
    connect(cxGrid1->model(), &QAbstractItemModel::rowsRemoved, this, &TMainFrm::UpdateGridBackground);
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { GetSelectedEntryCount(true, false); });
    cxGrid1->setDragEnabled(true);
    cxGrid1->setDragDropMode(QAbstractItemView::DragOnly);
    cxGrid1->setDefaultDropAction(Qt::MoveAction);
    cxGrid1->installEventFilter(this);
    cxGrid1->viewport()->installEventFilter(this);
}

void TMainFrm::buildNavigationPanel() {
    dxDockPanel2 = new QWidget;
    dxDockPanel2->setObjectName(QStringLiteral("dxDockPanel2"));
    dxDockPanel2->installEventFilter(this);
    auto* v = new QVBoxLayout(dxDockPanel2);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dxBarManagerMainBarStandard = new QToolBar(QStringLiteral("Standard"), dxDockPanel2);
    dxBarManagerMainBarStandard->setObjectName(QStringLiteral("dxBarManagerMainBarStandard"));
    dxBarManagerMainBarStandard->setIconSize(QSize(16, 16));
    for (const char* n :
         {"dxBarButtonFind", "dxBarButtonPrint", "dxBarButtonGoToDate", "dxBarButtonOptions", "dxBarButtonHide"})
        dxBarManagerMainBarStandard->addAction(action(QString::fromLatin1(n)));
    v->addWidget(dxBarManagerMainBarStandard);
    installBarMenu(dxBarManagerMainBarStandard);

    MyDrawPanel2 = new TMyDrawPanel(dxDockPanel2);
    MyDrawPanel2->setObjectName(QStringLiteral("MyDrawPanel2"));
    MyDrawPanel2->SetBorders(false);
    v->addWidget(MyDrawPanel2, 1);
    auto* inner = new QVBoxLayout(MyDrawPanel2);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    MyDrawPanel7 = new TMyDrawPanel(MyDrawPanel2);
    MyDrawPanel7->setObjectName(QStringLiteral("MyDrawPanel7"));
    MyDrawPanel7->setFixedHeight(24);
    MyDrawPanel7->installEventFilter(this);
    auto* cap = new QHBoxLayout(MyDrawPanel7);
    cap->setContentsMargins(0, 0, 0, 0);
    PaintBox1 = new qv::PaintBox(MyDrawPanel7);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setHint(QStringLiteral("Calendar"));
    cap->addWidget(PaintBox1);
    PaintBox1->onPaint = [this](QPainter& p) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(9);
        f.setBold(true);
        DrawNavPaneCaption(p, PaintBox1->rect(), PaintBox1->hint(), f);
    };
    MyDrawPanelButton = new TMyDrawPanel(MyDrawPanel7);
    MyDrawPanelButton->setObjectName(QStringLiteral("MyDrawPanelButton"));
    MyDrawPanelButton->setFixedSize(18, 18);
    MyDrawPanelButton->OnDraw = [this](TMyDrawPanel*, QPainter& p) {
        DrawSkinButton(p, MyDrawPanel7->size(), MyDrawPanelButton->size(), m_pinHot, m_pinPressed, !m_navAutoHide);
    };
    connect(MyDrawPanelButton, &TMyDrawPanel::mouseEntered, this, [this] {
        m_pinHot = true;
        MyDrawPanelButton->update();
    });
    connect(MyDrawPanelButton, &TMyDrawPanel::mouseLeft, this, [this] {
        m_pinHot = m_pinPressed = false;
        MyDrawPanelButton->update();
    });
    connect(MyDrawPanelButton, &TMyDrawPanel::mousePressed, this, [this] {
        m_pinHot = false;
        m_pinPressed = true;
        MyDrawPanelButton->update();
    });
    connect(MyDrawPanelButton, &TMyDrawPanel::mouseReleased, this, [this] {
        m_pinHot = true;
        m_pinPressed = false;
        MyDrawPanelButton->update();
    });
    connect(MyDrawPanelButton, &TMyDrawPanel::clicked, this, &TMainFrm::dxBarButtonFloatingPanelClick);
    inner->addWidget(MyDrawPanel7);

    cxDateNavigator1 = new qv::DateNavigator(MyDrawPanel2);
    cxDateNavigator1->setObjectName(QStringLiteral("cxDateNavigator1"));
    cxDateNavigator1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxDateNavigator1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        (isStandardStyle() ? dxBarPopupMenuDateNavigator : dxRibbonPopupMenuDateNavigator)
            ->popup(cxDateNavigator1->mapToGlobal(pos));
    });
    connect(cxDateNavigator1, &qv::DateNavigator::selectionChanged, this, [this] {
        if (!FSuppressGridRefresh)
            emit navigatorSelectionChanged();
    });
    connect(this, &TMainFrm::navigatorSelectionChanged, this, &TMainFrm::cxDateNavigator1SelectionChanged);
    cxDateNavigator1->setAcceptedDropFormat(TEntriesModel::rowsMimeType());
    connect(cxDateNavigator1, &qv::DateNavigator::dropped, this,
            [this](const QDate& day, const QMimeData*, Qt::DropAction) {
                // The Ctrl key is read once, at the drop: held copies, otherwise the rows move.
                cxDateNavigator1DragDrop(day, QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
            });
    auto* navBox = new QVBoxLayout;
    navBox->setContentsMargins(3, 3, 3, 3);
    navBox->addWidget(cxDateNavigator1);
    inner->addLayout(navBox, 1);

    MyDrawPanel1 = new TMyDrawPanel(MyDrawPanel2);
    MyDrawPanel1->setObjectName(QStringLiteral("MyDrawPanel1"));
    MyDrawPanel1->setFixedHeight(66);
    inner->addWidget(MyDrawPanel1);
    PaintBox2 = new qv::PaintBox(MyDrawPanel1);
    PaintBox2->setObjectName(QStringLiteral("PaintBox2"));
    PaintBox2->setGeometry(0, 0, 197, 20);
    MyDrawPanel1->installEventFilter(this);
    PaintBox2->onPaint = [this](QPainter& p) {
        const bool collapsed = dateBoxCollapsed();
        const QString text =
            collapsed ? FTodayText + QLatin1Char(' ') + shortDate(QDate::currentDate()) : FDateTimeText;
        DrawHeaderBand(p, PaintBox2->rect(), m_headerHot, PaintBox2->tag() == 1, text, true, collapsed, font());
    };
    connect(PaintBox2, &qv::PaintBox::mouseEntered, this, [this] {
        PaintBox2->setTag(0);
        PaintBox2->setToolTip({});
        m_headerHot = true;
        PaintBox2->update();
    });
    connect(PaintBox2, &qv::PaintBox::mouseLeft, this, [this] {
        PaintBox2->setTag(0);
        PaintBox2->setToolTip({});
        m_headerHot = false;
        PaintBox2->update();
    });
    connect(PaintBox2, &qv::PaintBox::mouseMoved, this, [this](const QPoint& pos) {
        if (!dateBoxCollapsed())
            return;
        const QRect r = HeaderBandTextRect(PaintBox2->rect(), true);
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        const QString text =
            FitTextToWidth(FTodayText + QLatin1Char(' ') + shortDate(QDate::currentDate()), fm, r.width());
        const int d = (r.height() - fm.height()) / 2;
        const bool over = pos.x() >= r.left() && pos.x() <= r.left() + fm.horizontalAdvance(text) &&
                          pos.y() >= r.top() + d && pos.y() <= r.top() + r.height() - d;
        PaintBox2->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (over != (PaintBox2->tag() == 1)) {
            PaintBox2->setTag(over ? 1 : 0);
            PaintBox2->setToolTip(over ? action(QStringLiteral("dxBarButtonGoToToday"))->text().remove(QLatin1Char('&'))
                                       : QString());
            PaintBox2->update();
        }
    });
    connect(PaintBox2, &qv::PaintBox::clicked, this, &TMainFrm::PaintBox2Click);
    cxLabel1 = new QLabel(MyDrawPanel1);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->move(10, 25);
    cxLabel1->setCursor(Qt::PointingHandCursor);
    cxLabel1->installEventFilter(this);
    cxLabel2 = new QLabel(MyDrawPanel1);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxLabel2->move(10, 44);

    dxDockSite1->insertWidget(0, dxDockPanel2);
    dxDockSite1->setStretchFactor(0, 0);
    dxDockSite1->setStretchFactor(1, 1);
    dxDockSite1->setSizes({m_navWidth, 763 - m_navWidth});
    dxDockPanel2Resize();
}

// ---------------------------------------------------------------------------------------------
// Creation, showing, closing

void TMainFrm::FormCreate() {
    FEventInserted = false;
    FTrayBusy = false;
    FChangingBackground = false;
    FSuppressGridRefresh = false;
    FStarting = true;
    FFirstShowPending = true;
    QImage big = TrayIconImage(QDate::currentDate().day()).scaled(32, 32);
    setWindowIcon(QIcon(QPixmap::fromImage(big)));
    ClearTmpFiles();
    SweepLeftoversAtStart();
    if (OptionsFrm)
        OptionsFrm->ApplyGridColumns(true, false);
    LoadToolbarLayout();
    FLastDate = QDate::currentDate();
    FGridBackground = QImage();
    // The session will not wait for questions: open editors save what they hold.
    if (auto* app = qobject_cast<qv::Application*>(QCoreApplication::instance()))
        connect(app, &qv::Application::sessionEnding, this, [] {
            if (EntryEditors* editors = entryEditors())
                editors->CloseAllEditors(true);
        });
    buildTray();
    ApplyLanguage();
    qv::app::registerForm(this, qv::app::FormRank::MainFrm, [this] { ApplyLanguage(); });
    LoadInterfaceSettings();
    // The language menu warns itself when the stored language has lost its file.
    BuildLanguageMenu(dxBarSubItemLanguage, true, [this](const QString& name) { LanguageItemClick(name); });
    FLanguageName = LanguageName();

    m_storeViews = MakeMainStoreViews(this);
    setStoreViews(m_storeViews.get());
    LoadViewSettings();
    action(QStringLiteral("dxBarButtonShowCompleted"))->setChecked(FShowCompleted);
    applyDesktopEntryFilter();
    if (DatabasesDM)
        // The calendar's messages go over the splash, never under it.
        connect(DatabasesDM, &TDatabasesDM::aboutToAskUser, this, [] {
            if (SplashScreenFrm && SplashScreenFrm->isVisible())
                SplashScreenFrm->hide();
        });
    if (!DatabasesDM || !DatabasesDM->OpenDatabase()) {
        ApplicationTerminate();
        FStarting = false;
        return;
    }
    installEntryCommands();
    installWindowCommands();
    double firstFrom = 0, firstTo = 0;
    if (const qv::SchedulerStorage* first = FirstMonthEntries(&firstFrom, &firstTo)) {
        // The rest of the calendar is read behind the first wallpaper, which draws from the
        // first weeks' entries; a later month, the grid and every command wait for the rest.
        SetDesktopFirstEntries(first, firstFrom, firstTo, [] { FinishEntriesLoad(); });
        m_gridFillPending = !isVisible();
        WhenEntriesLoaded([this] { entriesLoaded(); });
    } else {
        entriesLoaded();
    }
    FStarting = false;
    if (optionChecked(&TOptionsFrm::cxCheckBox31, false) && OptionsFrm &&
        qv::dateFromSerial(OptionsFrm->FLastUpdateCheck) != QDate::currentDate())
        CheckUpdateTimer->start();
    m_created = true;
    writeCommandReportOnRequest(this);
}

void TMainFrm::buildTray() {
    FTrayIcon = new QSystemTrayIcon(this);
    FTrayIcon->setObjectName(QStringLiteral("FTrayIcon"));
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            WMTrayIcon(WM_LBUTTONUP);
        else if (reason == QSystemTrayIcon::Context)
            WMTrayIcon(WM_RBUTTONUP);
    });
    m_trayWasAvailable = QSystemTrayIcon::isSystemTrayAvailable();
}

void TMainFrm::entriesLoaded() {
    // After the whole read: the storage may be filled on another thread until then.
    installStorageHandlers();
    if (SetDesktopWholeEntries())
        QTimer::singleShot(0, this, [this] { DayChanged(); });
    // Opening the database has filled the grid already, unless the calendar was read while the
    // start built the windows. Then a hidden window fills it once the first events are handled,
    // after the first wallpaper, or as it shows, whichever comes first.
    if (FDayCount == 0 && !isVisible()) {
        m_gridFillPending = true;
        QTimer::singleShot(0, this, [this] { fillPendingGrid(); });
    } else {
        FillEntriesGrid(false);
    }
}

void TMainFrm::fillPendingGrid() {
    if (std::exchange(m_gridFillPending, false))
        FillEntriesGrid(false);
}

void TMainFrm::showEvent(QShowEvent* event) {
    fillPendingGrid();
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TMainFrm::FormShow() {
    ::ApplyGridFonts(true, false);
    updateDateLabels();
    cxLabel2->setText(FTimeText + QLatin1Char(' ') + shortTime(QTime::currentTime()));
    cxLabel2->adjustSize();
    if (FFirstShowPending) {
        FFirstShowPending = false;
        // The designed size grows until the Records bar shows every command, none behind its arrow.
        if (const int missing = dxBarManagerMainBarRecords->sizeHint().width() - dxBarManagerMainBarRecords->width();
            !dxBarManagerMainBarRecords->isHidden() && missing > 0)
            resize(width() + missing, height());
        LoadMainFormBounds();
        FNormalHeight = height();
        LoadGridLayout();
        LoadNavigationBarSettings();
        cxGrid1Resize();
    }
    if (!isMaximized() && FNormalHeight > 0 && height() != FNormalHeight)
        resize(width(), FNormalHeight);
}

bool TMainFrm::optionChecked(QCheckBox* TOptionsFrm::*box, bool fallback) const {
    // The Options controls are read directly; before they exist the shipped default holds.
    return OptionsFrm ? (OptionsFrm->*box)->isChecked() : fallback;
}

void TMainFrm::closeEvent(QCloseEvent* event) {
    if (m_destroyed) {
        event->accept();
        return;
    }
    SaveWindowSettings();
    const bool command = action(QStringLiteral("dxBarButtonHide"))->property("tag").toInt() == 1;
    if (command || optionChecked(&TOptionsFrm::cxCheckBox4, true)) {
        if (!trayCanHide()) {
            event->ignore();
            showMinimized();
            return;
        }
        event->accept(); // the close hides the window; the program lives on in the tray
        FNormalHeight = height();
        m_hidingToTray = true;
        return;
    }
    event->accept();
    ApplicationTerminate();
}

void TMainFrm::StartHidden() {
    // The window stays hidden as asked. Without a tray icon to open it from, the user learns how to
    // reach it, in a way that neither waits nor covers the desktop calendar for long.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return;
    const QString text = GetLanguageText(
        QStringLiteral("Messages"), QStringLiteral("Tray message2"),
        QStringLiteral("This desktop has no system tray, so Quorvel has no icon to open it from. The calendar is "
                       "on your desktop; start Quorvel again to open its window."));
    qv::desktop::showNotification(QStringLiteral("Quorvel"), text,
                                  [text] { qv::noticeBox(text, MB_OK | MB_ICONINFORMATION); });
}

bool TMainFrm::trayCanHide() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return true;
    if (!m_noTrayTold) {
        m_noTrayTold = true;
        // After the window has gone to the taskbar, not inside the close or minimize under way.
        QTimer::singleShot(0, this, [] {
            qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Tray message1"),
                                           QStringLiteral("This desktop has no system tray, so Quorvel is minimized "
                                                          "to the taskbar instead of hiding in the tray.")),
                           MB_OK | MB_ICONINFORMATION);
        });
    }
    return false;
}

void TMainFrm::dxBarButtonExit() {
    // Unsaved entries are never dropped silently; Cancel in an editor's question keeps the program.
    if (EntryEditors* editors = entryEditors(); editors && !editors->CloseAllEditors(false))
        return;
    SaveWindowSettings();
    ApplicationTerminate();
}

void TMainFrm::applyDesktopEntryFilter() {
    if (FShowCompleted)
        SetDesktopEntryFilter({});
    else
        SetDesktopEntryFilter(cxSchedulerStorage1FilterEvent);
}

void TMainFrm::FormDestroy() {
    if (EntriesListFrm)
        delete EntriesListFrm;
    removeStorageHandlers();
    setStoreViews(nullptr);
    SetDesktopEntryFilter({});
    m_destroyed = true;
    hide();
    if (m_created)
        SaveWindowSettings();
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->stopHookThread();
    FGridBackground = QImage();
    if (FTrayIcon) {
        NotifyTrayIcon(NIM_DELETE);
        delete FTrayIcon;
        FTrayIcon = nullptr;
    }
    // The navigation panel may be parked outside the dock site while it hides automatically.
    if (dxDockPanel2 && !dxDockPanel2->parent())
        delete dxDockPanel2;
}

void TMainFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(1);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainFrm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    switch (event->type()) {
    case QEvent::WindowStateChange:
        // Minimizing goes to the tray when the user asked for it.
        if (isMinimized() && isVisible() && optionChecked(&TOptionsFrm::cxCheckBox29, false) && trayCanHide()) {
            QTimer::singleShot(0, this, [this] {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                dxBarButtonHideClick();
            });
        }
        break;
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
        ThemeChanged();
        break;
    default:
        break;
    }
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
    if (!OptionsFrm)
        return;
    const QSize size = PlacedSize(OptionsFrm);
    QPoint at = CentredOverMainWindow(this, size);
    // Options alone never opens reaching past the top or the bottom of the screen.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    if (isVisible() && (at.y() < screen.top() || at.y() + size.height() > screen.bottom() + 1))
        at = QPoint(screen.left() + (screen.width() - size.width()) / 2,
                    screen.top() + (screen.height() - size.height()) / 2);
    OptionsFrm->move(at);
    qv::execDialog(OptionsFrm, QStringLiteral("OptionsFrm"));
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
    auto* dlg = ColorSchemeFrm ? ColorSchemeFrm : new TColorSchemeFrm(this);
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
    cxDateNavigator1->setDate(date);
    FSuppressGridRefresh = false;
    emit navigatorSelectionChanged();
}

void TMainFrm::ApplyGridFonts(const QFont& calendarFont, const QFont& recordsFont, int headerHeight, int rowHeight,
                              bool widenNavigator) {
    cxDateNavigator1->setFont(calendarFont);
    cxGrid1->setFont(recordsFont);
    if (headerHeight > 0)
        cxGrid1->horizontalHeader()->setFixedHeight(headerHeight);
    if (rowHeight > 0)
        cxGrid1->verticalHeader()->setDefaultSectionSize(rowHeight);
    dxDockPanel2Resize();
    // Only a navigator too narrow for one month of the new font makes the panel grow, by what it lacks.
    const int month = cxDateNavigator1->monthSize().width();
    if (widenNavigator && cxDateNavigator1->width() < month)
        setNavigationPanelWidth(navigationPanelWidth() + month - cxDateNavigator1->width());
}

void TMainFrm::EnableUpdateTimer() {
    CheckUpdateTimer->start();
}

void TMainFrm::LoadBarLayout(const QString& registryPath) {
    // What the user can change of the bars here: the quick access toolbar's commands.
    try {
        qv::Registry reg;
        if (!reg.keyExists(registryPath) || !reg.openKeyReadOnly(registryPath) ||
            reg.getDataType(QStringLiteral("QATItems")) != qv::RegDataType::String)
            return;
        const QStringList names =
            reg.readString(QStringLiteral("QATItems")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QAction* a : dxRibbon1->qatActions())
            dxRibbon1->removeQATAction(a);
        for (const QString& n : names)
            if (QAction* a = action(n))
                dxRibbon1->addQATAction(a);
    } catch (const std::exception&) {
        // A layout that cannot be read leaves the designed one.
    }
}

void TMainFrm::SaveBarLayout(const QString& registryPath) {
    QStringList names;
    for (QAction* a : dxRibbon1->qatActions())
        names << a->objectName();
    try {
        qv::Registry reg;
        if (reg.openKey(registryPath, true))
            reg.writeString(QStringLiteral("QATItems"), names.join(QLatin1Char(';')));
    } catch (const std::exception&) {
    }
}

void TMainFrm::RepairRibbon() {
    // Tabs and groups are built in code and cannot come back empty; an empty quick access
    // toolbar gets its designed commands back.
    if (dxRibbon1->qatActions().isEmpty())
        for (const char* n : {"dxBarButtonFind", "dxBarButtonPrint", "dxBarButtonHide"})
            dxRibbon1->addQATAction(action(QString::fromLatin1(n)));
}

// ---------------------------------------------------------------------------------------------
// Interface style and colours

TMainFrm::Style TMainFrm::style() const {
    if (action(QStringLiteral("dxBarButtonRibbon"))->isChecked())
        return RibbonStyle;
    if (action(QStringLiteral("dxBarButtonMixed"))->isChecked())
        return MixedStyle;
    return StandardStyle;
}

void TMainFrm::SetWindowStyle(QAction* Sender) {
    // The checked states set below would come back here through the buttons' toggles.
    const QScopedValueRollback<bool> setting(m_settingStyle, true);
    const QString caption = windowTitle();
    QAction* smallRibbon = action(QStringLiteral("dxBarButtonRibbon"));
    QAction* smallMixed = action(QStringLiteral("dxBarButtonMixed"));
    bool recolour = false;
    if ((Sender == smallRibbon || Sender == smallMixed) && cxLookAndFeelController1.NativeStyle) {
        // The ribbon styles are always skinned.
        cxLookAndFeelController1.SkinName = QStringLiteral("Office2007Blue");
        cxLookAndFeelController1.NativeStyle = false;
        recolour = true;
    }
    const QString name = Sender ? Sender->objectName() : QString();
    if (name.startsWith(QLatin1String("dxBarLargeButton"))) {
        QAction* small = action(QStringLiteral("dxBarButton") + name.mid(16));
        if (small)
            small->setChecked(true);
        if ((small == smallRibbon || small == smallMixed) && cxLookAndFeelController1.NativeStyle) {
            cxLookAndFeelController1.SkinName = QStringLiteral("Office2007Blue");
            cxLookAndFeelController1.NativeStyle = false;
            recolour = true;
        }
    } else if (Sender && !Sender->isChecked()) {
        Sender->setChecked(true);
    }
    const Style st = style();
    if (FTrayIcon)
        NotifyTrayIcon(NIM_DELETE);

    setUpdatesEnabled(false);
    dxRibbon1->setVisible(st != StandardStyle);
    dxRibbonStatusBar1->setVisible(st != StandardStyle);
    dxRibbon1->setShowTabGroups(st == RibbonStyle);
    action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->setChecked(!dxRibbon1->showTabGroups());
    for (const char* s : {"Standard", "Ribbon", "Mixed"})
        action(QStringLiteral("dxBarLargeButton") + QString::fromLatin1(s))
            ->setChecked(action(QStringLiteral("dxBarButton") + QString::fromLatin1(s))->isChecked());
    setWindowTitle(caption);

    // The bar layout is not kept apart from the style here, so the style decides the bars also
    // while the window is hidden.
    dxBarManagerMainMMenu->setVisible(st == StandardStyle);
    dxBarManagerMainBarStandard->setVisible(st != RibbonStyle);
    dxBarManagerMainBarRecords->setVisible(st != RibbonStyle);

    if (st != StandardStyle) {
        dxRibbon1->setPopupMenuItems(
            st == RibbonStyle ? (qv::Ribbon::Items | qv::Ribbon::QATPosition | qv::Ribbon::QATAddRemoveItem |
                                 qv::Ribbon::MinimizeRibbon)
                              : (qv::Ribbon::Items | qv::Ribbon::QATPosition | qv::Ribbon::QATAddRemoveItem));
        dxRibbon1->setColorSchemeName(cxLookAndFeelController1.SkinName);
        dxRibbon1->setCurrentTab(0);
        action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->setEnabled(st == RibbonStyle);
    }
    if (FTrayIcon) {
        NotifyTrayIcon(NIM_ADD);
        NotifyTrayIcon(NIM_MODIFY);
    }
    setUpdatesEnabled(true);
    if (recolour)
        SetWindowColor(false);
    else
        ApplyColorSchemeToForms();

    if (isVisible()) {
        const int need = cxDateNavigator1->monthSize().height();
        if (cxDateNavigator1->height() < need)
            resize(width(), height() + need - cxDateNavigator1->height());
    }
    m_appliedStyle = style();
    if (!FFirstShowPending)
        SaveInterfaceSettings();
}

QMenu* TMainFrm::currentTrayMenu() const {
    return isStandardStyle() ? dxBarPopupMenuTray : dxRibbonPopupMenuTray;
}

void TMainFrm::SetWindowColor(bool Save) {
    const bool native = cxLookAndFeelController1.NativeStyle;
    QPalette pal = QApplication::palette();
    if (native) {
        dxRibbon1->setColorSchemeName(QStringLiteral("Office2007Silver"));
        cxGrid1->setFrameShape(QFrame::StyledPanel);
        LoadColorPalette(QString(), true);
    } else {
        dxRibbon1->setColorSchemeName(cxLookAndFeelController1.SkinName);
        cxLookAndFeelController1.NativeStyle = false;
        cxGrid1->setFrameShape(QFrame::NoFrame);
        LoadColorPalette(cxLookAndFeelController1.SkinName, false);
        pal.setColor(QPalette::Window, paletteColor(PaletteContentColor));
        pal.setColor(QPalette::Button, paletteColor(PaletteFaceColor));
        pal.setColor(QPalette::ButtonText, paletteColor(PaletteTextColor));
        pal.setColor(QPalette::WindowText, paletteColor(PaletteTextColor));
    }
    pal.setColor(QPalette::Window, paletteColor(PaletteContentColor));
    setPalette(pal);
    const QColor panels = native ? QApplication::palette().color(QPalette::Base) : paletteColor(PaletteInfoColor);
    for (TMyDrawPanel* p : {MyDrawPanel1, MyDrawPanel7, MyDrawPanel2})
        p->SetColor(panels);
    PaintBox1->update();
    PaintBox2->update();
    MyDrawPanelButton->update();
    ApplyColorSchemeToForms();
    DesktopServices* desktop = qv::app::desktop();
    if (desktop && OptionsFrm && OptionsFrm->FCellMode == 0 && !FStarting)
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    if (Save)
        SaveInterfaceSettings();
}

void TMainFrm::ThemeChanged() {
    if (cxLookAndFeelController1.NativeStyle && ThemeTimer)
        ThemeTimer->start();
}

void TMainFrm::ThemeTimerTimer() {
    ThemeTimer->stop();
    if (cxLookAndFeelController1.NativeStyle)
        SetWindowColor(false);
}

// ---------------------------------------------------------------------------------------------
// Ribbon and quick access toolbar

void TMainFrm::dxRibbon1Resize() {
    action(QStringLiteral("dxBarButtonBelowRibbon"))->setChecked(!dxRibbon1->qatAbove());
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setChecked(dxRibbon1->qatAbove());
    action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->setChecked(!dxRibbon1->showTabGroups());
}

void TMainFrm::dxBarLargeButtonMinimizedRibbonClick() {
    dxRibbon1->setShowTabGroups(!dxRibbon1->showTabGroups());
    action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->setChecked(!dxRibbon1->showTabGroups());
}

void TMainFrm::dxBarButtonVisibleClick() {
    dxRibbon1->setQATVisible(!dxRibbon1->qatVisible());
    action(QStringLiteral("dxBarButtonVisible"))->setChecked(dxRibbon1->qatVisible());
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setEnabled(dxRibbon1->qatVisible());
    action(QStringLiteral("dxBarButtonBelowRibbon"))->setEnabled(dxRibbon1->qatVisible());
}

void TMainFrm::dxBarButtonAboveRibbonClick() {
    dxRibbon1->setQATAbove(true);
}
void TMainFrm::dxBarButtonBelowRibbonClick() {
    dxRibbon1->setQATAbove(false);
}

void TMainFrm::dxBarManagerMainShowCustomizingForm() {
    ModalDialogActive = true;
    if (style() == MixedStyle) {
        FQATWasVisible = dxRibbon1->qatVisible();
        dxRibbon1->setQATVisible(false);
    }
}

void TMainFrm::dxBarManagerMainHideCustomizingForm() {
    ModalDialogActive = false;
    if (style() == MixedStyle)
        dxRibbon1->setQATVisible(FQATWasVisible);
}

void TMainFrm::dxBarManagerMainCustomize() {
    QList<QToolBar*> bars{dxBarManagerMainBarStandard, dxBarManagerMainBarRecords};
    bars += m_userBars;
    qv::BarCustomizeDialog dialog(
        bars,
        [this](const QString& name) {
            // A new bar goes below the others above the grid.
            auto* bar = new QToolBar(name, dxDockPanel1);
            bar->setObjectName(QStringLiteral("dxBarManagerMainBar") + QString::number(m_userBars.size() + 1));
            auto* v = static_cast<QVBoxLayout*>(dxDockPanel1->layout());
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

// ---------------------------------------------------------------------------------------------
// Window settings

void TMainFrm::LoadInterfaceSettings() {
    const TInterfaceSettings s = ReadInterfaceSettings();
    cxLookAndFeelController1.SkinName = ResolveSkinName(s.InterfaceColor);
    cxLookAndFeelController1.NativeStyle = s.NativeColors;
    SetWindowColor(false);
    QAction* button = action(s.Interface == 1   ? QStringLiteral("dxBarButtonRibbon")
                             : s.Interface == 2 ? QStringLiteral("dxBarButtonMixed")
                                                : QStringLiteral("dxBarButtonStandard"));
    {
        const QScopedValueRollback<bool> setting(m_settingStyle, true);
        button->setChecked(true);
    }
    SetWindowStyle(button);
    if (style() != MixedStyle)
        dxRibbon1->setShowTabGroups(!s.MinimizedRibbon);
    dxRibbon1->setQATVisible(s.QATVisible);
    action(QStringLiteral("dxBarButtonVisible"))->setChecked(s.QATVisible);
    dxRibbon1->setQATAbove(s.QATAbove);
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setEnabled(s.QATVisible);
    action(QStringLiteral("dxBarButtonBelowRibbon"))->setEnabled(s.QATVisible);
    dxRibbon1Resize();
}

void TMainFrm::SaveInterfaceSettings() {
    TInterfaceSettings s;
    s.InterfaceColor = cxLookAndFeelController1.SkinName;
    s.NativeColors = cxLookAndFeelController1.NativeStyle;
    s.Interface = style() == RibbonStyle ? 1 : style() == MixedStyle ? 2 : 0;
    s.MinimizedRibbon = !dxRibbon1->showTabGroups();
    s.QATVisible = dxRibbon1->qatVisible();
    s.QATAbove = dxRibbon1->qatAbove();
    TFormBounds b;
    if (FFirstShowPending) {
        // Never shown this run: the stored bounds stay what they were.
        b = ReadFormBounds(TBoundsKey::MainForm);
    } else {
        const bool restored = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
        const QRect r = restored ? geometry() : normalGeometry();
        b.Left = r.x();
        b.Top = r.y();
        b.Width = r.width();
        b.Height = r.height();
        b.Maximized = (windowState() & Qt::WindowMaximized) != 0;
    }
    WriteInterfaceSettings(s, b);
}

void TMainFrm::LoadMainFormBounds() {
    const TFormBounds b = ReadFormBounds(TBoundsKey::MainForm);
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    if (FormBoundsUsable(b, screen)) {
        setGeometry(b.Left, b.Top, b.Width, b.Height);
        // Bounds saved on a larger screen give way to this one, the restored ones too.
        qv::fitToScreen(this);
        if (b.Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        move(CenteredOnScreen(size(), screen));
        qv::fitToScreen(this);
    }
}

void TMainFrm::LoadViewSettings() {
    const TViewSettings s = ReadViewSettings();
    FShowCompleted = s.ShowCompletedAppointments;
    if (!s.CalendarDateVisible && !dateBoxCollapsed())
        PaintBox2Click();
}

void TMainFrm::SaveViewSettings() {
    TViewSettings s;
    s.ShowCompletedAppointments = FShowCompleted;
    s.CalendarDateVisible = !dateBoxCollapsed();
    WriteViewSettings(s);
    // Layouts are read at the first show; before it there is nothing of ours to write back.
    if (!FFirstShowPending) {
        SaveGridLayout();
        SaveNavigationBarSettings();
    }
}

void TMainFrm::SaveWindowSettings() {
    qv::RegistryBatch batch; // one write of the settings file for the whole save
    SaveInterfaceSettings();
    SaveViewSettings();
    SaveToolbarLayout();
}

void TMainFrm::SaveGridLayout() {
    WriteGridLayout(true, cxGrid1->currentLayout());
}

void TMainFrm::LoadGridLayout() {
    cxGrid1->applyLayout(ReadGridLayout(true));
    if (cxGrid1->rowCount() > 0) {
        cxGrid1->clearSelection();
        cxGrid1->selectRow(0);
    }
}

void TMainFrm::LoadNavigationBarSettings() {
    const TNavigationBarSettings s = ReadNavigationBarSettings(navigationPanelWidth());
    if (s.BarAlign == 1)
        dxBarButtonRightAlignClick();
    else
        dxBarButtonLeftAlignClick();
    if (s.BarWidth != navigationPanelWidth())
        setNavigationPanelWidth(s.BarWidth);
    setNavigationPanelAutoHide(s.AutoHideBar);
}

void TMainFrm::SaveNavigationBarSettings() {
    TNavigationBarSettings s;
    s.AutoHideBar = m_navAutoHide;
    s.BarAlign = m_navAtRight ? 1 : 0;
    s.BarWidth = navigationPanelWidth();
    WriteNavigationBarSettings(s);
}

// ---------------------------------------------------------------------------------------------
// Texts

namespace {

// How a looked-up text is put on its target.
enum Treatment { Plain, Ellipsis, Colon, Blank };

struct TextRow {
    const char* section;
    const char* key;
    const char* english; // nullptr: the key itself
    bool lookUp;         // through GetLanguageText (line breaks) and with the product name
    std::initializer_list<std::pair<const char*, Treatment>> targets;
};

// "tab:N" is a ribbon tab, "group:T:N" the N-th group of tab T, anything else an action or a menu.
const TextRow kTexts[] = {
    {"Toolbars", "File", nullptr, false, {{"dxBarSubItemFile", Plain}, {"group:1:1", Plain}}},
    {"Toolbars", "Find", nullptr, false, {{"dxBarButtonFind", Plain}, {"dxBarLargeButtonFind", Plain}}},
    {"Toolbars", "Backup", nullptr, false, {{"dxBarButtonBackup", Ellipsis}}},
    {"Toolbars", "Restore", nullptr, false, {{"dxBarButtonRestore", Ellipsis}}},
    {"Toolbars", "Import", nullptr, false, {{"dxBarButtonImport", Ellipsis}}},
    {"Toolbars", "Export", nullptr, false, {{"dxBarButtonExport", Ellipsis}}},
    {"Toolbars", "Print", nullptr, false, {{"dxBarButtonPrint", Ellipsis}, {"dxBarLargeButtonPrint", Plain}}},
    {"Toolbars", "Minimize to system tray", nullptr, false, {{"dxBarButtonHide", Plain}}},
    {"Toolbars", "Exit", nullptr, false, {{"dxBarButtonExit", Plain}}},
    {"Toolbars", "View", nullptr, false, {{"dxBarSubItemView", Plain}, {"tab:2", Plain}}},
    {"Toolbars",
     "Standard Style",
     nullptr,
     false,
     {{"dxBarButtonStandard", Plain}, {"dxBarLargeButtonStandard", Plain}}},
    {"Toolbars", "Ribbon Style", nullptr, false, {{"dxBarButtonRibbon", Plain}, {"dxBarLargeButtonRibbon", Plain}}},
    {"Toolbars", "Mixed Style", nullptr, false, {{"dxBarButtonMixed", Plain}, {"dxBarLargeButtonMixed", Plain}}},
    {"Toolbars",
     "Color Scheme",
     nullptr,
     false,
     {{"dxBarButtonColorScheme", Ellipsis}, {"dxBarLargeButtonColorScheme", Ellipsis}}},
    {"Toolbars", "Navigation Panel", nullptr, false, {{"dxBarSubItemNavPanel", Plain}, {"group:2:3", Plain}}},
    {"Toolbars", "Panel at the Left", nullptr, false, {{"dxBarButtonLeftAlign", Plain}}},
    {"Toolbars", "Panel at the Right", nullptr, false, {{"dxBarButtonRightAlign", Plain}}},
    {"Toolbars", "Floating Panel", nullptr, false, {{"dxBarButtonFloatingPanel", Plain}}},
    {"Toolbars", "Language", nullptr, false, {{"dxBarSubItemLanguage", Plain}, {"group:2:4", Plain}}},
    {"Toolbars", "Go", nullptr, false, {{"dxBarSubItemGo", Plain}, {"tab:3", Plain}}},
    {"Toolbars",
     "Go To Date",
     nullptr,
     false,
     {{"dxBarButtonGoToDate", Ellipsis}, {"dxBarButtonGoToDateTray", Ellipsis}}},
    {"Toolbars", "Go To Today", nullptr, false, {{"dxBarButtonGoToToday", Plain}, {"dxBarButtonGoToTodayTray", Plain}}},
    {"Toolbars", "Records", nullptr, false, {{"dxBarSubItemRecords", Plain}, {"group:1:2", Blank}}},
    {"Toolbars", "New", nullptr, false, {{"dxBarButtonNew", Plain}, {"dxBarLargeButtonNew", Plain}}},
    {"Toolbars", "Edit", nullptr, false, {{"dxBarButtonEdit", Plain}, {"dxBarLargeButtonEdit", Plain}}},
    {"Toolbars", "Delete", nullptr, false, {{"dxBarButtonDelete", Plain}, {"dxBarLargeButtonDelete", Plain}}},
    {"Text Editor Toolbars", "Cut", nullptr, false, {{"dxBarButtonRCut", Plain}}},
    {"Text Editor Toolbars", "Copy", nullptr, false, {{"dxBarButtonRCopy", Plain}}},
    {"Text Editor Toolbars", "Paste", nullptr, false, {{"dxBarButtonRPaste", Plain}}},
    {"Toolbars",
     "Mark as Completed",
     nullptr,
     false,
     {{"dxBarButtonMarkCompleted", Plain}, {"dxBarLargeButtonMarkCompleted", Plain}}},
    {"Toolbars", "Show Completed", nullptr, false, {{"dxBarButtonShowCompleted", Plain}}},
    {"Toolbars", "Tools", nullptr, false, {{"dxBarSubItemTools", Plain}, {"tab:4", Plain}}},
    {"Toolbars",
     "Options",
     nullptr,
     false,
     {{"dxBarButtonOptions", Ellipsis}, {"group:4:1", Plain}, {"dxBarLargeButtonOptions", Plain}}},
    {"Spelling", "Automatic spell-checking", nullptr, false, {{"dxBarButtonAutoSpell", Plain}}},
    {"Spelling", "AutoCorrect", nullptr, false, {{"dxBarButtonAutoCorrect", Plain}}},
    {"Spelling", "Spelling Options", nullptr, false, {{"dxBarButtonSpellingOptions", Ellipsis}}},
    {"Spelling",
     "Add Dictionary",
     nullptr,
     false,
     {{"dxBarButtonAddDictionary", Ellipsis}, {"dxBarLargeButtonAddDictionary", Ellipsis}}},
    {"Spelling", "AutoCorrect Options", nullptr, false, {{"dxBarButtonAutoCorrectOptions", Ellipsis}}},
    {"Toolbars", "Help", nullptr, false, {{"dxBarSubItemHelp", Plain}, {"tab:5", Plain}, {"group:5:1", Plain}}},
    {"Toolbars",
     "Contents and Index",
     nullptr,
     false,
     {{"dxBarButtonContents", Plain}, {"dxBarLargeButtonContents", Plain}}},
    {"Toolbars",
     "Tip of the day",
     nullptr,
     false,
     {{"dxBarButtonTipOfTheDay", Plain}, {"dxBarLargeButtonTipOfTheDay", Plain}}},
    {"Toolbars", "Check for updates", nullptr, false, {{"dxBarButtonCheckUpdates", Ellipsis}}},
    {"Toolbars", "Information about updates", nullptr, false, {{"dxBarButtonUpdates", Ellipsis}}},
    {"Toolbars", "Visit Homepage", "Visit %s Homepage", true, {{"dxBarButtonHomepage", Plain}}},
    {"Toolbars", "About", "About %s", true, {{"dxBarButtonAbout", Plain}, {"dxBarLargeButtonAbout", Plain}}},
    {"Toolbars", "General", nullptr, false, {{"tab:1", Plain}}},
    {"Toolbars", "Style", nullptr, false, {{"group:2:1", Plain}}},
    {"Toolbars", "Quick Access Toolbar", nullptr, false, {{"group:2:2", Plain}}},
    {"Toolbars", "Calendar", nullptr, false, {{"group:3:1", Plain}}},
    {"Toolbars", "Additional", nullptr, false, {{"group:3:2", Plain}}},
    {"Spelling", "Spelling", nullptr, false, {{"group:4:2", Plain}}},
    {"Toolbars", "Information", nullptr, false, {{"group:5:2", Plain}}},
    {"Toolbars", "Minimized Ribbon", nullptr, false, {{"dxBarLargeButtonMinimizedRibbon", Plain}}},
    {"Toolbars", "Visible", nullptr, false, {{"dxBarButtonVisible", Plain}}},
    {"Toolbars", "Above the Ribbon", nullptr, false, {{"dxBarButtonAboveRibbon", Plain}}},
    {"Toolbars", "Below the Ribbon", nullptr, false, {{"dxBarButtonBelowRibbon", Plain}}},
    {"Toolbars", "Open Program", "Open %s", true, {{"dxBarButtonOpenCalendar", Plain}}},
};

// The ribbon's own menu texts.
const struct {
    const char* builtIn;
    const char* section;
    const char* key;
} kRibbonTexts[] = {
    {"&Show Quick Access Toolbar Below the Ribbon", "Toolbars", "Show Quick Access Toolbar Below the Ribbon"},
    {"&Show Quick Access Toolbar Above the Ribbon", "Toolbars", "Show Quick Access Toolbar Above the Ribbon"},
    {"Mi&nimize the Ribbon", "Toolbars", "Minimized Ribbon"},
    {"&Add to Quick Access Toolbar", "Toolbars", "Add to Quick Access Toolbar"},
    {"&Remove from Quick Access Toolbar", "Toolbars", "Remove from Quick Access Toolbar"},
    {"Help", "Toolbars", "Help"},
};

// Texts of the date editor popup and the spell checker dialogs. By default the key is the built-in
// text without "&", outer blanks and a trailing ":" or "...", which come back as the treatment.
enum class PlatformTreatment { Auto, None, Ellipsis, Brackets };

struct PlatformTextRow {
    const char* builtIn;
    const char* section;
    const char* key = nullptr;     // nullptr: derived from the built-in text
    const char* english = nullptr; // nullptr: the key
    PlatformTreatment how = PlatformTreatment::Auto;
    bool lookUp = false; // through GetLanguageText, with the component's current text as default
};

using PT = PlatformTreatment;

// The texts of the bar customization window; the other bar texts have no place here.
const PlatformTextRow kBarTexts[] = {
    {"Customize", "Buttons"},
    {"&Customize...", "Buttons", "Customize"},
    {"Close", "Buttons"},
    {"OK", "Buttons"},
    {"Cancel", "Buttons"},
    {"Toolb&ars:", "Toolbars Customization"},
    {"Add Toolbar", "Toolbars Customization", "Toolbars"},
    {"&Toolbar name:", "Toolbars Customization"},
    {"&New...", "Toolbars"},
    {"A toolbar named '%s' already exists. Type another name.", "Messages", "Toolbar message5", nullptr, PT::None,
     true},
};

// What the note files report.
const PlatformTextRow kNoteTexts[] = {
    {"Cannot write the file %1.\n%2", "Messages", "Notes message1", nullptr, PT::None, true},
};

const PlatformTextRow kDateEditorTexts[] = {
    {"Today", "Toolbars"},
    {"Clear", "Buttons"},
    {"OK", "Buttons"},
    {"Now", "Buttons"},
    {"Invalid Date", "Messages", "Controls message1", nullptr, PT::None, true},
};

const PlatformTextRow kSpellCheckerTexts[] = {
    {"Spelling", "Spelling"},
    {"Not in Dictionary:", "Spelling"},
    {"Change &to:", "Spelling"},
    {"Suggestio&ns:", "Spelling"},
    {"&Ignore", "Spelling"},
    {"&Change", "Spelling"},
    {"Change A&ll", "Spelling"},
    {"(No suggestions)", "Spelling", "No Suggestions", nullptr, PT::Brackets},
    {"Spelling Options", "Spelling"},
    {"Ignore words in UPPERCASE", "Spelling", "Ignore words in uppercase", "Ignore words in UPPERCASE"},
    {"Ignore words in MiXeDcASe", "Spelling", "Ignore words in mixedcase", "Ignore words in MiXeDcASe"},
    {"Ignore words with numbers", "Spelling"},
    {"Ignore repeated words", "Spelling"},
    {"Ignore e-mails", "Spelling", "Ignore emails"},
    {"Ignore web sites", "Spelling"},
    {"Edit custom dictionary", "Spelling"},
    {"Add, change or remove words from your custom dictionary.", "Spelling", "Edit dictionary text",
     "Add, change or remove words from your custom dictionary."},
    {"International dictionaries", "Spelling"},
    {"Choose which dictionaries to use when checking your spelling.", "Spelling", "International dictionaries text",
     "Choose which dictionaries to use when checking your spelling."},
    {"Custom Dictionary", "Spelling"},
    {"AutoCorrect", "Spelling"},
    {"AutoCorrect Options", "Spelling"},
    {"Capitalize", "Spelling"},
    {"Correct TWo &INitial CApitals", "Spelling", "Correct two initial capitals", "Correct TWo INitial CApitals"},
    {"Capitalize first letter of &sentences", "Spelling"},
    {"Correct accidental usage of cAPS &LOCK key", "Spelling", "Correct accidental usage of Caps Lock key",
     "Correct accidental usage of cAPS LOCK key"},
    {"Disable Caps Lock", "Spelling"},
    {"&Exceptions", "Spelling"},
    {"Replace text as you type", "Spelling"},
    {"&With:", "Spelling"},
    {"Automatically use suggestions from the spelling checker", "Spelling", "Automatically use suggestions",
     "Automatically use suggestions from the spelling checker"},
    {"Exceptions", "Spelling"},
    {"Abbreviations (no subsequent capital)", "Spelling", "Abbreviations", "Abbreviations (no subsequent capital)"},
    {"Words with TWo INitial CApitals", "Spelling", "Words with two initial capitals",
     "Words with TWo INitial CApitals"},
    {"A&utoInclude", "Spelling"},
    {"Delete A&ll", "Spelling"},
    {"&Suggest", "Spelling"},
    {"&Undo Edit", "Spelling"},
    {"&Undo Last", "Spelling"},
    {"Repeated Word:", "Spelling"},
    {"The spelling check is complete.", "Spelling", "Spelling message1", "The spelling check is complete.", PT::None},
    {"Dictionaries are not available", "Spelling", "Spelling message2", "Dictionaries are not available.", PT::None},
    {"Change All option is not available because you modified text other than the actual spelling error. Choose "
     "Change to modify only this sentence, or Undo Edit to restore original sentence",
     "Spelling", "Spelling message3",
     "Change All option is not available because you modified text other than the actual spelling error. Choose "
     "Change to modify only this sentence, or Undo Edit to restore original sentence.",
     PT::None},
    {"You have chosen a word that is not found in the main or custom dictionaries. Do you want to use this word and "
     "continue checking?",
     "Spelling", "Spelling message4",
     "You have chosen a word that is not found in the main or custom dictionaries. Do you want to use this word and "
     "continue checking?",
     PT::None},
    {"Selection check is finished. Do you want to continue checking the remainder of the document?", "Spelling",
     "Spelling message5",
     "Selection check is finished. Do you want to continue checking the remainder of the document?", PT::None},
    {"An AutoCorrect entry for %s already exists. Do you want to redefine it?", "Spelling", "Spelling message6",
     "An AutoCorrect entry for %s already exists. Do you want to redefine it?", PT::None},
    {"I&gnore All", "Text Editor Toolbars"},
    {"&Replace:", "Text Editor Toolbars"},
    {"Repl&ace", "Text Editor Toolbars"},
    {"&Undo", "Text Editor Toolbars"},
    {"&Add", "Buttons"},
    {"Cancel", "Buttons"},
    {"&Apply", "Buttons"},
    {"&OK", "Buttons"},
    {"Close", "Buttons"},
    {"&Options...", "Toolbars"},
    {"General options", "Toolbars", "General"},
    {"Language:", "Toolbars"},
    {"Edit...", "Toolbars", "Edit", nullptr, PT::None},
    {"&Delete", "Toolbars"},
    {"&Active", "Databases", "Active"},
};

void applyPlatformTexts(qv::TextOwner owner, const PlatformTextRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const PlatformTextRow& row = rows[i];
        const QString builtIn = QString::fromUtf8(row.builtIn);
        QString key = builtIn;
        key.remove(QLatin1Char('&'));
        key = key.trimmed();
        PT how = row.how;
        if (key.endsWith(QLatin1String("..."))) {
            key.chop(3);
            if (how == PT::Auto)
                how = PT::Ellipsis;
        } else if (key.endsWith(QLatin1Char(':'))) {
            key.chop(1);
        }
        if (row.key)
            key = QString::fromUtf8(row.key);
        const QString english = row.english ? QString::fromUtf8(row.english) : key;
        QString text = row.lookUp
                           ? GetLanguageText(QString::fromUtf8(row.section), key, qv::platformText(owner, builtIn))
                           : ReadLanguageText(QString::fromUtf8(row.section), key, english);
        switch (how) {
        case PT::Auto:
            if (builtIn.endsWith(QLatin1Char(':')))
                text = AddColon(text);
            break;
        case PT::Ellipsis:
            text = AddEllipsis(text);
            break;
        case PT::Brackets:
            text = QLatin1Char('(') + text + QLatin1Char(')');
            break;
        case PT::None:
            break;
        }
        qv::setPlatformText(owner, builtIn, text);
    }
}

QString treat(QString text, Treatment t) {
    switch (t) {
    case Ellipsis:
        return AddEllipsis(text);
    case Colon:
        return AddColon(text);
    case Blank:
        return text + QLatin1Char(' ');
    default:
        return text;
    }
}

} // namespace

void TMainFrm::ApplyLanguage() {
    FDateTimeText = QStringLiteral("Date and Time");
    FTodayText = QStringLiteral("Today:");
    FTimeText = QStringLiteral("Time:");
    if (!LanguageFile()) {
        updateDateLabels();
        dxDockPanel2->setWindowTitle(QStringLiteral("Calendar"));
        PaintBox1->setHint(dxDockPanel2->windowTitle());
        PaintBox1->update();
        PaintBox2->update();
        return;
    }
    for (const TextRow& row : kTexts) {
        const QString section = QLatin1String(row.section), key = QLatin1String(row.key);
        const QString english = row.english ? QLatin1String(row.english) : key;
        QString text = row.lookUp ? GetLanguageText(section, key, english) : ReadLanguageText(section, key, english);
        if (row.lookUp) {
            const int at = text.indexOf(QStringLiteral("%s"));
            if (at >= 0)
                text.replace(at, 2, QStringLiteral("Quorvel"));
        }
        for (const auto& [target, how] : row.targets) {
            const QString t = QLatin1String(target);
            const QString caption = treat(text, how);
            if (t.startsWith(QLatin1String("tab:"))) {
                dxRibbon1->setTabCaption(t.mid(4).toInt() - 1, caption);
            } else if (t.startsWith(QLatin1String("group:"))) {
                const QStringList parts = t.split(QLatin1Char(':'));
                if (QWidget* g = dxRibbon1->group(parts.at(1).toInt() - 1, parts.at(2).toInt() - 1))
                    dxRibbon1->setGroupCaption(g, caption);
            } else if (QAction* a = action(t)) {
                a->setText(caption);
            } else if (auto* menu = findChild<QMenu*>(t)) {
                menu->setTitle(caption);
            }
        }
    }
    // Accelerators come back only through the main menu.
    dxBarManagerMainMMenu->setUpdatesEnabled(false);
    AssignMenuAccelerators(dxBarManagerMainMMenu->actions(), dxBarSubItemLanguage);
    dxBarManagerMainMMenu->setUpdatesEnabled(true);
    for (const auto& r : kRibbonTexts) {
        const QString key = QLatin1String(r.key);
        qv::Ribbon::setText(QLatin1String(r.builtIn), ReadLanguageText(QLatin1String(r.section), key, key));
    }
    dxRibbon1->applyTexts();

    FDateTimeText = ReadLanguageText(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Date and Time"),
                                     QStringLiteral("Date and Time"));
    FTodayText =
        AddColon(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Today"), QStringLiteral("Today")));
    FTimeText = AddColon(
        ReadLanguageText(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Time"), QStringLiteral("Time")));
    updateDateLabels();
    dxDockPanel2->setWindowTitle(
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Calendar"), QStringLiteral("Calendar")));
    m_autoHideTab->setText(dxDockPanel2->windowTitle());
    PaintBox1->setHint(dxDockPanel2->windowTitle());
    PaintBox1->update();
    PaintBox2->update();

    cxGrid1->setAccessibleName(
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Records"), QStringLiteral("Records")));
    TEntriesModel* model = cxGrid1->model();
    model->setHeaderData(
        1, Qt::Horizontal,
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Title"), QStringLiteral("Title")));
    model->setHeaderData(2, Qt::Horizontal,
                         ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Start"), QStringLiteral("Start")));
    model->setHeaderData(3, Qt::Horizontal,
                         ReadLanguageText(QStringLiteral("Common"), QStringLiteral("End"), QStringLiteral("End")));
    cxGrid1->setNewItemRowText(ReadLanguageText(QStringLiteral("Common"),
                                                QStringLiteral("Click here to add a new Appointment"),
                                                QStringLiteral("Click here to add a new Appointment")));
    if (FNewItemRow)
        FNewItemRow->setText(cxGrid1->newItemRowText());

    applyPlatformTexts(qv::TextOwner::Bars, kBarTexts, std::size(kBarTexts));
    applyPlatformTexts(qv::TextOwner::DateEditor, kDateEditorTexts, std::size(kDateEditorTexts));
    applyPlatformTexts(qv::TextOwner::SpellChecker, kSpellCheckerTexts, std::size(kSpellCheckerTexts));
    applyPlatformTexts(qv::TextOwner::Notes, kNoteTexts, std::size(kNoteTexts));
}

void TMainFrm::LanguageItemClick(const QString& name) {
    QString path = LanguageFilePath(name);
    QString chosen = name;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        const QString shown =
            path.isEmpty() ? qv::programPath(QStringLiteral("Language/") + name + QStringLiteral(".qvlg")) : path;
        {
            qv::ModalDialogGuard guard;
            qv::messageBox(QStringLiteral("Cannot find the ") + QDir::toNativeSeparators(shown) +
                               QStringLiteral(" file."),
                           MB_OK | MB_ICONWARNING);
        }
        chosen = QStringLiteral("English");
    }
    // The chosen item stays checked, also when it was clicked while checked.
    for (QAction* item : dxBarSubItemLanguage->actions())
        item->setChecked(item->data().toString() == chosen);
    FLanguageName = chosen;
    if (LanguageFilePath(chosen).isEmpty()) {
        // Not even English is there: every text keeps its English default.
        SaveLanguageName(chosen);
        LoadLanguageFile(qv::programPath(QStringLiteral("Language/English.qvlg")));
        return;
    }
    ChangeLanguage(chosen);
}

void TMainFrm::updateDateLabels() {
    cxLabel1->setText(FTodayText + QLatin1Char(' ') + shortDate(QDate::currentDate()));
    cxLabel1->adjustSize();
}

// ---------------------------------------------------------------------------------------------
// Navigation panel

int TMainFrm::navigationPanelWidth() const {
    return m_navAutoHide ? m_navWidth : dxDockPanel2->width();
}

void TMainFrm::setNavigationPanelWidth(int width) {
    width = std::max(width, dxDockPanel2->minimumWidth());
    m_navWidth = width;
    if (m_navAutoHide)
        return;
    const int total = dxDockSite1->width() > 0 ? dxDockSite1->width() : 763;
    const int other = std::max(kMinMainAreaWidth, total - width - dxDockSite1->handleWidth());
    dxDockSite1->setSizes(m_navAtRight ? QList<int>{other, width} : QList<int>{width, other});
}

int TMainFrm::mainAreaWidth() const {
    return dxDockPanel1->width();
}

void TMainFrm::dockNavigationPanel(bool atRight) {
    const int width = navigationPanelWidth();
    const bool autoHide = m_navAutoHide;
    if (autoHide)
        setNavigationPanelAutoHide(false);
    m_navAtRight = atRight;
    dxDockSite1->insertWidget(atRight ? 1 : 0, dxDockPanel2);
    dxDockSite1->setStretchFactor(dxDockSite1->indexOf(dxDockPanel2), 0);
    dxDockSite1->setStretchFactor(dxDockSite1->indexOf(dxDockPanel1), 1);
    setNavigationPanelWidth(width);
    if (autoHide)
        setNavigationPanelAutoHide(true);
}

void TMainFrm::dxBarButtonLeftAlignClick() {
    action(QStringLiteral("dxBarButtonLeftAlign"))->setChecked(true);
    if (m_navAtRight)
        dockNavigationPanel(false);
}

void TMainFrm::dxBarButtonRightAlignClick() {
    action(QStringLiteral("dxBarButtonRightAlign"))->setChecked(true);
    if (!m_navAtRight)
        dockNavigationPanel(true);
}

void TMainFrm::dxBarButtonFloatingPanelClick() {
    setNavigationPanelAutoHide(!m_navAutoHide);
}

void TMainFrm::setNavigationPanelAutoHide(bool autoHide) {
    action(QStringLiteral("dxBarButtonFloatingPanel"))->setChecked(autoHide);
    if (autoHide == m_navAutoHide)
        return;
    if (autoHide) {
        m_navWidth = dxDockPanel2->width();
        m_navAutoHide = true;
        // Parked over the main area: it slides in from the tab and goes when the pointer leaves.
        dxDockPanel2->setParent(m_central);
        dxDockPanel2->hide();
        auto* h = static_cast<QHBoxLayout*>(m_central->layout());
        h->removeWidget(m_autoHideTab);
        h->insertWidget(m_navAtRight ? 1 : 0, m_autoHideTab);
        m_autoHideTab->show();
    } else {
        m_navAutoHide = false;
        m_autoHideTab->hide();
        dxDockSite1->insertWidget(m_navAtRight ? 1 : 0, dxDockPanel2);
        dxDockPanel2->show();
        setNavigationPanelWidth(m_navWidth);
    }
    MyDrawPanelButton->update();
}

void TMainFrm::showAutoHiddenPanel(bool show) {
    if (!m_navAutoHide)
        return;
    if (!show) {
        dxDockPanel2->hide();
        return;
    }
    const int w = std::max(m_navWidth, dxDockPanel2->minimumWidth());
    const int tab = m_autoHideTab->width();
    const int x = m_navAtRight ? m_central->width() - tab - w : tab;
    dxDockPanel2->setGeometry(x, 0, w, m_central->height());
    dxDockPanel2->show();
    dxDockPanel2->raise();
}

bool TMainFrm::dateBoxCollapsed() const {
    return MyDrawPanel1->height() == PaintBox2->height();
}

void TMainFrm::PaintBox2Click() {
    if (PaintBox2->tag() == 1) {
        GoToNavigatorDate(QDate::currentDate());
        return;
    }
    if (dateBoxCollapsed())
        MyDrawPanel1->setFixedHeight(PaintBox2->height() + cxLabel2->y());
    else
        MyDrawPanel1->setFixedHeight(PaintBox2->height());
    PaintBox2->update();
}

void TMainFrm::dxDockPanel1Resize() {
    if (m_navAutoHide || dxDockPanel1->width() >= kMinMainAreaWidth)
        return;
    const int total = dxDockSite1->width() - dxDockSite1->handleWidth();
    if (total < kMinMainAreaWidth)
        return;
    const int nav = total - kMinMainAreaWidth;
    dxDockSite1->setSizes(m_navAtRight ? QList<int>{kMinMainAreaWidth, nav} : QList<int>{nav, kMinMainAreaWidth});
}

void TMainFrm::dxDockPanel2Resize() {
    // Never narrower than one month of the date navigator with its margins.
    const int min = cxDateNavigator1->monthSize().width() + 6;
    if (dxDockPanel2->minimumWidth() != min)
        dxDockPanel2->setMinimumWidth(min);
}

void TMainFrm::layoutCaptionButton() {
    MyDrawPanelButton->move(SkinButtonPosition(MyDrawPanel7->size(), MyDrawPanelButton->size()));
    MyDrawPanelButton->raise();
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (cxGrid1 && watched == cxGrid1->viewport()) {
        if (t == QEvent::MouseButtonDblClick) {
            tvAppointmentsDblClick(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
        if (t == QEvent::MouseButtonPress && FNewItemRow && FNewItemRow->isActive() &&
            !cxGrid1->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
            tvAppointmentsDataControllerBeforePost(); // a click below the rows posts the new-item row
        if (t == QEvent::MouseButtonPress) {
            const auto* me = static_cast<QMouseEvent*>(event);
            // The view focuses the pressed cell first; the preview follows.
            if (me->button() == Qt::LeftButton && !(me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
                cxGrid1->indexAt(me->position().toPoint()).isValid())
                QMetaObject::invokeMethod(
                    this, [this] { ShowNotesPreview(cxGrid1->currentIndex()); }, Qt::QueuedConnection);
        }
    } else if (cxGrid1 && watched == cxGrid1 && t == QEvent::KeyPress) {
        if (tvAppointmentsKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    }
    if (watched == dxDockPanel1 && t == QEvent::Resize) {
        dxDockPanel1Resize();
    } else if (watched == dxDockPanel2) {
        if (t == QEvent::Resize || t == QEvent::FontChange)
            dxDockPanel2Resize();
        else if (t == QEvent::Leave && m_navAutoHide)
            showAutoHiddenPanel(false);
    } else if (watched == MyDrawPanel7 && t == QEvent::Resize) {
        layoutCaptionButton();
    } else if (watched == MyDrawPanel1 && t == QEvent::Resize) {
        PaintBox2->setGeometry(0, 0, MyDrawPanel1->width(), 20);
    } else if (watched == m_autoHideTab && t == QEvent::Enter) {
        showAutoHiddenPanel(true);
    } else if (watched == cxLabel1) {
        if (t == QEvent::Enter || t == QEvent::Leave) {
            QFont f = cxLabel1->font();
            f.setUnderline(t == QEvent::Enter);
            cxLabel1->setFont(f);
            cxLabel1->adjustSize();
        } else if (t == QEvent::MouseButtonRelease) {
            GoToNavigatorDate(QDate::currentDate());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Tray and housekeeping

QImage TMainFrm::TrayIconImage(int day) {
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 80), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1.5, 2.5, 29, 28), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 50, 40));
    p.drawRect(QRectF(2, 3, 28, 8));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(day >= 10 ? 16 : 18);
    p.setFont(f);
    p.setPen(QColor(30, 30, 40));
    p.drawText(QRect(1, 11, 30, 20), Qt::AlignCenter, QString::number(day));
    return img;
}

QIcon TMainFrm::GetTrayIconHandle() {
    return QIcon(QPixmap::fromImage(TrayIconImage(QDate::currentDate().day())));
}

bool TMainFrm::NotifyTrayIcon(int Operation) {
    if (!FTrayIcon)
        return false;
    switch (Operation) {
    case NIM_ADD:
    case NIM_MODIFY:
        FTrayIcon->setIcon(GetTrayIconHandle());
        FTrayIcon->setToolTip(QStringLiteral("Quorvel"));
        if (Operation == NIM_ADD)
            FTrayIcon->show();
        return QSystemTrayIcon::isSystemTrayAvailable();
    case NIM_DELETE:
        FTrayIcon->hide();
        return true;
    default:
        return false;
    }
}

void TMainFrm::TaskbarCreated() {
    // The tray host came (back): the icon returns whatever the start-up options say.
    if (!FTrayIcon)
        return;
    NotifyTrayIcon(NIM_DELETE);
    delete FTrayIcon;
    buildTray();
    NotifyTrayIcon(NIM_ADD);
}

void TMainFrm::WMTrayIcon(int MouseMessage) {
    if (MouseMessage == WM_RBUTTONUP) {
        if (ModalDialogActive) {
            bringApplicationToFront();
            return;
        }
        if (QWidget* hidden = qv::app::paletteWindow())
            hidden->activateWindow();
        currentTrayMenu()->popup(QCursor::pos());
    } else if (MouseMessage == WM_LBUTTONUP && !FTrayBusy) {
        if (ModalDialogActive)
            bringApplicationToFront();
        else if (isVisible() && !isMinimized())
            dxBarButtonHideClick();
        else
            dxBarButtonOpenCalendar();
    }
}

void TMainFrm::dxBarButtonHideClick() {
    QAction* hideAction = action(QStringLiteral("dxBarButtonHide"));
    FTrayBusy = true;
    hideAction->setProperty("tag", 1);
    close();
    hideAction->setProperty("tag", 0);
    FTrayBusy = false;
}

void TMainFrm::dxBarButtonGoToTodayTrayClick() {
    ChangeDesktopMonth(QDate::currentDate());
}

void TMainFrm::dxBarButtonGoToDateTrayClick() {
    auto* dlg = GoToDateFrm ? GoToDateFrm : new TGoToDateFrm(this);
    dlg->adjustSize();
    // The screen's middle, whether or not the main window shows.
    dlg->move(CentredOverMainWindow(nullptr, dlg->size()));
    dlg->FMode = 1;
    dlg->cxDateEdit1->setDate(QDate::currentDate());
    qv::execDialog(dlg, QStringLiteral("GoToDateFrm"));
}

void TMainFrm::ReminderTimerTimer() {
    if (!OptionsFrm)
        return;
    if (isVisible()) {
        cxLabel2->setText(FTimeText + QLatin1Char(' ') + shortTime(QTime::currentTime()));
        cxLabel2->adjustSize();
    }
    DesktopServices* desktop = qv::app::desktop();
    if (desktop && !FChangingBackground && !OptionsFrm->isVisible() &&
        qv::settings::instance().intValue(qv::settings::Key::BackgroundMode) == 2 &&
        qv::settings::instance().boolValue(qv::settings::Key::EnableRotation) &&
        OptionsFrm->FChangerTime <= qv::toDateSerial(QDateTime::currentDateTime())) {
        FChangingBackground = true;
        desktop->ChangeWallpaperPicture();
        FChangingBackground = false;
    }
    if (QDate::currentDate() != FLastDate) {
        FLastDate = QDate::currentDate();
        DayChanged();
    }
    if (desktop)
        desktop->hookWatchdogStep();
    const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    if (trayAvailable && !m_trayWasAvailable)
        TaskbarCreated();
    m_trayWasAvailable = trayAvailable;
}

void TMainFrm::DayChanged() {
    if (DesktopServices* desktop = qv::app::desktop()) {
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
        if (OptionsFrm)
            desktop->DrawOptionsPreview(GetBackgroundPictureFile(true), OptionsFrm->CurrentPage());
    }
    updateDateLabels();
    PaintBox2->update();
    cxGrid1->viewport()->update();
    NotifyTrayIcon(NIM_MODIFY);
    if (optionChecked(&TOptionsFrm::cxCheckBox31, false) && OptionsFrm &&
        qv::dateFromSerial(OptionsFrm->FLastUpdateCheck) != QDate::currentDate())
        CheckUpdateTimer->start();
}

// ---------------------------------------------------------------------------------------------
// Grid background

int TMainFrm::gridContentHeight() const {
    const int rows = cxGrid1->rowCount();
    if (cxGrid1->newItemRowVisible())
        return rows * TGridView::kDataRowHeight + TGridView::kHeaderHeight + TGridView::kDataRowHeight +
               TGridView::kNewItemRowSeparator - 1;
    return rows * TGridView::kDataRowHeight + TGridView::kHeaderHeight - 1;
}

void TMainFrm::PaintGridBackground() {
    const int W = cxGrid1->width(), H = cxGrid1->height();
    if (H < gridContentHeight() || W <= 0 || H <= 0) {
        FGridBackground = QImage();
        cxGrid1->setBackgroundPicture(QImage());
        return;
    }
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRgb dot = qRgb(0xA0, 0xA0, 0xA0);
    int y0 = TGridView::kHeaderHeight - 1;
    if (cxGrid1->newItemRowVisible())
        y0 += TGridView::kDataRowHeight + TGridView::kNewItemRowSeparator;
    QHeaderView* h = cxGrid1->horizontalHeader();
    int x = -1;
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (h->isSectionHidden(logical))
            continue;
        x += h->sectionSize(logical);
        if (x < 0 || x >= W)
            continue;
        for (int y = y0; y < H; y += 2)
            if (y >= 0)
                img.setPixel(x, y, dot);
    }
    for (int y = y0; y + TGridView::kDataRowHeight < H;) {
        y += TGridView::kDataRowHeight;
        for (int px = 0; px < W; px += 2)
            img.setPixel(px, y, dot);
    }
    FGridBackground = img;
    cxGrid1->setBackgroundPicture(img);
}

void TMainFrm::UpdateGridBackground() {
    const bool fits = cxGrid1->height() >= gridContentHeight();
    if (!fits && !FGridBackground.isNull()) {
        FGridBackground = QImage();
        cxGrid1->setBackgroundPicture(QImage());
    } else if (fits && FGridBackground.isNull()) {
        PaintGridBackground();
    }
}

void RegisterMainWindowPart() {
    qv::app::programParts().createMainFrm = [] { return static_cast<QWidget*>(new TMainFrm); };
    RegisterPasswordDialog();
}
