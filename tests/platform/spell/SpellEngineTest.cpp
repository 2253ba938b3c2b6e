/*
 * Checks text against small Hunspell dictionaries written to a temporary folder, and once against
 * the shipped ones. Dictionaries load in the background, and their end is reported by signals from
 * the event loop, so tests either wait on a signal spy or call a query that waits itself. An entry
 * can be loading, loaded or deferred, and a pair that fails leaves the list. Words the user adds
 * go to a file and outlast the engine; ignored words last as long as the engine does.
 */
#include "platform/spell/HunspellDictionary.h"
#include "platform/spell/Languages.h"
#include "platform/spell/SpellEngine.h"

#include "SpellTestFiles.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qv::DictionaryEntry;
using qv::Misspelling;
using qv::SpellEngine;

namespace {

// Turns the marks back into the words they cover, in text order, with "=" before a word marked as
// a repetition, so that expectations can be written as plain word lists.
QStringList marked(SpellEngine& e, const QString& text) {
    QStringList out;
    for (const Misspelling& m : e.check(text))
        out << (m.repeated ? QStringLiteral("=") : QString()) + text.mid(m.start, m.length);
    return out;
}

class SpellEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.filePath(QStringLiteral("tiny"));
        ASSERT_TRUE(writeTinyDictionary(base));
    }
    // Adds the pair and lets it load.
    void loadTiny(SpellEngine& e, int language = 1033) {
        // The spy has to exist before the pair is added, or it could miss the signal. wait() runs
        // the event loop that delivers it.
        QSignalSpy loaded(&e, &SpellEngine::dictionaryLoaded);
        e.addDictionary({base + ".dic", base + ".aff", 0, language, true});
        ASSERT_TRUE(loaded.wait(qv::test::kStateWaitMs));
    }
    // Removes the folder and the files in it when the fixture goes. base has no suffix; the tests
    // append .dic and .aff.
    QTemporaryDir dir;
    QString base;
};

} // namespace

TEST_F(SpellEngineTest, WordsSplitAtPunctuationButKeepInnerApostrophes) {
    // An apostrophe counts as part of a word only between letters, in the straight and the curly
    // form alike; quotes around a word fall away. The escaped bytes in the last case are one
    // character, U+FFFC, which is no part of a word.
    const struct {
        const char* text;
        QStringList words;
    } cases[] = {
        {"the quick, brown-fox.", {"the", "quick", "brown", "fox"}},
        {"don't 'quoted' it’s", {"don't", "quoted", "it’s"}},
        {"  a1b2 x ", {"a1b2", "x"}},
        {"", {}},
        {"\xef\xbf\xbcword", {"word"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QStringList got;
        for (const SpellEngine::Word& w : SpellEngine::words(text))
            got << text.mid(w.start, w.length);
        EXPECT_EQ(got, c.words) << c.text;
    }
}

TEST_F(SpellEngineTest, LoadsOnAThreadOfItsOwnAndMarksUnknownWords) {
    SpellEngine e;
    e.addDictionary({base + ".dic", base + ".aff", 0, 1033, true});
    // Nothing waits: the list holds the entry at once, still loading, and no word is marked yet.
    ASSERT_EQ(e.dictionaryCount(), 1);
    EXPECT_EQ(e.dictionaryState(0), SpellEngine::State::Loading);
    EXPECT_FALSE(e.isConfirmed(0));
    EXPECT_TRUE(marked(e, "teh cat").isEmpty());
    // The spies can still be attached here: the result arrives through the event loop, which has
    // not run since the pair was added.
    QSignalSpy changed(&e, &SpellEngine::changed);
    QSignalSpy loaded(&e, &SpellEngine::dictionaryLoaded);
    ASSERT_TRUE(loaded.wait(qv::test::kStateWaitMs));
    EXPECT_EQ(e.dictionaryState(0), SpellEngine::State::Loaded);
    EXPECT_TRUE(e.isConfirmed(0));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(marked(e, "teh cats quikc fox"), (QStringList{"teh", "quikc"}));
    EXPECT_TRUE(e.suggestions("quikc").contains("quick"));
    // A disabled dictionary checks nothing; with none usable every word passes.
    e.setDictionaryEnabled(0, false);
    EXPECT_FALSE(e.hasUsableDictionary());
    EXPECT_TRUE(marked(e, "teh").isEmpty());
}

TEST_F(SpellEngineTest, OptionsDecideWhatIsLookedAt) {
    SpellEngine e;
    loadTiny(e);
    // A case names only the options it changes; the rest keep their defaults. The tiny dictionary
    // lacks "see" and "and", so their marks show that the text around an address is still checked.
    // With numbers looked at, "abc1" is marked but the bare "2024" is not. The comma in "the, the"
    // breaks the repetition, and in the longer row "The" follows "fox", so it is none either.
    const struct {
        const char* text;
        qv::SpellOptions options;
        QStringList expected;
    } cases[] = {
        {"XYZZY abc1 iPhone", {}, {}},
        {"XYZZY", {.ignoreUpperCaseWords = false}, {"XYZZY"}},
        {"abc1 2024", {.ignoreWordsWithNumbers = false}, {"abc1"}},
        {"iPhone", {.ignoreMixedCaseWords = false}, {"iPhone"}},
        {"see http://www.zzqx.org/path and www.qqz.com", {}, {"see", "and"}},
        {"see http://www.zzqx.org", {.ignoreUrls = false}, {"see", "http", "www", "zzqx", "org"}},
        {"Www.zzqx.org MAILTO:zzqx", {}, {}},
        {"mail bob@zzqx.org", {}, {"mail"}},
        {"mail bob@zzqx.org", {.ignoreEmails = false}, {"mail", "bob", "zzqx", "org"}},
        {"the the fox The fox fox", {}, {"=the", "=fox"}},
        {"the the fox", {.ignoreRepeatedWords = true}, {}},
        {"the, the", {}, {}},
    };
    for (const auto& c : cases) {
        e.setOptions(c.options);
        EXPECT_EQ(marked(e, QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST_F(SpellEngineTest, IgnoreAllAndAddedWordsPass) {
    SpellEngine e;
    const QString user = dir.filePath(QStringLiteral("User.dic"));
    e.setUserDictionary(user);
    EXPECT_FALSE(e.hasUserDictionary()); // no file yet
    loadTiny(e);
    EXPECT_EQ(marked(e, "zork blorp"), (QStringList{"zork", "blorp"}));
    // Ignoring holds for the exact spelling, so "Zork" is still marked. An added word is more
    // generous: "blorp" lets "Blorp" pass as well.
    e.ignoreAll("zork");
    EXPECT_EQ(marked(e, "zork blorp Zork"), (QStringList{"blorp", "Zork"}));
    ASSERT_TRUE(e.addWord("blorp"));
    // Written at once, one word a line.
    EXPECT_EQ(qv::test::readTextFile(user), QStringLiteral("blorp\n"));
    EXPECT_TRUE(e.hasUserDictionary());
    EXPECT_EQ(marked(e, "blorp. Blorp"), QStringList());

    // A new engine (the next run) reads it back; the ignored word is gone with the session.
    SpellEngine next;
    next.setUserDictionary(user);
    loadTiny(next);
    EXPECT_EQ(next.userWords(), QStringList{"blorp"});
    EXPECT_EQ(marked(next, "zork blorp"), QStringList{"zork"});
    ASSERT_TRUE(next.addWord("zork"));
    // The new word joins the one read from the file instead of replacing it.
    EXPECT_EQ(qv::test::readTextFile(user), QStringLiteral("blorp\nzork\n"));
}

TEST_F(SpellEngineTest, AWordThatCannotBeWrittenIsNotAdded) {
    SpellEngine e;
    // The folders do not exist, so the write fails. The word must then stay marked, or it would
    // pass now and be marked again in the next run.
    e.setUserDictionary(dir.filePath(QStringLiteral("no/such/folder/User.dic")));
    loadTiny(e);
    QString error;
    EXPECT_FALSE(e.addWord("blorp", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(marked(e, "blorp"), QStringList{"blorp"});
}

TEST_F(SpellEngineTest, MissingOrDamagedPairsLeaveTheListWithAReason) {
    QFile bin(dir.filePath("bin.aff"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    // The explicit size of 8 keeps the zero bytes, at which a plain string would end. The literal
    // is split because the E after \x7f would otherwise be read as another hex digit.
    bin.write(QByteArray("\x7f"
                         "ELF\0\0\0\1",
                         8));
    bin.close();
    // A Hunspell .dic file starts with its word count; this one starts with a word.
    QFile nocount(dir.filePath("nocount.dic"));
    ASSERT_TRUE(nocount.open(QIODevice::WriteOnly));
    nocount.write("the\nfox\n");
    nocount.close();
    const struct {
        QString aff, dic;
    } cases[] = {
        {base + ".aff", dir.filePath("missing.dic")},
        {dir.filePath("missing.aff"), base + ".dic"},
        {dir.filePath("bin.aff"), base + ".dic"},
        {base + ".aff", dir.filePath("nocount.dic")},
    };
    SpellEngine e;
    QSignalSpy failed(&e, &SpellEngine::dictionaryFailed);
    QSignalSpy loaded(&e, &SpellEngine::dictionaryLoaded);
    for (const auto& c : cases)
        e.addDictionary({c.dic, c.aff, 0, 1033, true});
    e.addDictionary({base + ".dic", base + ".aff", 0, 1033, true}); // the good one last
    // The loads may end in any order, so this waits for both counts instead of for one signal.
    ASSERT_TRUE(qv::test::waitFor([&] { return failed.count() == 4 && loaded.count() == 1; }));
    // The failed entries are gone, which moves the good pair, added last, to index 0.
    ASSERT_EQ(e.dictionaryCount(), 1);
    EXPECT_EQ(e.dictionary(0).dicPath, base + ".dic");
    for (const QList<QVariant>& args : failed)
        EXPECT_FALSE(args.at(1).toString().isEmpty());
    EXPECT_EQ(marked(e, "teh fox"), QStringList{"teh"});
}

TEST_F(SpellEngineTest, ClearingWhileLoadingDropsTheResult) {
    SpellEngine e;
    e.addDictionary({base + ".dic", base + ".aff", 0, 1033, true});
    e.clearDictionaries();
    // A later load that must finish after the dropped one.
    e.addDictionary({base + ".dic", base + ".aff", 0, 1049, true});
    QSignalSpy loaded(&e, &SpellEngine::dictionaryLoaded);
    ASSERT_TRUE(qv::test::waitFor([&] { return !e.isLoading(); }));
    ASSERT_EQ(e.dictionaryCount(), 1);
    EXPECT_EQ(e.dictionary(0).language, 1049);
}

TEST_F(SpellEngineTest, APairPutOffIsReadWhenFirstNeeded) {
    SpellEngine e;
    QSignalSpy loaded(&e, &SpellEngine::dictionaryLoaded);
    ASSERT_TRUE(e.addDictionaryLater({base + ".dic", base + ".aff", 0, 1033, true}));
    ASSERT_EQ(e.dictionaryCount(), 1);
    EXPECT_EQ(e.dictionaryState(0), SpellEngine::State::Deferred);
    EXPECT_TRUE(e.isConfirmed(0)) << "listed and saved like a loaded one";
    EXPECT_FALSE(e.isLoading());
    // Live marks do not wait: they start the load and are redone when it arrives.
    QSignalSpy changed(&e, &SpellEngine::changed);
    EXPECT_TRUE(e.checkLoaded("teh cat").isEmpty());
    EXPECT_EQ(e.dictionaryState(0), SpellEngine::State::Loading);
    ASSERT_TRUE(changed.wait(qv::test::kStateWaitMs));
    // The mark covers three characters from position 0, "teh", and is not a repetition.
    EXPECT_EQ(e.checkLoaded("teh cat"), (QList<Misspelling>{{0, 3, false}}));
    ASSERT_EQ(loaded.count(), 1);
    // The signal's second argument tells whether the entry is newly confirmed; loadTiny's kind of
    // entry is confirmed by its load, a deferred one already when added.
    EXPECT_FALSE(loaded[0][1].toBool()) << "not new: it was confirmed when added";
}

TEST_F(SpellEngineTest, EveryOtherQueryWaitsForAPairPutOff) {
    const struct {
        const char* query;
        bool startedBefore; // loadDictionaries() ran first: the query waits for a running load
    } cases[] = {
        {"check", false},    {"check", true},        {"isCorrect", false},
        {"isCorrect", true}, {"suggestions", false}, {"hasUsableDictionary", true},
    };
    for (const auto& c : cases) {
        SpellEngine e;
        QSignalSpy loaded(&e, &SpellEngine::dictionaryLoaded);
        ASSERT_TRUE(e.addDictionaryLater({base + ".dic", base + ".aff", 0, 1033, true}));
        if (c.startedBefore)
            e.loadDictionaries();
        const QString q = QString::fromLatin1(c.query);
        if (q == "check")
            EXPECT_EQ(marked(e, "teh cat"), QStringList{"teh"}) << c.query;
        else if (q == "isCorrect")
            EXPECT_FALSE(e.isCorrect("teh")) << c.query;
        else if (q == "suggestions")
            EXPECT_TRUE(e.suggestions("quikc").contains("quick")) << c.query;
        else
            EXPECT_TRUE(e.hasUsableDictionary()) << c.query;
        // The test has not run the event loop itself since the query, so the query must have
        // waited for the load and taken over its result.
        EXPECT_EQ(e.dictionaryState(0), SpellEngine::State::Loaded) << c.query;
        EXPECT_EQ(loaded.count(), 1) << c.query;
        // The load's own end, which comes later, does not load it twice: a second pair's end comes
        // after it.
        ASSERT_TRUE(e.addDictionaryLater({base + ".dic", base + ".aff", 0, 1049, true}));
        e.loadDictionaries();
        // Waiting for at least two lets a surplus signal end the wait too; the exact count below
        // then reports it.
        ASSERT_TRUE(qv::test::waitFor([&] { return loaded.count() >= 2; })) << c.query;
        EXPECT_EQ(loaded.count(), 2) << c.query;
        EXPECT_EQ(e.dictionaryCount(), 2) << c.query;
    }
}

TEST_F(SpellEngineTest, AnUnloadedDictionaryIsReadAgainWithTheSessionsWordsKept) {
    SpellEngine e;
    e.setUserDictionary(dir.filePath(QStringLiteral("User.dic")));
    loadTiny(e); // loaded at once, not put off
    ASSERT_TRUE(e.addWord("blorp"));
    e.ignoreAll("zork");
    // Lets go of the dictionary but keeps its entry, which turns into a deferred one. The added
    // and the ignored word do not belong to the dictionary and must survive.
    e.unloadDictionaries();
    EXPECT_EQ(e.dictionaryState(0), SpellEngine::State::Deferred);
    EXPECT_TRUE(e.isConfirmed(0));
    EXPECT_FALSE(e.isLoading());
    // Checking waits for it again.
    EXPECT_EQ(marked(e, "teh blorp zork Blorp cats"), QStringList{"teh"});
    EXPECT_EQ(e.dictionaryState(0), SpellEngine::State::Loaded);
    EXPECT_TRUE(e.suggestions("quikc").contains("quick"));

    // Let go and read again before the waited-for load's own end has come round: that late end
    // leaves the new load alone.
    e.unloadDictionaries();
    // Attached after the unload, so these spies see what the second load brings, including a
    // failure wrongly caused by the first one's late end.
    QSignalSpy failed(&e, &SpellEngine::dictionaryFailed);
    QSignalSpy loaded(&e, &SpellEngine::dictionaryLoaded);
    e.loadDictionaries();
    ASSERT_TRUE(loaded.wait(qv::test::kStateWaitMs));
    EXPECT_EQ(failed.count(), 0);
    ASSERT_EQ(e.dictionaryCount(), 1);
    EXPECT_EQ(e.dictionaryState(0), SpellEngine::State::Loaded);
    EXPECT_EQ(marked(e, "teh"), QStringList{"teh"});
}

TEST_F(SpellEngineTest, ADamagedPairPutOffIsRefusedAtOnceAndReportedLater) {
    QFile nocount(dir.filePath("nocount.dic"));
    ASSERT_TRUE(nocount.open(QIODevice::WriteOnly));
    nocount.write("the\nfox\n");
    nocount.close();
    const QString dics[] = {dir.filePath("nocount.dic"), dir.filePath("missing.dic")};
    // A fresh engine for each file, so the failure counted is that file's own.
    for (const QString& dic : dics) {
        SpellEngine e;
        QSignalSpy failed(&e, &SpellEngine::dictionaryFailed);
        EXPECT_FALSE(e.addDictionaryLater({dic, base + ".aff", 0, 1033, true})) << dic.toStdString();
        EXPECT_EQ(e.dictionaryCount(), 0);
        // Reported from the event loop, as a failed load is, not inside the call.
        EXPECT_EQ(failed.count(), 0);
        ASSERT_TRUE(failed.wait(qv::test::kStateWaitMs));
        // The signal carries the refused entry itself, which a receiver needs because the list no
        // longer offers it.
        EXPECT_EQ(failed[0][0].value<DictionaryEntry>().dicPath, dic);
        EXPECT_FALSE(failed[0][1].toString().isEmpty());
    }
}

TEST_F(SpellEngineTest, DictionariesInOtherEncodingsCheckUnicodeWords) {
    const QString latin = dir.filePath(QStringLiteral("latin"));
    // In ISO 8859-1 the byte e9 is é and ef is ï. Neither is valid UTF-8 where it stands, so the
    // words are found only if text is converted to the dictionary's own encoding.
    ASSERT_TRUE(writeTinyDictionary(latin, QByteArray("caf\xe9\nna\xefve\n"), "ISO8859-1"));
    // load() takes the .aff path first, the reverse of the order in a dictionary entry.
    auto d = qv::HunspellDictionary::load(latin + ".aff", latin + ".dic");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->spell(QString::fromUtf8("café")));
    EXPECT_FALSE(d->spell(QStringLiteral("cafe")));
    // The suggestion has to come back converted as well, as "café" and not as the raw byte.
    EXPECT_TRUE(d->suggest(QStringLiteral("cafe")).contains(QString::fromUtf8("café")));
}

TEST_F(SpellEngineTest, ShippedDictionariesCheckTheirLanguages) {
    const QString enAff = stagedDictionary("en_US.aff"), enDic = stagedDictionary("en_US.dic");
    const QString ruAff = stagedDictionary("ru_RU.aff"), ruDic = stagedDictionary("ru_RU.dic");
    ASSERT_TRUE(QFile::exists(enDic) && QFile::exists(ruDic));
    SpellEngine e;
    QSignalSpy loaded(&e, &SpellEngine::dictionaryLoaded);
    e.addDictionary({enDic, enAff, 0, 1033, true});
    e.addDictionary({ruDic, ruAff, 0, 1049, true});
    ASSERT_TRUE(qv::test::waitFor([&] { return loaded.count() == 2; }, qv::test::kStateWaitMs));
    // A word passes when one of the dictionaries knows it: "the" is found in the English one and
    // "молоко" in the Russian one, while the two misspelled words are in neither.
    EXPECT_EQ(marked(e, QString::fromUtf8("teh the молоко малако")), (QStringList{"teh", QString::fromUtf8("малако")}));
}

TEST(SpellLanguages, IdentifiersMapToLocales) {
    EXPECT_EQ(qv::languageIdOf(QLocale(QStringLiteral("en_US"))), 1033);
    EXPECT_EQ(qv::languageIdOf(QLocale(QStringLiteral("ru_RU"))), 1049);
    EXPECT_EQ(qv::languageIdOf(QLocale(QStringLiteral("de_LU"))), 1031); // the language's main one
    EXPECT_EQ(qv::languageDisplayName(1049), QStringLiteral("Russian (Russia)"));
    // An unknown identifier gives an empty name, not a substitute.
    EXPECT_TRUE(qv::languageDisplayName(12345).isEmpty());
    const QList<qv::LanguageId> all = qv::spellLanguages();
    EXPECT_GT(all.size(), 50);
}
