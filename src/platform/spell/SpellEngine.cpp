/*
 * Splits paragraphs into words, judges each one and reports the wrong or repeated ones. A word
 * goes from checkWith() to the cache, then past the ignored words and the options, and last to the
 * user words and the dictionaries. Dictionary slots move between Deferred, Loading and Loaded; a
 * worker thread only fills a LoadResult, and finishLoad() puts it into the slot on the engine's
 * own thread. Changes that can alter an answer must end in invalidate(), or the cache would go on
 * giving old ones.
 */
#include "platform/spell/SpellEngine.h"

#include "platform/core/AtomicFile.h"
#include "platform/spell/HunspellDictionary.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcSpell, "qv.spell")

namespace qv {

namespace {

// A surrogate is neither letter, number nor mark when looked at alone, so characters beyond the
// 16-bit range end a word.
bool isWordChar(QChar c) {
    // Marks all lie above ASCII: plain text needs no lookup in Unicode's tables.
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    return c.isLetterOrNumber() || c.isMark();
}

// The typewriter and the typographic apostrophe (U+2019) count alike, so "don't" stays one word in
// both spellings.
bool isApostrophe(QChar c) {
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

bool hasDigit(const QString& w) {
    for (QChar c : w)
        if (c.isDigit())
            return true;
    return false;
}

// True for an empty view as well; the callers here pass words of at least one character.
bool allDigits(QStringView w) {
    for (QChar c : w)
        if (!c.isDigit())
            return false;
    return true;
}

// Needs one upper-case letter but lets characters without case pass: "MP3" is all upper, "123" is
// not, nor is a word in a script that has no case.
bool allUpper(const QString& w) {
    bool letter = false;
    for (QChar c : w) {
        if (c.isLower())
            return false;
        letter = letter || c.isUpper();
    }
    return letter;
}

// An upper-case letter after the first and a lower-case one anywhere: "iPhone", "McLean".
bool mixedCase(const QString& w) {
    bool upperLater = false, lower = false;
    for (qsizetype i = 0; i < w.size(); ++i) {
        if (w[i].isLower())
            lower = true;
        else if (i > 0 && w[i].isUpper())
            upperLater = true;
    }
    return upperLater && lower;
}

bool looksLikeUrl(QStringView token) {
    // "://" may stand anywhere in the token, so an address after an opening bracket still counts;
    // the other two forms must begin it.
    return token.contains(QLatin1String("://")) || token.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ||
           token.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

bool looksLikeEmail(QStringView token) {
    const qsizetype at = token.indexOf(QLatin1Char('@'));
    return at > 0 && token.indexOf(QLatin1Char('.'), at + 2) > at + 1;
}

// The same test as QStringView::compare(Qt::CaseInsensitive) == 0. Most neighbours differ in their
// first character, which for two ASCII ones settles it without folding.
bool sameIgnoringCase(QStringView a, QStringView b) {
    // The shortcut holds only when both characters are ASCII: the Kelvin sign U+212A folds to 'k',
    // so a mixed pair must go to the full comparison. front() needs the views to be non-empty.
    if (!a.isEmpty() && !b.isEmpty()) {
        const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
        const char16_t x = a.front().unicode(), y = b.front().unicode();
        if (x < 0x80 && y < 0x80 && lower(x) != lower(y))
            return false;
    }
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Written by the loading thread and read by the engine only after that thread has finished, which
// is why it carries no lock.
struct SpellEngine::LoadResult {
    std::shared_ptr<HunspellDictionary> dict;
    QString error;
};

SpellEngine::SpellEngine(QObject* parent) : QObject(parent) {
    // Lets the entry travel as a signal argument through queued connections.
    qRegisterMetaType<qv::DictionaryEntry>();
}

SpellEngine::~SpellEngine() {
    // A load in progress finishes on its own thread; its result is dropped.
    for (QThread* t : std::as_const(m_threads)) {
        // Destroying a QThread that still runs is fatal, so each one is waited for, and the
        // destructor can block for as long as a load takes. The handler is disconnected first
        // because it would delete the thread too.
        t->disconnect(this);
        t->wait();
        delete t;
    }
}

// Loads in progress are not stopped. Their threads stay in m_threads, and finishLoad() drops their
// results because no slot has their id any more.
void SpellEngine::clearDictionaries() {
    m_dicts.clear();
    invalidate();
}

void SpellEngine::addDictionary(const DictionaryEntry& entry, bool confirmed) {
    Slot slot;
    // Slots are found again by this id, not by index, since an index shifts when a failed
    // dictionary leaves the list.
    slot.id = ++m_nextId;
    slot.entry = entry;
    slot.confirmed = confirmed;
    m_dicts.append(slot);
    // Takes the element in the list, not the local copy, because startLoad() stores the state,
    // thread and result in what it is given.
    startLoad(m_dicts.last());
}

bool SpellEngine::addDictionaryLater(const DictionaryEntry& entry) {
    QString error;
    if (!HunspellDictionary::check(entry.affPath, entry.dicPath, &error)) {
        qCWarning(lcSpell) << "dictionary not loaded:" << error;
        // The entry and the reason are captured by value, as the queued call runs after this
        // function has returned.
        QMetaObject::invokeMethod(
            this, [this, entry, error] { emit dictionaryFailed(entry, error); }, Qt::QueuedConnection);
        return false;
    }
    Slot slot;
    slot.id = ++m_nextId;
    slot.entry = entry;
    slot.state = State::Deferred;
    slot.confirmed = true;
    slot.awaited = true;
    m_dicts.append(slot);
    return true;
}

// Does nothing when no slot is deferred, so checkLoaded() can call it for each paragraph.
void SpellEngine::loadDictionaries() {
    for (Slot& s : m_dicts)
        if (s.state == State::Deferred)
            startLoad(s);
}

void SpellEngine::unloadDictionaries() {
    bool any = false;
    for (Slot& s : m_dicts) {
        if (s.state != State::Loaded)
            continue;
        s.dict.reset();
        s.state = State::Deferred;
        // Set also for a slot that came from addDictionary(), which checks did not wait for until
        // now. Without it, a check after unloading would find no dictionary and pass every word.
        s.awaited = true;
        any = true;
    }
    // No changed() here: a listener that answers it with checkLoaded() would start loading the
    // dictionaries again at once.
    if (any)
        m_cache.clear();
}

void SpellEngine::startLoad(Slot& slot) {
    auto result = std::make_shared<LoadResult>();
    // The thread works on copies of the paths and never touches the slot, which may move or be
    // removed while it runs.
    const QString aff = slot.entry.affPath, dic = slot.entry.dicPath;
    QThread* thread = QThread::create([result, aff, dic] {
        QString error;
        std::unique_ptr<HunspellDictionary> d = HunspellDictionary::load(aff, dic, &error);
        result->dict = std::move(d);
        result->error = error;
    });
    thread->setObjectName(QStringLiteral("spell-load"));
    m_threads.append(thread);
    slot.state = State::Loading;
    slot.thread = thread;
    slot.result = result;
    const quint64 id = slot.id;
    // With the engine as context object the handler runs on the engine's thread, from its event
    // loop. It can therefore come after awaitDictionaries() has already finished the load; the
    // thread is still cleaned up here, and finishLoad() then returns early.
    connect(thread, &QThread::finished, this, [this, thread, id, result] {
        m_threads.removeAll(thread);
        thread->deleteLater();
        finishLoad(id, result);
    });
    thread->start(QThread::LowPriority);
}

// Blocks until the slots marked awaited are loaded or have failed. The first loop starts the
// deferred ones together, so that they load side by side, and only then does the second wait for
// them one by one. Ids are collected because finishLoad() can remove slots, and its signals let
// listeners change the list in between.
void SpellEngine::awaitDictionaries() {
    QList<quint64> ids;
    for (Slot& s : m_dicts) {
        if (!s.awaited || s.state == State::Loaded)
            continue;
        if (s.state == State::Deferred)
            startLoad(s);
        ids.append(s.id);
    }
    // Finished here rather than by the thread's signal, which then finds nothing left to do.
    for (quint64 id : std::as_const(ids)) {
        for (const Slot& s : std::as_const(m_dicts)) {
            if (s.id != id || s.state != State::Loading)
                continue;
            // Needs its own reference: finishLoad() takes the pointer by reference and drops the
            // slot's copy, or the whole slot, while still using it.
            const std::shared_ptr<LoadResult> result = s.result;
            s.thread->wait();
            finishLoad(id, result);
            // The slot and the loop's iterators may be invalid after finishLoad(), so the search
            // must end here.
            break;
        }
    }
}

void SpellEngine::finishLoad(quint64 id, const std::shared_ptr<LoadResult>& result) {
    int index = -1;
    for (int i = 0; i < m_dicts.size(); ++i)
        if (m_dicts[i].id == id)
            index = i;
    // Comparing the result pointers tells loads of the same slot apart. After an unload and a new
    // start the id is the same, but the slot holds a new LoadResult, and a late signal from the
    // earlier thread must not end the new load.
    if (index < 0 || m_dicts[index].state != State::Loading || m_dicts[index].result != result)
        return; // removed while it loaded, already finished by a check that waited, or an older load
    if (!result->dict) {
        // Copied before the slot goes, because the signal still needs it.
        const DictionaryEntry entry = m_dicts[index].entry;
        m_dicts.removeAt(index);
        qCWarning(lcSpell) << "dictionary not loaded:" << result->error;
        emit dictionaryFailed(entry, result->error);
        return;
    }
    Slot& s = m_dicts[index];
    const bool wasNew = !s.confirmed;
    // Taken, not shared: the finished thread's handler holds the result until the thread is deleted.
    s.dict = std::move(result->dict);
    s.state = State::Loaded;
    s.thread = nullptr;
    s.result.reset();
    s.confirmed = true;
    // Added words live in the Hunspell object and not in its files, so a dictionary that is
    // loaded, or loaded again, has to be given the whole user list.
    for (const QString& w : std::as_const(m_userList))
        s.dict->add(w);
    // The slot is complete before the signals go out, since a listener may run a check from within
    // them.
    invalidate();
    emit dictionaryLoaded(index, wasNew);
}

// Changes only whether the dictionary is asked; it stays in memory. An index out of range or an
// unchanged value is ignored, without a changed().
void SpellEngine::setDictionaryEnabled(int index, bool enabled) {
    if (index < 0 || index >= m_dicts.size() || m_dicts[index].entry.enabled == enabled)
        return;
    m_dicts[index].entry.enabled = enabled;
    invalidate();
}

bool SpellEngine::isLoading() const {
    for (const Slot& s : m_dicts)
        if (s.state == State::Loading)
            return true;
    return false;
}

// May block, because a deferred dictionary is loaded first so that it can count. One that is
// loading from addDictionary() is not waited for and does not count yet.
bool SpellEngine::hasUsableDictionary() {
    awaitDictionaries();
    for (const Slot& s : m_dicts)
        if (s.entry.enabled && s.dict)
            return true;
    return false;
}

void SpellEngine::setUserDictionary(const QString& path) {
    m_userPath = path;
    m_userList.clear();
    // The list keeps the order of the file for writing it back, and the set holds the same words
    // for lookup; the two must change together.
    m_userWords.clear();
    m_userLoaded = false;
    QFile f(path);
    if (f.exists()) {
        if (f.open(QIODevice::ReadOnly)) {
            m_userLoaded = true;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (QString w : lines) {
                // Trimming also takes off the '\r' of files with Windows line ends. Blank lines
                // and repeats are left out here, so the next write drops them from the file.
                w = w.trimmed();
                if (!w.isEmpty() && !m_userWords.contains(w)) {
                    m_userWords.insert(w);
                    m_userList.append(w);
                }
            }
        } else {
            qCWarning(lcSpell) << "user dictionary not readable:" << path << f.errorString();
        }
    }
    invalidate();
}

bool SpellEngine::addWord(const QString& word, QString* error) {
    const QString w = word.trimmed();
    if (w.isEmpty() || m_userPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no user dictionary");
        return false;
    }
    // A known word counts as added, and the file is not written again.
    if (m_userWords.contains(w))
        return true;
    // The longer list goes to disk first and into memory only if that worked, so a failed write
    // leaves the engine as it was.
    QStringList list = m_userList;
    list.append(w);
    if (!writeUserWords(list, error))
        return false;
    m_userList = list;
    m_userWords.insert(w);
    m_userLoaded = true;
    // Slots without a dictionary are passed over; finishLoad() hands them the full list later.
    for (Slot& s : m_dicts)
        if (s.dict)
            s.dict->add(w);
    invalidate();
    return true;
}

bool SpellEngine::writeUserWords(const QStringList& words, QString* error) {
    // Each word ends in a newline, the last one too; an empty list gives an empty file.
    QByteArray data = words.join(QLatin1Char('\n')).toUtf8();
    if (!words.isEmpty())
        data.append('\n');
    return writeFileAtomically(m_userPath, data, error);
}

bool SpellEngine::removeWord(const QString& word, QString* error) {
    // Matched exactly, without trimming or folding case. A word that is not there counts as
    // removed, and nothing is written.
    if (!m_userWords.contains(word))
        return true;
    QStringList list = m_userList;
    list.removeAll(word);
    if (!writeUserWords(list, error))
        return false;
    m_userList = list;
    m_userWords.remove(word);
    for (Slot& s : m_dicts)
        if (s.dict)
            s.dict->remove(word);
    invalidate();
    return true;
}

void SpellEngine::unignore(const QString& word) {
    if (m_ignored.remove(word))
        invalidate();
}

void SpellEngine::ignoreAll(const QString& word) {
    if (word.isEmpty() || m_ignored.contains(word))
        return;
    m_ignored.insert(word);
    invalidate();
}

void SpellEngine::setOptions(const SpellOptions& options) {
    if (m_options == options)
        return;
    m_options = options;
    invalidate();
}

// The cache must be empty before changed() goes out, because a listener that checks right away
// would otherwise get the old answers.
void SpellEngine::invalidate() {
    m_cache.clear();
    emit changed();
}

// Goes from the cheap lookups to the costly ones. The user word "foo" also accepts "Foo" and
// "FOO", but "Foo" does not accept "foo" here. At the end, any separates "no dictionary knows it",
// which is false, from "there was none to ask", which is true.
bool SpellEngine::knownWord(const QString& word) {
    if (m_userWords.contains(word))
        return true;
    // A user word written in lower case also counts at the start of a sentence or in capitals.
    if (!word.isEmpty() && word[0].isUpper() && m_userWords.contains(word.toLower()))
        return true;
    bool any = false;
    for (Slot& s : m_dicts) {
        if (!s.entry.enabled || !s.dict)
            continue;
        any = true;
        if (s.dict->spell(word))
            return true;
    }
    return !any;
}

bool SpellEngine::isCorrect(const QString& word) {
    awaitDictionaries();
    return isCorrectLoaded(word);
}

// Every answer is kept until something that could change it (options, dictionaries, added or
// ignored words) clears the cache: a long note repeats most of its words.
bool SpellEngine::isCorrectLoaded(QStringView word) {
    if (word.isEmpty())
        return true;
    if (const bool* known = m_cache.find(word))
        return *known;
    const bool ok = isCorrectUncached(word);
    // Bounds the memory: once more than 200000 answers are held, the next new word empties the
    // cache, and words still in use are simply looked up again.
    if (m_cache.size() > 200000)
        m_cache.clear();
    m_cache.insert(word, ok);
    return ok;
}

// Any one test that passes makes the word right, so their order affects only the cost, and the
// dictionaries come last. Ignored words match exactly, and pure numbers such as "2024" pass
// whatever the options say.
bool SpellEngine::isCorrectUncached(QStringView view) {
    // Only looked at here, while the paragraph lives: no copy.
    const QString word = QString::fromRawData(view.data(), view.size());
    if (m_ignored.contains(word) || allDigits(word))
        return true;
    if (m_options.ignoreWordsWithNumbers && hasDigit(word))
        return true;
    if (m_options.ignoreUpperCaseWords && allUpper(word))
        return true;
    if (m_options.ignoreMixedCaseWords && mixedCase(word))
        return true;
    return knownWord(word);
}

namespace {

// The end of the word that starts at i: letters, digits and marks, with apostrophes inside.
qsizetype wordEnd(const QChar* text, qsizetype n, qsizetype i) {
    // An apostrophe belongs to the word only when a word character follows: "don't" is taken
    // whole, "dogs'" ends before the apostrophe and "a''b" gives two words. The start must be a
    // word character, as callers check, or a leading apostrophe would be taken in.
    while (i < n && (isWordChar(text[i]) || (isApostrophe(text[i]) && i + 1 < n && isWordChar(text[i + 1]))))
        ++i;
    return i;
}

} // namespace

// "it's 5" gives {0, 4} and {5, 1}. Numbers are words here too; only the checks pass over them.
QList<SpellEngine::Word> SpellEngine::words(const QString& text) {
    QList<Word> out;
    const QChar* data = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isWordChar(data[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        i = wordEnd(data, n, i);
        out.append({int(start), int(i - start)});
    }
    return out;
}

QList<Misspelling> SpellEngine::check(const QString& paragraph) {
    awaitDictionaries();
    return checkWith(paragraph);
}

QList<Misspelling> SpellEngine::checkLoaded(const QString& paragraph) {
    loadDictionaries();
    return checkWith(paragraph);
}

QList<Misspelling> SpellEngine::checkWith(const QString& paragraph) {
    QList<Misspelling> out;
    // Without dictionaries every word counts as right, so only repeats could be reported, and
    // those are switched off.
    if (m_dicts.isEmpty() && m_options.ignoreRepeatedWords)
        return out;
    const bool addresses = m_options.ignoreUrls || m_options.ignoreEmails;
    const QChar* text = paragraph.constData();
    const QStringView view(paragraph);
    const qsizetype n = paragraph.size();
    // The word before the current one, as offsets into the paragraph; prevStart is -1 when there
    // is none to compare with.
    int prevStart = -1, prevEnd = -1;
    qsizetype i = 0;
    // One pass over blank-delimited tokens: no word crosses a blank, and an address is a whole token
    // whose words are not looked at.
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype tokenStart = i;
        bool colonOrAt = false;
        while (i < n && !text[i].isSpace()) {
            colonOrAt = colonOrAt || text[i] == QLatin1Char(':') || text[i] == QLatin1Char('@');
            ++i;
        }
        const qsizetype tokenEnd = i;
        // Reached only when blanks end the paragraph; i is then n and the outer loop stops.
        if (tokenEnd == tokenStart)
            continue;
        bool skipped = false;
        // Only a token with ':' or '@', or one that may begin "www.", can be an address.
        const char16_t first = text[tokenStart].unicode();
        if (addresses && (colonOrAt || first == 'w' || first == 'W' || first >= 0x80)) {
            const QStringView token = view.mid(tokenStart, tokenEnd - tokenStart);
            skipped =
                (m_options.ignoreUrls && looksLikeUrl(token)) || (m_options.ignoreEmails && looksLikeEmail(token));
        }
        qsizetype j = tokenStart;
        while (j < tokenEnd) {
            if (!isWordChar(text[j])) {
                ++j;
                continue;
            }
            const qsizetype start = j;
            // Passing n instead of tokenEnd is enough, because a blank is neither a word character
            // nor an apostrophe and stops the word at the token's end.
            j = wordEnd(text, n, j);
            if (skipped) {
                // An address breaks the chain, so the words on its two sides are not taken for a
                // repeat.
                prevStart = -1;
                continue;
            }
            const QStringView word = view.mid(start, j - start);
            // A misspelled word is reported as that alone, even when it is repeated. Otherwise
            // only blanks may lie between the two: "The the" reports {4, 3, true}, while "the,
            // the" and "10 10" report nothing.
            if (!isCorrectLoaded(word)) {
                out.append({int(start), int(j - start), false});
            } else if (!m_options.ignoreRepeatedWords && prevStart >= 0 &&
                       sameIgnoringCase(view.mid(prevStart, prevEnd - prevStart), word) && !allDigits(word) &&
                       view.mid(prevEnd, start - prevEnd).trimmed().isEmpty()) {
                out.append({int(start), int(j - start), true});
            }
            // Remembered for misspelled and repeated words too, so the third of three equal words
            // is compared with the second and reported as well.
            prevStart = int(start);
            prevEnd = int(j);
        }
    }
    return out;
}

QStringList SpellEngine::suggestions(const QString& word, int max) {
    awaitDictionaries();
    QStringList out;
    for (Slot& s : m_dicts) {
        if (!s.entry.enabled || !s.dict)
            continue;
        for (const QString& w : s.dict->suggest(word)) {
            // Dictionaries are asked in list order and fill one shared limit, so an early one with
            // max suggestions leaves no room for later ones. Testing before the append makes a max
            // of 0 give an empty list.
            if (out.size() >= max)
                return out;
            if (!out.contains(w))
                out.append(w);
        }
    }
    return out;
}

} // namespace qv
