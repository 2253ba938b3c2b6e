#pragma once

// Rows of the Calendar table written and read straight through SQL, beside the program's own
// paths, so that tests can set up and check calendar.qvd independently of the code under test.

#include "platform/db/Database.h"

#include <QStringList>
#include <QVariantMap>

namespace qv::test {

// Inserts one row with the given columns (names from the test's own code, values bound); returns its ID.
inline qint64 insertCalendarRow(qv::db::Connection& connection, const QVariantMap& columns) {
    QStringList names, marks;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << QLatin1Char('"') + it.key() + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    qv::db::Query q(connection, QStringLiteral("INSERT INTO Calendar (") + names.join(',') +
                                    QStringLiteral(") VALUES (") + marks.join(',') + QLatin1Char(')'));
    int i = 1;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        q.bind(i++, it.value());
    q.exec();
    return connection.lastInsertId();
}

// Every column of the row with that ID; empty when there is none.
inline QVariantMap readCalendarRow(qv::db::Connection& connection, qint64 id) {
    qv::db::Query q(connection, QStringLiteral("SELECT * FROM Calendar WHERE ID = ?"));
    q.bindInt(1, id);
    QVariantMap out;
    if (q.next()) {
        for (int i = 0; i < q.columnCount(); ++i)
            out.insert(q.columnName(i), q.value(i));
    }
    return out;
}

} // namespace qv::test
