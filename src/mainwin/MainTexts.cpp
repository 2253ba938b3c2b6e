/*
 * Puts the main window's texts into the chosen language. Tables pair an entry of the language
 * file, given by section and key, with the places where its text appears and an English default.
 * LanguageItemClick settles which language to use, falling back to English when the file is
 * missing, and hands it to ChangeLanguage. ApplyLanguage reads the loaded file: it walks the
 * tables for menus, actions and ribbon first, then sets labels and accessible names that are
 * partly derived from those captions, and last passes texts to the shared components through
 * applyPlatformTexts. updateDateLabels rebuilds the date label from FTodayText, so that field has
 * to be set before it is called.
 */
#include "mainwin/MainFrm.h"

#include "app/ColorSchemeFrm.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Settings.h"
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
#include "platform/core/ProgramFolder.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Ribbon.h"
#include "platform/winmsg/ModalDialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <utility>

using namespace mainwin;

// The window's texts from the language file.

namespace {

// How a looked-up text is put on its target.
enum Treatment { Plain, Ellipsis, Colon, Blank };

// One language file entry and all the places that show it. The treatment belongs to the target and
// not to the text, so one lookup can serve differing captions: "Print" goes through Ellipsis for
// dxBarButtonPrint but stays plain for dxBarLargeButtonPrint.
struct TextRow {
    const char* section;
    const char* key;
    // Needed when the key is only an identifier for the text. The key "Visit Homepage" has the
    // default "Visit %s Homepage", and without it the fallback would lack the placeholder.
    const char* english; // nullptr: the key itself
    bool lookUp;         // through GetLanguageText (line breaks) and with the product name
    // An initializer_list doesn't own its elements. The arrays behind these lists live as long as
    // kTexts because the rows are initialized in place there; a list assigned from a temporary
    // would dangle.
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
    // Passed unchanged, "&" included, to qv::Ribbon::setText to say which text is being replaced.
    // The key is separate because it has no "&" and may be worded differently: "Mi&nimize the
    // Ribbon" takes its translation from "Minimized Ribbon".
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

// Only the first two members have to be given. The rest are positional, so a row that sets the
// treatment must also write out key and english, with nullptr where the default is wanted.
struct PlatformTextRow {
    // Identifies the text to the component and is also the source for the derived key and
    // treatment. Changing its "&", colon or dots therefore changes what is looked up or how the
    // result is decorated, besides the name it is stored under.
    const char* builtIn;
    const char* section;
    // Give it where stripping the built-in text doesn't yield the entry's name, as for "&Active"
    // with its key "Active" in another section or a message stored under a name like "Spelling
    // message1".
    const char* key = nullptr;     // nullptr: derived from the built-in text
    // Not consulted for rows with lookUp set, whose default comes from qv::platformText instead.
    const char* english = nullptr; // nullptr: the key
    PlatformTreatment how = PlatformTreatment::Auto;
    bool lookUp = false; // through GetLanguageText, with the component's current text as default
};

using PT = PlatformTreatment;

// The texts of the bar customization window, and the name of a toolbar's overflow button.
const PlatformTextRow kBarTexts[] = {
    {"More Buttons", "Toolbars"},
    {"Scroll Left", "Toolbars"},
    {"Scroll Right", "Toolbars"},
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

// The first four rows rely on the derived key. The message needs an explicit one because its entry
// is named "Controls message1", and PT::None keeps it undecorated.
const PlatformTextRow kDateEditorTexts[] = {
    {"Today", "Toolbars"},
    {"Clear", "Buttons"},
    {"OK", "Buttons"},
    {"Now", "Buttons"},
    {"Invalid Date", "Messages", "Controls message1", nullptr, PT::None, true},
};

// Long sentences are stored under short names, so their rows spell out the English default;
// otherwise a missing entry would show a name such as "Spelling message3" to the user. "Edit..."
// uses PT::None to drop its dots, while "&Options..." gets them back through the automatic
// treatment.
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

// Works out key, default and treatment for each row, reads the translation and stores it for the
// given owner. The stored text is addressed by the built-in one and not by the previous
// translation, so the same table can be applied again after another language change. The owner
// keeps equal built-in texts apart, such as "OK" for the bars and for the date editor.
void applyPlatformTexts(qv::TextOwner owner, const PlatformTextRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const PlatformTextRow& row = rows[i];
        const QString builtIn = QString::fromUtf8(row.builtIn);
        QString key = builtIn;
        key.remove(QLatin1Char('&'));
        key = key.trimmed();
        PT how = row.how;
        // This runs even when the row has its own key, because the dots also select the treatment.
        // "&New..." becomes the key "New" with Ellipsis; a row marked PT::None loses the dots and
        // doesn't get them back.
        if (key.endsWith(QLatin1String("..."))) {
            key.chop(3);
            if (how == PT::Auto)
                how = PT::Ellipsis;
        } else if (key.endsWith(QLatin1Char(':'))) {
            // The treatment stays Auto here, since the enum has no colon value. The colon is
            // restored further down by looking at the built-in text again.
            key.chop(1);
        }
        // Replaces the derived key only after the suffix has been examined, so the treatment found
        // above still holds. "&Customize..." with the key "Customize" keeps its ellipsis.
        if (row.key)
            key = QString::fromUtf8(row.key);
        // Has to follow the choice of the key, which is the fallback. "Ignore e-mails" with the
        // key "Ignore emails" and no English text therefore defaults to "Ignore emails", not to
        // the built-in wording.
        const QString english = row.english ? QString::fromUtf8(row.english) : key;
        QString text = row.lookUp
                           ? GetLanguageText(QString::fromUtf8(row.section), key, qv::platformText(owner, builtIn))
                           : ReadLanguageText(QString::fromUtf8(row.section), key, english);
        // The decoration is added after the lookup, so language file entries can be stored without
        // it and one entry can serve several places.
        switch (how) {
        case PT::Auto:
            // Auto arrives here only for texts without trailing dots. "Change &to:" was looked up
            // as "Change to" and now gets its colon back; a plain text such as "Clear" passes
            // unchanged.
            if (builtIn.endsWith(QLatin1Char(':')))
                text = AddColon(text);
            break;
        case PT::Ellipsis:
            text = AddEllipsis(text);
            break;
        // Parentheses aren't stripped when a key is derived, so a row with this treatment needs an
        // explicit key. "(No suggestions)" is looked up as "No Suggestions" and, without a
        // translation, becomes "(No Suggestions)".
        case PT::Brackets:
            text = QLatin1Char('(') + text + QLatin1Char(')');
            break;
        case PT::None:
            break;
        }
        // Placeholders such as %s, %1 and %2 are still in the text at this point. They aren't
        // filled in by this function and have to survive in the translation.
        qv::setPlatformText(owner, builtIn, text);
    }
}

// Works on its own copy of the text, so ApplyLanguage can treat one looked-up text differently for
// each target. Blank appends a single space, turning "Records" into "Records " for the second
// group of the first tab.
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

// Can be called again after each language change, as it overwrites the texts it sets. Without a
// loaded language file it sets a small group of English texts and returns; with one it goes
// through all the tables. A text added to the second path may need an English counterpart in the
// first.
void TMainFrm::ApplyLanguage() {
    // These defaults are set before the file is checked because the early return relies on them.
    // FTodayText and FTimeText include the colon here, whereas the translated values get theirs
    // from AddColon.
    FDateTimeText = QStringLiteral("Date and Time");
    FTodayText = QStringLiteral("Today:");
    FTimeText = QStringLiteral("Time:");
    // The return at the end of this block skips the tables, so menu, action and ribbon captions
    // stay as they are. Only texts held in fields or derived from other captions are set here.
    if (!LanguageFile()) {
        updateDateLabels();
        navigationPanel->setWindowTitle(QStringLiteral("Calendar"));
        navigationCaptionText->setHint(navigationPanel->windowTitle());
        navigationCaptionText->update();
        dateNavigator->setAccessibleName(navigationPanel->windowTitle());
        dateHeader->update();
        dxBarManagerMainBarRecords->setAccessibleName(QStringLiteral("Records"));
        MyDrawPanelButton->setAccessibleName(
            qv::spokenCaption(action(QStringLiteral("dxBarButtonFloatingPanel"))->text()));
        entriesGrid->applyLanguage();
        return;
    }
    // This loop has to run before the accelerators are assigned and before the accessible name of
    // MyDrawPanelButton is taken from the Floating Panel action; otherwise both would work from
    // the old captions.
    for (const TextRow& row : kTexts) {
        const QString section = QLatin1String(row.section), key = QLatin1String(row.key);
        const QString english = row.english ? QLatin1String(row.english) : key;
        QString text = row.lookUp ? GetLanguageText(section, key, english) : ReadLanguageText(section, key, english);
        // Replaces just the first "%s", as plain text and not as a format string. In "About %s" it
        // is found at position 6 and two characters are exchanged. A translation without the
        // placeholder is used as it stands.
        if (row.lookUp) {
            const int at = text.indexOf(QStringLiteral("%s"));
            if (at >= 0)
                text.replace(at, 2, QStringLiteral("Quorvel"));
        }
        // The prefixes are tested first, then an action is tried and only after that a menu with
        // this object name. A target that matches nothing is skipped without a message, so a
        // misspelt name shows up only as an untranslated caption.
        for (const auto& [target, how] : row.targets) {
            const QString t = QLatin1String(target);
            const QString caption = treat(text, how);
            if (t.startsWith(QLatin1String("tab:"))) {
                // Tabs are numbered from 1 in the table and from 0 in the ribbon: "tab:2" leaves
                // "2" after the four-character prefix and addresses index 1.
                ribbon->setTabCaption(t.mid(4).toInt() - 1, caption);
            } else if (t.startsWith(QLatin1String("group:"))) {
                // "group:2:3" splits into "group", "2" and "3" and asks for group(1, 2). Both
                // numbers must be present, because at() requires a valid index. A null group is
                // skipped.
                const QStringList parts = t.split(QLatin1Char(':'));
                if (QWidget* g = ribbon->group(parts.at(1).toInt() - 1, parts.at(2).toInt() - 1))
                    ribbon->setGroupCaption(g, caption);
            } else if (QAction* a = action(t)) {
                a->setText(caption);
            } else if (auto* menu = findChild<QMenu*>(t)) {
                menu->setTitle(caption);
            }
        }
    }
    // Accelerators come back only through the main menu.
    dxBarManagerMainMMenu->setUpdatesEnabled(false);
    // The captions set above replaced the whole action texts, so this must come after the loop.
    // Painting of the menu is suspended meanwhile, which keeps half-assigned captions off the
    // screen.
    AssignMenuAccelerators(dxBarManagerMainMMenu->actions(), dxBarSubItemLanguage);
    dxBarManagerMainMMenu->setUpdatesEnabled(true);
    for (const auto& r : kRibbonTexts) {
        const QString key = QLatin1String(r.key);
        // Called on the class and not on the ribbon object, so the texts are stored first and the
        // existing ribbon takes them over in the single applyTexts call after the loop.
        qv::Ribbon::setText(QLatin1String(r.builtIn), ReadLanguageText(QLatin1String(r.section), key, key));
    }
    ribbon->applyTexts();

    FDateTimeText = ReadLanguageText(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Date and Time"),
                                     QStringLiteral("Date and Time"));
    // The entry is stored without a colon, so "Today" becomes the label prefix through AddColon.
    // The same holds for the time text below.
    FTodayText =
        AddColon(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Today"), QStringLiteral("Today")));
    FTimeText = AddColon(
        ReadLanguageText(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Time"), QStringLiteral("Time")));
    // Must follow the assignment of FTodayText, or the label would keep the earlier language until
    // the next update.
    updateDateLabels();
    // The window title serves as the one source for this caption: the auto-hide tab, the hint and
    // the navigator's accessible name below all read it back, so it has to be set first.
    navigationPanel->setWindowTitle(
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Calendar"), QStringLiteral("Calendar")));
    m_autoHideTab->setText(navigationPanel->windowTitle());
    navigationCaptionText->setHint(navigationPanel->windowTitle());
    navigationCaptionText->update();
    dateNavigator->setAccessibleName(navigationPanel->windowTitle());
    dateHeader->update();

    // Set before the records bar, which copies its accessible name from the grid.
    entriesGrid->setAccessibleName(
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Records"), QStringLiteral("Records")));
    // The bar's title stays its name among the bars (Customize); a reader hears the translation.
    dxBarManagerMainBarRecords->setAccessibleName(entriesGrid->accessibleName());
    // The pin does what the Floating Panel command does.
    MyDrawPanelButton->setAccessibleName(qv::spokenCaption(action(QStringLiteral("dxBarButtonFloatingPanel"))->text()));
    entriesGrid->applyLanguage();
    entriesGrid->setNewItemRowText(ReadLanguageText(QStringLiteral("Common"),
                                                    QStringLiteral("Click here to add a new Appointment"),
                                                    QStringLiteral("Click here to add a new Appointment")));
    // The row may not exist, hence the check. Its text is read back from the grid so that both
    // show the same wording.
    if (FNewItemRow)
        FNewItemRow->setText(entriesGrid->newItemRowText());

    // The count is passed separately because the table decays to a pointer; std::size keeps it
    // right when rows are added.
    applyPlatformTexts(qv::TextOwner::Bars, kBarTexts, std::size(kBarTexts));
    qv::nameQtButtons();
    applyPlatformTexts(qv::TextOwner::DateEditor, kDateEditorTexts, std::size(kDateEditorTexts));
    applyPlatformTexts(qv::TextOwner::SpellChecker, kSpellCheckerTexts, std::size(kSpellCheckerTexts));
    applyPlatformTexts(qv::TextOwner::Notes, kNoteTexts, std::size(kNoteTexts));
}

// Takes the language name, not a path. A missing file is reported and replaced by English, after
// which the menu's check marks, FLanguageName and the loaded texts all follow the language
// actually used, not the one clicked.
void TMainFrm::LanguageItemClick(const QString& name) {
    QString path = LanguageFilePath(name);
    QString chosen = name;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        // With no path known, the message names the place where the file is expected: for the name
        // "German" that is Language/German.qvlg under the program folder.
        const QString shown =
            path.isEmpty() ? qv::programPath(QStringLiteral("Language/") + name + QStringLiteral(".qvlg")) : path;
        {
            // The inner braces limit the guard to the message box, so it is destroyed before the
            // language is switched below.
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
    // Set ahead of both exits, so the field holds the fallback name as well when the clicked
    // language was not found.
    FLanguageName = chosen;
    // Asks again because the name may have become English in the meantime, and that may have no
    // file either.
    if (LanguageFilePath(chosen).isEmpty()) {
        // Not even English is there: every text keeps its English default.
        SaveLanguageName(chosen);
        // The path is built here since LanguageFilePath gave none. The return then bypasses
        // ChangeLanguage, which is why the name is saved explicitly just before.
        LoadLanguageFile(qv::programPath(QStringLiteral("Language/English.qvlg")));
        return;
    }
    ChangeLanguage(chosen);
}

// Joins the prefix, one space and the short date, for example "Today:" and then the date. The
// current date is read at the time of the call, so the label moves on to a new day only when this
// runs again. The label is resized afterwards because the length varies with language and date.
void TMainFrm::updateDateLabels() {
    todayLabel->setText(FTodayText + QLatin1Char(' ') + shortDate(QDate::currentDate()));
    todayLabel->adjustSize();
}
