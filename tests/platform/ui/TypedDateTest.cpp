// Dates typed into a date field as people write them, and the field's drop-down calendar.
#include "platform/ui/TypedDateEdit.h"
#include "TestEnvironment.h"
#include "ZoneScope.h"
#include "dialogs/DialogRecorder.h"
#include "platform/core/DateSerial.h"
#include "platform/ui/DateEditButtons.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(TypedDate, WrittenFormsGiveTheirDay) {
    const QDate today(2025, 6, 1);
    struct Case {
        const char* text;
        const char* locale;
        const char* format; // the field's own
        QDate expected;     // invalid: no day
    };
    const Case cases[] = {
        {"01 Dec 2026", "en_US", "M/d/yy", QDate(2026, 12, 1)},
        {"  1   dec  2026 ", "en_US", "M/d/yy", QDate(2026, 12, 1)},
        {"December 24, 2026", "en_US", "M/d/yy", QDate(2026, 12, 24)},
        {"12/24/26", "en_US", "M/d/yy", QDate(2026, 12, 24)},
        {"12/24/2026", "en_US", "M/d/yyyy", QDate(2026, 12, 24)},
        {"3/4/70", "en_US", "M/d/yy", QDate(1970, 3, 4)},
        {"2026-12-24", "en_US", "M/d/yy", QDate(2026, 12, 24)},
        {"24/12/2026", "en_GB", "dd/MM/yyyy", QDate(2026, 12, 24)},
        {"24.12.26", "de_DE", "dd.MM.yy", QDate(2026, 12, 24)},
        {"24. Dezember 2026", "de_DE", "dd.MM.yy", QDate(2026, 12, 24)},
        {"1 Dec 2026", "de_DE", "dd.MM.yy", QDate(2026, 12, 1)},
        {"31 Feb 2026", "en_US", "M/d/yy", QDate()},
        {"soon", "en_US", "M/d/yy", QDate()},
        {"", "en_US", "M/d/yy", QDate()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::parseTypedDate(c.text, c.format, QLocale(c.locale), today), c.expected)
            << c.text << " in " << c.locale;
}

TEST(TypedDate, TheFieldTakesTheTypedDayWhenLeftOrOnEnter) {
    qv::test::DialogRecorder dialogs;
    QWidget window;
    auto* field = new qv::TypedDateEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    field->setLocale(QLocale(QStringLiteral("en_US")));
    field->setDisplayFormat(QStringLiteral("M/d/yy"));
    field->setDate(QDate(2025, 6, 1));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qv::test::kStateWaitMs));
    auto type = [&](const QString& text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    };
    struct Step {
        const char* text;
        bool enter; // else the focus goes elsewhere
        QDate expected;
    };
    const Step steps[] = {
        {"01 Dec 2026", false, QDate(2026, 12, 1)},
        {"2027-01-15", true, QDate(2027, 1, 15)},
        {"no day at all", false, QDate(2027, 1, 15)}, // the previous day comes back, and a message
        {"2/3/28", true, QDate(2028, 2, 3)},          // the field's own format
    };
    for (const Step& s : steps) {
        type(QString::fromLatin1(s.text));
        if (s.enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            other->setFocus();
        EXPECT_EQ(field->date(), s.expected) << s.text;
        EXPECT_EQ(field->findChild<QLineEdit*>()->text(), QLocale("en_US").toString(s.expected, "M/d/yy")) << s.text;
    }
    EXPECT_TRUE(qv::test::waitFor([&] { return dialogs.count() == 1; }));
    EXPECT_EQ(dialogs.lastMessageText(), "Invalid Date");
}

TEST(TypedDate, ADateWithATimeGivesBoth) {
    const QDate today(2025, 6, 1);
    struct Case {
        const char* text;
        const char* locale;
        const char* format; // the field's own
        QDate date;         // invalid: refused
        QTime time;         // invalid: no time typed
    };
    const Case cases[] = {
        {"12/28/26 2:30 PM", "en_US", "M/d/yy h:mm AP", QDate(2026, 12, 28), QTime(14, 30)},
        {"28 Dec 2026 14:30", "en_US", "M/d/yy h:mm AP", QDate(2026, 12, 28), QTime(14, 30)},
        {"December 28, 2026 9:05 am", "en_US", "M/d/yy h:mm AP", QDate(2026, 12, 28), QTime(9, 5)},
        {"2026-12-28 9:05:30 PM", "en_US", "M/d/yy h:mm AP", QDate(2026, 12, 28), QTime(21, 5, 30)},
        {"28 Dec 2026", "en_US", "M/d/yy h:mm AP", QDate(2026, 12, 28), QTime()},
        {"28/12/2026 07:00", "en_GB", "dd/MM/yyyy HH:mm", QDate(2026, 12, 28), QTime(7, 0)},
        {"28.12.26 14:30", "de_DE", "dd.MM.yy HH:mm", QDate(2026, 12, 28), QTime(14, 30)},
        {"28. Dezember 2026 14:30", "de_DE", "dd.MM.yy HH:mm", QDate(2026, 12, 28), QTime(14, 30)},
        {"28 Dec 2026 25:00", "en_US", "M/d/yy h:mm AP", QDate(), QTime()},
        {"14:30", "en_US", "M/d/yy h:mm AP", QDate(), QTime()},
        {"28 Dec 2026 soon", "en_US", "M/d/yy h:mm AP", QDate(), QTime()},
    };
    for (const Case& c : cases) {
        const qv::TypedDateTime typed = qv::parseTypedDateTime(c.text, c.format, QLocale(c.locale), today);
        EXPECT_EQ(typed.date, c.date) << c.text;
        EXPECT_EQ(typed.time, c.time) << c.text;
    }
}

// Whole dates typed over the text of a date field and of a date-and-time field, taken when the
// field is left, on Enter or by a button that takes the text first (as OK buttons do). A text that
// names no date is refused with the message, and the field keeps and shows its value.
TEST(TypedDate, TheFieldTakesWholeDatesAndRefusesTheRestKeepingItsValue) {
    qv::test::DialogRecorder dialogs;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto field = [&](const char* locale, const char* format, const QDateTime& value) {
        auto* f = new qv::TypedDateEdit(&window);
        f->setLocale(QLocale(QString::fromLatin1(locale)));
        f->setDisplayFormat(QString::fromLatin1(format));
        f->setDateTime(value);
        column->addWidget(f);
        return f;
    };
    qv::TypedDateEdit* const fields[] = {
        field("en_US", "M/d/yy", QDateTime(QDate(2025, 6, 1), QTime(0, 0))),
        field("en_US", "M/d/yy h:mm AP", QDateTime(QDate(2025, 6, 1), QTime(9, 15))),
        field("de_DE", "dd.MM.yy HH:mm", QDateTime(QDate(2025, 6, 1), QTime(9, 15))),
    };
    auto* other = new QLineEdit(&window);
    column->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qv::test::kStateWaitMs));

    enum Leave { Tab, Enter, Take };
    struct Step {
        int field; // 0 date, 1 date and time, 2 the same in German
        const char* text;
        Leave leave;
        QDateTime expected;
        bool refused;
    };
    const auto at = [](int y, int m, int d, int h = 0, int min = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min));
    };
    const Step steps[] = {
        {0, "24 Dec 2026", Tab, at(2026, 12, 24), false},
        {0, "December 25, 2026", Enter, at(2026, 12, 25), false},
        {0, "12/26/26", Take, at(2026, 12, 26), false}, // the field's own format
        {0, "2026-12-27", Tab, at(2026, 12, 27), false},
        {0, "31 Feb 2026", Tab, at(2026, 12, 27), true},
        {0, "soon", Enter, at(2026, 12, 27), true},
        {0, "", Take, at(2026, 12, 27), true},
        {0, "1 Jan 1700", Tab, at(2026, 12, 27), true},          // before the field's first day
        {1, "28 Dec 2026", Tab, at(2026, 12, 28, 9, 15), false}, // a date alone keeps the time
        {1, "12/29/26 2:30 PM", Enter, at(2026, 12, 29, 14, 30), false},
        {1, "30 Dec 2026 16:45", Take, at(2026, 12, 30, 16, 45), false},
        {1, "December 31, 2026 7:05 am", Tab, at(2026, 12, 31, 7, 5), false},
        {1, "31 Dec 2026 25:00", Tab, at(2026, 12, 31, 7, 5), true},
        {1, "7:30", Enter, at(2026, 12, 31, 7, 5), true},
        {2, "24.12.26 14:30", Tab, at(2026, 12, 24, 14, 30), false},
        {2, "1. Dezember 2026 8:00", Enter, at(2026, 12, 1, 8, 0), false},
        {2, "2 Dec 2026", Take, at(2026, 12, 2, 8, 0), false},
        {2, "32.12.26", Tab, at(2026, 12, 2, 8, 0), true},
    };
    int messages = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        qv::TypedDateEdit* f = fields[s.field];
        f->setFocus();
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        if (*s.text)
            QTest::keyClicks(f, QString::fromLatin1(s.text));
        else
            QTest::keyClick(f, Qt::Key_Delete);
        if (s.leave == Tab)
            other->setFocus();
        else if (s.leave == Enter)
            QTest::keyClick(f, Qt::Key_Return);
        else
            EXPECT_EQ(f->takeTypedText(), !s.refused);
        EXPECT_EQ(f->dateTime(), s.expected);
        EXPECT_EQ(f->text(), f->locale().toString(s.expected, f->displayFormat()));
        if (s.refused) {
            ++messages;
            EXPECT_TRUE(qv::test::waitFor([&] { return dialogs.count() == messages; }));
            EXPECT_EQ(dialogs.lastMessageText(), "Invalid Date");
        }
        // Once told, the field takes its value as it stands.
        EXPECT_TRUE(qv::test::waitFor([&] { return f->takeTypedText(); }));
        EXPECT_EQ(dialogs.count(), messages);
    }
}

// Enter on a refused date stays in the dialog; on a good one it reaches the default button.
TEST(TypedDate, EnterOnARefusedDateLeavesTheDialogOpen) {
    qv::test::DialogRecorder dialogs;
    QDialog dialog;
    auto* column = new QVBoxLayout(&dialog);
    auto* f = new qv::TypedDateEdit(&dialog);
    f->setLocale(QLocale(QStringLiteral("en_US")));
    f->setDisplayFormat(QStringLiteral("M/d/yy"));
    f->setDate(QDate(2025, 6, 1));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    column->addWidget(f);
    column->addWidget(ok);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qv::test::kStateWaitMs));
    f->setFocus();
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f, QStringLiteral("soon"));
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_TRUE(qv::test::waitFor([&] { return dialogs.count() == 1; }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(f->date(), QDate(2025, 6, 1));
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f, QStringLiteral("24 Dec 2026"));
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(f->date(), QDate(2026, 12, 24));
}

// A stored time the clocks skip shows as the first one after it and comes back as stored until the
// value is changed.
TEST(TypedDate, AStoredSerialComesBackUntilTheValueChanges) {
    const qv::test::ZoneScope zone("Europe/Berlin");
    const double stored = qv::toDateSerial(QDate(2026, 3, 29), QTime(2, 30));
    qv::TypedDateEdit f;
    f.setLocale(QLocale(QStringLiteral("en_GB")));
    f.setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    f.setSerial(stored);
    EXPECT_EQ(f.text(), "29/03/2026 03:00");
    EXPECT_DOUBLE_EQ(f.serial(), stored);
    // The shown value typed again is no change.
    f.findChild<QLineEdit*>()->setText(QStringLiteral("29/03/2026 03:00"));
    EXPECT_TRUE(f.takeTypedText());
    EXPECT_DOUBLE_EQ(f.serial(), stored);
    // A new time is the time shown; back at the value it was given, the field gives the stored one.
    f.findChild<QLineEdit*>()->setText(QStringLiteral("29 Mar 2026 04:10"));
    EXPECT_TRUE(f.takeTypedText());
    EXPECT_DOUBLE_EQ(f.serial(), qv::toDateSerial(QDate(2026, 3, 29), QTime(4, 10)));
    f.findChild<QLineEdit*>()->setText(QStringLiteral("29/03/2026 03:00"));
    EXPECT_TRUE(f.takeTypedText());
    EXPECT_DOUBLE_EQ(f.serial(), stored);
    // A typed time the clocks skip is the first one after it.
    f.setSerial(qv::toDateSerial(QDate(2026, 3, 28), QTime(2, 45)));
    f.findChild<QLineEdit*>()->setText(QStringLiteral("29 Mar 2026 02:45"));
    EXPECT_TRUE(f.takeTypedText());
    EXPECT_EQ(f.text(), "29/03/2026 03:00");
    EXPECT_DOUBLE_EQ(f.serial(), qv::toDateSerial(QDate(2026, 3, 29), QTime(3, 0)));
    // A date field gives its day.
    f.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    f.setSerial(qv::toDateSerial(QDate(2026, 3, 30)));
    f.setDate(QDate(2026, 3, 31));
    EXPECT_DOUBLE_EQ(f.serial(), qv::toDateSerial(QDate(2026, 3, 31)));
}

// The drop-down with the Now and Today bar shows whole weeks and is never scrolled, and a click on
// each day of a month that spans six weeks picks that day (August 2026 starts on a Saturday).
TEST(DateDropDown, EveryDayOfASixWeekMonthIsPickedWhereItIsClicked) {
    SCOPED_TRACE(qgetenv("QT_SCALE_FACTOR").toStdString());
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new qv::TypedDateEdit(&window);
    field->setLocale(QLocale(QStringLiteral("en_GB"))); // weeks from Monday
    field->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    field->setCalendarPopup(true);
    field->setDateTime(QDateTime(QDate(2026, 8, 14), QTime(9, 30)));
    int picked = 0;
    qv::addNowTodayButtons(field, [&] { ++picked; });
    column->addWidget(field);
    column->addStretch();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qv::test::kStateWaitMs));

    // The cell showing a day of the month: a number seen twice is the other month's in the first
    // week (the later days) or the last weeks (the earlier days).
    auto cellOf = [](const QTableView* view, int day) {
        const QAbstractItemModel* m = view->model();
        QModelIndex found;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                if (i.data().toString() == QString::number(day) && (!found.isValid() || day >= 15))
                    found = i;
            }
        return found;
    };
    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 6, field->height() / 2));
        QCalendarWidget* calendar = field->calendarWidget();
        ASSERT_TRUE(qv::test::waitFor([&] { return calendar->isVisible(); }));
        QWidget* popup = calendar->window();
        auto* view = calendar->findChild<QTableView*>();
        ASSERT_TRUE(view);
        auto* today = popup->findChild<QPushButton*>(QStringLiteral("TodayButton"));
        ASSERT_TRUE(today);
        // The bar has its own room below the month; every week and the weekday row show whole.
        const QRect bar = today->parentWidget()->geometry();
        EXPECT_GE(bar.top(), calendar->geometry().bottom());
        EXPECT_TRUE(popup->rect().contains(bar));
        EXPECT_TRUE(popup->rect().contains(calendar->geometry()));
        EXPECT_EQ(view->verticalScrollBar()->value(), 0);
        for (int r = 0; r < view->model()->rowCount(); ++r)
            EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->model()->index(r, 0)))) << "row " << r;
        const QModelIndex cell = cellOf(view, day);
        ASSERT_TRUE(cell.isValid());
        const QRect r = view->visualRect(cell);
        ASSERT_TRUE(view->viewport()->rect().contains(r));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_TRUE(qv::test::waitFor([&] { return !popup->isVisible(); }));
        EXPECT_EQ(field->dateTime(), QDateTime(QDate(2026, 8, day), QTime(9, 30)));
        EXPECT_TRUE(qv::test::waitFor([&] { return picked == day; }));
    }
}

} // namespace
