#pragma once

// Every registry value the program keeps, in one table: an enum key per value, where it lives, its
// type, its first-run default and what a read does with a value that is missing or of another type.
// Nothing outside this file spells a value name or the root path; readers and writers go through
// the model (or, for the few groups whose value names are data, through its key paths).

#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

namespace qv {
class Registry;
}

namespace qv::settings {

// The maker's key under HKEY_CURRENT_USER; the product and its sibling programs live below it.
QString rootPath();
// "\Software\Velmora\Quorvel", or a key below it ("Options\Calendar").
QString productPath(const QString& relative = {});

// The key paths, relative to the product key unless they name a sibling program.
enum class Path {
    Product,
    Options,
    Calendar,
    CustomColors,
    MainForm,
    MainToolbars,
    MainGrid,
    EntriesForm,
    EditorForm,
    EditorToolbars,
    SpellCheck,
    Dictionaries,
    Search,
    SearchStrings,
    ReplaceStrings,
    Print,
    Symbol,
    DrevantAster,
    DrevantBirch,
    Ferrolin,
};
QString pathOf(Path path);

enum class Key {
    // The product key.
    Program,
    Version,
    File,
    // Options: the Options dialog's values, in the order they are written.
    Splash,
    Open,
    MinimizeToTray,
    MinimizeToTray2,
    DeleteConfirmation,
    Hotkey,
    ShowTips,
    AutoCheckUpdates,
    UseProxy,
    ProxyAddress,
    ProxyPort,
    UpdateChecked,
    NotRemindVersion,
    AutomaticSpellChecking,
    UpdateListUrl,
    TextEditorFont,
    NoteAddBackground,
    NoteBackgroundColor,
    NoteAddBackgroundColor,
    NoteBackgroundPicture,
    NoteAddBackgroundPicture,
    NotePicturePosition,
    NotePaddingTop,
    NotePaddingBottom,
    NotePaddingLeft,
    NotePaddingRight,
    CalendarFont,
    RecordsListFont,
    WorkDays,
    Column1,
    Column2,
    Column1Mode,
    Column2Mode,
    Column3,
    // Options: kept by other windows.
    TipNumber,
    BackupPath,
    Language,
    // Options\Calendar: the desktop background and the desktop calendar, in the order they are written.
    BackgroundMode,
    BackgroundPicturePath,
    BackgroundFolderPath,
    FolderPictureName,
    DesktopBackgroundColor,
    BackgroundPicturePosition,
    EnableRotation,
    RotationValue,
    RotationValueType,
    ChangerTime,
    ShowOnPrimaryMonitor,
    CalendarLeft,
    CalendarTop,
    CalendarWidth,
    CalendarHeight,
    CellMode,
    CellSkin,
    CellPicturePath,
    CellColor,
    ShowWeekNumbers,
    CellSpacing,
    CellBorder,
    CellTransparency,
    CellBorderTransparency,
    DrawShadows,
    ShadowColor,
    ShadowHorOffset,
    ShadowVertOffset,
    ShadowTransparency,
    CaptionFont,
    CaptionHolidayColor,
    CaptionShadowed,
    RecordFont,
    RecordShadowed,
    // MainForm: the main window.
    ToolbarsVersion,
    InterfaceColor,
    NativeColors,
    Interface,
    MainLeft,
    MainTop,
    MainWidth,
    MainHeight,
    MainMaximized,
    MinimizedRibbon,
    QATVisible,
    QATAbove,
    ShowCompletedAppointments,
    CalendarDateVisible,
    AutoHideBar,
    BarAlign,
    BarWidth,
    // MainForm\Toolbars: the quick access toolbar's commands.
    QATItems,
    // MainForm\Calendar and EntriesForm: the two entries grids.
    MainGridColumns,
    MainGridSizes,
    MainGridSort,
    ListGridColumns,
    ListGridSizes,
    ListGridSort,
    // EntriesForm: the day entries list.
    ListWidth,
    ListHeight,
    // CalendarForm: the entry editor.
    EditorLeft,
    EditorTop,
    EditorWidth,
    EditorHeight,
    EditorMaximized,
    EditorToolbarsLayout,
    // SpellCheck: the spell checker's options, in the order they are written.
    AutoCorrectionActive,
    AutomaticallyUseSuggestions,
    CorrectCapsLock,
    CorrectInitialCaps,
    CorrectSentenceCaps,
    DisableCapsLock,
    ReplaceTextAsYouType,
    IgnoreEmails,
    IgnoreMixedCaseWords,
    IgnoreRepeatedWords,
    IgnoreUpperCaseWords,
    IgnoreUrls,
    IgnoreWordsWithNumbers,
    // SpellCheck\Dictionaries.
    DictionaryCount,
    AddDictionary,
    // Search.
    CaseSensitive,
    WholeWords,
    SearchDescription,
    // Print, in the order they are written.
    TopMargin,
    BottomMargin,
    LeftMargin,
    RightMargin,
    HeaderFont,
    FooterFont,
    HeaderAlignment,
    HeaderText,
    PrintHeader,
    FooterAlignment,
    FooterText,
    PrintFooter,
    // Symbol: the Symbol dialog's last state.
    SymbolFontIndex,
    SymbolCharsetIndex,
    SymbolBlockIndex,
    SymbolColumn,
    SymbolRow,
    // The sibling programs' own keys, only read.
    DrevantAsterFile,
    DrevantBirchFile,
    FerrolinFile,
    Count
};

// How a value is stored: Bool and Int as a DWORD (any non-zero reads true), Text as REG_SZ (REG_EXPAND_SZ
// reads too), Double as an IEEE double in 8 little-endian bytes, Binary as raw bytes.
enum class Type { Bool, Int, Text, Double, Binary };

// What a read does with a value that is missing or of another type.
enum class Healing {
    WriteBack, // takes its first-run default and the load writes it back at once
    KeepFont,  // the font stays as it is, and the load writes it back
    Default,   // reads as its default; nothing is written
    Remove,    // a one-shot request: present means asked, and the reader deletes it
    ReadOnly,  // another program's value: read as found, never written
};

struct Row {
    Key key;
    Path path;
    const char* name;
    Type type;
    QVariant firstRun; // invalid where the default is not fixed (the owner's current value)
    Healing healing;
};

// The table, one row per key in enum order.
const std::vector<Row>& table();
const Row& row(Key key);
QString nameOf(Key key);
QString keyPathOf(Key key);

// The stored value when present with the row's type, else an invalid QVariant. The registry must
// have the row's key open.
QVariant read(const Registry& reg, Key key);
void write(Registry& reg, Key key, const QVariant& value);
// The same, for the groups whose value names are data (numbered entries, history lists).
QVariant read(const Registry& reg, const QString& name, Type type);
void write(Registry& reg, const QString& name, Type type, const QVariant& value);

// One value read on its own: the stored one, else the row's default (a row without one gives
// fallback). Never creates the key.
QVariant readValue(Key key, const QVariant& fallback = {});
// One value written on its own, its key created when missing; the program's settings object follows.
void writeValue(Key key, const QVariant& value);

// The values as one object: typed get and set, a signal per change, one load and one save.
class Settings : public QObject {
    Q_OBJECT
public:
    explicit Settings(QObject* parent = nullptr);

    QVariant value(Key key) const;
    bool boolValue(Key key) const { return value(key).toBool(); }
    int intValue(Key key) const { return value(key).toInt(); }
    QString textValue(Key key) const { return value(key).toString(); }
    double doubleValue(Key key) const { return value(key).toDouble(); }
    void setValue(Key key, const QVariant& value);

    // Reads every value (missing or wrong-typed ones take their default); returns the keys that
    // heal by being written back.
    std::vector<Key> load();
    // Writes every value that the program writes, key by key in table order, in one file write.
    void save() const;

signals:
    void changed(qv::settings::Key key);

private:
    std::vector<QVariant> m_values;
};

// The program's one settings object: the values as last loaded or saved, whether or not a dialog
// that edits them exists.
Settings& instance();

} // namespace qv::settings
