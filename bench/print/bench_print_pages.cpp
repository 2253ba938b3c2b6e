// Printing and showing long documents, each step beside Qt doing the same with the same document:
//   note window  a note of 100,000 short paragraphs (a bordered one and a horizontal line now and then)
//                shown in the report window, to its first paint / the document set into a shown
//                QTextEdit of the window's editor's size, to its first paint;
//   note PDF     that note printed to a PDF file as the report window prints it / the same document laid
//                out by Qt at the page's print area and printed by QTextDocument::print to a PDF QPrinter;
//   title report the records report of a day whose one entry has a title of 1,000,000 line breaks,
//                built and shown in the report window, to its first paint / a copy of the document the
//                window showed, shown in a QTextEdit of its editor's size;
//   title PDF    that report printed to a PDF file / that copy laid out and printed by Qt as above.
// Times are the process's CPU time, medians of rounds that alternate each step with its floor, so
// that a shared machine's load weighs on both alike. QUORVEL_BENCH_ROUNDS sets the rounds (3 by
// default, 1 for the title), QUORVEL_BENCH_PARAGRAPHS and QUORVEL_BENCH_LINE_BREAKS the sizes for a quicker look,
// QUORVEL_BENCH_CASE=note or title one of the two.
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintSettings.h"
#include "print/RecordsReport.h"
#include "print/ReportCommands.h"
#include "store/DatabasesDM.h"
#include "../RatioReporter.h"
#include "../editor/PaintWatch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QDate kDay(2025, 3, 5);

using qvbench::cpuMs;

int sizeFromEnvironment(const char* name, int fallback) {
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : fallback;
}

// Short paragraphs as a long list or log has them; every 1,000th bordered, every 1,000th (between
// them) a horizontal line, so that each page's decorations are drawn.
void buildNote(QTextDocument* doc, int paragraphs) {
    QTextCursor c(doc);
    QTextBlockFormat plain, bordered;
    qv::rt::setParagraphBorder(bordered, {qv::rt::ParagraphBorderStyle::Single, 1, qv::rgbColor(0, 0, 0),
                                          qv::rt::AllSides, QMarginsF(2, 1, 2, 1)});
    c.beginEditBlock();
    for (int i = 0; i < paragraphs; ++i) {
        if (i)
            c.insertBlock(i % 1000 == 0 ? bordered : plain);
        // A paragraph of its own, before this one.
        if (i % 1000 == 500)
            qv::rt::insertHorizontalLine(c);
        c.insertText(QStringLiteral("Paragraph %1, a short line of the note.").arg(i));
    }
    c.endEditBlock();
}

struct Data {
    QTemporaryDir dir;
    TDatabasesDM* module = nullptr;
    qv::db::Connection templates;
    qv::print::ReportParts parts;
    QByteArray note;
    int paragraphs = 0, lineBreaks = 0;

    static Data& get() {
        static Data d;
        return d;
    }

private:
    Data() {
        paragraphs = sizeFromEnvironment("QUORVEL_BENCH_PARAGRAPHS", 100000);
        lineBreaks = sizeFromEnvironment("QUORVEL_BENCH_LINE_BREAKS", 1000000);
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("QUORVEL_HOME", QFile::encodeName(dir.path()));
        QDir(dir.path()).mkpath(QStringLiteral("Templates"));
        for (const char* f : {"calendar.qvd", "Templates/PrintTemplates.prt"}) {
            QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/") + QLatin1String(f), dir.filePath(QLatin1String(f)));
            QFile(dir.filePath(QLatin1String(f))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        {
            QTextDocument doc;
            buildNote(&doc, paragraphs);
            note = qv::rt::writeNoteStream(&doc);
        }
        const QString calendar = dir.filePath(QStringLiteral("calendar.qvd"));
        {
            qv::db::Connection c;
            c.open(calendar, qv::db::OpenMode::Shared);
            qv::db::Query q(c, QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date, All_Day) "
                                              "VALUES (?, ?, ?, 'N')"));
            QString title = QStringLiteral("Lines");
            title.reserve(lineBreaks * 2 + 16);
            for (int i = 0; i < lineBreaks; ++i)
                title += i % 10 ? QStringLiteral("\n") : QStringLiteral("\n%1").arg(i);
            const double start = qv::toDateSerial(QDateTime(kDay, QTime(9, 0)));
            q.bind(1, title);
            q.bind(2, start);
            q.bind(3, start + 1.0 / 24);
            q.exec();
        }
        module = new TDatabasesDM;
        module->OpenDatabase(calendar);
        auto* actions = new TRichTextActionsDM;
        LoadPrintSettings(*actions);
        new TPopupMenuControlsFrm;
        RegisterReportPart();
        // The Print dialog's first template unless QUORVEL_BENCH_TEMPLATE names another.
        const QString templateName = qEnvironmentVariableIsSet("QUORVEL_BENCH_TEMPLATE")
                                         ? qEnvironmentVariable("QUORVEL_BENCH_TEMPLATE")
                                         : QStringLiteral("Plain list");
        templates.open(dir.filePath(QStringLiteral("Templates/PrintTemplates.prt")), qv::db::OpenMode::Exclusive);
        for (const qv::print::TemplateItem& t : qv::print::templateList(templates))
            if (t.name == templateName)
                qv::print::readTemplate(templates, t.id, &parts);
    }
};

using qvbench::settle;
using qvbench::waitForPaint;

// A QTextEdit of the size given, shown and painted, to be given a document.
QTextEdit* showEmpty(const QSize& size) {
    auto* edit = new QTextEdit;
    edit->resize(size);
    edit->show();
    waitForPaint(edit);
    return edit;
}

void printPdf(const std::function<void(QPrinter*)>& print, const QString& file) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    print(&printer);
}

struct Steps {
    std::vector<std::vector<double>> ms;
    void add(std::size_t step, double v) {
        if (ms.size() <= step)
            ms.resize(step + 1);
        ms[step].push_back(v);
    }
    double median(std::size_t step) const {
        if (step >= ms.size() || ms[step].empty())
            return 0;
        std::vector<double> m = ms[step];
        std::sort(m.begin(), m.end());
        return m[m.size() / 2];
    }
};

enum Step { WindowOurs, WindowQt, PdfOurs, PdfQt, StepCount };

// The report window shows doc (built by show, timed with it), then prints it; Qt does the same with a
// copy of what the window showed.
void round(const std::function<void()>& show, const QString& name, Steps& steps) {
    Data& d = Data::get();
    double t = cpuMs();
    show();
    TPrintPreviewFrm1* w = qv::print::reportWindow();
    waitForPaint(w);
    steps.add(WindowOurs, cpuMs() - t);
    // Qt shows and prints the very document the window shows, fonts and all.
    const std::unique_ptr<QTextDocument> shown(qv::rt::cloneDocument(w->GetActiveEditor()->document()));
    QTextEdit* edit = showEmpty(w->GetActiveEditor()->size());
    t = cpuMs();
    edit->setDocument(shown->clone(edit));
    waitForPaint(edit);
    steps.add(WindowQt, cpuMs() - t);
    delete edit;
    settle();

    QPrinter* printer = qv::print::ReportPrinter();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(d.dir.filePath(QStringLiteral("ours-%1.pdf").arg(name)));
    t = cpuMs();
    if (qv::print::FormatReport() > 0)
        qv::print::ReportPaginator()->print(printer);
    steps.add(PdfOurs, cpuMs() - t);
    // Qt lays the copy out at the page the paginator uses (the print area at the document's 96 dpi) and
    // prints it: left to lay out at the printer's own resolution, a long document overflows Qt's layout.
    const std::unique_ptr<QTextDocument> printed(shown->clone());
    t = cpuMs();
    printPdf(
        [&printed](QPrinter* p) {
            const QMarginsF mm = qv::print::ReportPaginator()->marginsMm();
            const double k = p->resolution() / 25.4;
            const QRectF area = p->paperRect(QPrinter::DevicePixel)
                                    .adjusted(mm.left() * k, mm.top() * k, -mm.right() * k, -mm.bottom() * k);
            printed->setPageSize(area.size() * (96.0 / p->resolution()));
            printed->print(p);
        },
        d.dir.filePath(QStringLiteral("qt-%1.pdf").arg(name)));
    steps.add(PdfQt, cpuMs() - t);
    w->GetActiveEditor()->document()->setModified(false);
    delete w;
    settle();
}

} // namespace

int main(int argc, char** argv) {
    qvbench::useQuietOffscreen();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Data& d = Data::get();
    const int rounds = sizeFromEnvironment("QUORVEL_BENCH_ROUNDS", 3);
    const struct {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"note",
         [&d] {
             QTextDocument note;
             qv::rt::readNoteStream(&note, d.note);
             qv::print::ShowReportDocument(note);
         }},
        {"title",
         [&d] {
             QTextDocument report;
             qv::print::RecordsReportBuilder builder(d.templates, d.module->ADOConnection1);
             builder.build(d.parts, kDay, kDay, &report);
             qv::print::ShowReportDocument(report);
         }},
    };
    const char* only = std::getenv("QUORVEL_BENCH_CASE");
    for (const auto& c : cases) {
        if (only && QLatin1String(only) != QLatin1String(c.name))
            continue;
        Steps steps;
        // The title's round takes minutes: one, unless asked for more.
        const bool title = QLatin1String(c.name) == QLatin1String("title");
        const int caseRounds = title && !qEnvironmentVariableIsSet("QUORVEL_BENCH_ROUNDS") ? 1 : rounds;
        for (int r = 0; r < caseRounds; ++r)
            round(c.show, QLatin1String(c.name), steps);
        const QString what = QLatin1String(c.name) == QLatin1String("note")
                                 ? QStringLiteral("a note of %1 paragraphs").arg(d.paragraphs)
                                 : QStringLiteral("the report of a title of %1 line breaks").arg(d.lineBreaks);
        const char* names[] = {"shown in the report window", "printed to PDF"};
        for (int s = 0; s < StepCount / 2; ++s) {
            const double ours = steps.median(2 * s), qt = steps.median(2 * s + 1);
            std::printf("%s %s: ours %.0f ms CPU, Qt %.0f ms CPU\n", qPrintable(what), names[s], ours, qt);
            benchgoal::check(
                qPrintable(what + QLatin1Char(' ') + QLatin1String(names[s]) + QStringLiteral(" / Qt doing the same")),
                qt > 0 ? ours / qt : 0, 1.5);
        }
    }
    return benchgoal::exitStatus();
}
