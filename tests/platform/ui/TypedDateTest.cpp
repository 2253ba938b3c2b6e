// Dates typed into a date field as people write them.
#include "platform/ui/TypedDateEdit.h"
#include "TestEnvironment.h"

#include <QLineEdit>
#include <QTest>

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
        {"no day at all", false, QDate(2027, 1, 15)}, // the previous day comes back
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
}

} // namespace
