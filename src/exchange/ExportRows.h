#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qv {
class SchedulerEvent;
class SchedulerStorage;
} // namespace qv
namespace qv::db {
class Connection;
}

namespace qv::exchange {

// What a Repeat code names, by the code's first character: 1 daily, 2 weekly, 3 monthly,
// 4 annually, else one time.
enum class Recurrence : quint8 { OneTime, Daily, Weekly, Monthly, Annually };
Recurrence recurrenceOfCode(QStringView code);
// The same from the code's UTF-8 bytes, as the Calendar table gives them.
Recurrence recurrenceOfCode(QByteArrayView code);

// The names written for a Repeat code; the export dialog localizes them.
struct RecurrenceNames {
    QString oneTime = QStringLiteral("One time");
    QString daily = QStringLiteral("Daily");
    QString weekly = QStringLiteral("Weekly");
    QString monthly = QStringLiteral("Monthly");
    QString annually = QStringLiteral("Annually");
    const QString& name(Recurrence kind) const;
    const QString& forCode(const QString& code) const { return name(recurrenceOfCode(code)); }
};

// One row of a text export: an entry, or one occurrence of a series, with the series' note.
struct ExportRow {
    QString title;
    std::optional<double> begin; // date serials
    std::optional<double> end;
    int completion = 0;
    QString repeat;
    // Plain text of the note, each line ended by CR LF; empty without a note.
    QString description;
};

// Called after each step with the steps done; returning false is never asked of it.
using Progress = std::function<void(int done)>;

// Every entry and occurrence of the days first..last (from first + 1 ms to the end of last), in
// the storage's order, with its Calendar row's Repeat and note, given to out one by one. Events
// whose row is gone are left out. progress is called once per event, before the first row is out.
void forEachExportRow(const qv::SchedulerStorage& storage, qv::db::Connection& calendar, const QDate& first,
                      const QDate& last, const RecurrenceNames& names, const std::function<void(const ExportRow&)>& out,
                      const Progress& progress = {});
// The same events as forEachExportRow, for a writer that prepares what it needs of a Calendar row
// once however many occurrences the row has: row(slot, repeat, note stream, empty without a note)
// comes once for each row, in slot order, before the first event of it; the note's bytes last only
// for the call. event(source, start, finish, slot) then comes for each event whose row exists, with
// the stored event whose caption and fields it shows and its own times. Slots number the rows from 0.
using ExportRowFn = std::function<void(std::size_t slot, Recurrence repeat, QByteArrayView note)>;
using ExportEventFn =
    std::function<void(const qv::SchedulerEvent& source, double start, double finish, std::size_t slot)>;
void forEachExportEvent(const qv::SchedulerStorage& storage, qv::db::Connection& calendar, const QDate& first,
                        const QDate& last, const ExportRowFn& row, const ExportEventFn& event,
                        const Progress& progress = {});
// The same rows in a list.
std::vector<ExportRow> collectExportRows(const qv::SchedulerStorage& storage, qv::db::Connection& calendar,
                                         const QDate& first, const QDate& last, const RecurrenceNames& names,
                                         const Progress& progress = {});

// The note stream of a Description column as plain text, one paragraph a line, each ended by CR LF.
QString noteToLines(const QByteArray& stream);
// The same text with the paragraphs joined by LF and nothing after the last; false, with text left
// alone, for a stream that cannot be read.
bool notePlainText(const QByteArray& stream, QString& text);

// The scratch table CalendarExp: emptied, filled in one transaction, read back in key order.
void clearScratchTable(qv::db::Connection& scratch);
void fillScratchTable(qv::db::Connection& scratch, const std::vector<ExportRow>& rows);

// Every double quote doubled: the text as it stands inside a quoted CSV field.
QString QuoteCsvValue(const QString& text);

} // namespace qv::exchange
