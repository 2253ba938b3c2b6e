/*
 * Runs the recurrence dialog directly on the caller's event. EditRecurrence() saves the event's
 * times and pattern, loads them into the controls and puts them back if the dialog is cancelled.
 * In between, a choice of option is stored at once and a typed value when its field is left; after
 * each store the end count and date are worked out again from the event. FUpdating keeps the
 * handlers quiet while code fills the controls, and FModified marks an edit not stored yet. FEvent
 * must be set before loading, since most handlers do nothing without it.
 */
#include "editor/RecurrenceFrm.h"

#include "ui_RecurrenceFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/CalendarState.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/core/DateSerial.h"
#include "platform/scheduler/SchedulerEvent.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TypedDateEdit.h"
#include "store/RecurrenceCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>

#include <cmath>
#include <utility>

namespace rf = recurrence_fields;

namespace {

// The key is also the fallback, so a text without a translation appears in English.
QString text(const char* section, const char* key) {
    return ReadLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
}

// The order is that of the ordinal items 0-4 in TRecurrenceFields, and the words are also the
// language keys, so neither can be changed alone.
const char* const kOrdinals[] = {"first", "second", "third", "fourth", "last"};

QDateTime boxValue(double serial) {
    return qv::fromDateSerial(serial);
}

// The stored serial while the box shows it unchanged: a time the clocks skip stays as stored.
double serialOf(const qv::TypedDateEdit* box) {
    return box->serial();
}

// Sets a box without running its change handler.
void setBox(qv::TypedDateEdit* box, double serial) {
    const QSignalBlocker block(box);
    box->setSerial(serial);
}

// A date box shows the serial's day.
void setDay(qv::TypedDateEdit* box, double serial) {
    // Unlike setBox(), this lets the change signal out, so callers that must not count as an edit
    // set FUpdating first.
    box->setSerial(qv::toDateSerial(qv::dateFromSerial(serial)));
}

QString dateTimeFormat(bool dateOnly) {
    const QLocale locale;
    // Four-digit years: the boxes reach from 1899 to 3999.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // Without this test a format that already has "yyyy" would have each "yy" doubled into eight
    // letters; "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return dateOnly ? date : date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
}

} // namespace

TRecurrenceFrm::TRecurrenceFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TRecurrenceFrm>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("RecurrenceFrm"));
    // Kept by position in the week, not by weekday: the first box is Sunday or Monday, whichever
    // FillWeekdayNames() writes on it.
    m_weekdayBoxes = {m_ui->weekday1Box, m_ui->weekday2Box, m_ui->weekday3Box, m_ui->weekday4Box,
                      m_ui->weekday5Box, m_ui->weekday6Box, m_ui->weekday7Box};
    // The index of a button is its page in patternPages and its TRecurrenceFields::Page value; the
    // three must stay in the same order.
    m_kindButtons = {m_ui->dailyRadio, m_ui->weeklyRadio, m_ui->monthlyRadio, m_ui->yearlyRadio};

    // Serial 0 stays reachable, so that a start "not later than serial 1" can be typed and refused.
    const QDateTime earliest(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime latest(QDate(3999, 12, 31), QTime(23, 59));
    for (qv::TypedDateEdit* box : {m_ui->startEdit, m_ui->endEdit, m_ui->endDateEdit, m_ui->recurrenceStartEdit})
        box->setDateTimeRange(earliest, latest);
    m_ui->endDateEdit->setDisplayFormat(dateTimeFormat(true));
    m_ui->recurrenceStartEdit->setDisplayFormat(dateTimeFormat(true));
    showAllDay(false);
    // The items must exist before ApplyLanguage(), which only renames them.
    for (int i = 0; i < 5; ++i) {
        m_ui->monthlyOrdinalCombo->addItem(QString::fromLatin1(kOrdinals[i]));
        m_ui->yearlyOrdinalCombo->addItem(QString::fromLatin1(kOrdinals[i]));
    }

    RegisterColorSchemeWindow(QStringLiteral("RecurrenceFrm"), this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
    FUpdating = true;
    FillWeekdayNames();
    ApplyLanguage();
    FUpdating = false;
    // Connected last, so that filling the lists above reaches no handler.
    connectHandlers();
}

TRecurrenceFrm::~TRecurrenceFrm() {
    // Hiding the children while QObject tears them down moves the focus and finishes their edits;
    // none of that may reach this part of the object any more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Sorts the controls by when they store: the pattern's radio buttons and check boxes at once, spin
// boxes, lists and date boxes when they are left. The values also pass the option they belong to,
// so that editing one selects it.
void TRecurrenceFrm::connectHandlers() {
    // Whatever checks a button (mouse, arrow keys, an assistive tool's action), the page follows.
    for (int i = 0; i < 4; ++i)
        connect(m_kindButtons[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled also comes from the button being switched off; without the test one choice
            // would be handled twice.
            if (on)
                RecurrenceClick(i);
        });
    // The three end options are not connected here: readFields() takes their state at the next
    // store, at the latest when OK is pressed.
    for (QRadioButton* option : {m_ui->dailyEveryRadio, m_ui->dailyWeekdaysRadio, m_ui->monthlyDayRadio,
                                 m_ui->monthlyWeekdayRadio, m_ui->yearlyDayRadio, m_ui->yearlyWeekdayRadio})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                cxRadioButton5Click();
        });
    for (QCheckBox* box : m_weekdayBoxes)
        connect(box, &QCheckBox::toggled, this, &TRecurrenceFrm::cxRadioButton5Click);

    // The inner lambdas copy the option pointer, so they stay valid after this function and its
    // local helpers are gone.
    const auto edited = [this](QSpinBox* spin, QRadioButton* option) {
        connect(spin, &QSpinBox::valueChanged, this, [this, option] { valueEdited(option); });
        connect(spin, &QSpinBox::editingFinished, this, &TRecurrenceFrm::cxSpinEdit1Exit);
    };
    edited(m_ui->dailyDaysSpin, m_ui->dailyEveryRadio);
    // The week interval belongs to no radio button, so there is no option to select.
    edited(m_ui->weeklyWeeksSpin, nullptr);
    edited(m_ui->monthlyDaySpin, m_ui->monthlyDayRadio);
    edited(m_ui->monthlyDayMonthsSpin, m_ui->monthlyDayRadio);
    edited(m_ui->monthlyWeekdayMonthsSpin, m_ui->monthlyWeekdayRadio);
    edited(m_ui->yearlyDaySpin, m_ui->yearlyDayRadio);
    edited(m_ui->endCountSpin, m_ui->endAfterRadio);
    // A combo box has no editingFinished signal, so eventFilter() watches for its loss of focus
    // instead.
    const auto picked = [this](QComboBox* combo, QRadioButton* option) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, option] { valueEdited(option); });
        combo->installEventFilter(this);
    };
    picked(m_ui->monthlyOrdinalCombo, m_ui->monthlyWeekdayRadio);
    picked(m_ui->monthlyWeekdayCombo, m_ui->monthlyWeekdayRadio);
    picked(m_ui->yearlyMonthCombo, m_ui->yearlyDayRadio);
    picked(m_ui->yearlyOrdinalCombo, m_ui->yearlyWeekdayRadio);
    picked(m_ui->yearlyWeekdayCombo, m_ui->yearlyWeekdayRadio);
    picked(m_ui->yearlyWeekdayMonthCombo, m_ui->yearlyWeekdayRadio);
    // The yearly day box never offers a day the chosen month lacks.
    connect(m_ui->yearlyMonthCombo, &QComboBox::currentIndexChanged, this,
            [this](int item) { m_ui->yearlyDaySpin->setMaximum(rf::monthLength(item + 1)); });

    connect(m_ui->endDateEdit, &qv::TypedDateEdit::dateChanged, this, [this] { valueEdited(m_ui->endOnRadio); });
    connect(m_ui->endDateEdit, &qv::TypedDateEdit::editingFinished, this, &TRecurrenceFrm::cxSpinEdit1Exit);
    // An emptied end date takes the start's date rather than staying blank.
    connect(m_ui->endDateEdit->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.trimmed().isEmpty() && FEvent)
            setDay(m_ui->endDateEdit, FEvent->start());
    });

    connect(m_ui->startEdit, &qv::TypedDateEdit::dateTimeChanged, this,
            &TRecurrenceFrm::cxDateEdit1PropertiesEditValueChanged);
    connect(m_ui->endEdit, &qv::TypedDateEdit::dateTimeChanged, this,
            &TRecurrenceFrm::cxDateEdit2PropertiesEditValueChanged);
    connect(m_ui->startEdit, &qv::TypedDateEdit::editingFinished, this, &TRecurrenceFrm::cxDateEdit1Exit);
    connect(m_ui->endEdit, &qv::TypedDateEdit::editingFinished, this, &TRecurrenceFrm::cxDateEdit1Exit);
    connect(m_ui->allDayBox, &QCheckBox::toggled, this, &TRecurrenceFrm::cxCheckBox8PropertiesChange);
    connect(m_ui->recurrenceStartEdit, &qv::TypedDateEdit::dateChanged, this,
            &TRecurrenceFrm::cxDateEdit4PropertiesEditValueChanged);
    connect(m_ui->recurrenceStartEdit, &qv::TypedDateEdit::editingFinished, this, &TRecurrenceFrm::cxDateEdit1Exit);

    // OK closes the dialog only through the checks in cxButton1Click(); Cancel closes it directly
    // and leaves restoring the event to EditRecurrence().
    connect(m_ui->okButton, &QPushButton::clicked, this, &TRecurrenceFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Asked afresh at each call, while the boxes and lists keep the names of the last
// FillWeekdayNames(). The two must agree, because readFields() hands on positions and not
// weekdays.
bool TRecurrenceFrm::sundayFirst() const {
    return ShownWeek().startsSunday;
}

// Page 0 has the start and end boxes, page 1 the single date box. Choose the layout before
// loading, since readFields() and showFields() use the boxes of the current page.
void TRecurrenceFrm::SelectLayout(bool dateOnly) {
    m_ui->startPages->setCurrentIndex(dateOnly ? 1 : 0);
}

bool TRecurrenceFrm::IsDateOnlyLayout() const {
    return m_ui->startPages->currentIndex() == 1;
}

void TRecurrenceFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->contentPanel);
    QPalette pal = m_ui->patternDivider->palette();
    pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    m_ui->patternDivider->setPalette(pal);
}

// Writes the names in the order of the shown week and keeps the chosen items by index. Once the
// handlers are connected, call it with FUpdating set, or clearing the lists would count as edits.
void TRecurrenceFrm::FillWeekdayNames() {
    const QLocale locale;
    const bool sunday = sundayFirst();
    // Read before clear(), which drops the choice to -1.
    const int item2 = m_ui->monthlyWeekdayCombo->currentIndex(), item5 = m_ui->yearlyWeekdayCombo->currentIndex();
    m_ui->monthlyWeekdayCombo->clear();
    for (int p = 1; p <= 7; ++p) {
        const int weekday = rf::weekdayOfPosition(p, sunday);
        // QLocale counts Monday as 1 and Sunday as 7, while Sunday is 0 here.
        const QString name = locale.dayName(weekday == 0 ? 7 : weekday, QLocale::LongFormat);
        m_weekdayBoxes[std::size_t(p - 1)]->setText(name);
        m_weekdayBoxes[std::size_t(p - 1)]->setAccessibleName(name);
        m_ui->monthlyWeekdayCombo->addItem(name);
    }
    m_ui->yearlyWeekdayCombo->clear();
    for (int i = 0; i < m_ui->monthlyWeekdayCombo->count(); ++i)
        m_ui->yearlyWeekdayCombo->addItem(m_ui->monthlyWeekdayCombo->itemText(i));
    const int item3 = m_ui->yearlyMonthCombo->currentIndex(), item6 = m_ui->yearlyWeekdayMonthCombo->currentIndex();
    m_ui->yearlyMonthCombo->clear();
    m_ui->yearlyWeekdayMonthCombo->clear();
    for (int m = 1; m <= 12; ++m) {
        m_ui->yearlyMonthCombo->addItem(locale.monthName(m, QLocale::LongFormat));
        m_ui->yearlyWeekdayMonthCombo->addItem(locale.monthName(m, QLocale::LongFormat));
    }
    // On the first filling nothing was chosen, and max() turns the -1 into the first item.
    m_ui->monthlyWeekdayCombo->setCurrentIndex(std::max(item2, 0));
    m_ui->yearlyWeekdayCombo->setCurrentIndex(std::max(item5, 0));
    m_ui->yearlyMonthCombo->setCurrentIndex(std::max(item3, 0));
    m_ui->yearlyWeekdayMonthCombo->setCurrentIndex(std::max(item6, 0));
}

void TRecurrenceFrm::ApplyLanguage() {
    setWindowTitle(text("Recurrence", "Advanced Recurrence Options"));
    m_ui->okButton->setText(text("Buttons", "OK"));
    m_ui->cancelButton->setText(text("Buttons", "Cancel"));
    m_ui->dateTimeGroup->setTitle(text("Text Editor Toolbars", "Date and Time"));
    m_ui->startLabel->setText(AddColon(text("Common", "Start")));
    m_ui->endLabel->setText(AddColon(text("Common", "End")));
    m_ui->allDayBox->setText(text("Common", "All day event"));
    m_ui->dateOnlyGroup->setTitle(text("Text Editor Toolbars", "Date"));
    m_ui->recurrenceStartLabel->setText(AddColon(text("Recurrence", "Start of recurrence")));
    m_ui->patternGroup->setTitle(text("Common", "Recurrence"));
    m_ui->dailyRadio->setText(text("Recurrence", "Daily"));
    m_ui->weeklyRadio->setText(text("Recurrence", "Weekly"));
    m_ui->monthlyRadio->setText(text("Recurrence", "Monthly"));
    m_ui->yearlyRadio->setText(text("Recurrence", "Annually"));
    const QString every = text("Recurrence", "Every");
    m_ui->dailyEveryRadio->setText(every);
    m_ui->yearlyDayRadio->setText(every);
    m_ui->yearlyWeekdayRadio->setText(every);
    m_ui->dailyDaysLabel->setText(text("Common", "day(s)"));
    m_ui->dailyWeekdaysRadio->setText(text("Recurrence", "Every weekday"));
    m_ui->weeklyEveryLabel->setText(text("Recurrence", "Recur every"));
    m_ui->weeklyWeeksLabel->setText(AddColon(text("Recurrence", "week(s) on")));
    m_ui->monthlyDayRadio->setText(text("Recurrence", "Day"));
    m_ui->monthlyDayEveryLabel->setText(text("Recurrence", "of every"));
    m_ui->monthlyWeekdayEveryLabel->setText(m_ui->monthlyDayEveryLabel->text());
    m_ui->monthlyDayMonthsLabel->setText(text("Recurrence", "month(s)"));
    m_ui->monthlyWeekdayMonthsLabel->setText(m_ui->monthlyDayMonthsLabel->text());
    m_ui->monthlyWeekdayRadio->setText(text("Recurrence", "The"));
    for (int i = 0; i < 5; ++i) {
        const QString ordinal = text("Recurrence", kOrdinals[i]);
        // Renaming in place keeps the chosen item; clearing and refilling the list would lose it.
        m_ui->monthlyOrdinalCombo->setItemText(i, ordinal);
        m_ui->yearlyOrdinalCombo->setItemText(i, ordinal);
    }
    m_ui->endGroup->setTitle(text("Recurrence", "End of recurrence"));
    m_ui->noEndRadio->setText(text("Recurrence", "Does not end"));
    m_ui->endAfterRadio->setText(AddColon(text("Recurrence", "Ends after")));
    m_ui->endCountLabel->setText(text("Recurrence", "occurrences"));
    m_ui->endOnRadio->setText(AddColon(text("Recurrence", "Ends on")));

    // The value boxes sit inside a sentence ("Every 2 day(s)"): each is heard by the words around it.
    const auto around = [](QSpinBox* box, std::initializer_list<QString> words) {
        // Joins the captions around a box into one name without their colons: "Ends after:" and
        // "occurrences" give "Ends after occurrences". It reads the widgets' texts, so it has to
        // run after they are translated above.
        QStringList parts;
        for (const QString& w : words)
            parts << qv::spokenCaption(w).remove(QLatin1Char(':')).trimmed();
        box->setAccessibleName(parts.join(QLatin1Char(' ')));
    };
    around(m_ui->dailyDaysSpin, {m_ui->dailyEveryRadio->text(), m_ui->dailyDaysLabel->text()});
    around(m_ui->weeklyWeeksSpin, {m_ui->weeklyEveryLabel->text(), m_ui->weeklyWeeksLabel->text()});
    around(m_ui->monthlyDaySpin, {m_ui->monthlyDayRadio->text()});
    around(m_ui->monthlyDayMonthsSpin, {m_ui->monthlyDayEveryLabel->text(), m_ui->monthlyDayMonthsLabel->text()});
    around(m_ui->monthlyWeekdayMonthsSpin,
           {m_ui->monthlyWeekdayEveryLabel->text(), m_ui->monthlyWeekdayMonthsLabel->text()});
    around(m_ui->yearlyDaySpin, {m_ui->yearlyDayRadio->text(), m_ui->monthlyDayRadio->text()});
    around(m_ui->endCountSpin, {m_ui->endAfterRadio->text(), m_ui->endCountLabel->text()});
    // The lists read well only in their sentence and have no label of their own; alone, each is heard by
    // what it picks. Qt on Linux speaks a list's value in place of its name, so the description says it too.
    const QString week = text("Recurrence", "Week of the month"), weekday = text("Recurrence", "Day of the week"),
                  month = text("Recurrence", "Month");
    const std::pair<QComboBox*, QString> picks[] = {
        {m_ui->monthlyOrdinalCombo, week},   {m_ui->yearlyOrdinalCombo, week}, {m_ui->monthlyWeekdayCombo, weekday},
        {m_ui->yearlyWeekdayCombo, weekday}, {m_ui->yearlyMonthCombo, month},  {m_ui->yearlyWeekdayMonthCombo, month}};
    for (const auto& [box, name] : picks) {
        box->setAccessibleName(name);
        box->setAccessibleDescription(name);
    }
}

// Reads the controls of every page, hidden ones too, so that a caller can change one part and give
// the rest back unchanged to showFields().
TRecurrenceFields TRecurrenceFrm::readFields() const {
    TRecurrenceFields f;
    f.DateOnlyLayout = IsDateOnlyLayout();
    f.AllDay = m_ui->allDayBox->isChecked();
    f.Start = serialOf(f.DateOnlyLayout ? m_ui->recurrenceStartEdit : m_ui->startEdit);
    f.Finish = serialOf(m_ui->endEdit);
    // The shown page decides the kind, not the radio buttons, so a new kind takes effect only once
    // showPage() has run.
    f.Kind = m_ui->patternPages->currentIndex();
    f.DailyEveryDays = !m_ui->dailyWeekdaysRadio->isChecked();
    f.DailyDays = m_ui->dailyDaysSpin->value();
    f.WeeklyWeeks = m_ui->weeklyWeeksSpin->value();
    for (std::size_t i = 0; i < 7; ++i)
        f.WeeklyDays[i] = m_weekdayBoxes[i]->isChecked();
    f.MonthlyByDay = !m_ui->monthlyWeekdayRadio->isChecked();
    f.MonthlyDay = m_ui->monthlyDaySpin->value();
    f.MonthlyEvery = m_ui->monthlyDayMonthsSpin->value();
    f.MonthlyOrdinal = m_ui->monthlyOrdinalCombo->currentIndex();
    f.MonthlyWeekday = m_ui->monthlyWeekdayCombo->currentIndex();
    f.MonthlyEveryByWeekday = m_ui->monthlyWeekdayMonthsSpin->value();
    f.YearlyByDay = !m_ui->yearlyWeekdayRadio->isChecked();
    f.YearlyMonth = m_ui->yearlyMonthCombo->currentIndex();
    f.YearlyDay = m_ui->yearlyDaySpin->value();
    f.YearlyOrdinal = m_ui->yearlyOrdinalCombo->currentIndex();
    f.YearlyWeekday = m_ui->yearlyWeekdayCombo->currentIndex();
    f.YearlyWeekdayMonth = m_ui->yearlyWeekdayMonthCombo->currentIndex();
    // "Does not end" is also the answer when none of the three buttons is checked.
    f.End = m_ui->endAfterRadio->isChecked() ? TRecurrenceFields::EndAfter
            : m_ui->endOnRadio->isChecked()  ? TRecurrenceFields::EndOn
                                             : TRecurrenceFields::NoEnd;
    f.EndCount = m_ui->endCountSpin->value();
    f.EndDate = serialOf(m_ui->endDateEdit);
    return f;
}

// The page goes first: if checking the button reaches RecurrenceClick(), that finds the page
// already shown and does not reset its values.
void TRecurrenceFrm::showPage(int page) {
    m_ui->patternPages->setCurrentIndex(page);
    m_kindButtons[std::size_t(page)]->setChecked(true);
}

// Called with FUpdating set: the change handlers stay quiet.
void TRecurrenceFrm::showFields(const TRecurrenceFields& f) {
    if (f.DateOnlyLayout) {
        setDay(m_ui->recurrenceStartEdit, f.Start);
    } else {
        // Checking the box runs cxCheckBox8PropertiesChange(), which rewrites both times even
        // while FUpdating is set. The start and end must therefore be set after it.
        m_ui->allDayBox->setChecked(f.AllDay);
        // Needed although the handler does the same, because toggled is not sent when the box
        // already has this state.
        showAllDay(f.AllDay);
        setBox(m_ui->startEdit, f.Start);
        setBox(m_ui->endEdit, f.Finish);
    }
    showPage(f.Kind);
    (f.DailyEveryDays ? m_ui->dailyEveryRadio : m_ui->dailyWeekdaysRadio)->setChecked(true);
    m_ui->dailyDaysSpin->setValue(f.DailyDays);
    m_ui->weeklyWeeksSpin->setValue(f.WeeklyWeeks);
    for (std::size_t i = 0; i < 7; ++i)
        m_weekdayBoxes[i]->setChecked(f.WeeklyDays[i]);
    (f.MonthlyByDay ? m_ui->monthlyDayRadio : m_ui->monthlyWeekdayRadio)->setChecked(true);
    m_ui->monthlyDaySpin->setValue(f.MonthlyDay);
    m_ui->monthlyDayMonthsSpin->setValue(f.MonthlyEvery);
    m_ui->monthlyOrdinalCombo->setCurrentIndex(f.MonthlyOrdinal);
    m_ui->monthlyWeekdayCombo->setCurrentIndex(f.MonthlyWeekday);
    m_ui->monthlyWeekdayMonthsSpin->setValue(f.MonthlyEveryByWeekday);
    (f.YearlyByDay ? m_ui->yearlyDayRadio : m_ui->yearlyWeekdayRadio)->setChecked(true);
    // The month goes before the day because it sets the day box's maximum. With February still
    // chosen, a 31 meant for March would be cut to 29.
    m_ui->yearlyMonthCombo->setCurrentIndex(f.YearlyMonth);
    m_ui->yearlyDaySpin->setValue(f.YearlyDay);
    m_ui->yearlyOrdinalCombo->setCurrentIndex(f.YearlyOrdinal);
    m_ui->yearlyWeekdayCombo->setCurrentIndex(f.YearlyWeekday);
    m_ui->yearlyWeekdayMonthCombo->setCurrentIndex(f.YearlyWeekdayMonth);
    (f.End == TRecurrenceFields::EndAfter ? m_ui->endAfterRadio
     : f.End == TRecurrenceFields::EndOn  ? m_ui->endOnRadio
                                          : m_ui->noEndRadio)
        ->setChecked(true);
    m_ui->endCountSpin->setValue(f.EndCount);
    setDay(m_ui->endDateEdit, f.EndDate);
}

// Like the three methods after it, rewrites one page's values and shows them with the rest as
// read. The new page must already be shown, or showFields() would return to the old one, and
// FUpdating must be set.
void TRecurrenceFrm::SetDailyDefaults() {
    TRecurrenceFields f = readFields();
    rf::setDailyDefaults(f);
    showFields(f);
}

// Takes the weekday from FEvent, which must not be null here; RecurrenceClick() checks that first.
void TRecurrenceFrm::SetWeeklyDefaults() {
    TRecurrenceFields f = readFields();
    rf::setWeeklyDefaults(f, FEvent->start(), sundayFirst());
    showFields(f);
}

void TRecurrenceFrm::SetMonthlyDefaults() {
    TRecurrenceFields f = readFields();
    rf::setMonthlyDefaults(f, FEvent->start(), sundayFirst());
    showFields(f);
}

void TRecurrenceFrm::SetYearlyDefaults() {
    TRecurrenceFields f = readFields();
    rf::setYearlyDefaults(f, FEvent->start(), sundayFirst());
    showFields(f);
}

// Starts from the controls' current values because load() fills only the page of the event's own
// kind and does not set the layout.
void TRecurrenceFrm::LoadEventRecurrence(qv::SchedulerEvent* Event) {
    FUpdating = true;
    TRecurrenceFields f = readFields();
    rf::load(*Event, f, sundayFirst());
    showFields(f);
    FUpdating = false;
    // Works on FEvent and not on the argument, so FEvent must already point to the same event;
    // while it is null, the end fields are shown as loaded.
    UpdateRecurrenceEnd();
}

void TRecurrenceFrm::StoreEventRecurrence(qv::SchedulerEvent* Event) {
    rf::store(readFields(), *Event, sundayFirst());
}

// Calculates from the event, not from the controls, so edits must be stored before. Only the end
// count and end date are written back.
void TRecurrenceFrm::UpdateRecurrenceEnd() {
    if (!FEvent)
        return;
    TRecurrenceFields f = readFields();
    // With an invalid pattern the end fields keep their values, and FModified stays as it was, so
    // a pending edit is tried again when the next field is left.
    if (!rf::updateEnd(*FEvent, f))
        return;
    FUpdating = true;
    m_ui->endCountSpin->setValue(f.EndCount);
    setDay(m_ui->endDateEdit, f.EndDate);
    FUpdating = false;
    // The controls and the event agree now, so leaving a field without a new edit does not store
    // again.
    FModified = false;
}

void TRecurrenceFrm::storeAndUpdate() {
    if (!FEvent)
        return;
    StoreEventRecurrence(FEvent);
    UpdateRecurrenceEnd();
}

// Switches to another kind of pattern, fills its page with defaults from the event's start and
// stores the result at once.
void TRecurrenceFrm::RecurrenceClick(int page) {
    if (FUpdating || !FEvent)
        return;
    // Choosing the kind already shown must not put defaults over values the user has entered.
    if (m_ui->patternPages->currentIndex() == page) {
        m_kindButtons[std::size_t(page)]->setChecked(true);
        return;
    }
    // Covers the page change and the defaults together; otherwise each control filled would store
    // a half-filled page.
    FUpdating = true;
    showPage(page);
    switch (page) {
    case TRecurrenceFields::Daily:
        SetDailyDefaults();
        break;
    case TRecurrenceFields::Weekly:
        SetWeeklyDefaults();
        break;
    case TRecurrenceFields::Monthly:
        SetMonthlyDefaults();
        break;
    default:
        SetYearlyDefaults();
        break;
    }
    FUpdating = false;
    FModified = false;
    storeAndUpdate();
}

// Serves the pattern options and the weekday boxes: such a choice is complete with one click, so
// it does not wait for the field to be left.
void TRecurrenceFrm::cxRadioButton5Click() {
    if (!FUpdating)
        storeAndUpdate();
}

void TRecurrenceFrm::valueEdited(QRadioButton* option) {
    if (FUpdating)
        return;
    // Set before the option is looked at, so that editing a value whose option is already checked
    // is stored too.
    FModified = true;
    // The edit is stored when the field is left, not at its first keystroke.
    if (option && !option->isChecked()) {
        // With its signal let through, the button would run cxRadioButton5Click() and store a
        // number that is still being typed.
        const QSignalBlocker quiet(option);
        option->setChecked(true);
    }
}

// Leaving a field that was not changed stores nothing, so tabbing through the dialog does not
// touch the event.
void TRecurrenceFrm::cxSpinEdit1Exit() {
    if (FModified && !FUpdating)
        storeAndUpdate();
}

bool TRecurrenceFrm::eventFilter(QObject* watched, QEvent* event) {
    // Leaving a combo is leaving a value field.
    if (event->type() == QEvent::FocusOut && qobject_cast<QComboBox*>(watched))
        cxSpinEdit1Exit();
    return QDialog::eventFilter(watched, event);
}

// Changes only how the boxes show their values; cutting off or adding a time is left to
// cxCheckBox8PropertiesChange().
void TRecurrenceFrm::showAllDay(bool allDay) {
    m_ui->startEdit->setDisplayFormat(dateTimeFormat(allDay));
    m_ui->endEdit->setDisplayFormat(dateTimeFormat(allDay));
}

// Moves the end along with the start, so that the event keeps its length: with 9:00 to 10:30, a
// start at 14:00 puts the end at 15:30.
void TRecurrenceFrm::cxDateEdit1PropertiesEditValueChanged() {
    if (FUpdating || !FEvent)
        return;
    const double value = serialOf(m_ui->startEdit);
    // A serial of 1 or less is refused by putting the event's start back, blocked so that this
    // handler does not run again.
    if (value <= 1) {
        setBox(m_ui->startEdit, FEvent->start());
        return;
    }
    FModified = true;
    // Taken before setStart(), because it needs the old start.
    const double duration = FEvent->finish() - FEvent->start();
    FEvent->setStart(value);
    // The box of an all-day event shows the last day, one less than the finish: start 45010 with a
    // length of 2 shows 45011.
    setBox(m_ui->endEdit, value + duration - (FEvent->allDay() ? 1 : 0));
    // Two midnights are taken as whole days. Checking the box runs its own handler, which changes
    // the display and stores the event.
    if (!m_ui->allDayBox->isChecked() && m_ui->startEdit->time() == QTime(0, 0) && m_ui->endEdit->time() == QTime(0, 0))
        m_ui->allDayBox->setChecked(true);
}

void TRecurrenceFrm::cxDateEdit2PropertiesEditValueChanged() {
    if (FUpdating || !FEvent)
        return;
    const double value = serialOf(m_ui->endEdit);
    // Refused like an early start; for an all-day event the finish is taken back by one day,
    // because the box shows the last day.
    if (value <= 1) {
        setBox(m_ui->endEdit, FEvent->allDay() ? FEvent->finish() - 1 : FEvent->finish());
        return;
    }
    FModified = true;
    FEvent->setFinish(value);
    if (!m_ui->allDayBox->isChecked() && m_ui->startEdit->time() == QTime(0, 0) && m_ui->endEdit->time() == QTime(0, 0))
        m_ui->allDayBox->setChecked(true);
}

// Shared by the start, end and date-only boxes. Their change handlers only mark the edit, so the
// pattern and the end fields are brought up to date here, once.
void TRecurrenceFrm::cxDateEdit1Exit() {
    if (FModified && !FUpdating)
        storeAndUpdate();
}

// Converts the times shown when the box changes. This part runs even while FUpdating is set; only
// the storing is held back then.
void TRecurrenceFrm::cxCheckBox8PropertiesChange() {
    const bool allDay = m_ui->allDayBox->isChecked();
    showAllDay(allDay);
    if (allDay) {
        // The whole part of a serial is the day and the fraction the time, so floor() leaves
        // midnight of the same day.
        setBox(m_ui->startEdit, std::floor(serialOf(m_ui->startEdit)));
        setBox(m_ui->endEdit, std::floor(serialOf(m_ui->endEdit)));
    } else {
        // Without "all day" the event starts at noon (half a day) and lasts 30 minutes: day 45000
        // gives 45000.5, ending at 12:30. The former last day is not kept.
        const double start = std::floor(serialOf(m_ui->startEdit)) + 0.5;
        setBox(m_ui->startEdit, start);
        setBox(m_ui->endEdit, qv::toDateSerial(boxValue(start).addSecs(30 * 60)));
    }
    if (FUpdating)
        return;
    FModified = true;
    storeAndUpdate();
}

void TRecurrenceFrm::cxDateEdit4PropertiesEditValueChanged() {
    if (FUpdating || !FEvent)
        return;
    FModified = true;
    const double day = serialOf(m_ui->recurrenceStartEdit);
    FEvent->setStart(day);
    FEvent->setFinish(day + 1);
}

// F1 ends here; other keys go on to QDialog, which handles Enter and Escape.
void TRecurrenceFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(23);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Takes over text still being typed, stores it and then has the event checked. A return before
// accept() leaves the dialog open with the entries in place, and since the event already holds
// them, cancelling afterwards still depends on the restore in EditRecurrence().
void TRecurrenceFrm::cxButton1Click() {
    if (!FEvent)
        return;
    const bool dateOnly = IsDateOnlyLayout();
    // A typed value counts even while its box still has the focus.
    if (dateOnly) {
        if (!m_ui->recurrenceStartEdit->takeTypedText())
            return;
    } else {
        if (!m_ui->startEdit->takeTypedText() || !m_ui->endEdit->takeTypedText())
            return;
        // Checked before storing, with the focus put on the end box so that it can be corrected.
        if (!CheckDateOrder(serialOf(m_ui->startEdit), serialOf(m_ui->endEdit))) {
            m_ui->endEdit->setFocus();
            return;
        }
    }
    if (!m_ui->endDateEdit->takeTypedText())
        return;
    StoreEventRecurrence(FEvent);

    // The status is that of the event, so it is asked only after the store above.
    switch (FEvent->validStatus()) {
    case qv::RecurrenceValidStatus::ReplaceOccurrenceDate: {
        const QString english = QStringLiteral("Some months have fewer than %s days. For these months, the occurrence "
                                               "will fall on the last day of the month.");
        QString prompt = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Recurrence message2"), english);
        // A translation without the placeholder is dropped for the English text, because the
        // replacement below needs a position and indexOf() would give -1.
        if (!prompt.contains(QLatin1String("%s")))
            prompt = english;
        prompt.replace(prompt.indexOf(QLatin1String("%s")), 2, m_ui->monthlyDaySpin->text());
        if (qv::messageBox(prompt, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return;
        break;
    }
    case qv::RecurrenceValidStatus::InvalidDuration:
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Recurrence message3"),
                                       QStringLiteral("The duration of the event must be shorter than how frequently "
                                                      "it occurs. Shorten the duration, or change the recurrence "
                                                      "pattern.")),
                       MB_OK | MB_ICONWARNING);
        return;
    case qv::RecurrenceValidStatus::InvalidPattern:
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Recurrence message4"),
                                       QStringLiteral("The recurrence pattern is not valid.")),
                       MB_OK | MB_ICONWARNING);
        return;
    case qv::RecurrenceValidStatus::Valid:
        break;
    }

    // Asked last, after the pattern has passed. Refusing returns to the dialog, and the next OK
    // asks again.
    if (!dateOnly && FHasExceptions) {
        FExceptionsConfirmed =
            qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Records message7"),
                                           QStringLiteral("Any exceptions, associated with this recurring "
                                                          "appointment will be lost. Is this OK?")),
                           MB_OKCANCEL | MB_ICONWARNING) == IDOK;
        if (!FExceptionsConfirmed)
            return;
    }

    // Moves the event to the first day that fits the pattern and keeps its length: one starting on
    // a Tuesday that recurs weekly on Fridays then starts on the Friday. A result of 0 leaves the
    // start alone.
    const double first = GetFirstOccurrence(FEvent);
    if (first != 0 && first != FEvent->start()) {
        const double duration = FEvent->finish() - FEvent->start();
        FEvent->setStart(first);
        FEvent->setFinish(first + duration);
    }
    accept();
}

// For callers that go by the event's own exceptions and need no report of the answer about losing
// them.
bool EditRecurrence(qv::SchedulerEvent& event, QWidget* parent) {
    return EditRecurrence(event, parent, event.hasExceptions(), nullptr);
}

// Returns true with the event changed, or false with its times and pattern as they were.
// exceptionsConfirmed may be null; it becomes true only when the question was asked and accepted,
// so it is false too for an event without exceptions.
bool EditRecurrence(qv::SchedulerEvent& event, QWidget* parent, bool hasExceptions, bool* exceptionsConfirmed) {
    const double start = event.start(), finish = event.finish();
    const bool allDay = event.allDay();
    // A copy, not a reference, because the dialog writes into the event's own record while it is
    // open.
    const qv::RecurrenceInfo recurrence = std::as_const(event).recurrenceInfo();

    auto dlg = std::make_unique<TRecurrenceFrm>(parent);
    // Layout, event and exceptions are set before loading: the layout decides which boxes are
    // filled, and without FEvent the end fields would not be completed.
    dlg->SelectLayout(false);
    dlg->FEvent = &event;
    dlg->FHasExceptions = hasExceptions;
    dlg->LoadEventRecurrence(&event);
    // The size must be final before the position is worked out from it. A parent at 100 and 800
    // wide puts a dialog 500 wide at 100 + 300 / 2 = 250.
    dlg->adjustSize();
    if (parent && parent->isVisible()) {
        const QRect o = parent->frameGeometry();
        dlg->move(o.left() + (o.width() - dlg->width()) / 2, o.top() + (o.height() - dlg->height()) / 2);
    }
    const bool ok = qv::execDialog(dlg.get(), QStringLiteral("RecurrenceFrm")) == QDialog::Accepted;
    if (exceptionsConfirmed)
        *exceptionsConfirmed = ok && dlg->FExceptionsConfirmed;
    // From here on, a late signal from a field finds no event and cannot write into it while the
    // dialog is destroyed.
    dlg->FEvent = nullptr;
    if (ok) {
        // An event that had no recurrence becomes a pattern only on acceptance, so cancelling has
        // no type to put back.
        if (event.eventType() == qv::EventType::None)
            event.setEventType(qv::EventType::Pattern);
        return true;
    }
    event.setAllDay(allDay);
    event.setStart(start);
    event.setFinish(finish);
    event.recurrenceInfo() = recurrence;
    return false;
}
