#include "print/RecordsReport.h"

#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridPainting.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteOutput.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/scheduler/SchedulerEvent.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QScopeGuard>
#include <QLocale>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTextTable>

#include <cmath>
#include <optional>

namespace qv::print {

namespace {

const QString kReportTitle = QStringLiteral("Report Title");
const QString kFieldName = QStringLiteral("Field Name");
const QString kFieldValue = QStringLiteral("Field Value");

// A placeholder found in the report: where it is and what it says.
struct Placeholder {
    int position = 0;
    int length = 0;
    QString tag;
    QString text;
    QTextCharFormat format;
};

bool isPlaceholderTag(const QString& tag) {
    return tag == kReportTitle || tag == kFieldName || tag == kFieldValue;
}

// The placeholders of [from, to) in document order, tables at any depth included.
QList<Placeholder> placeholdersIn(QTextDocument* doc, int from, int to) {
    QList<Placeholder> found;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || f.position() < from || f.position() >= to)
                continue;
            const QTextCharFormat fmt = f.charFormat();
            const QString tag = qv::rt::tag(fmt);
            if (!isPlaceholderTag(tag) || f.text().isEmpty() || qv::rt::isPicture(fmt))
                continue;
            found.append({f.position(), f.length(), tag, f.text(), fmt});
        }
    }
    return found;
}

QByteArray pngOf(const QPixmap& pixmap) {
    // The same few marks go into every row: each picture is encoded once.
    struct Encoded {
        QImage image;
        QByteArray png;
    };
    static QList<Encoded> encoded;
    const QImage image = pixmap.toImage();
    for (const Encoded& e : std::as_const(encoded))
        if (e.image == image)
            return e.png;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    encoded.append({image, bytes});
    return bytes;
}

QString columnOfGrid(int column) {
    switch (column) {
    case TEntriesModel::Icon:
        return QStringLiteral("Recurrence");
    case TEntriesModel::Title:
        return QStringLiteral("Title");
    case TEntriesModel::Begin:
        return QStringLiteral("B_Date");
    case TEntriesModel::End:
        return QStringLiteral("End_Date");
    case TEntriesModel::Completion:
        return QStringLiteral("Completion");
    default:
        return {};
    }
}

// The local date and time of stored moments. A local QDateTime asks the C library for the time zone
// each time; on a day whose offset does not change, the stored date and time are the local ones, so
// the zone is asked twice a day instead of twice a row.
class LocalMoments {
public:
    std::pair<QDate, QTime> at(double serial) {
        const qv::DateSerialParts parts = qv::splitDateSerial(serial);
        if (!steady(parts.julianDay)) {
            const QDateTime t = qv::fromDateSerial(serial);
            return {t.date(), t.time()};
        }
        return {QDate::fromJulianDay(parts.julianDay), QTime::fromMSecsSinceStartOfDay(parts.msecs)};
    }

    // A day's midnight as a local QDateTime gives it (later when the clocks skip it); each day is asked
    // for by the day's entries, by its check and by the day before's check.
    QDateTime midnight(const QDate& day) {
        auto known = m_midnights.constFind(day.toJulianDay());
        if (known == m_midnights.cend())
            known = m_midnights.insert(day.toJulianDay(), QDateTime(day, QTime(0, 0)));
        return *known;
    }

private:
    bool steady(qint64 julianDay) {
        const auto known = m_steady.constFind(julianDay);
        if (known != m_steady.cend())
            return *known;
        const QDate day = QDate::fromJulianDay(julianDay);
        const QDateTime start = midnight(day), end = midnight(day.addDays(1));
        const bool steady = start.date() == day && start.time() == QTime(0, 0) && end.time() == QTime(0, 0) &&
                            start.offsetFromUtc() == end.offsetFromUtc() && start.secsTo(end) == 86400;
        m_steady.insert(julianDay, steady);
        return steady;
    }

    QHash<qint64, QDateTime> m_midnights;
    QHash<qint64, bool> m_steady;
};

// What the rows of one build share: the local times of their days and the marks, encoded once.
struct RowsShared {
    LocalMoments moments;
    QHash<int, QByteArray> marks; // CommonImage index -> PNG
};

// Fills the placeholders of one copied part. row is null in the header and the footer, whose
// "Field Value" placeholders therefore stay as they are.
class Substitution {
public:
    Substitution(QTextDocument* doc, const ReportCaptions& captions, const ReportRow* row, RowsShared* shared = nullptr)
        : m_doc(doc), m_captions(captions), m_row(row), m_shared(shared) {}

    // inBody: which tags count outside tables (the header and footer take no field values there).
    void run(int from, int to, bool valuesInBody) { run(placeholdersIn(m_doc, from, to), 0, valuesInBody); }

    // The placeholders found, moved on by shift.
    void run(const QList<Placeholder>& found, int shift, bool valuesInBody) {
        // From the end, so that what a substitution inserts moves nothing still to be done.
        for (auto it = found.crbegin(); it != found.crend(); ++it) {
            Placeholder p = *it;
            p.position += shift;
            if (p.tag == kFieldValue && !valuesInBody && !inTable(p.position))
                continue;
            substitute(p);
        }
    }

private:
    bool inTable(int position) const {
        QTextCursor c(m_doc);
        c.setPosition(position);
        return c.currentTable() != nullptr;
    }

    QString captionOf(const QString& field) const {
        const std::pair<const char*, const QString*> table[] = {
            {"Title", &m_captions.title},           {"Start Date", &m_captions.startDate},
            {"Start Time", &m_captions.startTime},  {"End Date", &m_captions.endDate},
            {"End Time", &m_captions.endTime},      {"Recurrence", &m_captions.recurrence},
            {"Completion", &m_captions.completion}, {"Description", &m_captions.description},
        };
        for (const auto& [name, caption] : table)
            if (field == QLatin1String(name))
                return *caption;
        return field;
    }

    void replaceText(const Placeholder& p, const QString& text) {
        QTextCharFormat fmt = p.format;
        qv::rt::setTag(fmt, QStringLiteral("0"));
        fmt.clearBackground();
        QTextCursor c = select(p);
        if (text.isEmpty())
            c.removeSelectedText();
        else
            c.insertText(text, fmt);
    }

    QTextCursor select(const Placeholder& p) const {
        QTextCursor c(m_doc);
        c.setPosition(p.position);
        c.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        return c;
    }

    void substitute(const Placeholder& p) {
        if (p.tag == kReportTitle) {
            replaceText(p, m_captions.reportTitle);
            return;
        }
        if (p.tag == kFieldName) {
            replaceText(p, captionOf(p.text));
            return;
        }
        if (!m_row)
            return;
        const ReportRow& r = *m_row;
        const QLocale locale;
        // Each of the row's two moments is turned into a local time once.
        using Moment = std::pair<QDate, QTime>;
        const auto moment = [this](std::optional<Moment>& cached, double serial) -> const Moment& {
            if (!cached) {
                if (m_shared) {
                    cached = m_shared->moments.at(serial);
                } else {
                    const QDateTime t = qv::fromDateSerial(serial);
                    cached = Moment(t.date(), t.time());
                }
            }
            return *cached;
        };
        const auto date = [&](bool has, double serial, std::optional<Moment>& cached) {
            return has ? locale.toString(moment(cached, serial).first, QLocale::ShortFormat) : QString();
        };
        const auto time = [&](bool has, double serial, std::optional<Moment>& cached) {
            return has ? locale.toString(moment(cached, serial).second, QLocale::ShortFormat) : QString();
        };
        if (p.text == QLatin1String("Title"))
            replaceText(p, r.title);
        else if (p.text == QLatin1String("Start Date"))
            replaceText(p, date(r.hasStart, r.start, m_start));
        else if (p.text == QLatin1String("Start Time"))
            replaceText(p, time(r.hasStart, r.start, m_start));
        else if (p.text == QLatin1String("End Date"))
            replaceText(p, date(r.hasEnd, r.end, m_end));
        else if (p.text == QLatin1String("End Time"))
            replaceText(p, time(r.hasEnd, r.end, m_end));
        else if (p.text == QLatin1String("Completion"))
            r.completion == 100 ? picture(p, 9) : replaceText(p, {});
        else if (p.text == QLatin1String("Recurrence"))
            r.recurrence ? picture(p, 16) : replaceText(p, {});
        else if (p.text == QLatin1String("Description"))
            description(p);
        // Any other field name: left as it is, tag and all.
    }

    void picture(const Placeholder& p, int image) {
        QTextCursor c = select(p);
        c.removeSelectedText();
        QByteArray png;
        if (!m_shared) {
            png = pngOf(CommonImage(image));
        } else {
            auto known = m_shared->marks.constFind(image);
            if (known == m_shared->marks.cend())
                known = m_shared->marks.insert(image, pngOf(CommonImage(image)));
            png = *known;
        }
        qv::rt::insertPicture(c, png, {}, qv::rt::PictureAlign::Baseline, {});
    }

    void description(const Placeholder& p) {
        QTextDocument note;
        QString error;
        if (m_row->description.isEmpty() || !qv::rt::readNoteStream(&note, m_row->description, &error)) {
            if (!error.isEmpty())
                qWarning("qv.print: a note of the report cannot be read: %s", qPrintable(error));
            replaceText(p, {});
            return;
        }
        QTextCursor c = select(p);
        c.removeSelectedText();
        qv::rt::insertDocument(c, &note);
    }

    QTextDocument* m_doc;
    const ReportCaptions& m_captions;
    const ReportRow* m_row;
    RowsShared* m_shared;
    std::optional<std::pair<QDate, QTime>> m_start, m_end;
};

// The characters that open and close a frame (a table or each of its cells) in a document's text.
constexpr char16_t kFrameStart = 0xFDD0, kFrameEnd = 0xFDD1;

// The table whose frame character sits at position: the character opens or closes the table (kind),
// and its format names the table. Read from the characters, not from the document's frame tree: the
// tree is brought up to date only when an edit block ends, and the report is built inside one.
QTextTable* tableOfFrameCharacter(QTextDocument* doc, int position, QChar kind) {
    if (position < 0 || position >= doc->characterCount() - 1 || doc->characterAt(position) != kind)
        return nullptr;
    // A block starts right after a frame character; its character format is that character's.
    const QTextBlock after = doc->findBlock(position + 1);
    if (!after.isValid() || after.position() != position + 1)
        return nullptr;
    return qobject_cast<QTextTable*>(doc->objectForFormat(after.charFormat()));
}

// The table that ends right before a root-level block starting at position. A table of one empty cell
// does not count: the position two back is its opening character, outside the table.
QTextTable* tableEndingBefore(QTextDocument* doc, int position) {
    QTextTable* t = tableOfFrameCharacter(doc, position - 1, QChar(kFrameEnd));
    return t && t->firstPosition() <= position - 2 ? t : nullptr;
}

// Whether the report's last paragraph is empty and comes right after a table.
bool endsInParagraphAfterTable(QTextDocument* report) {
    const QTextBlock last = report->lastBlock();
    return last.length() == 1 && tableOfFrameCharacter(report, last.position() - 1, QChar(kFrameEnd));
}

// Appends part at the end of report as a paragraph of its own; returns where it starts. copy, when
// given, is part already taken as a fragment (the Details part goes in once per row).
int appendPart(QTextDocument* report, const QTextDocument* part, const QTextDocumentFragment* copy = nullptr) {
    QTextCursor c(report);
    c.movePosition(QTextCursor::End);
    // A fresh paragraph unless the report ends in an empty one after a table (or is empty).
    if ((!c.block().text().isEmpty() || c.block().position() > 0) && !endsInParagraphAfterTable(report))
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    const int start = c.position();
    if (const qv::rt::PictureStore* from = qv::rt::PictureStore::find(part)) {
        qv::rt::PictureStore* to = qv::rt::PictureStore::of(report);
        for (const QString& id : from->ids()) {
            const qv::rt::Picture* p = from->get(id);
            // The same marks come in with every day: decoding them again would change nothing.
            const qv::rt::Picture* there = to->get(id);
            if (!there || there->data != p->data || there->format != p->format)
                to->put(id, p->data, p->format);
        }
    }
    c.insertFragment(copy ? *copy : QTextDocumentFragment(part));
    return start;
}

// Joins a part appended at start that begins with a table to a table that ends right before it, when
// they match.
void mergeWithPreviousTable(QTextDocument* report, int start) {
    if (start <= 1)
        return;
    QTextTable* next = tableOfFrameCharacter(report, start, QChar(kFrameStart));
    if (!next)
        return;
    QTextTable* prev = tableEndingBefore(report, start);
    if (!prev || prev == next)
        return;
    qv::rt::joinTables(prev, next);
}

} // namespace

QList<TemplateItem> templateList(qv::db::Connection& templates) {
    QList<TemplateItem> items;
    qv::db::Query q(templates,
                    QStringLiteral("Select [ID], [TemplateName] from [PrintTemplates] where [OwnerID] = 0 "));
    while (q.next())
        items.append({int(q.intValue(0)), q.textValue(1)});
    return items;
}

bool readTemplate(qv::db::Connection& templates, int id, ReportParts* parts) {
    qv::db::Query q(templates,
                    QStringLiteral("Select [Header], [Details], [Footer] from [PrintTemplates] where [ID] = ?"));
    q.bindInt(1, id);
    if (!q.next())
        return false;
    parts->header = q.blobValue(0);
    parts->details = q.blobValue(1);
    parts->footer = q.blobValue(2);
    return true;
}

QString reportStatement(const QList<ReportSort>& sort) {
    QStringList terms;
    for (const ReportSort& s : sort) {
        const QString column = columnOfGrid(s.column);
        if (!column.isEmpty())
            terms << QLatin1Char('[') + column + QLatin1Char(']') +
                         (s.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    QString sql = QStringLiteral("Select * from [CalendarPrint]");
    if (!terms.isEmpty())
        sql += QStringLiteral(" order by ") + terms.join(QStringLiteral(", "));
    return sql;
}

// The scratch table's statements, prepared once for a whole build instead of once a day.
struct RecordsReportBuilder::Statements {
    Statements(qv::db::Connection& templates, qv::db::Connection& calendar, const QString& select)
        : count(templates, QStringLiteral("Select count(*) from [CalendarPrint]")),
          locate(calendar, QStringLiteral("Select [Category], [Description] from [Calendar] where [ID] = ?")),
          append(templates,
                 QStringLiteral("Insert into [CalendarPrint] ([Title], [B_Date], [End_Date], [Remind_Check], "
                                "[Recurrence], [Priority], [Completion], [Category], [Description], "
                                "[HasAttachment]) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          select(templates, select) {}
    qv::db::Query count, locate, append, select;
};

RecordsReportBuilder::RecordsReportBuilder(qv::db::Connection& templates, qv::db::Connection& calendar)
    : m_templates(templates), m_calendar(calendar) {}

void RecordsReportBuilder::ClearCalendarPrint() {
    std::optional<qv::db::Query> own;
    qv::db::Query& count = m_statements
                               ? m_statements->count
                               : own.emplace(m_templates, QStringLiteral("Select count(*) from [CalendarPrint]"));
    count.reset();
    const bool any = count.next() && count.intValue(0) > 0;
    count.reset();
    if (any)
        m_templates.exec(QStringLiteral("Delete from [CalendarPrint]"));
}

std::vector<ReportRow> RecordsReportBuilder::FillCalendarPrint(const QDate& first, const QDate& last) {
    // An invalid time stands for midnight.
    return fillCalendarPrint(qv::toDateSerial(QDateTime(first, QTime())), qv::toDateSerial(QDateTime(last, QTime())));
}

std::vector<ReportRow> RecordsReportBuilder::fillCalendarPrint(double first, double last) {
    ClearCalendarPrint();
    qv::SchedulerEventList events;
    entries::listEvents(events, first, last);
    {
        // Inside the build's own transaction no other is needed.
        std::optional<qv::db::Transaction> transaction;
        if (!m_templates.inTransaction())
            transaction.emplace(m_templates);
        std::optional<Statements> own;
        Statements& st = m_statements ? *m_statements : own.emplace(m_templates, m_calendar, reportStatement(sort));
        qv::db::Query& locate = st.locate;
        qv::db::Query& append = st.append;
        for (int i = 0; i < events.count(); ++i) {
            const qv::SchedulerEvent& e = *events.at(i);
            bool numeric = false;
            const qint64 id = e.resourceId().toLongLong(&numeric);
            if (!numeric)
                continue;
            locate.reset();
            locate.bindInt(1, id);
            if (!locate.next())
                continue;
            append.reset();
            append.bindText(1, e.caption());
            append.bindDouble(2, e.start());
            append.bindDouble(3, e.finish());
            append.bindText(4, e.reminder() ? QStringLiteral("Y") : QStringLiteral("N"));
            append.bindText(5, e.isRecurring() ? QStringLiteral("Y") : QStringLiteral("N"));
            append.bindInt(6, e.customField(QStringLiteral("Priority")).toInt());
            append.bindInt(7, e.customField(QStringLiteral("Completion")).toInt());
            append.bind(8, locate.value(0));
            append.bind(9, locate.value(1));
            append.bindText(10, e.customField(QStringLiteral("HasAttachment")).toString());
            append.exec();
        }
        locate.reset();
        append.reset();
        if (transaction)
            transaction->commit();
    }
    std::vector<ReportRow> rows;
    std::optional<qv::db::Query> own;
    qv::db::Query& q = m_statements ? m_statements->select : own.emplace(m_templates, reportStatement(sort));
    q.reset();
    const auto finished = qScopeGuard([&] { q.reset(); });
    const int title = q.columnIndex(QStringLiteral("Title")), start = q.columnIndex(QStringLiteral("B_Date")),
              end = q.columnIndex(QStringLiteral("End_Date")), rec = q.columnIndex(QStringLiteral("Recurrence")),
              done = q.columnIndex(QStringLiteral("Completion")), note = q.columnIndex(QStringLiteral("Description"));
    while (q.next()) {
        ReportRow r;
        r.title = q.textValue(title);
        r.hasStart = !q.isNull(start);
        r.start = q.doubleValue(start);
        r.hasEnd = !q.isNull(end);
        r.end = q.doubleValue(end);
        r.recurrence = q.textValue(rec) == QLatin1String("Y");
        r.completion = int(q.intValue(done));
        r.description = q.isNull(note) ? QByteArray() : q.blobValue(note);
        rows.push_back(std::move(r));
    }
    return rows;
}

void RecordsReportBuilder::build(const ReportParts& parts, const QDate& from, const QDate& to, QTextDocument* report) {
    const auto load = [](QTextDocument* doc, const QByteArray& stream) {
        QString error;
        if (!stream.isEmpty() && !qv::rt::readNoteStream(doc, stream, &error))
            qWarning("qv.print: a part of the report template cannot be read: %s", qPrintable(error));
    };
    QTextDocument header;
    // Nobody undoes the build step by step: no history while it runs.
    const bool undo = report->isUndoRedoEnabled();
    report->setUndoRedoEnabled(false);
    const auto restoreUndo = qScopeGuard([&] { report->setUndoRedoEnabled(undo); });
    // The header starts the report.
    report->clear();
    load(&header, parts.header);
    qv::rt::copyDocument(report, &header);
    Substitution(report, captions, nullptr).run(0, report->characterCount(), false);

    QTextDocument details;
    load(&details, parts.details);
    const bool detailsHaveContent = qv::rt::hasContent(&details);
    const QTextDocumentFragment detailsCopy(&details);
    RowsShared shared;
    // Each row's Details goes into an empty last paragraph: its placeholders lie where they lay in the
    // first row, moved on by the row's start.
    std::optional<std::pair<int, QList<Placeholder>>> firstRow;
    const auto expandRows = [&](QTextDocument* target, const std::vector<ReportRow>& rows, bool perRow) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (detailsHaveContent) {
                const int start = appendPart(target, &details, &detailsCopy);
                if (!firstRow)
                    firstRow.emplace(start, placeholdersIn(target, start, target->characterCount() - 1));
                Substitution(target, captions, &rows[i], &shared).run(firstRow->second, start - firstRow->first, true);
                mergeWithPreviousTable(target, start);
            }
            if (perRow && progress)
                progress(int(i) + 1);
        }
    };
    {
        // All rows go in within one edit block: at the end of each edit Qt rebuilds the document's frame
        // tree from its whole text, and every heading and every table of a row would pay for that.
        QTextCursor edit(report);
        edit.beginEditBlock();
        const auto endEdit = qScopeGuard([&] { edit.endEditBlock(); });
        try {
            // Rows left by an earlier run go first (normally there are none, and nothing is written).
            ClearCalendarPrint();
            // One transaction for the whole build, rolled back at its end: the scratch rows serve the
            // build only and never go to the disk.
            std::optional<qv::db::Transaction> transaction;
            if (!m_templates.inTransaction())
                transaction.emplace(m_templates);
            Statements statements(m_templates, m_calendar, reportStatement(sort));
            m_statements = &statements;
            const auto unprepared = qScopeGuard([this] { m_statements = nullptr; });
            if (groupByDate) {
                const int days = int(from.daysTo(to)) + 1;
                if (progressRange)
                    progressRange(days);
                int advanced = 0;
                for (QDate day = from; day <= to; day = day.addDays(1)) {
                    const double midnight = qv::toDateSerial(shared.moments.midnight(day));
                    const std::vector<ReportRow> rows = fillCalendarPrint(midnight, midnight);
                    if (rows.empty())
                        continue;
                    QTextDocument heading;
                    QTextCursor c(&heading);
                    qv::rt::TableStyle style;
                    style.color = qv::rgbColor(0xF4, 0xF4, 0xF4);
                    style.borderColor = style.color;
                    style.borderWidth = 1;
                    style.cellBorderColor = style.color;
                    style.cellBorderWidth = 0;
                    style.cellPadding = 2;
                    QTextTable* table = qv::rt::insertTable(c, 1, 1, style);
                    QTextCharFormat subheading;
                    subheading.setFontFamilies({QStringLiteral("Arial")});
                    subheading.setFontPointSize(10);
                    subheading.setFontWeight(QFont::Bold);
                    qv::rt::setTextColor(subheading, qv::rgbColor(0, 0, 0x80));
                    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
                    cell.insertText(QLocale().toString(day, QLocale::LongFormat), subheading);
                    // The day goes straight into the report. Its rows join the heading first and only then
                    // the heading joins a table before it: a join colours cells by the two tables'
                    // colours, so the order shows.
                    const int start = appendPart(report, &heading);
                    expandRows(report, rows, false);
                    mergeWithPreviousTable(report, start);
                    if (progress)
                        progress(++advanced);
                }
                if (progress)
                    progress(days);
            } else {
                const std::vector<ReportRow> rows = FillCalendarPrint(from, to);
                if (progressRange)
                    progressRange(int(rows.size()));
                expandRows(report, rows, true);
            }
            if (transaction)
                transaction->rollback();
            else
                ClearCalendarPrint();
        } catch (...) {
            // The scratch table holds rows only while a report is built (the transaction is rolled back
            // by now; rows left by an earlier run go too).
            try {
                ClearCalendarPrint();
            } catch (...) {
            }
            throw;
        }
    }

    // A document of its own: a template without a footer must not end in a second header.
    QTextDocument footer;
    load(&footer, parts.footer);
    if (qv::rt::hasContent(&footer)) {
        const int start = appendPart(report, &footer);
        Substitution(report, captions, nullptr).run(start, report->characterCount() - 1, false);
        mergeWithPreviousTable(report, start);
    }
    report->setModified(false);
}

} // namespace qv::print
