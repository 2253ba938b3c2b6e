/*
 * Lists the program's dialogs as pairs of a name and a factory, and can bring a given page of a
 * dialog to the front. A factory hands its dialog to the caller, while the note editor, spell
 * checker, toolbar window and calendar entry that some dialogs need are made on first use and
 * shared by later calls. What one dialog changes in a shared helper is therefore still there for
 * the next. The factories create widgets, so a QApplication must exist before one is called.
 */
#include "dialogs/DialogTable.h"

#include "app/ColorSchemeFrm.h"
#include "app/OptionsFrm.h"
#include "editor/AddDictionaryFrm.h"
#include "editor/AutoCorrect.h"
#include "editor/FindFrm.h"
#include "editor/NoteDialog.h"
#include "editor/RecurrenceFrm.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "editor/RVFindFrm.h"
#include "editor/SpellChecker.h"
#include "editor/SpellOptionsDialogs.h"
#include "editor/SpellingDialog.h"
#include "editor/SymbolFrm.h"
#include "editor/TablePropertiesFrm.h"
#include "editor/TextWrappingFrm.h"
#include "exchange/ExportFrm.h"
#include "exchange/ImportFrm.h"
#include "info/AboutFrm.h"
#include "info/NewsletterFrm.h"
#include "info/ProgramFrm.h"
#include "info/TipOfTheDayFrm.h"
#include "info/UpdateCheckerFrm.h"
#include "mainwin/DeleteConfirmationFrm.h"
#include "mainwin/GoToDateFrm.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/scheduler/SchedulerStorage.h"
#include "print/CalendarPrintFrm2.h"
#include "print/PageSetupFrm.h"
#include "OptionsDialog.h"
#include "platform/ui/BarCustomizeDialog.h"
#include "mainwin/BackupFrm.h"
#include "mainwin/PasswordFrm.h"
#include "mainwin/RestoreFrm.h"

#include <QTabWidget>
#include <QStackedWidget>
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

namespace qv::test {

namespace {

// The window is not shown here; it exists to own the toolbars. It is never deleted, so the
// toolbars outlive the dialog that is given them.
QMainWindow* barHost() {
    static QMainWindow* host = [] {
        auto* w = new QMainWindow;
        for (const char* n : {"Standard", "Records", "Formatting"}) {
            auto* bar = w->addToolBar(QString::fromLatin1(n));
            bar->setObjectName(QString::fromLatin1(n));
        }
        return w;
    }();
    return host;
}

// Kept to the end of the program: they go after the application, never before it.
TSpellChecker* spellChecker() {
    static TSpellChecker* checker = [] {
        auto* c = new TSpellChecker;
        // The checker is given only the address, so the object has to be static: a plain local
        // would be gone when this initializer returns.
        static TAutoCorrect autoCorrect;
        c->AutoCorrect = &autoCorrect;
        return c;
    }();
    return checker;
}

qv::RichTextEditor* noteEditor() {
    // Made at the first call rather than at program start, and never deleted, so a dialog can keep
    // the pointer.
    static auto* note = new qv::RichTextEditor;
    return note;
}

std::unique_ptr<QWidget> noteDialog(NoteDialogKind kind) {
    return std::unique_ptr<QWidget>(CreateNoteDialog(kind, noteEditor()));
}

} // namespace

const std::vector<DialogRow>& dialogTable() {
    // Only the functions are stored when the table is first asked for; no dialog is made until a
    // row's open is called.
    static const std::vector<DialogRow> rows = {
        {"Options", [] { return std::unique_ptr<QWidget>(newOptionsDialog()); }},
        {"Color Scheme", [] { return std::unique_ptr<QWidget>(new TColorSchemeFrm); }},
        {"Go To Date", [] { return std::unique_ptr<QWidget>(new TGoToDateFrm); }},
        {"Password", [] { return std::unique_ptr<QWidget>(new TPasswordFrm); }},
        {"Backup", [] { return std::unique_ptr<QWidget>(new TBackupFrm); }},
        {"Restore", [] { return std::unique_ptr<QWidget>(new TRestoreFrm); }},
        {"Delete confirmation",
         [] {
             auto* d = new TDeleteConfirmationFrm;
             // Set before the caller gets the dialog, so the value is in place by the time it is
             // shown.
             d->FShowCheckBox = true;
             return std::unique_ptr<QWidget>(d);
         }},
        {"Recurring item",
         [] {
             // The storage and its entry are static because the dialog is given just a pointer to
             // the entry, which must stay valid after this function returns. The entry is made
             // once, however often the row is opened.
             static qv::SchedulerStorage storage;
             static qv::SchedulerEvent* entry = [] {
                 qv::SchedulerEvent* e = storage.createEvent();
                 e->setCaption(QStringLiteral("Quarterly review of the department budget with the finance team"));
                 return e;
             }();
             auto* d = new TRecurrenceSelectionFrm;
             d->FDeleteMode = true;
             d->FEvent = entry;
             return std::unique_ptr<QWidget>(d);
         }},
        {"Recurrence", [] { return std::unique_ptr<QWidget>(new TRecurrenceFrm); }},
        {"Find and Replace", [] { return std::unique_ptr<QWidget>(new TRVFindFrm); }},
        {"Find", [] { return std::unique_ptr<QWidget>(new TFindFrm); }},
        {"Add Dictionary", [] { return std::unique_ptr<QWidget>(new TAddDictionaryFrm); }},
        {"Hyperlink", [] { return noteDialog(NoteDialogKind::Hyperlink); }},
        {"Horizontal Line", [] { return noteDialog(NoteDialogKind::HorizontalLine); }},
        {"Paragraph", [] { return noteDialog(NoteDialogKind::Paragraph); }},
        {"Insert Table", [] { return noteDialog(NoteDialogKind::InsertTable); }},
        {"Background", [] { return noteDialog(NoteDialogKind::Background); }},
        {"Paste Special", [] { return noteDialog(NoteDialogKind::PasteSpecial); }},
        {"Symbol", [] { return std::unique_ptr<QWidget>(new TSymbolFrm); }},
        {"Table Properties", [] { return std::unique_ptr<QWidget>(new TTablePropertiesFrm); }},
        {"Text Wrapping", [] { return std::unique_ptr<QWidget>(new TTextWrappingFrm); }},
        {"Export", [] { return std::unique_ptr<QWidget>(new TExportFrm); }},
        {"Import", [] { return std::unique_ptr<QWidget>(new TImportFrm); }},
        {"Print", [] { return std::unique_ptr<QWidget>(new TCalendarPrintFrm2); }},
        {"Page Setup", [] { return std::unique_ptr<QWidget>(new TPageSetupFrm); }},
        {"About", [] { return std::unique_ptr<QWidget>(new TAboutFrm); }},
        {"Tip of the Day", [] { return std::unique_ptr<QWidget>(new TTipOfTheDayFrm); }},
        {"Newsletter", [] { return std::unique_ptr<QWidget>(new TNewsletterFrm); }},
        {"Program", [] { return std::unique_ptr<QWidget>(new TProgramFrm); }},
        {"Check for Updates", [] { return std::unique_ptr<QWidget>(new TUpdateCheckerFrm); }},
        {"Spelling", [] { return std::unique_ptr<QWidget>(new TSpellingDialog(spellChecker(), noteEditor())); }},
        {"Spelling Options", [] { return std::unique_ptr<QWidget>(new TSpellingOptionsDialog(spellChecker())); }},
        {"AutoCorrect Options", [] { return std::unique_ptr<QWidget>(new TAutoCorrectOptionsDialog(spellChecker())); }},
        {"AutoCorrect Exceptions",
         [] { return std::unique_ptr<QWidget>(new TAutoCorrectExceptionsDialog({QStringLiteral("abbr.")}, {})); }},
        {"Customize bars",
         [] {
             // The callback returns null for whatever name it is asked about, so the dialog gets
             // the toolbars but nothing from the lookup.
             return std::unique_ptr<QWidget>(new qv::BarCustomizeDialog(barHost()->findChildren<QToolBar*>(),
                                                                        [](const QString&) { return nullptr; }));
         }},
    };
    return rows;
}

// Switches holders from the outside in. For a page in a plain stack that itself sits on a tab, the
// tab is selected first and then the page in the inner stack.
void revealPage(QWidget* dialog, QWidget* page) {
    std::vector<QWidget*> chain;
    // The climb stops below the dialog, and each ancestor goes in at the front, so the list starts
    // with the outermost. If page is the dialog itself, the list is empty and only the events are
    // handled.
    for (QWidget* w = page; w && w != dialog; w = w->parentWidget())
        chain.insert(chain.begin(), w);
    for (QWidget* w : chain) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!stack)
            continue;
        // QTabWidget keeps its pages in a QStackedWidget of its own, so a tab page shows up here
        // as a stack's child. Going through the tab widget keeps the tab bar in step with the page
        // shown.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
    // Handling one round of events can post more, such as layout requests after a page change, so
    // a few rounds are run.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace qv::test
