#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <array>
#include <optional>
#include <vector>

namespace qv::exchange {

// Reads date and time texts as the user's locale writes them: its short or long date (names or
// numbers, two- or four-digit years), optionally followed by a time with or without seconds and
// AM/PM; ISO dates too. A text it cannot read is missing.
class DateTextReader {
public:
    using Tokens = QVarLengthArray<QStringView, 16>;
    explicit DateTextReader(const QLocale& locale = QLocale());
    // The date serial, or nothing.
    std::optional<double> read(const QString& text) const;

private:
    enum class Field { Day, Month, MonthName, Year, Weekday };
    struct Order {
        std::vector<Field> fields;
    };
    std::optional<double> readWith(const Order& order, const Tokens& tokens) const;
    int monthFromName(QStringView word) const;

    QLocale m_locale;
    std::vector<Order> m_orders;
    QStringList m_monthNames; // lower case, long and short, index % 12 = month - 1
    QStringList m_dayNames;
    QString m_am, m_pm;
};

// The destinations a source field can be mapped to, in the order the wizard lists them.
enum ImportDestination { DestTitle, DestStart, DestEnd, DestCompletion, DestDescription, DestCount };

// Source columns (indices into a record's fields) per destination, in mapping order.
using ImportMapping = std::array<QList<int>, DestCount>;

// What one text row becomes.
struct ImportedEntry {
    bool failed = false; // neither a start nor an end
    QString title;       // as built; may be empty
    double start = 0;
    double finish = 0;
    bool allDay = false;
    int completion = 0;
    QStringList descriptionLines;
};

// A value split into lines at CR LF, a lone CR or a lone LF; a final break adds no empty line.
QStringList splitTextLines(const QString& text);

// Builds the entry from a record's fields (fields beyond the record read as empty).
ImportedEntry buildImportedEntry(const QStringList& fields, const ImportMapping& mapping, const DateTextReader& dates);

} // namespace qv::exchange
