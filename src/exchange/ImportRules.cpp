/*
 * Turns the fields of one text record into a calendar entry. A date text is cut into runs of
 * digits and runs of letters, which are matched against the field orders learnt from the locale
 * until one gives a valid date and time. buildImportedEntry picks the mapped columns, reads dates
 * that way and settles start, end and the all-day mark. Reading leaves a reader unchanged, so one
 * can serve a whole run.
 */
#include "exchange/ImportRules.h"

#include "platform/core/DateSerial.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace qv::exchange {

namespace {

using Tokens = DateTextReader::Tokens;

// Numbers and words of a text; everything else only separates them.
Tokens tokens(const QString& text) {
    // The tokens are views into text, which must outlive them. "3/14/2024 5pm" gives 3, 14, 2024,
    // 5 and pm.
    Tokens out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isDigit() || c.isLetter()) {
            const bool digits = c.isDigit();
            qsizetype j = i + 1;
            while (j < n && (digits ? text.at(j).isDigit() : text.at(j).isLetter()))
                ++j;
            out.append(QStringView(text).mid(i, j - i));
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

bool isNumber(QStringView token) {
    return !token.isEmpty() && token.at(0).isDigit();
}

// A date and a time as a serial, without going through the local time zone (slow, and a wall
// clock time is what the file means).
double serialOf(const QDate& date, const QTime& time) {
    // Below day 0 the fraction is subtracted, so the whole part still names the day: 06:00 on day
    // -2 is -2.25.
    const double days = qv::toDateSerial(date);
    const double fraction = time.msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

bool isMidnight(double serial) {
    return std::fabs(serial - std::round(serial)) < 0.5 / 86400000.0;
}

int twoDigitYear(int yy) {
    // Within fifty years before this year and forty-nine after.
    const int base = QDate::currentDate().year() - 50;
    // With 1975 as base, 80 gives 1980 and stays; 74 gives 1974, below the base, and becomes 2074.
    int year = base - base % 100 + yy;
    if (year < base)
        year += 100;
    return year;
}

} // namespace

DateTextReader::DateTextReader(const QLocale& locale) : m_locale(locale) {
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QString format = m_locale.dateFormat(type);
        Order order;
        qsizetype i = 0;
        bool quoted = false;
        while (i < format.size()) {
            const QChar c = format.at(i);
            // Letters inside quotes are literal text and must not become fields.
            if (c == QLatin1Char('\'')) {
                quoted = !quoted;
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < format.size() && format.at(j) == c)
                ++j;
            const qsizetype run = j - i;
            if (!quoted) {
                // Three or more letters mean a name: "dddd, d MMMM yyyy" gives Weekday, Day,
                // MonthName, Year.
                if (c == QLatin1Char('d'))
                    order.fields.push_back(run >= 3 ? Field::Weekday : Field::Day);
                else if (c == QLatin1Char('M'))
                    order.fields.push_back(run >= 3 ? Field::MonthName : Field::Month);
                else if (c == QLatin1Char('y'))
                    order.fields.push_back(Field::Year);
            }
            i = j;
        }
        m_orders.push_back(order);
    }
    // Comes after the locale's orders, so the locale decides a text such as 01-02-03.
    m_orders.push_back(Order{{Field::Year, Field::Month, Field::Day}});
    for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        for (int m = 1; m <= 12; ++m)
            m_monthNames << m_locale.monthName(m, type).toLower();
        for (int d = 1; d <= 7; ++d)
            m_dayNames << m_locale.dayName(d, type).toLower();
    }
    m_am = m_locale.amText().toLower();
    m_pm = m_locale.pmText().toLower();
}

int DateTextReader::monthFromName(QStringView word) const {
    // Zero means no match. A short "Mar" sits at index 14, after the twelve long names; 14 % 12 is
    // 2, so the month is 3.
    const qsizetype at = m_monthNames.indexOf(word.toString().toLower());
    return at < 0 ? 0 : int(at % 12) + 1;
}

std::optional<double> DateTextReader::readWith(const Order& order, const Tokens& t) const {
    qsizetype i = 0;
    int day = 0, month = 0, year = 0;
    for (Field f : order.fields) {
        // A weekday is optional: when the token is not a known day name it is left for the next
        // field.
        if (f == Field::Weekday) {
            if (i < t.size() && !isNumber(t.at(i)) && m_dayNames.contains(t.at(i).toString().toLower()))
                ++i;
            continue;
        }
        if (i >= t.size())
            return std::nullopt;
        const QStringView token = t.at(i++);
        if (f == Field::MonthName && !isNumber(token)) {
            month = monthFromName(token);
            if (!month)
                return std::nullopt;
            continue;
        }
        if (!isNumber(token) || token.size() > 4)
            return std::nullopt;
        const int value = token.toInt();
        if (f == Field::Day)
            day = value;
        else if (f == Field::Month || f == Field::MonthName)
            month = value;
        else
            year = token.size() <= 2 ? twoDigitYear(value) : value;
    }
    const QDate date(year, month, day);
    // A field the order lacks is still 0 and makes the date invalid. Short years are already
    // expanded, so a year below 100 here was written with three or four digits, such as 0050.
    if (!date.isValid() || year < 100)
        return std::nullopt;
    // The time: hours, minutes, seconds and milliseconds, then AM/PM and perhaps a zone name.
    int parts[4] = {0, 0, 0, 0};
    int numbers = 0;
    int half = 0; // 1 am, 2 pm
    if (i < t.size() && t.at(i).compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
        ++i;
    for (; i < t.size(); ++i) {
        const QStringView token = t.at(i);
        if (isNumber(token)) {
            if (numbers == 4 || half)
                return std::nullopt;
            parts[numbers++] = token.toInt();
            continue;
        }
        const QString word = token.toString().toLower();
        if (!half && numbers > 0 &&
            (word == m_am || word == m_pm || word == QLatin1String("am") || word == QLatin1String("pm"))) {
            half = (word == m_pm || word == QLatin1String("pm")) ? 2 : 1;
            continue;
        }
        // A trailing zone abbreviation ("CET", "UTC", "Z") is not ours to apply.
        if (i == t.size() - 1 && numbers >= 2 && token.size() <= 5 && word.toUpper() == token)
            continue;
        return std::nullopt;
    }
    // A lone number is no time: "3/14/2024 5" is refused, while "3/14/2024 5 pm" is 17:00.
    if (numbers == 1 && !half)
        return std::nullopt;
    int hour = parts[0];
    if (half) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0, so 12 am is hour 0, 12 pm is 12 and 5 pm is 17.
        hour = hour % 12 + (half == 2 ? 12 : 0);
    }
    // With no time in the text the parts are all 0, so a bare date reads as midnight, which
    // buildImportedEntry relies on for the all-day mark.
    const QTime time(hour, parts[1], parts[2], parts[3] < 1000 ? parts[3] : 0);
    if (!time.isValid())
        return std::nullopt;
    return serialOf(date, time);
}

std::optional<double> DateTextReader::read(const QString& text) const {
    const Tokens t = tokens(text);
    // A day, a month and a year at least.
    if (t.size() < 3)
        return std::nullopt;
    // An order fails on an impossible date or an unexpected token, and the first success wins.
    // Ambiguous days and months are thus settled by the sequence short, long, ISO.
    for (const Order& order : m_orders)
        if (auto v = readWith(order, t))
            return v;
    return std::nullopt;
}

QStringList splitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // "a\r\n\nb\n" gives "a", an empty line and "b"; an empty text gives no lines.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

ImportedEntry buildImportedEntry(const QStringList& fields, const ImportMapping& mapping, const DateTextReader& dates) {
    ImportedEntry e;
    const auto field = [&](int column) {
        return column >= 0 && column < fields.size() ? fields.at(column) : QString();
    };
    for (int column : mapping[DestTitle]) {
        const QString value = field(column);
        if (value.isEmpty())
            continue;
        for (const QString& line : splitTextLines(value)) {
            // The space waits until the title has text, so empty leading lines leave none in
            // front.
            if (!e.title.isEmpty())
                e.title += QLatin1Char(' ');
            e.title += line;
        }
    }
    const auto firstDate = [&](ImportDestination d) -> std::optional<double> {
        // The first column that reads as a date wins; unreadable values are passed over like empty
        // ones.
        for (int column : mapping[d]) {
            const QString value = field(column);
            if (value.isEmpty())
                continue;
            if (auto v = dates.read(value))
                return v;
        }
        return std::nullopt;
    };
    std::optional<double> start = firstDate(DestStart);
    std::optional<double> finish = firstDate(DestEnd);
    for (int column : mapping[DestCompletion]) {
        bool ok = false;
        const int value = field(column).trimmed().toInt(&ok);
        // The first whole number from 0 up decides, and 50 counts as done just like 100. "50%" is
        // no number, so the next column is tried.
        if (ok && value >= 0) {
            e.completion = value > 0 ? 100 : 0;
            break;
        }
    }
    for (int column : mapping[DestDescription]) {
        const QString value = field(column);
        if (!value.isEmpty())
            e.descriptionLines += splitTextLines(value);
    }
    if (!start && !finish) {
        e.failed = true;
        return e;
    }
    if (!start)
        start = finish;
    else if (!finish)
        finish = start;
    e.start = *start;
    e.finish = *finish;
    // This must precede the midnight test: an end before the start becomes equal to it and can
    // then be widened to a full day.
    if (e.start > e.finish)
        e.finish = e.start;
    const bool bothMidnight = isMidnight(e.start) && isMidnight(e.finish);
    // The end of an all-day entry is the midnight after its last day, so serial 45000 for both
    // becomes 45000 to 45001.
    if (bothMidnight && e.start == e.finish)
        e.finish = std::round(e.start) + 1;
    e.allDay = bothMidnight;
    return e;
}

} // namespace qv::exchange
