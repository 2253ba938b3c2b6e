#include "print/RecordsReport.h"

#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridOrder.h"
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

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

namespace qv::print {

namespace {

const QString kReportTitle = QStringLiteral("Report Title");
const QString kFieldName = QStringLiteral("Field Name");
const QString kFieldValue = QStringLiteral("Field Value");

// The characters that open and close a frame (a table or each of its cells) in a document's text.
constexpr char16_t kFrameStart = 0xFDD0, kFrameEnd = 0xFDD1;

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

// What the rows of one build share: the local times of their days, the marks, encoded once, and the
// dates and times as the locale writes them (ten rows a day write the same date ten times).
struct RowsShared {
    LocalMoments moments;
    QHash<int, QByteArray> marks; // CommonImage index -> PNG
    QHash<qint64, QString> dates; // Julian day -> short date
    QHash<int, QString> times;    // msecs since midnight -> short time
};

QString captionOf(const ReportCaptions& captions, const QString& field) {
    const std::pair<const char*, const QString*> table[] = {
        {"Title", &captions.title},           {"Start Date", &captions.startDate},
        {"Start Time", &captions.startTime},  {"End Date", &captions.endDate},
        {"End Time", &captions.endTime},      {"Recurrence", &captions.recurrence},
        {"Completion", &captions.completion}, {"Description", &captions.description},
    };
    for (const auto& [name, caption] : table)
        if (field == QLatin1String(name))
            return *caption;
    return field;
}

// The fields a row fills in; any other field name stays as it is, tag and all.
bool isRowField(const QString& field) {
    for (const char* name :
         {"Title", "Start Date", "Start Time", "End Date", "End Time", "Completion", "Recurrence", "Description"})
        if (field == QLatin1String(name))
            return true;
    return false;
}

// The format filled-in text takes: the placeholder's, no longer tagged or highlighted.
QTextCharFormat filledFormat(QTextCharFormat format) {
    qv::rt::setTag(format, QStringLiteral("0"));
    format.clearBackground();
    return format;
}

QByteArray markPng(int image, RowsShared* shared) {
    if (!shared)
        return pngOf(CommonImage(image));
    auto known = shared->marks.constFind(image);
    if (known == shared->marks.cend())
        known = shared->marks.insert(image, pngOf(CommonImage(image)));
    return *known;
}

// The values of one row's fields, each worked out once.
class RowValues {
public:
    RowValues(const ReportRow& row, RowsShared* shared) : m_row(row), m_shared(shared) {}

    // Puts field's value at c (replacing what c selects): text in format, a mark or the row's note. A
    // field of no row is left alone.
    void fill(QTextCursor& c, const QString& field, const QTextCharFormat& format) {
        const ReportRow& r = m_row;
        if (field == QLatin1String("Title"))
            text(c, r.title, format);
        else if (field == QLatin1String("Start Date"))
            text(c, r.hasStart ? date(r.start, m_start) : QString(), format);
        else if (field == QLatin1String("Start Time"))
            text(c, r.hasStart ? time(r.start, m_start) : QString(), format);
        else if (field == QLatin1String("End Date"))
            text(c, r.hasEnd ? date(r.end, m_end) : QString(), format);
        else if (field == QLatin1String("End Time"))
            text(c, r.hasEnd ? time(r.end, m_end) : QString(), format);
        else if (field == QLatin1String("Completion"))
            mark(c, r.completion == 100 ? 9 : 0);
        else if (field == QLatin1String("Recurrence"))
            mark(c, r.recurrence ? 16 : 0);
        else if (field == QLatin1String("Description"))
            note(c);
    }

    // Brings the pictures field's value shows into the store of doc before the value goes in, so that a
    // row written from its start lists new pictures in the order one filled in from its end does.
    void registerPictures(QTextDocument* doc, const QString& field) {
        int image = 0;
        if (field == QLatin1String("Completion"))
            image = m_row.completion == 100 ? 9 : 0;
        else if (field == QLatin1String("Recurrence"))
            image = m_row.recurrence ? 16 : 0;
        if (image) {
            qv::rt::PictureStore::of(doc)->add(markPng(image, m_shared));
            return;
        }
        if (field != QLatin1String("Description"))
            return;
        if (const QTextDocument* n = loadedNote()) {
            if (const qv::rt::PictureStore* from = qv::rt::PictureStore::find(n)) {
                qv::rt::PictureStore* to = qv::rt::PictureStore::of(doc);
                for (const QString& id : from->ids())
                    if (!to->get(id)) {
                        const qv::rt::Picture* p = from->get(id);
                        to->put(id, p->data, p->format);
                    }
            }
        }
    }

private:
    using Moment = std::pair<QDate, QTime>;

    // Each of the row's two moments is turned into a local time once.
    const Moment& moment(std::optional<Moment>& cached, double serial) {
        if (!cached) {
            if (m_shared) {
                cached = m_shared->moments.at(serial);
            } else {
                const QDateTime t = qv::fromDateSerial(serial);
                cached = Moment(t.date(), t.time());
            }
        }
        return *cached;
    }

    QString date(double serial, std::optional<Moment>& cached) {
        const QDate d = moment(cached, serial).first;
        if (!m_shared)
            return QLocale().toString(d, QLocale::ShortFormat);
        auto known = m_shared->dates.constFind(d.toJulianDay());
        if (known == m_shared->dates.cend())
            known = m_shared->dates.insert(d.toJulianDay(), QLocale().toString(d, QLocale::ShortFormat));
        return *known;
    }

    QString time(double serial, std::optional<Moment>& cached) {
        const QTime t = moment(cached, serial).second;
        if (!m_shared)
            return QLocale().toString(t, QLocale::ShortFormat);
        const int key = t.isValid() ? t.msecsSinceStartOfDay() : -1;
        auto known = m_shared->times.constFind(key);
        if (known == m_shared->times.cend())
            known = m_shared->times.insert(key, QLocale().toString(t, QLocale::ShortFormat));
        return *known;
    }

    static void text(QTextCursor& c, const QString& text, const QTextCharFormat& format) {
        if (text.isEmpty())
            c.removeSelectedText();
        else
            c.insertText(text, format);
    }

    void mark(QTextCursor& c, int image) {
        c.removeSelectedText();
        if (image)
            qv::rt::insertPicture(c, markPng(image, m_shared), {}, qv::rt::PictureAlign::Baseline, {});
    }

    // The row's note, read once; null when it has none or it cannot be read.
    const QTextDocument* loadedNote() {
        if (m_noteRead)
            return m_note.get();
        m_noteRead = true;
        if (m_row.description.isEmpty())
            return nullptr;
        auto note = std::make_unique<QTextDocument>();
        QString error;
        if (!qv::rt::readNoteStream(note.get(), m_row.description, &error)) {
            if (!error.isEmpty())
                qWarning("qv.print: a note of the report cannot be read: %s", qPrintable(error));
            return nullptr;
        }
        m_note = std::move(note);
        return m_note.get();
    }

    void note(QTextCursor& c) {
        c.removeSelectedText();
        if (const QTextDocument* n = loadedNote())
            qv::rt::insertDocument(c, n);
    }

    const ReportRow& m_row;
    RowsShared* m_shared;
    std::optional<Moment> m_start, m_end;
    bool m_noteRead = false;
    std::unique_ptr<QTextDocument> m_note;
};

// Fills the placeholders of one copied part. row is null in the header and the footer, whose
// "Field Value" placeholders therefore stay as they are.
class Substitution {
public:
    Substitution(QTextDocument* doc, const ReportCaptions& captions, const ReportRow* row, RowsShared* shared = nullptr)
        : m_doc(doc), m_captions(captions) {
        if (row)
            m_values.emplace(*row, shared);
    }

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

    void replaceText(const Placeholder& p, const QString& text) {
        QTextCursor c = select(p);
        if (text.isEmpty())
            c.removeSelectedText();
        else
            c.insertText(text, filledFormat(p.format));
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
            replaceText(p, captionOf(m_captions, p.text));
            return;
        }
        if (!m_values)
            return;
        QTextCursor c = select(p);
        m_values->fill(c, p.text, filledFormat(p.format));
    }

    QTextDocument* m_doc;
    const ReportCaptions& m_captions;
    std::optional<RowValues> m_values;
};

// A Details part of plain paragraphs as the steps that write one row at the end of the report: the
// part's text runs with their placeholders filled in or left for the row's values, and its paragraph
// marks. Writing them does what copying the part and then filling it in does, without the copy and the
// edits that follow it. Parts with tables, lists or anything else the copy gives special care have no
// plan.
struct RowPlan {
    struct Step {
        enum Kind { Text, Value, Break } kind = Text;
        QString text;               // Text: as written; Value: the field's name
        QTextCharFormat format;     // the text's, the value's or the paragraph mark's
        QTextBlockFormat paragraph; // Break: the next paragraph's
    };
    std::vector<Step> steps;
};

std::optional<RowPlan> planRows(const QTextDocument* details, const ReportCaptions& captions) {
    if (!details->rootFrame()->childFrames().isEmpty())
        return std::nullopt;
    RowPlan plan;
    // Runs of one format within a paragraph are one run in the report, whatever pieces the part kept.
    struct Run {
        QString text;
        QTextCharFormat format;
    };
    QList<Run> runs;
    const auto flushRuns = [&] {
        for (const Run& r : std::as_const(runs)) {
            const QString tag = qv::rt::tag(r.format);
            if (!isPlaceholderTag(tag) || qv::rt::isPicture(r.format))
                plan.steps.push_back({RowPlan::Step::Text, r.text, r.format, {}});
            else if (tag == kReportTitle)
                plan.steps.push_back({RowPlan::Step::Text, captions.reportTitle, filledFormat(r.format), {}});
            else if (tag == kFieldName)
                plan.steps.push_back({RowPlan::Step::Text, captionOf(captions, r.text), filledFormat(r.format), {}});
            else if (isRowField(r.text))
                plan.steps.push_back({RowPlan::Step::Value, r.text, filledFormat(r.format), {}});
            else
                plan.steps.push_back({RowPlan::Step::Text, r.text, r.format, {}});
            // A filled-in caption can be empty: nothing goes in.
            if (plan.steps.back().kind == RowPlan::Step::Text && plan.steps.back().text.isEmpty())
                plan.steps.pop_back();
        }
        runs.clear();
    };
    for (QTextBlock b = details->begin(); b.isValid(); b = b.next()) {
        if (b.textList() || b.userState() != -1 || b.blockFormat().objectIndex() != -1)
            return std::nullopt;
        if (b != details->begin()) {
            const QTextCharFormat mark = b.charFormat();
            if (mark.objectIndex() != -1)
                return std::nullopt;
            plan.steps.push_back({RowPlan::Step::Break, {}, mark, b.blockFormat()});
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const QString text = f.text();
            const QTextCharFormat format = f.charFormat();
            // Line and frame marks inside a run would become paragraphs of their own when written.
            for (const QChar ch : text)
                if (ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator || ch == QChar(kFrameStart) ||
                    ch == QChar(kFrameEnd))
                    return std::nullopt;
            if (format.objectIndex() != -1)
                return std::nullopt;
            if (!runs.isEmpty() && runs.last().format == format)
                runs.last().text += text;
            else
                runs.append({text, format});
        }
        flushRuns();
    }
    return plan;
}

// Writes one row at c, the start of an empty last paragraph that is not the report's first.
void writeRow(QTextCursor& c, const RowPlan& plan, const ReportRow& row, RowsShared* shared) {
    RowValues values(row, shared);
    for (auto it = plan.steps.crbegin(); it != plan.steps.crend(); ++it)
        if (it->kind == RowPlan::Step::Value)
            values.registerPictures(c.document(), it->text);
    for (const RowPlan::Step& s : plan.steps) {
        switch (s.kind) {
        case RowPlan::Step::Text:
            c.insertText(s.text, s.format);
            break;
        case RowPlan::Step::Break:
            c.insertBlock(s.paragraph, s.format);
            break;
        case RowPlan::Step::Value:
            values.fill(c, s.text, s.format);
            break;
        }
    }
}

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

// Readies the end of report for part as a paragraph of its own and brings the part's pictures along;
// returns a cursor where the part starts.
QTextCursor openPart(QTextDocument* report, const QTextDocument* part) {
    QTextCursor c(report);
    c.movePosition(QTextCursor::End);
    // A fresh paragraph unless the report ends in an empty one after a table (or is empty).
    if ((!c.block().text().isEmpty() || c.block().position() > 0) && !endsInParagraphAfterTable(report))
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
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
    return c;
}

// Appends part at the end of report as a paragraph of its own; returns where it starts. copy, when
// given, is part already taken as a fragment (the Details part goes in once per row).
int appendPart(QTextDocument* report, const QTextDocument* part, const QTextDocumentFragment* copy = nullptr) {
    QTextCursor c = openPart(report, part);
    const int start = c.position();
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

namespace {

// The rows come back as they were put in, the storage's order that the grid lists them in: the table's
// own order (its row IDs), which SQLite reads without sorting. The grid's comparison then orders them
// once, stably, so that rows it finds alike keep that order as in the grid.
QString readBackStatement() {
    return QStringLiteral("Select * from [CalendarPrint] order by [ID]");
}

} // namespace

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
    std::vector<char> allDays; // of the appended rows, in their order
    qv::SchedulerEventList events;
    entries::listEvents(events, first, last);
    {
        // Inside the build's own transaction no other is needed.
        std::optional<qv::db::Transaction> transaction;
        if (!m_templates.inTransaction())
            transaction.emplace(m_templates);
        std::optional<Statements> own;
        Statements& st = m_statements ? *m_statements : own.emplace(m_templates, m_calendar, readBackStatement());
        qv::db::Query& locate = st.locate;
        qv::db::Query& append = st.append;
        allDays.reserve(std::size_t(events.count()));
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
            allDays.push_back(e.allDay());
        }
        locate.reset();
        append.reset();
        if (transaction)
            transaction->commit();
    }
    std::vector<ReportRow> rows;
    std::optional<qv::db::Query> own;
    qv::db::Query& q = m_statements ? m_statements->select : own.emplace(m_templates, readBackStatement());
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
    // Not SQL's order: the grid compares titles as the user's language sorts them and an all-day
    // entry's end as its last day.
    sortLikeTheGrid(rows, allDays);
    return rows;
}

void RecordsReportBuilder::sortLikeTheGrid(std::vector<ReportRow>& rows, const std::vector<char>& allDays) const {
    const std::size_t n = rows.size();
    std::vector<TGridSortColumn> keys;
    for (const ReportSort& s : sort) {
        if (columnOfGrid(s.column).isEmpty())
            continue; // as the statement leaves it out
        TGridSortColumn& key = keys.emplace_back();
        key.reset(s.column, s.descending, n);
        for (std::size_t i = 0; i < n; ++i) {
            const ReportRow& r = rows[i];
            key.present[i] = 1;
            switch (s.column) {
            case TEntriesModel::Icon:
                key.numbers[i] = r.recurrence ? 1 : 0;
                break;
            case TEntriesModel::Title:
                key.texts[i] = r.title;
                break;
            case TEntriesModel::Begin:
                key.present[i] = r.hasStart;
                key.numbers[i] = r.start;
                break;
            case TEntriesModel::End:
                key.present[i] = r.hasEnd;
                key.numbers[i] = i < allDays.size() && allDays[i] ? r.end - 1.0 : r.end;
                break;
            case TEntriesModel::Completion:
                key.numbers[i] = r.completion;
                break;
            }
        }
    }
    if (keys.empty())
        return;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    sortByGridColumns(keys, order);
    std::vector<ReportRow> sorted;
    sorted.reserve(n);
    for (int i : order)
        sorted.push_back(std::move(rows[std::size_t(i)]));
    rows = std::move(sorted);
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
    const std::optional<RowPlan> plan = planRows(&details, captions);
    RowsShared shared;
    // Each row's Details goes into an empty last paragraph: its placeholders lie where they lay in the
    // first row, moved on by the row's start.
    std::optional<std::pair<int, QList<Placeholder>>> firstRow;
    const auto expandRows = [&](QTextDocument* target, const std::vector<ReportRow>& rows, bool perRow) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (detailsHaveContent && plan) {
                QTextCursor c = openPart(target, &details);
                // The report's first paragraph takes the part's first paragraph's formats: copied there.
                if (c.position() > 0) {
                    writeRow(c, *plan, rows[i], &shared);
                    if (perRow && progress)
                        progress(int(i) + 1);
                    continue;
                }
            }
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
            Statements statements(m_templates, m_calendar, readBackStatement());
            m_statements = &statements;
            const auto unprepared = qScopeGuard([this] { m_statements = nullptr; });
            if (groupByDate) {
                const int days = int(from.daysTo(to)) + 1;
                if (progressRange)
                    progressRange(days);
                int advanced = 0;
                // Every day's heading is the same one-cell table, copied once; the day's date goes into
                // its cell in the report, as it would have gone into the cell before the copy.
                QTextDocument heading;
                QTextCursor c(&heading);
                qv::rt::TableStyle style;
                style.color = qv::rgbColor(0xF4, 0xF4, 0xF4);
                style.borderColor = style.color;
                style.borderWidth = 1;
                style.cellBorderColor = style.color;
                style.cellBorderWidth = 0;
                style.cellPadding = 2;
                qv::rt::insertTable(c, 1, 1, style);
                const QTextDocumentFragment headingCopy(&heading);
                QTextCharFormat subheading;
                subheading.setFontFamilies({QStringLiteral("Arial")});
                subheading.setFontPointSize(10);
                subheading.setFontWeight(QFont::Bold);
                qv::rt::setTextColor(subheading, qv::rgbColor(0, 0, 0x80));
                for (QDate day = from; day <= to; day = day.addDays(1)) {
                    const double midnight = qv::toDateSerial(shared.moments.midnight(day));
                    const std::vector<ReportRow> rows = fillCalendarPrint(midnight, midnight);
                    if (rows.empty())
                        continue;
                    // The day goes straight into the report. Its rows join the heading first and only then
                    // the heading joins a table before it: a join colours cells by the two tables'
                    // colours, so the order shows.
                    const int start = appendPart(report, &heading, &headingCopy);
                    // The cell starts right after the table's opening character.
                    QTextCursor cell(report);
                    cell.setPosition(start + 1);
                    cell.insertText(QLocale().toString(day, QLocale::LongFormat), subheading);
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
