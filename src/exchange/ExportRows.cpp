#include "exchange/ExportRows.h"

#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/TextFormat.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <QHash>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace qv::exchange {

namespace {

Recurrence recurrenceOfFirst(char16_t c) {
    return c >= u'1' && c <= u'4' ? Recurrence(c - u'0') : Recurrence::OneTime;
}

} // namespace

Recurrence recurrenceOfCode(QStringView code) {
    return code.isEmpty() ? Recurrence::OneTime : recurrenceOfFirst(code.front().unicode());
}

Recurrence recurrenceOfCode(QByteArrayView code) {
    // Any byte of a longer UTF-8 sequence is above the digits, as its character is.
    return code.isEmpty() ? Recurrence::OneTime : recurrenceOfFirst(char16_t(quint8(code.front())));
}

const QString& RecurrenceNames::name(Recurrence kind) const {
    switch (kind) {
    case Recurrence::Daily:
        return daily;
    case Recurrence::Weekly:
        return weekly;
    case Recurrence::Monthly:
        return monthly;
    case Recurrence::Annually:
        return annually;
    case Recurrence::OneTime:
        break;
    }
    return oneTime;
}

QString QuoteCsvValue(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return out;
}

bool notePlainText(const QByteArray& stream, QString& text) {
    if (stream.isEmpty())
        return false;
    // Most notes are plain paragraphs; a document is built only for the others.
    if (qv::rt::plainTextOfParagraphs(stream, text))
        return true;
    QTextDocument doc;
    // The stream may be borrowed bytes: the document gets a copy of its own to keep parts of.
    if (!qv::rt::readNoteStream(&doc, QByteArray(stream.constData(), stream.size())))
        return false;
    text = qv::rt::plainText(&doc);
    return true;
}

QString noteToLines(const QByteArray& stream) {
    QString text;
    if (!notePlainText(stream, text))
        return {};
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text + QLatin1String("\r\n");
}

void forEachExportEvent(const qv::SchedulerStorage& storage, qv::db::Connection& calendar, const QDate& first,
                        const QDate& last, const ExportRowFn& row, const ExportEventFn& event,
                        const Progress& progress) {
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
    qint64 lowest = std::numeric_limits<qint64>::max(), highest = -1;
    storage.visitEvents(start, finish, {}, [&](const qv::SchedulerEvent& e) {
        const qv::SchedulerEvent* source = e.source();
        qint64 rowId = -1;
        if (!noted.empty() && noted.back().source == source) {
            rowId = noted.back().rowId;
        } else {
            bool ok = false;
            const qint64 id = e.resourceNumber(&ok);
            rowId = ok && id >= 0 ? id : -1;
            if (rowId >= 0) {
                lowest = std::min(lowest, rowId);
                highest = std::max(highest, rowId);
            }
        }
        noted.push_back({source, e.start(), e.finish(), rowId, source->id()});
        if (progress)
            progress(++done);
    });

    // The wanted row IDs in order, and each one's slot. Row IDs are mostly dense: a table by ID
    // then gives the slots, where a sort and a search an event would cost more.
    std::vector<qint64> ids;
    std::vector<int> slotOfId;
    if (highest >= 0 && highest - lowest < 8 * qint64(noted.size()) + 64) {
        slotOfId.assign(std::size_t(highest - lowest + 1), -1);
        for (const Noted& n : noted)
            if (n.rowId >= 0)
                slotOfId[std::size_t(n.rowId - lowest)] = 0;
        for (std::size_t i = 0; i < slotOfId.size(); ++i)
            if (slotOfId[i] == 0) {
                slotOfId[i] = int(ids.size());
                ids.push_back(lowest + qint64(i));
            }
    } else {
        ids.reserve(noted.size());
        for (const Noted& n : noted)
            if (n.rowId >= 0 && (ids.empty() || ids.back() != n.rowId))
                ids.push_back(n.rowId);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    auto slotOf = [&](qint64 rowId) {
        if (!slotOfId.empty())
            return std::size_t(slotOfId[std::size_t(rowId - lowest)]);
        return std::size_t(std::lower_bound(ids.begin(), ids.end(), rowId) - ids.begin());
    };

    std::vector<char> found(ids.size(), 0);
    QByteArray noteCopy;
    auto take = [&](std::size_t slot, const qv::db::Query& q, int repeat, int note) {
        found[slot] = 1;
        const Recurrence kind = recurrenceOfCode(q.utf8View(repeat));
        // A note is a blob, read in place; a value of another type is read as bytes as ever.
        switch (q.type(note)) {
        case qv::db::ValueType::Null:
            row(slot, kind, {});
            break;
        case qv::db::ValueType::Blob:
            row(slot, kind, q.utf8View(note));
            break;
        default:
            noteCopy = q.blobValue(note);
            row(slot, kind, noteCopy);
        }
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
            slot = slotOf(n.rowId);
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
        storage, calendar, first, last,
        [&](std::size_t slot, Recurrence repeat, QByteArrayView note) {
            if (texts.size() <= slot)
                texts.resize(slot + 1);
            texts[slot] = {names.name(repeat), noteToLines(QByteArray::fromRawData(note.data(), note.size()))};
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
