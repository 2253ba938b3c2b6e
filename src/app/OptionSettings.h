#pragma once

#include "platform/core/Colors.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <type_traits>
#include <variant>

namespace qv::settings {
enum class Key;
}

// ChangerTime while no picture change is planned.
inline constexpr double kChangerTimeUnset = -700000.0;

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

// The applied values decoded in one bundle: what the calendar is drawn and printed with. A copy,
// taken from the settings model (AppliedSettings) or from the Options dialog's unapplied choices
// (DialogSettings); the model alone holds the values, and a change goes through it.
struct TAppliedSettings {
    QString FWorkDays;     // Sunday first
    int FBackgroundMode{}; // 0 none, 1 picture, 2 pictures folder
    QString FBackgroundPicturePath;
    QString FBackgroundFolderPath;
    QString FFolderPictureName;
    TColor FDesktopBackgroundColor{};
    int FBackgroundPicturePosition{}; // 0 stretch, 1 centre, 2 fit, 3 fill, 4 tile
    bool FEnableRotation{};
    int FRotationValue{};
    int FRotationValueType{}; // 0 seconds, 1 minutes, 2 hours, 3 days
    double FChangerTime{};
    bool FShowOnPrimaryMonitor{};
    int FCalendarLeft{};
    int FCalendarTop{};
    int FCalendarWidth{};
    int FCalendarHeight{};
    int FCellMode{}; // 0 skin, 1 image, 2 colour
    int FCellSkin{};
    QString FCellPicturePath;
    TColor FCellColor{};
    bool FWeekNumbersVisible{};
    int FCellSpacing{};
    int FCellBorder{};
    int FCellTransparency{};
    int FCellBorderTransparency{};
    bool FDrawShadows{};
    TColor FCellShadowColor{};
    int FShadowHorOffset{};
    int FShadowVertOffset{};
    int FShadowTransparency{};
    QString FCaptionFontName;
    int FCaptionFontSize{};
    TColor FCaptionColor{};
    TColor FCaptionHolidayColor{};
    bool FCaptionShadowed{};
    bool FCaptionBold{};
    bool FCaptionItalic{};
    bool FCaptionUnderline{};
    QString FRecordFontName;
    int FRecordFontSize{};
    TColor FRecordColor{};
    bool FRecordShadowed{};
    bool FRecordBold{};
    bool FRecordItalic{};
    bool FRecordUnderline{};
    double FLastUpdateCheck{};
    int FNotRemindVersion{};
    bool FAutomaticSpellChecking{};
    // Where the update check reads the version list; empty for the project's own address.
    QString FUpdateListUrl;
    bool FShowTips{};
    TFont FTextEditorFont = DefaultDialogFont(); // new notes
    TFont FCalendarFont = DefaultDialogFont();   // the entries grids
    TFont FRecordsListFont = DefaultDialogFont();
};

// The applied values as the model holds them now. A change in the Options dialog reaches the model
// only when it is applied.
TAppliedSettings AppliedSettings();
// TextEditorFont (with its colour), CalendarFont or RecordsListFont (in the window-text colour) as
// applied.
TFont AppliedFont(qv::settings::Key key);
// Whether this start found no settings and wrote the first-run defaults; the start clears it once
// it has shown what a first run shows.
bool IsFirstRun();
void ClearFirstRun();

// The picture the settings select: the picture file (mode 1), the folder's current picture
// (mode 2, when both parts are known), else none.
QString BackgroundPictureFile(const TAppliedSettings& Settings);
// The same from the applied settings, or with FromControls what the Options dialog's choices would
// apply (empty without a dialog).
QString GetBackgroundPictureFile(bool FromControls);
// The same as the settings file holds it, before the options are loaded.
QString StoredBackgroundPictureFile();
// An option value as the table and the dialog's controls hold it.
using OptionValue = std::variant<bool, int, QString, double>;
// A yes or no may come as a number.
template <typename T> T OptionValueAs(const OptionValue& v) {
    if constexpr (std::is_same_v<T, bool>)
        return std::holds_alternative<bool>(v) ? std::get<bool>(v) : std::get<int>(v) != 0;
    else
        return std::get<T>(v);
}
// The model's value of an option in the form its control takes it.
OptionValue OptionValueFromVariant(qv::settings::Key key, const QVariant& value);
// An option value becomes the program's, in the form the program keeps it (a font text decoded and
// written again, the update check as a whole day).
void SetOptionValue(qv::settings::Key key, const OptionValue& value);
// The option's member of a bundle set as the program would decode the value; nothing for an option
// the bundle does not hold.
void SetAppliedValue(TAppliedSettings& Settings, qv::settings::Key key, const OptionValue& value);
// The skins a cell may be drawn with, by name: one data file each; a user's own file is not offered.
QStringList InstalledCellSkins();
// The skin of a CellSkin value: empty for 0 (the program's skin) and for a skin no longer installed.
QString CellSkinName(int CellSkin);
// The registry value names of Options (false) or Options\Calendar (true), in the order they are written.
QStringList OptionValueNames(bool CalendarKey);

// Writes Program, Version and File to the product key.
void WriteProgramInfo();
// On a first run (no key MainForm) writes every option default and returns true.
bool InitDefaultOptions();
// Reads every option into the settings model. A value that is missing or of another type takes its
// first-run default and is written back. The folder picture list follows the folder read.
void LoadAllOptions();
// Writes every value of Options and Options\Calendar as the model holds it.
void SaveAllOptions();
// The background part of the model to Options\Calendar.
void SaveBackgroundSettings();
// The changer found nothing else to show: it goes off in the model and in the registry, and an
// Options dialog shows it off.
void StopPictureChanger();
// The calendar area as the model holds it to the registry.
void SaveCalendarBounds();
void SaveUpdateCheckDate();
void SaveNotRemindVersion();
void SaveDeleteConfirmation();
// The "Confirm deletions" option set and written; an Options dialog shows it.
void SaveDeleteConfirmation(bool On);

// The tip of the day's values, as stored (no range check on TipNumber).
struct TTipSettings {
    bool ShowTips = true;
    int TipNumber = 0;
};
TTipSettings LoadTipSettings();
// The folder last used for a backup ("" when none stored).
QString LoadBackupPath();
void SaveBackupPath(const QString& path);

// Writes both values; ShowTips also becomes the applied setting that Options OK writes back.
void SaveTipSettings(bool ShowTips, int TipNumber);

// Check-as-you-type as stored: a missing or wrong-typed value reads as on.
bool LoadAutomaticSpellChecking();
// Writes it, and makes it the applied setting that Options OK writes back.
void SaveAutomaticSpellChecking(bool On);

// The main window's bar layout under MainForm\Toolbars, kept only while ToolbarsVersion is 4.
// Returns whether the stored layout was current (and so loaded).
bool LoadToolbarLayout();
void WriteToolbarsVersion();
void SaveToolbarLayout();
