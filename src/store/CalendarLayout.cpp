#include "store/CalendarLayout.h"

#include <QHash>

namespace store {

const QList<CalendarColumn>& calendarColumns() {
    static const QList<CalendarColumn> columns{
        {"ID", ColumnKind::Key},
        {"OwnerID", ColumnKind::Number},
        {"Type", ColumnKind::Text},
        {"Title", ColumnKind::Text},
        {"B_Date", ColumnKind::Number},
        {"End_Date", ColumnKind::Number},
        {"All_Day", ColumnKind::Text},
        {"Priority", ColumnKind::Number},
        {"Completion", ColumnKind::Number},
        {"Category", ColumnKind::Text},
        {"Description", ColumnKind::Blob},
        {"HasAttachment", ColumnKind::Text},
        {"HasException", ColumnKind::Text},
        {"Remind", ColumnKind::Number},
        {"Remind_Check", ColumnKind::Text},
        {"Remind_Before", ColumnKind::Number},
        {"Remind_Before_Val", ColumnKind::Number},
        {"Alarm_Action", ColumnKind::Number},
        {"Alarm_Tasks", ColumnKind::Text},
        {"Play_Sound", ColumnKind::Text},
        {"Sound_File", ColumnKind::Text},
        {"Repeat", ColumnKind::Text},
        {"RecurrenceIndex", ColumnKind::Number},
        {"Repeat_Count", ColumnKind::Number},
        {"Per_Date", ColumnKind::Number},
        {"Per_Type", ColumnKind::Text},
        {"Count_Val", ColumnKind::Number},
        {"Week_Days", ColumnKind::Text},
        {"Day_M", ColumnKind::Number},
        {"Month_Y", ColumnKind::Number},
        {"W_NUM", ColumnKind::Number},
        {"DOW", ColumnKind::Number},
        {"DismissDate", ColumnKind::Number},
        {"Modified", ColumnKind::Number},
    };
    return columns;
}

namespace {

enum class Affinity { Integer, Text, Blob, Real, Numeric };

// SQLite's rules for the affinity of a declared type, in their order.
Affinity affinityOf(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

struct Declared {
    QString name;
    QString type;
    bool notNull = false;
    bool hasDefault = false;
    int key = 0; // position in the primary key, 0 outside it
};

bool keeps(ColumnKind kind, const Declared& d, int keyColumns) {
    const Affinity a = affinityOf(d.type);
    switch (kind) {
    case ColumnKind::Key:
        // Only the rowid itself numbers new rows; any other key leaves them without an ID.
        return d.key == 1 && keyColumns == 1 && d.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    case ColumnKind::Number:
        // Text affinity would store dates and numbers as text, which compares as text.
        return a != Affinity::Text;
    case ColumnKind::Text:
        // A numeric affinity turns a title such as "007" into the number 7.
        return a == Affinity::Text || a == Affinity::Blob;
    case ColumnKind::Blob:
        return a == Affinity::Text || a == Affinity::Blob;
    }
    return false;
}

} // namespace

CalendarLayout readCalendarLayout(qv::db::Connection& db, const QStringList& needed) {
    CalendarLayout layout;
    QHash<QString, Declared> have; // by lower-case name
    int keyColumns = 0;
    {
        qv::db::Query info(db, QStringLiteral("PRAGMA table_info(\"Calendar\")"));
        while (info.next()) { // cid, name, type, notnull, dflt_value, pk
            const Declared d{info.textValue(1), info.textValue(2), info.intValue(3) != 0, !info.isNull(4),
                             int(info.intValue(5))};
            keyColumns += d.key > 0;
            have.insert(info.textValue(1).toLower(), d);
        }
    }
    layout.table = !have.isEmpty();
    if (!layout.table)
        return layout;
    if (needed.isEmpty()) {
        for (const Declared& d : std::as_const(have))
            if (d.notNull && !d.hasDefault && d.key == 0)
                layout.unfilled << d.name;
        layout.unfilled.sort();
    }
    for (const CalendarColumn& c : calendarColumns()) {
        const QString name = QString::fromLatin1(c.name);
        if (!needed.isEmpty() && !needed.contains(name, Qt::CaseInsensitive))
            continue;
        const auto it = have.constFind(name.toLower());
        if (it == have.constEnd())
            layout.missing << name;
        else if (!keeps(c.kind, *it, keyColumns))
            layout.mistyped << name;
    }
    return layout;
}

} // namespace store
