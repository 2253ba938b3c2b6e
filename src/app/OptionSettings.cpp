#include "app/OptionSettings.h"

#include "app/BackgroundPicture.h"
#include "app/DisplayState.h"
#include "app/OptionsView.h"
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
// The Options dialog's share of the settings model: every value of Options and Options\Calendar.
// Its key, name, type, default and healing are the model's row; defaults, load and save all walk
// this table. The model alone holds the values: the dialog shows them when it opens and hands its
// choices back on OK or Apply.

using Value = OptionValue;

enum Flag : unsigned {
    NoFlag = 0,
    Background = 1, // written by SaveBackgroundSettings
    Rectangle = 2,  // written by SaveCalendarBounds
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

// Seven days, Sunday first: a character other than "1", or a day the text does not reach, is a day
// off.
AppliedBinding workDays() {
    return {[](const TAppliedSettings& s) -> Value { return s.FWorkDays; },
            [](TAppliedSettings& s, const Value& v) {
                const QString days = as<QString>(v);
                s.FWorkDays.clear();
                for (int d = 0; d < 7; ++d)
                    s.FWorkDays.append(d < days.size() && days.at(d) == QLatin1Char('1') ? QLatin1Char('1')
                                                                                         : QLatin1Char('0'));
            }};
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
        {S::WorkDays, workDays()},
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
        {S::RotationValue, applied<&A::FRotationValue>(), Background},
        {S::RotationValueType, applied<&A::FRotationValueType>(), Background},
        {S::ChangerTime, applied<&A::FChangerTime>(), Background},
        {S::ShowOnPrimaryMonitor, applied<&A::FShowOnPrimaryMonitor>(), Background},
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

// A value becomes the program's: an applied one in the form the program keeps it, the others as
// they come.
void putValue(const OptionRow& r, const Value& v) {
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
            writeValue(reg, r, modelValue(r));
        }
    }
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
    settings::instance().setValue(S::BackgroundMode, 1);
    settings::instance().setValue(S::BackgroundPicturePath, target);
    return true;
}

// The folder picture list follows the applied folder; the applied picture is chosen in it when the
// listing holds it, else the listing's own choice stays. Returns the picture chosen.
QString listAppliedFolder() {
    const settings::Settings& model = settings::instance();
    const QString name = model.textValue(S::FolderPictureName);
    FolderPictureList& list = folderPictures();
    list.load(model.textValue(S::BackgroundFolderPath));
    const int index = name.isEmpty() ? -1 : list.indexOf(name);
    if (index >= 0)
        list.setCurrent(index);
    return list.name(list.current());
}

// Every value becomes the program's, in table order.
void putAll(const std::vector<std::optional<Value>>& values) {
    const std::vector<OptionRow>& rows = optionTable();
    for (size_t i = 0; i < rows.size(); ++i)
        if (values[i])
            putValue(rows[i], *values[i]);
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
        return qv::app::optionsView().chosenBackgroundPicture();
    const settings::Settings& model = settings::instance();
    return pictureFile(model.intValue(S::BackgroundMode), model.textValue(S::BackgroundPicturePath),
                       model.textValue(S::BackgroundFolderPath), model.textValue(S::FolderPictureName));
}

QString StoredBackgroundPictureFile() {
    using settings::readValue;
    return pictureFile(readValue(S::BackgroundMode).toInt(), readValue(S::BackgroundPicturePath).toString(),
                       readValue(S::BackgroundFolderPath).toString(), readValue(S::FolderPictureName).toString());
}

void SetAppliedValue(TAppliedSettings& Settings, settings::Key key, const OptionValue& value) {
    if (const OptionRow& r = optionRow(key); r.applied)
        r.applied.set(Settings, value);
}

void SetOptionValue(settings::Key key, const OptionValue& value) {
    putValue(optionRow(key), value);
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
    std::vector<std::optional<Value>> values;
    for (const OptionRow& r : optionTable())
        values.emplace_back(firstRunValue(r));
    putAll(values);
    SaveAllOptions();
    return true;
}

void LoadAllOptions() {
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

    // The folder picture list follows the folder. A stored picture it no longer holds gives way to
    // the listing's choice, if it has one; in folder mode the picture that was shown last is kept on
    // the desktop when it can be copied, so that the background does not point at a file that is not
    // there.
    const QString listed = listAppliedFolder();
    const QString storedName = settings::instance().textValue(S::FolderPictureName);
    if (!storedName.isEmpty() && listed != storedName) {
        if (values[at(S::BackgroundMode)] && settings::instance().intValue(S::BackgroundMode) == 2) {
            adoptLastWallpaper();
            save = true;
        }
        if (!listed.isEmpty())
            settings::instance().setValue(S::FolderPictureName, listed);
    }

    for (bool h : heal)
        save = save || h;
    if (save)
        SaveAllOptions();
}

void SaveAllOptions() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    writeRows([](const OptionRow&) { return true; });
}

void SaveBackgroundSettings() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    writeRows([](const OptionRow& r) { return (r.flags & Background) != 0; });
}

void StopPictureChanger() {
    settings::instance().setValue(S::EnableRotation, false);
    qv::app::optionsView().showValue(S::EnableRotation, false);
    SaveBackgroundSettings();
}

void SaveCalendarBounds() {
    qv::RegistryBatch batch; // one write of the file for the whole save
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
    settings::writeValue(S::DeleteConfirmation, On);
    qv::app::optionsView().showValue(S::DeleteConfirmation, On);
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
