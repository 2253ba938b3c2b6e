#include "app/OptionSettings.h"

#include "app/DisplayState.h"
#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "platform/core/ProgramFolder.h"
#include "platform/registry/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtEndian>

#include <cstring>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

const QString kProductKey = QStringLiteral("\\Software\\Velmora\\Quorvel");
const QString kOptionsKey = kProductKey + QStringLiteral("\\Options");
const QString kCalendarKey = kProductKey + QStringLiteral("\\Options\\Calendar");
const QString kMainFormKey = kProductKey + QStringLiteral("\\MainForm");
const QString kToolbarsPath = kProductKey + QStringLiteral("\\MainForm\\Toolbars");
constexpr int kToolbarsVersion = 4;
constexpr double kChangerTimeUnset = -700000.0;

// ---------------------------------------------------------------------------------------------
// The settings table: every value of Options and Options\Calendar, where it lives between load
// and save, and how it is stored. Defaults, load, collect and save all walk it.

enum class Key { Options, Calendar };
// How a value is stored: DWORD (Bool written as 0/1, any non-zero reads true), text (REG_SZ, or
// REG_EXPAND_SZ when read), or an IEEE double in 8 little-endian bytes of binary data.
enum class Type { Bool, Int, Text, Double };
using Value = std::variant<bool, int, QString, double>;

// What a load does with a value that is missing or has another type: it heals to its first-run
// default, or (the three fonts) the font stays as it is; either way it is written back at once.
enum class Missing { Default, KeepFont };

enum Flag : unsigned {
    NoFlag = 0,
    Background = 1, // written by SaveBackgroundSettings
    AsItStands = 2, // ... from the applied member, not recollected from the dialog
    Rectangle = 4,  // written by SaveCalendarBounds
    ApplyLast = 8,  // put into the dialog after the others (the changer unit sets its range)
};

// The dialog side: a control (or a member of the form) holding the value while the dialog lives.
struct DialogBinding {
    Value (*get)(const TOptionsFrm&) = nullptr;
    void (*set)(TOptionsFrm&, const Value&) = nullptr;
    explicit operator bool() const { return get != nullptr; }
};

// The applied side: the member of the applied settings the value is collected into.
struct AppliedBinding {
    Value (*get)(const TAppliedSettings&) = nullptr;
    void (*set)(TAppliedSettings&, const Value&) = nullptr;
    explicit operator bool() const { return get != nullptr; }
};

struct OptionRow {
    Key key;
    const char* name;
    Type type;
    Value firstRun;
    Missing missing;
    AppliedBinding applied;
    DialogBinding dialog;
    unsigned flags = NoFlag;
    Value (*computedDefault)() = nullptr; // a default that depends on the program folder
};

template <typename T> T as(const Value& v) {
    if constexpr (std::is_same_v<T, bool>)
        return std::holds_alternative<bool>(v) ? std::get<bool>(v) : std::get<int>(v) != 0;
    else
        return std::get<T>(v);
}

// An applied member as it is.
template <auto Member> AppliedBinding applied() {
    using T = std::remove_cvref_t<decltype(std::declval<TAppliedSettings&>().*Member)>;
    return {[](const TAppliedSettings& s) -> Value { return s.*Member; },
            [](TAppliedSettings& s, const Value& v) { s.*Member = as<T>(v); }};
}

// A member of the form that no control shows.
template <auto Member> DialogBinding member() {
    using T = std::remove_cvref_t<decltype(std::declval<TOptionsFrm&>().*Member)>;
    return {[](const TOptionsFrm& f) -> Value { return f.*Member; },
            [](TOptionsFrm& f, const Value& v) { f.*Member = as<T>(v); }};
}

template <auto Box> DialogBinding checkBox() {
    return {[](const TOptionsFrm& f) -> Value { return (f.*Box)->isChecked(); },
            [](TOptionsFrm& f, const Value& v) { (f.*Box)->setChecked(as<bool>(v)); }};
}

template <auto Spin> DialogBinding spin() {
    return {[](const TOptionsFrm& f) -> Value { return (f.*Spin)->value(); },
            [](TOptionsFrm& f, const Value& v) { (f.*Spin)->setValue(as<int>(v)); }};
}

// A list's selected item index; indexes outside the list are handed to it as they are.
template <auto Combo> DialogBinding itemIndex() {
    return {[](const TOptionsFrm& f) -> Value { return (f.*Combo)->currentIndex(); },
            [](TOptionsFrm& f, const Value& v) { (f.*Combo)->setCurrentIndex(as<int>(v)); }};
}

template <auto Edit> DialogBinding text() {
    return {[](const TOptionsFrm& f) -> Value { return (f.*Edit)->text(); },
            [](TOptionsFrm& f, const Value& v) { (f.*Edit)->setText(as<QString>(v)); }};
}

template <auto Combo> DialogBinding colour() {
    return {[](const TOptionsFrm& f) -> Value { return int((f.*Combo)->colorValue()); },
            [](TOptionsFrm& f, const Value& v) { (f.*Combo)->setColorValue(as<int>(v)); }};
}

// One of the form's fonts, stored as text (with its colour or not) and shown in its edit.
template <auto Font, auto Edit, bool UseColour> DialogBinding font() {
    return {[](const TOptionsFrm& f) -> Value { return FontToString(f.*Font); },
            [](TOptionsFrm& f, const Value& v) {
                StringToFont(as<QString>(v), f.*Font, UseColour);
                if (!UseColour)
                    (f.*Font).Color = kWindowTextColor;
                ShowFontInEdit(f.*Edit, f.*Font);
            }};
}

// One of three radio buttons chosen by a number; the third also stands for every other number.
template <auto First, auto Second, auto Third, int FirstValue, int SecondValue, int ThirdValue>
DialogBinding radioGroup() {
    return {[](const TOptionsFrm& f) -> Value {
                return (f.*First)->isChecked() ? FirstValue : (f.*Second)->isChecked() ? SecondValue : ThirdValue;
            },
            [](TOptionsFrm& f, const Value& v) {
                const int n = as<int>(v);
                (n == FirstValue ? f.*First : n == SecondValue ? f.*Second : f.*Third)->setChecked(true);
            }};
}

// Two radio buttons for a yes or no.
template <auto Yes, auto No> DialogBinding radioPair() {
    return {[](const TOptionsFrm& f) -> Value { return (f.*Yes)->isChecked(); },
            [](TOptionsFrm& f, const Value& v) { (as<bool>(v) ? f.*Yes : f.*No)->setChecked(true); }};
}

QString workDaysOf(const TOptionsFrm& f) {
    QString days;
    for (int d = 0; d < 7; ++d)
        days.append(f.weekDayBox(d)->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
    return days;
}

// Seven boxes, Sunday first whatever the display order; a character other than "1", or a text
// too short to reach a day, leaves its box unticked.
DialogBinding workDays() {
    return {[](const TOptionsFrm& f) -> Value { return workDaysOf(f); },
            [](TOptionsFrm& f, const Value& v) {
                const QString days = as<QString>(v);
                for (int d = 0; d < 7; ++d)
                    f.weekDayBox(d)->setChecked(d < days.size() && days.at(d) == QLatin1Char('1'));
            }};
}

// The pictures folder: putting one into the dialog lists its pictures (the first one chosen).
DialogBinding picturesFolder() {
    return {[](const TOptionsFrm& f) -> Value { return f.cxButtonEdit2->text(); },
            [](TOptionsFrm& f, const Value& v) {
                const QString folder = as<QString>(v);
                f.cxButtonEdit2->setText(folder);
                DesktopServices* desktop = qv::app::desktop();
                if (desktop && !folder.isEmpty())
                    desktop->LoadPicturesFolder(folder);
                else
                    f.cxPopupEdit1->clear();
            }};
}

// "Current Picture:": a stored name that the listing holds is chosen; otherwise the listing's
// own choice stays.
DialogBinding folderPicture() {
    return {[](const TOptionsFrm& f) -> Value { return f.cxPopupEdit1->currentText(); },
            [](TOptionsFrm& f, const Value& v) {
                const QString name = as<QString>(v);
                if (name.isEmpty())
                    return;
                DesktopServices* desktop = qv::app::desktop();
                const int index = desktop ? desktop->IndexOfFolderPicture(name) : -1;
                if (index >= 0) {
                    f.cxPopupEdit1->setCurrentIndex(index);
                    f.FFolderPictureIndex = index;
                }
            }};
}

// The calendar-area box over the preview, never smaller than 40 by 40.
DialogBinding calendarLeft() {
    return {[](const TOptionsFrm& f) -> Value { return f.CalendarAreaPB->x(); },
            [](TOptionsFrm& f, const Value& v) { f.CalendarAreaPB->move(as<int>(v), f.CalendarAreaPB->y()); }};
}
DialogBinding calendarTop() {
    return {[](const TOptionsFrm& f) -> Value { return f.CalendarAreaPB->y(); },
            [](TOptionsFrm& f, const Value& v) { f.CalendarAreaPB->move(f.CalendarAreaPB->x(), as<int>(v)); }};
}
DialogBinding calendarWidth() {
    return {[](const TOptionsFrm& f) -> Value { return f.CalendarAreaPB->width(); },
            [](TOptionsFrm& f, const Value& v) {
                f.CalendarAreaPB->resize(qMax(40, as<int>(v)), f.CalendarAreaPB->height());
            }};
}
DialogBinding calendarHeight() {
    return {[](const TOptionsFrm& f) -> Value { return f.CalendarAreaPB->height(); },
            [](TOptionsFrm& f, const Value& v) {
                f.CalendarAreaPB->resize(f.CalendarAreaPB->width(), qMax(40, as<int>(v)));
            }};
}

int fontSizeOf(const QComboBox* combo) {
    bool ok = false;
    const int size = combo->currentText().trimmed().toInt(&ok);
    return ok ? size : 10;
}

// The caption and record fonts of the desktop calendar: one stored text, edited as a name box,
// a size box, a colour box and three style boxes, applied as six members.
struct FontParts {
    QString name;
    int size;
    TColor color;
    bool bold, italic, underline;
};

QString fontText(const FontParts& p) {
    TFont font;
    if (!p.name.isEmpty())
        font.setFamily(p.name);
    if (p.size > 0)
        font.setPointSize(p.size);
    font.setBold(p.bold);
    font.setItalic(p.italic);
    font.setUnderline(p.underline);
    font.Color = p.color;
    return FontToString(font);
}

FontParts fontParts(const QString& text) {
    TFont font;
    StringToFont(text, font, true);
    return {font.family(), font.pointSize(), font.Color, font.bold(), font.italic(), font.underline()};
}

template <auto Name, auto Size, auto Color, auto Bold, auto Italic, auto Underline> DialogBinding fontControls() {
    return {[](const TOptionsFrm& f) -> Value {
                return fontText({(f.*Name)->currentText(), fontSizeOf(f.*Size), (f.*Color)->colorValue(),
                                 (f.*Bold)->isChecked(), (f.*Italic)->isChecked(), (f.*Underline)->isChecked()});
            },
            [](TOptionsFrm& f, const Value& v) {
                const FontParts p = fontParts(as<QString>(v));
                (f.*Name)->setEditText(p.name);
                (f.*Size)->setEditText(QString::number(p.size));
                (f.*Color)->setColorValue(p.color);
                (f.*Bold)->setChecked(p.bold);
                (f.*Italic)->setChecked(p.italic);
                (f.*Underline)->setChecked(p.underline);
            }};
}

template <auto Name, auto Size, auto Color, auto Bold, auto Italic, auto Underline> AppliedBinding fontMembers() {
    return {[](const TAppliedSettings& s) -> Value {
                return fontText({s.*Name, s.*Size, s.*Color, s.*Bold, s.*Italic, s.*Underline});
            },
            [](TAppliedSettings& s, const Value& v) {
                const FontParts p = fontParts(as<QString>(v));
                s.*Name = p.name;
                s.*Size = p.size;
                s.*Color = p.color;
                s.*Bold = p.bold;
                s.*Italic = p.italic;
                s.*Underline = p.underline;
            }};
}

// The last check is kept as a whole day.
AppliedBinding updateChecked() {
    return {[](const TAppliedSettings& s) -> Value { return int(s.FLastUpdateCheck); },
            [](TAppliedSettings& s, const Value& v) { s.FLastUpdateCheck = as<int>(v); }};
}

Value cellPictureDefault() {
    const QString yellow = qv::programPath(QStringLiteral("SkinImages/Yellow.bmp"));
    return QFileInfo::exists(yellow) ? yellow : QString();
}

using F = TOptionsFrm;
using A = TAppliedSettings;
const QString kEmpty;
const QString kDialogFont = QStringLiteral("Tahoma,8,0000,-16777208,1");

// In the order the values are written.
const std::vector<OptionRow>& optionTable() {
    static const std::vector<OptionRow> rows = {
        // Options: general options, new-note defaults, grid columns, update check, main window fonts.
        {Key::Options, "Splash", Type::Bool, true, Missing::Default, {}, checkBox<&F::cxCheckBox2>()},
        {Key::Options, "Open", Type::Bool, true, Missing::Default, {}, checkBox<&F::cxCheckBox3>()},
        {Key::Options, "MinimizeToTray", Type::Bool, true, Missing::Default, {}, checkBox<&F::cxCheckBox4>()},
        {Key::Options, "MinimizeToTray2", Type::Bool, false, Missing::Default, {}, checkBox<&F::cxCheckBox29>()},
        {Key::Options, "DeleteConfirmation", Type::Bool, true, Missing::Default, {}, checkBox<&F::cxCheckBox6>()},
        {Key::Options, "Hotkey", Type::Text, kEmpty, Missing::Default, {}, text<&F::cxTextEdit1>()},
        {Key::Options, "ShowTips", Type::Bool, true, Missing::Default, {}, member<&F::FShowTips>()},
        {Key::Options, "AutoCheckUpdates", Type::Bool, true, Missing::Default, {}, checkBox<&F::cxCheckBox31>()},
        {Key::Options, "UseProxy", Type::Bool, false, Missing::Default, {}, checkBox<&F::cxCheckBox32>()},
        {Key::Options, "ProxyAddress", Type::Text, kEmpty, Missing::Default, {}, text<&F::cxTextEdit2>()},
        {Key::Options, "ProxyPort", Type::Int, 0, Missing::Default, {}, spin<&F::cxSpinEdit13>()},
        {Key::Options, "UpdateChecked", Type::Int, 0, Missing::Default, updateChecked(), {}},
        {Key::Options, "NotRemindVersion", Type::Int, 0, Missing::Default, applied<&A::FNotRemindVersion>(), {}},
        {Key::Options, "AutomaticSpellChecking", Type::Bool, true, Missing::Default,
         applied<&A::FAutomaticSpellChecking>(), {}},
        {Key::Options, "UpdateListUrl", Type::Text, kEmpty, Missing::Default, applied<&A::FUpdateListUrl>(), {}},
        {Key::Options,
         "TextEditorFont",
         Type::Text,
         kDialogFont,
         Missing::KeepFont,
         {},
         font<&F::FTextEditorFont, &F::cxButtonEdit6, true>()},
        {Key::Options, "AddBackground", Type::Bool, false, Missing::Default, {}, checkBox<&F::cxCheckBox15>()},
        {Key::Options, "BackgroundColor", Type::Int, int(clNone), Missing::Default, {}, colour<&F::cxColorComboBox7>()},
        {Key::Options, "AddBackgroundColor", Type::Bool, false, Missing::Default, {}, checkBox<&F::cxCheckBox17>()},
        {Key::Options, "BackgroundPicture", Type::Text, kEmpty, Missing::Default, {}, text<&F::cxButtonEdit7>()},
        {Key::Options, "AddBackgroundPicture", Type::Bool, false, Missing::Default, {}, checkBox<&F::cxCheckBox18>()},
        {Key::Options, "PicturePosition", Type::Int, 0, Missing::Default, {}, itemIndex<&F::cxComboBox8>()},
        {Key::Options, "PTop", Type::Int, 5, Missing::Default, {}, spin<&F::cxSpinEdit9>()},
        {Key::Options, "PBottom", Type::Int, 5, Missing::Default, {}, spin<&F::cxSpinEdit10>()},
        {Key::Options, "PLeft", Type::Int, 5, Missing::Default, {}, spin<&F::cxSpinEdit11>()},
        {Key::Options, "PRight", Type::Int, 5, Missing::Default, {}, spin<&F::cxSpinEdit12>()},
        {Key::Options,
         "CalendarFont",
         Type::Text,
         kDialogFont,
         Missing::KeepFont,
         {},
         font<&F::FCalendarFont, &F::cxButtonEdit8, false>()},
        {Key::Options,
         "RecordsListFont",
         Type::Text,
         kDialogFont,
         Missing::KeepFont,
         {},
         font<&F::FRecordsListFont, &F::cxButtonEdit11, false>()},
        {Key::Options, "WorkDays", Type::Text, QStringLiteral("0111110"), Missing::Default, applied<&A::FWorkDays>(),
         workDays()},
        {Key::Options, "Column1", Type::Bool, true, Missing::Default, {}, checkBox<&F::cxCheckBox27>()},
        {Key::Options, "Column2", Type::Bool, true, Missing::Default, {}, checkBox<&F::cxCheckBox28>()},
        {Key::Options, "Column1Mode", Type::Int, 0, Missing::Default, {}, itemIndex<&F::cxComboBox5>()},
        {Key::Options, "Column2Mode", Type::Int, 0, Missing::Default, {}, itemIndex<&F::cxComboBox7>()},
        {Key::Options, "Column3", Type::Bool, true, Missing::Default, {}, checkBox<&F::cxCheckBox33>()},

        // Options\Calendar: the desktop background and the desktop calendar.
        {Key::Calendar, "BackgroundMode", Type::Int, 1, Missing::Default, applied<&A::FBackgroundMode>(),
         radioGroup<&F::cxRadioButton2, &F::cxRadioButton3, &F::cxRadioButton1, 1, 2, 0>(), Background},
        {Key::Calendar, "BackgroundPicturePath", Type::Text, kEmpty, Missing::Default,
         applied<&A::FBackgroundPicturePath>(), text<&F::cxButtonEdit1>(), Background},
        {Key::Calendar, "BackgroundFolderPath", Type::Text, kEmpty, Missing::Default,
         applied<&A::FBackgroundFolderPath>(), picturesFolder(), Background},
        {Key::Calendar, "FolderPictureName", Type::Text, kEmpty, Missing::Default, applied<&A::FFolderPictureName>(),
         folderPicture(), Background},
        {Key::Calendar, "BackgroundColor", Type::Int, 16777215, Missing::Default,
         applied<&A::FDesktopBackgroundColor>(), colour<&F::cxColorComboBox6>(), Background},
        {Key::Calendar, "BackgroundPicturePosition", Type::Int, 0, Missing::Default,
         applied<&A::FBackgroundPicturePosition>(), itemIndex<&F::cxComboBox3>(), Background},
        {Key::Calendar, "EnableRotation", Type::Bool, false, Missing::Default, applied<&A::FEnableRotation>(),
         checkBox<&F::cxCheckBox5>(), Background},
        {Key::Calendar, "RotationValue", Type::Int, 5, Missing::Default, applied<&A::FRotationValue>(),
         spin<&F::cxSpinEdit1>(), Background | ApplyLast},
        {Key::Calendar, "RotationValueType", Type::Int, 1, Missing::Default, applied<&A::FRotationValueType>(),
         itemIndex<&F::cxComboBox2>(), Background},
        {Key::Calendar,
         "ChangerTime",
         Type::Double,
         kChangerTimeUnset,
         Missing::Default,
         applied<&A::FChangerTime>(),
         {},
         Background},
        {Key::Calendar, "ShowOnPrimaryMonitor", Type::Bool, true, Missing::Default,
         applied<&A::FShowOnPrimaryMonitor>(), radioPair<&F::cxRadioButton4, &F::cxRadioButton5>(),
         Background | AsItStands},
        {Key::Calendar, "CalendarLeft", Type::Int, 110, Missing::Default, applied<&A::FCalendarLeft>(), calendarLeft(),
         Rectangle},
        {Key::Calendar, "CalendarTop", Type::Int, 21, Missing::Default, applied<&A::FCalendarTop>(), calendarTop(),
         Rectangle},
        {Key::Calendar, "CalendarWidth", Type::Int, 169, Missing::Default, applied<&A::FCalendarWidth>(),
         calendarWidth(), Rectangle},
        {Key::Calendar, "CalendarHeight", Type::Int, 193, Missing::Default, applied<&A::FCalendarHeight>(),
         calendarHeight(), Rectangle},
        {Key::Calendar, "CellMode", Type::Int, 0, Missing::Default, applied<&A::FCellMode>(),
         radioGroup<&F::cxRadioButton7, &F::cxRadioButton8, &F::cxRadioButton9, 0, 1, 2>()},
        {Key::Calendar, "CellSkin", Type::Int, 0, Missing::Default, applied<&A::FCellSkin>(),
         itemIndex<&F::cxComboBox9>()},
        {Key::Calendar, "CellPicturePath", Type::Text, kEmpty, Missing::Default, applied<&A::FCellPicturePath>(),
         text<&F::cxButtonEdit3>(), NoFlag, cellPictureDefault},
        {Key::Calendar, "CellColor", Type::Int, 10066329, Missing::Default, applied<&A::FCellColor>(),
         colour<&F::cxColorComboBox1>()},
        {Key::Calendar, "ShowWeekNumbers", Type::Bool, true, Missing::Default, applied<&A::FWeekNumbersVisible>(),
         checkBox<&F::cxCheckBox30>()},
        {Key::Calendar, "CellSpacing", Type::Int, 1, Missing::Default, applied<&A::FCellSpacing>(),
         spin<&F::cxSpinEdit2>()},
        {Key::Calendar, "CellBorder", Type::Int, 1, Missing::Default, applied<&A::FCellBorder>(),
         spin<&F::cxSpinEdit3>()},
        {Key::Calendar, "CellTransparency", Type::Int, 64, Missing::Default, applied<&A::FCellTransparency>(),
         spin<&F::cxSpinEdit4>()},
        {Key::Calendar, "CellBorderTransparency", Type::Int, 50, Missing::Default,
         applied<&A::FCellBorderTransparency>(), spin<&F::cxSpinEdit5>()},
        {Key::Calendar, "DrawShadows", Type::Bool, true, Missing::Default, applied<&A::FDrawShadows>(),
         checkBox<&F::cxCheckBox16>()},
        {Key::Calendar, "ShadowColor", Type::Int, 0, Missing::Default, applied<&A::FCellShadowColor>(),
         colour<&F::cxColorComboBox2>()},
        {Key::Calendar, "ShadowHorOffset", Type::Int, 8, Missing::Default, applied<&A::FShadowHorOffset>(),
         spin<&F::cxSpinEdit6>()},
        {Key::Calendar, "ShadowVertOffset", Type::Int, 8, Missing::Default, applied<&A::FShadowVertOffset>(),
         spin<&F::cxSpinEdit7>()},
        {Key::Calendar, "ShadowTransparency", Type::Int, 80, Missing::Default, applied<&A::FShadowTransparency>(),
         spin<&F::cxSpinEdit8>()},
        {Key::Calendar, "CaptionFont", Type::Text, QStringLiteral("Arial,10,B000,64250,1"), Missing::Default,
         fontMembers<&A::FCaptionFontName, &A::FCaptionFontSize, &A::FCaptionColor, &A::FCaptionBold,
                     &A::FCaptionItalic, &A::FCaptionUnderline>(),
         fontControls<&F::cxFontNameComboBox1, &F::cxComboBox4, &F::cxColorComboBox3, &F::cxCheckBox8, &F::cxCheckBox9,
                      &F::cxCheckBox10>()},
        {Key::Calendar, "CaptionHolidayColor", Type::Int, 26367, Missing::Default, applied<&A::FCaptionHolidayColor>(),
         colour<&F::cxColorComboBox4>()},
        {Key::Calendar, "CaptionShadowed", Type::Bool, true, Missing::Default, applied<&A::FCaptionShadowed>(),
         checkBox<&F::cxCheckBox7>()},
        {Key::Calendar, "RecordFont", Type::Text, QStringLiteral("Arial,10,0000,16777215,1"), Missing::Default,
         fontMembers<&A::FRecordFontName, &A::FRecordFontSize, &A::FRecordColor, &A::FRecordBold, &A::FRecordItalic,
                     &A::FRecordUnderline>(),
         fontControls<&F::cxFontNameComboBox2, &F::cxComboBox6, &F::cxColorComboBox5, &F::cxCheckBox12,
                      &F::cxCheckBox13, &F::cxCheckBox14>()},
        {Key::Calendar, "RecordShadowed", Type::Bool, true, Missing::Default, applied<&A::FRecordShadowed>(),
         checkBox<&F::cxCheckBox11>()},
    };
    return rows;
}

const OptionRow& row(const char* name, Key key) {
    for (const OptionRow& r : optionTable())
        if (r.key == key && qstrcmp(r.name, name) == 0)
            return r;
    qFatal("no option value %s", name);
}

Value firstRunValue(const OptionRow& r) {
    return r.computedDefault ? r.computedDefault() : r.firstRun;
}

QByteArray doubleBytes(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint64>(bits, bytes.data());
    return bytes;
}

// The value as the dialog holds it, or as the applied settings hold it where no control does.
Value currentValue(const OptionRow& r, const TOptionsFrm& f) {
    return r.applied ? r.applied.get(f) : r.dialog.get(f);
}

// Puts a value where it lives while the program runs: its control (or form member), and the
// applied member only where no control feeds it.
void putValue(const OptionRow& r, TOptionsFrm& f, const Value& v) {
    if (r.dialog)
        r.dialog.set(f, v);
    else if (r.applied)
        r.applied.set(f, v);
}

// Reads one value; nullopt when it is missing or has another type.
std::optional<Value> readValue(const qv::Registry& reg, const OptionRow& r) {
    const QString name = QString::fromLatin1(r.name);
    const qv::RegDataType t = reg.getDataType(name);
    switch (r.type) {
    case Type::Bool:
        if (t == qv::RegDataType::Integer)
            return Value(reg.readInteger(name) != 0);
        break;
    case Type::Int:
        if (t == qv::RegDataType::Integer)
            return Value(reg.readInteger(name));
        break;
    case Type::Text:
        if (t == qv::RegDataType::String || t == qv::RegDataType::ExpandString)
            return Value(reg.readString(name));
        break;
    case Type::Double:
        if (t == qv::RegDataType::Binary) {
            const QByteArray bytes = reg.readBinaryData(name);
            if (bytes.size() == 8) {
                const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
                double value;
                std::memcpy(&value, &bits, sizeof value);
                return Value(value);
            }
        }
        break;
    }
    return std::nullopt;
}

void writeValue(qv::Registry& reg, const OptionRow& r, const Value& v) {
    const QString name = QString::fromLatin1(r.name);
    switch (r.type) {
    case Type::Bool:
        reg.writeBool(name, as<bool>(v));
        break;
    case Type::Int:
        reg.writeInteger(name, as<int>(v));
        break;
    case Type::Text:
        reg.writeString(name, as<QString>(v));
        break;
    case Type::Double:
        reg.writeBinaryData(name, doubleBytes(as<double>(v)));
        break;
    }
}

// Writes the rows that pass the filter, each key opened once, in table order.
template <typename Pred> void writeRows(const TOptionsFrm& f, Pred wanted) {
    qv::Registry reg;
    for (Key key : {Key::Options, Key::Calendar}) {
        bool open = false;
        for (const OptionRow& r : optionTable()) {
            if (r.key != key || !wanted(r))
                continue;
            if (!open && !(open = reg.openKey(key == Key::Options ? kOptionsKey : kCalendarKey, true)))
                break;
            writeValue(reg, r, currentValue(r, f));
        }
    }
}

// The dialog's value of a row into the applied member (rows with both).
void collect(const OptionRow& r, TOptionsFrm& f) {
    if (r.applied && r.dialog)
        r.applied.set(f, r.dialog.get(f));
}

// Step 10 of the load, done safely: the picture that was shown last becomes the background
// only when its copy really exists.
bool adoptLastWallpaper(TOptionsFrm* f) {
    const QString source = qv::programPath(QStringLiteral("Quorvel.bmp"));
    const QString target = qv::programPath(QStringLiteral("Calendar.bmp"));
    const QString temp = target + QStringLiteral(".new");
    QFile::remove(temp);
    if (!QFileInfo::exists(source) || !QFile::copy(source, temp))
        return false;
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return false;
    }
    f->cxRadioButton2->setChecked(true);
    f->cxButtonEdit1->setText(target);
    return true;
}

// Sets FUpdating for a scope and puts back what it was.
class Updating {
public:
    explicit Updating(TOptionsFrm* f) : m_f(f), m_was(f->FUpdating) { f->FUpdating = true; }
    ~Updating() { m_f->FUpdating = m_was; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    TOptionsFrm* m_f;
    bool m_was;
};

// Puts every value into the dialog, in table order but with the late rows last.
void putAll(TOptionsFrm* f, const std::vector<std::optional<Value>>& values) {
    const std::vector<OptionRow>& rows = optionTable();
    for (bool late : {false, true})
        for (size_t i = 0; i < rows.size(); ++i)
            if (bool(rows[i].flags & ApplyLast) == late && values[i])
                putValue(rows[i], *f, *values[i]);
    f->cxColorComboBox7->setColorStyle(f->cxColorComboBox7->colorValue() != clNone);
}

} // namespace

TFont::TFont() = default;

TFont DefaultDialogFont() {
    TFont font;
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.Color = kWindowTextColor;
    font.Charset = 1;
    return font;
}

QString FontToString(const TFont& Font) {
    QString style;
    style += Font.bold() ? QLatin1Char('B') : QLatin1Char('0');
    style += Font.italic() ? QLatin1Char('I') : QLatin1Char('0');
    style += Font.underline() ? QLatin1Char('U') : QLatin1Char('0');
    style += Font.strikeOut() ? QLatin1Char('S') : QLatin1Char('0');
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(Font.family())
        .arg(Font.pointSize())
        .arg(style)
        .arg(Font.Color)
        .arg(Font.Charset & 0xFF);
}

void StringToFont(const QString& Text, TFont& Font, bool UseColour) {
    if (Text.isEmpty())
        return;
    QString rest = Text;
    // A field counts only when a comma follows it.
    bool lastHadComma = false;
    const auto take = [&rest, &lastHadComma]() {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        lastHadComma = comma >= 0;
        if (!lastHadComma)
            return QString();
        const QString field = rest.left(comma);
        rest = rest.mid(comma + 1);
        return field;
    };
    const QString name = take();
    if (!name.isEmpty())
        Font.setFamily(name);
    bool ok = false;
    int size = take().toInt(&ok);
    if (!ok || size <= 0)
        size = ok && size <= 0 ? 1 : 8;
    Font.setPointSize(size);
    const QString style = take();
    Font.setBold(style.contains(QLatin1Char('B')));
    Font.setItalic(style.contains(QLatin1Char('I')));
    Font.setUnderline(style.contains(QLatin1Char('U')));
    Font.setStrikeOut(style.contains(QLatin1Char('S')));
    const QString colour = take();
    const bool charsetFollows = lastHadComma;
    const int colourValue = colour.toInt(&ok);
    Font.Color = UseColour && ok ? colourValue : kWindowTextColor;
    if (charsetFollows && !rest.isEmpty()) {
        const int charset = rest.toInt(&ok);
        if (ok && charset >= 0)
            Font.Charset = charset & 0xFF;
    }
}

void WriteProgramInfo() {
    qv::Registry reg;
    if (!reg.openKey(kProductKey, true))
        return;
    reg.writeString(QStringLiteral("Program"), QStringLiteral("Quorvel"));
    reg.writeString(QStringLiteral("Version"), QStringLiteral("2.2"));
    reg.writeString(QStringLiteral("File"), QCoreApplication::applicationFilePath());
}

QString BackgroundPictureFile(const TAppliedSettings& Settings) {
    switch (Settings.FBackgroundMode) {
    case 1:
        return Settings.FBackgroundPicturePath;
    case 2:
        if (!Settings.FBackgroundFolderPath.isEmpty() && !Settings.FFolderPictureName.isEmpty())
            return Settings.FBackgroundFolderPath + QLatin1Char('/') + Settings.FFolderPictureName;
        return {};
    default:
        return {};
    }
}

QString GetBackgroundPictureFile(bool FromControls) {
    if (!OptionsFrm)
        return {};
    return FromControls ? BackgroundPictureFile(DialogSettings()) : BackgroundPictureFile(*OptionsFrm);
}

TAppliedSettings DialogSettings() {
    if (!OptionsFrm)
        return {};
    TAppliedSettings s = *OptionsFrm;
    for (const OptionRow& r : optionTable())
        if (r.applied && r.dialog)
            r.applied.set(s, r.dialog.get(*OptionsFrm));
    return s;
}

QStringList OptionValueNames(bool CalendarKey) {
    QStringList names;
    for (const OptionRow& r : optionTable())
        if ((r.key == Key::Calendar) == CalendarKey)
            names.append(QString::fromLatin1(r.name));
    return names;
}

bool InitDefaultOptions() {
    {
        qv::Registry reg;
        if (reg.keyExists(kMainFormKey))
            return false;
    }
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return true;
    Updating updating(f);
    // Every value to its first-run default, the dialog's design values included, so the
    // defaults do not hang on how the dialog was laid out.
    std::vector<std::optional<Value>> values;
    for (const OptionRow& r : optionTable())
        values.emplace_back(firstRunValue(r));
    putAll(f, values);
    SaveAllOptions();
    return true;
}

void LoadAllOptions() {
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return;
    Updating updating(f);
    const std::vector<OptionRow>& rows = optionTable();
    const auto at = [&rows](const char* name, Key key) { return size_t(&row(name, key) - rows.data()); };
    std::vector<std::optional<Value>> stored(rows.size());
    std::vector<std::optional<Value>> values(rows.size());
    std::vector<bool> heal(rows.size(), false);
    {
        qv::Registry reg;
        for (Key key : {Key::Options, Key::Calendar}) {
            // A key that cannot be opened leaves the dialog as it is.
            if (!reg.openKey(key == Key::Options ? kOptionsKey : kCalendarKey, true))
                continue;
            for (size_t i = 0; i < rows.size(); ++i) {
                const OptionRow& r = rows[i];
                if (r.key != key)
                    continue;
                stored[i] = readValue(reg, r);
                if (stored[i]) {
                    values[i] = stored[i];
                    continue;
                }
                // Missing or of another type: healed and written back.
                heal[i] = true;
                if (r.missing != Missing::KeepFont)
                    values[i] = firstRunValue(r);
            }
        }
    }

    // The changer counts only in folder mode; without its switch its interval is not read.
    const size_t rotation = at("EnableRotation", Key::Calendar);
    const size_t changerTime = at("ChangerTime", Key::Calendar);
    if (values[rotation]) {
        const size_t mode = at("BackgroundMode", Key::Calendar);
        if (!stored[rotation]) {
            values[at("RotationValue", Key::Calendar)].reset();
            values[at("RotationValueType", Key::Calendar)].reset();
            heal[at("RotationValue", Key::Calendar)] = heal[at("RotationValueType", Key::Calendar)] = false;
        }
        const bool on = stored[rotation] && as<bool>(*stored[rotation]) && values[mode] && as<int>(*values[mode]) == 2;
        values[rotation] = on;
        values[changerTime] = on && stored[changerTime] ? *stored[changerTime] : Value(kChangerTimeUnset);
    }
    // The secondary monitor only where there is one.
    bool save = false;
    const size_t primary = at("ShowOnPrimaryMonitor", Key::Calendar);
    if (values[primary] && !as<bool>(*values[primary]) && qv::app::currentMonitors().size() != 2) {
        values[primary] = true;
        save = true;
    }

    putAll(f, values);

    // The stored folder picture left the folder: keep showing what was on the desktop. When that
    // cannot be copied, stay in folder mode with the listing's choice rather than point at a file
    // that is not there.
    const std::optional<Value>& storedName = stored[at("FolderPictureName", Key::Calendar)];
    if (values[at("BackgroundMode", Key::Calendar)] && f->cxRadioButton3->isChecked() &&
        f->cxPopupEdit1->currentText() != (storedName ? as<QString>(*storedName) : QString())) {
        adoptLastWallpaper(f);
        save = true;
    }

    CollectOptionValues();
    for (bool h : heal)
        save = save || h;
    if (save)
        SaveAllOptions();
}

void CollectOptionValues() {
    if (TOptionsFrm* f = OptionsFrm)
        for (const OptionRow& r : optionTable())
            collect(r, *f);
}

void SaveAllOptions() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return;
    CollectOptionValues();
    writeRows(*f, [](const OptionRow&) { return true; });
}

void SaveBackgroundSettings() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return;
    for (const OptionRow& r : optionTable())
        if ((r.flags & Background) && !(r.flags & AsItStands))
            collect(r, *f);
    writeRows(*f, [](const OptionRow& r) { return (r.flags & Background) != 0; });
}

void SaveCalendarBounds() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    TOptionsFrm* f = OptionsFrm;
    if (!f)
        return;
    for (const OptionRow& r : optionTable())
        if (r.flags & Rectangle)
            collect(r, *f);
    writeRows(*f, [](const OptionRow& r) { return (r.flags & Rectangle) != 0; });
}

// The single savers: their own value only.
void SaveUpdateCheckDate() {
    if (OptionsFrm)
        writeRows(*OptionsFrm, [](const OptionRow& r) { return &r == &row("UpdateChecked", Key::Options); });
}

void SaveNotRemindVersion() {
    if (OptionsFrm)
        writeRows(*OptionsFrm, [](const OptionRow& r) { return &r == &row("NotRemindVersion", Key::Options); });
}

void SaveDeleteConfirmation() {
    if (OptionsFrm)
        writeRows(*OptionsFrm, [](const OptionRow& r) { return &r == &row("DeleteConfirmation", Key::Options); });
}

TTipSettings LoadTipSettings() {
    TTipSettings s;
    qv::Registry reg;
    if (reg.openKeyReadOnly(kOptionsKey)) {
        // Missing or wrong-typed values keep their defaults.
        if (const auto v = readValue(reg, row("ShowTips", Key::Options)))
            s.ShowTips = as<bool>(*v);
        if (reg.getDataType(QStringLiteral("TipNumber")) == qv::RegDataType::Integer)
            s.TipNumber = reg.readInteger(QStringLiteral("TipNumber"));
    }
    return s;
}

QString LoadBackupPath() {
    qv::Registry reg;
    if (!reg.openKeyReadOnly(kOptionsKey))
        return QString();
    const auto t = reg.getDataType(QStringLiteral("BackupPath"));
    return t == qv::RegDataType::String || t == qv::RegDataType::ExpandString
               ? reg.readString(QStringLiteral("BackupPath"))
               : QString();
}

void SaveBackupPath(const QString& path) {
    qv::Registry reg;
    if (reg.openKey(kOptionsKey, true))
        reg.writeString(QStringLiteral("BackupPath"), path);
}

void SaveTipSettings(bool ShowTips, int TipNumber) {
    qv::Registry reg;
    if (reg.openKey(kOptionsKey, true)) {
        reg.writeBool(QStringLiteral("ShowTips"), ShowTips);
        reg.writeInteger(QStringLiteral("TipNumber"), TipNumber);
    }
    if (OptionsFrm)
        OptionsFrm->FShowTips = ShowTips;
}

bool LoadAutomaticSpellChecking() {
    const OptionRow& r = row("AutomaticSpellChecking", Key::Options);
    qv::Registry reg;
    if (reg.keyExists(kOptionsKey) && reg.openKeyReadOnly(kOptionsKey))
        if (const auto v = readValue(reg, r))
            return as<bool>(*v);
    return as<bool>(r.firstRun);
}

void SaveAutomaticSpellChecking(bool On) {
    if (OptionsFrm)
        OptionsFrm->FAutomaticSpellChecking = On;
    qv::Registry reg;
    if (reg.openKey(kOptionsKey, true))
        writeValue(reg, row("AutomaticSpellChecking", Key::Options), On);
}

bool LoadToolbarLayout() {
    int version = 0;
    {
        qv::Registry reg;
        if (reg.keyExists(kMainFormKey) && reg.openKeyReadOnly(kMainFormKey) &&
            reg.getDataType(QStringLiteral("ToolbarsVersion")) == qv::RegDataType::Integer)
            version = reg.readInteger(QStringLiteral("ToolbarsVersion"));
    }
    const bool current = version == kToolbarsVersion;
    if (!current)
        WriteToolbarsVersion();
    MainWindowServices* main = qv::app::mainWindow();
    if (!main)
        return current;
    // A layout stored under another version is ignored now and replaced at the next save.
    if (current)
        main->LoadBarLayout(kToolbarsPath);
    main->RepairRibbon();
    return current;
}

void WriteToolbarsVersion() {
    qv::Registry reg;
    if (reg.openKey(kMainFormKey, true))
        reg.writeInteger(QStringLiteral("ToolbarsVersion"), kToolbarsVersion);
}

void SaveToolbarLayout() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    if (MainWindowServices* main = qv::app::mainWindow())
        main->SaveBarLayout(kToolbarsPath);
}
