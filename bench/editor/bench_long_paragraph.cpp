// A note of one paragraph of 1,000,000 characters, with blanks every eight letters and without any
// (a pasted key or log), through the steps a user takes with it, each beside Qt doing the same with
// the same text:
//   opening  the entry editor to its first paint / the document set into a shown QTextEdit of the
//            note editor's size, to its first paint;
//   Description tab  the entry editor's Description tab shown, to its first paint / the document set
//            into a shown QTextEdit of that tab's editor's size, to its first paint;
//   preview  the notes preview popup shown with the stored note, to its first paint / the document set
//            into a shown QTextEdit of the popup viewer's size, to its first paint (the popup shows
//            only a copy cut to what fills the screen, so its goal is also under a second of CPU);
//   a letter typed into the focused note, one key event to the next paint / the same in that QTextEdit;
//   OK       the note turned into the stored stream and the window closed / the QTextEdit's document
//            written as HTML, stored in a row of an SQLite table and the QTextEdit closed (five times a
//            round, on editors opened anew);
//   report   the records report of that day built and shown in the report window, to its first paint /
//            a copy of the document the report window showed, shown in a QTextEdit of its editor's size;
//   PDF      the report printed to a PDF file / QTextDocument::print of that copy to a PDF QPrinter;
//   note PDF the note printed to a PDF file as the report window prints / QTextDocument::print of the
//            note's document to a PDF QPrinter.
// Then the CPU an idle note editor on the Description tab holding the paragraph takes while its caret
// blinks, and an idle entry editor whose subject holds as many characters; then the grid's cell editor
// on a title of as many characters: idle, beside a plain QLineEdit holding the same text with its caret
// blinking, and a letter typed into it, beside the same letter typed into that QLineEdit.
// Times are the process's CPU time: Qt alone needs a minute for some of these steps without blanks,
// and on a shared machine the wall clock says more about the neighbours. Each step alternates with its
// floor; QUORVEL_BENCH_ROUNDS sets the rounds (3 by default, 1 without blanks; the median counts), and
// QUORVEL_BENCH_PARAGRAPH_CHARS the paragraph's length for a quicker look.
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RecordPreviewFrm.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridEditing.h"
#include "mainwin/GridView.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/RichTextEditor.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintSettings.h"
#include "print/RecordsReport.h"
#include "print/ReportCommands.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "../RatioReporter.h"
#include "PaintWatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <sqlcipher/sqlite3.h>

namespace {

const QDate kDay(2025, 3, 5);

using qvbench::cpuMs;

int paragraphChars() {
    const int n = qEnvironmentVariableIntValue("QUORVEL_BENCH_PARAGRAPH_CHARS");
    return n > 0 ? n : 1000000;
}

// Letters as a key or a log has them, a blank after every eighth when spaced.
QString paragraph(bool spaced) {
    QString text;
    const int n = paragraphChars();
    text.reserve(n);
    quint32 s = 2463534242u;
    for (int i = 0; i < n; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        text.append(spaced && i % 9 == 8 ? QChar(u' ') : QChar(char16_t(u'a' + s % 26)));
    }
    return text;
}

struct Data {
    QTemporaryDir dir;
    TDatabasesDM* module = nullptr;
    TRichTextActionsDM* actions = nullptr;
    qv::db::Connection templates;
    qv::print::ReportParts parts;
    QString ids[2];     // the entries: spaced, unbroken
    QByteArray note[2]; // their notes as stored
    // Where Qt's floor stores the note it wrote out: one row of a table of its own.
    sqlite3* floorDb = nullptr;
    sqlite3_stmt* floorStore = nullptr;

    static Data& get() {
        static Data d;
        return d;
    }

private:
    Data() {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("QUORVEL_HOME", QFile::encodeName(dir.path()));
        QDir(dir.path()).mkpath(QStringLiteral("Templates"));
        QDir(dir.path()).mkpath(QStringLiteral("Dictionaries"));
        for (const char* f :
             {"calendar.qvd", "Templates/PrintTemplates.prt", "Dictionaries/en_US.dic", "Dictionaries/en_US.aff"}) {
            QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/") + QLatin1String(f), dir.filePath(QLatin1String(f)));
            QFile(dir.filePath(QLatin1String(f))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        const QString calendar = dir.filePath(QStringLiteral("calendar.qvd"));
        {
            qv::db::Connection c;
            c.open(calendar, qv::db::OpenMode::Shared);
            for (int k = 0; k < 2; ++k) {
                QTextDocument doc;
                QTextCursor(&doc).insertText(paragraph(k == 0));
                note[k] = qv::rt::writeNoteStream(&doc);
                qv::db::Query q(c, QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date, All_Day, "
                                                  "Description) VALUES (?, ?, ?, 'N', ?)"));
                // A day each, so that each report holds one of them.
                const double start = qv::toDateSerial(QDateTime(kDay.addDays(k), QTime(9, 0)));
                q.bind(1, k == 0 ? QStringLiteral("Spaced") : QStringLiteral("Unbroken"));
                q.bind(2, start);
                q.bind(3, start + 1.0 / 24);
                q.bind(4, note[k]);
                q.exec();
                ids[k] = QString::number(c.lastInsertId());
            }
        }
        module = new TDatabasesDM;
        module->OpenDatabase(calendar);
        actions = new TRichTextActionsDM;
        LoadPrintSettings(*actions);
        new TPopupMenuControlsFrm;
        RegisterEntryEditors();
        RegisterReportPart();
        sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("floor.db"))).constData(), &floorDb);
        sqlite3_exec(floorDb, "CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Body BLOB); INSERT INTO Notes VALUES (1, '')",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(floorDb, "UPDATE Notes SET Body = ? WHERE ID = 1", -1, &floorStore, nullptr);
        templates.open(dir.filePath(QStringLiteral("Templates/PrintTemplates.prt")), qv::db::OpenMode::Exclusive);
        for (const qv::print::TemplateItem& t : qv::print::templateList(templates))
            if (t.name == QLatin1String("Plain list"))
                qv::print::readTemplate(templates, t.id, &parts);
    }
};

using qvbench::settle;
using qvbench::waitForPaint;

// Types one letter into a focused text box, as a key press of the keyboard arrives, up to the paint.
void typeLetter(QWidget* box) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(box, &release);
    waitForPaint(box->window());
}

// Gives a text box the keyboard as a click would, and runs the events that follow.
void focus(QWidget* box) {
    QApplication::setActiveWindow(box->window());
    box->setFocus(Qt::MouseFocusReason);
    settle();
}

// A QTextEdit of the size given, shown and painted, to be given a document.
QTextEdit* showEmpty(const QSize& size) {
    auto* edit = new QTextEdit;
    edit->resize(size);
    edit->show();
    waitForPaint(edit);
    return edit;
}

// The milliseconds of CPU each step of a round takes, medians over the rounds.
struct Steps {
    std::vector<std::vector<double>> ms;
    void add(std::size_t step, double v) {
        if (ms.size() <= step)
            ms.resize(step + 1);
        ms[step].push_back(v);
    }
    double median(std::size_t step) {
        if (step >= ms.size() || ms[step].empty())
            return 0;
        std::vector<double> m = ms[step];
        std::sort(m.begin(), m.end());
        return m[m.size() / 2];
    }
};

enum Step {
    OpenOurs,
    OpenQt,
    TypeOurs,
    TypeQt,
    OkOurs,
    OkQt,
    ReportOurs,
    ReportQt,
    PdfOurs,
    PdfQt,
    DescriptionOurs,
    DescriptionQt,
    PreviewOurs,
    PreviewQt,
    NotePdfOurs,
    NotePdfQt,
    StepCount
};

void printPdf(const std::function<void(QPrinter*)>& print, const QString& file) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    print(&printer);
}

// The program's entry editor on entry k and Qt's editor beside it, each with a letter typed into
// the note, as a user has them when reaching for OK.
struct Typed {
    TAppointmentsFrm* form = nullptr;
    qv::RichTextEditor* note = nullptr;
    QTextEdit* edit = nullptr;
};

// Opens both editors and types into each; the steps' times go to steps when given.
Typed openAndType(int k, Steps* steps) {
    Data& d = Data::get();
    const auto add = [steps](Step step, double ms) {
        if (steps)
            steps->add(step, ms);
    };
    Typed typed;
    double t = cpuMs();
    EntryEditorForms().OpenEntryEditor(FindEventByID(d.ids[k]));
    typed.form = EntryEditorForms().FEditorForms().value(0);
    waitForPaint(typed.form);
    add(OpenOurs, cpuMs() - t);
    typed.note = typed.form->findChild<qv::RichTextEditor*>(QStringLiteral("generalNoteEdit"));

    auto* doc = new QTextDocument;
    qv::rt::readNoteStream(doc, d.note[k]);
    typed.edit = showEmpty(typed.note->size());
    t = cpuMs();
    typed.edit->setDocument(doc);
    waitForPaint(typed.edit);
    add(OpenQt, cpuMs() - t);
    doc->setParent(typed.edit);

    if (steps) {
        // The Description tab, first shown with the note as read, and back.
        auto* tabs = typed.form->findChild<QTabWidget*>(QStringLiteral("pages"));
        const auto* description = typed.form->findChild<qv::RichTextEditor*>(QStringLiteral("descriptionNoteEdit"));
        t = cpuMs();
        qvbench::runToPaint(typed.form, [tabs] { tabs->setCurrentIndex(1); });
        add(DescriptionOurs, cpuMs() - t);
        auto* shownDoc = new QTextDocument;
        qv::rt::readNoteStream(shownDoc, d.note[k]);
        QTextEdit* shown = showEmpty(description->size());
        // Its scroll bar in place, as the note needs it: laid out once.
        shown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        settle();
        t = cpuMs();
        shown->setDocument(shownDoc);
        waitForPaint(shown);
        add(DescriptionQt, cpuMs() - t);
        shownDoc->setParent(shown);
        delete shown;
        qvbench::runToPaint(typed.form, [tabs] { tabs->setCurrentIndex(0); });
    }

    focus(typed.note);
    t = cpuMs();
    typeLetter(typed.note);
    add(TypeOurs, cpuMs() - t);
    focus(typed.edit);
    t = cpuMs();
    typeLetter(typed.edit);
    add(TypeQt, cpuMs() - t);
    focus(typed.note); // as it was when the user reached for OK
    return typed;
}

// OK in the program's editor, then Qt's editor's note stored and the editor closed.
void pressOk(const Typed& typed, Steps& steps) {
    Data& d = Data::get();
    QPointer<TAppointmentsFrm> closing(typed.form);
    double t = cpuMs();
    typed.form->SaveFromEditor(typed.form->findChild<QPushButton*>(QStringLiteral("okButton")));
    while (closing) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    steps.add(OkOurs, cpuMs() - t);
    t = cpuMs();
    const QByteArray html = typed.edit->document()->toHtml().toUtf8();
    sqlite3_bind_blob(d.floorStore, 1, html.constData(), int(html.size()), SQLITE_STATIC);
    sqlite3_step(d.floorStore);
    sqlite3_reset(d.floorStore);
    typed.edit->close();
    delete typed.edit;
    steps.add(OkQt, cpuMs() - t);
    settle();
}

// OK takes a few milliseconds, where a moment's load on a shared machine shows: each round presses it
// this many times, on editors opened and typed into anew.
constexpr int kOkPresses = 5;

// One round on entry k: each of the program's steps, then Qt doing the same at once, so that the load
// of a shared machine weighs on both alike.
void round(int k, Steps& steps) {
    Data& d = Data::get();
    pressOk(openAndType(k, &steps), steps);
    for (int i = 1; i < kOkPresses; ++i)
        pressOk(openAndType(k, nullptr), steps);

    // The notes preview of the stored note under a row, at a grid's width.
    double t = cpuMs();
    auto* preview = new TRecordPreviewFrm;
    qvbench::runToPaint(preview, [&] { preview->ShowNote(d.note[k], 700, 20, 120); });
    steps.add(PreviewOurs, cpuMs() - t);
    const QSize viewerSize = preview->findChild<QTextEdit*>(QStringLiteral("noteViewer"))->size();
    delete preview;
    settle();
    {
        auto* previewDoc = new QTextDocument;
        qv::rt::readNoteStream(previewDoc, d.note[k]);
        QTextEdit* shown = showEmpty(viewerSize);
        shown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        settle();
        t = cpuMs();
        shown->setDocument(previewDoc);
        waitForPaint(shown);
        steps.add(PreviewQt, cpuMs() - t);
        previewDoc->setParent(shown);
        delete shown;
        settle();
    }

    {
        QTextDocument note;
        qv::rt::readNoteStream(&note, d.note[k]);
        t = cpuMs();
        printPdf(
            [&note](QPrinter* printer) {
                qv::rt::Paginator* pages = qv::print::ReportPaginator();
                pages->setDocument(&note);
                pages->format(printer);
                pages->print(printer);
            },
            d.dir.filePath(QStringLiteral("ours-note.pdf")));
        steps.add(NotePdfOurs, cpuMs() - t);
        const std::unique_ptr<QTextDocument> printed(note.clone());
        printed->setPageSize(QSizeF());
        t = cpuMs();
        printPdf([&printed](QPrinter* printer) { printed->print(printer); },
                 d.dir.filePath(QStringLiteral("qt-note.pdf")));
        steps.add(NotePdfQt, cpuMs() - t);
    }

    t = cpuMs();
    {
        QTextDocument report;
        qv::print::RecordsReportBuilder builder(d.templates, d.module->ADOConnection1);
        builder.build(d.parts, kDay.addDays(k), kDay.addDays(k), &report);
        TPrintPreviewFrm1* w = qv::print::ShowReportDocument(report);
        waitForPaint(w);
    }
    steps.add(ReportOurs, cpuMs() - t);
    TPrintPreviewFrm1* w = qv::print::reportWindow();
    // Qt shows and prints the very document the window shows, fonts and all.
    const std::unique_ptr<QTextDocument> shownReport(w->GetActiveEditor()->document()->clone());
    QTextEdit* shown = showEmpty(w->GetActiveEditor()->size());
    t = cpuMs();
    shown->setDocument(shownReport->clone(shown));
    waitForPaint(shown);
    steps.add(ReportQt, cpuMs() - t);
    delete shown;
    settle();

    t = cpuMs();
    printPdf(
        [](QPrinter* printer) {
            qv::rt::Paginator* pages = qv::print::ReportPaginator();
            pages->setDocument(qv::print::reportWindow()->GetActiveEditor()->document());
            pages->format(printer);
            pages->print(printer);
        },
        d.dir.filePath(QStringLiteral("ours.pdf")));
    steps.add(PdfOurs, cpuMs() - t);
    // Printed as built, without the width of the editor that showed it: Qt's print would take that
    // width for a first layout at the printer's resolution.
    const std::unique_ptr<QTextDocument> printed(shownReport->clone());
    printed->setPageSize(QSizeF());
    t = cpuMs();
    printPdf([&printed](QPrinter* printer) { printed->print(printer); }, d.dir.filePath(QStringLiteral("qt.pdf")));
    steps.add(PdfQt, cpuMs() - t);
    w->GetActiveEditor()->document()->setModified(false);
    delete w;
    settle();
}

// CPU milliseconds per second the process takes over five idle seconds, after two to let what the
// last step started end.
double idleCpuPerSecond() {
    {
        QEventLoop settling;
        QTimer::singleShot(2000, &settling, &QEventLoop::quit);
        settling.exec();
    }
    QElapsedTimer wall;
    QEventLoop idle;
    QTimer::singleShot(5000, &idle, &QEventLoop::quit);
    const double t = cpuMs();
    wall.start();
    idle.exec();
    return (cpuMs() - t) * 1000.0 / wall.elapsed();
}

// CPU milliseconds per second that an idle, focused note editor holding entry k takes.
double idleCaret(int k) {
    Data& d = Data::get();
    EntryEditorForms().OpenEntryEditor(FindEventByID(d.ids[k]));
    TAppointmentsFrm* f = EntryEditorForms().FEditorForms().value(0);
    waitForPaint(f);
    // On the Description tab, under its ruler and toolbars.
    f->findChild<QTabWidget*>(QStringLiteral("pages"))->setCurrentIndex(1);
    auto* note = f->findChild<qv::RichTextEditor*>(QStringLiteral("descriptionNoteEdit"));
    waitForPaint(f);
    focus(note);
    typeLetter(note); // the caret where a user left it
    // What the focus started (the dictionary's reading, the first check) ends before the measure.
    const double perSecond = idleCpuPerSecond();
    note->document()->setModified(false);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    delete f;
    settle();
    return perSecond;
}

// CPU milliseconds per second that an idle editor of a new entry takes with the caret in a subject of
// the paragraph's length.
double idleSubject() {
    EntryEditorForms().OpenNewEntryEditor(kDay);
    TAppointmentsFrm* f = EntryEditorForms().FEditorForms().value(0);
    waitForPaint(f);
    auto* subject = f->findChild<QLineEdit*>(QStringLiteral("subjectEdit"));
    subject->setText(paragraph(true));
    focus(subject);
    waitForPaint(f);
    // What opening started (the dictionary's reading) ends before the measure.
    const double perSecond = idleCpuPerSecond();
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    delete f;
    settle();
    return perSecond;
}

// The grid's cell editor on a title of the paragraph's length, and a plain QLineEdit beside it.
struct CellEditor {
    TGridView grid;
    QLineEdit plain;

    CellEditor() {
        grid.setCellDelegate(new TGridEditDelegate(&grid));
        grid.resize(800, 300);
        TEntriesModel* m = grid.model();
        m->insertRow(0);
        const QDateTime start(kDay, QTime(9, 0));
        m->setData(m->index(0, TEntriesModel::Begin), start);
        m->setData(m->index(0, TEntriesModel::End), start.addSecs(3600));
        m->setData(m->index(0, TEntriesModel::Title), paragraph(true));
        grid.show();
        waitForPaint(&grid);
        plain.resize(grid.columnWidth(TEntriesModel::Title), grid.rowHeight(0));
        plain.setMaxLength(std::numeric_limits<int>::max());
        plain.setText(paragraph(true));
        plain.show();
        waitForPaint(&plain);
    }
    // The cell editor open on the title and focused, its caret at the end. Focusing
    // the plain QLineEdit closes it, as any focus that leaves it does.
    QLineEdit* editor() {
        QLineEdit* open = nullptr;
        for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                open = e;
        if (!open) {
            QApplication::setActiveWindow(&grid);
            grid.edit(grid.model()->index(0, TEntriesModel::Title));
            for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    open = e;
            // It opens with the title selected: the caret goes to its end, as in the plain one.
            open->end(false);
        }
        focus(open);
        return open;
    }
};

// Idle CPU milliseconds per second of the cell editor and of the plain QLineEdit, each focused in turn.
std::pair<double, double> idleCellEditor(CellEditor& c) {
    c.editor();
    const double ours = idleCpuPerSecond();
    focus(&c.plain);
    const double qt = idleCpuPerSecond();
    return {ours, qt};
}

// CPU milliseconds of a letter typed into the cell editor and into the plain QLineEdit, medians of five.
std::pair<double, double> typedInCellEditor(CellEditor& c) {
    std::vector<double> ours, qt;
    for (int i = 0; i < 5; ++i) {
        QLineEdit* editor = c.editor();
        double t = cpuMs();
        typeLetter(editor);
        ours.push_back(cpuMs() - t);
        focus(&c.plain);
        t = cpuMs();
        typeLetter(&c.plain);
        qt.push_back(cpuMs() - t);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(qt.begin(), qt.end());
    return {ours[ours.size() / 2], qt[qt.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    qvbench::useQuietOffscreen();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Data::get();
    const int rounds = qEnvironmentVariableIsSet("QUORVEL_BENCH_ROUNDS")
                           ? std::max(1, qEnvironmentVariableIntValue("QUORVEL_BENCH_ROUNDS"))
                           : 3;
    const char* kinds[] = {"with blanks", "without blanks"};
    const char* names[] = {"opening the entry editor", "a typed letter",   "OK",
                           "the records report shown", "the report's PDF", "the Description tab",
                           "the notes preview",        "the note's PDF"};
    // QUORVEL_BENCH_KIND=0 or 1 runs only the paragraph with blanks or the one without; 2 neither, only the
    // idle subject and the cell editor.
    const int only =
        qEnvironmentVariableIsSet("QUORVEL_BENCH_KIND") ? qEnvironmentVariableIntValue("QUORVEL_BENCH_KIND") : -1;
    for (int k = 0; k < 2; ++k) {
        if (only >= 0 && k != only)
            continue;
        Steps steps;
        // Without blanks a round takes Qt minutes: one, unless asked for more.
        const int kindRounds = k == 1 && !qEnvironmentVariableIsSet("QUORVEL_BENCH_ROUNDS") ? 1 : rounds;
        for (int r = 0; r < kindRounds; ++r) {
            round(k, steps);
        }
        std::printf("%d characters in one paragraph %s (PDF: ours %lld bytes, Qt's %lld):\n", paragraphChars(),
                    kinds[k], QFileInfo(Data::get().dir.filePath(QStringLiteral("ours.pdf"))).size(),
                    QFileInfo(Data::get().dir.filePath(QStringLiteral("qt.pdf"))).size());
        for (int s = 0; s < StepCount / 2; ++s) {
            const double ours = steps.median(2 * s), qt = steps.median(2 * s + 1);
            std::printf("  %-28s ours %10.0f ms CPU, Qt %10.0f ms CPU\n", names[s], ours, qt);
            benchgoal::check(std::string(names[s]) + " " + kinds[k] + " / Qt doing the same", qt > 0 ? ours / qt : 0,
                             1.5);
        }
        // The popup shows one screen of the note: it opens at once, whatever Qt takes for the whole.
        benchgoal::check(std::string("the notes preview ") + kinds[k] + ": seconds of CPU",
                         std::max(steps.median(PreviewOurs) / 1000.0, 0.001), 1.0);
    }
    for (int k = 0; k < 2; ++k) {
        if (only >= 0 && k != only)
            continue;
        const double perSecond = idleCaret(k);
        std::printf("idle note editor, its caret blinking in the paragraph %s: %.1f ms CPU a second\n", kinds[k],
                    perSecond);
        // Under 1% of a core, as a share of it.
        benchgoal::check(std::string("idle note editor ") + kinds[k] + ": share of a core, in %",
                         std::max(perSecond / 10.0, 0.001), 1.0);
    }
    const double subject = idleSubject();
    std::printf("idle entry editor, its caret in a subject of %d characters: %.1f ms CPU a second\n", paragraphChars(),
                subject);
    benchgoal::check("idle entry editor with a long subject: share of a core, in %", std::max(subject / 10.0, 0.001),
                     1.0);
    {
        CellEditor cell;
        const auto [idleOurs, idleQt] = idleCellEditor(cell);
        std::printf("idle cell editor on a title of %d characters: %.1f ms CPU a second; a plain QLineEdit "
                    "blinking in it: %.1f\n",
                    paragraphChars(), idleOurs, idleQt);
        benchgoal::check("idle cell editor with a long title: share of a core, in %", std::max(idleOurs / 10.0, 0.001),
                         1.0);
        // Qt's line edit lays out and draws its whole text on every change: the plain one is the floor.
        const auto [typedOurs, typedQt] = typedInCellEditor(cell);
        std::printf("a letter typed into that cell editor: %.0f ms CPU; into the plain QLineEdit: %.0f\n", typedOurs,
                    typedQt);
        benchgoal::check("a letter typed into the cell editor / into a plain QLineEdit",
                         typedQt > 0 ? typedOurs / typedQt : 0, 1.5);
    }
    return benchgoal::exitStatus();
}
