/*
 * Loads, holds and saves the program's registry values from one table whose rows give each value's
 * path, name, type, default and healing rule. The enum key indexes both that table and the model's
 * m_values, so the two must stay parallel. On the way in, load walks the table, read checks the
 * stored type and setValue keeps the result and signals a change; on the way out, save walks the
 * same table and passes the model's values to write. The model starts with first-run defaults, so
 * load has to come before save or the defaults replace what was stored.
 */
#include "app/Settings.h"

#include "platform/core/Colors.h"
#include "platform/registry/Registry.h"

#include <QtEndian>

#include <cstring>

namespace qv::settings {

namespace {

// The one place the maker's key is spelt. Literals, not QString globals: other files' globals are
// built from these before this file's globals would be.
constexpr char kRoot[] = "\\Software\\Velmora";
// Joined below kRoot to form the product key. The Program row spells the same text separately as a
// stored value, so changing this constant moves the key but leaves that default alone.
constexpr char kProduct[] = "Quorvel";
// Shared by five font rows. For the three KeepFont rows it reaches the model only through the
// constructor, because load leaves those values alone when nothing usable is stored.
constexpr char kDialogFont[] = "Tahoma,8,0000,-16777208,1";
// First-run value of ChangerTime. It is an ordinary valid double, so it is saved and read back
// through the same 8-byte form as any other and needs no special case here.
constexpr double kChangerTimeUnset = -700000.0;

// Encodes a double for storage in a fixed byte order whatever the host's own order is. For example
// 1.0 has the bits 3FF0000000000000 and is stored as 00 00 00 00 00 00 F0 3F; the Double case of
// read reverses this.
QByteArray doubleBytes(double value) {
    quint64 bits;
    // Copies the bit pattern. A cast to quint64 would convert the number instead, turning 1.5 into
    // 1, and reading it through a quint64 pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    // The array needs its full 8 bytes before the next line, which writes through a raw pointer
    // and does not grow it.
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint64>(bits, bytes.data());
    return bytes;
}

// Both string types count as text when reading, while write has a single string form, so a value
// found as an expandable string goes back through writeString.
bool isText(RegDataType t) {
    return t == RegDataType::String || t == RegDataType::ExpandString;
}

// Rows must follow the order of the Key enum, and a new key needs its row at the matching place.
// Rows of one path stand together so that load and save open each key once instead of switching
// back and forth. A name is unique only within its path: "Width" appears under three of them. A
// bare QVariant() means the row has no default, and save passes over such a value until something
// sets it.
std::vector<Row> makeTable() {
    return {
        {Key::Program, Path::Product, "Program", Type::Text, QVariant(QStringLiteral("Quorvel")), Healing::Default},
        {Key::Version, Path::Product, "Version", Type::Text, QVariant(QStringLiteral("2.2")), Healing::Default},
        {Key::File, Path::Product, "File", Type::Text, QVariant(QString()), Healing::Default},
        {Key::Splash, Path::Options, "Splash", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::Open, Path::Options, "Open", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::MinimizeToTray, Path::Options, "MinimizeToTray", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::MinimizeToTray2, Path::Options, "MinimizeToTray2", Type::Bool, QVariant(false), Healing::WriteBack},
        {Key::DeleteConfirmation, Path::Options, "DeleteConfirmation", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::Hotkey, Path::Options, "Hotkey", Type::Text, QVariant(QString()), Healing::WriteBack},
        {Key::ShowTips, Path::Options, "ShowTips", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::AutoCheckUpdates, Path::Options, "AutoCheckUpdates", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::UseProxy, Path::Options, "UseProxy", Type::Bool, QVariant(false), Healing::WriteBack},
        {Key::ProxyAddress, Path::Options, "ProxyAddress", Type::Text, QVariant(QString()), Healing::WriteBack},
        {Key::ProxyPort, Path::Options, "ProxyPort", Type::Int, QVariant(0), Healing::WriteBack},
        {Key::UpdateChecked, Path::Options, "UpdateChecked", Type::Int, QVariant(0), Healing::WriteBack},
        {Key::NotRemindVersion, Path::Options, "NotRemindVersion", Type::Int, QVariant(0), Healing::WriteBack},
        {Key::AutomaticSpellChecking, Path::Options, "AutomaticSpellChecking", Type::Bool, QVariant(true),
         Healing::WriteBack},
        {Key::UpdateListUrl, Path::Options, "UpdateListUrl", Type::Text, QVariant(QString()), Healing::WriteBack},
        {Key::TextEditorFont, Path::Options, "TextEditorFont", Type::Text, QVariant(QLatin1String(kDialogFont)),
         Healing::KeepFont},
        {Key::NoteAddBackground, Path::Options, "AddBackground", Type::Bool, QVariant(false), Healing::WriteBack},
        {Key::NoteBackgroundColor, Path::Options, "BackgroundColor", Type::Int, QVariant(int(clNone)),
         Healing::WriteBack},
        {Key::NoteAddBackgroundColor, Path::Options, "AddBackgroundColor", Type::Bool, QVariant(false),
         Healing::WriteBack},
        {Key::NoteBackgroundPicture, Path::Options, "BackgroundPicture", Type::Text, QVariant(QString()),
         Healing::WriteBack},
        {Key::NoteAddBackgroundPicture, Path::Options, "AddBackgroundPicture", Type::Bool, QVariant(false),
         Healing::WriteBack},
        {Key::NotePicturePosition, Path::Options, "PicturePosition", Type::Int, QVariant(0), Healing::WriteBack},
        {Key::NotePaddingTop, Path::Options, "PTop", Type::Int, QVariant(5), Healing::WriteBack},
        {Key::NotePaddingBottom, Path::Options, "PBottom", Type::Int, QVariant(5), Healing::WriteBack},
        {Key::NotePaddingLeft, Path::Options, "PLeft", Type::Int, QVariant(5), Healing::WriteBack},
        {Key::NotePaddingRight, Path::Options, "PRight", Type::Int, QVariant(5), Healing::WriteBack},
        {Key::CalendarFont, Path::Options, "CalendarFont", Type::Text, QVariant(QLatin1String(kDialogFont)),
         Healing::KeepFont},
        {Key::RecordsListFont, Path::Options, "RecordsListFont", Type::Text, QVariant(QLatin1String(kDialogFont)),
         Healing::KeepFont},
        {Key::WorkDays, Path::Options, "WorkDays", Type::Text, QVariant(QStringLiteral("0111110")), Healing::WriteBack},
        {Key::Column1, Path::Options, "Column1", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::Column2, Path::Options, "Column2", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::Column1Mode, Path::Options, "Column1Mode", Type::Int, QVariant(0), Healing::WriteBack},
        {Key::Column2Mode, Path::Options, "Column2Mode", Type::Int, QVariant(0), Healing::WriteBack},
        {Key::Column3, Path::Options, "Column3", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::TipNumber, Path::Options, "TipNumber", Type::Int, QVariant(0), Healing::Default},
        {Key::BackupPath, Path::Options, "BackupPath", Type::Text, QVariant(QString()), Healing::Default},
        {Key::Language, Path::Options, "Language", Type::Text, QVariant(QString()), Healing::Default},
        {Key::BackgroundMode, Path::Calendar, "BackgroundMode", Type::Int, QVariant(1), Healing::WriteBack},
        {Key::BackgroundPicturePath, Path::Calendar, "BackgroundPicturePath", Type::Text, QVariant(QString()),
         Healing::WriteBack},
        {Key::BackgroundFolderPath, Path::Calendar, "BackgroundFolderPath", Type::Text, QVariant(QString()),
         Healing::WriteBack},
        {Key::FolderPictureName, Path::Calendar, "FolderPictureName", Type::Text, QVariant(QString()),
         Healing::WriteBack},
        {Key::DesktopBackgroundColor, Path::Calendar, "BackgroundColor", Type::Int, QVariant(16777215),
         Healing::WriteBack},
        {Key::BackgroundPicturePosition, Path::Calendar, "BackgroundPicturePosition", Type::Int, QVariant(0),
         Healing::WriteBack},
        {Key::EnableRotation, Path::Calendar, "EnableRotation", Type::Bool, QVariant(false), Healing::WriteBack},
        {Key::RotationValue, Path::Calendar, "RotationValue", Type::Int, QVariant(5), Healing::WriteBack},
        {Key::RotationValueType, Path::Calendar, "RotationValueType", Type::Int, QVariant(1), Healing::WriteBack},
        {Key::ChangerTime, Path::Calendar, "ChangerTime", Type::Double, QVariant(kChangerTimeUnset),
         Healing::WriteBack},
        {Key::ShowOnPrimaryMonitor, Path::Calendar, "ShowOnPrimaryMonitor", Type::Bool, QVariant(true),
         Healing::WriteBack},
        {Key::CalendarLeft, Path::Calendar, "CalendarLeft", Type::Int, QVariant(110), Healing::WriteBack},
        {Key::CalendarTop, Path::Calendar, "CalendarTop", Type::Int, QVariant(21), Healing::WriteBack},
        {Key::CalendarWidth, Path::Calendar, "CalendarWidth", Type::Int, QVariant(169), Healing::WriteBack},
        {Key::CalendarHeight, Path::Calendar, "CalendarHeight", Type::Int, QVariant(193), Healing::WriteBack},
        {Key::CellMode, Path::Calendar, "CellMode", Type::Int, QVariant(0), Healing::WriteBack},
        {Key::CellSkin, Path::Calendar, "CellSkin", Type::Int, QVariant(0), Healing::WriteBack},
        {Key::CellPicturePath, Path::Calendar, "CellPicturePath", Type::Text, QVariant(QString()), Healing::WriteBack},
        {Key::CellColor, Path::Calendar, "CellColor", Type::Int, QVariant(10066329), Healing::WriteBack},
        {Key::ShowWeekNumbers, Path::Calendar, "ShowWeekNumbers", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::CellSpacing, Path::Calendar, "CellSpacing", Type::Int, QVariant(1), Healing::WriteBack},
        {Key::CellBorder, Path::Calendar, "CellBorder", Type::Int, QVariant(1), Healing::WriteBack},
        {Key::CellTransparency, Path::Calendar, "CellTransparency", Type::Int, QVariant(64), Healing::WriteBack},
        {Key::CellBorderTransparency, Path::Calendar, "CellBorderTransparency", Type::Int, QVariant(50),
         Healing::WriteBack},
        {Key::DrawShadows, Path::Calendar, "DrawShadows", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::ShadowColor, Path::Calendar, "ShadowColor", Type::Int, QVariant(0), Healing::WriteBack},
        {Key::ShadowHorOffset, Path::Calendar, "ShadowHorOffset", Type::Int, QVariant(8), Healing::WriteBack},
        {Key::ShadowVertOffset, Path::Calendar, "ShadowVertOffset", Type::Int, QVariant(8), Healing::WriteBack},
        {Key::ShadowTransparency, Path::Calendar, "ShadowTransparency", Type::Int, QVariant(80), Healing::WriteBack},
        {Key::CaptionFont, Path::Calendar, "CaptionFont", Type::Text, QVariant(QStringLiteral("Arial,10,B000,64250,1")),
         Healing::WriteBack},
        {Key::CaptionHolidayColor, Path::Calendar, "CaptionHolidayColor", Type::Int, QVariant(26367),
         Healing::WriteBack},
        {Key::CaptionShadowed, Path::Calendar, "CaptionShadowed", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::RecordFont, Path::Calendar, "RecordFont", Type::Text,
         QVariant(QStringLiteral("Arial,10,0000,16777215,1")), Healing::WriteBack},
        {Key::RecordShadowed, Path::Calendar, "RecordShadowed", Type::Bool, QVariant(true), Healing::WriteBack},
        {Key::ToolbarsVersion, Path::MainForm, "ToolbarsVersion", Type::Int, QVariant(0), Healing::Default},
        {Key::InterfaceColor, Path::MainForm, "InterfaceColor", Type::Text, QVariant(QStringLiteral("iMaginary")),
         Healing::Default},
        {Key::NativeColors, Path::MainForm, "NativeColors", Type::Bool, QVariant(false), Healing::Default},
        {Key::Interface, Path::MainForm, "Interface", Type::Int, QVariant(0), Healing::Default},
        {Key::MainLeft, Path::MainForm, "Left", Type::Int, QVariant(0), Healing::Default},
        {Key::MainTop, Path::MainForm, "Top", Type::Int, QVariant(0), Healing::Default},
        {Key::MainWidth, Path::MainForm, "Width", Type::Int, QVariant(0), Healing::Default},
        {Key::MainHeight, Path::MainForm, "Height", Type::Int, QVariant(0), Healing::Default},
        {Key::MainMaximized, Path::MainForm, "Maximized", Type::Bool, QVariant(false), Healing::Default},
        {Key::MinimizedRibbon, Path::MainForm, "MinimizedRibbon", Type::Bool, QVariant(false), Healing::Default},
        {Key::QATVisible, Path::MainForm, "QATVisible", Type::Bool, QVariant(true), Healing::Default},
        {Key::QATAbove, Path::MainForm, "QATAbove", Type::Bool, QVariant(true), Healing::Default},
        {Key::ShowCompletedAppointments, Path::MainForm, "ShowCompletedAppointments", Type::Bool, QVariant(true),
         Healing::Default},
        {Key::CalendarDateVisible, Path::MainForm, "CalendarDateVisible", Type::Bool, QVariant(true), Healing::Default},
        {Key::AutoHideBar, Path::MainForm, "AutoHideBar", Type::Bool, QVariant(false), Healing::Default},
        {Key::BarAlign, Path::MainForm, "BarAlign", Type::Int, QVariant(0), Healing::Default},
        {Key::BarWidth, Path::MainForm, "BarWidth", Type::Int, QVariant(), Healing::Default},
        {Key::QATItems, Path::MainToolbars, "QATItems", Type::Text, QVariant(), Healing::Default},
        {Key::MainGridColumns, Path::MainGrid, "CalendarColumnsList", Type::Text, QVariant(QString()),
         Healing::Default},
        {Key::MainGridSizes, Path::MainGrid, "CalendarSizeList", Type::Text, QVariant(QString()), Healing::Default},
        {Key::MainGridSort, Path::MainGrid, "CalendarSortList", Type::Text, QVariant(QString()), Healing::Default},
        {Key::ListGridColumns, Path::EntriesForm, "CalendarColumnsList", Type::Text, QVariant(QString()),
         Healing::Default},
        {Key::ListGridSizes, Path::EntriesForm, "CalendarSizeList", Type::Text, QVariant(QString()), Healing::Default},
        {Key::ListGridSort, Path::EntriesForm, "CalendarSortList", Type::Text, QVariant(QString()), Healing::Default},
        {Key::ListWidth, Path::EntriesForm, "Width", Type::Int, QVariant(), Healing::Default},
        {Key::ListHeight, Path::EntriesForm, "Height", Type::Int, QVariant(), Healing::Default},
        {Key::EditorLeft, Path::EditorForm, "Left", Type::Int, QVariant(0), Healing::Default},
        {Key::EditorTop, Path::EditorForm, "Top", Type::Int, QVariant(0), Healing::Default},
        {Key::EditorWidth, Path::EditorForm, "Width", Type::Int, QVariant(0), Healing::Default},
        {Key::EditorHeight, Path::EditorForm, "Height", Type::Int, QVariant(0), Healing::Default},
        {Key::EditorMaximized, Path::EditorForm, "Maximized", Type::Bool, QVariant(false), Healing::Default},
        {Key::EditorToolbarsLayout, Path::EditorToolbars, "Layout", Type::Binary, QVariant(), Healing::Default},
        {Key::AutoCorrectionActive, Path::SpellCheck, "AutoCorrectionActive", Type::Bool, QVariant(false),
         Healing::Default},
        {Key::AutomaticallyUseSuggestions, Path::SpellCheck, "AutomaticallyUseSuggestions", Type::Bool, QVariant(true),
         Healing::Default},
        {Key::CorrectCapsLock, Path::SpellCheck, "CorrectCapsLock", Type::Bool, QVariant(true), Healing::Default},
        {Key::CorrectInitialCaps, Path::SpellCheck, "CorrectInitialCaps", Type::Bool, QVariant(true), Healing::Default},
        {Key::CorrectSentenceCaps, Path::SpellCheck, "CorrectSentenceCaps", Type::Bool, QVariant(true),
         Healing::Default},
        {Key::DisableCapsLock, Path::SpellCheck, "DisableCapsLock", Type::Bool, QVariant(false), Healing::Default},
        {Key::ReplaceTextAsYouType, Path::SpellCheck, "ReplaceTextAsYouType", Type::Bool, QVariant(true),
         Healing::Default},
        {Key::IgnoreEmails, Path::SpellCheck, "IgnoreEmails", Type::Bool, QVariant(true), Healing::Default},
        {Key::IgnoreMixedCaseWords, Path::SpellCheck, "IgnoreMixedCaseWords", Type::Bool, QVariant(true),
         Healing::Default},
        {Key::IgnoreRepeatedWords, Path::SpellCheck, "IgnoreRepeatedWords", Type::Bool, QVariant(false),
         Healing::Default},
        {Key::IgnoreUpperCaseWords, Path::SpellCheck, "IgnoreUpperCaseWords", Type::Bool, QVariant(true),
         Healing::Default},
        {Key::IgnoreUrls, Path::SpellCheck, "IgnoreUrls", Type::Bool, QVariant(true), Healing::Default},
        {Key::IgnoreWordsWithNumbers, Path::SpellCheck, "IgnoreWordsWithNumbers", Type::Bool, QVariant(true),
         Healing::Default},
        {Key::DictionaryCount, Path::Dictionaries, "DictionaryCount", Type::Int, QVariant(0), Healing::Default},
        {Key::AddDictionary, Path::Dictionaries, "AddDictionary", Type::Int, QVariant(), Healing::Remove},
        {Key::CaseSensitive, Path::Search, "CaseSensitive", Type::Bool, QVariant(false), Healing::Default},
        {Key::WholeWords, Path::Search, "WholeWords", Type::Bool, QVariant(false), Healing::Default},
        {Key::SearchDescription, Path::Search, "SearchDescription", Type::Bool, QVariant(true), Healing::Default},
        {Key::TopMargin, Path::Print, "TopMargin", Type::Int, QVariant(20), Healing::Default},
        {Key::BottomMargin, Path::Print, "BottomMargin", Type::Int, QVariant(20), Healing::Default},
        {Key::LeftMargin, Path::Print, "LeftMargin", Type::Int, QVariant(20), Healing::Default},
        {Key::RightMargin, Path::Print, "RightMargin", Type::Int, QVariant(20), Healing::Default},
        {Key::HeaderFont, Path::Print, "HeaderFont", Type::Text, QVariant(QLatin1String(kDialogFont)),
         Healing::Default},
        {Key::FooterFont, Path::Print, "FooterFont", Type::Text, QVariant(QLatin1String(kDialogFont)),
         Healing::Default},
        {Key::HeaderAlignment, Path::Print, "HeaderAlignment", Type::Text, QVariant(QStringLiteral("Center")),
         Healing::Default},
        {Key::HeaderText, Path::Print, "HeaderText", Type::Text, QVariant(QStringLiteral("- &p -")), Healing::Default},
        {Key::PrintHeader, Path::Print, "PrintHeader", Type::Bool, QVariant(true), Healing::Default},
        {Key::FooterAlignment, Path::Print, "FooterAlignment", Type::Text, QVariant(QStringLiteral("Right")),
         Healing::Default},
        {Key::FooterText, Path::Print, "FooterText", Type::Text, QVariant(QStringLiteral("&d")), Healing::Default},
        {Key::PrintFooter, Path::Print, "PrintFooter", Type::Bool, QVariant(true), Healing::Default},
        {Key::SymbolFontIndex, Path::Symbol, "FontIndex", Type::Int, QVariant(-1), Healing::Default},
        {Key::SymbolCharsetIndex, Path::Symbol, "CharsetIndex", Type::Int, QVariant(-1), Healing::Default},
        {Key::SymbolBlockIndex, Path::Symbol, "BlockIndex", Type::Int, QVariant(-1), Healing::Default},
        {Key::SymbolColumn, Path::Symbol, "Symbol_C", Type::Int, QVariant(-1), Healing::Default},
        {Key::SymbolRow, Path::Symbol, "Symbol_R", Type::Int, QVariant(-1), Healing::Default},
        {Key::DrevantAsterFile, Path::DrevantAster, "File", Type::Text, QVariant(QString()), Healing::ReadOnly},
        {Key::DrevantBirchFile, Path::DrevantBirch, "File", Type::Text, QVariant(QString()), Healing::ReadOnly},
        {Key::FerrolinFile, Path::Ferrolin, "File", Type::Text, QVariant(QString()), Healing::ReadOnly},
    };
}

} // namespace

// Begins with a backslash and ends without one, so whoever appends a subkey supplies the
// separator, as productPath and the sibling cases of pathOf do.
QString rootPath() {
    return QLatin1String(kRoot);
}

// An empty relative gives the product key with no trailing backslash. Otherwise the separator is
// added here, so relative must not start with one: "Options" gives
// "\Software\Velmora\Quorvel\Options", while "\Options" would double the backslash.
QString productPath(const QString& relative) {
    const QString product = rootPath() + QLatin1Char('\\') + QLatin1String(kProduct);
    return relative.isEmpty() ? product : product + QLatin1Char('\\') + relative;
}

// The enum names and the stored key names differ in places, so take the spelling from here:
// Path::Calendar is "Options\Calendar", while Path::MainGrid is "MainForm\Calendar". Changing a
// string makes the program look in another key and leaves values already stored under the old one
// behind.
QString pathOf(Path path) {
    switch (path) {
    case Path::Product:
        return productPath();
    case Path::Options:
        return productPath(QStringLiteral("Options"));
    case Path::Calendar:
        return productPath(QStringLiteral("Options\\Calendar"));
    // No table row uses this path, so load and save do not touch it. The same holds for
    // SearchStrings and ReplaceStrings; such groups go through pathOf and the read and write
    // overloads that take a name.
    case Path::CustomColors:
        return productPath(QStringLiteral("Options\\CustomColors"));
    case Path::MainForm:
        return productPath(QStringLiteral("MainForm"));
    case Path::MainToolbars:
        return productPath(QStringLiteral("MainForm\\Toolbars"));
    case Path::MainGrid:
        return productPath(QStringLiteral("MainForm\\Calendar"));
    case Path::EntriesForm:
        return productPath(QStringLiteral("EntriesForm"));
    // The editor's key is called "CalendarForm" in the registry, and its toolbars lie below that.
    // It is unrelated to "Options\Calendar".
    case Path::EditorForm:
        return productPath(QStringLiteral("CalendarForm"));
    case Path::EditorToolbars:
        return productPath(QStringLiteral("CalendarForm\\Toolbars"));
    case Path::SpellCheck:
        return productPath(QStringLiteral("SpellCheck"));
    case Path::Dictionaries:
        return productPath(QStringLiteral("SpellCheck\\Dictionaries"));
    case Path::Search:
        return productPath(QStringLiteral("Search"));
    case Path::SearchStrings:
        return productPath(QStringLiteral("Search\\SearchStrings"));
    case Path::ReplaceStrings:
        return productPath(QStringLiteral("Search\\ReplaceStrings"));
    case Path::Print:
        return productPath(QStringLiteral("Print"));
    case Path::Symbol:
        return productPath(QStringLiteral("Symbol"));
    // The sibling programs hang from the root rather than from the product key, so these three
    // cases bypass productPath and add their own separator.
    case Path::DrevantAster:
        return rootPath() + QStringLiteral("\\DrevantAster");
    case Path::DrevantBirch:
        return rootPath() + QStringLiteral("\\DrevantBirch");
    case Path::Ferrolin:
        return rootPath() + QStringLiteral("\\Ferrolin");
    }
    // Each enumerator returns inside the switch, so this is reached only by a number cast to Path
    // that names none of them. With no default label, a compiler can still warn when a new
    // enumerator lacks its case.
    return productPath();
}

// The first call builds and checks the table, later calls return the same one. The language makes
// this initialisation run once even with several threads, and the rows never change afterwards, so
// references to them stay valid while the program runs.
const std::vector<Row>& table() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> t = makeTable();
        // The enum indexes the table.
        for (size_t i = 0; i < t.size(); ++i)
            if (size_t(t[i].key) != i)
                qFatal("settings table out of order at row %zu", i);
        // The loop above cannot notice rows missing at the end. If the FerrolinFile row were
        // dropped, every remaining row would still match its index and only this count would
        // differ.
        if (t.size() != size_t(Key::Count))
            qFatal("settings table has %zu rows for %d keys", t.size(), int(Key::Count));
        return t;
    }();
    return rows;
}

// The key is used directly as an index, which the check in table makes valid. Key::Count is no
// real key, and at() throws for it instead of reading past the end.
const Row& row(Key key) {
    return table().at(size_t(key));
}

// The name alone does not identify a value: MainLeft and EditorLeft both give "Left". Pair it with
// keyPathOf.
QString nameOf(Key key) {
    return QString::fromLatin1(row(key).name);
}

QString keyPathOf(Key key) {
    return pathOf(row(key).path);
}

// The row's path is not consulted, so the result depends on which key reg has open. With the
// editor's key open, asking for Key::MainLeft would return the editor's "Left", since name and
// type are the same in both rows.
QVariant read(const Registry& reg, Key key) {
    const Row& r = row(key);
    return read(reg, QString::fromLatin1(r.name), r.type);
}

// The stored type is asked for first and the value is fetched only when it fits, so nothing is
// converted between types. The text "1" under a Bool name therefore counts as unusable and does
// not read as true.
QVariant read(const Registry& reg, const QString& name, Type type) {
    const RegDataType t = reg.getDataType(name);
    switch (type) {
    case Type::Bool:
        if (t == RegDataType::Integer)
            return reg.readInteger(name) != 0;
        break;
    case Type::Int:
        if (t == RegDataType::Integer)
            return reg.readInteger(name);
        break;
    case Type::Text:
        if (isText(t))
            return reg.readString(name);
        break;
    case Type::Double:
        if (t == RegDataType::Binary) {
            const QByteArray bytes = reg.readBinaryData(name);
            // The decoding below reads exactly 8 bytes through a raw pointer, so shorter data
            // would be overrun. Longer data is refused too, since it cannot be what doubleBytes
            // produced.
            if (bytes.size() == 8) {
                const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
                double value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
        }
        break;
    case Type::Binary:
        if (t == RegDataType::Binary)
            return reg.readBinaryData(name);
        break;
    }
    // Reached for a type that does not fit and for a Double of the wrong length. The invalid
    // QVariant keeps "nothing usable stored" apart from a stored false, 0 or empty text, and
    // callers test isValid to choose a default.
    return {};
}

void write(Registry& reg, Key key, const QVariant& value) {
    const Row& r = row(key);
    write(reg, QString::fromLatin1(r.name), r.type, value);
}

// QVariant converts the value to the row's type, and what it cannot convert becomes false, 0 or
// empty. An invalid value would thus be stored as a real zero, which is why save filters those out
// before calling. The key must already be open for writing.
void write(Registry& reg, const QString& name, Type type, const QVariant& value) {
    switch (type) {
    case Type::Bool:
        reg.writeBool(name, value.toBool());
        break;
    case Type::Int:
        reg.writeInteger(name, value.toInt());
        break;
    case Type::Text:
        reg.writeString(name, value.toString());
        break;
    case Type::Double:
        // Goes through doubleBytes because read accepts a double only as 8 bytes of binary data.
        reg.writeBinaryData(name, doubleBytes(value.toDouble()));
        break;
    case Type::Binary:
        reg.writeBinaryData(name, value.toByteArray());
        break;
    }
}

// Asks the registry itself and not the settings object, so it also works before load and does not
// see unsaved changes in the model. The model is not updated and the row's healing rule plays no
// part.
QVariant readValue(Key key, const QVariant& fallback) {
    const Row& r = row(key);
    Registry reg;
    const QString path = pathOf(r.path);
    if (reg.keyExists(path) && reg.openKeyReadOnly(path))
        if (QVariant v = read(reg, key); v.isValid())
            return v;
    // The row's default wins over the caller's fallback. With nothing stored,
    // readValue(Key::BarWidth, 200) gives 200 because that row has no default, while
    // readValue(Key::BarAlign, 200) gives 0.
    return r.firstRun.isValid() ? r.firstRun : fallback;
}

// Stores one value at once, without a save of the rest. Healing rules are not checked here, so
// keeping ReadOnly keys away from this function is up to the caller.
void writeValue(Key key, const QVariant& value) {
    Registry reg;
    if (reg.openKey(keyPathOf(key), true))
        write(reg, key, value);
    // Stands outside the if, so the running program takes the value even when the key could not be
    // opened. Listeners hear of it through changed if it differs from the current one.
    instance().setValue(key, value);
}

// Gives each row one slot in table order, which is what lets a Key index m_values. The slots are
// filled directly, so no changed signal is sent for the defaults.
Settings::Settings(QObject* parent) : QObject(parent) {
    m_values.reserve(table().size());
    for (const Row& r : table())
        m_values.push_back(r.firstRun);
}

// Returns an invalid QVariant for a row without a default that has not been set; the typed getters
// then turn it into false, 0 or empty text. Use this function where unset and zero must be told
// apart.
QVariant Settings::value(Key key) const {
    return m_values.at(size_t(key));
}

// The value is kept as given, with no check against the row's type; conversion happens later, in
// the typed getters and in write.
void Settings::setValue(Key key, const QVariant& value) {
    QVariant& v = m_values.at(size_t(key));
    // Setting an equal value is silent, so a repeated load signals only real differences. Validity
    // is compared as well, so that an unset value is never taken as equal to a set one, because
    // save skips the first and writes the second.
    if (v == value && v.isValid() == value.isValid())
        return;
    // Stored before the signal, so a listener that calls value from its slot already sees the new
    // one.
    v = value;
    emit changed(key);
}

// Only reads the registry, and signals each change as it goes, so a listener called midway can
// still find older values for later rows. The returned keys are in table order, and the caller has
// to write them back. Calling it again discards unsaved changes, as stored values and defaults
// replace those in the model.
std::vector<Key> Settings::load() {
    std::vector<Key> healed;
    Registry reg;
    Path open = Path::Product;
    bool isOpen = false;
    for (const Row& r : table()) {
        // Opens a key only when the path changes, so the three Product rows share one opening.
        // After a failure isOpen stays false and the next row of the same path tries again.
        if (!isOpen || open != r.path) {
            const QString path = pathOf(r.path);
            // When the key is missing, reg is still on the one opened before it, and isOpen must
            // say so. Without this, a missing "CalendarForm" would let EditorWidth pick up the
            // "Width" of "EntriesForm", the path just before it in the table.
            isOpen = reg.keyExists(path) && reg.openKeyReadOnly(path);
            open = r.path;
        }
        // A missing key and an unusable value both end up as an invalid QVariant, so the healing
        // below treats them alike.
        const QVariant stored = isOpen ? read(reg, r.key) : QVariant();
        if (stored.isValid()) {
            setValue(r.key, stored);
            continue;
        }
        switch (r.healing) {
        case Healing::WriteBack:
            setValue(r.key, r.firstRun);
            healed.push_back(r.key);
            break;
        // The model is not touched: on a first load it still holds the constructor's default, on a
        // later one the font in use. That font is what the caller then writes back.
        case Healing::KeepFont:
            healed.push_back(r.key);
            break;
        // For a Remove row the default is invalid, so after a load isValid on its value tells
        // whether the request was present. Rows such as BarWidth also become unset here.
        case Healing::Default:
        case Healing::ReadOnly:
        case Healing::Remove:
            setValue(r.key, r.firstRun);
            break;
        }
    }
    return healed;
}

void Settings::save() const {
    // It has to be a named local to last for the whole loop; an unnamed temporary would end on
    // this line. Being declared before reg, it is also destroyed after it.
    RegistryBatch batch; // one write of the file for the whole save
    Registry reg;
    bool isOpen = false;
    Path open = Path::Product;
    for (const Row& r : table()) {
        // This comes before the key is opened because opening creates a missing key, and the
        // sibling programs' keys must not be created from here. Skipping Remove rows avoids
        // raising a request again, and skipping unset values leaves whatever is stored under them
        // untouched.
        if (r.healing == Healing::ReadOnly || r.healing == Healing::Remove || !value(r.key).isValid())
            continue;
        if (!isOpen || open != r.path) {
            isOpen = reg.openKey(pathOf(r.path), true);
            open = r.path;
        }
        // If a key cannot be opened its values are passed over without any report to the caller,
        // and the save goes on with the other paths.
        if (isOpen)
            write(reg, r.key, value(r.key));
    }
}

// Created on first use, holding defaults until someone calls load. Its constructor calls table, so
// the table is complete earlier and is destroyed later than this object.
Settings& instance() {
    static Settings settings;
    return settings;
}

} // namespace qv::settings
