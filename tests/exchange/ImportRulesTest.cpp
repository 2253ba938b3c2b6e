// What a text row becomes: dates read as the locale writes them, and the mapping rules.
#include "exchange/ImportRules.h"
#include "platform/core/DateSerial.h"
#include "DateSerials.h"

#include <gtest/gtest.h>

using namespace qv::exchange;

namespace {

using qv::test::at;

// Two tables of cases drive the rules for turning text into entries. The first gives a
// DateTextReader single date texts under US, German and C locales, and expects either a day serial
// or no value. The second passes whole rows, with a fixed column mapping, through
// buildImportedEntry, which gets its dates from such a reader; the second table therefore uses C
// locale dates like "4 Mar 2026" and concentrates on how fields combine.
TEST(DateText, ReadsTheLocalesFormsAndRefusesTheRest) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale c = QLocale::c();
    struct Case {
        const QLocale* locale;
        const char* text;
        double expected; // 0: missing
    };
    const int yy = QDate::currentDate().year() % 100;
    // Built from today's year, so the two-digit form is expected to land in the current century
    // whenever the test runs; the padding turns a year ending in 7 into "07". The array must
    // outlive the table, which keeps only a pointer to its bytes.
    const QByteArray thisYear2 = "3/4/" + QByteArray::number(yy).rightJustified(2, '0');
    // The order of day and month is the locale's alone: "13/4/2026" is refused under US rules, not
    // retried as 13 April. A trailing zone name is accepted without shifting the time, so "9:05:07
    // PM CET" stays 21:05:07, while an unreadable time such as "25:00" or "soon" refuses the whole
    // text, date included.
    const Case cases[] = {
        {&us, "3/4/2026", at(2026, 3, 4)},
        {&us, "3/4/2026 9:05:07 AM", at(2026, 3, 4, 9, 5, 7)},
        {&us, "3/4/2026 12:30 PM", at(2026, 3, 4, 12, 30)},
        {&us, "3/4/2026 12:30 AM", at(2026, 3, 4, 0, 30)},
        {&us, "3/4/2026 9:05:07 PM CET", at(2026, 3, 4, 21, 5, 7)},
        {&us, thisYear2.constData(), qv::toDateSerial(QDate(QDate::currentDate().year(), 3, 4))},
        {&us, "2026-03-04 17:45", at(2026, 3, 4, 17, 45)},
        {&us, "2026-03-04T17:45:10", at(2026, 3, 4, 17, 45, 10)},
        {&us, "13/4/2026", 0},
        {&us, "abc", 0},
        {&us, "50", 0},
        {&us, "3/4/2026 25:00", 0},
        {&us, "3/4/2026 soon", 0},
        {&de, "04.03.2026", at(2026, 3, 4)},
        {&de, "04.03.2026 17:45:00", at(2026, 3, 4, 17, 45)},
        {&de, "4. März 2026", at(2026, 3, 4)},
        {&c, "4 Mar 2026 09:05:07", at(2026, 3, 4, 9, 5, 7)},
        {&c, "Wednesday, 4 March 2026", at(2026, 3, 4)},
        {&c, "4 Foo 2026", 0},
        {&c, "29 Feb 2025", 0},
    };
    for (const Case& k : cases) {
        // The texts are UTF-8, which matters for "März".
        const DateTextReader reader(*k.locale);
        const std::optional<double> got = reader.read(QString::fromUtf8(k.text));
        if (k.expected == 0) {
            EXPECT_FALSE(got.has_value()) << k.text << " " << k.locale->name().toStdString();
        } else {
            // Ends the test before an empty optional could be dereferenced below.
            ASSERT_TRUE(got.has_value()) << k.text << " " << k.locale->name().toStdString();
            // The unit is a day, so 1e-8 is just under a millisecond.
            EXPECT_NEAR(*got, k.expected, 1e-8) << k.text;
        }
    }
}

TEST(ImportRow, MappingRules) {
    const DateTextReader dates(QLocale::c());
    // Columns: 0 Subject, 1 Location, 2 Start, 3 End, 4 Done, 5 Done2, 6 Notes, 7 Other
    ImportMapping m;
    // The two title fields are joined in this order; an empty one adds no blank, so "A" with an
    // empty Location stays "A".
    m[DestTitle] = {0, 1};
    // Field 7 is listed ahead of field 2, so the row with "later" in field 7 shows a text that is
    // no date being passed over for the date in field 2.
    m[DestStart] = {7, 2};
    m[DestEnd] = {3};
    m[DestCompletion] = {4, 5};
    m[DestDescription] = {6};
    struct Case {
        const char* what;
        // May be shorter than the eight columns; the first case stops after field 2, and its
        // missing end reads as empty.
        QStringList fields;
        bool failed;
        QString title;
        double start, finish;
        bool allDay;
        int completion;
        QStringList notes;
    };
    // A missing end depends on the start: "4 Mar 2026" gets 5 March and is all day, but "4 Mar
    // 2026 08:00" ends at 08:00 too. Completion ends up as 0 or 100: 50 and 7 give 100, and a 0
    // counts as an answer, so the next field isn't asked, whereas -5 is skipped. The final line
    // break of a description adds no empty line, so "one\r\n\r\nthree\r\n" gives three lines, not
    // four.
    const Case cases[] = {
        {"date-only start, no end: all day ending the next day",
         {"Trip", "", "4 Mar 2026"},
         false,
         "Trip",
         at(2026, 3, 4),
         at(2026, 3, 5),
         true,
         0,
         {}},
        {"two dates without times keep their end",
         {"A", "", "1 Mar 2026", "3 Mar 2026"},
         false,
         "A",
         at(2026, 3, 1),
         at(2026, 3, 3),
         true,
         0,
         {}},
        {"an end before the start moves to the start",
         {"A", "", "4 Mar 2026 10:00", "4 Mar 2026 09:00"},
         false,
         "A",
         at(2026, 3, 4, 10),
         at(2026, 3, 4, 10),
         false,
         0,
         {}},
        {"midnight start with a timed end is not all day",
         {"A", "", "4 Mar 2026", "4 Mar 2026 10:00"},
         false,
         "A",
         at(2026, 3, 4),
         at(2026, 3, 4, 10),
         false,
         0,
         {}},
        {"only an end: the start takes it",
         {"A", "", "", "4 Mar 2026 10:00"},
         false,
         "A",
         at(2026, 3, 4, 10),
         at(2026, 3, 4, 10),
         false,
         0,
         {}},
        {"text in the first start field, a date in the second",
         {"A", "", "4 Mar 2026 08:00", "", "", "", "", "later"},
         false,
         "A",
         at(2026, 3, 4, 8),
         at(2026, 3, 4, 8),
         false,
         0,
         {}},
        {"completion 50 gives 100",
         {"A", "", "4 Mar 2026 08:00", "", "50"},
         false,
         "A",
         at(2026, 3, 4, 8),
         at(2026, 3, 4, 8),
         false,
         100,
         {}},
        {"completion abc gives 0",
         {"A", "", "4 Mar 2026 08:00", "", "abc"},
         false,
         "A",
         at(2026, 3, 4, 8),
         at(2026, 3, 4, 8),
         false,
         0,
         {}},
        {"a negative completion is passed over, a later field helps",
         {"A", "", "4 Mar 2026 08:00", "", "-5", "7"},
         false,
         "A",
         at(2026, 3, 4, 8),
         at(2026, 3, 4, 8),
         false,
         100,
         {}},
        {"an earlier 0 wins over a later 100",
         {"A", "", "4 Mar 2026 08:00", "", "0", "100"},
         false,
         "A",
         at(2026, 3, 4, 8),
         at(2026, 3, 4, 8),
         false,
         0,
         {}},
        {"two-line title and two title fields join with blanks",
         {"Line one\r\nline two", "Room 5", "4 Mar 2026 08:00"},
         false,
         "Line one line two Room 5",
         at(2026, 3, 4, 8),
         at(2026, 3, 4, 8),
         false,
         0,
         {}},
        {"an empty inner title line adds a blank",
         {"a\n\nb", "", "4 Mar 2026 08:00"},
         false,
         "a  b",
         at(2026, 3, 4, 8),
         at(2026, 3, 4, 8),
         false,
         0,
         {}},
        {"description lines, empty ones kept",
         {"A", "", "4 Mar 2026 08:00", "", "", "", "one\r\n\r\nthree\r\n"},
         false,
         "A",
         at(2026, 3, 4, 8),
         at(2026, 3, 4, 8),
         false,
         0,
         {"one", "", "three"}},
        {"neither date fails", {"Lost", "", "someday", "abc"}, true, "Lost", 0, 0, false, 0, {}},
        {"a short row reads as empty fields", {"Short"}, true, "Short", 0, 0, false, 0, {}},
    };
    for (const Case& c : cases) {
        const ImportedEntry e = buildImportedEntry(c.fields, m, dates);
        EXPECT_EQ(e.failed, c.failed) << c.what;
        // Checked before failed rows are skipped, because a row without a usable date still has to
        // carry its title.
        EXPECT_EQ(e.title, c.title) << c.what;
        // The start and finish of 0 in the failing cases are placeholders and are not compared.
        if (c.failed)
            continue;
        EXPECT_NEAR(e.start, c.start, 1e-8) << c.what;
        EXPECT_NEAR(e.finish, c.finish, 1e-8) << c.what;
        EXPECT_EQ(e.allDay, c.allDay) << c.what;
        EXPECT_EQ(e.completion, c.completion) << c.what;
        // Compares whole lists, so the order of the lines and the empty ones between them count.
        EXPECT_EQ(e.descriptionLines, c.notes) << c.what;
    }
}

} // namespace
