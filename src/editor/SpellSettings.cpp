/*
 * Moves the spelling settings between their stores and the running checker, RvDxSpellChecker1. The
 * dictionary list and the option switches live in registry keys, while the AutoCorrect
 * replacements and exceptions live in files of the Dictionaries folder. Loading registers
 * dictionary pairs that the engine reads later, so saving writes just the confirmed pairs, and the
 * signals hooked up in ConnectSpellSettings bring about another save once a new pair has loaded.
 * The table g_lists remembers between load and save what each list file held and whether it was
 * unreadable, which decides if that file may be written. Registry errors are caught and logged in
 * the functions that work on the registry directly.
 */
#include "editor/SpellSettings.h"

#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Settings.h"
#include "editor/AutoCorrect.h"
#include "editor/SpellChecker.h"
#include "platform/core/ProgramFolder.h"
#include "platform/registry/Registry.h"
#include "platform/spell/BlockList.h"
#include "platform/ui/MessageBox.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <optional>

Q_LOGGING_CATEGORY(lcSpellSettings, "qv.spell")

namespace {

const QString kSpellCheckKey = qv::settings::pathOf(qv::settings::Path::SpellCheck);
const QString kDictionariesKey = qv::settings::pathOf(qv::settings::Path::Dictionaries);

using qv::settings::Type;

// Full path of a file in the Dictionaries folder under the program path. The shipped dictionaries,
// User.dic and the AutoCorrect lists are all found through it.
QString dictionaryFile(const char* name) {
    return qv::programPath(QStringLiteral("Dictionaries/") + QString::fromLatin1(name));
}

// The thirteen options of the SpellCheck key, in the order they are written.
struct OptionRow {
    qv::settings::Key key;
    // Exactly one of the two member pointers is set in a row and the other is null. Load and save
    // test autoCorrect first, and a row with neither would make them dereference a null member
    // pointer.
    bool TAutoCorrect::*autoCorrect;
    bool qv::SpellOptions::*spelling;
};
// Load and save both walk this table, so an option added here is read and written without further
// code.
const OptionRow kOptionRows[] = {
    {qv::settings::Key::AutoCorrectionActive, &TAutoCorrect::Active, nullptr},
    {qv::settings::Key::AutomaticallyUseSuggestions, &TAutoCorrect::AutomaticallyUseSuggestions, nullptr},
    {qv::settings::Key::CorrectCapsLock, &TAutoCorrect::CorrectCapsLock, nullptr},
    {qv::settings::Key::CorrectInitialCaps, &TAutoCorrect::CorrectInitialCaps, nullptr},
    {qv::settings::Key::CorrectSentenceCaps, &TAutoCorrect::CorrectSentenceCaps, nullptr},
    {qv::settings::Key::DisableCapsLock, &TAutoCorrect::DisableCapsLock, nullptr},
    {qv::settings::Key::ReplaceTextAsYouType, &TAutoCorrect::ReplaceAsYouType, nullptr},
    {qv::settings::Key::IgnoreEmails, nullptr, &qv::SpellOptions::ignoreEmails},
    {qv::settings::Key::IgnoreMixedCaseWords, nullptr, &qv::SpellOptions::ignoreMixedCaseWords},
    {qv::settings::Key::IgnoreRepeatedWords, nullptr, &qv::SpellOptions::ignoreRepeatedWords},
    {qv::settings::Key::IgnoreUpperCaseWords, nullptr, &qv::SpellOptions::ignoreUpperCaseWords},
    {qv::settings::Key::IgnoreUrls, nullptr, &qv::SpellOptions::ignoreUrls},
    {qv::settings::Key::IgnoreWordsWithNumbers, nullptr, &qv::SpellOptions::ignoreWordsWithNumbers},
};

// The three AutoCorrect lists and whether the file of each could not be read at the last load; such
// a file is never replaced behind the user's back.
struct ListFile {
    const char* file;
    // Handed to writeBlockList. It is true for the replacements, which pair a text with its
    // replacement, and false for the exception lists, which hold words alone.
    bool withNames;
    bool damaged = false;
    std::optional<QList<qv::BlockListItem>> held = std::nullopt; // what the file holds, when known
};
// The position carries meaning: 0 is the replacements, 1 the first-letter exceptions, 2 the
// initial-capitals exceptions. loadLists and saveLists choose by the address of the element, so a
// new order would put lists into the wrong files.
ListFile g_lists[] = {{"User.lst", true}, {"User.la", false}, {"User.lc", false}};

// Gives exception words the item form of the list files, with an empty name, so that all three
// lists can be compared and written by the same code. exceptionWords goes the other way.
QList<qv::BlockListItem> exceptionItems(const QStringList& words) {
    QList<qv::BlockListItem> items;
    for (const QString& w : words)
        items.append({w, QString()});
    return items;
}

QStringList exceptionWords(const QList<qv::BlockListItem>& items) {
    QStringList words;
    for (const qv::BlockListItem& i : items)
        words.append(i.abbreviated);
    return words;
}

// A value of the wrong type is as good as absent: its default holds and the load goes on.
QVariant readTyped(const qv::Registry& reg, const QString& name, qv::settings::Type type, const QVariant& def) {
    if (const QVariant stored = qv::settings::read(reg, name, type); stored.isValid())
        return stored;
    // An invalid result means either no value or one of the wrong type. This test tells them apart
    // for the log; the default is returned in both cases.
    if (reg.valueExists(name))
        qCWarning(lcSpellSettings) << "value of the wrong type, default used:" << reg.currentPath() << name;
    return def;
}
// Looks up the name and the type of a known key, so callers give just the default.
QVariant readTyped(const qv::Registry& reg, qv::settings::Key key, const QVariant& def) {
    return readTyped(reg, qv::settings::nameOf(key), qv::settings::row(key).type, def);
}

TAutoCorrect* autoCorrectOf(TSpellChecker* c) {
    return c ? c->AutoCorrect : nullptr;
}

void loadLists(TAutoCorrect& ac) {
    QStringList broken;
    for (ListFile& l : g_lists) {
        // The state is built afresh on each load, so a file repaired since the last one can be
        // written again.
        l.damaged = false;
        l.held.reset();
        const QString path = dictionaryFile(l.file);
        // An absent file is no error. The list in memory stays as it is, and held stays empty, so
        // the next save creates the file.
        if (!QFile::exists(path))
            continue;
        QString error;
        const auto items = qv::readBlockList(path, &error);
        if (!items) {
            l.damaged = true;
            qCWarning(lcSpellSettings) << "AutoCorrect list not read:" << path << error;
            broken << QStringLiteral("%1 (%2)").arg(path, error);
            // The list in memory is left alone and held stays empty; the damaged mark is what
            // keeps saveLists away from the file.
            continue;
        }
        l.held = *items;
        if (&l == &g_lists[0])
            ac.SetReplacements(*items);
        else if (&l == &g_lists[1])
            ac.FirstLetterExceptions = exceptionWords(*items);
        else
            ac.InitialCapsExceptions = exceptionWords(*items);
    }
    // Unreadable files are gathered first and shown in one message, rather than one box for each.
    if (!broken.isEmpty())
        qv::messageBox(GetLanguageText(QStringLiteral("Spelling"), QStringLiteral("Spelling message8"),
                                       QStringLiteral("An AutoCorrect list could not be read and is kept as it "
                                                      "is:#n#r%1"))
                           .arg(broken.join(QLatin1Char('\n'))),
                       MB_OK | MB_ICONWARNING);
}

// Writes the lists that changed; a list that cannot be written keeps its file as it was, and the
// user is told which and why.
void saveLists(const TAutoCorrect& ac) {
    QStringList failed;
    for (ListFile& l : g_lists) {
        if (l.damaged)
            continue;
        const QList<qv::BlockListItem> items = &l == &g_lists[0]   ? ac.Replacements()
                                               : &l == &g_lists[1] ? exceptionItems(ac.FirstLetterExceptions)
                                                                   : exceptionItems(ac.InitialCapsExceptions);
        // An empty held equals no list, not even an empty one, so a file whose content is unknown
        // gets written. A list that matches what its file holds is left untouched.
        if (l.held == items)
            continue;
        const QString path = dictionaryFile(l.file);
        QString error;
        // held follows only a successful write. After a failure it still differs from the list, so
        // the next save tries again.
        if (qv::writeBlockList(path, items, l.withNames, &error))
            l.held = items;
        else
            failed << QStringLiteral("%1 (%2)").arg(path, error);
    }
    if (!failed.isEmpty())
        qv::messageBox(GetLanguageText(QStringLiteral("Spelling"), QStringLiteral("Spelling message10"),
                                       QStringLiteral("An AutoCorrect list could not be saved; its file is kept as "
                                                      "it was:#n#r%1"))
                           .arg(failed.join(QLatin1Char('\n'))),
                       MB_OK | MB_ICONWARNING);
}

} // namespace

void ConnectSpellSettings(TSpellChecker* Checker) {
    if (!Checker)
        return;
    // wasNew leaves out pairs that need no new save. The checker is compared because
    // SaveSpellDictionaries works on RvDxSpellChecker1 alone. As context object, Checker also ends
    // both connections when it is destroyed.
    QObject::connect(&Checker->Engine(), &qv::SpellEngine::dictionaryLoaded, Checker, [Checker](int, bool wasNew) {
        if (wasNew && Checker == RvDxSpellChecker1)
            SaveSpellDictionaries();
    });
    QObject::connect(&Checker->Engine(), &qv::SpellEngine::dictionaryFailed, Checker,
                     [](const qv::DictionaryEntry& entry, const QString& reason) {
                         qv::messageBox(GetLanguageText(QStringLiteral("Spelling"), QStringLiteral("Spelling message7"),
                                                        QStringLiteral("The dictionary %1 could not be loaded and is "
                                                                       "not used:#n#r%2"))
                                            .arg(entry.dicPath, reason),
                                        MB_OK | MB_ICONWARNING);
                     });
}

// Fills the engine in a fixed order: the stored pairs, English if there were none, the user
// dictionary, Russian if it was requested, then the AutoCorrect lists. A shipped pair added on the
// way leads to a save afterwards.
void LoadSpellDictionaries() {
    TSpellChecker* checker = RvDxSpellChecker1;
    if (!checker)
        return;
    qv::SpellEngine& engine = checker->Engine();
    // Starts from an empty list, so a repeated load does not add the pairs twice.
    engine.clearDictionaries();
    bool russianRequested = false, russianLoaded = false, listChanged = false;
    try {
        qv::Registry reg;
        if (reg.keyExists(kDictionariesKey) && reg.openKeyReadOnly(kDictionariesKey)) {
            const int n = readTyped(reg, qv::settings::Key::DictionaryCount, 0).toInt();
            // A request that is used once: the presence of the value counts, not its content. It
            // is deleted through a second registry object because reg is open for reading only.
            if (reg.valueExists(qv::settings::nameOf(qv::settings::Key::AddDictionary))) {
                russianRequested = true;
                qv::Registry writer;
                if (writer.openKey(kDictionariesKey, true))
                    writer.deleteValue(qv::settings::nameOf(qv::settings::Key::AddDictionary));
            }
            for (int i = 0; i < n; ++i) {
                // Entries are numbered from zero: a count of 2 reads the values starting with
                // Dictionary_0_ and Dictionary_1_.
                const QString prefix = QStringLiteral("Dictionary_%1_").arg(i);
                qv::DictionaryEntry e;
                e.dicPath = readTyped(reg, prefix + QStringLiteral("Path"), Type::Text, QString()).toString();
                e.affPath = readTyped(reg, prefix + QStringLiteral("GrammarPath"), Type::Text, QString()).toString();
                e.type = readTyped(reg, prefix + QStringLiteral("Type"), Type::Int, 0).toInt();
                e.language = readTyped(reg, prefix + QStringLiteral("Language"), Type::Int, 0).toInt();
                e.enabled = readTyped(reg, prefix + QStringLiteral("Enabled"), Type::Bool, true).toBool();
                // An entry needs both paths, type 0 and both files on disk. One that fails is
                // passed over here, and its values stay stored until the next save rewrites the
                // key.
                if (e.dicPath.isEmpty() || e.affPath.isEmpty() || e.type != 0 || !QFileInfo::exists(e.dicPath) ||
                    !QFileInfo::exists(e.affPath)) {
                    qCInfo(lcSpellSettings) << "stored dictionary skipped:" << i << e.dicPath;
                    continue;
                }
                // Hunspell reads it when spelling first needs it; a damaged pair is reported now.
                if (engine.addDictionaryLater(e))
                    russianLoaded = russianLoaded || e.language == 1049;
            }
        }
    } catch (const qv::RegistryError& e) {
        // Pairs added before the error stay in the engine, and the fallbacks below still run.
        qCWarning(lcSpellSettings) << "dictionary list not read:" << e.what();
    }
    // Adds a shipped pair as enabled, provided both files exist. listChanged is set only if the
    // engine took it, so a refused pair causes no save.
    const auto addShipped = [&engine, &listChanged](const char* dic, const char* aff, int language) {
        const QString d = dictionaryFile(dic), a = dictionaryFile(aff);
        if (!QFileInfo::exists(d) || !QFileInfo::exists(a))
            return;
        if (engine.addDictionaryLater({d, a, 0, language, true}))
            listChanged = true;
    };
    // Covers a first start as well as a stored list whose entries were all skipped.
    if (engine.dictionaryCount() == 0)
        addShipped("en_US.dic", "en_US.aff", 1033);
    engine.setUserDictionary(dictionaryFile("User.dic"));
    if (russianRequested && !russianLoaded)
        addShipped("ru_RU.dic", "ru_RU.aff", 1049);
    if (TAutoCorrect* ac = autoCorrectOf(checker))
        loadLists(*ac);
    // From the event loop: the start's first wallpaper does not wait for the files to be written.
    if (listChanged)
        QTimer::singleShot(0, checker, [] { SaveSpellDictionaries(); });
}

// Rewrites the dictionary key from the engine's list and then saves the AutoCorrect lists that
// changed.
void SaveSpellDictionaries() {
    TSpellChecker* checker = RvDxSpellChecker1;
    if (!checker)
        return;
    const qv::SpellEngine& engine = checker->Engine();
    try {
        qv::RegistryBatch batch;
        qv::Registry reg;
        if (reg.openKey(kDictionariesKey, true)) {
            // The old values go first; otherwise a shorter list would leave numbered entries of
            // the longer one behind.
            for (const QString& name : reg.getValueNames())
                reg.deleteValue(name);
            // Numbers the entries written, apart from the engine's index, so that no gaps arise.
            // With three pairs of which the second is unconfirmed, the first and third become 0
            // and 1 and the count is 2.
            int k = 0;
            for (int i = 0; i < engine.dictionaryCount(); ++i) {
                // A pair added now counts once Hunspell has loaded it.
                if (!engine.isConfirmed(i))
                    continue;
                const qv::DictionaryEntry e = engine.dictionary(i);
                const QString prefix = QStringLiteral("Dictionary_%1_").arg(k++);
                qv::settings::write(reg, prefix + QStringLiteral("Path"), Type::Text, e.dicPath);
                qv::settings::write(reg, prefix + QStringLiteral("GrammarPath"), Type::Text, e.affPath);
                qv::settings::write(reg, prefix + QStringLiteral("Type"), Type::Int, 0);
                qv::settings::write(reg, prefix + QStringLiteral("Language"), Type::Int, e.language);
                qv::settings::write(reg, prefix + QStringLiteral("Enabled"), Type::Bool, e.enabled);
            }
            qv::settings::write(reg, qv::settings::Key::DictionaryCount, k);
        }
        batch.commit();
    } catch (const qv::RegistryError& e) {
        qCWarning(lcSpellSettings) << "dictionary list not saved:" << e.what();
    }
    // Outside the try block, so a registry error does not keep the list files from being saved.
    if (TAutoCorrect* ac = autoCorrectOf(checker))
        saveLists(*ac);
}

void LoadSpellCheckOptions() {
    TSpellChecker* checker = RvDxSpellChecker1;
    TAutoCorrect* ac = autoCorrectOf(checker);
    if (!checker || !ac)
        return;
    // A copy that is changed row by row and given to the engine in one call at the end. If reading
    // breaks off, the rows read so far still take effect.
    qv::SpellOptions options = checker->Engine().options();
    try {
        qv::Registry reg;
        if (reg.keyExists(kSpellCheckKey) && reg.openKeyReadOnly(kSpellCheckKey)) {
            // A missing one keeps the checker's current value.
            for (const OptionRow& r : kOptionRows) {
                const bool current = r.autoCorrect ? ac->*r.autoCorrect : options.*r.spelling;
                const bool v = readTyped(reg, r.key, current).toBool();
                if (r.autoCorrect)
                    ac->*r.autoCorrect = v;
                else
                    options.*r.spelling = v;
            }
        }
    } catch (const qv::RegistryError& e) {
        qCWarning(lcSpellSettings) << "spelling options not read:" << e.what();
    }
    checker->Engine().setOptions(options);
    // Sent even if the value is unchanged, so that listeners show the loaded state.
    emit checker->autoCorrectChanged(ac->Active);
}

void SaveSpellCheckOptions() {
    TSpellChecker* checker = RvDxSpellChecker1;
    TAutoCorrect* ac = autoCorrectOf(checker);
    // Both objects are needed, since the table's rows are split between the AutoCorrect object and
    // the engine's options.
    if (!checker || !ac)
        return;
    const qv::SpellOptions options = checker->Engine().options();
    try {
        qv::RegistryBatch batch;
        qv::Registry reg;
        if (reg.openKey(kSpellCheckKey, true))
            for (const OptionRow& r : kOptionRows)
                qv::settings::write(reg, r.key, r.autoCorrect ? ac->*r.autoCorrect : options.*r.spelling);
        batch.commit();
    } catch (const qv::RegistryError& e) {
        qCWarning(lcSpellSettings) << "spelling options not saved:" << e.what();
    }
}

void LoadAutoSpellCheck() {
    if (TSpellChecker* checker = RvDxSpellChecker1)
        checker->SetCheckAsYouType(LoadAutomaticSpellChecking());
}

// Stores the switch as the checker has it now, so the checker must be set before this call. Apply
// adds the effect on open editors and does not influence what is stored.
void SaveAutoSpellCheck(bool Apply) {
    TSpellChecker* checker = RvDxSpellChecker1;
    if (!checker)
        return;
    const bool on = checker->CheckAsYouType();
    if (Apply) {
        for (qv::RichTextEditor* e : checker->Editors()) {
            // Switching on starts live spelling just in the editor with the focus, while switching
            // off clears it in all of them.
            if (on && e->hasFocus())
                checker->StartLiveSpelling(e);
            else if (!on)
                checker->ClearLiveSpelling(e);
        }
    }
    try {
        SaveAutomaticSpellChecking(on);
    } catch (const qv::RegistryError& e) {
        qCWarning(lcSpellSettings) << "check-as-you-type not saved:" << e.what();
    }
}

void SpellListsEdited() {
    for (ListFile& l : g_lists) {
        if (!l.damaged)
            continue;
        const QString path = dictionaryFile(l.file);
        // The file keeps its name with an ending such as ".broken-" and fourteen digits of UTC
        // time, so that files set aside at different seconds do not collide.
        const QString aside = path + QStringLiteral(".broken-") +
                              QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        // The mark is lifted only if the rename worked. Otherwise saveLists goes on skipping the
        // file and its content stays in place.
        if (QFile::rename(path, aside))
            l.damaged = false;
        else
            qCWarning(lcSpellSettings) << "damaged AutoCorrect list not set aside:" << path;
    }
}
