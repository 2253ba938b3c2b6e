/*
 * Fills a calendar database with entries that are hard to copy faithfully, and offers two queries
 * to compare the result. richNote builds a note in a text document and turns it into the stored
 * byte stream; insertRichEntries puts such notes into a series, its exceptions and single entries.
 * Dates are day numbers whose fraction is the time of day.
 */
#pragma once

// Entries whose notes hold what text cannot carry (a picture's bytes, a table, text beyond ASCII),
// written by the program's own note writer, for tests that copy entries from one file to another.

#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "CalendarRows.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace qv::test {

inline QByteArray richNote(const QString& text) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(text);
    cursor.insertBlock();
    QTextTable* table = cursor.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Zürich"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("東京 ✓"));
    // insertTable leaves the cursor in the first cell, so without this move the picture would land
    // inside the table.
    cursor.movePosition(QTextCursor::End);
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    qv::rt::insertPicture(cursor, png);
    return qv::rt::writeNoteStream(&doc);
}

// A weekly series with a changed and a deleted occurrence, a done entry and an all-day one without a
// note; returns how many rows that is.
inline int insertRichEntries(qv::db::Connection& c) {
    // The fraction .375 is 9/24 of a day, and adding 1.0 / 24 moves a time on by one hour.
    const double monday = 46083.375; // 2 March 2026, 09:00
    const QString series = QStringLiteral("Wöchentlich ☕");
    // The id of this row is kept because both exceptions below name it as their OwnerID, so the
    // series has to be inserted first. Per_Date lies 70 days, or ten weeks, after the start: 11
    // May 2026.
    const qint64 master = insertCalendarRow(c, {{"Title", series},
                                                {"B_Date", monday},
                                                {"End_Date", monday + 1.0 / 24},
                                                {"Repeat", "2"},
                                                {"Per_Type", "0"},
                                                {"Count_Val", 1},
                                                {"Week_Days", "0100000"},
                                                {"HasException", "Y"},
                                                {"Per_Date", monday + 70},
                                                {"Description", richNote(QStringLiteral("Notizen für die Woche"))},
                                                {"Alarm_Tasks", QStringLiteral("Café öffnen\r\n東京に電話")},
                                                {"Sound_File", QStringLiteral("/home/ü/klang ♪.wav")},
                                                {"Remind", monday - 0.25},
                                                {"Remind_Before", 30},
                                                {"Modified", monday - 3.25}});
    // The changed occurrence: index 1 is the week after the start, 9 March. It is moved from 09:00
    // to noon, since .375 + .125 = .5, and ends at 15:00. It has a note of its own, different from
    // the series' note.
    insertCalendarRow(c, {{"Title", series},
                          {"OwnerID", master},
                          {"Type", "4"},
                          {"RecurrenceIndex", 1},
                          {"B_Date", monday + 7.125},
                          {"End_Date", monday + 7.25},
                          {"Description", richNote(QStringLiteral("Verschoben – später"))},
                          {"Alarm_Tasks", QStringLiteral("…")},
                          {"Modified", monday - 1}});
    // The deleted occurrence, index 2, keeps the regular time of its week, 16 March from 09:00 to
    // 10:00, and has no note.
    insertCalendarRow(c, {{"Title", series},
                          {"OwnerID", master},
                          {"Type", "3"},
                          {"RecurrenceIndex", 2},
                          {"B_Date", monday + 14},
                          {"End_Date", monday + 14 + 1.0 / 24}});
    // The done entry runs on 3 March from 09:00 for 0.05 of a day, which is 72 minutes, to 10:12.
    insertCalendarRow(c, {{"Title", QStringLiteral("Zahnarzt – Dr. Ø")},
                          {"B_Date", monday + 1},
                          {"End_Date", monday + 1.05},
                          {"Completion", 100},
                          {"Description", richNote(QStringLiteral("Überweisung mitnehmen"))},
                          {"DismissDate", monday + 1},
                          {"Modified", monday - 2.5}});
    // Adding 1.625 to a start at .375 gives a whole number, so this entry runs from midnight on 4
    // March to midnight on 5 March.
    insertCalendarRow(c, {{"Title", QStringLiteral("без заметки")},
                          {"B_Date", monday + 1.625},
                          {"End_Date", monday + 2.625},
                          {"All_Day", "Y"}});
    // Counts the inserts above and has to change with them.
    return 5;
}

// The Calendar table's columns but those named.
inline QStringList calendarColumnsBut(qv::db::Connection& c, const QStringList& except) {
    QStringList columns;
    // In each row of table_info, column 0 is the position and column 1 the name.
    qv::db::Query info(c, QStringLiteral("PRAGMA table_info(Calendar)"));
    while (info.next())
        if (!except.contains(info.textValue(1)))
            columns << info.textValue(1);
    return columns;
}

// How many rows point at the row with that title as their series.
inline int exceptionsOf(qv::db::Connection& c, const QString& title) {
    // Series that share the title are counted together. The one from insertRichEntries gives 2,
    // its changed and its deleted row. A count always yields a row, 0 included, so -1 means that
    // the query itself failed.
    qv::db::Query q(c, QStringLiteral("SELECT count(*) FROM Calendar x JOIN Calendar m ON x.OwnerID = m.ID "
                                      "WHERE m.OwnerID = 0 AND m.Title = ?"));
    // Parameters are numbered from 1, result columns from 0.
    q.bindText(1, title);
    return q.next() ? int(q.intValue(0)) : -1;
}

} // namespace qv::test
