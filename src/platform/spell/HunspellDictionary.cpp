/*
 * Checks words and offers suggestions through the Hunspell library, converting between Qt's UTF-16
 * strings and the dictionary's own encoding. load() looks over both files, builds the Hunspell
 * object and then chooses the conversion; the word calls rely on that having been done. Words pass
 * in through toDictionary() and suggestions come back through fromDictionary().
 */
#include "platform/spell/HunspellDictionary.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.hxx>

#include <new>

namespace qv {

namespace {

// Hunspell counts users of one process-wide UTF-8 table without a lock: two dictionaries built or
// freed at once (load threads, the GUI thread) can both allocate it and lose one. Serialize both.
QMutex& hunspellLifetimeLock() {
    static QMutex lock;
    return lock;
}

bool checkWordFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    // The limit keeps a file without line breaks from being read whole just to find its count.
    QByteArray first = f.readLine(256).trimmed();
    // A UTF-8 byte order mark would make the number unreadable: EF BB BF before 120 has to become
    // plain 120.
    if (first.startsWith("\xEF\xBB\xBF"))
        first = first.mid(3).trimmed();
    // The count may be followed by a comment or blanks.
    const int end = first.indexOf(' ') >= 0 ? int(first.indexOf(' ')) : int(first.size());
    bool ok = false;
    // An empty file fails here too, as there are no digits to convert; a count of 0 passes.
    const long long count = first.left(end).toLongLong(&ok);
    if (!ok || count < 0) {
        *error = QStringLiteral("%1: not a Hunspell word file (no word count on its first line)").arg(path);
        return false;
    }
    return true;
}

bool checkAffixFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    // An affix file is text; a binary file here is a mix-up or damage.
    if (f.read(65536).contains('\0')) {
        *error = QStringLiteral("%1: not a Hunspell affix file (binary data)").arg(path);
        return false;
    }
    return true;
}

} // namespace

HunspellDictionary::HunspellDictionary() = default;
HunspellDictionary::~HunspellDictionary() {
    // Members are destroyed after this body, when the locker has already let go, so the Hunspell
    // object is freed here while the lock is held.
    QMutexLocker locker(&hunspellLifetimeLock());
    m_hunspell.reset();
}

bool HunspellDictionary::check(const QString& affPath, const QString& dicPath, QString* error) {
    // The helpers always write their reason, so they get a local string and the caller's error may
    // be null. If both files are bad, the affix file's reason is given.
    QString reason;
    if (!checkAffixFile(affPath, &reason) || !checkWordFile(dicPath, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

std::unique_ptr<HunspellDictionary> HunspellDictionary::load(const QString& affPath, const QString& dicPath,
                                                             QString* error) {
    if (!check(affPath, dicPath, error))
        return nullptr;
    std::unique_ptr<HunspellDictionary> d(new HunspellDictionary);
    try {
        // The lock must end with this block: when the constructor throws, returning destroys d,
        // whose destructor takes the same non-recursive lock.
        QMutexLocker locker(&hunspellLifetimeLock());
        d->m_hunspell =
            std::make_unique<Hunspell>(QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData());
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(dicPath, QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
    const QString enc = d->encoding();
    // An empty encoding name counts as UTF-8.
    d->m_utf8 = enc.isEmpty() || enc.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    if (!d->m_utf8) {
        d->m_encoder = std::make_unique<QStringEncoder>(enc.toLatin1().constData());
        d->m_decoder = std::make_unique<QStringDecoder>(enc.toLatin1().constData());
        if (!d->m_encoder->isValid() || !d->m_decoder->isValid()) {
            // An encoding Qt does not know: Latin-1 keeps ASCII words working.
            d->m_encoder = std::make_unique<QStringEncoder>(QStringConverter::Latin1);
            d->m_decoder = std::make_unique<QStringDecoder>(QStringConverter::Latin1);
        }
    }
    return d;
}

QString HunspellDictionary::encoding() const {
    return QString::fromLatin1(m_hunspell->get_dict_encoding().c_str());
}

std::string HunspellDictionary::toDictionary(QStringView word) const {
    if (m_utf8)
        return word.toUtf8().toStdString();
    const QByteArray bytes = m_encoder->encode(word);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString HunspellDictionary::fromDictionary(const std::string& text) const {
    if (m_utf8)
        return QString::fromStdString(text);
    return m_decoder->decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

// ASCII text has the same bytes in UTF-8, so such words are narrowed into m_ascii, which keeps its
// memory between calls. In "naïve" the loop stops at i = 2 and the whole word is converted
// instead. The buffer is shared, so calls on one object must not overlap.
bool HunspellDictionary::spell(QStringView word) {
    if (m_utf8) {
        m_ascii.resize(size_t(word.size()));
        qsizetype i = 0;
        for (; i < word.size() && word[i].unicode() < 0x80; ++i)
            m_ascii[size_t(i)] = char(word[i].unicode());
        if (i == word.size())
            return m_hunspell->spell(m_ascii);
    }
    return m_hunspell->spell(toDictionary(word));
}

QStringList HunspellDictionary::suggest(const QString& word) {
    QStringList out;
    for (const std::string& s : m_hunspell->suggest(toDictionary(word)))
        out.append(fromDictionary(s));
    return out;
}

// Changes the dictionary in memory only; neither file is written.
void HunspellDictionary::add(const QString& word) {
    m_hunspell->add(toDictionary(word));
}

void HunspellDictionary::remove(const QString& word) {
    m_hunspell->remove(toDictionary(word));
}

} // namespace qv
