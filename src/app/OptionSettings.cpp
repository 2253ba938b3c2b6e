#include "app/OptionSettings.h"

#include "app/BackgroundPicture.h"
#include "app/DisplayState.h"
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ProgramFolder.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

namespace settings = qv::settings;
using S = settings::Key;
using settings::Path;
constexpr int kToolbarsVersion = 4;

// ---------------------------------------------------------------------------------------------
// The Options dialog's share of the settings model: every value of Options and Options\Calendar,
// where it lives between load and save. Its key, name, type, default and healing are the model's
// row; defaults, load, collect and save all walk this table. While the dialog exists, a value with a
// control lives in it (the dialog's own bindings).

using Value = OptionValue;

enum Flag : unsigned {
    NoFlag = 0,
    Background = 1, // written by SaveBackgroundSettings
    AsItStands = 2, // ... from the applied member, not recollected from the dialog
    Rectangle = 4,  // written by SaveCalendarBounds
    ApplyLast = 8,  // put into the dialog after the others (the changer unit sets its range)
};

// The applied side: the member of the applied bundle that holds the value decoded (the fonts as their
// parts or font objects). The model keeps the value in the form this member gives back.
struct AppliedBinding {
    Value (*get)(const TAppliedSettings&) = nullptr;
    void (*set)(TAppliedSettings&, const Value&) = nullptr;
    explicit operator bool() const { return get != nullptr; }
};

struct OptionRow {
    settings::Key id;
    AppliedBinding applied;
    unsigned flags = NoFlag;
    Value (*computedDefault)() = nullptr; // a default that depends on the program folder
};

template <typename T> T as(const Value& v) {
    return OptionValueAs<T>(v);
}

// An applied member as it is.
template <auto Member> AppliedBinding applied() {
    using T = std::remove_cvref_t<decltype(std::declval<TAppliedSettings&>().*Member)>;
    return {[](const TAppliedSettings& s) -> Value { return s.*Member; },
            [](TAppliedSettings& s, const Value& v) { s.*Member = as<T>(v); }};
}

// A font stored as text, with its colour or with the window-text colour.
template <bool UseColour> void setFont(TFont& font, const Value& v) {
    StringToFont(as<QString>(v), font, UseColour);
    if (!UseColour)
        font.Color = kWindowTextColor;
}

template <auto Font, bool UseColour> AppliedBinding appliedFont() {
    return {[](const TAppliedSettings& s) -> Value { return FontToString(s.*Font); },
            [](TAppliedSettings& s, const Value& v) { setFont<UseColour>(s.*Font, v); }};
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

using A = TAppliedSettings;

// In the order the values are written.
const std::vector<OptionRow>& optionTable() {
    static const std::vector<OptionRow> rows = {
        // Options: general options, new-note defaults, grid columns, update check, main window fonts.
        {S::Splash, {}},
        {S::Open, {}},
        {S::MinimizeToTray, {}},
        {S::MinimizeToTray2, {}},
        {S::DeleteConfirmation, {}},
        {S::Hotkey, {}},
        {S::ShowTips, applied<&A::FShowTips>()},
        {S::AutoCheckUpdates, {}},
        {S::UseProxy, {}},
        {S::ProxyAddress, {}},
        {S::ProxyPort, {}},
        {S::UpdateChecked, updateChecked()},
        {S::NotRemindVersion, applied<&A::FNotRemindVersion>()},
        {S::AutomaticSpellChecking, applied<&A::FAutomaticSpellChecking>()},
        {S::UpdateListUrl, applied<&A::FUpdateListUrl>()},
        {S::TextEditorFont, appliedFont<&A::FTextEditorFont, true>()},
        {S::NoteAddBackground, {}},
        {S::NoteBackgroundColor, {}},
        {S::NoteAddBackgroundColor, {}},
        {S::NoteBackgroundPicture, {}},
        {S::NoteAddBackgroundPicture, {}},
        {S::NotePicturePosition, {}},
        {S::NotePaddingTop, {}},
        {S::NotePaddingBottom, {}},
        {S::NotePaddingLeft, {}},
        {S::NotePaddingRight, {}},
        {S::CalendarFont, appliedFont<&A::FCalendarFont, false>()},
        {S::RecordsListFont, appliedFont<&A::FRecordsListFont, false>()},
        {S::WorkDays, applied<&A::FWorkDays>()},
        {S::Column1, {}},
        {S::Column2, {}},
        {S::Column1Mode, {}},
        {S::Column2Mode, {}},
        {S::Column3, {}},

        // Options\Calendar: the desktop background and the desktop calendar.
        {S::BackgroundMode, applied<&A::FBackgroundMode>(), Background},
        {S::BackgroundPicturePath, applied<&A::FBackgroundPicturePath>(), Background},
        {S::BackgroundFolderPath, applied<&A::FBackgroundFolderPath>(), Background},
        {S::FolderPictureName, applied<&A::FFolderPictureName>(), Background},
        {S::DesktopBackgroundColor, applied<&A::FDesktopBackgroundColor>(), Background},
        {S::BackgroundPicturePosition, applied<&A::FBackgroundPicturePosition>(), Background},
        {S::EnableRotation, applied<&A::FEnableRotation>(), Background},
        {S::RotationValue, applied<&A::FRotationValue>(), Background | ApplyLast},
        {S::RotationValueType, applied<&A::FRotationValueType>(), Background},
        {S::ChangerTime, applied<&A::FChangerTime>(), Background},
        {S::ShowOnPrimaryMonitor, applied<&A::FShowOnPrimaryMonitor>(), Background | AsItStands},
        {S::CalendarLeft, applied<&A::FCalendarLeft>(), Rectangle},
        {S::CalendarTop, applied<&A::FCalendarTop>(), Rectangle},
        {S::CalendarWidth, applied<&A::FCalendarWidth>(), Rectangle},
        {S::CalendarHeight, applied<&A::FCalendarHeight>(), Rectangle},
        {S::CellMode, applied<&A::FCellMode>()},
        {S::CellSkin, applied<&A::FCellSkin>()},
        {S::CellPicturePath, applied<&A::FCellPicturePath>(), NoFlag, cellPictureDefault},
        {S::CellColor, applied<&A::FCellColor>()},
        {S::ShowWeekNumbers, applied<&A::FWeekNumbersVisible>()},
        {S::CellSpacing, applied<&A::FCellSpacing>()},
        {S::CellBorder, applied<&A::FCellBorder>()},
        {S::CellTransparency, applied<&A::FCellTransparency>()},
        {S::CellBorderTransparency, applied<&A::FCellBorderTransparency>()},
        {S::DrawShadows, applied<&A::FDrawShadows>()},
        {S::ShadowColor, applied<&A::FCellShadowColor>()},
        {S::ShadowHorOffset, applied<&A::FShadowHorOffset>()},
        {S::ShadowVertOffset, applied<&A::FShadowVertOffset>()},
        {S::ShadowTransparency, applied<&A::FShadowTransparency>()},
        {S::CaptionFont, fontMembers<&A::FCaptionFontName, &A::FCaptionFontSize, &A::FCaptionColor, &A::FCaptionBold,
                                     &A::FCaptionItalic, &A::FCaptionUnderline>()},
        {S::CaptionHolidayColor, applied<&A::FCaptionHolidayColor>()},
        {S::CaptionShadowed, applied<&A::FCaptionShadowed>()},
        {S::RecordFont, fontMembers<&A::FRecordFontName, &A::FRecordFontSize, &A::FRecordColor, &A::FRecordBold,
                                    &A::FRecordItalic, &A::FRecordUnderline>()},
        {S::RecordShadowed, applied<&A::FRecordShadowed>()},
    };
    return rows;
}

const OptionRow& optionRow(settings::Key id) {
    for (const OptionRow& r : optionTable())
        if (r.id == id)
            return r;
    qFatal("no option value %s", qPrintable(settings::nameOf(id)));
}

Value fromVariant(settings::Key id, const QVariant& v) {
    switch (settings::row(id).type) {
    case settings::Type::Bool:
        return v.toBool();
    case settings::Type::Int:
        return v.toInt();
    case settings::Type::Double:
        return v.toDouble();
    case settings::Type::Text:
    case settings::Type::Binary:
        break;
    }
    return v.toString();
}

QVariant toVariant(const Value& v) {
    return std::visit([](const auto& x) { return QVariant(x); }, v);
}

Value firstRunValue(const OptionRow& r) {
    return r.computedDefault ? r.computedDefault() : fromVariant(r.id, settings::row(r.id).firstRun);
}

bool inCalendarKey(const OptionRow& r) {
    return settings::row(r.id).path == Path::Calendar;
}

Value modelValue(const OptionRow& r) {
    return fromVariant(r.id, settings::instance().value(r.id));
}

// A value in the form the applied side keeps it: a font decoded over the current one and written
// again, the check date as a whole day.
Value appliedForm(const OptionRow& r, const Value& v) {
    TAppliedSettings scratch;
    r.applied.set(scratch, modelValue(r));
    r.applied.set(scratch, v);
    return r.applied.get(scratch);
}

// An applied value becomes the program's.
void applyValue(const OptionRow& r, const Value& v) {
    settings::instance().setValue(r.id, toVariant(appliedForm(r, v)));
}

// The value as the program holds it: applied values in the model; the others in the dialog's control
// while it exists, else in the model.
Value currentValue(const OptionRow& r) {
    if (TOptionsFrm* f = optionsFrm(); f && !r.applied)
        if (std::optional<Value> shown = f->controlValue(r.id))
            return *shown;
    return modelValue(r);
}

// Puts a value where it lives while the program runs: its control while the dialog exists (the
// collect then applies it), else the model.
void putValue(const OptionRow& r, const Value& v) {
    if (TOptionsFrm* f = optionsFrm(); f && f->showControlValue(r.id, v))
        return;
    if (r.applied)
        applyValue(r, v);
    else
        settings::instance().setValue(r.id, toVariant(v));
}

// Reads one value; nullopt when it is missing or has another type.
std::optional<Value> readValue(const qv::Registry& reg, const OptionRow& r) {
    const QVariant v = settings::read(reg, r.id);
    if (!v.isValid())
        return std::nullopt;
    return fromVariant(r.id, v);
}

// Writes one value and makes it the program's.
void writeValue(qv::Registry& reg, const OptionRow& r, const Value& v) {
    settings::write(reg, r.id, toVariant(v));
    settings::instance().setValue(r.id, toVariant(v));
}

// Every value as it now stands becomes the program's.
void publishAll() {
    for (const OptionRow& r : optionTable())
        settings::instance().setValue(r.id, toVariant(currentValue(r)));
}

// Writes the rows that pass the filter, each key opened once, in table order.
template <typename Pred> void writeRows(Pred wanted) {
    qv::Registry reg;
    for (Path key : {Path::Options, Path::Calendar}) {
        bool open = false;
        for (const OptionRow& r : optionTable()) {
            if (settings::row(r.id).path != key || !wanted(r))
                continue;
            if (!open && !(open = reg.openKey(settings::pathOf(key), true)))
                break;
            writeValue(reg, r, currentValue(r));
        }
    }
}

// The dialog's value of a row applied (rows with both).
void collect(const OptionRow& r) {
    if (TOptionsFrm* f = optionsFrm(); f && r.applied)
        if (std::optional<Value> shown = f->controlValue(r.id))
            applyValue(r, *shown);
}

// Step 10 of the load, done safely: the picture that was shown last becomes the background
// only when its copy really exists.
bool adoptLastWallpaper() {
    const QString source = qv::programPath(QStringLiteral("Quorvel.bmp"));
    const QString target = qv::programPath(QStringLiteral("Calendar.bmp"));
    if (!QFileInfo::exists(source) ||
        !qv::copyFileAtomically(source, target, nullptr, qv::AtomicFile::Durability::Synced,
                                qv::AtomicFile::Links::Replace))
        return false;
    if (TOptionsFrm* f = optionsFrm()) {
        f->showControlValue(S::BackgroundMode, 1);
        f->showControlValue(S::BackgroundPicturePath, target);
    } else {
        settings::instance().setValue(S::BackgroundMode, 1);
        settings::instance().setValue(S::BackgroundPicturePath, target);
    }
    return true;
}

// The folder picture the background shows now: the listing's choice in the dialog, else the
// applied name where that file is still in the folder.
QString shownFolderPicture() {
    if (optionsFrm())
        return folderPictures().name(folderPictures().current());
    return QFileInfo(GetBackgroundPictureFile(false)).isFile() ? settings::instance().textValue(S::FolderPictureName)
                                                               : QString();
}

bool folderModeChosen() {
    if (TOptionsFrm* f = optionsFrm())
        return f->controlValue(S::BackgroundMode) == Value(2);
    return settings::instance().intValue(S::BackgroundMode) == 2;
}

// Sets the dialog's FUpdating for a scope and puts back what it was; nothing without a dialog.
class Updating {
public:
    Updating() : m_f(optionsFrm()), m_was(m_f && m_f->FUpdating) {
        if (m_f)
            m_f->FUpdating = true;
    }
    ~Updating() {
        if (m_f)
            m_f->FUpdating = m_was;
    }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    TOptionsFrm* m_f;
    bool m_was;
};

// Without the dialog the folder picture list follows the applied folder and picture.
void listAppliedFolder() {
    const settings::Settings& model = settings::instance();
    const QString name = model.textValue(S::FolderPictureName);
    FolderPictureList& list = folderPictures();
    list.load(model.textValue(S::BackgroundFolderPath));
    const int index = name.isEmpty() ? -1 : list.indexOf(name);
    if (index >= 0)
        list.setCurrent(index);
}

// Puts every value where it lives, in table order but with the late rows last.
void putAll(const std::vector<std::optional<Value>>& values) {
    const std::vector<OptionRow>& rows = optionTable();
    for (bool late : {false, true})
        for (size_t i = 0; i < rows.size(); ++i)
            if (bool(rows[i].flags & ApplyLast) == late && values[i])
                putValue(rows[i], *values[i]);
    if (TOptionsFrm* f = optionsFrm())
        f->showNoteBackgroundColorStyle();
    else
        listAppliedFolder();
}

bool g_firstRun = false;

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
    if (!reg.openKey(settings::pathOf(Path::Product), true))
        return;
    settings::write(reg, S::Program, settings::row(S::Program).firstRun);
    settings::write(reg, S::Version, settings::row(S::Version).firstRun);
    settings::write(reg, S::File, QCoreApplication::applicationFilePath());
}

namespace {

QString pictureFile(int mode, const QString& picture, const QString& folder, const QString& name) {
    switch (mode) {
    case 1:
        return picture;
    case 2:
        if (!folder.isEmpty() && !name.isEmpty())
            return folder + QLatin1Char('/') + name;
        return {};
    default:
        return {};
    }
}

} // namespace

QString BackgroundPictureFile(const TAppliedSettings& Settings) {
    return pictureFile(Settings.FBackgroundMode, Settings.FBackgroundPicturePath, Settings.FBackgroundFolderPath,
                       Settings.FFolderPictureName);
}

TAppliedSettings AppliedSettings() {
    TAppliedSettings s;
    for (const OptionRow& r : optionTable())
        if (r.applied)
            r.applied.set(s, modelValue(r));
    return s;
}

TFont AppliedFont(settings::Key key) {
    TFont font;
    if (key == S::TextEditorFont)
        setFont<true>(font, settings::instance().textValue(key));
    else
        setFont<false>(font, settings::instance().textValue(key));
    return font;
}

bool IsFirstRun() {
    return g_firstRun;
}

void ClearFirstRun() {
    g_firstRun = false;
}

QString GetBackgroundPictureFile(bool FromControls) {
    if (FromControls)
        return optionsFrm() ? BackgroundPictureFile(DialogSettings()) : QString(); // no controls to read
    const settings::Settings& model = settings::instance();
    return pictureFile(model.intValue(S::BackgroundMode), model.textValue(S::BackgroundPicturePath),
                       model.textValue(S::BackgroundFolderPath), model.textValue(S::FolderPictureName));
}

QString StoredBackgroundPictureFile() {
    using settings::readValue;
    return pictureFile(readValue(S::BackgroundMode).toInt(), readValue(S::BackgroundPicturePath).toString(),
                       readValue(S::BackgroundFolderPath).toString(), readValue(S::FolderPictureName).toString());
}

TAppliedSettings DialogSettings() {
    TAppliedSettings s = AppliedSettings();
    if (TOptionsFrm* f = optionsFrm())
        for (const OptionRow& r : optionTable())
            if (r.applied)
                if (std::optional<Value> shown = f->controlValue(r.id))
                    r.applied.set(s, *shown);
    return s;
}

OptionValue OptionValueFromVariant(settings::Key key, const QVariant& value) {
    return fromVariant(key, value);
}

QStringList InstalledCellSkins() {
    QStringList names;
    const QDir skins(qv::programPath(QStringLiteral("Skins")));
    for (const QFileInfo& file : skins.entryInfoList({QStringLiteral("*.skin")}, QDir::Files, QDir::Name))
        if (file.completeBaseName().compare(QStringLiteral("UserSkin"), Qt::CaseInsensitive) != 0)
            names.append(file.completeBaseName());
    return names;
}

QString CellSkinName(int CellSkin) {
    const QStringList names = InstalledCellSkins();
    return CellSkin >= 1 && CellSkin <= names.size() ? names.at(CellSkin - 1) : QString();
}

QStringList OptionValueNames(bool CalendarKey) {
    QStringList names;
    for (const OptionRow& r : optionTable())
        if (inCalendarKey(r) == CalendarKey)
            names.append(settings::nameOf(r.id));
    return names;
}

bool InitDefaultOptions() {
    {
        qv::Registry reg;
        g_firstRun = !reg.keyExists(settings::pathOf(Path::MainForm));
    }
    if (!g_firstRun)
        return false;
    Updating updating;
    // Every value to its first-run default, the dialog's design values included, so the
    // defaults do not hang on how the dialog was laid out.
    std::vector<std::optional<Value>> values;
    for (const OptionRow& r : optionTable())
        values.emplace_back(firstRunValue(r));
    putAll(values);
    SaveAllOptions();
    return true;
}

void LoadAllOptions() {
    Updating updating;
    const std::vector<OptionRow>& rows = optionTable();
    const auto at = [&rows](settings::Key id) { return size_t(&optionRow(id) - rows.data()); };
    std::vector<std::optional<Value>> stored(rows.size());
    std::vector<std::optional<Value>> values(rows.size());
    std::vector<bool> heal(rows.size(), false);
    {
        qv::Registry reg;
        for (Path key : {Path::Options, Path::Calendar}) {
            // A key that cannot be opened leaves the values as they are.
            if (!reg.openKey(settings::pathOf(key), true))
                continue;
            for (size_t i = 0; i < rows.size(); ++i) {
                const OptionRow& r = rows[i];
                if (settings::row(r.id).path != key)
                    continue;
                stored[i] = readValue(reg, r);
                if (stored[i]) {
                    values[i] = stored[i];
                    continue;
                }
                // Missing or of another type: healed and written back.
                heal[i] = true;
                if (settings::row(r.id).healing != settings::Healing::KeepFont)
                    values[i] = firstRunValue(r);
            }
        }
    }

    // The changer counts only in folder mode; without its switch its interval is not read.
    const size_t rotation = at(S::EnableRotation);
    const size_t changerTime = at(S::ChangerTime);
    if (values[rotation]) {
        const size_t mode = at(S::BackgroundMode);
        if (!stored[rotation]) {
            values[at(S::RotationValue)].reset();
            values[at(S::RotationValueType)].reset();
            heal[at(S::RotationValue)] = heal[at(S::RotationValueType)] = false;
        }
        const bool on = stored[rotation] && as<bool>(*stored[rotation]) && values[mode] && as<int>(*values[mode]) == 2;
        values[rotation] = on;
        values[changerTime] = on && stored[changerTime] ? *stored[changerTime] : Value(kChangerTimeUnset);
    }
    // The secondary monitor only where there is one.
    bool save = false;
    const size_t primary = at(S::ShowOnPrimaryMonitor);
    if (values[primary] && !as<bool>(*values[primary]) && qv::app::currentMonitors().size() != 2) {
        values[primary] = true;
        save = true;
    }

    putAll(values);

    // The stored folder picture left the folder: keep showing what was on the desktop. When that
    // cannot be copied, stay in folder mode with the listing's choice rather than point at a file
    // that is not there.
    const std::optional<Value>& storedName = stored[at(S::FolderPictureName)];
    if (values[at(S::BackgroundMode)] && folderModeChosen() &&
        shownFolderPicture() != (storedName ? as<QString>(*storedName) : QString())) {
        adoptLastWallpaper();
        save = true;
    }

    CollectOptionValues();
    for (bool h : heal)
        save = save || h;
    if (save)
        SaveAllOptions();
    publishAll();
}

void ShowProgramOptions() {
    if (!optionsFrm())
        return;
    // Read before any control moves: a row without an applied member lives in its control now.
    std::vector<std::optional<Value>> values;
    for (const OptionRow& r : optionTable())
        values.emplace_back(modelValue(r));
    Updating updating;
    putAll(values);
}

void CollectOptionValues() {
    for (const OptionRow& r : optionTable())
        collect(r);
}

void SaveAllOptions() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    CollectOptionValues();
    writeRows([](const OptionRow&) { return true; });
}

void SaveBackgroundSettings() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    for (const OptionRow& r : optionTable())
        if ((r.flags & Background) && !(r.flags & AsItStands))
            collect(r);
    writeRows([](const OptionRow& r) { return (r.flags & Background) != 0; });
}

void StopPictureChanger() {
    settings::instance().setValue(S::EnableRotation, false);
    if (TOptionsFrm* f = optionsFrm()) {
        Updating updating;
        f->showControlValue(S::EnableRotation, false);
    }
    SaveBackgroundSettings();
}

void SaveCalendarBounds() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    for (const OptionRow& r : optionTable())
        if (r.flags & Rectangle)
            collect(r);
    writeRows([](const OptionRow& r) { return (r.flags & Rectangle) != 0; });
}

// The single savers: their own value only.
void SaveUpdateCheckDate() {
    writeRows([](const OptionRow& r) { return &r == &optionRow(S::UpdateChecked); });
}

void SaveNotRemindVersion() {
    writeRows([](const OptionRow& r) { return &r == &optionRow(S::NotRemindVersion); });
}

void SaveDeleteConfirmation(bool On) {
    if (TOptionsFrm* f = optionsFrm())
        f->showControlValue(S::DeleteConfirmation, On);
    settings::writeValue(S::DeleteConfirmation, On);
}

void SaveDeleteConfirmation() {
    writeRows([](const OptionRow& r) { return &r == &optionRow(S::DeleteConfirmation); });
}

TTipSettings LoadTipSettings() {
    // Missing or wrong-typed values keep their defaults.
    return {settings::readValue(S::ShowTips).toBool(), settings::readValue(S::TipNumber).toInt()};
}

QString LoadBackupPath() {
    return settings::readValue(S::BackupPath).toString();
}

void SaveBackupPath(const QString& path) {
    settings::writeValue(S::BackupPath, path);
}

void SaveTipSettings(bool ShowTips, int TipNumber) {
    qv::Registry reg;
    if (reg.openKey(settings::pathOf(Path::Options), true)) {
        settings::write(reg, S::ShowTips, ShowTips);
        settings::write(reg, S::TipNumber, TipNumber);
    }
    settings::instance().setValue(S::ShowTips, ShowTips);
}

bool LoadAutomaticSpellChecking() {
    return settings::readValue(S::AutomaticSpellChecking).toBool();
}

void SaveAutomaticSpellChecking(bool On) {
    settings::writeValue(S::AutomaticSpellChecking, On);
}

bool LoadToolbarLayout() {
    const bool current = settings::readValue(S::ToolbarsVersion).toInt() == kToolbarsVersion;
    if (!current)
        WriteToolbarsVersion();
    MainWindowServices* main = qv::app::mainWindow();
    if (!main)
        return current;
    // A layout stored under another version is ignored now and replaced at the next save.
    if (current)
        main->LoadBarLayout(settings::pathOf(Path::MainToolbars));
    main->RepairRibbon();
    return current;
}

void WriteToolbarsVersion() {
    settings::writeValue(S::ToolbarsVersion, kToolbarsVersion);
}

void SaveToolbarLayout() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    if (MainWindowServices* main = qv::app::mainWindow())
        main->SaveBarLayout(settings::pathOf(Path::MainToolbars));
}
