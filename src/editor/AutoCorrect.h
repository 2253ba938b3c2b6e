#pragma once

#include "platform/spell/BlockList.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The AutoCorrect switches, the replacement list and its two exception lists, which typing in a
// note consults when a word ends.
class TAutoCorrect {
public:
    bool Active = false;
    bool AutomaticallyUseSuggestions = true;
    bool CorrectCapsLock = true;
    bool CorrectInitialCaps = true;
    bool CorrectSentenceCaps = true;
    bool DisableCapsLock = false;
    bool ReplaceAsYouType = true;

    // The replacement list, in its order; adding a listed word replaces its entry in place.
    void Add(const QString& Word, const QString& Replacement);
    void Remove(const QString& Word);
    void Clear();
    int Count() const { return int(m_list.size()); }
    const QList<qv::BlockListItem>& Replacements() const { return m_list; }
    void SetReplacements(const QList<qv::BlockListItem>& Items);

    // Words after which the next word keeps its small letter ("e.g."), and words that may begin
    // with two capitals.
    QStringList FirstLetterExceptions;
    QStringList InitialCapsExceptions;

    // The replacement of a word typed; false when replacing as you type is off or the word is not listed.
    bool Find(const QString& Word, QString& Replacement) const;
    // What the word just ended becomes by the capital-letter rules, given the paragraph's text before
    // it; false when it stays as typed. CapsLockWord tells whether it was typed with Caps Lock on.
    bool CorrectCase(const QString& Word, const QString& TextBefore, QString& Result,
                     bool* CapsLockWord = nullptr) const;

private:
    QList<qv::BlockListItem> m_list;
    QHash<QString, int> m_index;
};
