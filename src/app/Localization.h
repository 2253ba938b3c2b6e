#pragma once

#include <QString>

// Interface texts: a section, a key and the English text give the text in the chosen language;
// "#n#r" in a translation is a line break. With no language file open the English text is used.
QString GetLanguageText(const QString& Section, const QString& Key, const QString& Default);
// "Name" -> "Name:", "Open" -> "Open..." (nothing added when already there).
QString AddColon(const QString& Text);
QString AddEllipsis(const QString& Text);
