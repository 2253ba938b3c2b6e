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
#include "store/RecurrenceCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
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

TRecurrenceFrm* RecurrenceFrm = nullptr;

namespace rf = recurrence_fields;

namespace {

QString text(const char* section, const char* key) {
    return ReadLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
}

const char* const kOrdinals[] = {"first", "second", "third", "fourth", "last"};

QDateTime boxValue(double serial) {
    return qv::fromDateSerial(serial);
}

double serialOf(const QDateTimeEdit* box) {
    return qv::toDateSerial(box->dateTime());
}

// Sets a box without running its change handler.
void setBox(QDateTimeEdit* box, double serial) {
    const QSignalBlocker block(box);
    box->setDateTime(boxValue(serial));
}

QString dateTimeFormat(bool dateOnly) {
    const QLocale locale;
    // Four-digit years: the boxes reach from 1899 to 3999.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return dateOnly ? date : date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
}

} // namespace

TRecurrenceFrm::TRecurrenceFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TRecurrenceFrm>()) {
    RecurrenceFrm = this;
    ui->setupUi(this);
    setObjectName(QStringLiteral("RecurrenceFrm"));
    Panel1 = ui->Panel1;
    cxPageControl2 = ui->cxPageControl2;
    cxGroupBox1 = ui->cxGroupBox1;
    Label2 = ui->Label2;
    Label3 = ui->Label3;
    cxDateEdit1 = ui->cxDateEdit1;
    cxDateEdit2 = ui->cxDateEdit2;
    cxCheckBox8 = ui->cxCheckBox8;
    cxGroupBox4 = ui->cxGroupBox4;
    Label11 = ui->Label11;
    cxDateEdit4 = ui->cxDateEdit4;
    cxGroupBox2 = ui->cxGroupBox2;
    cxRadioButton1 = ui->cxRadioButton1;
    cxRadioButton2 = ui->cxRadioButton2;
    cxRadioButton3 = ui->cxRadioButton3;
    cxRadioButton4 = ui->cxRadioButton4;
    Shape1 = ui->Shape1;
    cxPageControl1 = ui->cxPageControl1;
    cxRadioButton5 = ui->cxRadioButton5;
    cxSpinEdit1 = ui->cxSpinEdit1;
    Label1 = ui->Label1;
    cxRadioButton6 = ui->cxRadioButton6;
    Label4 = ui->Label4;
    cxSpinEdit2 = ui->cxSpinEdit2;
    Label5 = ui->Label5;
    WeekdayBoxes = {ui->cxCheckBox1, ui->cxCheckBox2, ui->cxCheckBox3, ui->cxCheckBox4,
                    ui->cxCheckBox5, ui->cxCheckBox6, ui->cxCheckBox7};
    cxRadioButton7 = ui->cxRadioButton7;
    cxSpinEdit3 = ui->cxSpinEdit3;
    Label6 = ui->Label6;
    cxSpinEdit4 = ui->cxSpinEdit4;
    Label7 = ui->Label7;
    cxRadioButton8 = ui->cxRadioButton8;
    cxComboBox1 = ui->cxComboBox1;
    cxComboBox2 = ui->cxComboBox2;
    Label8 = ui->Label8;
    cxSpinEdit6 = ui->cxSpinEdit6;
    Label9 = ui->Label9;
    cxRadioButton9 = ui->cxRadioButton9;
    cxComboBox3 = ui->cxComboBox3;
    cxSpinEdit5 = ui->cxSpinEdit5;
    cxRadioButton10 = ui->cxRadioButton10;
    cxComboBox4 = ui->cxComboBox4;
    cxComboBox5 = ui->cxComboBox5;
    cxComboBox6 = ui->cxComboBox6;
    cxGroupBox3 = ui->cxGroupBox3;
    cxRadioButton11 = ui->cxRadioButton11;
    cxRadioButton12 = ui->cxRadioButton12;
    cxSpinEdit7 = ui->cxSpinEdit7;
    Label10 = ui->Label10;
    cxRadioButton13 = ui->cxRadioButton13;
    cxDateEdit3 = ui->cxDateEdit3;
    cxButton1 = ui->cxButton1;
    cxButton2 = ui->cxButton2;
    m_kindButtons = {cxRadioButton1, cxRadioButton2, cxRadioButton3, cxRadioButton4};

    // Serial 0 stays reachable, so that a start "not later than serial 1" can be typed and refused.
    const QDateTime earliest(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime latest(QDate(3999, 12, 31), QTime(23, 59));
    for (QDateTimeEdit* box : {static_cast<QDateTimeEdit*>(cxDateEdit1), static_cast<QDateTimeEdit*>(cxDateEdit2),
                               static_cast<QDateTimeEdit*>(cxDateEdit3), static_cast<QDateTimeEdit*>(cxDateEdit4)}) {
        box->setDateTimeRange(earliest, latest);
    }
    cxDateEdit3->setDisplayFormat(dateTimeFormat(true));
    cxDateEdit4->setDisplayFormat(dateTimeFormat(true));
    showAllDay(false);
    for (int i = 0; i < 5; ++i) {
        cxComboBox1->addItem(QString::fromLatin1(kOrdinals[i]));
        cxComboBox4->addItem(QString::fromLatin1(kOrdinals[i]));
    }

    RegisterColorSchemeWindow(QStringLiteral("RecurrenceFrm"), this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
    FUpdating = true;
    FillWeekdayNames();
    ApplyLanguage();
    FUpdating = false;
    connectHandlers();
}

TRecurrenceFrm::~TRecurrenceFrm() {
    // Hiding the children while QObject tears them down moves the focus and finishes their edits;
    // none of that may reach this part of the object any more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    if (RecurrenceFrm == this)
        RecurrenceFrm = nullptr;
}

void TRecurrenceFrm::connectHandlers() {
    // Whatever checks a button (mouse, arrow keys, an assistive tool's action), the page follows.
    for (int i = 0; i < 4; ++i)
        connect(m_kindButtons[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                RecurrenceClick(i);
        });
    for (QRadioButton* option :
         {cxRadioButton5, cxRadioButton6, cxRadioButton7, cxRadioButton8, cxRadioButton9, cxRadioButton10})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                cxRadioButton5Click();
        });
    for (QCheckBox* box : WeekdayBoxes)
        connect(box, &QCheckBox::toggled, this, &TRecurrenceFrm::cxRadioButton5Click);

    const auto edited = [this](QSpinBox* spin, QRadioButton* option) {
        connect(spin, &QSpinBox::valueChanged, this, [this, option] { valueEdited(option); });
        connect(spin, &QSpinBox::editingFinished, this, &TRecurrenceFrm::cxSpinEdit1Exit);
    };
    edited(cxSpinEdit1, cxRadioButton5);
    edited(cxSpinEdit2, nullptr);
    edited(cxSpinEdit3, cxRadioButton7);
    edited(cxSpinEdit4, cxRadioButton7);
    edited(cxSpinEdit6, cxRadioButton8);
    edited(cxSpinEdit5, cxRadioButton9);
    edited(cxSpinEdit7, cxRadioButton12);
    const auto picked = [this](QComboBox* combo, QRadioButton* option) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, option] { valueEdited(option); });
        combo->installEventFilter(this);
    };
    picked(cxComboBox1, cxRadioButton8);
    picked(cxComboBox2, cxRadioButton8);
    picked(cxComboBox3, cxRadioButton9);
    picked(cxComboBox4, cxRadioButton10);
    picked(cxComboBox5, cxRadioButton10);
    picked(cxComboBox6, cxRadioButton10);
    // The yearly day box never offers a day the chosen month lacks.
    connect(cxComboBox3, &QComboBox::currentIndexChanged, this,
            [this](int item) { cxSpinEdit5->setMaximum(rf::monthLength(item + 1)); });

    connect(cxDateEdit3, &QDateEdit::dateChanged, this, [this] { valueEdited(cxRadioButton13); });
    connect(cxDateEdit3, &QDateEdit::editingFinished, this, &TRecurrenceFrm::cxSpinEdit1Exit);
    // An emptied end date takes the start's date rather than staying blank.
    connect(cxDateEdit3->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.trimmed().isEmpty() && FEvent)
            cxDateEdit3->setDate(qv::dateFromSerial(FEvent->start()));
    });

    connect(cxDateEdit1, &QDateTimeEdit::dateTimeChanged, this, &TRecurrenceFrm::cxDateEdit1PropertiesEditValueChanged);
    connect(cxDateEdit2, &QDateTimeEdit::dateTimeChanged, this, &TRecurrenceFrm::cxDateEdit2PropertiesEditValueChanged);
    connect(cxDateEdit1, &QDateTimeEdit::editingFinished, this, &TRecurrenceFrm::cxDateEdit1Exit);
    connect(cxDateEdit2, &QDateTimeEdit::editingFinished, this, &TRecurrenceFrm::cxDateEdit1Exit);
    connect(cxCheckBox8, &QCheckBox::toggled, this, &TRecurrenceFrm::cxCheckBox8PropertiesChange);
    connect(cxDateEdit4, &QDateEdit::dateChanged, this, &TRecurrenceFrm::cxDateEdit4PropertiesEditValueChanged);
    connect(cxDateEdit4, &QDateEdit::editingFinished, this, &TRecurrenceFrm::cxDateEdit1Exit);

    connect(cxButton1, &QPushButton::clicked, this, &TRecurrenceFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TRecurrenceFrm::sundayFirst() const {
    return ShownWeek().startsSunday;
}

void TRecurrenceFrm::SelectLayout(bool dateOnly) {
    cxPageControl2->setCurrentIndex(dateOnly ? 1 : 0);
}

bool TRecurrenceFrm::IsDateOnlyLayout() const {
    return cxPageControl2->currentIndex() == 1;
}

void TRecurrenceFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(Panel1);
    QPalette pal = Shape1->palette();
    pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    Shape1->setPalette(pal);
}

void TRecurrenceFrm::FillWeekdayNames() {
    const QLocale locale;
    const bool sunday = sundayFirst();
    const int item2 = cxComboBox2->currentIndex(), item5 = cxComboBox5->currentIndex();
    cxComboBox2->clear();
    for (int p = 1; p <= 7; ++p) {
        const int weekday = rf::weekdayOfPosition(p, sunday);
        const QString name = locale.dayName(weekday == 0 ? 7 : weekday, QLocale::LongFormat);
        WeekdayBoxes[std::size_t(p - 1)]->setText(name);
        WeekdayBoxes[std::size_t(p - 1)]->setAccessibleName(name);
        cxComboBox2->addItem(name);
    }
    cxComboBox5->clear();
    for (int i = 0; i < cxComboBox2->count(); ++i)
        cxComboBox5->addItem(cxComboBox2->itemText(i));
    const int item3 = cxComboBox3->currentIndex(), item6 = cxComboBox6->currentIndex();
    cxComboBox3->clear();
    cxComboBox6->clear();
    for (int m = 1; m <= 12; ++m) {
        cxComboBox3->addItem(locale.monthName(m, QLocale::LongFormat));
        cxComboBox6->addItem(locale.monthName(m, QLocale::LongFormat));
    }
    cxComboBox2->setCurrentIndex(std::max(item2, 0));
    cxComboBox5->setCurrentIndex(std::max(item5, 0));
    cxComboBox3->setCurrentIndex(std::max(item3, 0));
    cxComboBox6->setCurrentIndex(std::max(item6, 0));
}

void TRecurrenceFrm::ApplyLanguage() {
    setWindowTitle(text("Recurrence", "Advanced Recurrence Options"));
    cxButton1->setText(text("Buttons", "OK"));
    cxButton2->setText(text("Buttons", "Cancel"));
    cxGroupBox1->setTitle(text("Text Editor Toolbars", "Date and Time"));
    Label2->setText(AddColon(text("Common", "Start")));
    Label3->setText(AddColon(text("Common", "End")));
    cxCheckBox8->setText(text("Common", "All day event"));
    cxGroupBox4->setTitle(text("Text Editor Toolbars", "Date"));
    Label11->setText(AddColon(text("Recurrence", "Start of recurrence")));
    cxGroupBox2->setTitle(text("Common", "Recurrence"));
    cxRadioButton1->setText(text("Recurrence", "Daily"));
    cxRadioButton2->setText(text("Recurrence", "Weekly"));
    cxRadioButton3->setText(text("Recurrence", "Monthly"));
    cxRadioButton4->setText(text("Recurrence", "Annually"));
    const QString every = text("Recurrence", "Every");
    cxRadioButton5->setText(every);
    cxRadioButton9->setText(every);
    cxRadioButton10->setText(every);
    Label1->setText(text("Common", "day(s)"));
    cxRadioButton6->setText(text("Recurrence", "Every weekday"));
    Label4->setText(text("Recurrence", "Recur every"));
    Label5->setText(AddColon(text("Recurrence", "week(s) on")));
    cxRadioButton7->setText(text("Recurrence", "Day"));
    Label6->setText(text("Recurrence", "of every"));
    Label8->setText(Label6->text());
    Label7->setText(text("Recurrence", "month(s)"));
    Label9->setText(Label7->text());
    cxRadioButton8->setText(text("Recurrence", "The"));
    for (int i = 0; i < 5; ++i) {
        const QString ordinal = text("Recurrence", kOrdinals[i]);
        cxComboBox1->setItemText(i, ordinal);
        cxComboBox4->setItemText(i, ordinal);
    }
    cxGroupBox3->setTitle(text("Recurrence", "End of recurrence"));
    cxRadioButton11->setText(text("Recurrence", "Does not end"));
    cxRadioButton12->setText(AddColon(text("Recurrence", "Ends after")));
    Label10->setText(text("Recurrence", "occurrences"));
    cxRadioButton13->setText(AddColon(text("Recurrence", "Ends on")));

    // The value boxes sit inside a sentence ("Every 2 day(s)"): each is heard by the words around it.
    const auto around = [](QSpinBox* box, std::initializer_list<QString> words) {
        QStringList parts;
        for (const QString& w : words)
            parts << qv::spokenCaption(w).remove(QLatin1Char(':')).trimmed();
        box->setAccessibleName(parts.join(QLatin1Char(' ')));
    };
    around(cxSpinEdit1, {cxRadioButton5->text(), Label1->text()});
    around(cxSpinEdit2, {Label4->text(), Label5->text()});
    around(cxSpinEdit3, {cxRadioButton7->text()});
    around(cxSpinEdit4, {Label6->text(), Label7->text()});
    around(cxSpinEdit6, {Label8->text(), Label9->text()});
    around(cxSpinEdit5, {cxRadioButton9->text(), cxRadioButton7->text()});
    around(cxSpinEdit7, {cxRadioButton12->text(), Label10->text()});
}

TRecurrenceFields TRecurrenceFrm::readFields() const {
    TRecurrenceFields f;
    f.DateOnlyLayout = IsDateOnlyLayout();
    f.AllDay = cxCheckBox8->isChecked();
    f.Start = f.DateOnlyLayout ? qv::toDateSerial(cxDateEdit4->date()) : serialOf(cxDateEdit1);
    f.Finish = serialOf(cxDateEdit2);
    f.Kind = cxPageControl1->currentIndex();
    f.DailyEveryDays = !cxRadioButton6->isChecked();
    f.DailyDays = cxSpinEdit1->value();
    f.WeeklyWeeks = cxSpinEdit2->value();
    for (std::size_t i = 0; i < 7; ++i)
        f.WeeklyDays[i] = WeekdayBoxes[i]->isChecked();
    f.MonthlyByDay = !cxRadioButton8->isChecked();
    f.MonthlyDay = cxSpinEdit3->value();
    f.MonthlyEvery = cxSpinEdit4->value();
    f.MonthlyOrdinal = cxComboBox1->currentIndex();
    f.MonthlyWeekday = cxComboBox2->currentIndex();
    f.MonthlyEveryByWeekday = cxSpinEdit6->value();
    f.YearlyByDay = !cxRadioButton10->isChecked();
    f.YearlyMonth = cxComboBox3->currentIndex();
    f.YearlyDay = cxSpinEdit5->value();
    f.YearlyOrdinal = cxComboBox4->currentIndex();
    f.YearlyWeekday = cxComboBox5->currentIndex();
    f.YearlyWeekdayMonth = cxComboBox6->currentIndex();
    f.End = cxRadioButton12->isChecked()   ? TRecurrenceFields::EndAfter
            : cxRadioButton13->isChecked() ? TRecurrenceFields::EndOn
                                           : TRecurrenceFields::NoEnd;
    f.EndCount = cxSpinEdit7->value();
    f.EndDate = qv::toDateSerial(cxDateEdit3->date());
    return f;
}

void TRecurrenceFrm::showPage(int page) {
    cxPageControl1->setCurrentIndex(page);
    m_kindButtons[std::size_t(page)]->setChecked(true);
}

// Called with FUpdating set: the change handlers stay quiet.
void TRecurrenceFrm::showFields(const TRecurrenceFields& f) {
    if (f.DateOnlyLayout) {
        cxDateEdit4->setDate(qv::dateFromSerial(f.Start));
    } else {
        cxCheckBox8->setChecked(f.AllDay);
        showAllDay(f.AllDay);
        setBox(cxDateEdit1, f.Start);
        setBox(cxDateEdit2, f.Finish);
    }
    showPage(f.Kind);
    (f.DailyEveryDays ? cxRadioButton5 : cxRadioButton6)->setChecked(true);
    cxSpinEdit1->setValue(f.DailyDays);
    cxSpinEdit2->setValue(f.WeeklyWeeks);
    for (std::size_t i = 0; i < 7; ++i)
        WeekdayBoxes[i]->setChecked(f.WeeklyDays[i]);
    (f.MonthlyByDay ? cxRadioButton7 : cxRadioButton8)->setChecked(true);
    cxSpinEdit3->setValue(f.MonthlyDay);
    cxSpinEdit4->setValue(f.MonthlyEvery);
    cxComboBox1->setCurrentIndex(f.MonthlyOrdinal);
    cxComboBox2->setCurrentIndex(f.MonthlyWeekday);
    cxSpinEdit6->setValue(f.MonthlyEveryByWeekday);
    (f.YearlyByDay ? cxRadioButton9 : cxRadioButton10)->setChecked(true);
    cxComboBox3->setCurrentIndex(f.YearlyMonth);
    cxSpinEdit5->setValue(f.YearlyDay);
    cxComboBox4->setCurrentIndex(f.YearlyOrdinal);
    cxComboBox5->setCurrentIndex(f.YearlyWeekday);
    cxComboBox6->setCurrentIndex(f.YearlyWeekdayMonth);
    (f.End == TRecurrenceFields::EndAfter ? cxRadioButton12
     : f.End == TRecurrenceFields::EndOn  ? cxRadioButton13
                                          : cxRadioButton11)
        ->setChecked(true);
    cxSpinEdit7->setValue(f.EndCount);
    cxDateEdit3->setDate(qv::dateFromSerial(f.EndDate));
}

void TRecurrenceFrm::SetDailyDefaults() {
    TRecurrenceFields f = readFields();
    rf::setDailyDefaults(f);
    showFields(f);
}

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

void TRecurrenceFrm::LoadEventRecurrence(qv::SchedulerEvent* Event) {
    FUpdating = true;
    TRecurrenceFields f = readFields();
    rf::load(*Event, f, sundayFirst());
    showFields(f);
    FUpdating = false;
    UpdateRecurrenceEnd();
}

void TRecurrenceFrm::StoreEventRecurrence(qv::SchedulerEvent* Event) {
    rf::store(readFields(), *Event, sundayFirst());
}

void TRecurrenceFrm::UpdateRecurrenceEnd() {
    if (!FEvent)
        return;
    TRecurrenceFields f = readFields();
    if (!rf::updateEnd(*FEvent, f))
        return;
    FUpdating = true;
    cxSpinEdit7->setValue(f.EndCount);
    cxDateEdit3->setDate(qv::dateFromSerial(f.EndDate));
    FUpdating = false;
    FModified = false;
}

void TRecurrenceFrm::storeAndUpdate() {
    if (!FEvent)
        return;
    StoreEventRecurrence(FEvent);
    UpdateRecurrenceEnd();
}

void TRecurrenceFrm::RecurrenceClick(int page) {
    if (FUpdating || !FEvent)
        return;
    if (cxPageControl1->currentIndex() == page) {
        m_kindButtons[std::size_t(page)]->setChecked(true);
        return;
    }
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

void TRecurrenceFrm::cxRadioButton5Click() {
    if (!FUpdating)
        storeAndUpdate();
}

void TRecurrenceFrm::valueEdited(QRadioButton* option) {
    if (FUpdating)
        return;
    FModified = true;
    // The edit is stored when the field is left, not at its first keystroke.
    if (option && !option->isChecked()) {
        const QSignalBlocker quiet(option);
        option->setChecked(true);
    }
}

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

void TRecurrenceFrm::showAllDay(bool allDay) {
    cxDateEdit1->setDisplayFormat(dateTimeFormat(allDay));
    cxDateEdit2->setDisplayFormat(dateTimeFormat(allDay));
}

void TRecurrenceFrm::cxDateEdit1PropertiesEditValueChanged() {
    if (FUpdating || !FEvent)
        return;
    const double value = serialOf(cxDateEdit1);
    if (value <= 1) {
        setBox(cxDateEdit1, FEvent->start());
        return;
    }
    FModified = true;
    const double duration = FEvent->finish() - FEvent->start();
    FEvent->setStart(value);
    setBox(cxDateEdit2, value + duration - (FEvent->allDay() ? 1 : 0));
    if (!cxCheckBox8->isChecked() && cxDateEdit1->time() == QTime(0, 0) && cxDateEdit2->time() == QTime(0, 0))
        cxCheckBox8->setChecked(true);
}

void TRecurrenceFrm::cxDateEdit2PropertiesEditValueChanged() {
    if (FUpdating || !FEvent)
        return;
    const double value = serialOf(cxDateEdit2);
    if (value <= 1) {
        setBox(cxDateEdit2, FEvent->allDay() ? FEvent->finish() - 1 : FEvent->finish());
        return;
    }
    FModified = true;
    FEvent->setFinish(value);
    if (!cxCheckBox8->isChecked() && cxDateEdit1->time() == QTime(0, 0) && cxDateEdit2->time() == QTime(0, 0))
        cxCheckBox8->setChecked(true);
}

void TRecurrenceFrm::cxDateEdit1Exit() {
    if (FModified && !FUpdating)
        storeAndUpdate();
}

void TRecurrenceFrm::cxCheckBox8PropertiesChange() {
    const bool allDay = cxCheckBox8->isChecked();
    showAllDay(allDay);
    if (allDay) {
        setBox(cxDateEdit1, std::floor(serialOf(cxDateEdit1)));
        setBox(cxDateEdit2, std::floor(serialOf(cxDateEdit2)));
    } else {
        const double start = std::floor(serialOf(cxDateEdit1)) + 0.5;
        setBox(cxDateEdit1, start);
        setBox(cxDateEdit2, qv::toDateSerial(boxValue(start).addSecs(30 * 60)));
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
    const double day = qv::toDateSerial(cxDateEdit4->date());
    FEvent->setStart(day);
    FEvent->setFinish(day + 1);
}

void TRecurrenceFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(23);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRecurrenceFrm::cxButton1Click() {
    if (!FEvent)
        return;
    const bool dateOnly = IsDateOnlyLayout();
    // A typed value counts even while its box still has the focus.
    if (dateOnly) {
        cxDateEdit4->interpretText();
    } else {
        cxDateEdit1->interpretText();
        cxDateEdit2->interpretText();
        if (!CheckDateOrder(serialOf(cxDateEdit1), serialOf(cxDateEdit2))) {
            cxDateEdit2->setFocus();
            return;
        }
    }
    cxDateEdit3->interpretText();
    StoreEventRecurrence(FEvent);

    switch (FEvent->validStatus()) {
    case qv::RecurrenceValidStatus::ReplaceOccurrenceDate: {
        const QString english = QStringLiteral("Some months have fewer than %s days. For these months, the occurrence "
                                               "will fall on the last day of the month.");
        QString prompt = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Recurrence message2"), english);
        if (!prompt.contains(QLatin1String("%s")))
            prompt = english;
        prompt.replace(prompt.indexOf(QLatin1String("%s")), 2, cxSpinEdit3->text());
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

    if (!dateOnly && FHasExceptions) {
        FExceptionsConfirmed =
            qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Records message7"),
                                           QStringLiteral("Any exceptions, associated with this recurring "
                                                          "appointment will be lost. Is this OK?")),
                           MB_OKCANCEL | MB_ICONWARNING) == IDOK;
        if (!FExceptionsConfirmed)
            return;
    }

    const double first = GetFirstOccurrence(FEvent);
    if (first != 0 && first != FEvent->start()) {
        const double duration = FEvent->finish() - FEvent->start();
        FEvent->setStart(first);
        FEvent->setFinish(first + duration);
    }
    accept();
}

bool EditRecurrence(qv::SchedulerEvent& event, QWidget* parent) {
    return EditRecurrence(event, parent, event.hasExceptions(), nullptr);
}

bool EditRecurrence(qv::SchedulerEvent& event, QWidget* parent, bool hasExceptions, bool* exceptionsConfirmed) {
    const double start = event.start(), finish = event.finish();
    const bool allDay = event.allDay();
    const qv::RecurrenceInfo recurrence = std::as_const(event).recurrenceInfo();

    auto dlg = std::make_unique<TRecurrenceFrm>(parent);
    dlg->SelectLayout(false);
    dlg->FEvent = &event;
    dlg->FHasExceptions = hasExceptions;
    dlg->LoadEventRecurrence(&event);
    dlg->adjustSize();
    if (parent && parent->isVisible()) {
        const QRect o = parent->frameGeometry();
        dlg->move(o.left() + (o.width() - dlg->width()) / 2, o.top() + (o.height() - dlg->height()) / 2);
    }
    const bool ok = qv::execDialog(dlg.get(), QStringLiteral("RecurrenceFrm")) == QDialog::Accepted;
    if (exceptionsConfirmed)
        *exceptionsConfirmed = ok && dlg->FExceptionsConfirmed;
    dlg->FEvent = nullptr;
    if (ok) {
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
