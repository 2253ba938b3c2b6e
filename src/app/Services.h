#pragma once

#include <QString>
#include <QStringList>

#include <typeinfo>

class QDate;
class QDialog;
class QFont;
class QObject;
class QRect;
class QWidget;
struct TEditAppGridValues;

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

// The desktop calendar: wallpaper composition, preview and display state.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    virtual void InitDesktopCalendar() = 0;
    // Starts decoding the background picture on a worker thread, so that the first wallpaper
    // waits for nothing but the entries.
    virtual void PrefetchBackground() = 0;
    virtual void UpdateDesktopWallpaper(const QString& picturePath, bool drawCalendar, bool reapplyWithoutPicture) = 0;
    virtual void DrawOptionsPreview(const QString& picturePath, int page) = 0;
    virtual void ImportDesktopWallpaperSettings() = 0;
    virtual void LayoutPreviewArea(bool atDefaultPlace) = 0;
    // The locale's first weekday and day names into the Options form.
    virtual void LoadLocaleWeekInfo() = 0;
    // Wraps ShownMonth 0 and 13 into the neighbouring year and resets ShownDay.
    virtual void NormalizeShownMonth() = 0;
    // The desktop-click thread; the main window forwards its start, stop and watchdog tick here.
    virtual bool hasHookThread() const = 0;
    virtual void startHookThread() = 0;
    virtual void stopHookThread() = 0;
    virtual void hookWatchdogStep() = 0;
    // The pictures folder into the Options form's "Current Picture:" list (first picture chosen),
    // and a picture's index in that list (-1 when absent).
    virtual void LoadPicturesFolder(const QString& folder) = 0;
    virtual int IndexOfFolderPicture(const QString& name) = 0;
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

// How start-up makes the main window (which then installs MainWindowServices and EntryViewServices).
class MainWindowPart {
public:
    virtual ~MainWindowPart() = default;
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

// The information windows: tip of the day, About, newsletter and the sibling-program page.
class InfoServices {
public:
    virtual ~InfoServices() = default;
    virtual void ShowTipOfTheDay() = 0;
    virtual void ShowAbout() = 0;
    virtual void ShowNewsletter() = 0;
    // Starts a sibling program ("Drevant", "Ferrolin"), or offers its download page.
    virtual void RunSiblingProgram(const QString& name) = 0;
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
EditorServices* editor();
InfoServices* info();
PrintServices* print();
MainWindowPart* mainWindowPart();
ExchangeServices* exchange();

// Installed by the subsystems; nullptr removes the part. Not owned.
void setMainWindow(MainWindowServices* services);
void setEntryViews(EntryViewServices* services);
void setDesktop(DesktopServices* services);
void setStore(StoreServices* services);
void setEditor(EditorServices* services);
void setInfo(InfoServices* services);
void setPrint(PrintServices* services);
void setMainWindowPart(MainWindowPart* part);
void setExchange(ExchangeServices* services);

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
