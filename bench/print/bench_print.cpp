// Printing. The records report over 1,000 entries grouped by date, beside the floor of appending the
// template's Details part 1,000 times to one document without filling it in; and the month wall
// calendar printed to a 600 dpi PDF page, beside drawing the same calendar at the screen-resolution
// size the page is composed at.
#include "desktop/CalendarDrawing.h"
#include "desktop/CalendarEntries.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteOutput.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "print/RecordsReport.h"
#include "print/WallCalendar.h"
#include "mainwin/EntriesModel.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <cstdio>

namespace {

constexpr int kEntries = 1000;
constexpr int kDays = 100; // ten entries a day
const QDate kFirst(2026, 3, 1);

struct ReportData {
    static ReportData& get() {
        static ReportData data;
        return data;
    }
    QTemporaryDir dir;
    TDatabasesDM* module = nullptr;
    qv::db::Connection templates;
    QHash<QString, int> ids;

private:
    ReportData() {
        qputenv("QUORVEL_HOME", QFile::encodeName(dir.path()));
        QDir(dir.path()).mkpath("Templates");
        for (const char* f : {"calendar.qvd", "Templates/PrintTemplates.prt"}) {
            QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/") + f, dir.filePath(f));
            QFile(dir.filePath(f)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        fill(dir.filePath("calendar.qvd"));
        module = new TDatabasesDM;
        module->OpenDatabase(dir.filePath("calendar.qvd"));
        templates.open(dir.filePath("Templates/PrintTemplates.prt"), qv::db::OpenMode::Exclusive);
        for (const qv::print::TemplateItem& t : qv::print::templateList(templates))
            ids.insert(t.name, t.id);
    }

    // Ten entries a day over a hundred days, a quarter of them with a two-paragraph note.
    static void fill(const QString& path) {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Bring the papers.\nCall back before noon."));
        const QByteArray note = qv::rt::writeNoteStream(&doc);
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Exclusive);
        qv::db::Transaction tx(c);
        qv::db::Query insert(
            c, QStringLiteral(
                   "INSERT INTO Calendar (Title, B_Date, End_Date, Completion, Description) VALUES (?,?,?,?,?)"));
        const double first = qv::toDateSerial(kFirst);
        for (int i = 0; i < kEntries; ++i) {
            const double start = first + (i % kDays) + (8 + i % 10) / 24.0;
            insert.reset();
            insert.bindText(1, QStringLiteral("Entry number %1").arg(i));
            insert.bindDouble(2, start);
            insert.bindDouble(3, start + 1.0 / 24);
            insert.bindInt(4, i % 7 == 0 ? 100 : 0);
            if (i % 4 == 0)
                insert.bindBlob(5, note);
            else
                insert.bindNull(5);
            insert.exec();
        }
        tx.commit();
    }
};

qv::print::ReportParts partsOf(const char* name) {
    ReportData& d = ReportData::get();
    qv::print::ReportParts parts;
    qv::print::readTemplate(d.templates, d.ids.value(QString::fromLatin1(name)), &parts);
    return parts;
}

// What the Print dialog's records list does, without the window.
void BM_RecordsReport(benchmark::State& state, const char* templateName) {
    ReportData& d = ReportData::get();
    const qv::print::ReportParts parts = partsOf(templateName);
    if (parts.details.isEmpty()) {
        state.SkipWithError("no template");
        return;
    }
    for (auto _ : state) {
        QTextDocument report;
        qv::print::RecordsReportBuilder builder(d.templates, d.module->ADOConnection1);
        builder.sort = {{TEntriesModel::Begin, false}};
        builder.groupByDate = true;
        builder.build(parts, kFirst, kFirst.addDays(kDays - 1), &report);
        state.counters["blocks"] = report.blockCount();
        state.counters["tables"] = double(report.rootFrame()->childFrames().size());
    }
}

// The floor: the same Details part appended 1,000 times as the report appends its rows, each in a
// paragraph of its own within one edit block and with no undo history, a table joined to the one
// before it within a day (the Table template's rows make a table a day); only the database, the
// filling in and the day headings are left out.
void BM_AppendDetails(benchmark::State& state, const char* templateName) {
    const qv::print::ReportParts parts = partsOf(templateName);
    QTextDocument details;
    if (!qv::rt::readNoteStream(&details, parts.details)) {
        state.SkipWithError("no template");
        return;
    }
    const QTextDocumentFragment copy(&details);
    for (auto _ : state) {
        QTextDocument report;
        report.setUndoRedoEnabled(false);
        QTextCursor c(&report);
        c.beginEditBlock();
        QTextTable* previous = nullptr;
        for (int i = 0; i < kEntries; ++i) {
            // The report's rows make a table a day, its heading between the days.
            if (i % (kEntries / kDays) == 0)
                previous = nullptr;
            c.movePosition(QTextCursor::End);
            // After a table the document already ends in an empty paragraph.
            if (i && !(previous && c.block().length() == 1))
                c.insertBlock(QTextBlockFormat(), QTextCharFormat());
            const int start = c.position();
            c.insertFragment(copy);
            // Within the edit block the frame tree is not built yet: the table is the one whose format
            // the character after its opening character carries, as the report finds it.
            QTextTable* table = nullptr;
            if (report.characterAt(start) == QChar(0xfdd0)) { // a frame opens here
                const QTextBlock after = report.findBlock(start + 1);
                table = qobject_cast<QTextTable*>(report.objectForFormat(after.charFormat()));
            }
            if (table && previous && table != previous && qv::rt::joinTables(previous, table))
                table = previous;
            previous = table;
        }
        c.endEditBlock();
        state.counters["blocks"] = report.blockCount();
        state.counters["tables"] = double(report.rootFrame()->childFrames().size());
    }
}

BENCHMARK_CAPTURE(BM_RecordsReport, PlainList, "Plain list")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_AppendDetails, PlainList, "Plain list")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_RecordsReport, Table, "Table")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_AppendDetails, Table, "Table")->Unit(benchmark::kMillisecond)->MinTime(3.0);

// ---- The wall calendar -------------------------------------------------------------------------------------

constexpr int kScreenDpi = 96;

CalendarSettings wallSettings() {
    CalendarSettings s;
    s.cellMode = 2;
    s.cellColor = qv::rgbColor(40, 90, 200);
    s.cellSpacing = 4;
    s.cellTransparency = 30;
    s.drawShadows = true;
    s.shadowHorOffset = s.shadowVertOffset = 2;
    s.shadowTransparency = 50;
    s.captionColor = clWhite;
    s.captionHolidayColor = qv::rgbColor(255, 200, 200);
    s.recordColor = clWhite;
    s.showWeekNumbers = true;
    s.dayNames = {QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
                  QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};
    return s;
}

// Three entries on most days of the month and its neighbours' days in the grid.
ListEntrySource& wallEntries() {
    static ListEntrySource source = [] {
        ListEntrySource s;
        for (QDate d(2026, 2, 20); d <= QDate(2026, 4, 12); d = d.addDays(1))
            for (int k = 0; k < (d.day() % 4); ++k) {
                const QDateTime start(d, QTime(8 + 3 * k, 0));
                s.entries.append({QStringLiteral("Meeting %1").arg(k + 1), start, start.addSecs(3600), false, 0});
            }
        return s;
    }();
    return source;
}

qv::print::WallCalendarOptions wallOptions() {
    qv::print::WallCalendarOptions o;
    o.year = 2026;
    o.month = 3;
    return o;
}

void preparePrinter(QPrinter& printer, const QString& file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
}

// The page as Print writes it: composed at screen resolution, enlarged onto a 600 dpi PDF page.
void BM_WallCalendar600Dpi(benchmark::State& state) {
    QTemporaryDir dir;
    const CalendarSettings s = wallSettings();
    const qv::print::WallCalendarOptions o = wallOptions();
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        preparePrinter(printer, dir.filePath("wall.pdf"));
        const bool printed =
            qv::print::PrintWallCalendarPage(&printer, kScreenDpi, o, [&](QImage& page, const QRect& r) {
                qv::print::DrawPrintBackground(page, true, {}, 0, qv::rgbColor(20, 60, 30));
                qv::print::DrawPrintCalendar(page, r, o, s, &wallEntries());
            });
        if (!printed) {
            state.SkipWithError("the printer did not start");
            return;
        }
    }
    state.counters["bytes"] = double(QFileInfo(dir.filePath("wall.pdf")).size());
}

// The floor: the same background and calendar drawn at the size the page is composed at.
void BM_WallCalendarScreen(benchmark::State& state) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, dir.filePath("unused.pdf"));
    const CalendarSettings s = wallSettings();
    const qv::print::WallCalendarOptions o = wallOptions();
    const qv::print::WallCalendarPage g =
        qv::print::wallCalendarPage(printer.logicalDpiX(), printer.logicalDpiY(), kScreenDpi,
                                    QSize(printer.width(), printer.height()), o.marginsMm);
    state.counters["width"] = g.bitmapSize.width();
    state.counters["height"] = g.bitmapSize.height();
    for (auto _ : state) {
        QImage page(g.bitmapSize, QImage::Format_RGB32);
        qv::print::DrawPrintBackground(page, true, {}, 0, qv::rgbColor(20, 60, 30));
        qv::print::DrawPrintCalendar(page, g.calendarRect, o, s, &wallEntries());
        benchmark::DoNotOptimize(page.constBits());
    }
}

BENCHMARK(BM_WallCalendar600Dpi)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_WallCalendarScreen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    benchgoal::offscreenUnlessAsked();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    ReportData::get();
    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* floor) {
        const double a = reporter.times[std::string(ours) + "/min_time:3.000"];
        const double b = reporter.times[std::string(floor) + "/min_time:3.000"];
        return b > 0 && a > 0 ? a / b : 0.0;
    };
    std::printf("\n");
    for (const char* t : {"PlainList", "Table"}) {
        reporter.goal("Ratio (same run)  records report of " + std::to_string(kEntries) + " entries over " +
                          std::to_string(kDays) + " days (" + t + ") / bare Details appends",
                      std::string("BM_RecordsReport/") + t + "/min_time:3.000",
                      std::string("BM_AppendDetails/") + t + "/min_time:3.000", 3.0);
    }
    const double wall = ratio("BM_WallCalendar600Dpi", "BM_WallCalendarScreen");
    if (wall > 0)
        std::printf("Ratio (same run)  wall calendar page at 600 dpi / the same calendar at screen size  %.2f  "
                    "(no goal)\n",
                    wall);
    return benchgoal::exitStatus();
}
