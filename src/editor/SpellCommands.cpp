/*
 * Connects the main window's spelling commands to the spell checker. The two switches follow one
 * pattern: take the initial check mark from the checker, follow its change signal, and on a click
 * flip the state, set the mark and save. The other three commands open their dialogs. The handlers
 * hold weak pointers, since they may be called after the checker is gone.
 */
#include "editor/SpellCommands.h"

#include "editor/AddDictionaryFrm.h"
#include "editor/AutoCorrect.h"
#include "editor/SpellChecker.h"
#include "editor/SpellOptionsDialogs.h"
#include "editor/SpellSettings.h"
#include "mainwin/MainFrm.h"

#include <QAction>
#include <QPointer>

// The main window's command table (mainwin/MainCommands.cpp) leaves the handlers of these commands to
// this part, which has the checker.
void ConnectSpellingCommands(TMainFrm* Main, TSpellChecker* Checker) {
    if (!Main || !Checker)
        return;
    QPointer<TSpellChecker> checker = Checker;
    QAction* autoSpell = Main->action(QStringLiteral("dxBarButtonAutoSpell"));
    QAction* autoCorrect = Main->action(QStringLiteral("dxBarButtonAutoCorrect"));
    if (autoSpell) {
        autoSpell->setChecked(Checker->CheckAsYouType());
        QObject::connect(Checker, &TSpellChecker::checkAsYouTypeChanged, autoSpell, &QAction::setChecked);
        Main->onCommand("dxBarButtonAutoSpell", [checker, autoSpell] {
            if (!checker)
                return;
            checker->SetCheckAsYouType(!checker->CheckAsYouType());
            autoSpell->setChecked(checker->CheckAsYouType());
            SaveAutoSpellCheck(true);
        });
    }
    // AutoCorrect must be assigned before this function runs; otherwise the command gets no
    // handler here.
    if (autoCorrect && Checker->AutoCorrect) {
        autoCorrect->setChecked(Checker->AutoCorrect->Active);
        QObject::connect(Checker, &TSpellChecker::autoCorrectChanged, autoCorrect, &QAction::setChecked);
        Main->onCommand("dxBarButtonAutoCorrect", [checker, autoCorrect] {
            if (!checker || !checker->AutoCorrect)
                return;
            // Active is a plain field and setting it sends no signal, so the check mark is set by
            // hand on the next line.
            checker->AutoCorrect->Active = !checker->AutoCorrect->Active;
            autoCorrect->setChecked(checker->AutoCorrect->Active);
            SaveSpellCheckOptions();
        });
    }
    // Registered whether or not the two switch actions exist.
    QPointer<TMainFrm> main = Main;
    Main->onCommand("dxBarButtonSpellingOptions", [checker, main] { RunSpellingOptionsDialog(checker, main); });
    Main->onCommand("dxBarButtonAutoCorrectOptions", [checker, main] { RunAutoCorrectOptionsDialog(checker, main); });
    Main->onCommand("dxBarButtonAddDictionary", [checker, main] { RunAddDictionary(checker, main); });
}
