#include "app/Localization.h"

QString GetLanguageText(const QString& /*Section*/, const QString& /*Key*/, const QString& Default) {
    return Default;
}

QString AddColon(const QString& Text) {
    return Text.endsWith(QLatin1Char(':')) ? Text : Text + QLatin1Char(':');
}

QString AddEllipsis(const QString& Text) {
    return Text.endsWith(QStringLiteral("...")) ? Text : Text + QStringLiteral("...");
}
