#include "exchange/ExportRows.h"

#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/TextFormat.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <QHash>
#include <QTextDocument>

#include <algorithm>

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

void forEachExportEvent(const qv::SchedulerStorage& storage, qv::db::Connection& calendar, const QDate& first,
                        const QDate& last, const RecurrenceNames& names, const ExportRowFn& row,
                        const ExportEventFn& event, const Progress& progress) {
    constexpr double kOneMs = 1.0 / 86400000.0;
    const double start = qv::toDateSerial(first) + kOneMs;
    const double finish = qv::toDateSerial(last) + 1.0 - kOneMs;

    // One pass over the events notes each one's stored event, times and Calendar row; the rows are
    // then read once each however many occurrences they have, and the events are given out from the
    // notes. A copy shows its stored event's caption and fields with times of its own, so the notes
    // are all that is kept of it.
    struct Noted {
        const qv::SchedulerEvent* source;
        double start;
        double finish;
        qint64 rowId;
        int sourceId;
    };
    std::vector<Noted> noted;
    noted.reserve(std::size_t(storage.eventCount())); // most events are single entries
    int done = 0;
    storage.visitEvents(start, finish, {}, [&](const qv::SchedulerEvent& e) {
        const qv::SchedulerEvent* source = e.source();
        qint64 rowId = -1;
        if (!noted.empty() && noted.back().source == source) {
            rowId = noted.back().rowId;
        } else {
            bool ok = false;
            const qint64 id = e.resourceNumber(&ok);
            rowId = ok ? id : -1;
        }
        noted.push_back({source, e.start(), e.finish(), rowId, source->id()});
        if (progress)
            progress(++done);
    });

    std::vector<qint64> ids;
    ids.reserve(noted.size());
    for (const Noted& n : noted)
        if (n.rowId >= 0 && (ids.empty() || ids.back() != n.rowId))
            ids.push_back(n.rowId);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<char> found(ids.size(), 0);
    auto take = [&](std::size_t slot, const qv::db::Query& q, int repeat, int note) {
        found[slot] = 1;
        const QByteArray stream = q.isNull(note) ? QByteArray() : q.blobValue(note);
        row(slot, names.forCode(q.textValue(repeat)), stream.isEmpty() ? nullptr : &stream);
    };
    // Each stored event has its row: the storage knows the table's size without a pass over it to
    // count the rows, which would cost as much as the scan below.
    const qint64 tableRows = storage.eventCount();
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
                take(at++, scan, 1, 2);
        }
    } else {
        qv::db::Query lookup(calendar, QStringLiteral("SELECT Repeat, Description FROM Calendar WHERE ID = ?"));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            lookup.reset();
            lookup.bindInt(1, ids[i]);
            if (lookup.next())
                take(i, lookup, 0, 1);
        }
    }

    std::size_t slot = 0;
    qint64 lastId = -2;
    for (const Noted& n : noted) {
        if (n.rowId < 0)
            continue;
        // The progress lets events in: an entry deleted since it was noted is left out.
        if (storage.eventById(n.sourceId) != n.source)
            continue;
        if (n.rowId != lastId) {
            lastId = n.rowId;
            slot = std::size_t(std::lower_bound(ids.begin(), ids.end(), n.rowId) - ids.begin());
        }
        if (found[slot])
            event(*n.source, n.start, n.finish, slot);
    }
}

void forEachExportRow(const qv::SchedulerStorage& storage, qv::db::Connection& calendar, const QDate& first,
                      const QDate& last, const RecurrenceNames& names, const std::function<void(const ExportRow&)>& out,
                      const Progress& progress) {
    const int completionField = storage.customFieldIndex(QStringLiteral("Completion"));
    struct RowText {
        QString repeat;
        QString description;
    };
    std::vector<RowText> texts;
    ExportRow row;
    forEachExportEvent(
        storage, calendar, first, last, names,
        [&](std::size_t slot, const QString& repeat, const QByteArray* note) {
            if (texts.size() <= slot)
                texts.resize(slot + 1);
            texts[slot] = {repeat, note ? noteToLines(*note) : QString()};
        },
        [&](const qv::SchedulerEvent& source, double start, double finish, std::size_t slot) {
            const RowText& text = texts[slot];
            row.title = source.caption();
            row.begin = start;
            row.end = finish;
            row.completion = completionField >= 0 ? source.customField(completionField).toInt() : 0;
            row.repeat = text.repeat;
            row.description = text.description;
            out(row);
        },
        progress);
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
