#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace qv {

// Windows language identifiers, which the dictionary list stores, and the locales they name.
struct LanguageId {
    int id;
    const char* locale; // "en_US"
};

// Every identifier known here, in the order of their display names.
QList<LanguageId> spellLanguages();
// The identifier of a locale (language and territory, else the language's main one); 0 when unknown.
int languageIdOf(const QLocale& locale);
// "English (United States)"; empty for an unknown identifier.
QString languageDisplayName(int id);

} // namespace qv
