#pragma once

#include <QColor>
#include <QList>
#include <QStringList>

// The custom colours of "More Colors..." under Options\CustomColors: one text value per colour,
// named ColorA to ColorP, holding the colour as lower-case hexadecimal blue, green, red.

// The stored lines ("name=text", in stored order) into colours; lines of other names are kept.
void LoadColorDialogColors(QList<QColor>& Colors);
// Rewrites the key from the colours and the kept lines; nothing is written when they did not change.
void SaveColorDialogColors(const QList<QColor>& Colors);

// The lines the colours and kept lines make ("ColorA=ffffff", ...).
QStringList ColorDialogLines(const QList<QColor>& Colors);
