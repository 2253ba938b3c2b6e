#pragma once

#include <QString>

class QDate;
class QFont;
class QObject;
class QRect;
class QWidget;
struct TEditAppGridValues;

// What start-up, the message hub and the settings code call in the subsystems built on top of
// them. Each of those subsystems implements its part and installs it from main.cpp; the base
// classes here are the stand-ins that do the least, so the program runs before every part exists.
// A subsystem adds what it offers to its own class below, with a stand-in body.

// The main window as start-up and the hub see it (implemented by TMainFrm).
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;
    virtual QWidget* mainWidget() { return nullptr; }
    virtual bool isMainWindowVisible() const { return false; }
    // The Open command: shows the main window (only brings the program to the front while a
    // dialog is up).
    virtual void dxBarButtonOpenCalendar() {}
    // The Exit command: saves the window settings and ends the program.
    virtual void dxBarButtonExit();
    virtual void dxBarButtonOptions() {}
    virtual void dxBarButtonTipOfTheDay() {}
    virtual bool hasHookThread() const { return false; }
    virtual void startHookThread() {}
    virtual void enableHousekeepingTimer() {}
    // The grid's in-place editor: hidden (accepting its value or not) when one is open.
    virtual void hideGridInplaceEditor(bool /*accept*/) {}
    virtual void postGridCurrentRow() {}
    // A double click on a day of the desktop calendar: the day's list at the cell (desktop
    // coordinates), or a new entry when the day has none.
    virtual void ShowDayEntriesList(const QDate& /*date*/, const QRect& /*cell*/) {}
    // Bar layout persistence under a registry path, and the check that no ribbon tab or group
    // came back empty from it.
    virtual void LoadBarLayout(const QString& /*registryPath*/) {}
    virtual void SaveBarLayout(const QString& /*registryPath*/) {}
    virtual void RepairRibbon() {}
    // Grid columns from the Options "Display fields:" boxes (read from OptionsFrm).
    virtual void ApplyGridColumns(bool /*mainGrid*/, bool /*dayList*/) {}
    // The date navigator's and the entries grid's fonts; a height <= 0 keeps the current one.
    virtual void ApplyGridFonts(const QFont& /*calendarFont*/, const QFont& /*recordsFont*/, int /*headerHeight*/,
                                int /*rowHeight*/, bool /*widenNavigator*/) {}
    // Moves the date navigator to the date and refills the grid once.
    virtual void GoToNavigatorDate(const QDate& /*date*/) {}
    // Starts the update check's timer (Options OK with automatic checks on).
    virtual void EnableUpdateTimer() {}
    // Applies the current colour scheme to the main window and every other window; saves it when asked.
    virtual void SetWindowColor(bool /*save*/) {}
    // Whether the Standard interface style (menus and toolbars) is in use.
    virtual bool isStandardStyle() const { return true; }
    // The main window's share of the saved window settings (style, bounds, view, layouts).
    virtual void SaveWindowSettings() {}
};

// The desktop calendar: wallpaper composition, preview and display state.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    virtual void InitDesktopCalendar() {}
    // Starts decoding the background picture on a worker thread, so that the first wallpaper
    // waits for nothing but the entries.
    virtual void PrefetchBackground() {}
    virtual void UpdateDesktopWallpaper(const QString& /*picturePath*/, bool /*drawCalendar*/,
                                        bool /*reapplyWithoutPicture*/) {}
    virtual void DrawOptionsPreview(const QString& /*picturePath*/, int /*page*/) {}
    virtual void ImportDesktopWallpaperSettings() {}
    virtual void LayoutPreviewArea(bool /*atDefaultPlace*/) {}
    // The locale's first weekday and day names into the Options form.
    virtual void LoadLocaleWeekInfo() {}
    // Wraps ShownMonth 0 and 13 into the neighbouring year and resets ShownDay.
    virtual void NormalizeShownMonth() {}
    // The desktop-click thread; the main window forwards its start, stop and watchdog tick here.
    virtual bool hasHookThread() const { return false; }
    virtual void startHookThread() {}
    virtual void stopHookThread() {}
    virtual void hookWatchdogStep() {}
    // The pictures folder into the Options form's "Current Picture:" list (first picture chosen),
    // and a picture's index in that list (-1 when absent).
    virtual void LoadPicturesFolder(const QString& folder);
    virtual int IndexOfFolderPicture(const QString& name);
    // Computes OptionsFrm->FChangerTime from the changer controls.
    virtual void ScheduleNextWallpaperChange() {}
    // The global hotkey ("", "F1".."F12", "Ctrl+Alt+<c>") and the start-up entry.
    virtual void RegisterGlobalHotkey(const QString& /*hotkey*/) {}
    virtual void UnregisterGlobalHotkey() {}
    virtual bool IsRunAtStartup() { return false; }
    virtual void SetRunAtStartup(bool /*run*/) {}
};

// The entry store, as the hub needs it.
class StoreServices {
public:
    virtual ~StoreServices() = default;
    virtual void UpdateEntry(const TEditAppGridValues& /*values*/) {}
};

// The notes subsystem, as the lower subsystems need it.
class EditorServices {
public:
    virtual ~EditorServices() = default;
    // "Untitled" in the interface language: the title of an entry saved without one.
    virtual QString untitledText() const { return QStringLiteral("Untitled"); }
};

// The information windows: tip of the day, About, newsletter and the sibling-program page.
class InfoServices {
public:
    virtual ~InfoServices() = default;
    virtual void ShowTipOfTheDay() {}
    virtual void ShowAbout() {}
    virtual void ShowNewsletter() {}
    // Starts a sibling program ("Drevant", "Ferrolin"), or offers its download page.
    virtual void RunSiblingProgram(const QString& /*name*/) {}
};

// The five long-lived objects, created by WinMain in this order.
struct ProgramParts {
    QObject* (*createDatabasesDM)() = nullptr;
    QWidget* (*createMainFrm)() = nullptr;
    QObject* (*createRichTextActionsDM)() = nullptr;
    QWidget* (*createPopupMenuControlsFrm)() = nullptr;
};

namespace qv::app {

MainWindowServices& mainWindow();
DesktopServices& desktop();
StoreServices& store();
EditorServices& editor();
InfoServices& info();
ProgramParts& programParts();

// Installed by the subsystems; nullptr puts the stand-in back. Not owned.
void setMainWindow(MainWindowServices* services);
void setDesktop(DesktopServices* services);
void setStore(StoreServices* services);
void setEditor(EditorServices* services);
void setInfo(InfoServices* services);

} // namespace qv::app
