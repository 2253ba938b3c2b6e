/*
 * Drives the options form against a registry kept in a file and checks what the form stores, what
 * it loads back and how it repairs damaged values. Tables of name and typed value are the common
 * currency: writeValues puts one into a key, and expectValues reads it back and compares type,
 * content and order. Tests that need a later start call returningUser, edit the registry through a
 * short-lived qv::Registry and create the form afterwards, so that its load sees the edit. Results
 * are then read from the dialog's controls, from AppliedSettings() and from the registry itself.
 * Two tests at the end of the chain need no form: one parses font texts directly, the other calls
 * LoadToolbarLayout.
 */
#include "app/OptionSettings.h"
#include "OptionsDialogFixture.h"
#include "app/OptionsControls.h"

#include <QRadioButton>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVariant>

namespace {

using qv::test::kCalendar;
using qv::test::kMainForm;
using qv::test::kOptions;

class OptionSettingsTest : public qv::test::OptionsDialogFixture {};

// One stored value. The type held by the QVariant decides which registry type is written or
// expected, so 1 and the text "1" are different entries. A null QString still has the type QString
// and so stands for a text value.
struct Expected {
    const char* name;
    QVariant value; // int: a dword; QString: text; QByteArray: binary
};

// Compares a whole key with a table. A failed ASSERT leaves only this helper, not the calling
// test: the rest of the table goes unchecked, the test is marked as failed and the caller goes on
// with its next line.
void expectValues(const QString& key, const std::vector<Expected>& table) {
    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly(key));
    QStringList names;
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        names.append(QString::fromLatin1(e.name));
        // In each branch the stored type is asserted before the value is read, so a value of
        // another type is reported as such and never reaches the wrong reader.
        switch (e.value.typeId()) {
        case QMetaType::Int:
            ASSERT_EQ(reg.getDataType(e.name), qv::RegDataType::Integer);
            EXPECT_EQ(reg.readInteger(e.name), e.value.toInt());
            break;
        case QMetaType::QString:
            ASSERT_EQ(reg.getDataType(e.name), qv::RegDataType::String);
            // A null QString compares equal to an empty one, so table entries with QString() ask
            // for an empty stored text.
            EXPECT_EQ(reg.readString(e.name), e.value.toString());
            break;
        // Whatever is neither int nor QString ends here. An entry made from a bool would therefore
        // be expected as binary data; flags have to be written as the ints 0 and 1.
        default:
            ASSERT_EQ(reg.getDataType(e.name), qv::RegDataType::Binary);
            // Hex text keeps a mismatch legible: the two bytes 1 and 2 are shown as "01 02".
            EXPECT_EQ(reg.readBinaryData(e.name).toHex(' '), e.value.toByteArray().toHex(' '));
        }
    }
    // Exactly these values, in the order they are written.
    EXPECT_EQ(reg.getValueNames(), names);
}

// The options key after a first run, in stored order, which counts because expectValues compares
// the list of names as a whole. WorkDays has one digit for each day and begins with Sunday, so
// 0111110 means Monday to Friday. A font text holds family, size, four style places, colour and
// character set; a style place has its letter from BIUS when set and 0 when not.
const std::vector<Expected> kOptionsDefaults = {{"Splash", 1},
                                                {"Open", 1},
                                                {"MinimizeToTray", 1},
                                                {"MinimizeToTray2", 0},
                                                {"DeleteConfirmation", 1},
                                                {"Hotkey", QString()},
                                                {"ShowTips", 1},
                                                {"AutoCheckUpdates", 1},
                                                {"UseProxy", 0},
                                                {"ProxyAddress", QString()},
                                                {"ProxyPort", 0},
                                                {"UpdateChecked", 0},
                                                {"NotRemindVersion", 0},
                                                {"AutomaticSpellChecking", 1},
                                                {"UpdateListUrl", QString()},
                                                {"TextEditorFont", QStringLiteral("Tahoma,8,0000,-16777208,1")},
                                                {"AddBackground", 0},
                                                {"BackgroundColor", 536870911},
                                                {"AddBackgroundColor", 0},
                                                {"BackgroundPicture", QString()},
                                                {"AddBackgroundPicture", 0},
                                                {"PicturePosition", 0},
                                                {"PTop", 5},
                                                {"PBottom", 5},
                                                {"PLeft", 5},
                                                {"PRight", 5},
                                                {"CalendarFont", QStringLiteral("Tahoma,8,0000,-16777208,1")},
                                                {"RecordsListFont", QStringLiteral("Tahoma,8,0000,-16777208,1")},
                                                {"WorkDays", QStringLiteral("0111110")},
                                                {"Column1", 1},
                                                {"Column2", 1},
                                                {"Column1Mode", 0},
                                                {"Column2Mode", 0},
                                                {"Column3", 1}};

// The calendar key after a first run. BackgroundColor also exists in the options key, there with
// 536870911 and here with 16777215, so a name identifies a value only together with its key.
const std::vector<Expected> kCalendarDefaults = {{"BackgroundMode", 1},
                                                 {"BackgroundPicturePath", QString()},
                                                 {"BackgroundFolderPath", QString()},
                                                 {"FolderPictureName", QString()},
                                                 {"BackgroundColor", 16777215},
                                                 {"BackgroundPicturePosition", 0},
                                                 {"EnableRotation", 0},
                                                 {"RotationValue", 5},
                                                 {"RotationValueType", 1},
                                                 {"ChangerTime", QByteArray::fromHex("00000000c05c25c1")},
                                                 {"ShowOnPrimaryMonitor", 1},
                                                 {"CalendarLeft", 110},
                                                 {"CalendarTop", 21},
                                                 {"CalendarWidth", 169},
                                                 {"CalendarHeight", 193},
                                                 {"CellMode", 0},
                                                 {"CellSkin", 0},
                                                 {"CellPicturePath", QString()},
                                                 {"CellColor", 10066329},
                                                 {"ShowWeekNumbers", 1},
                                                 {"CellSpacing", 1},
                                                 {"CellBorder", 1},
                                                 {"CellTransparency", 64},
                                                 {"CellBorderTransparency", 50},
                                                 {"DrawShadows", 1},
                                                 {"ShadowColor", 0},
                                                 {"ShadowHorOffset", 8},
                                                 {"ShadowVertOffset", 8},
                                                 {"ShadowTransparency", 80},
                                                 {"CaptionFont", QStringLiteral("Arial,10,B000,64250,1")},
                                                 {"CaptionHolidayColor", 26367},
                                                 {"CaptionShadowed", 1},
                                                 {"RecordFont", QStringLiteral("Arial,10,0000,16777215,1")},
                                                 {"RecordShadowed", 1}};

// German differs from US English in the first day of the week and in its number format. Both
// rounds are compared with the same tables, so neither difference may reach the stored values.
TEST_F(OptionSettingsTest, FirstRunWritesEveryDefaultWhateverTheLocale) {
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // Without its file the registry is empty again, which is what makes the second round a
        // first run too.
        QFile::remove(env->registryFile());
        createForm();
        EXPECT_TRUE(IsFirstRun());
        expectValues(kOptions, kOptionsDefaults);
        expectValues(kCalendar, kCalendarDefaults);
        qv::Registry reg;
        EXPECT_FALSE(reg.keyExists(kMainForm)); // the main window creates it
        // The defaults must also be in force, not just stored: "Arial,10,B000,64250,1" has to
        // arrive as the family Arial with bold set by the B.
        EXPECT_EQ(AppliedSettings().FWorkDays, QStringLiteral("0111110"));
        EXPECT_EQ(AppliedSettings().FCaptionFontName, QStringLiteral("Arial"));
        EXPECT_TRUE(AppliedSettings().FCaptionBold);
    }
}

// Both edits differ from the first-run defaults, 7 against 1 and "1000001" against "0111110", so a
// start that wrote its defaults again would be noticed. The digits at both ends of the text are
// set, hence the checks on boxes 0 and 6.
TEST_F(OptionSettingsTest, ASecondStartKeepsTheStoredValues) {
    createForm();
    returningUser();
    {
        // The block ends the life of this object before the form is created again, so the edits
        // are complete when the form loads.
        qv::Registry reg;
        reg.openKey(kCalendar, true);
        reg.writeInteger("CellSpacing", 7);
        // A further openKey moves the same object to another key, and the writes below it go
        // there.
        reg.openKey(kOptions, true);
        reg.writeString("WorkDays", "1000001");
    }
    TOptionsFrm* f = createForm();
    EXPECT_FALSE(IsFirstRun());
    EXPECT_EQ(control<QSpinBox>("cellSpacingSpin")->value(), 7);
    EXPECT_EQ(AppliedSettings().FCellSpacing, 7);
    EXPECT_EQ(AppliedSettings().FWorkDays, QStringLiteral("1000001"));
    EXPECT_TRUE(f->weekDayBox(0)->isChecked());
    EXPECT_TRUE(f->weekDayBox(6)->isChecked());
}

// The counterpart of expectValues, with the same choice by type, so what one writes the other
// accepts. Passing true to openKey creates a key that does not exist yet. The values go in one
// after the other, and that sequence becomes the stored order that expectValues checks.
void writeValues(const QString& key, const std::vector<Expected>& table) {
    qv::Registry reg;
    ASSERT_TRUE(reg.openKey(key, true));
    for (const Expected& e : table) {
        switch (e.value.typeId()) {
        case QMetaType::Int:
            reg.writeInteger(e.name, e.value.toInt());
            break;
        case QMetaType::QString:
            reg.writeString(e.name, e.value.toString());
            break;
        default:
            reg.writeBinaryData(e.name, e.value.toByteArray());
        }
    }
}

// Keeps the table order, because the result is compared with OptionValueNames as an ordered list.
QStringList namesOf(const std::vector<Expected>& table) {
    QStringList names;
    for (const Expected& e : table)
        names.append(QString::fromLatin1(e.name));
    return names;
}

// Every value away from its first-run default (where the values allow it together: the changer
// needs folder mode, a secondary monitor needs two).
const std::vector<Expected> kOptionsChanged = {
    {"Splash", 0},
    {"Open", 0},
    {"MinimizeToTray", 0},
    {"MinimizeToTray2", 1},
    {"DeleteConfirmation", 0},
    {"Hotkey", QStringLiteral("Ctrl+Alt+Q")},
    {"ShowTips", 0},
    {"AutoCheckUpdates", 0},
    {"UseProxy", 1},
    {"ProxyAddress", QStringLiteral("proxy.example")},
    {"ProxyPort", 8080},
    {"UpdateChecked", 45000},
    {"NotRemindVersion", 23},
    {"AutomaticSpellChecking", 0},
    {"UpdateListUrl", QStringLiteral("http://127.0.0.1:8080/versions/quorvel.xml")},
    {"TextEditorFont", QStringLiteral("DejaVu Serif,11,BIUS,255,204")},
    {"AddBackground", 1},
    {"BackgroundColor", 12345},
    {"AddBackgroundColor", 1},
    {"BackgroundPicture", QStringLiteral("/notes/back.png")},
    {"AddBackgroundPicture", 1},
    {"PicturePosition", 3},
    {"PTop", 1},
    {"PBottom", 2},
    {"PLeft", 3},
    {"PRight", 4},
    {"CalendarFont", QStringLiteral("DejaVu Sans,9,B000,-16777208,1")},
    {"RecordsListFont", QStringLiteral("Liberation Sans,12,0I00,-16777208,0")},
    {"WorkDays", QStringLiteral("1101000")},
    {"Column1", 0},
    {"Column2", 0},
    {"Column1Mode", 2},
    {"Column2Mode", 3},
    {"Column3", 0}};

// A function and not a constant, since the folder lies below the test's program folder and is
// known only at run time. Two values stay at their first-run default: ShowOnPrimaryMonitor at 1
// and CellSkin at 0. The other values differ from kCalendarDefaults.
std::vector<Expected> calendarChanged(const QString& folder) {
    return {{"BackgroundMode", 2},
            {"BackgroundPicturePath", QStringLiteral("/pictures/one.png")},
            {"BackgroundFolderPath", folder},
            {"FolderPictureName", QStringLiteral("c.png")},
            {"BackgroundColor", 0x123456},
            {"BackgroundPicturePosition", 4},
            {"EnableRotation", 1},
            {"RotationValue", 30},
            {"RotationValueType", 0},
            {"ChangerTime", QByteArray::fromHex("0000000000f6e640")}, // 46000.0
            {"ShowOnPrimaryMonitor", 1},
            {"CalendarLeft", 50},
            {"CalendarTop", 30},
            {"CalendarWidth", 150},
            {"CalendarHeight", 120},
            {"CellMode", 2},
            {"CellSkin", 0},
            {"CellPicturePath", QStringLiteral("/cells/cell.png")},
            {"CellColor", 0x00FF00},
            {"ShowWeekNumbers", 0},
            {"CellSpacing", 7},
            {"CellBorder", 3},
            {"CellTransparency", 20},
            {"CellBorderTransparency", 30},
            {"DrawShadows", 0},
            {"ShadowColor", 0x0000FF},
            {"ShadowHorOffset", -5},
            {"ShadowVertOffset", 12},
            {"ShadowTransparency", 40},
            {"CaptionFont", QStringLiteral("DejaVu Sans,14,0IU0,255,1")},
            {"CaptionHolidayColor", 0xFF},
            {"CaptionShadowed", 0},
            {"RecordFont", QStringLiteral("Liberation Serif,9,B0U0,8421504,1")},
            {"RecordShadowed", 0}};
}

// Stores a full set of changed values, loads them, compares, saves them through the dialog and
// compares again. The comparison after the load catches a value that loading rewrites; the one
// after SaveAllOptions catches a value that a control clamps, rounds or drops on its way back.
TEST_F(OptionSettingsTest, EveryValueRoundTripsThroughTheDialogUnchanged) {
    writeFile("Pictures/b.png", "png");
    // The stored FolderPictureName is the second of the two files. A load that lost the name and
    // took the first file would show b.png in the combo box.
    writeFile("Pictures/c.png", "png");
    const std::vector<Expected> calendar = calendarChanged(env->programFolder() + "/Pictures");
    // The tables here name every value the settings keep, in the order they are written.
    EXPECT_EQ(namesOf(kOptionsChanged), OptionValueNames(false));
    // The argument picks the key: true gives the names of the calendar key, false those of the
    // options key. A setting added to the program without an entry in these tables fails here,
    // before the round trip could pass without covering it.
    EXPECT_EQ(namesOf(calendar), OptionValueNames(true));

    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // The keys are filled straight from the tables, with no first run before it. Their stored
        // order is then the order of the tables and not one left behind by earlier defaults.
        QFile::remove(env->registryFile());
        returningUser();
        writeValues(kOptions, kOptionsChanged);
        writeValues(kCalendar, calendar);

        createForm();
        expectValues(kOptions, kOptionsChanged); // nothing to heal at the load
        expectValues(kCalendar, calendar);
        // The dialog shows them: a few spot checks that each land in their own control.
        EXPECT_EQ(control<QSpinBox>("cellSpacingSpin")->value(), 7);
        EXPECT_EQ(control<QComboBox>("currentPictureCombo")->currentText(), QStringLiteral("c.png"));
        EXPECT_TRUE(control<QRadioButton>("cellColorRadio")->isChecked());
        EXPECT_FALSE(control<QCheckBox>("drawShadowsBox")->isChecked());
        // The edit shows only family and size out of "DejaVu Serif,11,BIUS,255,204".
        EXPECT_EQ(control<TButtonEdit>("defaultFontEdit")->text(), QStringLiteral("DejaVu Serif, 11"));
        EXPECT_EQ(control<QComboBox>("captionSizeCombo")->currentText(), QStringLiteral("14"));
        // The stored 1101000 means Sunday, Monday and Wednesday in every locale, while the boxes
        // follow the locale. With Sunday first, boxes 1, 2 and 7 are Sunday, Monday and Saturday:
        // on, on, off. With Monday first they are Monday, Tuesday and Sunday: on, off, on. Box 1
        // is therefore on in both rounds.
        const bool sundayFirst = locale.firstDayOfWeek() == Qt::Sunday;
        EXPECT_EQ(control<QCheckBox>("workDayBox1")->isChecked(), true);         // Sunday or Monday
        EXPECT_EQ(control<QCheckBox>("workDayBox2")->isChecked(), sundayFirst);  // Monday or Tuesday
        EXPECT_EQ(control<QCheckBox>("workDayBox7")->isChecked(), !sundayFirst); // Saturday or Sunday

        // No control has been touched, so the save has to write back exactly what was loaded,
        // including the days, which went through boxes in locale order and must come out with
        // Sunday first.
        SaveAllOptions();
        expectValues(kOptions, kOptionsChanged);
        expectValues(kCalendar, calendar);
        EXPECT_EQ(AppliedSettings().FWorkDays, QStringLiteral("1101000"));
        EXPECT_EQ(AppliedSettings().FRotationValue, 30);
        EXPECT_EQ(AppliedSettings().FCaptionFontSize, 14);
        EXPECT_TRUE(AppliedSettings().FCaptionItalic);
    }
}

// Each case lets a first run write the defaults, damages one value and starts again. A wrong type
// counts as damage just like a missing value: WorkDays stored as the number 5 becomes 0111110 and
// is not turned into the text "5".
TEST_F(OptionSettingsTest, MissingOrWrongTypedValuesHealToTheirFirstRunDefault) {
    struct Case {
        const char* name;
        // Selects the key. It is needed because BackgroundColor exists in both keys with different
        // defaults; the case here expects 16777215, the one of the calendar key.
        bool calendarKey;
        QVariant damage; // invalid: delete the value
        QVariant healed;
    };
    const Case cases[] = {
        {"WorkDays", false, QVariant(), QStringLiteral("0111110")},
        {"WorkDays", false, 5, QStringLiteral("0111110")},
        {"Hotkey", false, 7, QString()},
        {"ShowWeekNumbers", true, QStringLiteral("yes"), 1},
        {"CaptionFont", true, QVariant(), QStringLiteral("Arial,10,B000,64250,1")},
        {"BackgroundColor", true, QByteArray("\x01", 1), 16777215},
    };
    for (const Case& c : cases) {
        // An invalid QVariant gives an empty string, so a deletion shows up in the trace as the
        // bare name.
        SCOPED_TRACE(std::string(c.name) + " " + c.damage.toString().toStdString());
        QFile::remove(env->registryFile());
        createForm(); // the first run
        // The first form is destroyed before the damage is done, so nothing of it is left to write
        // over the damaged value.
        form.reset();
        returningUser();
        {
            qv::Registry reg;
            reg.openKey(c.calendarKey ? kCalendar : kOptions, true);
            reg.writeInteger(c.name, 1); // a stored value away from the default
            // The invalid QVariant has to be caught first. It is neither int nor QString and would
            // otherwise fall through to the last branch and be written as empty binary data
            // instead of being deleted.
            if (!c.damage.isValid())
                reg.deleteValue(c.name);
            else if (c.damage.typeId() == QMetaType::Int)
                reg.writeInteger(c.name, c.damage.toInt());
            else if (c.damage.typeId() == QMetaType::QString)
                reg.writeString(c.name, c.damage.toString());
            else
                reg.writeBinaryData(c.name, c.damage.toByteArray());
        }
        createForm();
        qv::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly(c.calendarKey ? kCalendar : kOptions));
        // The healed values in the table are ints or texts, so two branches are enough although
        // the damage also comes in binary form.
        if (c.healed.typeId() == QMetaType::Int)
            EXPECT_EQ(reg.readInteger(c.name), c.healed.toInt());
        else
            EXPECT_EQ(reg.readString(c.name), c.healed.toString());
    }
}

// Damages values in both keys at once, by deletion, wrong type and wrong length. A single load has
// to get through all of it without throwing and repair each one.
TEST_F(OptionSettingsTest, DamagedRequiredValuesTakeTheirDefaultAndAreWrittenBack) {
    createForm();
    returningUser();
    {
        qv::Registry reg;
        reg.openKey(kOptions, true);
        reg.deleteValue("Splash");
        reg.writeString("PTop", "five");
        // The type is right here and only the length is wrong. Such a text is not replaced by the
        // default 0111110: its two digits are kept and the five missing ones count as 0, which
        // gives 1100000.
        reg.writeString("WorkDays", "11");
        reg.openKey(kCalendar, true);
        reg.writeString("CellSpacing", "x");
        // Binary as expected, but two bytes long, where the default in kCalendarDefaults has
        // eight.
        reg.writeBinaryData("ChangerTime", QByteArray("\x01\x02", 2));
        reg.deleteValue("CalendarHeight");
    }
    ASSERT_NO_THROW(createForm());
    EXPECT_TRUE(control<QCheckBox>("showSplashBox")->isChecked());
    EXPECT_EQ(control<QSpinBox>("paddingTopSpin")->value(), 5);
    EXPECT_EQ(AppliedSettings().FCellSpacing, 1);
    EXPECT_EQ(AppliedSettings().FCalendarHeight, 193);
    EXPECT_EQ(AppliedSettings().FWorkDays, QStringLiteral("1100000")); // "11": Sunday and Monday only
    qv::Registry reg;
    reg.openKeyReadOnly(kOptions);
    // Splash was deleted above, so finding it with the type Integer shows that the load wrote it
    // back and did not just use the default in memory.
    EXPECT_EQ(reg.getDataType("Splash"), qv::RegDataType::Integer);
    EXPECT_EQ(reg.readInteger("PTop"), 5);
    reg.openKeyReadOnly(kCalendar);
    EXPECT_EQ(reg.readInteger("CellSpacing"), 1);
    EXPECT_EQ(reg.readInteger("CalendarHeight"), 193);
    // Only the length is compared: eight bytes show that the two damaged ones were replaced.
    EXPECT_EQ(reg.readBinaryData("ChangerTime").size(), 8);
}

TEST_F(OptionSettingsTest, AMissingFolderPictureFallsBackOnlyToAPictureThatExists) {
    struct Case {
        const char* name;
        bool lastWallpaperExists;
        int modeAfter;
        bool calendarBmp;
    };
    for (const Case& c : {Case{"copy succeeds", true, 1, true}, Case{"nothing to copy", false, 2, false}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(env->registryFile());
        // The files of one round would spoil the next. A Calendar.bmp left by the first case would
        // break the check that the second creates none, and a leftover Quorvel.bmp would give it
        // something to copy.
        QFile::remove(env->programFolder() + "/Calendar.bmp");
        QFile::remove(env->programFolder() + "/Quorvel.bmp");
        returningUser();
        writeFile("Pictures/a.png", "png");
        if (c.lastWallpaperExists)
            writeFile("Quorvel.bmp", "BMlast");
        {
            qv::Registry reg;
            reg.openKey(kCalendar, true);
            reg.writeInteger("BackgroundMode", 2);
            reg.writeString("BackgroundFolderPath", env->programFolder() + "/Pictures");
            reg.writeString("FolderPictureName", "gone.png");
        }
        createForm();
        const QString calendarBmp = env->programFolder() + "/Calendar.bmp";
        EXPECT_EQ(AppliedSettings().FBackgroundMode, c.modeAfter);
        EXPECT_EQ(QFileInfo::exists(calendarBmp), c.calendarBmp);
        qv::Registry reg;
        reg.openKeyReadOnly(kCalendar);
        EXPECT_EQ(reg.readInteger("BackgroundMode"), c.modeAfter); // saved during the load
        if (c.calendarBmp) {
            EXPECT_EQ(reg.readString("BackgroundPicturePath"), calendarBmp);
            // The content is compared as well, which tells a copy of Quorvel.bmp from a new or
            // empty file of the same name.
            EXPECT_EQ(qv::test::readTextFile(calendarBmp), QStringLiteral("BMlast"));
        } else {
            EXPECT_EQ(reg.readString("FolderPictureName"), QStringLiteral("a.png"));
        }
    }
}

// StringToFont takes the text field by field, and an unusable field falls back on its own without
// spoiling the others. In "Arial,x,0000,y,204" the size stays 8, the colour becomes
// kWindowTextColor, and family and character set are still taken.
TEST_F(OptionSettingsTest, FontTextsFollowTheirFieldRules) {
    struct Case {
        const char* text;
        // When false, the colour in the text is passed over and kWindowTextColor is set: the
        // Verdana case names 64250 and does not get it.
        bool useColour;
        QString family;
        int size;
        bool bold;
        TColor color;
        // Kept when the field is absent or negative, so -3 leaves the 7. Larger numbers are cut to
        // their low byte: 460 - 256 = 204.
        int charset;
    };
    // The font starts as Tahoma 8, colour 255, character set 7.
    const Case cases[] = {
        {"Arial,10,B000,64250,1", true, "Arial", 10, true, 64250, 1},
        {"Arial,10,b000,0,1", true, "Arial", 10, false, 0, 1},
        {"Arial,x,0000,y,204", true, "Arial", 8, false, kWindowTextColor, 204},
        {"Arial,12,B000,255", true, "Arial", 12, true, kWindowTextColor, 7},
        {"Arial", true, "Tahoma", 8, false, kWindowTextColor, 7},
        {"Arial,10,0000,64250,-3", true, "Arial", 10, false, 64250, 7},
        {"Arial,10,0000,64250,460", true, "Arial", 10, false, 64250, 460 & 0xFF},
        {"Verdana,9,BIUS,64250,1", false, "Verdana", 9, true, kWindowTextColor, 1},
    };
    // Two cases show that a text breaking off early loses its last field. "Arial" has no comma
    // after the family, so Tahoma stays; in "Arial,12,B000,255" the 255 is not taken as colour.
    // Style letters count only as capitals: b000 is not bold.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh font for each case, with start values that tell kept from replaced. The
        // character set 7 survives where its field is unusable, while the colour 255 is not kept
        // in any of the cases.
        TFont font;
        font.setFamily("Tahoma");
        font.setPointSize(8);
        font.Color = 255;
        font.Charset = 7;
        StringToFont(QString::fromLatin1(c.text), font, c.useColour);
        EXPECT_EQ(font.family(), c.family);
        EXPECT_EQ(font.pointSize(), c.size);
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_EQ(font.Color, c.color);
        EXPECT_EQ(font.Charset, c.charset);
    }
    // An empty text has no field to take, and the family must stay as it was.
    TFont unchanged;
    unchanged.setFamily("Tahoma");
    StringToFont(QString(), unchanged, true);
    EXPECT_EQ(unchanged.family(), QStringLiteral("Tahoma"));

    // With all five fields usable and all four style letters set, FontToString has to give back
    // the very text that was parsed.
    TFont all;
    StringToFont("Verdana,9,BIUS,-16777208,204", all, true);
    EXPECT_EQ(FontToString(all), QStringLiteral("Verdana,9,BIUS,-16777208,204"));
}

// Both fonts are stored with the colour 255. CalendarFont takes family and size from its text but
// gets kWindowTextColor, while TextEditorFont keeps the 255.
TEST_F(OptionSettingsTest, MainWindowFontsIgnoreTheirStoredColour) {
    createForm();
    returningUser();
    {
        qv::Registry reg;
        reg.openKey(kOptions, true);
        reg.writeString("CalendarFont", "Verdana,11,0000,255,1");
        reg.writeString("TextEditorFont", "Verdana,11,0000,255,1");
    }
    createForm();
    EXPECT_EQ(AppliedSettings().FCalendarFont.Color, kWindowTextColor);
    EXPECT_EQ(AppliedSettings().FTextEditorFont.Color, 255);
    EXPECT_EQ(control<TButtonEdit>("calendarFontEdit")->text(), QStringLiteral("Verdana, 11"));
}

// LoadToolbarLayout returns true only when the stored version is exactly 4; the higher 5 is
// refused just like 3. In each case the key holds 4 afterwards, even where it did not exist
// before.
TEST_F(OptionSettingsTest, OnlyToolbarsVersion4KeepsTheStoredLayout) {
    struct Case {
        const char* name;
        int stored; // -2: no MainForm key, -1: key without the value
        bool current;
    };
    for (const Case& c : {Case{"no key", -2, false}, Case{"no value", -1, false}, Case{"version 3", 3, false},
                          Case{"version 5", 5, false}, Case{"version 4", 4, true}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(env->registryFile());
        qv::Registry reg;
        // From -1 up the key is created and given a Width, so "no value" meets a key that exists
        // and has content but lacks ToolbarsVersion.
        if (c.stored >= -1) {
            reg.openKey(kMainForm, true);
            reg.writeInteger("Width", 800);
            if (c.stored >= 0)
                reg.writeInteger("ToolbarsVersion", c.stored);
        }
        EXPECT_EQ(LoadToolbarLayout(), c.current);
        // A separate object opens the key after the call, which also proves for "no key" that the
        // call created it.
        qv::Registry after;
        ASSERT_TRUE(after.openKeyReadOnly(kMainForm));
        EXPECT_EQ(after.readInteger("ToolbarsVersion"), 4);
    }
}

} // namespace
