#include "mainwin/MainFrm.h"

#include "app/ColorScheme.h"
#include "app/ColorSchemeFrm.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsView.h"
#include "app/PaintHelpers.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "app/SplashScreenFrm.h"
#include "app/WinMain.h"
#include "app/WindowSettings.h"
#include "desktop/DesktopPart.h"
#include "mainwin/CommandReport.h"
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GoToDateFrm.h"
#include "mainwin/GridEditing.h"
#include "mainwin/GridPainting.h"
#include "mainwin/GridView.h"
#include "mainwin/MainWindowHelpers.h"
#include "mainwin/PasswordFrm.h"
#include "mainwin/StoreMessages.h"
#include "platform/core/DateSerial.h"
#include "platform/desktop/Notifications.h"
#include "platform/registry/Registry.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/WindowFit.h"
#include "store/Backup.h"
#include "store/DatabasesDM.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QToolBar>

#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcMainFrm, "qv.mainwin")

TMainFrm* g_mainFrm = nullptr;

// The calendar as the start opened it for the first wallpaper, handed to the next window made.
enum class CalendarOpening { NotYet, Open, Failed };
CalendarOpening g_calendarOpening = CalendarOpening::NotYet;
// The start loaded the language for the first wallpaper's texts and messages.
bool g_languageLoaded = false;

// The desktop's filter before the window's: Show Completed as it was saved.
bool hideCompletedEntry(const qv::SchedulerEvent& event) {
    return event.customField(QStringLiteral("Completion")).toInt() != 100;
}

// The first weeks' entries are on the desktop; once the rest is there the desktop takes the whole
// storage, and draws again when it shows something else (the day changed meanwhile).
void handDesktopWholeEntries() {
    if (!SetDesktopWholeEntries())
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (TMainFrm* main = mainFrm()) {
            main->DayChanged();
        } else if (DesktopServices* desktop = qv::app::desktop()) {
            desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
            qv::app::optionsView().drawPreview();
        }
    });
}

// Opens the calendar and gives the desktop what its drawing takes from this part. The window's
// own filter follows once it exists.
bool OpenCalendarForDesktop(bool forWindow) {
    if (!forWindow) {
        // The window's colour scheme, which cells without a skin of their own borrow.
        const TInterfaceSettings s = ReadInterfaceSettings();
        lookAndFeelController().SkinName = ResolveSkinName(s.InterfaceColor);
        lookAndFeelController().NativeStyle = s.NativeColors;
        if ((s.Interface == 1 || s.Interface == 2) && s.NativeColors) {
            // The ribbon styles are always skinned.
            lookAndFeelController().SkinName = QStringLiteral("Office2007Blue");
            lookAndFeelController().NativeStyle = false;
        }
        BuildLanguageMenu(nullptr, true, {});
        g_languageLoaded = true;
        if (!ReadViewSettings().ShowCompletedAppointments)
            SetDesktopEntryFilter(hideCompletedEntry);
    }
    if (TDatabasesDM* module = databasesDM())
        // The calendar's messages go over the splash, never under it.
        QObject::connect(module, &TDatabasesDM::aboutToAskUser, module, [] {
            if (splashScreenFrm() && splashScreenFrm()->isVisible())
                splashScreenFrm()->hide();
        });
    if (!databasesDM() || !databasesDM()->OpenDatabase()) {
        ApplicationTerminate();
        return false;
    }
    double firstFrom = 0, firstTo = 0;
    if (const qv::SchedulerStorage* first = FirstMonthEntries(&firstFrom, &firstTo)) {
        // The rest of the calendar is read behind the first wallpaper, which draws from the
        // first weeks' entries.
        SetDesktopFirstEntries(first, firstFrom, firstTo, [] { FinishEntriesLoad(); });
    }
    WhenEntriesLoaded(handDesktopWholeEntries);
    return true;
}
} // namespace

TMainFrm* mainFrm() {
    return g_mainFrm;
}

using namespace mainwin;

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent) {
    g_mainFrm = this;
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
    if (g_mainFrm == this)
        g_mainFrm = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Building the window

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
    ApplyStoredGridColumns(true, false);
    LoadToolbarLayout();
    FLastDate = QDate::currentDate();
    // The navigator was made a moment earlier, maybe still on the day before.
    dateNavigator->setToday(FLastDate);
    FGridBackground = QImage();
    buildTray();
    ApplyLanguage();
    qv::app::registerForm(this, qv::app::FormRank::MainFrm, [this] { ApplyLanguage(); });
    LoadInterfaceSettings();
    // The language menu warns itself when the stored language has lost its file.
    BuildLanguageMenu(dxBarSubItemLanguage, !std::exchange(g_languageLoaded, false),
                      [this](const QString& name) { LanguageItemClick(name); });
    FLanguageName = LanguageName();

    m_storeViews = MakeMainStoreViews(this);
    qv::app::setStoreViews(m_storeViews.get());
    LoadViewSettings();
    action(QStringLiteral("dxBarButtonShowCompleted"))->setChecked(FShowCompleted);
    // The start opened the calendar for the first wallpaper before this window; a window made
    // without that start opens it now.
    const CalendarOpening opened = std::exchange(g_calendarOpening, CalendarOpening::NotYet);
    if (opened == CalendarOpening::NotYet ? !OpenCalendarForDesktop(true) : opened == CalendarOpening::Failed) {
        FStarting = false;
        return;
    }
    applyDesktopEntryFilter();
    bindCommands(true);
    // A later month, the grid and every command wait for the rest of the calendar.
    m_gridFillPending = EntriesLoadPending() && !isVisible();
    WhenEntriesLoaded([this] { entriesLoaded(); });
    FStarting = false;
    if (autoCheckUpdatesDue())
        CheckUpdateTimer->start();
    m_created = true;
    writeCommandReportOnRequest(this);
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
    timeLabel->setText(FTimeText + QLatin1Char(' ') + shortTime(QTime::currentTime()));
    timeLabel->adjustSize();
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

bool TMainFrm::autoCheckUpdatesDue() const {
    return qv::settings::instance().boolValue(qv::settings::Key::AutoCheckUpdates) &&
           qv::dateFromSerial(qv::settings::instance().intValue(qv::settings::Key::UpdateChecked)) !=
               QDate::currentDate();
}

void TMainFrm::closeEvent(QCloseEvent* event) {
    if (m_destroyed) {
        event->accept();
        return;
    }
    const bool command = action(QStringLiteral("dxBarButtonHide"))->property("tag").toInt() == 1;
    if (command || qv::settings::instance().boolValue(qv::settings::Key::MinimizeToTray)) {
        SaveWindowSettings();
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
    SaveSettingsAndEnd();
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
    if (EntryEditorServices* editors = qv::app::entryEditors(); editors && !editors->CloseAllEditors(false))
        return;
    SaveSettingsAndEnd();
}

void TMainFrm::SaveSettingsAndEnd() {
    // Written while the user can still be told that they were not, and the exit status keeps it.
    try {
        qv::RegistryBatch batch;
        SaveWindowSettings();
        batch.commit();
    } catch (const qv::RegistryError& e) {
        qCWarning(lcMainFrm).noquote() << e.what();
        qv::messageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONWARNING);
        ApplicationSetExitStatus(1);
    }
    ApplicationTerminate();
}

void TMainFrm::applyDesktopEntryFilter() {
    if (FShowCompleted)
        SetDesktopEntryFilter({});
    else
        SetDesktopEntryFilter(cxSchedulerStorage1FilterEvent);
}

void TMainFrm::FormDestroy() {
    if (entriesListFrm())
        delete entriesListFrm();
    removeStorageHandlers();
    qv::app::setStoreViews(nullptr);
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
    if (navigationPanel && !navigationPanel->parent())
        delete navigationPanel;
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
        if (isMinimized() && isVisible() && qv::settings::instance().boolValue(qv::settings::Key::MinimizeToTray2) &&
            trayCanHide()) {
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
// Interface style and colours

TMainFrm::Style TMainFrm::style() const {
    if (m_styleButtons[RibbonStyle].button->isChecked())
        return RibbonStyle;
    if (m_styleButtons[MixedStyle].button->isChecked())
        return MixedStyle;
    return StandardStyle;
}

void TMainFrm::SetWindowStyle(QAction* Sender) {
    // The checked states set below would come back here through the buttons' toggles.
    const QScopedValueRollback<bool> setting(m_settingStyle, true);
    const QString caption = windowTitle();
    QAction* smallRibbon = m_styleButtons[RibbonStyle].button;
    QAction* smallMixed = m_styleButtons[MixedStyle].button;
    bool recolour = false;
    if ((Sender == smallRibbon || Sender == smallMixed) && lookAndFeelController().NativeStyle) {
        // The ribbon styles are always skinned.
        lookAndFeelController().SkinName = QStringLiteral("Office2007Blue");
        lookAndFeelController().NativeStyle = false;
        recolour = true;
    }
    QAction* twin = nullptr;
    for (const StyleButtons& b : m_styleButtons)
        if (Sender && Sender == b.large)
            twin = b.button;
    if (twin) {
        twin->setChecked(true);
        if ((twin == smallRibbon || twin == smallMixed) && lookAndFeelController().NativeStyle) {
            lookAndFeelController().SkinName = QStringLiteral("Office2007Blue");
            lookAndFeelController().NativeStyle = false;
            recolour = true;
        }
    } else if (Sender && !Sender->isChecked()) {
        Sender->setChecked(true);
    }
    const Style st = style();
    if (FTrayIcon)
        NotifyTrayIcon(NIM_DELETE);

    setUpdatesEnabled(false);
    ribbon->setVisible(st != StandardStyle);
    ribbonStatusBar->setVisible(st != StandardStyle);
    ribbon->setShowTabGroups(st == RibbonStyle);
    action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->setChecked(!ribbon->showTabGroups());
    for (const StyleButtons& b : m_styleButtons)
        b.large->setChecked(b.button->isChecked());
    setWindowTitle(caption);

    // The bar layout is not kept apart from the style here, so the style decides the bars also
    // while the window is hidden.
    dxBarManagerMainMMenu->setVisible(st == StandardStyle);
    dxBarManagerMainBarStandard->setVisible(st != RibbonStyle);
    dxBarManagerMainBarRecords->setVisible(st != RibbonStyle);

    if (st != StandardStyle) {
        ribbon->setPopupMenuItems(st == RibbonStyle
                                      ? (qv::Ribbon::Items | qv::Ribbon::QATPosition | qv::Ribbon::QATAddRemoveItem |
                                         qv::Ribbon::MinimizeRibbon)
                                      : (qv::Ribbon::Items | qv::Ribbon::QATPosition | qv::Ribbon::QATAddRemoveItem));
        ribbon->setColorSchemeName(lookAndFeelController().SkinName);
        ribbon->setCurrentTab(0);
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
        const int need = dateNavigator->monthSize().height();
        if (dateNavigator->height() < need)
            resize(width(), height() + need - dateNavigator->height());
    }
    m_appliedStyle = style();
    if (!FFirstShowPending)
        SaveInterfaceSettings();
}

QMenu* TMainFrm::currentTrayMenu() const {
    return isStandardStyle() ? dxBarPopupMenuTray : dxRibbonPopupMenuTray;
}

void TMainFrm::SetWindowColor(bool Save) {
    const bool native = lookAndFeelController().NativeStyle;
    QPalette pal = QApplication::palette();
    if (native) {
        ribbon->setColorSchemeName(QStringLiteral("Office2007Silver"));
        entriesGrid->setFrameShape(QFrame::StyledPanel);
        LoadColorPalette(QString(), true);
    } else {
        ribbon->setColorSchemeName(lookAndFeelController().SkinName);
        lookAndFeelController().NativeStyle = false;
        entriesGrid->setFrameShape(QFrame::NoFrame);
        LoadColorPalette(lookAndFeelController().SkinName, false);
        pal.setColor(QPalette::Window, paletteColor(colorPalette().ContentColor));
        pal.setColor(QPalette::Button, paletteColor(colorPalette().FaceColor));
        pal.setColor(QPalette::ButtonText, paletteColor(colorPalette().TextColor));
        pal.setColor(QPalette::WindowText, paletteColor(colorPalette().TextColor));
    }
    pal.setColor(QPalette::Window, paletteColor(colorPalette().ContentColor));
    setPalette(pal);
    const QColor panels =
        native ? QApplication::palette().color(QPalette::Base) : paletteColor(colorPalette().InfoColor);
    for (TMyDrawPanel* p : {dateBox, navigationCaption, navigationBody})
        p->SetColor(panels);
    navigationCaptionText->update();
    dateHeader->update();
    MyDrawPanelButton->update();
    ApplyColorSchemeToForms();
    DesktopServices* desktop = qv::app::desktop();
    if (desktop && AppliedSettings().FCellMode == 0 && !FStarting)
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    if (Save)
        SaveInterfaceSettings();
}

void TMainFrm::ThemeChanged() {
    if (lookAndFeelController().NativeStyle && ThemeTimer)
        ThemeTimer->start();
}

void TMainFrm::ThemeTimerTimer() {
    ThemeTimer->stop();
    if (lookAndFeelController().NativeStyle)
        SetWindowColor(false);
}
// ---------------------------------------------------------------------------------------------
// Window settings

void TMainFrm::LoadInterfaceSettings() {
    const TInterfaceSettings s = ReadInterfaceSettings();
    lookAndFeelController().SkinName = ResolveSkinName(s.InterfaceColor);
    lookAndFeelController().NativeStyle = s.NativeColors;
    SetWindowColor(false);
    QAction* button = m_styleButtons[s.Interface == 1   ? RibbonStyle
                                     : s.Interface == 2 ? MixedStyle
                                                        : StandardStyle]
                          .button;
    {
        const QScopedValueRollback<bool> setting(m_settingStyle, true);
        button->setChecked(true);
    }
    SetWindowStyle(button);
    if (style() != MixedStyle)
        ribbon->setShowTabGroups(!s.MinimizedRibbon);
    ribbon->setQATVisible(s.QATVisible);
    action(QStringLiteral("dxBarButtonVisible"))->setChecked(s.QATVisible);
    ribbon->setQATAbove(s.QATAbove);
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setEnabled(s.QATVisible);
    action(QStringLiteral("dxBarButtonBelowRibbon"))->setEnabled(s.QATVisible);
    dxRibbon1Resize();
}

void TMainFrm::SaveInterfaceSettings() {
    TInterfaceSettings s;
    s.InterfaceColor = lookAndFeelController().SkinName;
    s.NativeColors = lookAndFeelController().NativeStyle;
    s.Interface = style() == RibbonStyle ? 1 : style() == MixedStyle ? 2 : 0;
    s.MinimizedRibbon = !ribbon->showTabGroups();
    s.QATVisible = ribbon->qatVisible();
    s.QATAbove = ribbon->qatAbove();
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
    // The spell checker's dictionaries and options go with the windows' state.
    if (EditorServices* editor = qv::app::editor())
        editor->SaveSpellSettings();
}

void TMainFrm::SaveGridLayout() {
    WriteGridLayout(true, entriesGrid->currentLayout());
}

void TMainFrm::LoadGridLayout() {
    entriesGrid->applyLayout(ReadGridLayout(true));
    if (entriesGrid->rowCount() > 0) {
        entriesGrid->clearSelection();
        entriesGrid->selectRow(0);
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

namespace {
class TMainWindowPart : public MainWindowPart {
public:
    bool openCalendar() override {
        const bool open = OpenCalendarForDesktop(false);
        g_calendarOpening = open ? CalendarOpening::Open : CalendarOpening::Failed;
        return open;
    }
    QWidget* createMainFrm() override { return new TMainFrm; }
};
} // namespace

void RegisterMainWindowPart() {
    static TMainWindowPart part;
    qv::app::setMainWindowPart(&part);
    RegisterPasswordDialog();
    RegisterStoreMessages();
}
