#pragma once

#include "app/Services.h"
#include "platform/winmsg/ModalDialog.h"

#include <QDate>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class QKeyEvent;
class QModelIndex;
class TGridView;
struct TGridSortKey;
class TMyDrawPanel;
class TNewItemRow;
class StoreViewServices;
struct NewItemRowValues;
struct TGridEventInfo;

namespace qv {
class DateNavigator;
class PaintBox;
class Ribbon;
class SchedulerEvent;
class SchedulerEventList;
} // namespace qv

// The main window: menus and toolbars or the ribbon around the dock site with the entries grid
// and the navigation panel; it also keeps the tray icon and the housekeeping timer.
class TMainFrm : public QMainWindow, public MainWindowServices, public EntryViewServices {
    Q_OBJECT
public:
    enum Style { StandardStyle = 0, RibbonStyle = 1, MixedStyle = 2 };
    enum TrayOperation { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };

    explicit TMainFrm(QWidget* parent = nullptr);
    ~TMainFrm() override;

    // Whether the creation completed; false when it asked the program to end.
    bool created() const { return m_created; }

    // MainWindowServices
    QWidget* mainWidget() override { return this; }
    bool isMainWindowVisible() const override { return isVisible(); }
    void dxBarButtonOpenCalendar() override;
    void dxBarButtonExit() override;
    void dxBarButtonOptions() override;
    void dxBarButtonTipOfTheDay() override;
    void StartHidden() override;
    bool hasHookThread() const override;
    void startHookThread() override;
    void enableHousekeepingTimer() override;
    void SetWindowColor(bool Save) override;
    bool isStandardStyle() const override { return style() == StandardStyle; }
    void SaveWindowSettings() override;
    void GoToNavigatorDate(const QDate& date) override;
    void ApplyGridFonts(const QFont& calendarFont, const QFont& recordsFont, int headerHeight, int rowHeight,
                        bool widenNavigator) override;
    void EnableUpdateTimer() override;
    void LoadBarLayout(const QString& registryPath) override;
    void SaveBarLayout(const QString& registryPath) override;
    void RepairRibbon() override;

    // EntryViewServices
    void ShowDayEntriesList(const QDate& date, const QRect& cell) override;
    void ShowGridColumns(bool mainGrid, bool dayList, const Columns& columns) override;
    void hideGridInplaceEditor(bool accept) override;
    void postGridCurrentRow() override;

    // The entries grid (EntriesGrid.cpp).
    void FillEntriesGrid(bool force);
    // The listed event of a row key over the grid's days; the event belongs to list.
    qv::SchedulerEvent* FindEntryEvent(const TGridEventInfo& key, qv::SchedulerEventList& list) const;
    void GoToEntry(const QString& databaseID, bool isRecurring, int recurrenceIndex, double fromDay, double toDay,
                   int mode, bool reportMissing);
    void SelectEventInGrid(qv::SchedulerEvent* event);
    void SelectGridRowByID(qv::SchedulerEvent* event);
    void RefreshDesktopIfShown(qv::SchedulerEvent* event);
    bool IsShownOnDesktop(qv::SchedulerEvent* event) const;
    void RedrawDesktopCalendar();
    // One redraw after the current handler, however many ask for it meanwhile.
    void RequestDesktopRedraw();
    void UpdateGridRowsForEvent(bool inserted, qv::SchedulerEvent* event, bool dayList);
    void DeleteGridRowsForEvent(qv::SchedulerEvent* event, bool dayList);
    void GetSelectedEntryCount(bool selectionCommands, bool pasteCommand);
    void cxDateNavigator1SelectionChanged();
    // What other windows read of the grid and the navigator.
    TGridView* gridView() const { return entriesGrid; }
    qv::DateNavigator* navigator() const { return dateNavigator; }
    QList<QDate> selectedDays() const;
    QDate navigatorDate() const;
    // The grid's sort keys in their order, for lists that follow it.
    QList<TGridSortKey> gridSortKeys() const;
    // The days the grid was last filled for (date serials); 0 before the first fill.
    double gridFirstDay() const { return FFirstDay; }
    double gridLastDay() const { return FLastDay; }
    // Show Completed: its state, and the command for windows that follow it or borrow its caption.
    bool showCompleted() const { return FShowCompleted; }
    QAction* showCompletedAction() const;
    // The folders last used this run, shared by the windows that pick files there.
    QString lastDataFolder() const { return FLastDataFolder; }
    void setLastDataFolder(const QString& folder) { FLastDataFolder = folder; }
    QString lastBackgroundFolder() const { return FLastBackgroundFolder; }
    void setLastBackgroundFolder(const QString& folder) { FLastBackgroundFolder = folder; }

    // Storage events (StorageEvents.cpp); false refuses the change.
    void cxSchedulerStorage1EventInserted(qv::SchedulerEvent& event);
    bool cxSchedulerStorage1EventModified(qv::SchedulerEvent& event);
    bool cxSchedulerStorage1EventDeleted(qv::SchedulerEvent& event);

    // Entry commands (EntryCommands.cpp, EntryDeletion.cpp).
    void dxBarButtonNewClick();
    void dxBarButtonEditClick();
    void dxBarButtonDeleteClick();
    void DeleteSelectedEntries(bool partOfCut);
    void dxBarButtonRCutClick();
    void dxBarButtonRCopyClick();
    void dxBarButtonRPasteClick();
    void dxBarButtonMarkCompletedClick();
    void dxBarButtonShowCompletedClick();
    void dxBarButtonGoToTodayClick();
    void dxBarButtonGoToDateClick();
    void tvAppointmentsDblClick(const QPoint& viewportPos);
    // True when the key was a command of the grid.
    bool tvAppointmentsKeyDown(QKeyEvent* event);
    // The notes preview under the focused row, when the cell is its Info cell and the entry has a note.
    void ShowNotesPreview(const QModelIndex& cell);
    void cxDateNavigator1DragDrop(const QDate& day, bool copy);

    // In-grid editing and the new-item row (GridEditing.cpp).
    void StartNewItemRow(const QDate& day);
    void tvAppointmentsEditValueChanged(const QModelIndex& index, const QVariant& value);
    void tvAppointmentsDataControllerBeforePost();
    bool readNewItemRow(NewItemRowValues* values);
    void writeNewItemRowIds(int eventId, const QString& databaseId, int recurrenceIndex);
    TNewItemRow* FNewItemRow = nullptr;

    // A command of the window by its object name ("dxBarButtonFind", "dxBarLargeButtonRibbon"...).
    QAction* action(const QString& name) const { return m_actions.value(name); }
    // Gives its handler to a command whose row in the command table (MainCommands.cpp) leaves it to
    // another part, such as the spelling commands, and enables it with its large ribbon twin.
    void onCommand(const char* name, const std::function<void()>& handler);

    // Interface style and colours.
    Style style() const;
    void SetWindowStyle(QAction* Sender);
    void ThemeChanged();
    void ThemeTimerTimer();

    // Window settings.
    void LoadInterfaceSettings();
    void SaveInterfaceSettings();
    void LoadMainFormBounds();
    void LoadViewSettings();
    void SaveViewSettings();
    void LoadGridLayout();
    void SaveGridLayout();
    void LoadNavigationBarSettings();
    void SaveNavigationBarSettings();

    // Texts.
    void ApplyLanguage();
    // A Language menu item: its file, or English with a warning when the file is gone.
    void LanguageItemClick(const QString& name);

    // Navigation panel.
    void dxBarButtonLeftAlignClick();
    void dxBarButtonRightAlignClick();
    void dxBarButtonFloatingPanelClick();
    bool navigationPanelAtRight() const { return m_navAtRight; }
    bool navigationPanelAutoHide() const { return m_navAutoHide; }
    void setNavigationPanelAutoHide(bool autoHide);
    int navigationPanelWidth() const;
    void setNavigationPanelWidth(int width);
    int mainAreaWidth() const;
    void PaintBox2Click();
    bool dateBoxCollapsed() const;
    void dxDockPanel1Resize();
    void dxDockPanel2Resize();

    // Ribbon and quick access toolbar.
    void dxRibbon1Resize();
    void dxBarLargeButtonMinimizedRibbonClick();
    void dxBarButtonVisibleClick();
    void dxBarButtonAboveRibbonClick();
    void dxBarButtonBelowRibbonClick();
    void dxBarManagerMainShowCustomizingForm();
    void dxBarManagerMainHideCustomizingForm();
    // The bar customization window (the toolbars' context menu opens it); BarAdd sets up a
    // toolbar created there.
    void dxBarManagerMainCustomize();
    void dxBarManagerMainBarAdd(QToolBar* bar);
    QList<QToolBar*> userToolbars() const { return m_userBars; }
    // What the command report and the tests read of the ribbon; its state changes through the commands.
    const qv::Ribbon* ribbonBar() const { return ribbon; }

    // Tray and housekeeping.
    bool NotifyTrayIcon(int Operation);
    QIcon GetTrayIconHandle();
    static QImage TrayIconImage(int day);
    void WMTrayIcon(int MouseMessage);
    void TaskbarCreated();
    void dxBarButtonHideClick();
    void dxBarButtonGoToTodayTrayClick();
    void dxBarButtonGoToDateTrayClick();
    void dxBarButtonColorSchemeClick();
    // Commands that open a window of their own (WindowCommands.cpp).
    // Centred over the main window, or on the screen while the main window is hidden.
    void placeOverMainWindow(QWidget* window);
    void dxBarButtonFindClick();
    void dxBarButtonBackupClick();
    void dxBarButtonExportClick();
    void dxBarButtonRestoreClick();
    void dxBarButtonImportClick();
    // "Check for updates..." (and the timer's silent check); the daily timer's tick.
    void dxBarButtonCheckUpdatesClick(bool fromTimer);
    void CheckUpdateTimerTimer();
    void ReminderTimerTimer();
    void DayChanged();
    QMenu* currentTrayMenu() const;

    // Column fitting: the free width goes to Title, else Start, else End.
    void cxGrid1Resize();
    void GridTimerTimer();
    void ColumnTimerTimer();
    void tvAppointmentsColumnSizeChanged(int column, int shrunkBy);

    // Grid background.
    void PaintGridBackground();
    void UpdateGridBackground();
    int gridContentHeight() const;

    // Controls and members other parts read.
    QMenuBar* dxBarManagerMainMMenu = nullptr;
    QToolBar* dxBarManagerMainBarStandard = nullptr; // on the navigation panel
    QToolBar* dxBarManagerMainBarRecords = nullptr;  // above the grid
    QStatusBar* ribbonStatusBar = nullptr;
    QSplitter* dockSplitter = nullptr;
    QWidget* mainArea = nullptr;
    QWidget* navigationPanel = nullptr;
    TMyDrawPanel* navigationBody = nullptr;
    TMyDrawPanel* navigationCaption = nullptr;
    TMyDrawPanel* dateBox = nullptr;
    TMyDrawPanel* MyDrawPanelButton = nullptr;
    qv::PaintBox* navigationCaptionText = nullptr;
    qv::PaintBox* dateHeader = nullptr;
    QLabel* todayLabel = nullptr;
    QLabel* timeLabel = nullptr;
    QMenu* dxBarSubItemLanguage = nullptr;
    QMenu* dxBarPopupMenuRecords = nullptr;
    QMenu* dxRibbonPopupMenuRecords = nullptr;
    QMenu* dxBarPopupMenuDateNavigator = nullptr;
    QMenu* dxRibbonPopupMenuDateNavigator = nullptr;
    QMenu* dxBarPopupMenuTray = nullptr;
    QMenu* dxRibbonPopupMenuTray = nullptr;
    QMenu* dxBarApplicationMenuMain = nullptr;

    QTimer* ReminderTimer = nullptr;
    QTimer* CheckUpdateTimer = nullptr;
    QTimer* GridTimer = nullptr;
    QTimer* ColumnTimer = nullptr;
    QTimer* ThemeTimer = nullptr;

    QSystemTrayIcon* FTrayIcon = nullptr;
    QImage FGridBackground;
    QDate FLastDate;
    bool FStarting = false;
    bool FFirstShowPending = true;
    int FNormalHeight = 0;
    bool FQATWasVisible = true;
    QList<QToolBar*> m_userBars;
    void installBarMenu(QToolBar* bar);
    bool FTrayBusy = false;
    bool FSuppressGridRefresh = false;
    bool FChangingBackground = false;
    bool FEventInserted = false;
    QString FDateTimeText = QStringLiteral("Date and Time");
    QString FTodayText = QStringLiteral("Today:");
    QString FTimeText = QStringLiteral("Time:");
    QString FLanguageName;

signals:
    // The selection of the date navigator changed (the grid refills from it).
    void navigatorSelectionChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<qv::ModalDialogGuard> m_customizingModal; // while the bars' customizing dialog is up
    qv::Ribbon* ribbon = nullptr;
    qv::DateNavigator* dateNavigator = nullptr;
    TGridView* entriesGrid = nullptr;
    double FFirstDay = 0;
    double FLastDay = 0;
    int FDayCount = 0;
    bool FShowCompleted = true;
    QString FLastBackgroundFolder;
    // The folder last used by export and import; empty until one was chosen.
    QString FLastDataFolder;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    // The user ends the program: the window settings are written, a failure is told, and the end asked.
    void SaveSettingsAndEnd();
    void buildActions();
    void buildMenus();
    void buildRibbon();
    void buildDockSite();
    void buildNavigationPanel();
    void buildTray();
    QAction* makeAction(const QString& name, const QString& caption, bool checkable = false);
    // Binds the handlers of the command table: before the calendar is open those that need no open
    // calendar, after it the rest, with the keys.
    void bindCommands(bool calendarOpen);
    // Gives the command its handler and enables it with its large ribbon twin.
    void bindCommand(const QString& name, const std::function<void()>& handler);
    void onStyleCommand(QAction* styleButton, Style style);
    void dockNavigationPanel(bool atRight);
    void showAutoHiddenPanel(bool show);
    void layoutCaptionButton();
    void updateDateLabels();
    // Automatic update checks are on and none ran today.
    bool autoCheckUpdatesDue() const;
    // Where no tray exists a hidden window is out of reach: false there, after telling the user once.
    bool trayCanHide();
    void installStorageHandlers();
    void removeStorageHandlers();
    void installGridEditing();
    void installColumnFitting();
    void fitGridColumns();
    bool m_fittingColumns = false;
    void applyDesktopEntryFilter();
    void selectGridRow(int row);
    std::unique_ptr<StoreViewServices> m_storeViews;
    bool m_desktopRedrawPending = false;
    void fillPendingGrid();
    // Once the whole calendar is in the storage.
    void entriesLoaded();
    bool m_gridFillPending = false;

    QHash<QString, QAction*> m_actions;
    QActionGroup* m_styleGroup = nullptr;
    // Each style's button and its large ribbon twin, indexed by Style.
    struct StyleButtons {
        QAction* button = nullptr;
        QAction* large = nullptr;
    };
    StyleButtons m_styleButtons[3];
    QWidget* m_central = nullptr;
    QToolButton* m_autoHideTab = nullptr;
    bool m_created = false;
    bool m_navAtRight = false;
    bool m_navAutoHide = false;
    int m_navWidth = 197;
    bool m_navHot = false;
    bool m_pinHot = false;
    bool m_pinPressed = false;
    bool m_headerHot = false;
    bool m_hidingToTray = false;
    bool m_trayWasAvailable = false;
    bool m_noTrayTold = false;
    bool m_destroyed = false;
    bool m_settingStyle = false;
    int m_appliedStyle = -1;
};

// The program's main window while it exists.
TMainFrm* mainFrm();

// Installs the main window into the program's start-up.
void RegisterMainWindowPart();
