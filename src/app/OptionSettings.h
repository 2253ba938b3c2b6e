#pragma once

#include "platform/core/Colors.h"

#include <QFont>
#include <QString>

// The window-text system colour, as colours are stored.
inline constexpr TColor kWindowTextColor = -16777208;

// A font as the settings store it: face, size, style, colour and character set.
class TFont : public QFont {
public:
    TFont();
    TColor Color = kWindowTextColor;
    int Charset = 1; // the default character set
};

// The dialog's own label font, which the three font options start from.
TFont DefaultDialogFont();

// "Arial,10,B000,64250,1": name, size in points, bold/italic/underline/strike-out ("0" when off),
// colour, character set.
QString FontToString(const TFont& Font);
// Any text is accepted; fields that do not parse fall back as the stored form allows. With
// UseColour false the stored colour is ignored and the window-text colour used.
void StringToFont(const QString& Text, TFont& Font, bool UseColour);

// Writes Program, Version and File to the product key.
void WriteProgramInfo();
// On a first run (no key MainForm) writes every option default and returns true.
bool InitDefaultOptions();
// Reads every option into the Options dialog and collects the applied settings. A value that is
// missing or of another type takes its first-run default and is written back.
void LoadAllOptions();
// Copies the dialog's controls into the applied settings.
void CollectOptionValues();
// Collects, then writes every value of Options and Options\Calendar.
void SaveAllOptions();
// The background part of the applied settings, from the controls, to Options\Calendar.
void SaveBackgroundSettings();
// The calendar-area box into the applied settings and the registry.
void SaveCalendarBounds();
void SaveUpdateCheckDate();
void SaveNotRemindVersion();
void SaveDeleteConfirmation();

// The tip of the day's values, as stored (no range check on TipNumber).
struct TTipSettings {
    bool ShowTips = true;
    int TipNumber = 0;
};
TTipSettings LoadTipSettings();
// Writes both values; ShowTips also becomes the applied setting that the next start reads.
void SaveTipSettings(bool ShowTips, int TipNumber);

// The main window's bar layout under MainForm\Toolbars, kept only while ToolbarsVersion is 4.
// Returns whether the stored layout was current (and so loaded).
bool LoadToolbarLayout();
void WriteToolbarsVersion();
void SaveToolbarLayout();
