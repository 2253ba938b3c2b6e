/*
 * Replaces typed words from a list and corrects their capitals. The pairs sit in a list that keeps
 * their order, beside a hash from each word to its place in that list, so a change to one must be
 * matched in the other. Find and CorrectCase leave the object as it is and answer through a
 * reference, which they write only when they return true.
 */
#include "editor/AutoCorrect.h"

#include <QRegularExpression>

namespace {

// Digits and punctuation count as neither case, so a rest made only of those, or an empty one,
// gives false.
bool allLowerAfter(const QString& w, int from) {
    bool letter = false;
    for (qsizetype i = from; i < w.size(); ++i) {
        if (w[i].isUpper())
            return false;
        letter = letter || w[i].isLower();
    }
    return letter;
}

bool allUpperAfter(const QString& w, int from) {
    bool letter = false;
    for (qsizetype i = from; i < w.size(); ++i) {
        if (w[i].isLower())
            return false;
        letter = letter || w[i].isUpper();
    }
    return letter;
}

} // namespace

void TAutoCorrect::Add(const QString& Word, const QString& Replacement) {
    if (Word.isEmpty())
        return;
    if (const auto it = m_index.constFind(Word); it != m_index.constEnd()) {
        m_list[it.value()].name = Replacement;
        return;
    }
    m_index.insert(Word, int(m_list.size()));
    m_list.append({Word, Replacement});
}

void TAutoCorrect::Remove(const QString& Word) {
    const auto it = m_index.constFind(Word);
    if (it == m_index.constEnd())
        return;
    m_list.removeAt(it.value());
    // Taking out entry 1 moves entry 2 to place 1, so the index is built anew. The copy is needed
    // because SetReplacements clears m_list before it reads Items.
    SetReplacements(QList<qv::BlockListItem>(m_list));
}

void TAutoCorrect::Clear() {
    m_list.clear();
    m_index.clear();
}

void TAutoCorrect::SetReplacements(const QList<qv::BlockListItem>& Items) {
    Clear();
    for (const qv::BlockListItem& i : Items)
        Add(i.abbreviated, i.name);
}

bool TAutoCorrect::Find(const QString& Word, QString& Replacement) const {
    if (!ReplaceAsYouType || Word.isEmpty())
        return false;
    const auto it = m_index.constFind(Word);
    if (it == m_index.constEnd())
        return false;
    Replacement = m_list.at(it.value()).name;
    return true;
}

bool TAutoCorrect::CorrectCase(const QString& Word, const QString& TextBefore, QString& Result,
                               bool* CapsLockWord) const {
    if (CapsLockWord)
        *CapsLockWord = false;
    if (Word.size() < 1 || !Word[0].isLetter())
        return false;
    QString w = Word;
    // "tHIS": typed with Caps Lock on by mistake.
    if (CorrectCapsLock && w.size() >= 3 && w[0].isLower() && allUpperAfter(w, 1)) {
        w = w.left(1).toUpper() + w.mid(1).toLower();
        if (CapsLockWord)
            *CapsLockWord = true;
    } else if (CorrectInitialCaps && w.size() >= 3 && w[0].isUpper() && w[1].isUpper() && allLowerAfter(w, 2) &&
               !InitialCapsExceptions.contains(w)) {
        // "THis" becomes "This", while "THIS" stays because allLowerAfter meets a capital at
        // position 2.
        w[1] = w[1].toLower();
    }
    if (CorrectSentenceCaps && w[0].isLower()) {
        const QString before = TextBefore.trimmed();
        bool sentenceStart = before.isEmpty();
        // The mark must be followed by a blank: in "readme.txt" the text before "txt" ends in the
        // full stop itself, so "txt" keeps its small letter.
        if (!sentenceStart && TextBefore.size() > before.size() && TextBefore.back().isSpace()) {
            const QChar end = before.back();
            if (end == QLatin1Char('!') || end == QLatin1Char('?')) {
                sentenceStart = true;
            } else if (end == QLatin1Char('.')) {
                // An abbreviation of the exception list does not end a sentence.
                const qsizetype blank = before.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
                // After "see e.g. " this is "e.g."; without any blank lastIndexOf gives -1 and the
                // whole text is taken.
                const QString last = before.mid(blank + 1);
                sentenceStart = !FirstLetterExceptions.contains(last, Qt::CaseInsensitive);
            }
        }
        if (sentenceStart)
            w[0] = w[0].toUpper();
    }
    if (w == Word)
        return false;
    Result = w;
    return true;
}
