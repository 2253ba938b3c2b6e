/*
 * Drives spell checking from end to end: the dictionary list in the registry, loading through
 * Hunspell, live marks in note editors, the right-click menu, AutoCorrect and the dialogs. A test
 * first arranges files and registry values in its own environment, then calls start(), which
 * builds the module that reads them. Loading goes on after that, so results are polled with
 * waitLoaded() or waitFor(). Calling stop() and start() again in the same environment plays a
 * restart of the program. Dialogs run modally, so their answers are queued on a DialogRecorder
 * before the action that opens them.
 */
#include "editor/AddDictionaryFrm.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SpellChecker.h"
#include "editor/SpellOptionsDialogs.h"
#include "editor/SpellSettings.h"
#include "editor/SpellingDialog.h"
#include "platform/desktop/X11Keyboard.h"
#include "platform/registry/Registry.h"
#include "platform/spell/BlockList.h"

#include "Controls.h"
#include "SmallDisk.h"
#include "dialogs/DialogRecorder.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kDictionaries = QStringLiteral("\\Software\\Velmora\\Quorvel\\SpellCheck\\Dictionaries");
const QString kSpellCheck = QStringLiteral("\\Software\\Velmora\\Quorvel\\SpellCheck");
const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");

// The part of a stored dictionary entry that the tests compare. store() also writes Type and
// Enabled, which stored() counts but does not return.
struct StoredEntry {
    QString dic, aff;
    int language;
};

// A program folder and registry of its own; the command module (and with it the spell checker) is
// made by start(), so each test first arranges what the start finds.
class SpellingTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<qv::test::TestEnvironment>();
        // The trailing slash belongs to the value, so tests append bare file names.
        dicts = env->programFolder() + QStringLiteral("/Dictionaries/");
    }
    // The module goes before the environment, because it works on the folder and registry that the
    // environment provides.
    void TearDown() override {
        stop();
        env.reset();
    }
    // Tests call this after arranging files and registry values, since the module reads them while
    // it is constructed. The assertion checks that the global checker is the one of this module. A
    // failed ASSERT leaves only this helper, not the calling test.
    void start() {
        module = std::make_unique<TRichTextActionsDM>();
        ASSERT_EQ(RvDxSpellChecker1, module->FSpellChecker);
    }
    // The window and its editors go first, while the module they are attached to still exists. The
    // pointers in editors become usable again only with the next openEditors().
    void stop() {
        form.reset();
        module.reset();
    }
    qv::SpellEngine& engine() { return module->FSpellChecker->Engine(); }
    // Polls until no load is in progress. False means that the time ran out, so callers wrap the
    // call in ASSERT_TRUE. With an empty dictionary list there is nothing to wait for and it
    // succeeds as well.
    bool waitLoaded() {
        return qv::test::waitFor([this] { return !engine().isLoading(); }, qv::test::kStateWaitMs);
    }
    // Two note editors in one window, the first focused.
    void openEditors() {
        form = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form.get());
        // The reference to the pointer makes the loop fill the member array. The form owns the
        // editors as their Qt parent, so form.reset() deletes them.
        for (auto*& e : editors) {
            e = new qv::RichTextEditor(form.get());
            layout->addWidget(e);
            module->AttachEditor(e);
        }
        form->show();
        // A widget gets the keyboard focus only in the active window, and live checking follows
        // the focus, so the window is activated by hand before setFocus().
        QApplication::setActiveWindow(form.get());
        editors[0]->setFocus();
        ASSERT_TRUE(qv::test::waitFor([this] { return editors[0]->hasFocus(); }));
    }
    // Turns the start and length pairs into the words they cover, in the order the editor reports
    // them: in "a wrod" the pair 2, 4 becomes "wrod".
    QStringList marks(qv::RichTextEditor* e) {
        QStringList out;
        const QString text = e->toPlainText();
        for (const auto& [s, l] : e->spellingMarks())
            out << text.mid(s, l);
        return out;
    }
    // Writes the list in the layout the program reads: five values per entry, named
    // Dictionary_0_Path and so on from zero, then DictionaryCount. Two entries make 11 values. The
    // request for the Russian dictionary is the text "1", not a number.
    void store(const QList<StoredEntry>& entries, bool addRussian = false) {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(kDictionaries, true));
        for (int i = 0; i < entries.size(); ++i) {
            const QString p = QStringLiteral("Dictionary_%1_").arg(i);
            reg.writeString(p + "Path", entries[i].dic);
            reg.writeString(p + "GrammarPath", entries[i].aff);
            reg.writeInteger(p + "Type", 0);
            reg.writeInteger(p + "Language", entries[i].language);
            reg.writeBool(p + "Enabled", true);
        }
        reg.writeInteger("DictionaryCount", int(entries.size()));
        if (addRussian)
            reg.writeString("AddDictionary", "1");
    }
    QList<StoredEntry> stored() {
        QList<StoredEntry> out;
        qv::Registry reg;
        if (!reg.keyExists(kDictionaries) || !reg.openKeyReadOnly(kDictionaries))
            return out;
        // A key without a count gives -1: no entry is read, and the check below then expects 1 + 5
        // * -1 = -4 names, which cannot hold, so the missing count is reported as a failure.
        const int n = reg.valueExists("DictionaryCount") ? reg.readInteger("DictionaryCount") : -1;
        for (int i = 0; i < n; ++i) {
            const QString p = QStringLiteral("Dictionary_%1_").arg(i);
            out.append(
                {reg.readString(p + "Path"), reg.readString(p + "GrammarPath"), reg.readInteger(p + "Language")});
        }
        // Two entries must leave exactly 11 names. Values remaining from a longer list, or an
        // AddDictionary request that is still there, would raise the number.
        EXPECT_EQ(reg.getValueNames().size(), 1 + 5 * n) << "only the entries and the count";
        return out;
    }
    QString en(const char* ext) { return dicts + QStringLiteral("en_US.") + QString::fromLatin1(ext); }
    QString ru(const char* ext) { return dicts + QStringLiteral("ru_RU.") + QString::fromLatin1(ext); }

    // Declared before module and form, so it is destroyed after them even without TearDown().
    std::unique_ptr<qv::test::TestEnvironment> env;
    QString dicts;
    std::unique_ptr<TRichTextActionsDM> module;
    std::unique_ptr<QWidget> form;
    // Owned by form; null until openEditors() has run for the first time.
    qv::RichTextEditor* editors[2] = {};
};

} // namespace

TEST_F(SpellingTest, AFirstStartAddsTheShippedEnglishDictionaryAndWritesItOnceLoaded) {
    start();
    ASSERT_EQ(engine().dictionaryCount(), 1);
    EXPECT_EQ(engine().dictionary(0).language, 1033);
    ASSERT_TRUE(waitLoaded());
    // Polled, because the entry need not be in the registry yet when the load ends.
    ASSERT_TRUE(qv::test::waitFor([this] { return stored().size() == 1; }));
    const QList<StoredEntry> s = stored();
    EXPECT_EQ(s[0].dic, en("dic"));
    EXPECT_EQ(s[0].aff, en("aff"));
    EXPECT_EQ(s[0].language, 1033);
    // The user dictionary is never listed.
    QFile user(dicts + "User.dic");
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("zork\n");
    user.close();
    stop();
    start();
    ASSERT_TRUE(waitLoaded());
    // An explicit save would add User.dic if it were one of the entries. The count stays at one
    // although the engine knows zork from that file.
    SaveSpellDictionaries();
    EXPECT_EQ(stored().size(), 1);
    EXPECT_TRUE(engine().isCorrect("zork"));
}

TEST_F(SpellingTest, TheDictionaryIsReadOnlyOnceANoteEditorOpens) {
    start();
    // Listed and written at start, read by Hunspell only when there is something to check.
    ASSERT_EQ(engine().dictionaryCount(), 1);
    EXPECT_EQ(engine().dictionaryState(0), qv::SpellEngine::State::Deferred);
    ASSERT_TRUE(qv::test::waitFor([this] { return stored().size() == 1; }));
    // Asked again after the entry was written: storing the list must not cause the words to be
    // read.
    EXPECT_EQ(engine().dictionaryState(0), qv::SpellEngine::State::Deferred);
    openEditors();
    // Attaching the editors ends the deferral. The load may be running or already finished at this
    // point, so the test only rules out Deferred.
    EXPECT_NE(engine().dictionaryState(0), qv::SpellEngine::State::Deferred);
    // Typed before it arrives, marked once it has.
    QTest::keyClicks(editors[0], "a wrod");
    ASSERT_TRUE(qv::test::waitFor([this] { return marks(editors[0]) == QStringList{"wrod"}; }));
}

TEST_F(SpellingTest, TheDictionaryGoesWithTheLastNoteEditorAndComesBackWithTheNext) {
    start();
    openEditors();
    QTest::keyClicks(editors[0], "a wrod");
    ASSERT_TRUE(qv::test::waitFor([this] { return marks(editors[0]) == QStringList{"wrod"}; }));
    form.reset();
    // Both editors went with the form while the module stayed. The dictionary drops back to
    // Deferred but keeps its place in the list, so the next editor can have it loaded again.
    ASSERT_TRUE(qv::test::waitFor([this] { return engine().dictionaryState(0) == qv::SpellEngine::State::Deferred; }));
    EXPECT_EQ(stored().size(), 1) << "still listed";
    openEditors();
    QTest::keyClicks(editors[0], "anuther");
    // The editors are new and so is the word, so this mark can only come from a dictionary that
    // was loaded a second time.
    ASSERT_TRUE(qv::test::waitFor([this] { return marks(editors[0]) == QStringList{"anuther"}; }));
}

TEST_F(SpellingTest, WithoutTheShippedFilesTheListStaysEmptyAndNothingIsWritten) {
    // Removing one file of the pair is enough; the affix file stays, yet no default is added and
    // the registry key is not even created.
    QFile::remove(en("dic"));
    start();
    EXPECT_EQ(engine().dictionaryCount(), 0);
    qv::Registry reg;
    EXPECT_FALSE(reg.keyExists(kDictionaries));
}

TEST_F(SpellingTest, StoredEntriesAreRenumberedOnSaveAndUnusableOnesDropped) {
    // The middle entry points to a missing .dic, although its affix file exists. Dropping it moves
    // the Russian entry from Dictionary_2_ to Dictionary_1_, and stored() makes sure that no
    // Dictionary_2_ value is left: 11 names, not 16.
    store({{en("dic"), en("aff"), 1033}, {dicts + "gone.dic", en("aff"), 1031}, {ru("dic"), ru("aff"), 1049}});
    start();
    ASSERT_TRUE(waitLoaded());
    SaveSpellDictionaries();
    const QList<StoredEntry> s = stored();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].language, 1033);
    EXPECT_EQ(s[1].language, 1049);
    EXPECT_EQ(s[1].dic, ru("dic"));
}

TEST_F(SpellingTest, TheRussianRequestIsOneShot) {
    // With a loadable Russian entry no second one comes; the request is gone either way.
    store({{ru("dic"), ru("aff"), 1049}}, true);
    start();
    EXPECT_EQ(engine().dictionaryCount(), 1);
    EXPECT_FALSE(qv::Registry().keyExists(kDictionaries + "\\x"));
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly(kDictionaries));
        EXPECT_FALSE(reg.valueExists("AddDictionary"));
    }
    // Stopped first, because the list is read only when a module is made. The next store() numbers
    // from zero as well and so overwrites the one entry of the first round.
    stop();
    // Stored entries all unusable: the English default first, then the Russian one; both saved once loaded.
    store({{dicts + "gone.dic", dicts + "gone.aff", 1031}}, true);
    start();
    ASSERT_EQ(engine().dictionaryCount(), 2);
    EXPECT_EQ(engine().dictionary(0).language, 1033);
    EXPECT_EQ(engine().dictionary(1).language, 1049);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(qv::test::waitFor([this] { return stored().size() == 2; }));
    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly(kDictionaries));
    // Here the request did add an entry, and it is used up just the same; if it stayed, the next
    // start would find it again.
    EXPECT_FALSE(reg.valueExists("AddDictionary"));
}

TEST_F(SpellingTest, ADamagedDictionaryIsSkippedWithAMessage) {
    QFile bad(dicts + "bad.dic");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The first line of a Hunspell .dic file is the number of words. This file exists, so its
    // entry is taken into the list, and the damage shows only when it is loaded.
    bad.write("no count here\n");
    bad.close();
    store({{dicts + "bad.dic", en("aff"), 1033}, {en("dic"), en("aff"), 1033}});
    // Made before start(), so that the message is recorded whenever the load fails.
    qv::test::DialogRecorder dialogs;
    start();
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(qv::test::waitFor([&] { return dialogs.count(qv::DialogKind::MessageBox) == 1; }));
    EXPECT_TRUE(dialogs.lastMessageText().contains("bad.dic"));
    SaveSpellDictionaries();
    // The damaged entry came first; after the save the good one has moved up to Dictionary_0_.
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].dic, en("dic"));
}

TEST_F(SpellingTest, WrongTypedSettingsTakeTheirDefaults) {
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(kDictionaries, true));
        // A count of the wrong type is treated like no count at all, which leads to the same
        // English default as a first start.
        reg.writeString("DictionaryCount", "two");
        ASSERT_TRUE(reg.openKey(kSpellCheck, true));
        reg.writeString("IgnoreUpperCaseWords", "no");
        // Flags are stored as integers, and 7 reads as true. The texts "no" and "off" have the
        // wrong type, so their settings are true by default and not false.
        reg.writeInteger("IgnoreRepeatedWords", 7);
        reg.writeInteger("AutoCorrectionActive", 1);
        ASSERT_TRUE(reg.openKey(kOptions, true));
        reg.writeString("AutomaticSpellChecking", "off");
    }
    start();
    EXPECT_EQ(engine().dictionaryCount(), 1); // no stored entries: the English default
    EXPECT_TRUE(engine().options().ignoreUpperCaseWords);
    EXPECT_TRUE(engine().options().ignoreRepeatedWords);
    EXPECT_TRUE(module->FAutoCorrect.Active);
    EXPECT_TRUE(module->FSpellChecker->CheckAsYouType());
    // The save writes all thirteen, in order, as numbers.
    qv::Registry().deleteKey(kSpellCheck);
    // The key was deleted just before, so the names that follow come from this save alone and show
    // both what it writes and in which order.
    SaveSpellCheckOptions();
    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly(kSpellCheck));
    EXPECT_EQ(reg.getValueNames(),
              (QStringList{"AutoCorrectionActive", "AutomaticallyUseSuggestions", "CorrectCapsLock",
                           "CorrectInitialCaps", "CorrectSentenceCaps", "DisableCapsLock", "ReplaceTextAsYouType",
                           "IgnoreEmails", "IgnoreMixedCaseWords", "IgnoreRepeatedWords", "IgnoreUpperCaseWords",
                           "IgnoreUrls", "IgnoreWordsWithNumbers"}));
    EXPECT_EQ(reg.readInteger("IgnoreUpperCaseWords"), 1);
}

// A stored entry's value of another type is taken as missing: a flag keeps its default, a path drops the entry.
TEST_F(SpellingTest, WrongTypedEntryValuesTakeTheirDefaults) {
    store({{en("dic"), en("aff"), 1033}, {ru("dic"), ru("aff"), 1049}});
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(kDictionaries, true));
        reg.writeString("Dictionary_0_Enabled", "0");
        reg.writeInteger("Dictionary_1_Path", 1);
    }
    start();
    // The entry whose path is a number counts as having no path and is dropped. The other one
    // stays enabled, although its text "0" would have meant off if it had been read as a flag.
    ASSERT_EQ(engine().dictionaryCount(), 1);
    EXPECT_EQ(engine().dictionary(0).language, 1033);
    EXPECT_TRUE(engine().dictionary(0).enabled);
}

TEST_F(SpellingTest, LiveSpellingMarksTheFocusedEditorAndFollowsTheSwitch) {
    start();
    ASSERT_TRUE(waitLoaded());
    openEditors();
    QTest::keyClicks(editors[0], "teh cat sat on the mat");
    ASSERT_TRUE(qv::test::waitFor([this] { return marks(editors[0]) == QStringList{"teh"}; }));
    // Leaving an editor takes its marks; the other one is checked when it gets the focus.
    editors[1]->setPlainText("a seccond note");
    // setPlainText() leaves the caret at the start; it has to be at the end for the words typed
    // later to follow "note".
    editors[1]->moveCursor(QTextCursor::End);
    // One focus change does both things: the first editor loses its mark for teh, and the second
    // one, whose text was set without typing, is checked.
    editors[1]->setFocus();
    ASSERT_TRUE(qv::test::waitFor([this] { return marks(editors[1]) == QStringList{"seccond"}; }));
    EXPECT_TRUE(marks(editors[0]).isEmpty());
    // Typing re-checks the changed paragraph.
    QTest::keyClicks(editors[1], " an mistaek");
    // The mark from the check on focus must survive while the typed word gets its own. On a
    // timeout the marks and the text are printed.
    ASSERT_TRUE(qv::test::waitFor([this] {
        return marks(editors[1]) == (QStringList{"seccond", "mistaek"});
    })) << marks(editors[1]).join(",").toStdString()
        << "|" << editors[1]->toPlainText().toStdString();

    // Off: every mark goes at once, and the setting is stored.
    module->FSpellChecker->SetCheckAsYouType(false);
    // The switch only changes the running checker; this separate call writes the setting to the
    // registry.
    SaveAutoSpellCheck(true);
    EXPECT_TRUE(marks(editors[0]).isEmpty());
    EXPECT_TRUE(marks(editors[1]).isEmpty());
    QTest::keyClicks(editors[1], " moar");
    EXPECT_TRUE(marks(editors[1]).isEmpty());
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly(kOptions));
        EXPECT_EQ(reg.readInteger("AutomaticSpellChecking"), 0);
    }
    // On again: the focused editor is checked at once.
    module->FSpellChecker->SetCheckAsYouType(true);
    SaveAutoSpellCheck(true);
    // No waiting here: switching on checks the whole text before it returns. That also finds moar,
    // which was typed while checking was off and had no mark until now.
    EXPECT_EQ(marks(editors[1]), (QStringList{"seccond", "mistaek", "moar"}));
    stop();
    start();
    EXPECT_TRUE(module->FSpellChecker->CheckAsYouType());
}

TEST_F(SpellingTest, TheRightClickMenuOffersSuggestionsIgnoreAllAndAdd) {
    start();
    ASSERT_TRUE(waitLoaded());
    openEditors();
    QTest::keyClicks(editors[0], "teh zorp, teh end; zorp teh");
    // Five marks: teh three times and zorp twice; "end" is a known word.
    ASSERT_TRUE(qv::test::waitFor([this] { return marks(editors[0]).size() == 5; }));

    // A right click on the word: the menu is the spelling one; choosing a suggestion replaces it.
    auto rightClickOn = [this](int position, const std::function<void(QMenu*)>& choose) {
        // The user is back in the window (an offscreen popup leaves it inactive).
        QApplication::setActiveWindow(form.get());
        editors[0]->setFocus();
        ASSERT_TRUE(qv::test::waitFor([this] { return !marks(editors[0]).isEmpty(); }));
        // A cursor of its own is used to find the place on screen, so the caret of the editor does
        // not move.
        QTextCursor c(editors[0]->document());
        c.setPosition(position);
        const QPoint at = editors[0]->cursorRect(c).center() + QPoint(1, 0);
        // The menu runs its own event loop inside sendEvent(), so the callback has to be queued
        // beforehand and fires once the menu is open. Each callback closes the menu, since
        // otherwise sendEvent() would not return. A failed ASSERT in here ends only the callback.
        QTimer::singleShot(0, [choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            choose(menu);
        });
        // The event goes to the viewport, whose coordinates cursorRect() uses; the second point is
        // the same place in screen coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, editors[0]->viewport()->mapToGlobal(at));
        QApplication::sendEvent(editors[0]->viewport(), &event);
        EXPECT_TRUE(event.isAccepted());
    };
    // Position 1 is inside the first teh. Suggestions head the menu, so action 0 is the first of
    // them.
    rightClickOn(1, [](QMenu* menu) {
        QAction* first = menu->actions().value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->text(), "the");
        first->trigger();
        menu->close();
    });
    // Only the clicked word is replaced; the second teh stays. "the" is as long as "teh", so the
    // positions used further down, 11 in the second teh and 5 in the first zorp, still hold.
    EXPECT_TRUE(editors[0]->toPlainText().startsWith("the zorp, teh"));
    // Ignore All clears every mark of the word at once.
    rightClickOn(11, [](QMenu* menu) {
        // Found by object name, because the position in the menu depends on how many suggestions
        // come before it.
        for (QAction* a : menu->actions())
            if (a->objectName() == "SpellingIgnoreAll")
                a->trigger();
        menu->close();
    });
    QApplication::setActiveWindow(form.get());
    editors[0]->setFocus();
    // One click at position 11 cleared both remaining teh, the clicked one and the one at the end,
    // which leaves the two zorp.
    ASSERT_TRUE(qv::test::waitFor([this] {
        return marks(editors[0]) == (QStringList{"zorp", "zorp"});
    })) << marks(editors[0]).join(",").toStdString()
        << "|" << editors[0]->toPlainText().toStdString();
    // Add: written to the user dictionary and gone everywhere; it survives a restart.
    rightClickOn(5, [](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->objectName() == "SpellingAdd")
                a->trigger();
        menu->close();
    });
    // The word is in the file as soon as the menu action has run, without a call to a save
    // function.
    EXPECT_EQ(qv::test::readTextFile(dicts + "User.dic"), "zorp\n");
    QApplication::setActiveWindow(form.get());
    editors[0]->setFocus();
    ASSERT_TRUE(qv::test::waitFor([this] { return editors[0]->hasFocus(); }));
    EXPECT_TRUE(marks(editors[0]).isEmpty());
    stop();
    start();
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(engine().isCorrect("zorp"));
    EXPECT_FALSE(engine().isCorrect("teh")); // Ignore All lasted for the session only
}

TEST_F(SpellingTest, ARightClickOffTheMarksKeepsTheEditorsOwnMenu) {
    start();
    ASSERT_TRUE(waitLoaded());
    openEditors();
    QTest::keyClicks(editors[0], "the cat");
    int start = 0, length = 0;
    // Position 1 lies in "the", which is spelled correctly and has no mark, so there is no range
    // to report.
    EXPECT_FALSE(TSpellChecker::MarkAt(editors[0], 1, start, length));
    // No menu is made for an unmarked place; the null result leaves the click to the editor's own
    // menu.
    EXPECT_EQ(module->FSpellChecker->CreateSpellingMenu(editors[0], 1, editors[0]), nullptr);
}

TEST_F(SpellingTest, AutoCorrectListsRoundTripAndADamagedListIsKept) {
    // The last argument says whether the list holds replacements: true for the pairs in User.lst,
    // false for the exception lists, whose items have an empty second part.
    ASSERT_TRUE(qv::writeBlockList(dicts + "User.lst", {{"teh", "the"}, {"(c)", "©"}}, true));
    ASSERT_TRUE(qv::writeBlockList(dicts + "User.la", {{"e.g.", ""}}, false));
    QFile lc(dicts + "User.lc");
    ASSERT_TRUE(lc.open(QIODevice::WriteOnly));
    // The XML breaks off inside a tag, so the list cannot be parsed. The exact bytes are kept for
    // the comparison after the saves.
    const QByteArray damaged = "<block-list:block-list xmlns:block-list=\"urn:x\"><block-list:bl";
    lc.write(damaged);
    lc.close();
    qv::test::DialogRecorder dialogs;
    start();
    EXPECT_EQ(dialogs.count(qv::DialogKind::MessageBox), 1);
    EXPECT_TRUE(dialogs.lastMessageText().contains("User.lc"));
    EXPECT_EQ(module->FAutoCorrect.Replacements().size(), 2);
    EXPECT_EQ(module->FAutoCorrect.FirstLetterExceptions, QStringList{"e.g."});
    module->FAutoCorrect.Add("adn", "and");
    // Saved twice on purpose: the changed User.lst grows from two items to three, while the
    // damaged User.lc is neither overwritten nor reported again.
    SaveSpellDictionaries();
    SaveSpellDictionaries();
    EXPECT_EQ(qv::readBlockList(dicts + "User.lst")->size(), 3);
    {
        QFile f(dicts + "User.lc");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), damaged);
    }
    EXPECT_EQ(dialogs.count(qv::DialogKind::MessageBox), 1); // told once
    // Once the user edits the lists, the damaged file is set aside and replaced.
    module->FAutoCorrect.InitialCapsExceptions = {"IDs"};
    // Tells the save that the user has edited the lists. The earlier saves ran without this call
    // and left User.lc alone.
    SpellListsEdited();
    SaveSpellDictionaries();
    EXPECT_EQ(*qv::readBlockList(dicts + "User.lc"), (QList<qv::BlockListItem>{{"IDs", ""}}));
    // The damaged file is not deleted but lives on under a name that starts with User.lc.broken-,
    // and only one such copy is made.
    EXPECT_EQ(QDir(dicts).entryList({"User.lc.broken-*"}).size(), 1);
}

TEST_F(SpellingTest, AutoCorrectRepairsCapitalsAndUsesASingleSuggestion) {
    start();
    ASSERT_TRUE(waitLoaded());
    openEditors();
    TAutoCorrect& ac = module->FAutoCorrect;
    ac.Active = true;
    ac.FirstLetterExceptions = {"e.g."};
    ac.InitialCapsExceptions = {"IDs"};
    // A correction happens when a word is ended, so every text closes with a space. The first word
    // and a word after a full stop or question mark get a capital, but "this" after the listed
    // exception "e.g." does not. THe loses its second capital, IDs is exempt, and tHIS, typed as
    // if with Caps Lock on, becomes This.
    const struct {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"hello there. next ", "Hello there. Next "},
        {"see e.g. this ", "See e.g. this "},
        {"THe IDs tHIS ", "The IDs This "},
        {"What? yes ", "What? Yes "},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the first word typed begins a sentence again.
        editors[0]->clear();
        QTest::keyClicks(editors[0], c.typed);
        EXPECT_EQ(editors[0]->toPlainText(), QString::fromUtf8(c.expected)) << c.typed;
    }
    // With the main switch off neither the sentence start nor the double capital is touched,
    // although both corrections worked just before.
    ac.Active = false;
    editors[0]->clear();
    QTest::keyClicks(editors[0], "hello THere ");
    EXPECT_EQ(editors[0]->toPlainText(), "hello THere ");
}

namespace {

// Looks for the object name at any depth below the dialog. A missing button is reported with its
// name, and null is returned.
QPushButton* button(QDialog* d, const char* name) {
    auto* b = d->findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

} // namespace

TEST_F(SpellingTest, TheSpellingDialogGoesThroughTheWholeNoteAndSaysWhenDone) {
    start();
    ASSERT_TRUE(waitLoaded());
    openEditors();
    editors[0]->setPlainText("A wrod. teh cat and teh dog. Blorp the the end.");
    // From the caret in the middle: to the end, then from the start back to the caret.
    QTextCursor c(editors[0]->document());
    // Position 8 is right before the first teh, behind wrod at 2 to 5. That is why wrod is the
    // last word the dialog shows, after it has wrapped round to the start.
    c.setPosition(8);
    editors[0]->setTextCursor(c);
    qv::test::DialogRecorder dialogs;
    QStringList seen;
    // The whole conversation with the dialog takes place in this callback, while trigger() is
    // still running; the words are collected in seen and checked after it returns.
    dialogs.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TSpellingDialog*>(r.dialog);
        EXPECT_NE(d, nullptr);
        EXPECT_TRUE(ModalDialogActive);
        auto* changeTo = d->findChild<QLineEdit*>("edtChangeTo");
        // teh: Change All takes the first suggestion for both.
        seen << d->CurrentWord();
        EXPECT_EQ(changeTo->text(), "the");
        // Both teh are replaced in one step, so the dialog does not stop at the second one and
        // goes on to Blorp.
        button(d, "btnChangeAll")->click();
        // Blorp: Add, written to the user dictionary.
        seen << d->CurrentWord();
        button(d, "btnAdd")->click();
        // the the: a repeated word, which Change deletes.
        seen << d->CurrentWord() + (d->IsRepeated() ? "=" : "");
        // For a repeated word there is nothing to replace: Change removes the second "the"
        // together with one space, so that "the the end" becomes "the end".
        button(d, "btnChange")->click();
        // wrod, after wrapping: typed replacement.
        seen << d->CurrentWord();
        changeTo->setText("word");
        button(d, "btnChange")->click();
        return qv::DialogAnswer::fromDialog(d);
    });
    module->Action("rvActionSpellChecking1")->trigger();
    EXPECT_EQ(seen, (QStringList{"teh", "Blorp", "the=", "wrod"}));
    EXPECT_EQ(editors[0]->toPlainText(), "A word. the cat and the dog. Blorp the end.");
    // The only message box is the one at the end, shown once the pass is back at the caret
    // position it started from.
    EXPECT_EQ(dialogs.count(qv::DialogKind::MessageBox), 1);
    EXPECT_EQ(dialogs.lastMessageText(), "The spelling check is complete.");
    EXPECT_EQ(qv::test::readTextFile(dicts + "User.dic"), "Blorp\n");
    EXPECT_FALSE(ModalDialogActive);
}

TEST_F(SpellingTest, IgnoreIgnoreAllAndUndoLastInTheSpellingDialog) {
    start();
    ASSERT_TRUE(waitLoaded());
    openEditors();
    editors[0]->setPlainText("zork blorp zork blorp");
    editors[0]->moveCursor(QTextCursor::Start);
    qv::test::DialogRecorder dialogs;
    QStringList seen;
    dialogs.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TSpellingDialog*>(r.dialog);
        seen << d->CurrentWord();
        // Ignore passes over this one occurrence, so the dialog comes back to zork at the third
        // word. Ignore All covers the second blorp too, which therefore never appears in seen.
        button(d, "btnIgnore")->click(); // the first zork only
        seen << d->CurrentWord();
        button(d, "btnIgnoreAll")->click(); // every blorp
        seen << d->CurrentWord();
        button(d, "btnAdd")->click(); // zork into the user dictionary: nothing left but the message
        return qv::DialogAnswer::fromDialog(d);
    });
    module->Action("rvActionSpellChecking1")->trigger();
    EXPECT_EQ(seen, (QStringList{"zork", "blorp", "zork"}));
    // The two ways out differ: Ignore All is remembered by the engine and not written to User.dic,
    // while Add puts the word into that file.
    EXPECT_TRUE(engine().isIgnored("blorp"));
    EXPECT_EQ(qv::test::readTextFile(dicts + "User.dic"), "zork\n");

    // Undo Last takes back the last step: the added word leaves the user dictionary.
    editors[0]->setPlainText("qwzx and vbnm");
    editors[0]->moveCursor(QTextCursor::Start);
    seen.clear();
    dialogs.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TSpellingDialog*>(r.dialog);
        // Undo Last works on steps taken in this dialog, so it is off until the first one; the
        // words added in the previous dialog do not count.
        EXPECT_FALSE(button(d, "btnUndoLast")->isEnabled());
        seen << d->CurrentWord();
        button(d, "btnAdd")->click();
        seen << d->CurrentWord();
        // Undoing Add brings the dialog back to qwzx. The file comparison at the end shows that
        // the word has left User.dic again, while zork from before is still there.
        button(d, "btnUndoLast")->click();
        seen << d->CurrentWord();
        d->findChild<QLineEdit*>("edtChangeTo")->setText("quiz");
        button(d, "btnChange")->click();
        seen << d->CurrentWord();
        button(d, "btnUndoLast")->click(); // the change comes back out of the note
        seen << d->CurrentWord();
        // By now both steps have been taken back, so closing the dialog leaves the note with its
        // original text.
        button(d, "btnCancel")->click();
        return qv::DialogAnswer::fromDialog(d);
    });
    module->Action("rvActionSpellChecking1")->trigger();
    EXPECT_EQ(seen, (QStringList{"qwzx", "vbnm", "qwzx", "vbnm", "qwzx"}));
    EXPECT_EQ(editors[0]->toPlainText(), "qwzx and vbnm");
    EXPECT_EQ(qv::test::readTextFile(dicts + "User.dic"), "zork\n");
}

// The dictionaries' folder on a full disk: Add and a changed AutoCorrect list say which file and
// why, and the files keep their bytes.
TEST_F(SpellingTest, AFullDiskKeepsTheUserDictionaryAndTheListsAndSaysWhy) {
    // Read into memory first, because the small disk takes the place of this folder and the files
    // have to be written again onto it.
    QMap<QString, QByteArray> shipped;
    for (const char* name : {"en_US.dic", "en_US.aff"}) {
        QFile f(dicts + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        shipped.insert(QString::fromLatin1(name), f.readAll());
    }
    qv::test::SmallDisk disk(dicts, 4 * 1024 * 1024);
    // Skips the test where such a disk cannot be set up.
    QV_SKIP_WITHOUT(disk);
    shipped.insert("User.dic", "zork\n");
    for (auto it = shipped.cbegin(); it != shipped.cend(); ++it) {
        QFile f(disk.filePath(it.key()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(it.value()), it.value().size());
    }
    // The AutoCorrect lists as the user has them: nothing to write there.
    for (const char* list : {"User.lst", "User.la", "User.lc"})
        ASSERT_TRUE(qv::writeBlockList(disk.filePath(list), {}, QByteArray(list) == "User.lst"));
    // Filled only after the dictionaries and lists are in place, so that everything can still be
    // read and only new writes fail.
    ASSERT_TRUE(disk.fill());

    start();
    ASSERT_TRUE(waitLoaded());
    openEditors();
    editors[0]->setPlainText("blorp and more");
    editors[0]->moveCursor(QTextCursor::Start);
    qv::test::DialogRecorder dialogs;
    QStringList seen;
    dialogs.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TSpellingDialog*>(r.dialog);
        seen << d->CurrentWord();
        button(d, "btnAdd")->click();
        seen << d->CurrentWord(); // still there: it was not added
        button(d, "btnCancel")->click();
        return qv::DialogAnswer::fromDialog(d);
    });
    module->Action("rvActionSpellChecking1")->trigger();
    EXPECT_EQ(seen, (QStringList{"blorp", "blorp"}));
    // Cancel ends the check without the usual message of completion, so the failed Add accounts
    // for the only box.
    ASSERT_EQ(dialogs.count(qv::DialogKind::MessageBox), 1);
    EXPECT_EQ(dialogs.lastMessageText(),
              "The word could not be added to the user dictionary " + dicts + "User.dic:\r\nThe disk is full.");
    EXPECT_EQ(qv::test::readTextFile(dicts + "User.dic"), "zork\n");
    // The word is not kept in memory either; the engine and the file agree that it was not added.
    EXPECT_FALSE(engine().isCorrect("blorp"));

    // An AutoCorrect list that changed cannot be saved either: told once, its file as it was.
    const QString list = qv::test::readTextFile(dicts + "User.lst");
    module->FAutoCorrect.Add("adn", "and");
    // Only User.lst has changed, so the message names that list and not the two exception lists.
    SaveSpellDictionaries();
    ASSERT_EQ(dialogs.count(qv::DialogKind::MessageBox), 2);
    EXPECT_EQ(dialogs.lastMessageText(), "An AutoCorrect list could not be saved; its file is kept as it was:\r\n" +
                                             dicts + "User.lst (The disk is full.)");
    // The failed save must not have emptied or shortened the file it was meant to replace.
    EXPECT_EQ(qv::test::readTextFile(dicts + "User.lst"), list);
}

TEST_F(SpellingTest, TheSpellingCommandSaysWhenThereIsNothingToDo) {
    const struct {
        bool dictionary;
        const char* text;
        const char* message;
    } cases[] = {
        {true, "all good words here", "The spelling check is complete."},
        {false, "teh", "Dictionaries are not available"},
    };
    // The order matters: the second case deletes the English .dic, and the environment is shared
    // by both rounds, so the case that needs the dictionary has to come first.
    for (const auto& c : cases) {
        if (!c.dictionary)
            QFile::remove(en("dic"));
        start();
        ASSERT_TRUE(waitLoaded());
        openEditors();
        editors[0]->setPlainText(c.text);
        qv::test::DialogRecorder dialogs;
        module->Action("rvActionSpellChecking1")->trigger();
        // In both cases the dialog never opens; the answer is a message box alone.
        EXPECT_EQ(dialogs.count(qv::DialogKind::Dialog), 0);
        EXPECT_EQ(dialogs.lastMessageText(), c.message);
        // Ends the module so that the next round starts a new one, which reads the folder as it is
        // then.
        stop();
    }
}

TEST_F(SpellingTest, AddDictionaryNeedsBothFilesAndALanguageAndSavesOnceLoaded) {
    QFile::remove(en("dic")); // start with an empty list
    start();
    const QString aff = ru("aff"), dic = ru("dic");
    // Run with the flag both ways: the dialog sets it to true while open and must put back the
    // earlier value, not simply false.
    for (bool flagBefore : {false, true}) {
        ModalDialogActive = flagBefore;
        qv::test::DialogRecorder dialogs;
        dialogs.answerNext([&](const qv::DialogRequest& r) {
            auto* f = qobject_cast<TAddDictionaryFrm*>(r.dialog);
            EXPECT_NE(f, nullptr);
            EXPECT_TRUE(ModalDialogActive);
            QPushButton* ok = qv::test::control<QPushButton>(f, "okButton");
            QComboBox* language = qv::test::control<QComboBox>(f, "languageCombo");
            EXPECT_FALSE(ok->isEnabled());
            qv::test::control<QLineEdit>(f, "affixFileEdit")->setText(aff);
            EXPECT_FALSE(ok->isEnabled());
            // One character short, the path ends in "ru_RU.di", which is not a file, so OK stays
            // disabled although both fields are filled.
            qv::test::control<QLineEdit>(f, "dictionaryFileEdit")->setText(dic.chopped(1));
            EXPECT_FALSE(ok->isEnabled());
            qv::test::control<QLineEdit>(f, "dictionaryFileEdit")->setText(dic);
            // The combo box can be edited, so free text is possible; OK needs one of the listed
            // languages, which is chosen below by its number.
            language->setEditText("no such language");
            EXPECT_FALSE(ok->isEnabled());
            language->setCurrentIndex(language->findData(1049));
            EXPECT_TRUE(ok->isEnabled());
            ok->click();
            return qv::DialogAnswer::fromDialog(f);
        });
        RunAddDictionary(module->FSpellChecker, nullptr);
        EXPECT_EQ(ModalDialogActive, flagBefore) << "the flag is left as it was";
    }
    ModalDialogActive = false;
    // Added twice, listed twice; saved once Hunspell has loaded them.
    ASSERT_EQ(engine().dictionaryCount(), 2);
    // Both rounds chose the same pair of files, and the list takes it twice: duplicates are not
    // merged.
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(qv::test::waitFor([this] { return stored().size() == 2; }));
    EXPECT_EQ(stored()[1].dic, dic);
    EXPECT_EQ(stored()[1].language, 1049);

    // A pair Hunspell cannot load is reported and never saved.
    QFile bad(dicts + "bad.dic");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Both paths exist and a language is chosen, so the dialog accepts the pair; only Hunspell
    // finds that the word count is missing.
    bad.write("words without a count\n");
    bad.close();
    qv::test::DialogRecorder dialogs;
    dialogs.answerNext([&](const qv::DialogRequest& r) {
        auto* f = qobject_cast<TAddDictionaryFrm*>(r.dialog);
        qv::test::control<QLineEdit>(f, "affixFileEdit")->setText(aff);
        qv::test::control<QLineEdit>(f, "dictionaryFileEdit")->setText(dicts + "bad.dic");
        QComboBox* language = qv::test::control<QComboBox>(f, "languageCombo");
        language->setCurrentIndex(language->findData(1049));
        qv::test::control<QPushButton>(f, "okButton")->click();
        return qv::DialogAnswer::fromDialog(f);
    });
    RunAddDictionary(module->FSpellChecker, nullptr);
    // The dialog has long been closed when the load fails, so the message has to be waited for.
    ASSERT_TRUE(qv::test::waitFor([&] { return dialogs.count(qv::DialogKind::MessageBox) == 1; }));
    EXPECT_TRUE(dialogs.lastMessageText().contains("bad.dic"));
    SaveSpellDictionaries();
    EXPECT_EQ(stored().size(), 2);
    // Cancel adds nothing.
    dialogs.answerNext(QDialog::Rejected);
    RunAddDictionary(module->FSpellChecker, nullptr);
    // Still the two entries from before: the pair that could not be loaded has left the engine's
    // list as well, and Cancel added none.
    EXPECT_EQ(engine().dictionaryCount(), 2);
}

TEST_F(SpellingTest, TheOptionsDialogsApplyAndStoreWhatTheUserSet) {
    store({{en("dic"), en("aff"), 1033}, {ru("dic"), ru("aff"), 1049}});
    start();
    ASSERT_TRUE(waitLoaded());
    qv::test::DialogRecorder dialogs;
    dialogs.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TSpellingOptionsDialog*>(r.dialog);
        EXPECT_TRUE(qv::test::control<QCheckBox>(d, "cbIgnoreUpperCase")->isChecked());
        qv::test::control<QCheckBox>(d, "cbIgnoreUpperCase")->setChecked(false);
        qv::test::control<QCheckBox>(d, "cbIgnoreRepeatedWords")->setChecked(true);
        EXPECT_EQ(qv::test::control<QListWidget>(d, "lbDictionaries")->count(), 2);
        // The rows follow the order of the dictionaries, so the second row is the Russian one and
        // clearing its box disables engine entry 1.
        qv::test::control<QListWidget>(d, "lbDictionaries")->item(1)->setCheckState(Qt::Unchecked);
        qv::test::control<QPushButton>(d, "btnOK")->click();
        return qv::DialogAnswer::fromDialog(d);
    });
    RunSpellingOptionsDialog(module->FSpellChecker, nullptr);
    EXPECT_FALSE(engine().options().ignoreUpperCaseWords);
    // An unknown word in capitals, which passed as correct while words in capitals were ignored.
    EXPECT_FALSE(engine().isCorrect("ZZQX"));
    EXPECT_FALSE(engine().dictionary(1).enabled);
    // A Russian word is unknown once its dictionary is disabled, even though the dictionary is
    // still in the list.
    EXPECT_FALSE(engine().isCorrect(QString::fromUtf8("молоко")));
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly(kSpellCheck));
        EXPECT_EQ(reg.readInteger("IgnoreUpperCaseWords"), 0);
        EXPECT_EQ(reg.readInteger("IgnoreRepeatedWords"), 1);
        ASSERT_TRUE(reg.openKeyReadOnly(kDictionaries));
        EXPECT_EQ(reg.readInteger("Dictionary_1_Enabled"), 0);
    }

    dialogs.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TAutoCorrectOptionsDialog*>(r.dialog);
        // Disable Caps Lock belongs to the Caps Lock repair, and needs an X11 session.
        const bool x11 = qv::x11::keyboardLocksAvailable();
        // Without access to the keyboard locks the box is disabled and has a tooltip; with access
        // it is enabled and the tooltip is empty.
        EXPECT_EQ(qv::test::control<QCheckBox>(d, "cbDisableCapsLock")->isEnabled(), x11);
        EXPECT_EQ(qv::test::control<QCheckBox>(d, "cbDisableCapsLock")->toolTip().isEmpty(), x11);
        // setChecked() works on a disabled box too, so the stored result checked further down is
        // the same with and without X11.
        qv::test::control<QCheckBox>(d, "cbDisableCapsLock")->setChecked(true);
        qv::test::control<QCheckBox>(d, "cbCorrectCapsLock")->setChecked(false);
        // Turning off the Caps Lock repair disables this box but does not clear it: after the
        // repair is turned on again, OK still stores it as set.
        EXPECT_FALSE(qv::test::control<QCheckBox>(d, "cbDisableCapsLock")->isEnabled());
        qv::test::control<QCheckBox>(d, "cbCorrectCapsLock")->setChecked(true);
        qv::test::control<QCheckBox>(d, "cbCorrectSentenceCaps")->setChecked(false);
        qv::test::control<QLineEdit>(d, "edtReplace")->setText("adn");
        qv::test::control<QLineEdit>(d, "edtWith")->setText("and");
        qv::test::control<QPushButton>(d, "btnAdd")->click();
        // The exceptions dialog opens from within this one, so its answer is queued here, just
        // before the click that needs it.
        dialogs.answerNext([](const qv::DialogRequest& r) {
            auto* e = qobject_cast<TAutoCorrectExceptionsDialog*>(r.dialog);
            qv::test::control<QTabWidget>(e, "pcExceptions")->setCurrentIndex(1);
            qv::test::control<QLineEdit>(e, "edtInitialCaps")->setText("IDs");
            qv::test::control<QPushButton>(e, "btnInitialCapsAdd")->click();
            qv::test::control<QPushButton>(e, "btnOK")->click();
            return qv::DialogAnswer::fromDialog(e);
        });
        // Returns only when the exceptions dialog has been answered and closed, so the click on OK
        // below comes after its changes.
        qv::test::control<QPushButton>(d, "btnExceptions")->click();
        qv::test::control<QPushButton>(d, "btnOK")->click();
        return qv::DialogAnswer::fromDialog(d);
    });
    RunAutoCorrectOptionsDialog(module->FSpellChecker, nullptr);
    EXPECT_FALSE(module->FAutoCorrect.CorrectSentenceCaps);
    EXPECT_TRUE(module->FAutoCorrect.DisableCapsLock);
    EXPECT_EQ(module->FAutoCorrect.InitialCapsExceptions, QStringList{"IDs"});
    // OK has written the lists itself; no SaveSpellDictionaries() was called. Each file holds just
    // the one item entered in the dialogs.
    EXPECT_EQ(*qv::readBlockList(dicts + "User.lst"), (QList<qv::BlockListItem>{{"adn", "and"}}));
    EXPECT_EQ(*qv::readBlockList(dicts + "User.lc"), (QList<qv::BlockListItem>{{"IDs", ""}}));
    // Cancel changes nothing.
    dialogs.answerNext(QDialog::Rejected);
    RunAutoCorrectOptionsDialog(module->FSpellChecker, nullptr);
    // The one replacement from before, adn to and, is still the only one.
    EXPECT_EQ(module->FAutoCorrect.Count(), 1);
}
