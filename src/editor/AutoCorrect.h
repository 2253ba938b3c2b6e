#pragma once

#include <QHash>
#include <QString>

// The AutoCorrect options and replacement list that typing in a note consults. The spell checker's
// settings fill it; until they do, it starts active with an empty list.
class TAutoCorrect {
public:
    bool Active = true;
    bool ReplaceAsYouType = true;

    void Add(const QString& Word, const QString& Replacement) { m_list.insert(Word, Replacement); }
    void Remove(const QString& Word) { m_list.remove(Word); }
    void Clear() { m_list.clear(); }
    int Count() const { return int(m_list.size()); }

    // The replacement of a word typed; false when replacing as you type is off or the word is not listed.
    bool Find(const QString& Word, QString& Replacement) const;

private:
    QHash<QString, QString> m_list;
};
