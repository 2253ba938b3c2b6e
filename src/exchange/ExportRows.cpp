#include "exchange/ExportRows.h"

#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/TextFormat.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <QHash>
#include <QTextDocument>

namespace qv::exchange {

QString RecurrenceNames::forCode(const QString& code) const {
    switch (code.isEmpty() ? u'0' : code.front().unicode()) {
    case u'1':
        return daily;
    case u'2':
        return weekly;
    case u'3':
        return monthly;
    case u'4':
        return annually;
    default:
        return oneTime;
    }
}

QString QuoteCsvValue(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return out;
}

QString noteToLines(const QByteArray& stream) {
    if (stream.isEmpty())
        return {};
    // Most notes are plain paragraphs; a document is built only for the others.
    QString text;
    if (!qv::rt::plainTextOfParagraphs(stream, text)) {
        QTextDocument doc;
        if (!qv::rt::readNoteStream(&doc, stream))
            return {};
        text = qv::rt::plainText(&doc);
    }
    QString out;
    out.reserve(text.size() + 16);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        out += line;
        out += QLatin1String("\r\n");
    }
    return out;
}

std::vector<ExportRow> collectExportRows(const qv::SchedulerStorage& storage, qv::db::Connection& calendar,
                                         const QDate& first, const QDate& last, const RecurrenceNames& names,
                                         const Progress& progress) {
    constexpr double kOneMs = 1.0 / 86400000.0;
    const double start = qv::toDateSerial(first) + kOneMs;
    const double finish = qv::toDateSerial(last) + 1.0 - kOneMs;
    const int completionField = storage.customFieldIndex(QStringLiteral("Completion"));

    // What each Calendar row gives its rows: read and converted once, however many occurrences.
    struct RowText {
        bool found = false;
        QString repeat;
        QString description;
    };
    QHash<QString, RowText> byId;
    qv::db::Query lookup(calendar, QStringLiteral("SELECT Repeat, Description FROM Calendar WHERE ID = ?"));

    std::vector<ExportRow> rows;
    rows.reserve(4096);
    int done = 0;
    storage.visitEvents(start, finish, {}, [&](const qv::SchedulerEvent& event) {
        const QString id = event.resourceId();
        auto it = byId.find(id);
        if (it == byId.end()) {
            RowText text;
            bool ok = false;
            const qint64 key = id.toLongLong(&ok);
            if (ok) {
                lookup.reset();
                lookup.bindInt(1, key);
                if (lookup.next()) {
                    text.found = true;
                    text.repeat = names.forCode(lookup.textValue(0));
                    if (!lookup.isNull(1))
                        text.description = noteToLines(lookup.blobValue(1));
                }
            }
            it = byId.insert(id, text);
        }
        if (it->found) {
            ExportRow row;
            row.title = event.caption();
            row.begin = event.start();
            row.end = event.finish();
            row.completion = completionField >= 0 ? event.customField(completionField).toInt() : 0;
            row.repeat = it->repeat;
            row.description = it->description;
            rows.push_back(std::move(row));
        }
        if (progress)
            progress(++done);
    });
    return rows;
}

void clearScratchTable(qv::db::Connection& scratch) {
    scratch.exec(QStringLiteral("DELETE FROM CalendarExp"));
    // Each export numbers its rows from 1, as a freshly compacted table would.
    scratch.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'CalendarExp'"));
}

void fillScratchTable(qv::db::Connection& scratch, const std::vector<ExportRow>& rows) {
    qv::db::Transaction transaction(scratch);
    qv::db::Query insert(scratch, QStringLiteral("INSERT INTO CalendarExp (Title, BeginDate, EndDate, Completion, "
                                                 "Repeat, Description) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const ExportRow& row : rows) {
        insert.reset();
        insert.bindText(1, row.title);
        row.begin ? insert.bindDouble(2, *row.begin) : insert.bindNull(2);
        row.end ? insert.bindDouble(3, *row.end) : insert.bindNull(3);
        insert.bindInt(4, row.completion);
        insert.bindText(5, row.repeat);
        row.description.isEmpty() ? insert.bindNull(6) : insert.bindText(6, row.description);
        insert.exec();
    }
    transaction.commit();
}

} // namespace qv::exchange
