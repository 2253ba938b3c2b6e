/*
 * Decides whether the Calendar table of an open database can serve the program, first by its
 * declared columns and then by trial. The column list gives the names and the kind of value each
 * must hold; readCalendarLayout compares it with what SQLite reports and collects the names that
 * are absent or unsuitable. Declarations do not show what triggers or constraints do, so
 * newEntryFault writes, reads back, changes and deletes one entry inside a transaction. Both work
 * on the caller's connection and report table faults as results, while newEntryFault throws other
 * database errors on.
 */
#include "store/CalendarLayout.h"

#include "platform/core/DateSerial.h"
#include "platform/db/Table.h"

#include <QDateTime>
#include <QHash>

namespace store {

// Built on the first call and shared afterwards, so the returned reference stays valid. The order
// here is also the order in which readCalendarLayout lists missing and mistyped names.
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
    // The order of the tests decides mixed names: "FLOATING POINT" contains "INT" and so comes out
    // as Integer, not Real. "VARCHAR(30)" gives Text, and "DATETIME" matches nothing and falls
    // through to Numeric.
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

// Tells whether a column declared as d can hold values of the kind. keyColumns is the size of the
// whole primary key, which must be known before the first call.
bool keeps(ColumnKind kind, const Declared& d, int keyColumns) {
    const Affinity a = affinityOf(d.type);
    switch (kind) {
    // SQLite makes a column the rowid only when its type is exactly INTEGER and it is the sole
    // key. "BIGINT" has the same affinity yet fails here, as does ID in a key of (ID, OwnerID),
    // where keyColumns is 2.
    case ColumnKind::Key:
        // Only the rowid itself numbers new rows; any other key leaves them without an ID.
        return d.key == 1 && keyColumns == 1 && d.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    case ColumnKind::Number:
        // Text affinity would store dates and numbers as text, which compares as text.
        return a != Affinity::Text;
    case ColumnKind::Text:
        // A numeric affinity turns a title such as "007" into the number 7.
        return a == Affinity::Text || a == Affinity::Blob;
    // Blobs are stored unchanged under every affinity, but a value bound as text would be turned
    // into a number by a numeric one if it looked like one.
    case ColumnKind::Blob:
        return a == Affinity::Text || a == Affinity::Blob;
    }
    return false;
}

} // namespace

// An empty needed list asks for the full check; otherwise only the listed columns are examined, in
// any letter case, and unfilled stays empty.
CalendarLayout readCalendarLayout(qv::db::Connection& db, const QStringList& needed) {
    CalendarLayout layout;
    QHash<QString, Declared> have; // by lower-case name
    int keyColumns = 0;
    {
        qv::db::Query info(db, QStringLiteral("PRAGMA table_info(\"Calendar\")"));
        while (info.next()) { // cid, name, type, notnull, dflt_value, pk
            const Declared d{info.textValue(1), info.textValue(2), info.intValue(3) != 0, !info.isNull(4),
                             int(info.intValue(5))};
            // Adds one for each column in the primary key, whatever its position there.
            keyColumns += d.key > 0;
            have.insert(info.textValue(1).toLower(), d);
        }
    }
    layout.table = !have.isEmpty();
    if (!layout.table)
        return layout;
    // A NOT NULL column without a default makes an insert fail if the insert leaves it out. Key
    // columns are left to the Key rule in keeps.
    if (needed.isEmpty()) {
        for (const Declared& d : std::as_const(have))
            if (d.notNull && !d.hasDefault && d.key == 0)
                layout.unfilled << d.name;
        // QHash iterates in no fixed order; sorting makes the result repeatable.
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

namespace {

// Faults of the table, as opposed to the disk's or the file's: those are thrown on.
bool isTableFault(const qv::db::DbError& e) {
    switch (e.cause()) {
    case qv::db::FailureCause::Other:
        return true;
    default:
        return false;
    }
}

} // namespace

// Fills the recurrence fields of the row being written; the caller has already called append and
// calls post afterwards. Repeat and Per_Type take the text "0" because they are Text columns,
// unlike the numeric counts.
void writeNoRecurrenceColumns(qv::db::Table& t) {
    t.setValue(QStringLiteral("Repeat"), QStringLiteral("0"));
    t.setNull(QStringLiteral("Per_Date"));
    t.setValue(QStringLiteral("Repeat_Count"), 0);
    t.setValue(QStringLiteral("Per_Type"), QStringLiteral("0"));
    t.setValue(QStringLiteral("Count_Val"), 0);
    t.setValue(QStringLiteral("Week_Days"), QString());
    for (const char* c : {"Day_M", "Month_Y", "W_NUM", "DOW"})
        t.setValue(QString::fromLatin1(c), 0);
    t.setNull(QStringLiteral("DismissDate"));
}

// Returns an empty string when the table takes, keeps, changes and deletes an entry, else the
// first fault met. No path commits, so the trial row depends on the transaction being undone when
// it goes out of scope.
QString newEntryFault(qv::db::Connection& db) {
    // Read once, so the value written to B_Date is the very one compared on reading back.
    const double now = qv::toDateSerial(QDateTime::currentDateTime());
    const QString title = QStringLiteral("Trial entry");
    qv::db::Transaction transaction(db);
    try {
        qint64 id = 0;
        {
            // A one-hour appointment from now, with the columns a save of a new entry writes.
            qv::db::Table t(db, QStringLiteral("Calendar"));
            t.open();
            t.append();
            t.setValue(QStringLiteral("B_Date"), now);
            // Serial dates count days, so 1.0 / 24 is one hour and 15.0 / 1440 below is fifteen
            // minutes. The decimal points matter: 1 / 24 in integers would be 0.
            t.setValue(QStringLiteral("End_Date"), now + 1.0 / 24);
            t.setValue(QStringLiteral("All_Day"), QStringLiteral("N"));
            t.setValue(QStringLiteral("Title"), title);
            writeNoRecurrenceColumns(t);
            t.setValue(QStringLiteral("Remind_Check"), QStringLiteral("N"));
            t.setValue(QStringLiteral("Remind"), now - 15.0 / 1440);
            t.setValue(QStringLiteral("Remind_Before_Val"), 0);
            t.setValue(QStringLiteral("Remind_Before"), 15);
            t.setValue(QStringLiteral("HasAttachment"), QStringLiteral("N"));
            t.setValue(QStringLiteral("Priority"), 2);
            t.setValue(QStringLiteral("Completion"), 0);
            t.setValue(QStringLiteral("Alarm_Action"), 0);
            t.setValue(QStringLiteral("Play_Sound"), QStringLiteral("N"));
            t.setValue(QStringLiteral("Sound_File"), QString());
            t.setValue(QStringLiteral("Alarm_Tasks"), QString());
            t.setValue(QStringLiteral("Category"), QString());
            t.setNull(QStringLiteral("Description"));
            t.setValue(QStringLiteral("Modified"), now);
            t.post();
            // Must follow post, which writes the row, and come before any other insert on this
            // connection.
            id = db.lastInsertId();
            t.close();
        }
        // The program finds an entry by its ID, which must be the row's number.
        qv::db::Query back(db, QStringLiteral("SELECT ID, Title, B_Date FROM Calendar WHERE rowid = ?"));
        // Looked up by rowid, not ID, so that a row whose ID stayed null is still found and gets
        // its own message below.
        back.bindInt(1, id);
        if (!back.next())
            return QStringLiteral("a new entry does not stay in the table");
        if (back.isNull(0) || back.intValue(0) != id)
            return QStringLiteral("a new entry gets no ID of its row's number");
        // Exact comparison of doubles is intended: SQLite keeps an 8-byte real unchanged, so a
        // difference means the table altered the value.
        if (back.textValue(1) != title || back.value(2).toDouble() != now)
            return QStringLiteral("a new entry is not kept as written");
        // Ends the read before the same row is updated; the reset before the delete does the same.
        back.reset();
        // From here on the row is addressed by ID, as the program does it.
        qv::db::Query change(db, QStringLiteral("UPDATE Calendar SET Title = ?, Modified = ? WHERE ID = ?"));
        change.bindText(1, title + QLatin1Char('2'));
        change.bindDouble(2, now);
        change.bindInt(3, id);
        change.exec();
        qv::db::Query changed(db, QStringLiteral("SELECT Title FROM Calendar WHERE ID = ?"));
        changed.bindInt(1, id);
        // The new title, "Trial entry2", differs from the first, so an update that was silently
        // dropped shows up.
        if (!changed.next() || changed.textValue(0) != title + QLatin1Char('2'))
            return QStringLiteral("a changed entry is not kept as written");
        changed.reset();
        qv::db::Query drop(db, QStringLiteral("DELETE FROM Calendar WHERE ID = ?"));
        drop.bindInt(1, id);
        drop.exec();
        qv::db::Query gone(db, QStringLiteral("SELECT count(*) FROM Calendar WHERE ID = ?"));
        gone.bindInt(1, id);
        // count(*) gives one row even when nothing matches, so the deletion is proved by the 0,
        // not by an empty result.
        if (!gone.next() || gone.intValue(0) != 0)
            return QStringLiteral("a deleted entry stays");
    } catch (const qv::db::DbError& e) {
        // Rethrows the original exception, so a disk or file failure is not mistaken for a bad
        // table.
        if (!isTableFault(e))
            throw;
        return QStringLiteral("a new entry is refused: ") + QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace store
