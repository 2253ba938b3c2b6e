#pragma once

#include <QString>

class TOptionsFrm;

// The Options dialog's controls, reached by object name so that the desktop calendar works with
// whichever of them the dialog has; a missing control leaves the caller's fallback.
namespace optionsctl {

bool exists(const QString& name);
bool checked(const QString& name, bool fallback);
QString text(const QString& name, const QString& fallback);
int index(const QString& name, int fallback);
int value(const QString& name, int fallback);

void setChecked(const QString& name, bool on);
void setText(const QString& name, const QString& text);
void setIndex(const QString& name, int index);
// Colour boxes, or any control with a "color" or "colorValue" property.
void setColour(const QString& name, int colour);
int colour(const QString& name, int fallback);

} // namespace optionsctl
