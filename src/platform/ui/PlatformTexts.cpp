/*
 * Keeps replacement texts in one table per owner, keyed by the built-in text, which is returned
 * when no replacement exists.
 */
#include "platform/ui/PlatformTexts.h"

#include <QHash>

namespace qv {

namespace {

QHash<QString, QString>& texts(TextOwner owner) {
    // Indexed by the enum's value, so each TextOwner must lie between 0 and 3.
    static QHash<QString, QString> maps[4];
    return maps[static_cast<int>(owner)];
}

} // namespace

QString platformText(TextOwner owner, const QString& builtIn) {
    return texts(owner).value(builtIn, builtIn);
}

void setPlatformText(TextOwner owner, const QString& builtIn, const QString& text) {
    texts(owner).insert(builtIn, text);
}

void resetPlatformTexts() {
    for (TextOwner owner : {TextOwner::Bars, TextOwner::DateEditor, TextOwner::SpellChecker, TextOwner::Notes})
        texts(owner).clear();
}

} // namespace qv
