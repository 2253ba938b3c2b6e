#pragma once

#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QStringList>

// The Calendar table as this program reads and writes it: every column, and the kind of value
// each holds. A file whose table lacks one of them, or declares one so that SQLite would change the
// values written into it, is not a calendar the program can use.
namespace store {

enum class ColumnKind { Key, Number, Text, Blob };

struct CalendarColumn {
    const char* name;
    ColumnKind kind;
};

// In the order of the program's own empty calendar.
const QList<CalendarColumn>& calendarColumns();

struct CalendarLayout {
    bool table = false;   // the file has a table named Calendar
    QStringList missing;  // columns asked for that the table lacks
    QStringList mistyped; // columns asked for whose declared type does not keep what the program writes
    // Columns that refuse a row without a value and have no default, where the program's inserts
    // may give none; looked for only when every column is checked.
    QStringList unfilled;
    bool usable() const { return table && missing.isEmpty() && mistyped.isEmpty() && unfilled.isEmpty(); }
};

// The Calendar table of the open database, against the columns named (case as SQLite compares
// names: without regard to case), or against every column the program uses when none are named.
CalendarLayout readCalendarLayout(qv::db::Connection& db, const QStringList& needed = {});

// Why the Calendar table of the open database cannot take, keep and number a new entry, found by
// writing one the way a save does, reading it back by its ID, changing and deleting it, all in a
// transaction that is rolled back; empty when it can. What the declared columns do not show (a
// table without row numbers, a CHECK, a trigger, a key that is not the row number) shows here.
// Throws DbError for a failure that is not the table's (a full disk, a damaged page).
QString newEntryFault(qv::db::Connection& db);

// Writes the recurrence columns of an entry that does not recur, as every save of one does.
void writeNoRecurrenceColumns(qv::db::Table& t);

} // namespace store
