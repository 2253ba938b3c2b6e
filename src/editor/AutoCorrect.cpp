#include "editor/AutoCorrect.h"

bool TAutoCorrect::Find(const QString& Word, QString& Replacement) const {
    if (!ReplaceAsYouType || Word.isEmpty())
        return false;
    const auto it = m_list.constFind(Word);
    if (it == m_list.constEnd())
        return false;
    Replacement = it.value();
    return true;
}
