// Which control of the Options dialog holds which option value, and how it shows and gives it.
#include "app/OptionsFrm.h"
#include "ui_OptionsFrm.h"

#include "app/BackgroundPicture.h"
#include "app/CalendarState.h"
#include "app/OptionsControls.h"
#include "app/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

using S = qv::settings::Key;
using U = Ui::TOptionsFrm;
using F = TOptionFonts;
using Value = OptionValue;

// Unwraps a held value as the type a control's setter takes, so that the setters below name that
// type once.
template <typename T> T as(const Value& v) {
    return OptionValueAs<T>(v);
}

// A control (or the dialog's own font) holding a value while the dialog lives.
struct ControlBinding {
    // Takes the form as const, because reading happens while the preview is drawn as well as on
    // Apply. Both members are plain function pointers, so the lambdas given to them must not
    // capture anything.
    Value (*get)(const U&, const F&) = nullptr;
    void (*set)(U&, F&, const Value&) = nullptr;
};

// The same rows serve showing, taking and the snapshot for the preview, so a key added to the
// table takes part in all three without further code.
struct ControlRow {
    S id;
    ControlBinding binding;
    bool late = false; // shown after the others: the changer's unit sets the interval's range first
};

// The control is a template argument and not a captured variable, which lets the lambdas turn into
// the plain pointers of ControlBinding. setChecked emits toggled when the state changes, so a
// caller that merely shows a value has to hold an UpdatingGuard.
template <auto Box> ControlBinding checkBox() {
    return {[](const U& u, const F&) -> Value { return (u.*Box)->isChecked(); },
            [](U& u, F&, const Value& v) { (u.*Box)->setChecked(as<bool>(v)); }};
}

// A spin box cuts a value to the range it has at that moment: under a range of 1 to 23, a value of
// 59 is held, and later taken, as 23.
template <auto Spin> ControlBinding spin() {
    return {[](const U& u, const F&) -> Value { return (u.*Spin)->value(); },
            [](U& u, F&, const Value& v) { (u.*Spin)->setValue(as<int>(v)); }};
}

// A list's selected item index; indexes outside the list are handed to it as they are.
template <auto Combo> ControlBinding itemIndex() {
    // Gives -1 while nothing is selected, and that number is taken like any other index.
    return {[](const U& u, const F&) -> Value { return (u.*Combo)->currentIndex(); },
            [](U& u, F&, const Value& v) { (u.*Combo)->setCurrentIndex(as<int>(v)); }};
}

// Fits a QLineEdit and a TButtonEdit alike, since both have text and setText. On a TButtonEdit
// this is the code's way of setting, so editValueChanged stays silent.
template <auto Edit> ControlBinding text() {
    return {[](const U& u, const F&) -> Value { return (u.*Edit)->text(); },
            [](U& u, F&, const Value& v) { (u.*Edit)->setText(as<QString>(v)); }};
}

// Sets the colour but not the display style; showSettings puts the styles right once the rows have
// been shown.
template <auto Combo> ControlBinding colour() {
    return {[](const U& u, const F&) -> Value { return int((u.*Combo)->colorValue()); },
            [](U& u, F&, const Value& v) { (u.*Combo)->setColorValue(as<int>(v)); }};
}

// One of the dialog's fonts, stored as text with its colour or with the window-text colour, shown in
// its edit.
template <auto Font, auto Edit, bool UseColour> ControlBinding font() {
    // Read from the dialog's font and not from its edit, because the edit's text names just the
    // family and size, while the font also holds style and colour.
    return {[](const U&, const F& f) -> Value { return FontToString(f.*Font); },
            [](U& u, F& f, const Value& v) {
                StringToFont(as<QString>(v), f.*Font, UseColour);
                // Put in at each set, so a colour left in the font by an earlier value cannot
                // stay.
                if (!UseColour)
                    (f.*Font).Color = kWindowTextColor;
                ShowFontInEdit(u.*Edit, f.*Font);
            }};
}

// One of three radio buttons chosen by a number; the third also stands for every other number.
template <auto First, auto Second, auto Third, int FirstValue, int SecondValue, int ThirdValue>
ControlBinding radioGroup() {
    // With neither of the first two ticked this gives the third number, even if the third button
    // is not ticked either.
    return {[](const U& u, const F&) -> Value {
                return (u.*First)->isChecked() ? FirstValue : (u.*Second)->isChecked() ? SecondValue : ThirdValue;
            },
            [](U& u, F&, const Value& v) {
                // For the background mode the buttons stand for 1, 2 and 0: a stored 2 ticks the
                // folder button, while a stored 7 ticks the third, and the next take gives 0.
                const int n = as<int>(v);
                (n == FirstValue ? u.*First : n == SecondValue ? u.*Second : u.*Third)->setChecked(true);
            }};
}

// Two radio buttons for a yes or no.
template <auto Yes, auto No> ControlBinding radioPair() {
    // Reads the yes button alone, so a pair with neither ticked counts as no. Setting ticks one
    // button and relies on the pair excluding each other to untick the other.
    return {[](const U& u, const F&) -> Value { return (u.*Yes)->isChecked(); },
            [](U& u, F&, const Value& v) { (as<bool>(v) ? u.*Yes : u.*No)->setChecked(true); }};
}

// The work-day box of a day, 0 = Sunday .. 6 = Saturday. Sunday-first screens show Sunday first;
// otherwise Monday first and Sunday last.
QCheckBox* dayBox(const U& u, int dayOfWeek) {
    // Monday first: Monday (1) gives (1 + 6) % 7 = 0, the first box, and Sunday (0) gives 6, the
    // last. Sunday first, the day number is the slot itself.
    const int slot = ShownWeek().startsSunday ? dayOfWeek : (dayOfWeek + 6) % 7;
    // In slot order. The index is not checked, so callers must keep the day within 0 to 6.
    const std::array<QCheckBox*, 7> boxes = {u.workDayBox1, u.workDayBox2, u.workDayBox3, u.workDayBox4,
                                             u.workDayBox5, u.workDayBox6, u.workDayBox7};
    return boxes[slot];
}

// Seven boxes, Sunday first whatever the display order; a character other than "1", or a text
// too short to reach a day, leaves its box unticked.
ControlBinding workDays() {
    // Monday to Friday reads as 0111110. Going through dayBox keeps the text the same for both
    // week orders, so a changed display order does not move the stored days.
    return {[](const U& u, const F&) -> Value {
                QString days;
                for (int d = 0; d < 7; ++d)
                    days.append(dayBox(u, d)->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
                return days;
            },
            [](U& u, F&, const Value& v) {
                const QString days = as<QString>(v);
                // The size is tested before the character is read, so an empty text unticks the
                // seven boxes instead of reading past its end.
                for (int d = 0; d < 7; ++d)
                    dayBox(u, d)->setChecked(d < days.size() && days.at(d) == QLatin1Char('1'));
            }};
}

// The pictures folder: putting another one into the dialog lists its pictures (the first one chosen).
ControlBinding picturesFolder() {
    // In the table this row stands before the picture name's row, so the name is looked up in the
    // listing of the new folder and not in the old one.
    return {[](const U& u, const F&) -> Value { return u.picturesFolderEdit->text(); },
            [](U& u, F&, const Value& v) {
                const QString folder = as<QString>(v);
                u.picturesFolderEdit->setText(folder);
                // The same folder is not listed again here, which keeps its listing and choice
                // when the dialog is merely refreshed. showSettings(true) loads it beforehand when
                // a new listing is wanted.
                if (folderPictures().folder() != folder)
                    folderPictures().load(folder);
            }};
}

// "Current Picture:" shows the folder picture list: a stored name that the listing holds is chosen;
// otherwise the listing's own choice stays.
ControlBinding folderPicture() {
    // Reads the list and not the combo box, which just mirrors it through the listed and
    // currentChanged signals.
    return {[](const U&, const F&) -> Value { return folderPictures().name(folderPictures().current()); },
            [](U&, F&, const Value& v) {
                const QString name = as<QString>(v);
                // An empty name counts as not found without a search, so the choice made by the
                // listing stays.
                const int index = name.isEmpty() ? -1 : folderPictures().indexOf(name);
                if (index >= 0)
                    folderPictures().setCurrent(index);
            }};
}

// The calendar-area box over the preview, never smaller than 40 by 40.
ControlBinding calendarLeft() {
    // Changes one coordinate and keeps the other from the box, so the four rows of the calendar
    // area can be shown one after another in whatever order.
    return {[](const U& u, const F&) -> Value { return u.CalendarAreaPB->x(); },
            [](U& u, F&, const Value& v) { u.CalendarAreaPB->move(as<int>(v), u.CalendarAreaPB->y()); }};
}
ControlBinding calendarTop() {
    return {[](const U& u, const F&) -> Value { return u.CalendarAreaPB->y(); },
            [](U& u, F&, const Value& v) { u.CalendarAreaPB->move(u.CalendarAreaPB->x(), as<int>(v)); }};
}
// A stored width of 25 is shown as 40, and from then on the control gives 40 when it is taken.
ControlBinding calendarWidth() {
    return {
        [](const U& u, const F&) -> Value { return u.CalendarAreaPB->width(); },
        [](U& u, F&, const Value& v) { u.CalendarAreaPB->resize(qMax(40, as<int>(v)), u.CalendarAreaPB->height()); }};
}
ControlBinding calendarHeight() {
    return {
        [](const U& u, const F&) -> Value { return u.CalendarAreaPB->height(); },
        [](U& u, F&, const Value& v) { u.CalendarAreaPB->resize(u.CalendarAreaPB->width(), qMax(40, as<int>(v))); }};
}

// The size box takes free text: " 12 " gives 12, while an empty text or "12.5" is no whole number
// and gives 10. A zero or negative number passes through, so the caller tests for it.
int fontSizeOf(const QComboBox* combo) {
    bool ok = false;
    const int size = combo->currentText().trimmed().toInt(&ok);
    return ok ? size : 10;
}

// The caption and record fonts of the desktop calendar: one stored text, edited as a name box, a
// size box, a colour box and three style boxes.
template <auto Name, auto Size, auto Color, auto Bold, auto Italic, auto Underline> ControlBinding fontControls() {
    // Starts from a new font, so whatever the six controls do not show, such as strike-out, comes
    // from a default TFont and not from the text shown before.
    return {[](const U& u, const F&) -> Value {
                TFont font;
                if (const QString name = (u.*Name)->currentText(); !name.isEmpty())
                    font.setFamily(name);
                // Qt accepts just sizes above zero; for others the new font keeps its default
                // size.
                if (const int size = fontSizeOf(u.*Size); size > 0)
                    font.setPointSize(size);
                font.setBold((u.*Bold)->isChecked());
                font.setItalic((u.*Italic)->isChecked());
                font.setUnderline((u.*Underline)->isChecked());
                font.Color = (u.*Color)->colorValue();
                return FontToString(font);
            },
            [](U& u, F&, const Value& v) {
                // A fresh font again, so nothing of an earlier value can mix into what the
                // controls show.
                TFont font;
                StringToFont(as<QString>(v), font, true);
                (u.*Name)->setEditText(font.family());
                (u.*Size)->setEditText(QString::number(font.pointSize()));
                (u.*Color)->setColorValue(font.Color);
                (u.*Bold)->setChecked(font.bold());
                (u.*Italic)->setChecked(font.italic());
                (u.*Underline)->setChecked(font.underline());
            }};
}

// Built on the first call and kept until the program ends, so pointers to rows and bindings stay
// valid. Order matters when showing: the folder comes before the picture name, and the note
// picture's path before its box, because a new path in a visible dialog ticks that box and the
// box's own row then puts the stored state back.
const std::vector<ControlRow>& controlTable() {
    static const std::vector<ControlRow> rows = {
        // Options: general options, new-note defaults, grid columns, update check, main window fonts.
        {S::Splash, checkBox<&U::showSplashBox>()},
        {S::Open, checkBox<&U::openAtRunBox>()},
        {S::MinimizeToTray, checkBox<&U::trayOnCloseBox>()},
        {S::MinimizeToTray2, checkBox<&U::trayOnMinimizeBox>()},
        {S::DeleteConfirmation, checkBox<&U::confirmDeleteBox>()},
        {S::Hotkey, text<&U::hotkeyEdit>()},
        {S::AutoCheckUpdates, checkBox<&U::autoCheckUpdatesBox>()},
        {S::UseProxy, checkBox<&U::useProxyBox>()},
        {S::ProxyAddress, text<&U::proxyAddressEdit>()},
        {S::ProxyPort, spin<&U::proxyPortSpin>()},
        {S::TextEditorFont, font<&F::TextEditor, &U::defaultFontEdit, true>()},
        {S::NoteAddBackground, checkBox<&U::addBackgroundBox>()},
        {S::NoteBackgroundColor, colour<&U::noteBackgroundColorCombo>()},
        {S::NoteAddBackgroundColor, checkBox<&U::noteBackgroundColorBox>()},
        {S::NoteBackgroundPicture, text<&U::noteBackgroundPictureEdit>()},
        {S::NoteAddBackgroundPicture, checkBox<&U::noteBackgroundPictureBox>()},
        {S::NotePicturePosition, itemIndex<&U::notePicturePositionCombo>()},
        {S::NotePaddingTop, spin<&U::paddingTopSpin>()},
        {S::NotePaddingBottom, spin<&U::paddingBottomSpin>()},
        {S::NotePaddingLeft, spin<&U::paddingLeftSpin>()},
        {S::NotePaddingRight, spin<&U::paddingRightSpin>()},
        {S::CalendarFont, font<&F::Calendar, &U::calendarFontEdit, false>()},
        {S::RecordsListFont, font<&F::RecordsList, &U::recordsListFontEdit, false>()},
        {S::WorkDays, workDays()},
        {S::Column1, checkBox<&U::startFieldBox>()},
        {S::Column2, checkBox<&U::endFieldBox>()},
        {S::Column1Mode, itemIndex<&U::startFormatCombo>()},
        {S::Column2Mode, itemIndex<&U::endFormatCombo>()},
        {S::Column3, checkBox<&U::completionFieldBox>()},

        // Options\Calendar: the desktop background and the desktop calendar.
        {S::BackgroundMode, radioGroup<&U::pictureRadio, &U::picturesFolderRadio, &U::noBackgroundRadio, 1, 2, 0>()},
        {S::BackgroundPicturePath, text<&U::picturePathEdit>()},
        {S::BackgroundFolderPath, picturesFolder()},
        {S::FolderPictureName, folderPicture()},
        {S::DesktopBackgroundColor, colour<&U::desktopColorCombo>()},
        {S::BackgroundPicturePosition, itemIndex<&U::picturePositionCombo>()},
        {S::EnableRotation, checkBox<&U::changePictureBox>()},
        {S::RotationValue, spin<&U::changeIntervalSpin>(), true},
        {S::RotationValueType, itemIndex<&U::changeIntervalUnitCombo>()},
        {S::ShowOnPrimaryMonitor, radioPair<&U::primaryMonitorRadio, &U::secondaryMonitorRadio>()},
        {S::CalendarLeft, calendarLeft()},
        {S::CalendarTop, calendarTop()},
        {S::CalendarWidth, calendarWidth()},
        {S::CalendarHeight, calendarHeight()},
        {S::CellMode, radioGroup<&U::cellSkinRadio, &U::cellImageRadio, &U::cellColorRadio, 0, 1, 2>()},
        {S::CellSkin, itemIndex<&U::cellSkinCombo>()},
        {S::CellPicturePath, text<&U::cellImageEdit>()},
        {S::CellColor, colour<&U::cellColorCombo>()},
        {S::ShowWeekNumbers, checkBox<&U::weekNumbersBox>()},
        {S::CellSpacing, spin<&U::cellSpacingSpin>()},
        {S::CellBorder, spin<&U::cellBordersSpin>()},
        {S::CellTransparency, spin<&U::cellTransparencySpin>()},
        {S::CellBorderTransparency, spin<&U::borderTransparencySpin>()},
        {S::DrawShadows, checkBox<&U::drawShadowsBox>()},
        {S::ShadowColor, colour<&U::shadowColorCombo>()},
        {S::ShadowHorOffset, spin<&U::shadowHorizontalSpin>()},
        {S::ShadowVertOffset, spin<&U::shadowVerticalSpin>()},
        {S::ShadowTransparency, spin<&U::shadowTransparencySpin>()},
        {S::CaptionFont, fontControls<&U::captionFontCombo, &U::captionSizeCombo, &U::captionColorCombo,
                                      &U::captionBoldBox, &U::captionItalicBox, &U::captionUnderlineBox>()},
        {S::CaptionHolidayColor, colour<&U::holidayColorCombo>()},
        {S::CaptionShadowed, checkBox<&U::captionShadowedBox>()},
        {S::RecordFont, fontControls<&U::recordFontCombo, &U::recordSizeCombo, &U::recordColorCombo, &U::recordBoldBox,
                                     &U::recordItalicBox, &U::recordUnderlineBox>()},
        {S::RecordShadowed, checkBox<&U::recordShadowedBox>()},
    };
    return rows;
}

// Null for a key without a control, such as ChangerTime, which lives in the settings model alone.
const ControlBinding* bindingOf(S id) {
    const std::vector<ControlRow>& rows = controlTable();
    const auto row = std::find_if(rows.begin(), rows.end(), [id](const ControlRow& r) { return r.id == id; });
    return row == rows.end() ? nullptr : &row->binding;
}

} // namespace

// Empty when no control holds the key, which callers must tell apart from a held value that is
// false, zero or empty text.
std::optional<OptionValue> TOptionsFrm::controlValue(qv::settings::Key key) const {
    if (const ControlBinding* binding = bindingOf(key))
        return binding->get(*m_ui, m_fonts);
    return std::nullopt;
}

// Takes no guard of its own: handlers run as for a user's change unless the caller holds an
// UpdatingGuard, as showDesktopValue does. False means that no control holds the key.
bool TOptionsFrm::showControlValue(qv::settings::Key key, const OptionValue& value) {
    const ControlBinding* binding = bindingOf(key);
    if (!binding)
        return false;
    binding->set(*m_ui, m_fonts, value);
    return true;
}

// Fills the controls from the settings model, then sets the display styles and enabled states that
// follow from them. FormCreate asks for a new listing of the pictures folder; FormShow and
// FormClose keep the one there is.
void TOptionsFrm::showSettings(bool relist) {
    UpdatingGuard updating(this);
    const qv::settings::Settings& model = qv::settings::instance();
    if (relist)
        folderPictures().load(model.textValue(S::BackgroundFolderPath));
    // Every value read before any control moves: a control's handler may touch the model.
    std::vector<std::pair<const ControlRow*, Value>> values;
    for (const ControlRow& r : controlTable())
        values.emplace_back(&r, OptionValueFromVariant(r.id, model.value(r.id)));
    // The first pass shows the unit, whose handler sets the interval's range even under the guard;
    // the second shows the interval. Unit index 3 allows 1 to 100, so a stored 90 stays 90, where
    // a range still at 1 to 59 would cut it to 59.
    for (bool late : {false, true})
        for (const auto& [row, value] : values)
            if (row->late == late)
                row->binding.set(*m_ui, m_fonts, value);
    showNoteBackgroundColorStyle();
    // These six are shown as colours whatever they hold, since the pop-up offers None for the note
    // background alone.
    for (TColorComboBox* c : {m_ui->desktopColorCombo, m_ui->captionColorCombo, m_ui->holidayColorCombo,
                              m_ui->recordColorCombo, m_ui->cellColorCombo, m_ui->shadowColorCombo})
        c->setColorStyle(true);

    // The controls that depend on others.
    cxCheckBox15Click();
    // False keeps the shadow tick that was just shown, unless the cells use a skin, which unticks
    // it anyway.
    cxRadioButton7Click(false);
    cxCheckBox16PropertiesChange();
    cxCheckBox32PropertiesChange();
    // Set by hand, because toggled is not emitted when the box already had the shown state.
    m_ui->startFormatCombo->setEnabled(m_ui->startFieldBox->isChecked());
    m_ui->endFormatCombo->setEnabled(m_ui->endFieldBox->isChecked());
    // Can untick the picture changer when the folder button is not chosen, so that box may end up
    // different from its stored value.
    changerEnabling();
}

// Moves what the controls show into the options in use. cxButton1Click calls it before the grid
// fonts are applied and the options saved, as both work from the taken values.
void TOptionsFrm::takeSettings() {
    for (const ControlRow& r : controlTable())
        SetOptionValue(r.id, r.binding.get(*m_ui, m_fonts));
}

void TOptionsFrm::takeCalendarBounds() {
    // These four keys have rows in the table, so controlValue gives a value; without one of those
    // rows the dereference would be invalid.
    for (S id : {S::CalendarLeft, S::CalendarTop, S::CalendarWidth, S::CalendarHeight})
        SetOptionValue(id, *controlValue(id));
}

// Starts from a copy of the applied settings and lays the controls' values over it, so fields
// without a control keep their applied value. Nothing is stored, which lets the preview show
// choices that are not applied yet.
TAppliedSettings TOptionsFrm::shownSettings() const {
    TAppliedSettings s = AppliedSettings();
    for (const ControlRow& r : controlTable())
        SetAppliedValue(s, r.id, r.binding.get(*m_ui, m_fonts));
    return s;
}

// clNone gets the clear style; a real colour gets the colour style.
void TOptionsFrm::showNoteBackgroundColorStyle() {
    m_ui->noteBackgroundColorCombo->setColorStyle(m_ui->noteBackgroundColorCombo->colorValue() != clNone);
}

QCheckBox* TOptionsFrm::weekDayBox(int dayOfWeek) const {
    return dayBox(*m_ui, dayOfWeek);
}
