#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <typeinfo>

class QDate;
class QDialog;
class QFont;
class QObject;
class QTableView;
class QTextDocument;
class QWidget;
struct TAppliedSettings;
struct TEditAppGridValues;

namespace qv {
class SchedulerEvent;
}

// The one way a lower subsystem reaches one built on top of it. Each subsystem implements its
// interface and installs it (main.cpp registers the parts); the program refuses to start while one
// of them is missing (missingServices()). Tests that run a subsystem alone install only what they
// need, the named fakes of tests/support among them; there, a caller finding nullptr does the least
// that is sound (nothing to refresh, the command stays disabled).

// The main window as start-up and the hub see it (implemented by TMainFrm).
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;
    virtual QWidget* mainWidget() = 0;
    virtual bool isMainWindowVisible() const = 0;
    // The Open command: shows the main window (only brings the program to the front while a
    // dialog is up).
    virtual void dxBarButtonOpenCalendar() = 0;
    // The Exit command: saves the window settings and ends the program.
    virtual void dxBarButtonExit() = 0;
    virtual void dxBarButtonOptions() = 0;
    // The tip of the day at start-up, when that command exists.
    virtual void dxBarButtonTipOfTheDay() = 0;
    // A start without "Open at run": the window stays in the tray, or, where there is no tray, goes to
    // the taskbar minimized and the user is told why.
    virtual void StartHidden() = 0;
    virtual bool hasHookThread() const = 0;
    virtual void startHookThread() = 0;
    virtual void enableHousekeepingTimer() = 0;
    // Bar layout persistence under a registry path, and the check that no ribbon tab or group
    // came back empty from it.
    virtual void LoadBarLayout(const QString& registryPath) = 0;
    virtual void SaveBarLayout(const QString& registryPath) = 0;
    virtual void RepairRibbon() = 0;
    // The date navigator's and the entries grid's fonts; a height <= 0 keeps the current one.
    virtual void ApplyGridFonts(const QFont& calendarFont, const QFont& recordsFont, int headerHeight, int rowHeight,
                                bool widenNavigator) = 0;
    // Moves the date navigator to the date and refills the grid once.
    virtual void GoToNavigatorDate(const QDate& date) = 0;
    // Starts the update check's timer (Options OK with automatic checks on).
    virtual void EnableUpdateTimer() = 0;
    // Applies the current colour scheme to the main window and every other window; saves it when asked.
    virtual void SetWindowColor(bool save) = 0;
    // Whether the Standard interface style (menus and toolbars) is in use.
    virtual bool isStandardStyle() const = 0;
    // The main window's share of the saved window settings (style, bounds, view, layouts).
    virtual void SaveWindowSettings() = 0;
};

// The entries grid and the day list, as the settings code and the desktop reach them (the main
// window installs this once its grid takes entries).
class EntryViewServices {
public:
    virtual ~EntryViewServices() = default;
    // A double click on a day of the desktop calendar: the day's list at the cell (desktop
    // coordinates), or a new entry when the day has none.
    virtual void ShowDayEntriesList(const QDate& date, const QRect& cell) = 0;
    // The grid's in-place editor: hidden (accepting its value or not) when one is open.
    virtual void hideGridInplaceEditor(bool accept) = 0;
    virtual void postGridCurrentRow() = 0;
    // The optional columns ("Display fields:") of the main grid and/or the day list.
    struct Columns {
        bool title = true, start = true, end = true, completion = true;
    };
    virtual void ShowGridColumns(bool mainGrid, bool dayList, const Columns& columns) = 0;
};

// An open entry editor as the entry store sees it when a grid edit changes the same entry.
class EntryEditorView {
public:
    virtual ~EntryEditorView() = default;
    virtual QString entryID() const = 0;   // row ID the editor edits (the series' for a pending occurrence)
    virtual QString patternID() const = 0; // the series' row ID when it edits one occurrence
    virtual int recurrenceIndex() const = 0;
    virtual bool occurrencePending() const = 0;
    virtual bool startDateEnabled() const = 0; // false while it holds an unsaved recurrence
    virtual void restoreAndRaise() = 0;
    virtual void setSubject(const QString& text) = 0;
    virtual void setCompleted(bool completed) = 0;
    // finish as the editor shows it: an all-day entry's last day.
    virtual void setDates(bool allDay, double start, double finish) = 0;
    // The occurrence now has its own row.
    virtual void setOccurrenceRow(const QString& entryID) = 0;
};

// The main grid's new-item row.
struct NewItemRowValues {
    QString title;
    double start = 0;
    double end = 0; // as the grid shows it
    int completion = 0;
};

// What the entry store asks of the main window and its grids (installed by the main window once
// its grids are built).
class StoreViewServices {
public:
    virtual ~StoreViewServices() = default;
    virtual void FillEntriesGrid(bool forced) = 0;
    virtual void UpdateGridRowsForEvent(bool added, qv::SchedulerEvent* event, bool dayList) = 0;
    virtual void RefreshDesktopIfShown(qv::SchedulerEvent* event) = 0;
    virtual void DeleteGridRowsForEvent(qv::SchedulerEvent* event) = 0;
    virtual void CloseEditorsOfEvent(qv::SchedulerEvent* event) = 0;
    // Open entry editors in opening order.
    virtual QList<EntryEditorView*> openEntryEditors() = 0;
    virtual bool readNewItemRow(NewItemRowValues* values) = 0;
    virtual void writeNewItemRowIds(int eventId, const QString& databaseId, int recurrenceIndex) = 0;
};

// The Options preview as the desktop draws it for the dialog.
struct OptionsPreview {
    bool drawn = false; // false without a monitor to draw for: the preview keeps what it shows
    QImage picture;     // of the size asked for
    QImage tint;        // the Desktop page's tinted background, which the calendar-area box shows through
};

// Where the Options preview and its calendar-area box go.
struct PreviewLayout {
    QSize preview;      // empty when there is no screen to measure: nothing changes
    QRect calendarArea; // inside the preview
    bool moved = false; // the box goes there, and its rectangle is saved
};

// The desktop calendar: wallpaper composition, preview and display state.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    virtual void InitDesktopCalendar() = 0;
    // Starts decoding the background picture on a worker thread, so that the first wallpaper
    // waits for nothing but the entries: from the settings file as soon as the display is open
    // (PrefetchStoredBackground), then from the loaded options, which also prepare the fonts.
    virtual void PrefetchStoredBackground() = 0;
    virtual void PrefetchBackground() = 0;
    virtual void UpdateDesktopWallpaper(const QString& picturePath, bool drawCalendar, bool reapplyWithoutPicture) = 0;
    // The Options preview of a page (0 General .. 3 Fonts) from the values the dialog shows: size is
    // the preview's, calendarArea the box over it while on view (null: the values' rectangle).
    virtual OptionsPreview DrawOptionsPreview(const TAppliedSettings& values, const QString& picturePath, int page,
                                              const QSize& size, const QRect& calendarArea) = 0;
    virtual void ImportDesktopWallpaperSettings() = 0;
    // The preview as wide as the calendar's screen for its height, and the box kept inside it (put
    // at its default place with atDefaultPlace).
    virtual PreviewLayout LayoutPreviewArea(int previewHeight, const QRect& calendarArea, bool atDefaultPlace,
                                            bool showOnPrimaryMonitor) = 0;
    // The locale's first weekday and day names into the Options form.
    virtual void LoadLocaleWeekInfo() = 0;
    // Wraps ShownMonth 0 and 13 into the neighbouring year and resets ShownDay.
    virtual void NormalizeShownMonth() = 0;
    // The desktop-click thread; the main window forwards its start, stop and watchdog tick here.
    virtual bool hasHookThread() const = 0;
    virtual void startHookThread() = 0;
    virtual void stopHookThread() = 0;
    virtual void hookWatchdogStep() = 0;
    // The pictures-folder changer: one step (the next picture), and the next step's time.
    virtual void ChangeWallpaperPicture() = 0;
    virtual void ScheduleNextWallpaperChange() = 0;
    // The global hotkey ("", "F1".."F12", "Ctrl+Alt+<c>") and the start-up entry.
    virtual void RegisterGlobalHotkey(const QString& hotkey) = 0;
    virtual void UnregisterGlobalHotkey() = 0;
    virtual bool IsRunAtStartup() = 0;
    virtual void SetRunAtStartup(bool run) = 0;
    // The program is idle: let go of what the next redraw can rebuild cheaply.
    virtual void ReleaseIdleMemory() {}
};

// The entry store, as start-up and the hub need it.
class StoreServices {
public:
    virtual ~StoreServices() = default;
    // The database module, the first long-lived object.
    virtual QObject* createDatabasesDM() = 0;
    // Reads the calendar while the start goes on, as early as the start allows; the end of the
    // run waits for a read that nobody took.
    virtual void startLoading() = 0;
    virtual void endLoading() = 0;
    virtual void UpdateEntry(const TEditAppGridValues& values) = 0;
};

// The icon a message box shows beside its text.
enum class MessageIcon { Information, Warning, Error };

// The store's messages to the user: the store words them, the window layer shows them (installed
// with the main window part).
class StoreMessageServices {
public:
    virtual ~StoreMessageServices() = default;
    // A box with an OK button; returns once the user has closed it.
    virtual void ShowMessage(const QString& text, MessageIcon icon) = 0;
};

// How start-up makes the main window (which then installs MainWindowServices and EntryViewServices).
class MainWindowPart {
public:
    virtual ~MainWindowPart() = default;
    // Before the window: opens the calendar and gives the desktop what the first wallpaper takes
    // from this part (the first weeks' entries, the entry filter, the colour scheme, the language).
    // False when the calendar cannot be used: the user was told and the program ends.
    virtual bool openCalendar() = 0;
    virtual QWidget* createMainFrm() = 0;
};

// The notes subsystem, as the lower subsystems need it.
class EditorServices {
public:
    virtual ~EditorServices() = default;
    // The notes command module and the colour and table palette, made at start in this order.
    virtual QObject* createRichTextActionsDM() = 0;
    virtual QWidget* createPopupMenuControlsFrm() = 0;
    // "Untitled" in the interface language: the title of an entry saved without one.
    virtual QString untitledText() const = 0;
    // The spell checker's dictionary list, options and AutoCorrect lists, with the window settings.
    virtual void SaveSpellSettings() = 0;
    // The note search options and the search and replace histories (Options OK writes them too).
    virtual void SaveSearchSettings() = 0;
};

// The entry editor windows, as the main window and the day list reach them.
class EntryEditorServices {
public:
    virtual ~EntryEditorServices() = default;
    // An editor for a new entry on the day.
    virtual void OpenNewEntryEditor(const QDate& day) = 0;
    // An editor for the entry (a display copy of a grid row).
    virtual void OpenEntryEditor(qv::SchedulerEvent* event) = 0;
    // Open editors in opening order.
    virtual QList<EntryEditorView*> openEntryEditors() = 0;
    // Cancels the editors of a deleted entry (a series: also those of its occurrences).
    virtual void CloseEditorsOfEvent(qv::SchedulerEvent* event) = 0;
    // Cancels editors found before a change; those closed since are passed over.
    virtual void CancelEditors(const QList<EntryEditorView*>& editors) = 0;
    // Before the program ends: each modified editor asks whether to save (Yes saves, No drops the
    // changes, Cancel keeps it open); with assumeYes (the session ends and will not wait) each is
    // saved without a question. Then every editor closes. False when an editor stays open.
    virtual bool CloseAllEditors(bool assumeYes) = 0;
};

// The answer to "this occurrence or the series?".
enum class TRecurrenceChoice { Cancelled, Occurrence, Series };

// The question about a recurring entry's occurrence, asked by the editor subsystem's dialog.
class RecurrenceQuestion {
public:
    virtual ~RecurrenceQuestion() = default;
    // To open it (deleteMode false) or to delete it, centred over the window given.
    virtual TRecurrenceChoice AskRecurrence(qv::SchedulerEvent* event, bool deleteMode, QWidget* over) = 0;
};

// The notes preview under a grid row (the editor subsystem owns the note viewer).
class EntryPreviewServices {
public:
    virtual ~EntryPreviewServices() = default;
    // Opens the preview of the view's focused row with its top-left corner at the screen point.
    virtual void ShowEntryPreview(QTableView* view, int x, int y) = 0;
};

// The Find window of the editor subsystem.
class FindWindowServices {
public:
    virtual ~FindWindowServices() = default;
    // The open Find window, or nullptr.
    virtual QWidget* openFindWindow() = 0;
    // The open Find window, or a new one.
    virtual QWidget* createFindWindow() = 0;
};

// The information windows: tip of the day, About, newsletter and the sibling-program page.
class InfoServices {
public:
    virtual ~InfoServices() = default;
    virtual void ShowTipOfTheDay() = 0;
    virtual void ShowAbout() = 0;
    virtual void ShowNewsletter() = 0;
    enum class SiblingProgram { Drevant, Ferrolin };
    // Starts a sibling program, or offers its download page.
    virtual void RunSiblingProgram(SiblingProgram program) = 0;
    // The program's home page in the browser.
    virtual void ShowHomePage() = 0;
    // The update check: whether one runs or its window is open (a start would do nothing), and
    // the start, which returns at once. A silent check shows only a newer version.
    virtual bool UpdateCheckBusy() const = 0;
    virtual void StartUpdateCheck(bool silent) = 0;
};

// Printing: the Print dialog behind the main window's Print command.
class PrintServices {
public:
    virtual ~PrintServices() = default;
    // The Print dialog over the main window, with the report templates open while it is up.
    virtual void ShowPrintDialog() = 0;
    // The print margins, header and footer: read into the notes command module once it exists,
    // written again on Options OK.
    virtual void LoadPrintSettings() = 0;
    virtual void SavePrintSettings() = 0;
};

// The report commands that the notes command module offers and the report window carries out.
enum class ReportCommand {
    PrintDescription, // rvActionPrintDescription1: the focused note into a new report
    Save,             // rvActionPPSave1
    SaveAs,           // rvActionPPSaveAs1
    Print,            // rvActionPrint1
    PageSetup,        // ActionPageSetup1
    PrintPreview,     // ActionPrintPreview1
};

// The report window: printing sits above the editor, so the editor's windows hand it their finished
// documents and its commands through this.
class ReportServices {
public:
    virtual ~ReportServices() = default;
    // True when the report window is open already: the user was told to close it, and it is back in
    // front.
    virtual bool ReportWindowBusy() = 0;
    // Puts a copy of the document into the report window and shows it.
    virtual void ShowReport(const QTextDocument& document) = 0;
    virtual void RunReportCommand(ReportCommand command) = 0;
};

// The import wizard and the export dialog behind the main window's commands.
class ExchangeServices {
public:
    virtual ~ExchangeServices() = default;
    virtual QDialog* createImportFrm(QWidget* parent) = 0;
    // The open export dialog, or a new one.
    virtual QDialog* createExportFrm(QWidget* parent) = 0;
};

namespace qv::app {

// The installed part, or nullptr while none is.
MainWindowServices* mainWindow();
EntryViewServices* entryViews();
DesktopServices* desktop();
StoreServices* store();
StoreMessageServices* storeMessages();
EditorServices* editor();
InfoServices* info();
PrintServices* print();
MainWindowPart* mainWindowPart();
ExchangeServices* exchange();
StoreViewServices* storeViews();
EntryEditorServices* entryEditors();
RecurrenceQuestion* recurrenceQuestion();
EntryPreviewServices* entryPreview();
FindWindowServices* findWindow();
ReportServices* report();

// Runs done once the entry views are installed: at once when they are, else from the event loop after
// they come (the start builds its windows after the first wallpaper). In the order asked.
void whenEntryViews(std::function<void(EntryViewServices&)> done);

// Installed by the subsystems; nullptr removes the part. Not owned.
void setMainWindow(MainWindowServices* services);
void setEntryViews(EntryViewServices* services);
void setDesktop(DesktopServices* services);
void setStore(StoreServices* services);
void setStoreMessages(StoreMessageServices* services);
void setEditor(EditorServices* services);
void setInfo(InfoServices* services);
void setPrint(PrintServices* services);
void setMainWindowPart(MainWindowPart* part);
void setExchange(ExchangeServices* services);
void setStoreViews(StoreViewServices* services);
void setEntryEditors(EntryEditorServices* services);
void setRecurrenceQuestion(RecurrenceQuestion* question);
void setEntryPreview(EntryPreviewServices* services);
void setFindWindow(FindWindowServices* services);
void setReport(ReportServices* services);

// The installed question's answer; Cancelled while none is installed.
TRecurrenceChoice askRecurrence(qv::SchedulerEvent* event, bool deleteMode, QWidget* over);

// The names of the parts that main.cpp registers and that are not installed: start-up ends with
// a message naming them, so a program built without one never runs half-made.
QStringList missingServices();

// "Untitled" from the editor part, or the English text before one is installed.
QString untitledText();

// "seam=ClassName" for every seam, "seam=" where none is installed: what the end-to-end test
// checks against the real parts.
QStringList installedParts();
// A command (QAction) that has its handler connected. Only such a command may be enabled: the
// command report of the end-to-end test lists every enabled command without the mark.
void markCommandHandled(QObject* action);
bool commandHandled(const QObject* action);

// The dynamic class name of a part ("TDesktopCalendar").
QString className(const std::type_info& type);

} // namespace qv::app
