/*
 * Checks OccurrenceCalculator against dates listed in a data file, against libical, and against
 * its own other methods. Lines of the data file become Case records, with the pattern text turned
 * into a RecurrenceInfo by parsePattern; the tests with built-in tables use the same pattern text.
 * Times reach the calculator as day serials held in doubles, so 1.0 is a day and 1.0 / 24 an hour.
 * Dates from the different sources are compared as text in one shared format.
 */
#include "platform/core/DateSerial.h"
#include "platform/scheduler/Recurrence.h"

#include <libical/ical.h>

#include <QFile>
#include <QHash>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Used both to read start times and to print results, so the dates in the data file must be
// written in exactly this form. Seconds are not compared.
const QString kFormat = QStringLiteral("yyyy-MM-ddTHH:mm");
constexpr int kMaxCompared = 8;

// Expands the rule with libical and returns up to max starts as text. If libical gives no iterator
// for the rule, the list is empty.
QStringList icalStarts(const QString& rrule, const QDateTime& start, int max) {
    icalrecurrencetype rule = icalrecurrencetype_from_string(rrule.toUtf8().constData());
    icaltimetype dt = icaltime_null_time();
    dt.year = start.date().year();
    dt.month = start.date().month();
    dt.day = start.date().day();
    dt.hour = start.time().hour();
    dt.minute = start.time().minute();
    dt.is_date = 0;
    QStringList out;
    icalrecur_iterator* it = icalrecur_iterator_new(rule, dt);
    if (!it)
        return out;
    // A null time marks the end of the series. A rule without a count or end date has no such end
    // in practice, so the size check is what stops the loop.
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && out.size() < max;
         t = icalrecur_iterator_next(it))
        out << QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute)).toString(kFormat);
    icalrecur_iterator_free(it);
    return out;
}

DayType dayTypeOf(const QString& name) {
    static const QHash<QString, DayType> types{{"day", DayType::Day},         {"every", DayType::EveryDay},
                                               {"weekday", DayType::WeekDay}, {"weekend", DayType::WeekEndDay},
                                               {"sun", DayType::Sunday},      {"mon", DayType::Monday},
                                               {"tue", DayType::Tuesday},     {"wed", DayType::Wednesday},
                                               {"thu", DayType::Thursday},    {"fri", DayType::Friday},
                                               {"sat", DayType::Saturday}};
    // A name that is not in the table counts as "day".
    return types.value(name, DayType::Day);
}

// Reads "key=value" parts split by semicolons; keys left out keep the defaults of RecurrenceInfo,
// and unknown keys are skipped. Parts apply from left to right, so "daytype" has to follow
// "kind=daily" or "kind=weekdays", which set the day type themselves. For example,
// "kind=monthly;period=1;daytype=day;daynum=31" gives Monthly, periodicity 1, Day and day number
// 31.
RecurrenceInfo parsePattern(const QString& text) {
    RecurrenceInfo r;
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const QString key = part.section('=', 0, 0).trimmed();
        const QString value = part.section('=', 1).trimmed();
        if (key == "kind") {
            if (value == "daily") {
                r.recurrence = RecurrenceKind::Daily;
                r.dayType = DayType::EveryDay;
            } else if (value == "weekdays") {
                r.recurrence = RecurrenceKind::Daily;
                r.dayType = DayType::WeekDay;
            } else if (value == "weekly") {
                r.recurrence = RecurrenceKind::Weekly;
            } else if (value == "monthly") {
                r.recurrence = RecurrenceKind::Monthly;
            } else {
                // Any other word ends up here, not just "yearly".
                r.recurrence = RecurrenceKind::Yearly;
            }
        } else if (key == "period") {
            r.periodicity = value.toInt();
        } else if (key == "month") {
            // Shares its field with "period": a yearly pattern carries its month number in
            // periodicity, so a pattern should name just one of the two.
            r.periodicity = value.toInt();
        } else if (key == "days") {
            // Character i sets bit i, with bit 0 for Sunday: "0110000" sets bits 1 and 2, Monday
            // and Tuesday, which gives 6.
            for (int i = 0; i < value.size(); ++i)
                if (value[i] == '1')
                    r.occurDays |= 1u << i;
        } else if (key == "daytype") {
            r.dayType = dayTypeOf(value);
        } else if (key == "daynum") {
            r.dayNumber = value.toInt();
        } else if (key == "count") {
            r.count = value.toInt();
        } else if (key == "until") {
            // A series that ends by date is given as count 0 plus a finish serial. A "count" part
            // placed later would overwrite the 0.
            r.count = 0;
            r.finish = toDateSerial(QDate::fromString(value, "yyyy-MM-dd"));
        }
    }
    return r;
}

// One line of the data file. An empty rrule means that the case is not compared with libical; the
// expected entries are texts in kFormat.
struct Case {
    QString name;
    QDateTime start;
    RecurrenceInfo info;
    QString rrule;
    QStringList expected;
};

// Each line has five fields split by '|': name, start, pattern, rrule and the expected starts,
// separated by commas. Blank lines and lines starting with '#' are skipped. A line with another
// number of fields fails the test but does not stop the reading.
std::vector<Case> loadCases() {
    std::vector<Case> cases;
    QFile f(QStringLiteral(QV_SCHEDULER_DATA "/recurrence.cases"));
    // The ASSERT macros of GoogleTest need a function returning void, so this can only record the
    // failure and go on.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << "missing data file";
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split('|');
        if (parts.size() != 5) {
            ADD_FAILURE() << "bad case line: " << line.toStdString();
            continue;
        }
        Case c;
        c.name = parts[0].trimmed();
        c.start = QDateTime::fromString(parts[1].trimmed(), kFormat);
        c.info = parsePattern(parts[2]);
        c.rrule = parts[3].trimmed();
        for (const QString& d : parts[4].split(',', Qt::SkipEmptyParts))
            c.expected << d.trimmed();
        cases.push_back(c);
    }
    return cases;
}

// Collects starts by number, counting from 1, until the calculator reports no further one. A
// result shorter than max therefore means that the series has ended.
QStringList ourStarts(const Case& c, int max) {
    const double start = toDateSerial(c.start);
    OccurrenceCalculator calc(c.info, start, start + 1.0 / 24, false);
    QStringList out;
    double s = 0;
    for (int n = 1; n <= max && calc.occurrence(n, &s); ++n)
        out << fromDateSerial(s).toString(kFormat);
    return out;
}

TEST(RecurrenceCases, MatchTheExpectedDatesAndLibical) {
    const std::vector<Case> cases = loadCases();
    // A loop over an empty or cut-off list would pass without testing much, so at least 16 cases
    // must have been read.
    ASSERT_GT(cases.size(), 15u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const int max = c.expected.size() == 1 && c.expected[0] == "?" ? kMaxCompared : int(c.expected.size());
        const QString expected = c.expected.join(',');
        const QString ours = ourStarts(c, max + 1).mid(0, max).join(',');
        if (!c.rrule.isEmpty()) {
            const QString ical = icalStarts(c.rrule, c.start, max).join(',');
            EXPECT_EQ(ical.toStdString(), expected.toStdString()) << "libical";
        }
        EXPECT_EQ(ours.toStdString(), expected.toStdString()) << "ours";
        // A count or an end date stops the series exactly where the expected list ends.
        if (c.info.count >= 0) {
            // Asking for one more than listed is what shows the end: with three dates listed, a
            // fourth occurrence would make the size 4.
            EXPECT_EQ(ourStarts(c, max + 1).size(), max);
        }
    }
}

// Takes the nth occurrence as the reference and checks that the other three lookups lead back to
// it. Occurrence numbers start at 1 but indexes at 0, hence n against n - 1.
TEST(RecurrenceCases, WindowsCountsAndIndexesAgreeWithTheNthOccurrence) {
    for (const Case& c : loadCases()) {
        SCOPED_TRACE(c.name.toStdString());
        const double start = toDateSerial(c.start);
        OccurrenceCalculator calc(c.info, start, start + 1.0 / 24, false);
        for (int n = 1; n <= int(c.expected.size()); ++n) {
            double s = 0;
            ASSERT_TRUE(calc.occurrence(n, &s));
            // The floor is midnight of the occurrence's day, and the count must still include a
            // start later that day. If the second one is at 9:00 on day D, s is D + 0.375 and the
            // count up to D is 2.
            EXPECT_EQ(calc.countUpTo(std::floor(s)), n);
            EXPECT_EQ(calc.indexOf(s), n - 1);
            std::vector<int> seen;
            // The window is exactly one day long and must report this occurrence alone, so the
            // cases may have at most one start per day.
            calc.forEach(std::floor(s), std::floor(s) + 1, [&](int index, double) { seen.push_back(index); });
            EXPECT_EQ(seen, std::vector<int>{n - 1});
        }
    }
}

TEST(Recurrence, ValidityStatus) {
    struct Row {
        const char* pattern;
        double durationDays;
        RecurrenceValidStatus status;
    };
    // Durations are in days, so 0.04 is just under an hour. An event of 2 days overlaps the next
    // daily one and is rejected, but with count=1 there is no next one. Monday plus Tuesday leaves
    // a gap of 1 day, too short for 1.5. Day 31 is missing in some months and so asks for a
    // replacement date, while day 28 exists in each month.
    const Row rows[] = {
        {"kind=daily;period=0", 0.04, RecurrenceValidStatus::InvalidPattern},
        {"kind=weekdays;period=2", 0.04, RecurrenceValidStatus::InvalidPattern},
        {"kind=weekly;period=1", 0.04, RecurrenceValidStatus::InvalidPattern},
        {"kind=monthly;period=1;daytype=day;daynum=32", 0.04, RecurrenceValidStatus::InvalidPattern},
        {"kind=yearly;month=13;daytype=day;daynum=1", 0.04, RecurrenceValidStatus::InvalidPattern},
        {"kind=yearly;month=2;daytype=day;daynum=30", 0.04, RecurrenceValidStatus::InvalidPattern},
        {"kind=yearly;month=2;daytype=day;daynum=29", 0.04, RecurrenceValidStatus::Valid},
        {"kind=monthly;period=1;daytype=day;daynum=31", 0.04, RecurrenceValidStatus::ReplaceOccurrenceDate},
        {"kind=monthly;period=1;daytype=day;daynum=28", 0.04, RecurrenceValidStatus::Valid},
        {"kind=daily;period=1", 2.0, RecurrenceValidStatus::InvalidDuration},
        {"kind=daily;period=1;count=1", 2.0, RecurrenceValidStatus::Valid},
        {"kind=weekly;period=1;days=0110000", 1.5, RecurrenceValidStatus::InvalidDuration},
        {"kind=daily;period=1;until=2024-04-01", 0.04, RecurrenceValidStatus::InvalidDuration},
    };
    // The row with "until" depends on this start being later than its end date.
    const double start = toDateSerial(QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        OccurrenceCalculator calc(parsePattern(row.pattern), start, start + row.durationDays, false);
        EXPECT_EQ(calc.validStatus(), row.status);
    }
}

TEST(Recurrence, AllDayNeighboursDoNotOverlap) {
    const double day = toDateSerial(QDate(2024, 5, 6));
    // The duration equals the gap between starts, so each event ends at the very moment the next
    // begins. That must still count as valid.
    OccurrenceCalculator calc(parsePattern("kind=daily;period=1"), day, day + 1.0, true);
    EXPECT_EQ(calc.validStatus(), RecurrenceValidStatus::Valid);
}

TEST(Recurrence, CountsUpToADateStopAtTheSeriesEndAndAt3999) {
    struct Row {
        const char* pattern;
        QDateTime start;
        QDate upTo;
        int count;
    };
    // No occurrence after the year 3999 is counted. The weekly row takes Monday, Wednesday and
    // Friday: December 20, 22, 24, 27, 29 and 31 make 6. The monthly row gives 3 because November,
    // which has no day 31, still counts. The "until" row includes its last day, so May 6 to 10
    // make 5.
    const Row rows[] = {
        {"kind=daily;period=1", QDateTime(QDate(3999, 12, 31), QTime(9, 0)), QDate(4000, 1, 2), 1},
        {"kind=daily;period=1", QDateTime(QDate(3999, 12, 29), QTime(9, 0)), QDate(4100, 1, 1), 3},
        {"kind=weekly;period=1;days=0101010", QDateTime(QDate(3999, 12, 20), QTime(9, 0)), QDate(4000, 6, 1), 6},
        {"kind=monthly;period=1;daytype=day;daynum=31", QDateTime(QDate(3999, 10, 31), QTime(9, 0)), QDate(4000, 3, 1),
         3},
        {"kind=daily;period=1;until=2024-05-10", QDateTime(QDate(2024, 5, 6), QTime(9, 0)), QDate(2024, 6, 1), 5},
        {"kind=daily;period=1;count=3", QDateTime(QDate(2024, 5, 6), QTime(9, 0)), QDate(2030, 1, 1), 3},
        {"kind=daily;period=1", QDateTime(QDate(2024, 5, 6), QTime(9, 0)), QDate(2024, 5, 5), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        const double start = toDateSerial(row.start);
        OccurrenceCalculator calc(parsePattern(row.pattern), start, start + 1.0 / 24, false);
        EXPECT_EQ(calc.countUpTo(toDateSerial(row.upTo)), row.count);
    }
}

// Where the day count crosses a power of two, a day plus the start's fraction rounds differently
// from the serial of the occurrence's date and time; a window from that serial must hold it.
TEST(Recurrence, OccurrenceStartsAreTheSerialsOfTheirDateAndTime) {
    // Counted from 30 December 1899 these days are 32768 and 65536, where the spacing of
    // neighbouring doubles grows twofold. Every minute of the day is tried, since the rounding
    // depends on the fraction.
    for (const QDate day : {QDate(1989, 9, 17), QDate(2079, 6, 5)}) {
        int wrong = 0;
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const QTime time = QTime(0, 0).addSecs(minute * 60);
            // The series starts a day earlier, so the start under test is occurrence 2 with index
            // 1, and its serial has to be worked out across the power of two.
            const double first = toDateSerial(QDateTime(day.addDays(-1), time));
            const double t = toDateSerial(QDateTime(day, time));
            OccurrenceCalculator calc(parsePattern("kind=daily;period=1"), first, first + 1.0 / 96, false);
            double second = 0;
            std::vector<double> seen;
            // The window opens exactly at t, so a start that came out even one rounding step lower
            // would be missed. Half a day is too short to reach the next occurrence.
            calc.forEach(t, t + 0.5, [&](int, double s) { seen.push_back(s); });
            // The doubles are compared exactly on purpose, as a tolerance would hide the rounding
            // difference. Misses are counted so that a bad day gives one failure instead of up to
            // 1440.
            if (!calc.occurrence(2, &second) || second != t || seen != std::vector<double>{t} || calc.indexOf(t) != 1)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << day.toString(Qt::ISODate).toStdString();
    }
}

} // namespace
