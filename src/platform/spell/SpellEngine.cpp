#include "platform/spell/SpellEngine.h"

#include "platform/spell/HunspellDictionary.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QThread>

Q_LOGGING_CATEGORY(lcSpell, "qv.spell")

namespace qv {

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

bool isApostrophe(QChar c) {
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

bool hasDigit(const QString& w) {
    for (QChar c : w)
        if (c.isDigit())
            return true;
    return false;
}

bool allDigits(const QString& w) {
    for (QChar c : w)
        if (!c.isDigit())
            return false;
    return true;
}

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
    return token.contains(QLatin1String("://")) || token.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ||
           token.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

bool looksLikeEmail(QStringView token) {
    const qsizetype at = token.indexOf(QLatin1Char('@'));
    return at > 0 && token.indexOf(QLatin1Char('.'), at + 2) > at + 1;
}

} // namespace

struct SpellEngine::LoadResult {
    std::shared_ptr<HunspellDictionary> dict;
    QString error;
};

SpellEngine::SpellEngine(QObject* parent) : QObject(parent) {
    qRegisterMetaType<qv::DictionaryEntry>();
}

SpellEngine::~SpellEngine() {
    // A load in progress finishes on its own thread; its result is dropped.
    for (QThread* t : std::as_const(m_threads)) {
        t->disconnect(this);
        t->wait();
        delete t;
    }
}

void SpellEngine::clearDictionaries() {
    m_dicts.clear();
    invalidate();
}

void SpellEngine::addDictionary(const DictionaryEntry& entry, bool confirmed) {
    Slot slot;
    slot.id = ++m_nextId;
    slot.entry = entry;
    slot.confirmed = confirmed;
    m_dicts.append(slot);
    startLoad(m_dicts.last());
}

bool SpellEngine::addDictionaryLater(const DictionaryEntry& entry) {
    QString error;
    if (!HunspellDictionary::check(entry.affPath, entry.dicPath, &error)) {
        qCWarning(lcSpell) << "dictionary not loaded:" << error;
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
        s.awaited = true;
        any = true;
    }
    if (any)
        m_cache = {};
}

void SpellEngine::startLoad(Slot& slot) {
    auto result = std::make_shared<LoadResult>();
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
    connect(thread, &QThread::finished, this, [this, thread, id, result] {
        m_threads.removeAll(thread);
        thread->deleteLater();
        finishLoad(id, result);
    });
    thread->start(QThread::LowPriority);
}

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
            const std::shared_ptr<LoadResult> result = s.result;
            s.thread->wait();
            finishLoad(id, result);
            break;
        }
    }
}

void SpellEngine::finishLoad(quint64 id, const std::shared_ptr<LoadResult>& result) {
    int index = -1;
    for (int i = 0; i < m_dicts.size(); ++i)
        if (m_dicts[i].id == id)
            index = i;
    if (index < 0 || m_dicts[index].state != State::Loading || m_dicts[index].result != result)
        return; // removed while it loaded, already finished by a check that waited, or an older load
    if (!result->dict) {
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
    for (const QString& w : std::as_const(m_userList))
        s.dict->add(w);
    invalidate();
    emit dictionaryLoaded(index, wasNew);
}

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
    m_userWords.clear();
    m_userLoaded = false;
    QFile f(path);
    if (f.exists()) {
        if (f.open(QIODevice::ReadOnly)) {
            m_userLoaded = true;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (QString w : lines) {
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
    if (m_userWords.contains(w))
        return true;
    QStringList list = m_userList;
    list.append(w);
    if (!writeUserWords(list, error))
        return false;
    m_userList = list;
    m_userWords.insert(w);
    m_userLoaded = true;
    for (Slot& s : m_dicts)
        if (s.dict)
            s.dict->add(w);
    invalidate();
    return true;
}

bool SpellEngine::writeUserWords(const QStringList& words, QString* error) {
    QSaveFile f(m_userPath);
    QByteArray data = words.join(QLatin1Char('\n')).toUtf8();
    if (!words.isEmpty())
        data.append('\n');
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        qCWarning(lcSpell) << "user dictionary not written:" << m_userPath << f.errorString();
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool SpellEngine::removeWord(const QString& word, QString* error) {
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

void SpellEngine::invalidate() {
    m_cache.clear();
    emit changed();
}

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

bool SpellEngine::isCorrectLoaded(const QString& word) {
    if (word.isEmpty() || m_ignored.contains(word) || allDigits(word))
        return true;
    if (m_options.ignoreWordsWithNumbers && hasDigit(word))
        return true;
    if (m_options.ignoreUpperCaseWords && allUpper(word))
        return true;
    if (m_options.ignoreMixedCaseWords && mixedCase(word))
        return true;
    const auto it = m_cache.constFind(word);
    if (it != m_cache.constEnd())
        return it.value();
    const bool ok = knownWord(word);
    if (m_cache.size() > 200000)
        m_cache.clear();
    m_cache.insert(word, ok);
    return ok;
}

QList<SpellEngine::Word> SpellEngine::words(const QString& text) {
    QList<Word> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && (isWordChar(text[i]) || (isApostrophe(text[i]) && i + 1 < n && isWordChar(text[i + 1]))))
            ++i;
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
    if (m_dicts.isEmpty() && m_options.ignoreRepeatedWords)
        return out;
    // Addresses are blank-delimited tokens; their words are not looked at.
    QList<QPair<int, int>> skip;
    if (m_options.ignoreUrls || m_options.ignoreEmails) {
        const qsizetype n = paragraph.size();
        qsizetype i = 0;
        while (i < n) {
            while (i < n && paragraph[i].isSpace())
                ++i;
            const qsizetype start = i;
            while (i < n && !paragraph[i].isSpace())
                ++i;
            if (i == start)
                continue;
            const QStringView token = QStringView(paragraph).mid(start, i - start);
            if ((m_options.ignoreUrls && looksLikeUrl(token)) || (m_options.ignoreEmails && looksLikeEmail(token)))
                skip.append({int(start), int(i)});
        }
    }
    int prevStart = -1, prevEnd = -1;
    qsizetype skipAt = 0;
    for (const Word& w : words(paragraph)) {
        while (skipAt < skip.size() && skip[skipAt].second <= w.start)
            ++skipAt;
        if (skipAt < skip.size() && skip[skipAt].first <= w.start) {
            prevStart = -1;
            continue;
        }
        const QString word = paragraph.mid(w.start, w.length);
        if (!isCorrectLoaded(word)) {
            out.append({w.start, w.length, false});
        } else if (!m_options.ignoreRepeatedWords && prevStart >= 0 && !allDigits(word) &&
                   QStringView(paragraph).mid(prevStart, prevEnd - prevStart).compare(word, Qt::CaseInsensitive) == 0 &&
                   QStringView(paragraph).mid(prevEnd, w.start - prevEnd).trimmed().isEmpty()) {
            out.append({w.start, w.length, true});
        }
        prevStart = w.start;
        prevEnd = w.start + w.length;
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
            if (out.size() >= max)
                return out;
            if (!out.contains(w))
                out.append(w);
        }
    }
    return out;
}

} // namespace qv
