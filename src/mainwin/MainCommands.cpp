/*
 * Turns one static table of commands into actions and puts the same action objects into the menu
 * bar, the popups and the ribbon, which look them up by name. buildActions creates the actions
 * disabled and runs the first bindCommands pass; a second pass, once the calendar is open, binds
 * the rows that wait for it, and onCommand binds the rows that another part handles. buildMenus
 * has to follow buildActions, and buildRibbon has to follow buildMenus, whose menu bar,
 * application menu and language submenu it takes over. The handlers after them share the window's
 * ribbon, navigator, timers and state flags.
 */
#include "mainwin/MainFrm.h"

#include "app/ColorSchemeFrm.h"
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "app/PaintHelpers.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "mainwin/CommandKeys.h"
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

namespace {

// What a command needs before it can do its work; without it the command stays disabled.
struct Need {
    // Single bits, so that a row can join several: New has OpenCalendar | EntryEditors, which is 1
    // | 2 = 3. needsMet does not look at OpenCalendar or Spelling: the first chooses the
    // bindCommands pass, and the second stands on rows that onCommand binds.
    enum : unsigned {
        Nothing = 0,
        // Bound, with its keys, once the window has opened the calendar.
        OpenCalendar = 1u << 0,
        EntryEditors = 1u << 1, // qv::app::entryEditors()
        FindWindow = 1u << 2,   // qv::app::findWindow()
        Info = 1u << 3,         // qv::app::info()
        Print = 1u << 4,        // qv::app::print()
        Exchange = 1u << 5,     // qv::app::exchange()
        // The spelling part binds it with its checker (editor/SpellCommands.cpp).
        Spelling = 1u << 6,
    };
};

// True as soon as one bit of need is set in needs; the callers here ask for one bit at a time.
constexpr bool has(unsigned needs, unsigned need) {
    return (needs & need) != 0;
}

// How a command does its work.
struct Handler {
    // The kind tells which of the fields below counts: member, function or style. None, Twin and
    // Part use none of them, and bindCommands passes over such rows.
    enum Kind { None, Member, Function, Style, Twin, Part };
    Kind kind = None;
    void (TMainFrm::*member)() = nullptr;
    void (*function)(TMainFrm&) = nullptr;
    // Means something only with the kind Style; other rows carry the default unused.
    TMainFrm::Style style = TMainFrm::StandardStyle;
};

constexpr Handler run(void (TMainFrm::*member)()) {
    return {Handler::Member, member, nullptr};
}
constexpr Handler call(void (*function)(TMainFrm&)) {
    return {Handler::Function, nullptr, function};
}
// A style button: a click applies its style (onStyleCommand).
constexpr Handler applies(TMainFrm::Style style) {
    return {Handler::Style, nullptr, nullptr, style};
}
// A large ribbon button that runs its small "dxBarButton" command and follows its enabled state.
constexpr Handler kTwin{Handler::Twin};
// The part named in the needs gives the handler through onCommand.
constexpr Handler kFromPart{Handler::Part};
// No work yet: the command stays disabled.
[[maybe_unused]] constexpr Handler kNoHandler{};

// The keys of a command, set once the calendar is open. The window itself carries every command's
// keys, so that they work in every style: a style hides the menu bar and toolbars, and a minimized
// or narrow ribbon hides its buttons, which would otherwise be the only carriers. A window key is
// there even while its command lacks what it needs (the key then does nothing); a command's own
// key comes only with its handler.
struct Keys {
    // A default QKeyCombination stands for no key. bindCommands and mainCommandKeys both compare
    // with it before they use the key.
    QKeyCombination key;
    bool window = false;
};
constexpr Keys none() {
    return {};
}
constexpr Keys own(QKeyCombination key) {
    return {key, false};
}
constexpr Keys window(QKeyCombination key) {
    return {key, true};
}

// One row of the command table. The name becomes the action's object name, and the menus, the
// ribbon, the icon list and the stored quick access toolbar all find the action by it, so a rename
// has to reach each of them. The name also ties a small button to its large twin: both have the
// same ending after "dxBarButton" and "dxBarLargeButton".
struct Command {
    const char* name;
    const char* caption;
    bool checkable;
    Keys keys;
    Handler handler;
    unsigned needs;
};

// The commands that another part carries out through its service.
void showPrintDialog(TMainFrm&) {
    // The service is asked for at the click and not kept from the time of binding, so a null
    // service makes the command do nothing. The handlers below work the same way.
    if (PrintServices* print = qv::app::print())
        print->ShowPrintDialog();
}
void runDrevant(TMainFrm&) {
    if (InfoServices* info = qv::app::info())
        info->RunSiblingProgram(InfoServices::SiblingProgram::Drevant);
}
void runFerrolin(TMainFrm&) {
    if (InfoServices* info = qv::app::info())
        info->RunSiblingProgram(InfoServices::SiblingProgram::Ferrolin);
}
void showNewsletter(TMainFrm&) {
    if (InfoServices* info = qv::app::info())
        info->ShowNewsletter();
}
void showHomePage(TMainFrm&) {
    if (InfoServices* info = qv::app::info())
        info->ShowHomePage();
}
void showAbout(TMainFrm&) {
    if (InfoServices* info = qv::app::info())
        info->ShowAbout();
}
void showHelpContents(TMainFrm&) {
    ShowHelpTopic(0);
}
void checkForUpdates(TMainFrm& main) {
    // False marks a check the user asked for; CheckUpdateTimerTimer passes true.
    main.dxBarButtonCheckUpdatesClick(false);
}

// Names for the checkable column, so that a row can be read without counting bare true and false
// values.
constexpr bool kToggle = true;
constexpr bool kPlain = false;

// Every command of the main window, in menus, toolbars, ribbon, tray and popups alike. Where each
// one is placed is up to buildMenus, buildRibbon and the navigation panel.
const Command kCommands[] = {
    // name, caption, checkable, keys, handler, needs
    {"dxBarButtonFind", "&Find", kPlain, window(Qt::CTRL | Qt::Key_F), run(&TMainFrm::dxBarButtonFindClick),
     Need::OpenCalendar | Need::FindWindow},
    {"dxBarButtonBackup", "&Backup...", kPlain, none(), run(&TMainFrm::dxBarButtonBackupClick), Need::Nothing},
    {"dxBarButtonRestore", "&Restore...", kPlain, none(), run(&TMainFrm::dxBarButtonRestoreClick), Need::Nothing},
    {"dxBarButtonImport", "&Import...", kPlain, none(), run(&TMainFrm::dxBarButtonImportClick), Need::Exchange},
    {"dxBarButtonExport", "&Export...", kPlain, none(), run(&TMainFrm::dxBarButtonExportClick), Need::Exchange},
    {"dxBarButtonPrint", "&Print...", kPlain, window(Qt::CTRL | Qt::Key_P), call(showPrintDialog), Need::Print},
    {"dxBarButtonHide", "&Minimize to system tray", kPlain, none(), run(&TMainFrm::dxBarButtonHideClick),
     Need::Nothing},
    {"dxBarButtonExit", "E&xit", kPlain, none(), run(&TMainFrm::dxBarButtonExit), Need::Nothing},
    {"dxBarButtonStandard", "&Standard Style", kToggle, none(), applies(TMainFrm::StandardStyle), Need::Nothing},
    {"dxBarButtonRibbon", "&Ribbon Style", kToggle, none(), applies(TMainFrm::RibbonStyle), Need::Nothing},
    {"dxBarButtonMixed", "&Mixed Style", kToggle, none(), applies(TMainFrm::MixedStyle), Need::Nothing},
    {"dxBarButtonColorScheme", "Color Scheme...", kPlain, none(), run(&TMainFrm::dxBarButtonColorSchemeClick),
     Need::Nothing},
    {"dxBarButtonLeftAlign", "Panel at the &Left", kToggle, none(), run(&TMainFrm::dxBarButtonLeftAlignClick),
     Need::Nothing},
    {"dxBarButtonRightAlign", "Panel at the &Right", kToggle, none(), run(&TMainFrm::dxBarButtonRightAlignClick),
     Need::Nothing},
    {"dxBarButtonFloatingPanel", "&Floating Panel", kToggle, none(), run(&TMainFrm::dxBarButtonFloatingPanelClick),
     Need::Nothing},
    {"dxBarButtonGoToToday", "Go to &Today", kPlain, none(), run(&TMainFrm::dxBarButtonGoToTodayClick),
     Need::OpenCalendar},
    {"dxBarButtonGoToDate", "Go to &Date...", kPlain, own(Qt::CTRL | Qt::Key_G),
     run(&TMainFrm::dxBarButtonGoToDateClick), Need::OpenCalendar},
    {"dxBarButtonDrevant", "Drevant", kPlain, window(Qt::CTRL | Qt::Key_1), call(runDrevant), Need::Info},
    {"dxBarButtonFerrolin", "Ferrolin", kPlain, window(Qt::CTRL | Qt::Key_2), call(runFerrolin), Need::Info},
    {"dxBarButtonNew", "&New", kPlain, own(Qt::CTRL | Qt::Key_N), run(&TMainFrm::dxBarButtonNewClick),
     Need::OpenCalendar | Need::EntryEditors},
    {"dxBarButtonEdit", "&Edit", kPlain, own(Qt::CTRL | Qt::Key_Return), run(&TMainFrm::dxBarButtonEditClick),
     Need::OpenCalendar | Need::EntryEditors},
    {"dxBarButtonDelete", "&Delete", kPlain, own(Qt::CTRL | Qt::Key_D), run(&TMainFrm::dxBarButtonDeleteClick),
     Need::OpenCalendar},
    {"dxBarButtonRCut", "&Cut", kPlain, own(Qt::CTRL | Qt::SHIFT | Qt::Key_X), run(&TMainFrm::dxBarButtonRCutClick),
     Need::OpenCalendar},
    {"dxBarButtonRCopy", "C&opy", kPlain, own(Qt::CTRL | Qt::SHIFT | Qt::Key_C), run(&TMainFrm::dxBarButtonRCopyClick),
     Need::OpenCalendar},
    {"dxBarButtonRPaste", "&Paste", kPlain, own(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
     run(&TMainFrm::dxBarButtonRPasteClick), Need::OpenCalendar},
    {"dxBarButtonMarkCompleted", "&Mark as Completed", kPlain, none(), run(&TMainFrm::dxBarButtonMarkCompletedClick),
     Need::OpenCalendar},
    {"dxBarButtonShowCompleted", "S&how Completed", kToggle, none(), run(&TMainFrm::dxBarButtonShowCompletedClick),
     Need::OpenCalendar},
    {"dxBarButtonOptions", "&Options...", kPlain, window(Qt::CTRL | Qt::Key_O), run(&TMainFrm::dxBarButtonOptions),
     Need::Nothing},
    {"dxBarButtonAutoSpell", "Automatic spell-checking", kToggle, none(), kFromPart, Need::Spelling},
    {"dxBarButtonAutoCorrect", "AutoCorrect", kToggle, none(), kFromPart, Need::Spelling},
    {"dxBarButtonSpellingOptions", "Spelling Options...", kPlain, none(), kFromPart, Need::Spelling},
    {"dxBarButtonAutoCorrectOptions", "AutoCorrect Options...", kPlain, none(), kFromPart, Need::Spelling},
    {"dxBarButtonAddDictionary", "Add Dictionary...", kPlain, none(), kFromPart, Need::Spelling},
    {"dxBarButtonContents", "&Contents and Index", kPlain, none(), call(showHelpContents), Need::Nothing},
    {"dxBarButtonTipOfTheDay", "&Tip of the day", kPlain, none(), run(&TMainFrm::dxBarButtonTipOfTheDay), Need::Info},
    {"dxBarButtonCheckUpdates", "&Check for updates...", kPlain, none(), call(checkForUpdates), Need::Info},
    {"dxBarButtonUpdates", "&Information about updates...", kPlain, none(), call(showNewsletter), Need::Info},
    {"dxBarButtonHomepage", "Visit Quorvel Homepage", kPlain, none(), call(showHomePage), Need::Info},
    {"dxBarButtonAbout", "&About Quorvel", kPlain, none(), call(showAbout), Need::Info},
    {"dxBarButtonVisible", "Visible", kToggle, none(), run(&TMainFrm::dxBarButtonVisibleClick), Need::Nothing},
    {"dxBarButtonAboveRibbon", "Above the Ribbon", kToggle, none(), run(&TMainFrm::dxBarButtonAboveRibbonClick),
     Need::Nothing},
    {"dxBarButtonBelowRibbon", "Below the Ribbon", kToggle, none(), run(&TMainFrm::dxBarButtonBelowRibbonClick),
     Need::Nothing},
    {"dxBarButtonOpenCalendar", "Open &Quorvel", kPlain, none(), run(&TMainFrm::dxBarButtonOpenCalendar),
     Need::Nothing},
    {"dxBarButtonGoToTodayTray", "Go to &Today", kPlain, none(), run(&TMainFrm::dxBarButtonGoToTodayTrayClick),
     Need::Nothing},
    {"dxBarButtonGoToDateTray", "Go to &Date", kPlain, none(), run(&TMainFrm::dxBarButtonGoToDateTrayClick),
     Need::Nothing},
    // The ribbon's large buttons.
    {"dxBarLargeButtonFind", "&Find", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonPrint", "&Print", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonStandard", "&Standard Style", kToggle, none(), applies(TMainFrm::StandardStyle), Need::Nothing},
    {"dxBarLargeButtonRibbon", "&Ribbon Style", kToggle, none(), applies(TMainFrm::RibbonStyle), Need::Nothing},
    {"dxBarLargeButtonMixed", "&Mixed Style", kToggle, none(), applies(TMainFrm::MixedStyle), Need::Nothing},
    {"dxBarLargeButtonColorScheme", "Color Scheme...", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonMinimizedRibbon", "Minimized Ribbon", kToggle, none(),
     run(&TMainFrm::dxBarLargeButtonMinimizedRibbonClick), Need::Nothing},
    {"dxBarLargeButtonNew", "&New", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonEdit", "&Edit", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonDelete", "&Delete", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonMarkCompleted", "&Mark as Completed", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonOptions", "&Options...", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonAddDictionary", "Add Dictionary...", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonContents", "&Contents and Index", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonTipOfTheDay", "&Tip of the day", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonAbout", "&About Quorvel", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonDrevant", "Drevant", kPlain, none(), kTwin, Need::Nothing},
    {"dxBarLargeButtonFerrolin", "Ferrolin", kPlain, none(), kTwin, Need::Nothing},
};

// Whether what the command needs is installed (the open calendar is the caller's to know).
bool needsMet(unsigned needs) {
    // Each clause passes when the row lacks the bit or when the service is there, so Need::Nothing
    // is always met. For New, with needs 3, only the entry editors are looked up. The result holds
    // for the moment of the call; nothing here watches for a service that arrives later.
    return (!has(needs, Need::EntryEditors) || qv::app::entryEditors()) &&
           (!has(needs, Need::FindWindow) || qv::app::findWindow()) && (!has(needs, Need::Info) || qv::app::info()) &&
           (!has(needs, Need::Print) || qv::app::print()) && (!has(needs, Need::Exchange) || qv::app::exchange());
}

// Looks through the table in order for an exact, case-sensitive match and returns null for an
// unknown name. The pointer leads into the static table, so it stays valid and nobody frees it.
const Command* findCommand(const QString& name) {
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

} // namespace

// Lists name and key in table order, leaving out the rows without a key, so the first pair is
// dxBarButtonFind with Ctrl+F. It reads the table and not the actions, so a key is listed even
// while its command is disabled or the calendar is still closed.
QList<std::pair<QString, QKeySequence>> mainCommandKeys() {
    QList<std::pair<QString, QKeySequence>> out;
    for (const Command& c : kCommands)
        if (c.keys.key != QKeyCombination())
            out.append({QString::fromLatin1(c.name), QKeySequence(c.keys.key)});
    return out;
}

// The window owns the action as its parent, and m_actions makes it reachable through action(name).
// Names therefore have to be unique in the table.
QAction* TMainFrm::makeAction(const QString& name, const QString& caption, bool checkable) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setCheckable(checkable);
    // Disabled until its row's handler is bound.
    a->setEnabled(false);
    m_actions.insert(name, a);
    return a;
}

// Gives a kFromPart row its handler. The assertion stops a debug build on a name that is not in
// the table and on a row of another kind, which bindCommands or the small twin already takes care
// of.
void TMainFrm::onCommand(const char* name, const std::function<void()>& handler) {
    const Command* row = findCommand(QString::fromLatin1(name));
    Q_ASSERT(row && row->handler.kind == Handler::Part);
    // Q_ASSERT does not evaluate its condition in a release build, where row would otherwise count
    // as an unused variable.
    Q_UNUSED(row);
    bindCommand(QString::fromLatin1(name), handler);
}

// Connects and enables a command together with its large twin. Each call adds a connection, so
// binding the same name twice would run the handler twice for one click.
void TMainFrm::bindCommand(const QString& name, const std::function<void()>& handler) {
    // The small action comes first and the twin, if there is one, second; the link at the end
    // counts on that order. "dxBarButton" has 11 characters, so mid(11) of dxBarButtonFind leaves
    // "Find" and the twin is dxBarLargeButtonFind. A name that starts with "dxBarLargeButton", as
    // dxBarLargeButtonMinimizedRibbon does, fails the prefix test and is bound alone.
    QList<QAction*> targets{action(name)};
    // A ribbon's large twin runs the same command.
    if (name.startsWith(QLatin1String("dxBarButton")))
        if (QAction* large = action(QStringLiteral("dxBarLargeButton") + name.mid(11)))
            targets << large;
    for (QAction* a : targets) {
        Q_ASSERT(a);
        // The window is the context object, so the connection ends with it and the handler cannot
        // run on a destroyed window.
        connect(a, &QAction::triggered, this, handler);
        qv::app::markCommandHandled(a);
        a->setEnabled(true);
    }
    // The link goes one way, from small to large: code that enables or disables a command has to
    // do it on the small action, and the ribbon button follows. Both were enabled in the loop
    // above, so they start out equal.
    if (targets.size() == 2)
        connect(targets[0], &QAction::enabledChanged, targets[1], &QAction::setEnabled);
}

// Called once with false and once with true. A row with OpenCalendar is bound in the second pass,
// any other row in the first. A service has to be installed before the pass of its rows, because a
// row skipped for a missing service fails the calendar test in the other pass and stays disabled.
void TMainFrm::bindCommands(bool calendarOpen) {
    for (const Command& c : kCommands) {
        QAction* a = action(QString::fromLatin1(c.name));
        const bool keys = c.keys.key != QKeyCombination();
        // Comes before the test of pass and needs, because the second pass sets the window keys
        // for rows of both passes. Options, for example, was bound in the first pass but gets its
        // Ctrl+O here.
        if (calendarOpen && keys && c.keys.window) {
            a->setShortcut(c.keys.key);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        // Find needs OpenCalendar | FindWindow, 1 | 4 = 5, so the first pass skips it, as true
        // differs from false. Exit needs 0, so the second pass skips it, as false differs from
        // true. That way no row is bound in both passes.
        if (has(c.needs, Need::OpenCalendar) != calendarOpen || !needsMet(c.needs))
            continue;
        switch (c.handler.kind) {
        case Handler::Member:
            // The capture copies the member pointer out of the row, so the handler does not hold
            // on to the loop's reference. The handlers take no arguments; the checked state that
            // triggered carries is dropped.
            bindCommand(a->objectName(), [this, member = c.handler.member] { (this->*member)(); });
            break;
        case Handler::Function:
            bindCommand(a->objectName(), [this, function = c.handler.function] { function(*this); });
            break;
        case Handler::Style:
            // The small and the large style buttons each have a row of their own, so they are
            // connected one by one here and do not go through the twin pairing in bindCommand.
            onStyleCommand(a, c.handler.style);
            break;
        // A twin is bound along with its small row, and a part's row waits for onCommand. The
        // continue belongs to the loop, not to the switch, so these rows also miss the key code
        // below.
        case Handler::None:
        case Handler::Twin:
        case Handler::Part:
            continue;
        }
        // Reached only by a row that has just been bound, so Ctrl+N stays unset when the entry
        // editors are missing. The own keys in the table all stand on rows that need the open
        // calendar and so appear in the second pass.
        if (keys && !c.keys.window) {
            a->setShortcut(c.keys.key);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
    }
    // The selection commands start as the grid's selection has them.
    if (calendarOpen)
        GetSelectedEntryCount(true, true);
}

// Listens to two signals, because setChecked emits toggled but not triggered. A click emits both,
// toggled first, which is why the toggled side only queues a check: when it runs, it compares the
// applied style with the wanted one and leaves a style alone that the click has applied.
void TMainFrm::onStyleCommand(QAction* a, Style wanted) {
    // A click applies the style, also the one already in use. A button checked another way (an
    // accessibility toggle, setChecked) applies it once the toggle is over, unless a click did.
    connect(a, &QAction::triggered, this, [this, a] { SetWindowStyle(a); });
    // Checking one button of a group unchecks another, which also emits toggled; only the button
    // that goes on asks for a style. A toggle that comes while m_settingStyle is set is ignored.
    connect(a, &QAction::toggled, this, [this, a, wanted](bool on) {
        if (!on || m_settingStyle)
            return;
        // A zero timer runs once control is back in the event loop, so the state is tested again
        // there. If Ribbon and then Mixed are checked in one go, two checks are queued: the first
        // finds Ribbon unchecked and does nothing, the second applies Mixed.
        QTimer::singleShot(0, this, [this, a, wanted] {
            if (a->isChecked() && m_appliedStyle != wanted)
                SetWindowStyle(a);
        });
    });
    qv::app::markCommandHandled(a);
    a->setEnabled(true);
}

// Creates the actions first, then gives them icons, groups and starting checks, and binds last.
// The order matters: the toggled connections of the style buttons are made in bindCommands, so the
// starting checks set here do not ask for a style change.
void TMainFrm::buildActions() {
    QStyle* st = QApplication::style();
    auto icon = [st](QStyle::StandardPixmap p) { return qv::deferredStandardIcon(p, st); };
    for (const Command& c : kCommands)
        makeAction(QString::fromLatin1(c.name), QString::fromLatin1(c.caption), c.checkable);

    // Each key is the part of the name after the prefix, shared by a small button and its large
    // twin. A command without an entry here gets no icon from this method.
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
        // "Find" leads to dxBarButtonFind and dxBarLargeButtonFind. "Backup" has just the small
        // button and "MinimizedRibbon" just the large one, so the name that is not found is passed
        // over.
        for (const char* prefix : {"dxBarButton", "dxBarLargeButton"})
            if (QAction* a = action(QString::fromLatin1(prefix) + QString::fromLatin1(suffix)))
                a->setIcon(shared);
    }

    // Indexed by the Style value, small button first and large one second. All three entries have
    // to be filled before the loops below put their buttons into groups.
    m_styleButtons[StandardStyle] = {action(QStringLiteral("dxBarButtonStandard")),
                                     action(QStringLiteral("dxBarLargeButtonStandard"))};
    m_styleButtons[RibbonStyle] = {action(QStringLiteral("dxBarButtonRibbon")),
                                   action(QStringLiteral("dxBarLargeButtonRibbon"))};
    m_styleButtons[MixedStyle] = {action(QStringLiteral("dxBarButtonMixed")),
                                  action(QStringLiteral("dxBarLargeButtonMixed"))};
    // A QActionGroup is exclusive unless told otherwise: checking one action unchecks the rest.
    // The small and the large buttons need separate groups, because the two buttons of one style
    // have to be checked together, and a single group would allow one checked button among all
    // six.
    m_styleGroup = new QActionGroup(this);
    for (const StyleButtons& b : m_styleButtons)
        m_styleGroup->addAction(b.button);
    m_styleButtons[StandardStyle].button->setChecked(true);
    // Left and Right exclude each other, while Floating Panel stays outside the group and can be
    // combined with either.
    auto* alignGroup = new QActionGroup(this);
    alignGroup->addAction(action(QStringLiteral("dxBarButtonLeftAlign")));
    alignGroup->addAction(action(QStringLiteral("dxBarButtonRightAlign")));
    action(QStringLiteral("dxBarButtonLeftAlign"))->setChecked(true);
    // Above and Below exclude each other in the same way. The checks set here are starting values,
    // which dxRibbon1Resize later replaces with the ribbon's real state.
    auto* qatGroup = new QActionGroup(this);
    qatGroup->addAction(action(QStringLiteral("dxBarButtonAboveRibbon")));
    qatGroup->addAction(action(QStringLiteral("dxBarButtonBelowRibbon")));
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setChecked(true);
    action(QStringLiteral("dxBarButtonVisible"))->setChecked(true);
    // Checked from the start, though the command stays disabled until the calendar is open and its
    // row is bound.
    action(QStringLiteral("dxBarButtonShowCompleted"))->setChecked(true);

    // The style buttons, small and large, each set one exclusive group.
    auto* largeStyles = new QActionGroup(this);
    for (const StyleButtons& b : m_styleButtons)
        largeStyles->addAction(b.large);
    // Nothing ties this group to the small buttons, so it needs a starting check of its own, on
    // the same style.
    m_styleButtons[StandardStyle].large->setChecked(true);
    // Binds the rows that can work without an open calendar and leaves the rest, with all keys, to
    // the call with true.
    bindCommands(false);
}

// The menus hold the action objects themselves and not copies, so enabling, checking or renaming a
// command once shows in every menu, popup and ribbon group that has it.
void TMainFrm::buildMenus() {
    dxBarManagerMainMMenu = new QMenuBar(this);
    dxBarManagerMainMMenu->setObjectName(QStringLiteral("dxBarManagerMainMMenu"));
    // Adds a menu at the end of its parent, or to the menu bar when the parent is null. The order
    // of the calls below is thus the order of the menus on screen.
    auto sub = [this](QMenu* parent, const char* name, const QString& caption) {
        QMenu* m = parent ? parent->addMenu(caption) : dxBarManagerMainMMenu->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        // The action that stands for the menu gets the same name, since code may deal with that
        // action in place of the menu, as buildRibbon does for the language submenu.
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            // An empty name, whose first character is already the terminator, stands for a
            // separator.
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
    // The empty name at the end sets a separator before the Navigation Panel and Language
    // submenus, which are added next.
    add(view, {"dxBarButtonStandard", "dxBarButtonRibbon", "dxBarButtonMixed", "", "dxBarButtonColorScheme", ""});
    QMenu* nav = sub(view, "dxBarSubItemNavPanel", QStringLiteral("&Navigation Panel"));
    add(nav, {"dxBarButtonLeftAlign", "dxBarButtonRightAlign", "", "dxBarButtonFloatingPanel"});
    // Created without entries and kept in a member, because the ribbon's Language group shows this
    // same menu.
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

    // Makes a free-standing menu that the window owns, with the same name list and separator rule
    // as the menu bar. The lambda takes its own copy of add.
    auto popup = [this, add](const char* name, std::initializer_list<const char*> names) {
        auto* m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        add(m, names);
        return m;
    };
    // The type becomes std::initializer_list<const char*>, and its array lives as long as this
    // variable, so both record popups can be filled from it.
    const auto recordItems = {"dxBarButtonNew",  "dxBarButtonEdit",  "dxBarButtonDelete", "",
                              "dxBarButtonRCut", "dxBarButtonRCopy", "dxBarButtonRPaste", "",
                              "dxBarButtonPrint"};
    // The two menus of a pair hold the same actions in the same order and differ in their object
    // names, as do the date navigator and tray pairs below.
    dxBarPopupMenuRecords = popup("dxBarPopupMenuRecords", recordItems);
    dxRibbonPopupMenuRecords = popup("dxRibbonPopupMenuRecords", recordItems);
    dxBarPopupMenuDateNavigator = popup("dxBarPopupMenuDateNavigator", {"dxBarButtonGoToToday", "dxBarButtonGoToDate"});
    dxRibbonPopupMenuDateNavigator =
        popup("dxRibbonPopupMenuDateNavigator", {"dxBarButtonGoToToday", "dxBarButtonGoToDate"});
    // The tray has Go to Today and Go to Date commands of its own. Their rows need nothing and are
    // enabled in the first pass, while the ones in the Go menu stay disabled until the calendar is
    // open.
    const auto trayItems = {"dxBarButtonOpenCalendar", "", "dxBarButtonOptions", "", "dxBarButtonGoToTodayTray",
                            "dxBarButtonGoToDateTray", "", "dxBarButtonExit"};
    dxBarPopupMenuTray = popup("dxBarPopupMenuTray", trayItems);
    dxRibbonPopupMenuTray = popup("dxRibbonPopupMenuTray", trayItems);
    dxBarApplicationMenuMain = popup("dxBarApplicationMenuMain",
                                     {"dxBarButtonFind", "dxBarButtonBackup", "dxBarButtonRestore", "dxBarButtonImport",
                                      "dxBarButtonExport", "dxBarButtonPrint", "", "dxBarButtonHide"});
}

// Stacks the menu bar above the ribbon in one widget, fills the ribbon from a local table and adds
// the status bar.
void TMainFrm::buildRibbon() {
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("dxBarManagerMainTop"));
    auto* v = new QVBoxLayout(top);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The layout makes the menu bar a child of top, although it was created as a child of the
    // window.
    v->addWidget(dxBarManagerMainMMenu);
    ribbon = new qv::Ribbon(top);
    ribbon->setApplicationMenu(dxBarApplicationMenuMain);
    v->addWidget(ribbon);
    // QMainWindow has one place for a menu widget and takes ownership of what is put there. The
    // wrapper lets the menu bar and the ribbon share that place.
    setMenuWidget(top);

    // One ribbon group: its items are action names, each with a flag for the large look. The lists
    // do not own copies of their elements; the arrays behind them live as long as the tabs table,
    // so they must not be kept beyond this method.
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
    // Tabs, groups and items appear in the order written here. The flag is true exactly for the
    // dxBarLargeButton names, so a command moved from small to large needs both its name and its
    // flag changed. The Language group has no items, as the loop below fills it.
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
    // addTab returns the number that addGroup needs, and addGroup the widget that addAction needs,
    // so the three levels have to be built from the outside in.
    for (const Tab& t : tabs) {
        const int tab = ribbon->addTab(QString::fromLatin1(t.name), QString::fromLatin1(t.caption));
        for (const Group& g : t.groups) {
            QWidget* group = ribbon->addGroup(tab, QString::fromLatin1(g.name), QString::fromLatin1(g.caption));
            for (const auto& [name, large] : g.items)
                ribbon->addAction(group, action(QString::fromLatin1(name)), large);
            // The submenu is not a command in the table and cannot be found through action(). Its
            // menu action goes in directly, so the ribbon and the View menu open one and the same
            // menu.
            if (QString::fromLatin1(g.name) == QLatin1String("dxBarManagerMainBarLanguage"))
                ribbon->addAction(group, dxBarSubItemLanguage->menuAction(), true);
        }
    }
    // The designed quick access commands. RepairRibbon repeats these three names, and the two
    // lists have to be changed together.
    for (const char* n : {"dxBarButtonFind", "dxBarButtonPrint", "dxBarButtonHide"})
        ribbon->addQATAction(action(QString::fromLatin1(n)));
    // Both signals lead to the same method, which reads the ribbon afresh, so it does not matter
    // which change set it off or how often it runs.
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
    // While a modal dialog is up the window takes no input, so the application is brought to the
    // front as it is and the window's own state stays untouched.
    if (ModalDialogActive) {
        bringApplicationToFront();
        return;
    }
    // True just while the window is being shown and activated, so that code run by those calls can
    // tell where they come from. The early return above leaves the flag alone.
    FTrayBusy = true;
    // show() would leave a minimized window minimized; showNormal() brings it back to its normal
    // size.
    if (isMinimized())
        showNormal();
    else
        show();
    // raise() puts the window above the others, and activateWindow() asks for the keyboard focus;
    // neither does the work of the other.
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
    // QRect::bottom() is top + height - 1, hence the + 1: on a 1920 x 1080 screen at 0,0 it gives
    // 1079 + 1 = 1080. A form 600 high placed at y = 480 ends at 1080 and stays. At y = 500 it
    // would end at 1100, so it goes to the middle of the primary screen, at y = (1080 - 600) / 2 =
    // 240. Reaching past the left or right edge alone does not move it, but a move centres it both
    // ways.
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
    // Comes after the refusals, so a start that is turned down here leaves the timer as it was. A
    // check from the menu stops it too, and no timed check follows until EnableUpdateTimer starts
    // the timer again.
    CheckUpdateTimer->stop();
    info->StartUpdateCheck(fromTimer);
}

void TMainFrm::CheckUpdateTimerTimer() {
    // Never while a dialog is up: the timer stays armed and tries again at its next tick.
    if (ModalDialogActive)
        return;
    // Stopped here as well, ahead of the call, because dxBarButtonCheckUpdatesClick returns before
    // its own stop when the service is absent or busy. A timed check that is refused is thus given
    // up and not repeated at the next tick.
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
    // Without a desktop service the answer is false, the same as for a service that has no hook
    // thread yet.
    return qv::app::desktop() && qv::app::desktop()->hasHookThread();
}

void TMainFrm::startHookThread() {
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->startHookThread();
}

void TMainFrm::enableHousekeepingTimer() {
    // This starts ReminderTimer. The timer for update checks is a different one and has its own
    // method, EnableUpdateTimer.
    ReminderTimer->start();
}

void TMainFrm::GoToNavigatorDate(const QDate& date) {
    // The flag is up only while the navigator takes the new date, and it is down again before the
    // signal goes out, so listeners of that signal are not held back by it. The signal is sent on
    // every call, even if the date is the one already shown.
    FSuppressGridRefresh = true;
    dateNavigator->setDate(date);
    FSuppressGridRefresh = false;
    emit navigatorSelectionChanged();
}

// Sets the fonts first, because the month width used further down is measured with the navigator's
// new font. A height of zero or less means that the present header or row height is kept.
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
    // With a navigator 180 wide, a month of 210 and a panel of 240, the panel grows to 240 + 210 -
    // 180 = 270, just the 30 that were lacking. A navigator that is wide enough changes nothing,
    // and the panel is never made narrower here.
    if (widenNavigator && dateNavigator->width() < month)
        setNavigationPanelWidth(navigationPanelWidth() + month - dateNavigator->width());
}

void TMainFrm::EnableUpdateTimer() {
    CheckUpdateTimer->start();
}

// Replaces the quick access toolbar with the stored one. The old commands are removed only after a
// value has been read, so a missing key or value leaves the toolbar as it is.
void TMainFrm::LoadBarLayout(const QString& registryPath) {
    // What the user can change of the bars here: the quick access toolbar's commands.
    try {
        qv::Registry reg;
        if (!reg.keyExists(registryPath) || !reg.openKeyReadOnly(registryPath))
            return;
        const QVariant stored = qv::settings::read(reg, qv::settings::Key::QATItems);
        if (!stored.isValid())
            return;
        // The value is a list of action names with semicolons between them. Empty parts are
        // dropped, so "dxBarButtonFind;;dxBarButtonPrint" gives two names. An empty value gives
        // none and leaves the toolbar empty, a case that RepairRibbon deals with.
        const QStringList names = stored.toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QAction* a : ribbon->qatActions())
            ribbon->removeQATAction(a);
        // The stored order becomes the order on the toolbar. A name that leads to no action is
        // passed over, so a value written with other command names does no harm to the rest.
        for (const QString& n : names)
            if (QAction* a = action(n))
                ribbon->addQATAction(a);
    } catch (const std::exception&) {
        // A layout that cannot be read leaves the designed one.
    }
}

// Writes the object names in toolbar order, in the form that LoadBarLayout splits again. An empty
// toolbar is stored as an empty value, which differs from no value at all: loading it clears the
// toolbar.
void TMainFrm::SaveBarLayout(const QString& registryPath) {
    QStringList names;
    for (QAction* a : ribbon->qatActions())
        names << a->objectName();
    // A registry error ends here: the layout is then not stored, and the caller is not told.
    try {
        qv::Registry reg;
        if (reg.openKey(registryPath, true))
            qv::settings::write(reg, qv::settings::Key::QATItems, names.join(QLatin1Char(';')));
    } catch (const std::exception&) {
    }
}

// Belongs after LoadBarLayout, which can leave the toolbar empty when the stored value holds no
// known name. A toolbar with even one command is left alone.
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
    // Copies the ribbon's state into the checks of its buttons. setChecked does not emit
    // triggered, so the click handlers do not run and nothing goes back to the ribbon from here.
    action(QStringLiteral("dxBarButtonBelowRibbon"))->setChecked(!ribbon->qatAbove());
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setChecked(ribbon->qatAbove());
    action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->setChecked(!ribbon->showTabGroups());
}

void TMainFrm::dxBarLargeButtonMinimizedRibbonClick() {
    // Turns round the ribbon's own state and not the button's check, which the click has already
    // changed. With the groups shown, true becomes false and the button ends up checked. Setting
    // the check from the ribbon afterwards keeps the two equal, whatever the check was before.
    ribbon->setShowTabGroups(!ribbon->showTabGroups());
    action(QStringLiteral("dxBarLargeButtonMinimizedRibbon"))->setChecked(!ribbon->showTabGroups());
}

void TMainFrm::dxBarButtonVisibleClick() {
    ribbon->setQATVisible(!ribbon->qatVisible());
    action(QStringLiteral("dxBarButtonVisible"))->setChecked(ribbon->qatVisible());
    // Above and Below have a meaning only while the toolbar can be seen, so they are enabled and
    // disabled along with it.
    action(QStringLiteral("dxBarButtonAboveRibbon"))->setEnabled(ribbon->qatVisible());
    action(QStringLiteral("dxBarButtonBelowRibbon"))->setEnabled(ribbon->qatVisible());
}

void TMainFrm::dxBarButtonAboveRibbonClick() {
    // The click has already moved the check within the group of Above and Below, so only the
    // ribbon has to be told. A click on the place already in use sets it once more.
    ribbon->setQATAbove(true);
}
void TMainFrm::dxBarButtonBelowRibbonClick() {
    ribbon->setQATAbove(false);
}

// Has to be paired with dxBarManagerMainHideCustomizingForm. A second call before that would find
// the quick access toolbar already hidden and store false, and the toolbar would not come back.
void TMainFrm::dxBarManagerMainShowCustomizingForm() {
    // An object that is already there is kept; it lasts until the hide method resets it.
    if (!m_customizingModal)
        m_customizingModal.emplace();
    // style() is compared with a Style value, so it is the window's own method and not the QStyle
    // getter of QWidget. In the other styles the quick access toolbar is left as it is.
    if (style() == MixedStyle) {
        FQATWasVisible = ribbon->qatVisible();
        ribbon->setQATVisible(false);
    }
}

void TMainFrm::dxBarManagerMainHideCustomizingForm() {
    m_customizingModal.reset();
    if (style() == MixedStyle)
        ribbon->setQATVisible(FQATWasVisible);
}

// Runs the customizing dialog on the two built-in toolbars and the user's own. The dialog calls
// the lambda to create a toolbar and gets the finished bar back.
void TMainFrm::dxBarManagerMainCustomize() {
    QList<QToolBar*> bars{dxBarManagerMainBarStandard, dxBarManagerMainBarRecords};
    bars += m_userBars;
    qv::BarCustomizeDialog dialog(
        bars,
        [this](const QString& name) {
            // A new bar goes below the others above the grid.
            auto* bar = new QToolBar(name, mainArea);
            // The number is one more than the user bars so far: the first becomes
            // dxBarManagerMainBar1, the next dxBarManagerMainBar2. The bar is appended to
            // m_userBars further down, so the count does not include it yet.
            bar->setObjectName(QStringLiteral("dxBarManagerMainBar") + QString::number(m_userBars.size() + 1));
            // The cast is unchecked, so the layout of mainArea has to remain a QVBoxLayout.
            auto* v = static_cast<QVBoxLayout*>(mainArea->layout());
            // With the records bar at index 1 and two user bars at 2 and 3, the new one goes in at
            // 1 + 1 + 2 = 4. This holds as long as the user bars follow the records bar directly,
            // and it has to come before the append, which raises the count.
            v->insertWidget(v->indexOf(dxBarManagerMainBarRecords) + 1 + int(m_userBars.size()), bar);
            m_userBars.append(bar);
            dxBarManagerMainBarAdd(bar);
            installBarMenu(bar);
            bar->show();
            return bar;
        },
        this);
    // Show and hide enclose the dialog, so the modal state and the hidden quick access toolbar
    // last as long as it runs.
    dxBarManagerMainShowCustomizingForm();
    qv::execDialog(&dialog, QStringLiteral("dxBarManagerMainCustomizingForm"));
    dxBarManagerMainHideCustomizingForm();
}

void TMainFrm::installBarMenu(QToolBar* bar) {
    // With this policy a right click emits customContextMenuRequested in place of the default
    // context menu handling, and the connection below answers it.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& pos) {
        // Built anew for each right click, so its text is looked up each time. It can live on the
        // stack because exec() returns only after the menu has closed.
        QMenu menu(this);
        menu.addAction(qv::platformText(qv::TextOwner::Bars, QStringLiteral("&Customize...")), this,
                       &TMainFrm::dxBarManagerMainCustomize);
        // The signal gives the position in the bar's own coordinates, while exec() expects screen
        // coordinates.
        menu.exec(bar->mapToGlobal(pos));
    });
}

// Gives a toolbar the common look. The bars stand in a plain vertical layout and not in the
// toolbar areas of QMainWindow, so floating and moving are switched off. The size policy lets a
// bar take the full width and keeps its height fixed.
void TMainFrm::dxBarManagerMainBarAdd(QToolBar* bar) {
    bar->setFloatable(false);
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
