#include "exchange/ExportRows.h"

#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/TextFormat.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <QHash>
#include <QTextDocument>

#include <algorithm>
#include <map>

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
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text + QLatin1String("\r\n");
}

void forEachExportRow(const qv::SchedulerStorage& storage, qv::db::Connection& calendar, const QDate& first,
                      const QDate& last, const RecurrenceNames& names, const std::function<void(const ExportRow&)>& out,
                      const Progress& progress) {
    constexpr double kOneMs = 1.0 / 86400000.0;
    const double start = qv::toDateSerial(first) + kOneMs;
    const double finish = qv::toDateSerial(last) + 1.0 - kOneMs;
    const int completionField = storage.customFieldIndex(QStringLiteral("Completion"));

    // Two passes over the events, which come in the same order each time: the first notes the
    // Calendar row of each, the rows are then read once each however many occurrences they have,
    // and the second pass gives the rows out, so nothing of the export's size is held but the IDs.
    auto idOf = [](const qv::SchedulerEvent& event) {
        bool ok = false;
        const qint64 id = event.resourceId().toLongLong(&ok);
        return ok ? id : qint64(-1);
    };
    std::vector<const qv::SchedulerEvent*> sources;
    std::vector<qint64> eventIds;
    int done = 0;
    storage.visitEvents(start, finish, {}, [&](const qv::SchedulerEvent& event) {
        const bool same = !sources.empty() && sources.back() == event.source();
        eventIds.push_back(same ? eventIds.back() : idOf(event));
        sources.push_back(event.source());
        if (progress)
            progress(++done);
    });

    std::vector<qint64> ids = eventIds;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    struct RowText {
        bool found = false;
        QString repeat;
        QString description;
    };
    std::vector<RowText> texts(ids.size());
    auto take = [&](RowText& text, const qv::db::Query& q, int repeat, int note) {
        text.found = true;
        text.repeat = names.forCode(q.textValue(repeat));
        if (!q.isNull(note))
            text.description = noteToLines(q.blobValue(note));
    };
    qv::db::Query lookup(calendar, QStringLiteral("SELECT Repeat, Description FROM Calendar WHERE ID = ?"));
    auto look = [&](RowText& text, qint64 id) {
        lookup.reset();
        lookup.bindInt(1, id);
        if (lookup.next())
            take(text, lookup, 0, 1);
    };
    qint64 tableRows = 0;
    {
        qv::db::Query count(calendar, QStringLiteral("SELECT count(*) FROM Calendar"));
        if (count.next())
            tableRows = count.intValue(0);
    }
    if (qint64(ids.size()) * 4 >= tableRows) {
        // Much of the table: one pass over it, in ID order beside the wanted IDs, costs less than a
        // lookup a row.
        qv::db::Query scan(calendar, QStringLiteral("SELECT ID, Repeat, Description FROM Calendar ORDER BY ID"));
        std::size_t at = 0;
        while (at < ids.size() && scan.next()) {
            const qint64 id = scan.intValue(0);
            while (at < ids.size() && ids[at] < id)
                ++at;
            if (at < ids.size() && ids[at] == id)
                take(texts[at++], scan, 1, 2);
        }
    } else {
        for (std::size_t i = 0; i < ids.size(); ++i)
            look(texts[i], ids[i]);
    }

    ExportRow row;
    std::size_t index = 0;
    const RowText* text = nullptr;
    qint64 lastId = -2;
    // Rows met only now: the storage changed while the progress let events in.
    std::map<qint64, RowText> late;
    storage.visitEvents(start, finish, {}, [&](const qv::SchedulerEvent& event) {
        const bool known = index < sources.size() && sources[index] == event.source();
        const qint64 id = known ? eventIds[index] : idOf(event);
        ++index;
        if (id != lastId) {
            lastId = id;
            const auto at = std::lower_bound(ids.begin(), ids.end(), id);
            if (at != ids.end() && *at == id) {
                text = &texts[std::size_t(at - ids.begin())];
            } else if (id >= 0) {
                auto [it, added] = late.try_emplace(id);
                if (added)
                    look(it->second, id);
                text = &it->second;
            } else {
                text = nullptr;
            }
        }
        if (!text || !text->found)
            return;
        row.title = event.caption();
        row.begin = event.start();
        row.end = event.finish();
        row.completion = completionField >= 0 ? event.customField(completionField).toInt() : 0;
        row.repeat = text->repeat;
        row.description = text->description;
        out(row);
    });
}

std::vector<ExportRow> collectExportRows(const qv::SchedulerStorage& storage, qv::db::Connection& calendar,
                                         const QDate& first, const QDate& last, const RecurrenceNames& names,
                                         const Progress& progress) {
    std::vector<ExportRow> rows;
    forEachExportRow(
        storage, calendar, first, last, names, [&rows](const ExportRow& row) { rows.push_back(row); }, progress);
    return rows;
}

void clearScratchTable(qv::db::Connection& scratch) {
    // An empty table is left alone: even a delete of nothing writes and syncs the file.
    {
        qv::db::Query used(scratch, QStringLiteral("SELECT EXISTS (SELECT 1 FROM CalendarExp) OR EXISTS "
                                                   "(SELECT 1 FROM sqlite_sequence WHERE name = 'CalendarExp')"));
        if (used.next() && used.intValue(0) == 0)
            return;
    }
    qv::db::Transaction transaction(scratch);
    scratch.exec(QStringLiteral("DELETE FROM CalendarExp"));
    // Each export numbers its rows from 1, as a freshly compacted table would.
    scratch.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'CalendarExp'"));
    transaction.commit();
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
