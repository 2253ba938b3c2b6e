#pragma once

#include <QString>

namespace qv {

// The shared components whose built-in English texts the interface language replaces. The
// replacements are process-wide: every instance of the component shows them from then on.
enum class TextOwner { Bars, DateEditor, SpellChecker, Notes };

// The component's text for a built-in English text: the replacement when one is set, else the
// built-in text itself.
QString platformText(TextOwner owner, const QString& builtIn);
void setPlatformText(TextOwner owner, const QString& builtIn, const QString& text);
// Back to the built-in texts.
void resetPlatformTexts();

} // namespace qv
