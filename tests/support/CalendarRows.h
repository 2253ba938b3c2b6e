#pragma once

// Rows of the Calendar table written and read straight through SQL, beside the program's own
// paths, so that tests can set up and check calendar.qvd independently of the code under test.

#include "platform/db/Database.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <string>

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

// The titles the calendar file holds, in the order they were added, read beside the program.
inline QStringList storedCalendarTitles(const QString& path) {
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Shared);
    qv::db::Query q(c, QStringLiteral("SELECT Title FROM Calendar ORDER BY ID"));
    QStringList out;
    while (q.next())
        out << q.textValue(0);
    return out;
}

// A series' master row: title, times and HasException, then its recurrence columns; gives its ID.
inline qint64 insertSeriesRow(qv::db::Connection& connection, const QString& title, double start, double finish,
                              const QVariantMap& pattern, const QString& hasException = QStringLiteral("Y")) {
    QVariantMap row{{"Title", title}, {"B_Date", start}, {"End_Date", finish}, {"HasException", hasException}};
    row.insert(pattern);
    return insertCalendarRow(connection, row);
}

// A series' changed ("4") or deleted ("3") occurrence at the index, with its own title and times.
inline qint64 insertOccurrenceRow(qv::db::Connection& connection, qint64 owner, const QString& type, int index,
                                  const QString& title, double start, double finish) {
    return insertCalendarRow(connection, {{"OwnerID", owner},
                                          {"Type", type},
                                          {"RecurrenceIndex", index},
                                          {"Title", title},
                                          {"B_Date", start},
                                          {"End_Date", finish}});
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

// The named columns of the rows that match, as SQL itself reads them back ("blob:X'..'", "real:45000.5",
// "text:'..'"), one line a column, keyed by title and recurrence index, so rows of two files compare
// whatever IDs they got.
inline std::map<std::string, std::string> storedRows(qv::db::Connection& connection, const QStringList& columns,
                                                     const QString& where = QStringLiteral("1")) {
    QStringList select{QStringLiteral("Title || '#' || RecurrenceIndex")};
    for (const QString& c : columns)
        select << QStringLiteral("'%1=' || typeof(\"%1\") || ':' || quote(\"%1\")").arg(c);
    qv::db::Query q(connection,
                    QStringLiteral("SELECT ") + select.join(',') + QStringLiteral(" FROM Calendar WHERE ") + where);
    std::map<std::string, std::string> rows;
    while (q.next()) {
        QStringList values;
        for (int i = 1; i < q.columnCount(); ++i)
            values << q.textValue(i);
        rows[q.textValue(0).toStdString()] = values.join('\n').toStdString();
    }
    return rows;
}

// count one-time entries of an hour each, one a day from 1 January 2026, whose titles are random
// letters (about 100 bytes that no compressor shrinks much), in one transaction: a calendar of the
// size users have, whose backup is several MB.
inline void insertRandomEntries(qv::db::Connection& connection, int count, quint32 seed = 1) {
    QRandomGenerator random(seed);
    qv::db::Transaction transaction(connection);
    qv::db::Query q(connection, QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date) VALUES (?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        QString title = QString::number(i) + QLatin1Char(' ');
        for (int c = 0; c < 100; ++c)
            title += QChar(u'!' + char16_t(random.bounded(94)));
        const double start = 46023.0 + i % 3650 + 9.0 / 24;
        q.bindText(1, title);
        q.bindDouble(2, start);
        q.bindDouble(3, start + 1.0 / 24);
        q.exec();
        q.reset();
    }
    transaction.commit();
}

} // namespace qv::test
