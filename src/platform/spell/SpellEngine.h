#pragma once

#include "platform/spell/WordCache.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QThread;

namespace qv {

class HunspellDictionary;

// A Hunspell dictionary of the list: its two files, its kind (0, Hunspell, is the only one) and the
// Windows language identifier of what it checks (1033 English, 1049 Russian, ...).
struct DictionaryEntry {
    QString dicPath;
    QString affPath;
    int type = 0;
    int language = 0;
    bool enabled = true;
};

// What spelling leaves alone.
struct SpellOptions {
    bool ignoreEmails = true;
    bool ignoreMixedCaseWords = true;
    bool ignoreRepeatedWords = false;
    bool ignoreUpperCaseWords = true;
    bool ignoreUrls = true;
    bool ignoreWordsWithNumbers = true;
    bool operator==(const SpellOptions&) const = default;
};

// A word of a paragraph that spelling reports: not in any dictionary, or the second of a word written
// twice in a row.
struct Misspelling {
    int start = 0;
    int length = 0;
    bool repeated = false;
    bool operator==(const Misspelling&) const = default;
};

// The spell checker: an ordered list of Hunspell dictionaries, each loaded on a thread of its own so
// that nobody waits for them; a user dictionary written at once when a word is added; words ignored
// for the session; and the options. Checks run on the thread that owns the engine. A word counts as
// right when any enabled, loaded dictionary knows it; with none loaded every word does.
//
// A dictionary may also be put off until it is needed (a loaded one holds megabytes): the checks and
// suggestions then wait for it, except checkLoaded(), which starts it and answers with what is there.
class SpellEngine : public QObject {
    Q_OBJECT
public:
    // Deferred: put off until first needed, nothing read yet.
    enum class State { Loading, Loaded, Deferred };

    explicit SpellEngine(QObject* parent = nullptr);
    ~SpellEngine() override;

    // ---- Dictionaries ------------------------------------------------------------------------------
    void clearDictionaries();
    // Appends the entry and starts loading it. A confirmed entry counts as good while it loads (it was
    // loaded before); an unconfirmed one only once Hunspell has loaded it. A pair that fails to load
    // leaves the list and dictionaryFailed says why.
    void addDictionary(const DictionaryEntry& entry, bool confirmed = false);
    // Appends the entry, confirmed, without loading it: loadDictionaries() or the first check that
    // needs it does. Only the cheap part of the load's checks runs now; a pair that fails them is not
    // appended, dictionaryFailed says why (from the event loop) and false is returned.
    bool addDictionaryLater(const DictionaryEntry& entry);
    // Starts loading the deferred dictionaries on their threads; nobody waits.
    void loadDictionaries();
    // Lets Hunspell's copy of every loaded dictionary go: they are deferred again, read anew when next
    // needed. The list, the user dictionary, ignored words and options stay.
    void unloadDictionaries();
    int dictionaryCount() const { return int(m_dicts.size()); }
    DictionaryEntry dictionary(int index) const { return m_dicts.at(index).entry; }
    State dictionaryState(int index) const { return m_dicts.at(index).state; }
    bool isConfirmed(int index) const { return m_dicts.at(index).confirmed; }
    void setDictionaryEnabled(int index, bool enabled);
    bool isLoading() const;
    // Whether any enabled dictionary is loaded: without one, spelling has nothing to check with.
    bool hasUsableDictionary();

    // ---- The user dictionary -----------------------------------------------------------------------
    // Its file; read now when it exists (words one a line). Without a file there is no user
    // dictionary until the first added word creates it.
    void setUserDictionary(const QString& path);
    QString userDictionaryPath() const { return m_userPath; }
    bool hasUserDictionary() const { return m_userLoaded; }
    QStringList userWords() const { return m_userList; }
    // Adds the word and writes the file at once; false (with the reason) when the file cannot be
    // written, and then the word is not added.
    bool addWord(const QString& word, QString* error = nullptr);
    // Takes an added word out again (the file is written at once); false when it cannot be written.
    bool removeWord(const QString& word, QString* error = nullptr);

    // ---- Session state and options -----------------------------------------------------------------
    void ignoreAll(const QString& word);
    void unignore(const QString& word);
    bool isIgnored(const QString& word) const { return m_ignored.contains(word); }
    SpellOptions options() const { return m_options; }
    void setOptions(const SpellOptions& options);

    // ---- Checking ----------------------------------------------------------------------------------
    // One word, with the options that look at the word alone (capitals, digits).
    bool isCorrect(const QString& word);
    // The reported words of a paragraph, in order.
    QList<Misspelling> check(const QString& paragraph);
    // The same without waiting for deferred dictionaries: they start loading, and changed() follows
    // when they arrive. For marks that are redone on changed().
    QList<Misspelling> checkLoaded(const QString& paragraph);
    // The enabled, loaded dictionaries' suggestions, without repeats, at most max.
    QStringList suggestions(const QString& word, int max = 10);

    // Word boundaries as spelling sees them: letters, digits and marks, with apostrophes inside.
    struct Word {
        int start;
        int length;
    };
    static QList<Word> words(const QString& text);

signals:
    // wasNew: the entry was not confirmed before (a first load of a pair added now).
    void dictionaryLoaded(int index, bool wasNew);
    void dictionaryFailed(const qv::DictionaryEntry& entry, const QString& reason);
    // Something changed that may change what is marked: a dictionary came or went, a word was added
    // or ignored, the options changed.
    void changed();

private:
    struct LoadResult;
    struct Slot {
        quint64 id = 0;
        DictionaryEntry entry;
        State state = State::Loading;
        bool confirmed = false;
        // Added with addDictionaryLater(): the checks wait for it.
        bool awaited = false;
        std::shared_ptr<HunspellDictionary> dict;
        QThread* thread = nullptr;
        std::shared_ptr<LoadResult> result;
    };
    void startLoad(Slot& slot);
    void finishLoad(quint64 id, const std::shared_ptr<LoadResult>& result);
    void awaitDictionaries();
    bool isCorrectLoaded(QStringView word);
    bool isCorrectUncached(QStringView word);
    QList<Misspelling> checkWith(const QString& paragraph);
    bool knownWord(const QString& word);
    bool writeUserWords(const QStringList& words, QString* error);
    void invalidate();

    QList<Slot> m_dicts;
    quint64 m_nextId = 0;
    QList<QThread*> m_threads;
    QString m_userPath;
    bool m_userLoaded = false;
    QStringList m_userList;
    QSet<QString> m_userWords;
    QSet<QString> m_ignored;
    SpellOptions m_options;
    WordCache m_cache;
};

} // namespace qv

Q_DECLARE_METATYPE(qv::DictionaryEntry)
