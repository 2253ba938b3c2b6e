// The records report built from the shipped templates over a real calendar and templates file.
#include "print/RecordsReport.h"

#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesModel.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/scheduler/SchedulerEvent.h"
#include "store/EntryStorage.h"
#include "CalendarRows.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace qv::print;

namespace {

class RecordsReport : public ::testing::Test {
protected:
    void SetUp() override {
        templates.open(env.programFolder() + "/Templates/PrintTemplates.prt", qv::db::OpenMode::Exclusive);
        calendar.open(env.programFolder() + "/calendar.qvd", qv::db::OpenMode::Shared);
        EntriesStorage().clear();
        for (const TemplateItem& t : templateList(templates))
            ids[t.name] = t.id;
    }
    void TearDown() override { EntriesStorage().clear(); }

    // An entry in the Calendar table and in the storage, as the program keeps both.
    void add(const QString& title, const QDateTime& start, const QDateTime& finish, bool allDay = false,
             int completion = 0) {
        addStored(title, qv::toDateSerial(start), qv::toDateSerial(finish), allDay, completion);
    }
    // Stored moments as they are, also ones a local QDateTime could not hold.
    void addStored(const QString& title, double start, double finish, bool allDay = false, int completion = 0,
                   const QByteArray& note = {}) {
        QVariantMap row{{"Title", title}, {"B_Date", start}, {"End_Date", finish}};
        if (!note.isEmpty())
            row.insert("Description", note);
        const qint64 id = qv::test::insertCalendarRow(calendar, row);
        qv::SchedulerEvent* e = EntriesStorage().createEvent();
        e->setCaption(title);
        e->setStart(start);
        e->setFinish(finish);
        e->setAllDay(allDay);
        e->setResourceId(QString::number(id));
        e->setCustomField(QStringLiteral("Completion"), completion);
        e->post();
    }

    QString build(const QString& templateName, const QDate& from, const QDate& to, bool group,
                  const QList<ReportSort>& sort = {{TEntriesModel::Begin, false}}) {
        ReportParts parts;
        EXPECT_TRUE(readTemplate(templates, ids.value(templateName), &parts)) << qPrintable(templateName);
        RecordsReportBuilder builder(templates, calendar);
        builder.groupByDate = group;
        builder.sort = sort;
        builder.progressRange = [this](int m) { progressMax = m; };
        builder.progress = [this](int v) { progressSteps << v; };
        builder.build(parts, from, to, &report);
        return report.toPlainText();
    }

    int scratchRows() {
        qv::db::Query q(templates, "select count(*) from CalendarPrint");
        return q.next() ? int(q.intValue(0)) : -1;
    }

    qv::test::TestEnvironment env;
    qv::db::Connection templates, calendar;
    QHash<QString, int> ids;
    QTextDocument report;
    int progressMax = -1;
    QList<int> progressSteps;
};

} // namespace

TEST(RecordsReportStatement, FollowsTheGridsSortColumns) {
    EXPECT_EQ(reportStatement({}), "Select * from [CalendarPrint]");
    EXPECT_EQ(reportStatement({{TEntriesModel::Begin, false}}), "Select * from [CalendarPrint] order by [B_Date] ASC");
    EXPECT_EQ(reportStatement({{TEntriesModel::End, true}, {TEntriesModel::Title, false}}),
              "Select * from [CalendarPrint] order by [End_Date] DESC, [Title] ASC");
    EXPECT_EQ(reportStatement({{TEntriesModel::Icon, false}, {TEntriesModel::Completion, true}}),
              "Select * from [CalendarPrint] order by [Recurrence] ASC, [Completion] DESC");
}

TEST_F(RecordsReport, ShipsAListAndATableTemplate) {
    EXPECT_TRUE(ids.contains("Plain list"));
    EXPECT_TRUE(ids.contains("Table"));
}

TEST_F(RecordsReport, GroupsSevenDaysWithEntriesOnTwoUnderTwoHeadings) {
    const QDate monday(2026, 3, 2);
    add("Dentist", QDateTime(monday.addDays(1), QTime(9, 0)), QDateTime(monday.addDays(1), QTime(10, 0)));
    add("Gym", QDateTime(monday.addDays(4), QTime(18, 0)), QDateTime(monday.addDays(4), QTime(19, 0)));
    add("Swim", QDateTime(monday.addDays(4), QTime(7, 0)), QDateTime(monday.addDays(4), QTime(8, 0)));
    const QString text = build("Plain list", monday, monday.addDays(6), true);
    const QLocale locale;
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(text.contains(locale.toString(monday.addDays(d), QLocale::LongFormat)), d == 1 || d == 4) << d;
    EXPECT_EQ(progressMax, 7);
    EXPECT_EQ(progressSteps, QList<int>({1, 2, 7}));
    // Within a day the grid's order (start ascending): Swim before Gym.
    EXPECT_LT(text.indexOf("Swim"), text.indexOf("Gym"));
    EXPECT_TRUE(text.startsWith("Quorvel")); // the report title
    EXPECT_EQ(scratchRows(), 0);
    // No placeholder is left behind in the rows.
    EXPECT_FALSE(text.contains("{{"));
}

TEST_F(RecordsReport, SortFollowsTheGridAndAnAllDayEntryEndsTheNextDay) {
    const QDate day(2026, 3, 5);
    add("Alpha", QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(17, 0)));
    add("Beta", QDateTime(day, QTime(10, 0)), QDateTime(day, QTime(11, 0)));
    add("Holiday", QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)), true);
    // The day before: its all-day entry ends at midnight and is not listed.
    add("Eve", QDateTime(day.addDays(-1), QTime(0, 0)), QDateTime(day, QTime(0, 0)), true);
    const QString text = build("Table", day, day, false, {{TEntriesModel::End, true}, {TEntriesModel::Title, false}});
    const int alpha = text.indexOf("Alpha"), beta = text.indexOf("Beta"), holiday = text.indexOf("Holiday");
    ASSERT_GE(alpha, 0);
    // End descending as the grid shows the ends: Alpha (17:00), Beta (11:00), then the all-day entry,
    // whose end the grid shows as its own day though the report prints the next.
    EXPECT_LT(alpha, beta);
    EXPECT_LT(beta, holiday);
    EXPECT_FALSE(text.contains("Eve"));
    const QLocale locale;
    EXPECT_TRUE(text.contains(locale.toString(QDate(2026, 3, 6), QLocale::ShortFormat)));
    EXPECT_EQ(progressMax, 3);
    // The rows' tables joined the header's table: one table with a heading row and three entry rows.
    int tables = 0;
    for (QTextFrame* f : report.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) {
            ++tables;
            EXPECT_EQ(t->rows(), 4);
        }
    EXPECT_EQ(tables, 1);
}

// Rows show the time a stored moment stands for as a local QDateTime reads it, on the day the clocks
// go forward and the days around it.
// Under a real locale the report lists a day's rows as the grid shows them, row for row, for every
// sort the user can give the grid: titles in the language's order (case and accents), all-day entries
// by the end the grid shows, and ties ordered by the next key.
TEST_F(RecordsReport, RowsComeInTheGridsOrderUnderARealLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    if (QStringLiteral("alpha").localeAwareCompare(QStringLiteral("Beta")) >= 0)
        GTEST_SKIP() << "no collation for en_US here";
    const QDate day(2026, 3, 5);
    const auto at = [&](int h) { return QDateTime(day, QTime(h, 0)); };
    add("beta", at(9), at(10));
    add("Ärger", at(10), at(11), false, 50);
    add("Alpha", at(11), at(12), false, 50);
    add("Delta", at(8), at(9));
    add("alpha", at(12), at(13));
    add("delta", at(0), QDateTime(day.addDays(1), QTime(0, 0)), true);
    add("Zeta", at(0), QDateTime(day.addDays(1), QTime(0, 0)), true, 50);

    // The titles in their order, as one text that a failure prints readably.
    const auto reportTitles = [&](const QList<ReportSort>& sort) {
        RecordsReportBuilder builder(templates, calendar);
        builder.sort = sort;
        QStringList titles;
        for (const ReportRow& r : builder.FillCalendarPrint(day, day))
            titles << r.title;
        builder.ClearCalendarPrint();
        return titles.join(QStringLiteral(", ")).toStdString();
    };
    const auto gridTitles = [&](const QList<ReportSort>& sort) {
        const double midnight = qv::toDateSerial(QDateTime(day, QTime()));
        qv::SchedulerEventList events;
        entries::listEvents(events, midnight, midnight);
        std::vector<TGridRow> rows;
        for (int i = 0; i < events.count(); ++i)
            rows.push_back(TEntriesModel::rowFromEvent(*events.at(i)));
        TEntriesModel grid;
        grid.resetRows(std::move(rows));
        TGridSortKeys keys;
        for (const ReportSort& s : sort)
            keys.append({s.column, s.descending ? Qt::DescendingOrder : Qt::AscendingOrder});
        grid.setSortKeys(keys);
        QStringList titles;
        for (int r = 0; r < grid.rowCount(); ++r)
            titles << grid.row(r).title;
        EXPECT_EQ(titles.size(), 7);
        return titles.join(QStringLiteral(", ")).toStdString();
    };
    const QList<QList<ReportSort>> sorts = {
        {{TEntriesModel::Title, false}},
        {{TEntriesModel::Title, true}},
        {{TEntriesModel::Begin, false}},
        {{TEntriesModel::End, false}, {TEntriesModel::Title, false}},
        {{TEntriesModel::End, true}, {TEntriesModel::Title, true}},
        {{TEntriesModel::Completion, true}, {TEntriesModel::Title, false}},
        {{TEntriesModel::Icon, false}, {TEntriesModel::Completion, false}, {TEntriesModel::Title, true}},
    };
    for (const QList<ReportSort>& sort : sorts) {
        SCOPED_TRACE(qPrintable(reportStatement(sort)));
        EXPECT_EQ(reportTitles(sort), gridTitles(sort));
    }
    // The language's order itself, not the code points' one, and all-day entries by their own day.
    EXPECT_EQ(reportTitles({{TEntriesModel::Title, false}}), "alpha, Alpha, Ärger, beta, delta, Delta, Zeta");
    EXPECT_EQ(reportTitles({{TEntriesModel::End, false}, {TEntriesModel::Title, false}}),
              "delta, Zeta, Delta, beta, Ärger, Alpha, alpha");
}

TEST_F(RecordsReport, TimesAroundTheDayTheClocksGoForwardAreLocal) {
    const QByteArray saved = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const auto restore = qScopeGuard([&] {
        had ? qputenv("TZ", saved) : qunsetenv("TZ");
        tzset();
    });
    const QDate spring(2026, 3, 29);
    const auto at = [](const QDate& d, int h, int m) { return qv::toDateSerial(d) + (h * 60 + m) / 1440.0; };
    const QList<double> starts = {at(spring.addDays(-1), 2, 30), at(spring, 2, 30), at(spring, 4, 0),
                                  at(spring.addDays(1), 2, 30)};
    for (int i = 0; i < starts.size(); ++i)
        addStored(QStringLiteral("Entry %1").arg(i), starts[i], starts[i] + 1.0 / 1440);
    const QString text = build("Plain list", spring.addDays(-1), spring.addDays(1), true);
    const QLocale locale;
    QMap<QString, int> expected;
    for (double s : starts) {
        expected[locale.toString(qv::fromDateSerial(s).time(), QLocale::ShortFormat)] += 1;
        expected[locale.toString(qv::fromDateSerial(s + 1.0 / 1440).time(), QLocale::ShortFormat)] += 1;
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(text.count(it.key()), it.value()) << qPrintable(it.key()) << "\n" << qPrintable(text);
}

TEST_F(RecordsReport, PlaceholdersOutsideARowAndUnknownFields) {
    // A template of our own: a "Field Value" in the header stays as it is, an unknown "Field Name"
    // keeps its text without its tag and highlight, an unknown "Field Value" keeps both.
    const auto part = [](const QList<std::pair<QString, QString>>& items) {
        QTextDocument doc;
        QTextCursor c(&doc);
        for (const auto& [tag, text] : items) {
            QTextCharFormat f;
            qv::rt::setTag(f, tag);
            qv::rt::setBackColor(f, qv::rgbColor(255, 255, 160));
            c.insertText(text, f);
            c.insertText(" ", QTextCharFormat());
        }
        return qv::rt::writeNoteStream(&doc);
    };
    ReportParts parts;
    parts.header = part({{"Field Value", "Title"}, {"Report Title", "x"}});
    parts.details = part(
        {{"Field Name", "Priority"}, {"Field Value", "Priority"}, {"field value", "Title"}, {"Field Value", "Title"}});
    const QDate day(2026, 3, 5);
    add("Alpha", QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)));
    RecordsReportBuilder builder(templates, calendar);
    builder.groupByDate = false;
    builder.build(parts, day, day, &report);
    const QString text = report.toPlainText();
    EXPECT_TRUE(text.startsWith("Title Quorvel")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Priority Priority Title Alpha")) << qPrintable(text);
    struct Item {
        QString text, tag;
        bool highlighted;
        bool operator==(const Item&) const = default;
    };
    const auto items = [](const QTextBlock& b) {
        QList<Item> out;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (!it.fragment().text().trimmed().isEmpty())
                out.append({it.fragment().text(), qv::rt::tag(it.fragment().charFormat()),
                            qv::rt::backColor(it.fragment().charFormat()) != clNone});
        return out;
    };
    EXPECT_EQ(items(report.begin()).value(0), (Item{"Title", "Field Value", true}));
    const QList<Item> row = items(report.find("Alpha").block());
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[0], (Item{"Priority", "0", false}));
    EXPECT_EQ(row[1], (Item{"Priority", "Field Value", true}));
    EXPECT_EQ(row[2], (Item{"Title", "field value", true})); // tags are compared case-sensitively
    EXPECT_EQ(row[3], (Item{"Alpha", "0", false}));
}

// A Details part of paragraphs goes into the report as written steps, except in the report's very
// first paragraph, where it is copied and filled in. Two rows of alike entries, one each way, must come
// out alike: text, paragraph and character formats, the mark and the note with its picture.
TEST_F(RecordsReport, AWrittenRowMatchesACopiedAndFilledInRow) {
    QTextDocument noteDoc;
    QTextCursor n(&noteDoc);
    n.insertText("First line");
    n.insertBlock();
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    ASSERT_TRUE(qv::rt::insertPicture(n, png));
    n.insertText(" second");
    const QByteArray note = qv::rt::writeNoteStream(&noteDoc);
    const QDate day(2026, 3, 5);
    for (int k = 0; k < 2; ++k)
        addStored("Alpha", qv::toDateSerial(QDateTime(day, QTime(9, 0))),
                  qv::toDateSerial(QDateTime(day, QTime(10, 0))), false, 100, note);

    const auto tagged = [](const char* tag, QTextCharFormat f) {
        qv::rt::setTag(f, tag);
        qv::rt::setBackColor(f, qv::rgbColor(255, 255, 160));
        return f;
    };
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    QTextDocument details;
    QTextCursor c(&details);
    c.insertText("Entry ", bold);
    c.insertText("Title", tagged("Field Value", bold));
    c.insertText(" ", {});
    c.insertText("Completion", tagged("Field Value", {}));
    c.insertBlock(right, italic);
    c.insertText("Start Time", tagged("Field Name", {}));
    c.insertText(": ", italic);
    c.insertText("Start Time", tagged("Field Value", italic));
    c.insertText(" ", {});
    c.insertText("Priority", tagged("Field Value", {}));
    c.insertText("Report Title", tagged("Report Title", {}));
    c.insertBlock();
    c.insertText("Description", tagged("Field Value", {}));
    c.insertText(" end", {});
    ReportParts parts;
    parts.details = qv::rt::writeNoteStream(&details);
    RecordsReportBuilder builder(templates, calendar);
    builder.groupByDate = false;
    builder.build(parts, day, day, &report);

    // Each row: its three paragraphs, the note adding one.
    constexpr int rowBlocks = 4;
    ASSERT_EQ(report.blockCount(), 2 * rowBlocks) << qPrintable(report.toPlainText());
    const QString time = QLocale().toString(QTime(9, 0), QLocale::ShortFormat);
    EXPECT_EQ(report.findBlockByNumber(rowBlocks + 1).text(), "Start Time: " + time + " PriorityQuorvel");
    EXPECT_EQ(report.findBlockByNumber(rowBlocks + 3).text(),
              QString(QChar::ObjectReplacementCharacter) + " second end");
    const auto fragments = [](const QTextBlock& b) {
        QList<std::pair<QString, QTextCharFormat>> out;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.append({it.fragment().text(), it.fragment().charFormat()});
        return out;
    };
    for (int i = 0; i < rowBlocks; ++i) {
        const QTextBlock copied = report.findBlockByNumber(i), written = report.findBlockByNumber(rowBlocks + i);
        EXPECT_EQ(fragments(written), fragments(copied)) << i << ' ' << qPrintable(written.text());
        // The report's first paragraph takes the part's first formats; any other is the row's own.
        if (i > 0) {
            EXPECT_EQ(written.blockFormat(), copied.blockFormat()) << i;
            EXPECT_EQ(written.charFormat(), copied.charFormat()) << i;
        }
    }
    EXPECT_EQ(report.findBlockByNumber(rowBlocks + 1).blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(qv::rt::picturePositions(&report).size(), 4); // a tick and the note's picture a row
}

// The top level of a document in order: "p" a paragraph with text, "-" an empty one, "RxC" a table
// with the background colours of its rows' first cells ("." none, "g" the day headings' grey, "w"
// white).
QString outline(QTextDocument& doc) {
    QStringList out;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
            QString colours;
            for (int r = 0; r < t->rows(); ++r) {
                const TColor c = qv::rt::backColor(t->cellAt(r, 0).format());
                colours += c == clNone ? '.' : c == qv::rgbColor(0xF4, 0xF4, 0xF4) ? 'g' : c == clWhite ? 'w' : '?';
            }
            out << QStringLiteral("%1x%2%3").arg(t->rows()).arg(t->columns()).arg(colours);
        } else if (it.currentBlock().isValid()) {
            out << (it.currentBlock().text().isEmpty() ? QStringLiteral("-") : QStringLiteral("p"));
        }
    }
    return out.join(' ');
}

// Where the day headings, the rows and their tables end up: a part goes into a fresh paragraph unless
// the report ends in an empty one after a table, and a part that starts with a table joins a matching
// table right before it.
TEST_F(RecordsReport, HeadingsRowsAndTablesFollowTheJoinRules) {
    QTextDocument note;
    QTextCursor n(&note);
    n.insertText("See the list");
    n.insertBlock();
    n.insertTable(1, 1);
    const QByteArray endsInTable = qv::rt::writeNoteStream(&note);
    const QDate day(2026, 3, 2);
    add("Alpha", QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)));
    addStored("Beta", qv::toDateSerial(QDateTime(day, QTime(11, 0))), qv::toDateSerial(QDateTime(day, QTime(12, 0))),
              false, 0, endsInTable);
    add("Gamma", QDateTime(day.addDays(2), QTime(9, 0)), QDateTime(day.addDays(2), QTime(10, 0)));

    // A template of our own: header and rows are white one-column tables, so that the header, the
    // headings, the rows and the notes' tables all can join.
    const auto whiteTable = [](const QList<std::pair<QString, QString>>& items) {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextTableFormat white;
        white.setBackground(Qt::white);
        c.insertTable(1, 1, white);
        for (const auto& [tag, text] : items) {
            QTextCharFormat f;
            qv::rt::setTag(f, tag);
            c.insertText(text, f);
            c.insertText(" ", QTextCharFormat());
        }
        return qv::rt::writeNoteStream(&doc);
    };
    const ReportParts column{whiteTable({{"Report Title", "x"}}),
                             whiteTable({{"Field Value", "Title"}, {"Field Value", "Description"}}),
                             {}};

    struct Case {
        QString templateName;
        bool grouped;
        QString outline;
    } cases[] = {
        // Beta's note ends in a table: the next day's heading starts after a fresh paragraph all the
        // same, as the row's last paragraph goes on after the note.
        {"Plain list", true, "p p - 1x1. p p p p p p - 1x1. p - 1x1. p p p - p"},
        {"Plain list", false, "p p p p p p p p - 1x1. p p p p - p"},
        // A heading has one column and joins no row; a day's rows join each other.
        {"Table", true, "p 1x5. - 1x1. - 2x5.. - 1x1. - 1x5. -"},
        {"Table", false, "p 4x5.... -"},
        // The rows join their heading before the heading joins the table before it: the white rows
        // keep their white, taken when they went under the grey heading.
        {"", true, "- 6x1.gwwgw -"},
        {"", false, "- 4x1.... -"},
    };
    for (const Case& k : cases) {
        ReportParts parts = column;
        if (!k.templateName.isEmpty()) {
            ASSERT_TRUE(readTemplate(templates, ids.value(k.templateName), &parts));
        }
        RecordsReportBuilder builder(templates, calendar);
        builder.groupByDate = k.grouped;
        builder.sort = {{TEntriesModel::Begin, false}};
        builder.build(parts, day, day.addDays(2), &report);
        EXPECT_EQ(outline(report).toStdString(), k.outline.toStdString())
            << qPrintable(k.templateName) << (k.grouped ? " grouped" : "");
        // No footer: the header is not repeated at the end.
        if (k.templateName.isEmpty()) {
            EXPECT_EQ(report.toPlainText().count("Quorvel"), 1);
        }
    }
}

TEST_F(RecordsReport, AFailedBuildLeavesNoRowsAndTheNextBuildWorks) {
    const QDate day(2026, 3, 5);
    add("Alpha", QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)));
    // The scratch table made unusable part-way: the build throws and leaves nothing behind.
    templates.exec("ALTER TABLE CalendarPrint RENAME TO Hidden");
    EXPECT_THROW(build("Plain list", day, day, false), qv::db::DbError);
    templates.exec("ALTER TABLE Hidden RENAME TO CalendarPrint");
    EXPECT_EQ(scratchRows(), 0);
    EXPECT_TRUE(build("Plain list", day, day, false).contains("Alpha"));
    EXPECT_EQ(scratchRows(), 0);
}

TEST_F(RecordsReport, PrintsToPdfWithItsRows) {
    const QDate day(2026, 3, 5);
    add("Quarterly review", QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)), false, 100);
    build("Table", day, day, true);
    const QString pdf = env.root() + "/report.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    report.print(&printer);
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    p.waitForFinished();
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Quarterly review")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Start Date"));
    EXPECT_TRUE(text.contains(QLocale().toString(day, QLocale::LongFormat)));
    // The completed entry carries the tick picture.
    EXPECT_EQ(qv::rt::picturePositions(&report).size(), 1);
}
