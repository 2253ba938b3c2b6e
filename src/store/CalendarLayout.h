#pragma once

#include "platform/db/Database.h"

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

} // namespace store
