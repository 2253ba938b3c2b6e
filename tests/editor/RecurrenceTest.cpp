/*
 * Checks the recurrence editor at two levels, with GoogleTest and Qt's test helpers. The first
 * tests run the rf:: functions on a plain TRecurrenceFields: load() fills it from an event, the
 * defaults and end helpers adjust it, and store() writes it back to an event. The later tests
 * build a TRecurrenceFrm, drive it with mouse and key input, and read both its controls and the
 * event it edits. Message boxes go through a recorder, so an answer has to be queued before the
 * action that raises the question. Week order matters throughout: the field tests pass it as a
 * flag, while the dialog tests set it through the default locale.
 */
#include "editor/RecurrenceFields.h"
#include "TestEnvironment.h"
#include "editor/RecurrenceFrm.h"

#include "dialogs/DialogRecorder.h"
#include "platform/core/DateSerial.h"
#include "platform/scheduler/SchedulerStorage.h"
#include "platform/ui/MessageBox.h"
#include "Controls.h"
#include "DateSerials.h"
#include "ZoneScope.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace rf = recurrence_fields;
using qv::DayType;
using qv::RecurrenceInfo;
using qv::RecurrenceKind;

namespace {

using qv::test::at;

// Drops the time of day, so a comparison through this helper says nothing about the hour.
QDate dateOf(double serial) {
    return qv::dateFromSerial(serial);
}

// The weekday boxes stand in the order of the week as shown, first to seventh.
QByteArray weekdayBoxName(int position) {
    // Positions count from 0 here while the object names count from 1: position 0 gives
    // "weekday1Box" and position 6 gives "weekday7Box". The rf:: position functions tested below
    // count from 1 instead.
    return QByteArrayLiteral("weekday") + QByteArray::number(position + 1) + QByteArrayLiteral("Box");
}

// Weekdays count from 0 for Sunday whatever the displayed week order is, so Monday and Wednesday
// together are bit(1) | bit(3), which is 2 + 8 = 10.
unsigned bit(int weekday) {
    return 1u << weekday;
}

// Exercises the field functions without a dialog. The events live in a storage that each test gets
// fresh, and the tests never delete them.
class RecurrenceFieldsTest : public ::testing::Test {
protected:
    // Start and finish are serial day numbers, so 1.0 / 24 is one hour. The recurrence is copied
    // into the event through the reference that recurrenceInfo() returns.
    qv::SchedulerEvent* event(double start, double finish, const RecurrenceInfo& r, bool allDay = false) {
        qv::SchedulerEvent* e = storage.createEvent();
        e->setStart(start);
        e->setFinish(finish);
        e->setAllDay(allDay);
        e->recurrenceInfo() = r;
        e->setEventType(qv::EventType::Pattern);
        return e;
    }
    qv::SchedulerStorage storage;
};

TEST(RecurrenceWeekOrder, PositionsFollowTheFirstDayOfTheWeek) {
    // position -> weekday (0 Sunday), Sunday-first and Monday-first
    const int sundayFirst[] = {0, 1, 2, 3, 4, 5, 6};
    // Sunday moves from the first place to the seventh and every other weekday moves up by one.
    const int mondayFirst[] = {1, 2, 3, 4, 5, 6, 0};
    for (int p = 1; p <= 7; ++p) {
        EXPECT_EQ(rf::weekdayOfPosition(p, true), sundayFirst[p - 1]);
        EXPECT_EQ(rf::weekdayOfPosition(p, false), mondayFirst[p - 1]);
        // The two functions must undo each other for the same flag; mixing the flags would shift
        // the result by one place.
        EXPECT_EQ(rf::positionOfWeekday(rf::weekdayOfPosition(p, false), false), p);
        EXPECT_EQ(rf::positionOfWeekday(rf::weekdayOfPosition(p, true), true), p);
    }
    // The ordinal is the zero-based week of the month a day falls in, (day - 1) / 7: day 7 gives
    // 0, day 8 gives 1 and day 28 gives 3. Days 29 to 31 give 4, the slot the tests below call
    // "last".
    EXPECT_EQ(rf::ordinalOfDay(7), 0);
    EXPECT_EQ(rf::ordinalOfDay(8), 1);
    EXPECT_EQ(rf::ordinalOfDay(28), 3);
    EXPECT_EQ(rf::ordinalOfDay(29), 4);
    EXPECT_EQ(rf::ordinalOfDay(31), 4);
    // No year is passed, so February counts with its longest length, 29 days.
    EXPECT_EQ(rf::monthLength(2), 29);
    EXPECT_EQ(rf::monthLength(4), 30);
    EXPECT_EQ(rf::monthLength(12), 31);
}

// Every pattern the dialog can show comes back unchanged through its controls, in both week orders.
TEST_F(RecurrenceFieldsTest, LoadThenStoreKeepsEveryPattern) {
    // Arguments follow the order kind, day type, period, day number, weekday bits, count, finish.
    // Several neighbours are plain integers, so swapped values would still compile.
    auto info = [](RecurrenceKind k, DayType t, int period, int number, unsigned days, int count, double finish) {
        RecurrenceInfo r;
        r.recurrence = k;
        r.dayType = t;
        r.periodicity = period;
        r.dayNumber = number;
        r.occurDays = days;
        r.count = count;
        r.finish = finish;
        return r;
    };
    // The count takes three shapes here: -1, a positive number of occurrences, and 0, which goes
    // with an end date in finish. Day number 5 with a weekday type covers the last ordinal, and 29
    // with period 2 covers the longest February day.
    const RecurrenceInfo cases[] = {
        info(RecurrenceKind::Daily, DayType::EveryDay, 3, 1, 0, -1, 0),
        info(RecurrenceKind::Daily, DayType::WeekDay, 1, 1, 0, 7, 0),
        info(RecurrenceKind::Weekly, DayType::EveryDay, 2, 1, bit(0) | bit(3) | bit(6), 0, at(2025, 1, 31)),
        info(RecurrenceKind::Monthly, DayType::Day, 4, 17, 0, -1, 0),
        info(RecurrenceKind::Monthly, DayType::Sunday, 1, 5, 0, 12, 0),
        info(RecurrenceKind::Monthly, DayType::Saturday, 6, 2, 0, -1, 0),
        info(RecurrenceKind::Yearly, DayType::Day, 2, 29, 0, -1, 0),
        info(RecurrenceKind::Yearly, DayType::Monday, 11, 4, 0, 3, 0),
    };
    for (bool sundayFirst : {true, false}) {
        for (const RecurrenceInfo& r : cases) {
            // Names the kind, day type and week order in any failure inside this pass, since all
            // cases share the same expectations.
            SCOPED_TRACE(testing::Message() << "kind " << int(r.recurrence) << " type " << int(r.dayType)
                                            << (sundayFirst ? " Sunday-first" : " Monday-first"));
            qv::SchedulerEvent* e = event(at(2024, 5, 7, 9), at(2024, 5, 7, 10), r);
            TRecurrenceFields f;
            rf::load(*e, f, sundayFirst);
            // The target starts with zero times and a default recurrence, so values that differ
            // from those can only have arrived through the fields.
            qv::SchedulerEvent* back = event(0, 0, RecurrenceInfo{});
            rf::store(f, *back, sundayFirst);
            const RecurrenceInfo& got = std::as_const(*back).recurrenceInfo();
            EXPECT_EQ(got.recurrence, r.recurrence);
            EXPECT_EQ(got.periodicity, r.periodicity);
            EXPECT_EQ(got.count, r.count);
            // Only members that mean something for the kind are compared. A weekly pattern is
            // described by its weekday bits, so its day type is left out, and the day number
            // counts only for monthly and yearly patterns.
            if (r.recurrence == RecurrenceKind::Weekly) {
                EXPECT_EQ(got.occurDays, r.occurDays);
            } else {
                EXPECT_EQ(got.dayType, r.dayType);
            }
            if (r.recurrence == RecurrenceKind::Monthly || r.recurrence == RecurrenceKind::Yearly) {
                EXPECT_EQ(got.dayNumber, r.dayNumber);
            }
            // The finish date is compared only when a count of 0 makes it the end of the series.
            if (r.count == 0) {
                EXPECT_EQ(got.finish, r.finish);
            }
            EXPECT_EQ(back->start(), e->start());
            EXPECT_EQ(back->finish(), e->finish());
        }
    }
}

TEST_F(RecurrenceFieldsTest, WeekdaysSitWhereTheWeekOrderPutsThem) {
    RecurrenceInfo r;
    r.recurrence = RecurrenceKind::Monthly;
    r.dayType = DayType::Sunday;
    r.dayNumber = 1;
    qv::SchedulerEvent* e = event(at(2024, 5, 7), at(2024, 5, 7, 1), r);
    TRecurrenceFields f;
    rf::load(*e, f, false);
    // The field is a zero-based list index, one less than the position: Sunday is position 7 when
    // Monday comes first, so its index is 6.
    EXPECT_EQ(f.MonthlyWeekday, 6); // the last item when Monday comes first
    rf::load(*e, f, true);
    EXPECT_EQ(f.MonthlyWeekday, 0);

    // Clearing the fields removes what load() left, so the weekday bit stored below comes from the
    // one box set here.
    f = {};
    f.Kind = TRecurrenceFields::Weekly;
    f.WeeklyDays[6] = true; // the seventh box, Monday-first
    rf::store(f, *e, false);
    // The box index is turned back into a weekday: index 6 is position 7, which is Sunday when
    // Monday comes first, so bit 0 is set and not bit 6.
    EXPECT_EQ(std::as_const(*e).recurrenceInfo().occurDays, bit(0));
}

TEST_F(RecurrenceFieldsTest, PageDefaultsComeFromTheStart) {
    TRecurrenceFields f;
    // Weekday 4, Thursday, lands in box 4 when Sunday comes first and in box 3 when Monday does.
    // The second call must also clear the box ticked by the first, since the whole array is
    // compared.
    rf::setWeeklyDefaults(f, at(2024, 5, 9, 14), true); // a Thursday
    EXPECT_EQ(f.WeeklyDays, (std::array<bool, 7>{false, false, false, false, true, false, false}));
    rf::setWeeklyDefaults(f, at(2024, 5, 9, 14), false);
    EXPECT_EQ(f.WeeklyDays, (std::array<bool, 7>{false, false, false, true, false, false, false}));

    // Both intervals start away from 1, so the checks below prove that the defaults reset them.
    f.MonthlyEvery = f.MonthlyEveryByWeekday = 5;
    rf::setMonthlyDefaults(f, at(2024, 5, 30), true); // the fifth Thursday: "last"
    EXPECT_EQ(f.MonthlyDay, 30);
    EXPECT_EQ(f.MonthlyEvery, 1);
    EXPECT_EQ(f.MonthlyEveryByWeekday, 1);
    // Day 30 gives (30 - 1) / 7 = 4, the last entry of the ordinal list.
    EXPECT_EQ(f.MonthlyOrdinal, 4);
    EXPECT_EQ(f.MonthlyWeekday, 4);
    rf::setYearlyDefaults(f, at(2024, 5, 30), false);
    // Months are zero-based in the fields, so May is 4, while the day of the month keeps its
    // ordinary number.
    EXPECT_EQ(f.YearlyMonth, 4);
    EXPECT_EQ(f.YearlyDay, 30);
    EXPECT_EQ(f.YearlyOrdinal, 4);
    EXPECT_EQ(f.YearlyWeekday, 3);
    EXPECT_EQ(f.YearlyWeekdayMonth, 4);
}

TEST_F(RecurrenceFieldsTest, EndFieldsFollowTheChosenEnd) {
    RecurrenceInfo daily;
    const double start = at(2024, 5, 6, 9); // a Monday
    // One end setting with the count and date that updateEnd() should show for it. The name
    // becomes the trace text when a case fails.
    struct Case {
        const char* name;
        RecurrenceInfo r;
        int count;
        QDate date;
    };
    RecurrenceInfo noEnd = daily;
    RecurrenceInfo early = daily;
    early.count = 0;
    // The end lies five days before the start. The count is raised to one, but the date shown
    // stays the one that was set.
    early.finish = at(2024, 5, 1);
    RecurrenceInfo onDate = daily;
    onDate.count = 0;
    onDate.finish = at(2024, 5, 20);
    RecurrenceInfo weekly;
    weekly.recurrence = RecurrenceKind::Weekly;
    weekly.occurDays = bit(1) | bit(3);
    weekly.count = 3;
    // All cases start on May 6. Ten daily occurrences end on 6 + 9 = May 15, and May 6 to May 20
    // counts both ends, giving 15. Monday and Wednesday give May 6, 8 and 13 for three
    // occurrences.
    const Case cases[] = {
        {"no end shows ten", noEnd, 10, QDate(2024, 5, 15)},
        {"an end before the first occurrence counts one", early, 1, QDate(2024, 5, 1)},
        {"an end date counts up to it", onDate, 15, QDate(2024, 5, 20)},
        {"three Monday/Wednesday occurrences end the next Monday", weekly, 3, QDate(2024, 5, 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::SchedulerEvent* e = event(start, start + 1.0 / 24, c.r);
        TRecurrenceFields f;
        // None of the cases expects 99, so a count that updateEnd() fails to write shows up as an
        // error.
        f.EndCount = 99;
        ASSERT_TRUE(rf::updateEnd(*e, f));
        EXPECT_EQ(f.EndCount, c.count);
        EXPECT_EQ(dateOf(f.EndDate), c.date);
    }

    // No weekday: the pattern is invalid and the fields stay as they were.
    RecurrenceInfo none = weekly;
    none.occurDays = 0;
    TRecurrenceFields f;
    // Recognisable values that no calculation from this start would give, so the checks after the
    // refused call can tell untouched fields from rewritten ones.
    f.EndCount = 4;
    f.EndDate = at(2030, 1, 1);
    EXPECT_FALSE(rf::updateEnd(*event(start, start + 0.1, none), f));
    EXPECT_EQ(f.EndCount, 4);
    EXPECT_EQ(f.EndDate, at(2030, 1, 1));
}

TEST_F(RecurrenceFieldsTest, AllDayEndsTheDayAfterTheLastDay) {
    // The finish of an all-day event is the midnight after its last day: March 5 up to March 8
    // covers the 5th, 6th and 7th. load() takes a day off for display and store() puts it back.
    qv::SchedulerEvent* e = event(at(2024, 3, 5), at(2024, 3, 8), RecurrenceInfo{}, true);
    TRecurrenceFields f;
    rf::load(*e, f, true);
    EXPECT_EQ(dateOf(f.Finish), QDate(2024, 3, 7)); // the box shows the last day
    rf::store(f, *e, true);
    EXPECT_EQ(e->finish(), at(2024, 3, 8));
    // In this layout the finish follows from the start alone, one day later. The three-day length
    // loaded above is dropped, and the event ends on April 2 although f.Finish still holds March
    // 7.
    f.DateOnlyLayout = true;
    f.Start = at(2024, 4, 1);
    rf::store(f, *e, true);
    EXPECT_TRUE(e->allDay());
    EXPECT_EQ(e->finish(), at(2024, 4, 2));
}

// The dialog as a user drives it.
class RecurrenceFrmTest : public ::testing::Test {
protected:
    // The dialog takes its week order and date formats from the default locale. Typed text such as
    // 5/20/2024 and the Sunday-first box positions in these tests depend on this setting.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override {
        // Destroys the dialog while the event, the storage and the recorder still exist. The
        // locale is then put back because a test may have changed it.
        dlg.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Opens the dialog on an event from start to finish with the given recurrence.
    void open(double start, double finish, const RecurrenceInfo& r = {}, bool allDay = false) {
        // A test may call this more than once. Each call adds a new event to the storage and
        // replaces the dialog, so e and dlg always describe the latest one.
        e = storage.createEvent();
        e->setStart(start);
        e->setFinish(finish);
        e->setAllDay(allDay);
        e->recurrenceInfo() = r;
        e->setEventType(qv::EventType::Pattern);
        dlg = std::make_unique<TRecurrenceFrm>();
        // The layout and the event are set before the load, which fills the controls from them.
        dlg->SelectLayout(false);
        dlg->FEvent = e;
        dlg->LoadEventRecurrence(e);
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        // Focus and key handling need an active window. A failed ASSERT returns from this helper
        // only, so the calling test would still go on after it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get(), qv::test::kStateWaitMs));
    }
    // Clicks near the left edge, where the indicator of a radio button or check box sits. The
    // centre of a widget stretched wider than its text can miss the area that reacts to the mouse.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
    // Replaces the text of a box as typed, then leaves it with Tab.
    void type(QAbstractSpinBox* box, const QString& text) {
        // Pending events run once before Ctrl+A, so that focus handling cannot disturb the
        // selection, and again after Tab, so that updates queued by leaving the box are done
        // before the test reads other controls.
        box->setFocus();
        QApplication::processEvents();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // A date and time picked in a box (typing over sections is the style's business), then Tab.
    void pick(QDateTimeEdit* box, const QDateTime& value) {
        // The Tab loop stops after eight presses, so a box that keeps the focus cannot hang the
        // test. A US date and time has six sections: month, day, year, hour, minute and AM/PM.
        box->setFocus();
        box->setDateTime(value);
        // Tab walks the box's sections before it leaves the box.
        for (int i = 0; i < 8 && box->hasFocus(); ++i)
            QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
    }
    QRadioButton* radio(const char* name) const { return qv::test::control<QRadioButton>(dlg.get(), name); }
    QSpinBox* spin(const char* name) const { return qv::test::control<QSpinBox>(dlg.get(), name); }
    QComboBox* combo(const char* name) const { return qv::test::control<QComboBox>(dlg.get(), name); }
    QCheckBox* box(const char* name) const { return qv::test::control<QCheckBox>(dlg.get(), name); }
    QPushButton* button(const char* name) const { return qv::test::control<QPushButton>(dlg.get(), name); }
    QStackedWidget* pages(const char* name) const { return qv::test::control<QStackedWidget>(dlg.get(), name); }
    QDateTimeEdit* dateTimeEdit(const char* name) const { return qv::test::control<QDateTimeEdit>(dlg.get(), name); }
    // The same lookup as dateTimeEdit(); the two names only tell the reader which kind of box is
    // meant.
    QDateTimeEdit* dateEdit(const char* name) const { return qv::test::control<QDateTimeEdit>(dlg.get(), name); }
    // Takes a zero-based position. The temporary name lives until the end of the full expression,
    // so the pointer stays valid during the lookup.
    QCheckBox* weekdayBox(int position) const { return box(weekdayBoxName(position).constData()); }
    void pressOk() { click(button("okButton")); }
    // Both conditions matter: the result says how the dialog ended, and the visibility shows that
    // it really closed.
    bool accepted() const { return dlg->result() == QDialog::Accepted && !dlg->isVisible(); }

    qv::SchedulerStorage storage;
    qv::SchedulerEvent* e = nullptr;
    std::unique_ptr<TRecurrenceFrm> dlg;
    // Records the message boxes the dialog raises and supplies the queued answers. The editor
    // opened with show() is not counted, so a count of 0 means that no question or error appeared.
    qv::test::DialogRecorder dialogs;
};

TEST_F(RecurrenceFrmTest, NoEndShowsTenOccurrencesAndTypingACountMovesTheDate) {
    open(at(2024, 5, 6, 9), at(2024, 5, 6, 10));
    EXPECT_TRUE(radio("dailyRadio")->isChecked());
    EXPECT_TRUE(radio("noEndRadio")->isChecked());
    EXPECT_EQ(spin("endCountSpin")->value(), 10);
    EXPECT_EQ(dateEdit("endDateEdit")->date(), QDate(2024, 5, 15));

    type(spin("dailyDaysSpin"), QStringLiteral("2"));
    // Ten occurrences two days apart end 9 x 2 = 18 days after May 6, on May 24.
    EXPECT_EQ(dateEdit("endDateEdit")->date(), QDate(2024, 5, 24)); // every other day
    type(spin("endCountSpin"), QStringLiteral("3"));
    EXPECT_TRUE(radio("endAfterRadio")->isChecked());
    // Three occurrences fall on May 6, 8 and 10. Typing the count has also switched the end option
    // without a click on its radio button.
    EXPECT_EQ(dateEdit("endDateEdit")->date(), QDate(2024, 5, 10));
    type(dateEdit("endDateEdit"), QStringLiteral("5/20/2024"));
    EXPECT_TRUE(radio("endOnRadio")->isChecked());
    // From May 6 to May 20 there are 14 / 2 + 1 = 8 occurrences. Typing a date selects the end
    // date option in the same way.
    EXPECT_EQ(spin("endCountSpin")->value(), 8);

    pressOk();
    ASSERT_TRUE(accepted());
    const RecurrenceInfo& r = std::as_const(*e).recurrenceInfo();
    EXPECT_EQ(r.periodicity, 2);
    // The series now ends by date, so the stored count is 0 although the box shows 8.
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(dateOf(r.finish), QDate(2024, 5, 20));
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(RecurrenceFrmTest, WeeklyWithoutADayIsRefused) {
    open(at(2024, 5, 9, 9), at(2024, 5, 9, 10)); // a Thursday
    click(radio("weeklyRadio"));
    ASSERT_EQ(pages("patternPages")->currentIndex(), 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(weekdayBox(i)->isChecked(), i == 4) << i;
    const QDate tenth = dateEdit("endDateEdit")->date();
    // Ten weekly occurrences end nine weeks, or 63 days, after May 9, which is July 11.
    EXPECT_EQ(tenth, QDate(2024, 7, 11));
    // Thursday was the only ticked day, so this click leaves the pattern without a weekday.
    click(weekdayBox(4));
    type(spin("weeklyWeeksSpin"), QStringLiteral("3")); // the end fields no longer follow
    EXPECT_EQ(dateEdit("endDateEdit")->date(), tenth);

    pressOk();
    EXPECT_EQ(dialogs.lastMessageText(), QStringLiteral("The recurrence pattern is not valid."));
    EXPECT_TRUE(dlg->isVisible());
    // Rejected is also what result() returns for a dialog that has not been finished, so the
    // visibility check above is what shows that OK left it open.
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(RecurrenceFrmTest, MonthlyDaysPastTheTwentyEighthAsk) {
    open(at(2024, 5, 9, 9), at(2024, 5, 9, 10));
    click(radio("monthlyRadio"));
    EXPECT_EQ(spin("monthlyDaySpin")->value(), 9);
    // Every month has a 28th, so this is the highest day that is taken without a question.
    type(spin("monthlyDaySpin"), QStringLiteral("28"));
    pressOk();
    EXPECT_EQ(dialogs.count(), 0);
    ASSERT_TRUE(accepted());

    for (const char* day : {"29", "31"}) {
        SCOPED_TRACE(day);
        open(at(2024, 5, 9, 9), at(2024, 5, 9, 10));
        click(radio("monthlyRadio"));
        type(spin("monthlyDaySpin"), QString::fromLatin1(day));
        // The answer is queued first because the box is raised and answered while OK is being
        // pressed. Cancel leaves the editor open, so the same dialog can be confirmed in the
        // second round.
        dialogs.answerNext(IDCANCEL);
        pressOk();
        const auto* asked = dialogs.last(qv::DialogKind::MessageBox);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->request.text, QStringLiteral("Some months have fewer than %1 days. For these months, the "
                                                      "occurrence will fall on the last day of the month.")
                                           .arg(QString::fromLatin1(day)));
        // The low four bits of the message box flags hold the button set; icon and default button
        // bits lie above them and are masked off.
        EXPECT_EQ(asked->request.flags & 0xF, MB_OKCANCEL);
        EXPECT_TRUE(dlg->isVisible());
        dialogs.answerNext(IDOK);
        pressOk();
        EXPECT_TRUE(accepted());
    }
}

TEST_F(RecurrenceFrmTest, SwitchingKindsAppliesThePageDefaults) {
    open(at(2024, 5, 9, 9), at(2024, 5, 9, 10));
    click(radio("monthlyRadio"));
    // Both intervals are moved away from 1, so that coming back to the page can be seen to reset
    // them.
    type(spin("monthlyDayMonthsSpin"), QStringLiteral("4"));
    type(spin("monthlyWeekdayMonthsSpin"), QStringLiteral("5"));
    EXPECT_TRUE(radio("monthlyWeekdayRadio")->isChecked()); // the field chose its option
    // Choosing another kind and returning applies the defaults again: the typed 4 and 5 go back to
    // 1, and the day option replaces the weekday option.
    click(radio("weeklyRadio"));
    click(radio("monthlyRadio"));
    EXPECT_EQ(spin("monthlyDayMonthsSpin")->value(), 1);
    EXPECT_EQ(spin("monthlyWeekdayMonthsSpin")->value(), 1);
    EXPECT_EQ(spin("monthlyDaySpin")->value(), 9);
    EXPECT_TRUE(radio("monthlyDayRadio")->isChecked());

    click(radio("yearlyRadio"));
    combo("yearlyMonthCombo")->setCurrentIndex(1); // February
    // The limit follows the chosen month and not the year of the event, so February allows 29.
    EXPECT_EQ(spin("yearlyDaySpin")->maximum(), 29);
    EXPECT_TRUE(radio("yearlyDayRadio")->isChecked());
}

// The four kinds are one choice, apart from the options on their pages: the chosen kind pressed
// again, whichever way, stays chosen with its page shown, and every page keeps its own option.
TEST_F(RecurrenceFrmTest, TheChosenKindStaysChosenHoweverItIsPressed) {
    open(at(2024, 5, 9, 9), at(2024, 5, 9, 10));
    const char* const kinds[] = {"dailyRadio", "weeklyRadio", "monthlyRadio", "yearlyRadio"};
    const std::pair<const char*, const char*> pageOptions[] = {{"dailyEveryRadio", "dailyWeekdaysRadio"},
                                                               {"monthlyDayRadio", "monthlyWeekdayRadio"},
                                                               {"yearlyDayRadio", "yearlyWeekdayRadio"}};
    // Checks that exactly one kind is ticked and that its page is shown. For each pair of options,
    // the two checked states must differ, which means exactly one of them is on.
    const auto shows = [&](int kind) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(radio(kinds[k])->isChecked(), k == kind) << kinds[k];
        EXPECT_EQ(pages("patternPages")->currentIndex(), kind);
        for (const auto& [first, second] : pageOptions)
            EXPECT_NE(radio(first)->isChecked(), radio(second)->isChecked()) << first << " / " << second;
    };
    // Each entry is another way to press a button that is already chosen. Separate routes are
    // tried because user input, setChecked() and accessibility actions enter the button through
    // different calls.
    const std::pair<const char*, std::function<void(QRadioButton*)>> presses[] = {
        {"mouse", [this](QRadioButton* b) { click(b); }},
        {"space bar",
         [](QRadioButton* b) {
             b->setFocus();
             QTest::keyClick(b, Qt::Key_Space);
         }},
        {"setChecked(false)", [](QRadioButton* b) { b->setChecked(false); }},
        {"screen reader's toggle",
         [](QRadioButton* b) {
             QAccessibleInterface* button = QAccessible::queryAccessibleInterface(b);
             // A failed ASSERT here leaves only this lambda, but that is enough to keep the null
             // interface from being used on the next line.
             ASSERT_TRUE(button && button->actionInterface());
             button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         }},
    };
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kinds[kind]);
        click(radio(kinds[kind]));
        shows(kind);
        for (const auto& [how, press] : presses) {
            SCOPED_TRACE(how);
            press(radio(kinds[kind]));
            shows(kind);
        }
    }
    // The arrow keys go from kind to kind, never into a page's options.
    click(radio("weeklyRadio"));
    // Page numbers follow the order of the kinds, so Down from weekly, 1, must reach monthly, 2,
    // and Up must return to 1. The focus check makes sure the key did not land on an option inside
    // the page.
    QTest::keyClick(radio("weeklyRadio"), Qt::Key_Down);
    EXPECT_TRUE(radio("monthlyRadio")->hasFocus());
    shows(2);
    QTest::keyClick(radio("monthlyRadio"), Qt::Key_Up);
    shows(1);
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(RecurrenceFrmTest, AllDayAndTheStartBox) {
    open(at(2024, 5, 5), at(2024, 5, 6), {}, true);
    // The stored finish is midnight on May 6, so the end box shows May 5 as the last day.
    EXPECT_EQ(dateTimeEdit("endEdit")->date(), QDate(2024, 5, 5));
    // Clearing the box replaces the whole day with a half hour from noon.
    click(box("allDayBox"));
    EXPECT_EQ(dateTimeEdit("startEdit")->dateTime(), QDateTime(QDate(2024, 5, 5), QTime(12, 0)));
    EXPECT_EQ(dateTimeEdit("endEdit")->dateTime(), QDateTime(QDate(2024, 5, 5), QTime(12, 30)));
    // OK has not been pressed, so this shows that the dialog writes to the event it was given
    // while the user is still editing.
    EXPECT_FALSE(e->allDay());

    // An emptied start box is refused and keeps the event's start.
    dateTimeEdit("startEdit")->setFocus();
    QTest::keyClick(dateTimeEdit("startEdit"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dateTimeEdit("startEdit"), Qt::Key_Delete);
    QTest::keyClick(dateTimeEdit("startEdit"), Qt::Key_Tab);
    EXPECT_EQ(dateTimeEdit("startEdit")->dateTime(), QDateTime(QDate(2024, 5, 5), QTime(12, 0)));
    // Waits for the message instead of reading it at once, since it may arrive only after the key
    // press has been handled.
    EXPECT_TRUE(qv::test::waitFor([&] { return dialogs.lastMessageText() == "Invalid Date"; }));

    // Moving the start keeps the duration; both times at midnight make it all-day again.
    pick(dateTimeEdit("startEdit"), QDateTime(QDate(2024, 5, 7), QTime(10, 0)));
    EXPECT_EQ(dateTimeEdit("endEdit")->dateTime(), QDateTime(QDate(2024, 5, 7), QTime(10, 30)));
    // Keeping the 30 minutes moves the end to half past midnight. With only the start at midnight
    // the event is not all-day yet; setting the end to midnight below completes the pair.
    pick(dateTimeEdit("startEdit"), QDateTime(QDate(2024, 5, 7), QTime(0, 0)));
    EXPECT_FALSE(box("allDayBox")->isChecked());
    pick(dateTimeEdit("endEdit"), QDateTime(QDate(2024, 5, 8), QTime(0, 0)));
    EXPECT_TRUE(box("allDayBox")->isChecked());
    EXPECT_TRUE(e->allDay());
}

TEST_F(RecurrenceFrmTest, AStartAfterTheEndIsRefused) {
    open(at(2024, 5, 6, 9), at(2024, 5, 6, 10));
    // The end goes one hour before the 9:00 start. The dialog accepts the value for now and
    // refuses it only on OK, then puts the focus back on the box to correct.
    pick(dateTimeEdit("endEdit"), QDateTime(QDate(2024, 5, 6), QTime(8, 0)));
    pressOk();
    EXPECT_EQ(dialogs.lastMessageText(), QStringLiteral("The end date you entered occurs before the start date."));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dateTimeEdit("endEdit"));
}

// A start in an hour the clocks skip shows as the first time after it and is kept as stored; an end
// typed as a whole date and time is taken.
TEST_F(RecurrenceFrmTest, AStartTheClocksSkipShowsTheNextTimeAndIsKept) {
    const qv::test::ZoneScope zone("Europe/Berlin");
    // On this day clocks in Berlin jump from 2:00 to 3:00, so 2:30 does not exist there. The
    // serial is built from a separate date and time and can still hold it.
    const double start = qv::toDateSerial(QDate(2026, 3, 29), QTime(2, 30));
    open(start, qv::toDateSerial(QDate(2026, 3, 29), QTime(3, 30)));
    EXPECT_EQ(dateTimeEdit("startEdit")->dateTime(), QDateTime(QDate(2026, 3, 29), QTime(3, 0)));
    EXPECT_EQ(dateTimeEdit("startEdit")->text(), "3/29/2026 3:00 AM");
    // The typed form differs from the one the box displays, with a month name instead of numbers,
    // and must still be understood.
    type(dateTimeEdit("endEdit"), QStringLiteral("March 29, 2026 4:15 AM"));
    type(spin("dailyDaysSpin"), QStringLiteral("2"));
    pressOk();
    ASSERT_TRUE(accepted());
    // The box showed 3:00, but the user never changed it, so the stored 2:30 must survive OK. The
    // comparison allows for tiny rounding differences between doubles.
    EXPECT_DOUBLE_EQ(e->start(), start);
    EXPECT_DOUBLE_EQ(e->finish(), qv::toDateSerial(QDate(2026, 3, 29), QTime(4, 15)));
    EXPECT_EQ(std::as_const(*e).recurrenceInfo().periodicity, 2);
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(RecurrenceFrmTest, TheDateOnlyLayoutMakesAnAllDaySeries) {
    // Sets the dialog up by hand because open() always picks the date-and-time layout and marks
    // the event as a pattern beforehand.
    e = storage.createEvent();
    e->setStart(at(2024, 5, 6, 9));
    e->setFinish(at(2024, 5, 6, 10));
    dlg = std::make_unique<TRecurrenceFrm>();
    dlg->SelectLayout(true);
    dlg->FEvent = e;
    dlg->FHasExceptions = true; // only the date-and-time layout asks about them
    dlg->LoadEventRecurrence(e);
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get(), qv::test::kStateWaitMs));
    EXPECT_EQ(dateEdit("recurrenceStartEdit")->date(), QDate(2024, 5, 6));
    pick(dateEdit("recurrenceStartEdit"), QDateTime(QDate(2024, 5, 9), QTime(0, 0)));
    EXPECT_EQ(dateEdit("endDateEdit")->date(), QDate(2024, 5, 18)); // ten daily occurrences from the new start
    pressOk();
    ASSERT_TRUE(accepted());
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_TRUE(e->allDay());
    // The original 9:00 to 10:00 is dropped: the start falls on midnight of the chosen day and the
    // finish on the next midnight.
    EXPECT_EQ(e->start(), at(2024, 5, 9));
    EXPECT_EQ(e->finish(), at(2024, 5, 10));
}

TEST_F(RecurrenceFrmTest, ADayLongerThanItsPeriodIsRefused) {
    // Daily occurrences start 24 hours apart, so an event of 25 hours would overlap the next one.
    open(at(2024, 5, 6, 9), at(2024, 5, 7, 10)); // 25 hours, every day
    pressOk();
    EXPECT_EQ(dialogs.lastMessageText(),
              QStringLiteral("The duration of the event must be shorter than how frequently it occurs. Shorten the "
                             "duration, or change the recurrence pattern."));
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(RecurrenceFrmTest, MondayFirstWeekOrder) {
    // Must come before open(), because the dialog is built there with the locale in force at that
    // moment.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RecurrenceInfo r;
    r.recurrence = RecurrenceKind::Monthly;
    r.dayType = DayType::Sunday;
    r.dayNumber = 2;
    open(at(2024, 5, 6, 9), at(2024, 5, 6, 10), r);
    EXPECT_EQ(weekdayBox(0)->text(), QStringLiteral("Montag"));
    EXPECT_EQ(combo("monthlyWeekdayCombo")->itemText(0), QStringLiteral("Montag"));
    // Sunday sits last in a week that starts on Monday, at index 6.
    EXPECT_EQ(combo("monthlyWeekdayCombo")->currentIndex(), 6);
    EXPECT_TRUE(radio("monthlyWeekdayRadio")->isChecked());
    click(radio("weeklyRadio"));
    click(weekdayBox(6));
    // May 6 is a Monday, so the weekly defaults tick Monday, and the click on the seventh box adds
    // Sunday. The event holds both bits before OK is pressed.
    EXPECT_EQ(std::as_const(*e).recurrenceInfo().occurDays, bit(1) | bit(0));
}

// The editor's entry point: OK moves the start to the first occurrence; Cancel leaves the event alone.
TEST_F(RecurrenceFrmTest, EditRecurrenceMovesToTheFirstOccurrenceOrLeavesTheEventAlone) {
    // Shared by both rounds below, which ignore its return value and answer with the dialog's own
    // result. EXPECT does not stop the function, so the null check has to return before the
    // controls are looked up.
    auto checkMondayWednesday = [](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TRecurrenceFrm*>(r.dialog);
        EXPECT_TRUE(d);
        if (!d)
            return qv::DialogAnswer::cancel();
        qv::test::control<QRadioButton>(d, "weeklyRadio")->click();
        // Positions 1 and 3 are Monday and Wednesday only in the Sunday-first order set by
        // SetUp(). Unlike click(), setChecked() does not emit clicked().
        for (int i = 0; i < 7; ++i)
            qv::test::control<QCheckBox>(d, weekdayBoxName(i).constData())->setChecked(i == 1 || i == 3);
        d->cxRadioButton5Click();
        return qv::DialogAnswer();
    };
    qv::SchedulerEvent* one = storage.createEvent();
    one->setStart(at(2024, 5, 7, 9)); // a Tuesday
    one->setFinish(at(2024, 5, 7, 10, 30));

    // The callback stands in for the user while EditRecurrence() is running, so it must be queued
    // before that call. fromDialog() hands the outcome of the pressed button back as the answer.
    dialogs.answerNext([&](const qv::DialogRequest& r) {
        checkMondayWednesday(r);
        r.dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        return qv::DialogAnswer::fromDialog(r.dialog);
    });
    EXPECT_FALSE(EditRecurrence(*one, nullptr));
    // The pattern was changed in the dialog before Cancel, so these checks show that none of it
    // reaches the event, not even the event type.
    EXPECT_EQ(one->start(), at(2024, 5, 7, 9));
    EXPECT_EQ(one->finish(), at(2024, 5, 7, 10, 30));
    EXPECT_EQ(std::as_const(*one).recurrenceInfo(), RecurrenceInfo{});
    EXPECT_EQ(one->eventType(), qv::EventType::None);

    dialogs.answerNext([&](const qv::DialogRequest& r) {
        checkMondayWednesday(r);
        qv::test::control<QPushButton>(r.dialog, "okButton")->click();
        return qv::DialogAnswer::fromDialog(r.dialog);
    });
    ASSERT_TRUE(EditRecurrence(*one, nullptr));
    // The first Monday or Wednesday from Tuesday, May 7 on is Wednesday, May 8. Only the day
    // moves; the time of day and the 90 minutes stay.
    EXPECT_EQ(qv::fromDateSerial(one->start()), QDateTime(QDate(2024, 5, 8), QTime(9, 0)));
    EXPECT_EQ(qv::fromDateSerial(one->finish()), QDateTime(QDate(2024, 5, 8), QTime(10, 30)));
    EXPECT_EQ(std::as_const(*one).recurrenceInfo().occurDays, bit(1) | bit(3));
    EXPECT_EQ(one->eventType(), qv::EventType::Pattern);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TRecurrenceFrm*>(w)); // the dialog went with its call
}

TEST_F(RecurrenceFrmTest, ExceptionsAreLostOnlyWhenTheUserAgrees) {
    qv::SchedulerEvent* series = storage.createEvent();
    series->setStart(at(2024, 5, 6, 9));
    series->setFinish(at(2024, 5, 6, 10));
    series->setEventType(qv::EventType::Pattern);
    // Starts as true so that the check after the cancelled call proves that EditRecurrence() wrote
    // false.
    bool confirmed = true;
    // Answers are used in the order they are queued. This one serves the editor, and the IDCANCEL
    // queued after it serves the question raised when OK is clicked inside the callback.
    dialogs.answerNext([&](const qv::DialogRequest& r) {
        auto* d = static_cast<TRecurrenceFrm*>(r.dialog);
        qv::test::control<QPushButton>(d, "okButton")->click();
        EXPECT_EQ(
            dialogs.lastMessageText(),
            QStringLiteral("Any exceptions, associated with this recurring appointment will be lost. Is this OK?"));
        // Refusing the question must leave the editor open and unconfirmed, so the callback still
        // has to close it with Cancel.
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_FALSE(d->FExceptionsConfirmed);
        qv::test::control<QPushButton>(d, "cancelButton")->click();
        return qv::DialogAnswer::fromDialog(d);
    });
    dialogs.answerNext(IDCANCEL);
    EXPECT_FALSE(EditRecurrence(*series, nullptr, true, &confirmed));
    EXPECT_FALSE(confirmed);

    dialogs.answerNext([&](const qv::DialogRequest& r) {
        auto* d = static_cast<TRecurrenceFrm*>(r.dialog);
        qv::test::control<QPushButton>(d, "okButton")->click();
        return qv::DialogAnswer::fromDialog(d);
    });
    // The same order again, but the question is now agreed to, so a single click on OK is enough
    // to finish the editor and set the flag.
    dialogs.answerNext(IDOK);
    EXPECT_TRUE(EditRecurrence(*series, nullptr, true, &confirmed));
    EXPECT_TRUE(confirmed);
}

} // namespace
