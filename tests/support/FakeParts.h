/*
 * Implements the service interfaces of app/Services.h with inline bodies that have no effect
 * outside their own object: calls that hand out a pointer give null, and those that hand out a
 * list give an empty one. Some classes keep what they were called with in public fields, as a
 * count, a latest value or a list in call order, which a test reads after driving the code under
 * test. A few fields work the other way round and are set beforehand to choose the answer. The
 * fakes share no state and do not call each other.
 */
#pragma once

// Named fakes of the seams, for tests that run a subsystem without the part above it. Each does
// nothing and answers the least; a test derives from one to record what it needs. The program
// never links these: the end-to-end test proves it installs the real parts.

#include "app/Services.h"

#include <QDate>
#include <QRect>

#include <vector>

namespace qv::test {

class FakeMainWindow : public MainWindowServices {
public:
    QWidget* mainWidget() override { return nullptr; }
    bool isMainWindowVisible() const override { return false; }
    void dxBarButtonOpenCalendar() override { ++opened; }
    void dxBarButtonExit() override { ++exits; }
    void dxBarButtonOptions() override {}
    void dxBarButtonTipOfTheDay() override {}
    void StartHidden() override {}
    // Stays false even after startHookThread(), which records nothing, so code that polls for the
    // thread never sees it start here.
    bool hasHookThread() const override { return false; }
    void startHookThread() override {}
    void enableHousekeepingTimer() override {}
    void LoadBarLayout(const QString&) override {}
    void SaveBarLayout(const QString&) override {}
    void RepairRibbon() override {}
    void ApplyGridFonts(const QFont&, const QFont&, int, int, bool) override {}
    // Only the latest date survives: a second call overwrites the first. Until the first call
    // navigatorDate is an invalid QDate.
    void GoToNavigatorDate(const QDate& date) override { navigatorDate = date; }
    void EnableUpdateTimer() override {}
    void SetWindowColor(bool) override {}
    // Fixed at true; no call on the fake, SetWindowColor() included, changes it.
    bool isStandardStyle() const override { return true; }
    void SaveWindowSettings() override {}

    int opened = 0;
    int exits = 0;
    QDate navigatorDate;
};

class FakeEntryViews : public EntryViewServices {
public:
    struct DayList {
        QDate date;
        QRect cell;
    };
    // Appends on each call, also for a date already listed, so the size of dayLists is the number
    // of calls and its last element the newest one.
    void ShowDayEntriesList(const QDate& date, const QRect& cell) override { dayLists.push_back({date, cell}); }
    void hideGridInplaceEditor(bool) override {}
    void postGridCurrentRow() override {}
    void ShowGridColumns(bool, bool, const Columns&) override {}

    std::vector<DayList> dayLists;
};

// The desktop without wallpaper, preview or hook: the Options form's picture choice still reads
// and lists through the same code as the real part.
class FakeDesktop : public DesktopServices {
public:
    void InitDesktopCalendar() override {}
    void PrefetchStoredBackground() override {}
    void PrefetchBackground() override {}
    // Counts calls only; the arguments are dropped, so a test that cares which picture was asked
    // for has to override this.
    void UpdateDesktopWallpaper(const QString&, bool, bool) override { ++wallpaperUpdates; }
    OptionsPreview DrawOptionsPreview(const TAppliedSettings&, const QString&, int, const QSize&,
                                      const QRect&) override {
        return {};
    }
    void ImportDesktopWallpaperSettings() override {}
    PreviewLayout LayoutPreviewArea(int, const QRect&, bool, bool) override { return {}; }
    void LoadLocaleWeekInfo() override {}
    void NormalizeShownMonth() override {}
    bool hasHookThread() const override { return false; }
    void startHookThread() override {}
    void stopHookThread() override {}
    void hookWatchdogStep() override {}
    void ChangeWallpaperPicture() override {}
    void ScheduleNextWallpaperChange() override {}
    // The parameter hides the field of the same name, so this-> is needed to reach the field. A
    // second registration replaces the first.
    void RegisterGlobalHotkey(const QString& hotkey) override { this->hotkey = hotkey; }
    // Leaves the field empty, which a test cannot tell from a hotkey that was never registered.
    void UnregisterGlobalHotkey() override { hotkey.clear(); }
    // Gives back what SetRunAtStartup() last stored, or what the test put in the field; the
    // system's own startup settings are neither read nor changed.
    bool IsRunAtStartup() override { return runAtStartup; }
    void SetRunAtStartup(bool run) override { runAtStartup = run; }

    int wallpaperUpdates = 0;
    QString hotkey;
    bool runAtStartup = false;
};

class FakeStore : public StoreServices {
public:
    QObject* createDatabasesDM() override { return nullptr; }
    void startLoading() override {}
    void endLoading() override {}
    void UpdateEntry(const TEditAppGridValues&) override {}
};

class FakeMainWindowPart : public MainWindowPart {
public:
    // Reports success although createMainFrm() yields no window, so a caller must not take true as
    // proof that a widget exists.
    bool openCalendar() override { return true; }
    QWidget* createMainFrm() override { return nullptr; }
};

class FakeEditor : public EditorServices {
public:
    QObject* createRichTextActionsDM() override { return nullptr; }
    QWidget* createPopupMenuControlsFrm() override { return nullptr; }
    // Fixed and not translated, so a test can compare against the literal text in any locale.
    QString untitledText() const override { return QStringLiteral("Untitled"); }
    void SaveSpellSettings() override {}
    void SaveSearchSettings() override {}
};

class FakePrint : public PrintServices {
public:
    void ShowPrintDialog() override {}
    void LoadPrintSettings() override {}
    void SavePrintSettings() override {}
};

class FakeExchange : public ExchangeServices {
public:
    QDialog* createImportFrm(QWidget*) override { return nullptr; }
    QDialog* createExportFrm(QWidget*) override { return nullptr; }
};

class FakeInfo : public InfoServices {
public:
    void ShowTipOfTheDay() override {}
    void ShowAbout() override {}
    void ShowNewsletter() override {}
    void RunSiblingProgram(SiblingProgram) override {}
    void ShowHomePage() override {}
    bool UpdateCheckBusy() const override { return false; }
    void StartUpdateCheck(bool) override {}
};

class FakeEntryEditors : public EntryEditorServices {
public:
    void OpenNewEntryEditor(const QDate&) override {}
    void OpenEntryEditor(qv::SchedulerEvent*) override {}
    QList<EntryEditorView*> openEntryEditors() override { return {}; }
    void CloseEditorsOfEvent(qv::SchedulerEvent*) override {}
    void CancelEditors(const QList<EntryEditorView*>&) override {}
    // Answers true at once, as there is nothing to close: openEntryEditors() is empty here too.
    bool CloseAllEditors(bool) override { return true; }
};

class FakeRecurrenceQuestion : public RecurrenceQuestion {
public:
    // Gives the same answer for any event, flag or parent, without showing a dialog. A test sets
    // answer before the code under test asks; left alone, each question counts as cancelled.
    TRecurrenceChoice AskRecurrence(qv::SchedulerEvent*, bool, QWidget*) override { return answer; }
    TRecurrenceChoice answer = TRecurrenceChoice::Cancelled;
};

class FakeEntryPreview : public EntryPreviewServices {
public:
    void ShowEntryPreview(QTableView*, int, int) override {}
};

class FakeFindWindow : public FindWindowServices {
public:
    QWidget* openFindWindow() override { return nullptr; }
    QWidget* createFindWindow() override { return nullptr; }
};

// A report part that takes the documents and commands and only counts them.
class FakeReport : public ReportServices {
public:
    // The test sets busy itself. ShowReport() and RunReportCommand() do not look at it, so they
    // still record while it is true, which shows whether the caller asked first.
    bool ReportWindowBusy() override { return busy; }
    void ShowReport(const QTextDocument&) override { ++shown; }
    // Kept in call order with repeats, so a test can check the sequence and not just the number.
    void RunReportCommand(ReportCommand command) override { commands.push_back(command); }

    bool busy = false;
    int shown = 0;
    std::vector<ReportCommand> commands;
};

class FakeStoreMessages : public StoreMessageServices {
public:
    // Keeps the text in call order and drops the icon.
    void ShowMessage(const QString& text, MessageIcon) override { shown.append(text); }

    QStringList shown;
};

class FakeStoreViews : public StoreViewServices {
public:
    void FillEntriesGrid(bool) override {}
    void UpdateGridRowsForEvent(bool, qv::SchedulerEvent*, bool) override {}
    void RefreshDesktopIfShown(qv::SchedulerEvent*) override {}
    void DeleteGridRowsForEvent(qv::SchedulerEvent*) override {}
    void CloseEditorsOfEvent(qv::SchedulerEvent*) override {}
    QList<EntryEditorView*> openEntryEditors() override { return {}; }
    // Answers false and leaves the caller's values untouched.
    bool readNewItemRow(NewItemRowValues*) override { return false; }
    void writeNewItemRowIds(int, const QString&, int) override {}
};

} // namespace qv::test
