// Opening and saving an entry editor on an entry with a large note (200 paragraphs, 10 tables, 10
// pictures), beside the floors: a plain QTextEdit showing the same note loaded as HTML (pictures from
// files beside the page), warm against warm in one process and first against first in fresh ones, each
// up to its first paint, and SaveEntry of the same row with the stream already serialized. Then a photo
// of 8000 x 8000 pixels pasted into a note, as JPEG and as PNG: the peak resident memory of paste, save
// and reopen over idle, and opening that note beside its floor (the photo's decode at the size drawn
// plus opening the note without it, in alternated runs).
#include "app/WindowSettings.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/RichTextActionsDM.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/HtmlFormat.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"
#include "../RatioReporter.h"
#include "PaintWatch.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QProcess>
#include <QTextEdit>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace {

QByteArray buildNote() {
    QTextDocument doc;
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int i = 0; i < 200; ++i) {
        if (i)
            c.insertBlock();
        c.insertText(QStringLiteral("Paragraph %1 with ").arg(i), QTextCharFormat());
        c.insertText(QStringLiteral("bold words"), bold);
        c.insertText(QStringLiteral(" and plain text after them, long enough to wrap a line or two."),
                     QTextCharFormat());
        if (i % 20 == 0) {
            qv::rt::insertPicture(c, png);
            c.insertBlock();
            qv::rt::insertTable(c, 3, 4);
            c.movePosition(QTextCursor::End);
        }
    }
    return qv::rt::writeNoteStream(&doc);
}

struct Data {
    QTemporaryDir dir;
    QByteArray note;
    TDatabasesDM* module = nullptr;
    TRichTextActionsDM* actions = nullptr;
    QString id;
    QString html; // the note as a page, its pictures in htmlDir

    Data() {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        const QString calendar = dir.filePath(QStringLiteral("calendar.qvd"));
        QFile::copy(QStringLiteral(QV_EMPTY_CALENDAR), calendar);
        QFile(calendar).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        note = buildNote();
        {
            QTextDocument doc;
            qv::rt::readNoteStream(&doc, note);
            qv::rt::HtmlOptions o;
            o.imagesDir = dir.filePath(QStringLiteral("note.images"));
            o.imagesHref = QStringLiteral("note.images");
            qv::rt::writeHtml(&doc, o, &html, nullptr, nullptr);
        }
        {
            qv::db::Connection c;
            c.open(calendar, qv::db::OpenMode::Shared);
            qv::db::Query q(c, QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date, All_Day, Description) "
                                              "VALUES (?, ?, ?, 'N', ?)"));
            const double start = qv::toDateSerial(QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
            q.bind(1, QStringLiteral("Long note"));
            q.bind(2, start);
            q.bind(3, start + 1.0 / 24);
            q.bind(4, note);
            q.exec();
            id = QString::number(c.lastInsertId());
        }
        module = new TDatabasesDM;
        module->OpenDatabase(calendar);
        actions = new TRichTextActionsDM;
        RegisterEntryEditors();
    }
    static Data& get() {
        static Data d;
        return d;
    }
};

// Runs the events up to the first paint of window.
void waitForPaint(const QWidget* window) {
    qvbench::runToPaint(window, [] {});
}

// Opens the editor and runs the events up to its first paint: the window as the user first sees it.
// The window paints all its controls in one go.
TAppointmentsFrm* openEditor(const QString& id = Data::get().id) {
    qv::SchedulerEvent* e = FindEventByID(id);
    EntryEditorForms().OpenEntryEditor(e);
    TAppointmentsFrm* f = EntryEditorForms().FEditorForms().value(0);
    if (f)
        waitForPaint(f);
    return f;
}

// The floor from outside our code: a plain rich-text box showing the same note, read from HTML, at the
// editor's size, up to its first paint.
QTextEdit* showHtml(const QSize& size) {
    Data& d = Data::get();
    auto* edit = new QTextEdit;
    edit->document()->setBaseUrl(QUrl::fromLocalFile(d.dir.path() + QLatin1Char('/')));
    edit->setHtml(d.html);
    edit->resize(size);
    edit->show();
    waitForPaint(edit);
    return edit;
}

// What any window of the editor's size pays up to its first paint, whatever it shows: a plain window
// holding one label (its buffer, filled; and in a fresh process the platform, the style and the font
// database as well).
QWidget* showBareWindow(const QSize& size) {
    auto* window = new QWidget;
    new QLabel(QStringLiteral("Long note"), window);
    window->resize(size);
    window->show();
    waitForPaint(window);
    return window;
}

QSize editorSize() {
    static const QSize size = [] {
        TAppointmentsFrm* f = openEditor();
        const QSize s = f ? f->size() : QSize(800, 600);
        delete f;
        return s;
    }();
    return size;
}

// Runs what a closed window left behind, so that the next opening does not pay for it, and gives the
// freed heap back: whether the allocator keeps a closed window's pages depends on what else that window
// freed (after the editor it mostly does not, after the floor it does), and the first paint into fresh
// pages costs several milliseconds. So every opening starts as one after idle does.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    malloc_trim(0);
}

// Pages the process has faulted in so far. On this kind of machine a page touched for the first time
// costs tens of microseconds, so these counts explain much of both openings' times.
long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void BM_QTextEditShowsHtml(benchmark::State& state) {
    Data& d = Data::get();
    const QSize size = editorSize();
    for (auto _ : state) {
        QTextEdit* edit = showHtml(size);
        state.PauseTiming();
        delete edit;
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(d.html.size());
    // The floor shows the pictures too: they load from the files beside the page.
    QTextEdit check;
    check.document()->setBaseUrl(QUrl::fromLocalFile(d.dir.path() + QLatin1Char('/')));
    check.setHtml(d.html);
    const qsizetype src = d.html.indexOf(QLatin1String("<img src=\""));
    const QString name =
        src < 0 ? QString() : d.html.mid(src + 10, d.html.indexOf(QLatin1Char('"'), src + 10) - src - 10);
    state.counters["picture loaded"] = check.document()->resource(QTextDocument::ImageResource, QUrl(name)).isValid();
}

void BM_OpenEditor(benchmark::State& state) {
    Data::get();
    for (auto _ : state) {
        TAppointmentsFrm* f = openEditor();
        state.PauseTiming();
        delete f;
        state.ResumeTiming();
    }
}

void BM_SaveEntryFloor(benchmark::State& state) {
    Data& d = Data::get();
    qv::SchedulerEvent* e = FindEventByID(d.id);
    TEventFields fields;
    fields.WriteExtra = true;
    fields.Description = d.note;
    int n = 0;
    for (auto _ : state) {
        e->setCaption(QStringLiteral("Saved %1").arg(++n));
        benchmark::DoNotOptimize(SaveEntry(e, false, false, fields));
    }
}

void BM_SaveEditor(benchmark::State& state) {
    TAppointmentsFrm* f = openEditor();
    int n = 0;
    for (auto _ : state) {
        f->findChild<QLineEdit*>(QStringLiteral("subjectEdit"))
            ->setText(QStringLiteral("Applied %1").arg(++n)); // marks the window modified
        benchmark::DoNotOptimize(f->SaveFromEditor(f->findChild<QPushButton*>(QStringLiteral("applyButton"))));
    }
    delete f;
}

// ---- A large photo ------------------------------------------------------------------------------------

// Kilobytes of a line of /proc/self/status.
long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Clears the peak resident size: from here VmHWM counts from what is resident now.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// An 8000 x 8000 photo of noise over a gradient, which hardly compresses: about 37 MB as JPEG and
// 192 MB as PNG, the sizes of a large camera picture and of the same picture saved as PNG.
QByteArray bigPhoto(const char* format) {
    QByteArray bytes;
    {
        QImage img(8000, 8000, QImage::Format_RGB888);
        quint64 s = 88172645463325252ULL;
        for (int y = 0; y < img.height(); ++y) {
            uchar* line = img.scanLine(y);
            for (int x = 0; x < img.width() * 3; ++x) {
                s ^= s << 13;
                s ^= s >> 7;
                s ^= s << 17;
                line[x] = uchar(((x / 3) * 255 / 8000 + y * 255 / 8000) / 2 + int(s % 81) - 40);
            }
        }
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        // PNG stored without compression: compressing noise takes minutes and gains nothing.
        img.save(&buf, format, QByteArray(format) == "PNG" ? 100 : 90);
    }
    malloc_trim(0);
    return bytes;
}

qint64 addRow(const QString& title) {
    qv::db::Query q(Data::get().module->ADOConnection1,
                    QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date, All_Day) VALUES (?, ?, ?, 'N')"));
    const double start = qv::toDateSerial(QDateTime(QDate(2025, 3, 6), QTime(9, 0)));
    q.bind(1, title);
    q.bind(2, start);
    q.bind(3, start + 1.0 / 24);
    q.exec();
    return Data::get().module->ADOConnection1.lastInsertId();
}

// The peak resident memory of each step a user takes with a large picture: paste it into the note
// of an open entry (up to the paint that shows it), OK, open the entry again (up to its first paint),
// and add a word to the note and OK. Each peak is read from a reset of VmHWM at its step's start and set against idle,
// the resident size before the first.
struct PictureSteps {
    QString id;
    qint64 fileBytes = 0;
    long idleKb = 0, pasteKb = 0, saveKb = 0, reopenKb = 0, editKb = 0;
    QSize drawn; // the picture's size as the reopened editor draws it

    long peakKb() const { return std::max({pasteKb, saveKb, reopenKb, editKb}); }

    void run(const QByteArray& bytes, const QString& mimeType, const QString& title) {
        Data& d = Data::get();
        fileBytes = bytes.size();
        id = QString::number(addRow(title));
        d.module->ReloadEntries();
        settle();
        resetPeak();
        idleKb = statusKb("VmRSS:");

        TAppointmentsFrm* f = openEditor(id);
        auto* mime = new QMimeData;
        mime->setData(mimeType, QByteArray(bytes.constData(), bytes.size())); // as if received
        QGuiApplication::clipboard()->setMimeData(mime);
        auto* note = f->findChild<qv::RichTextEditor*>(QStringLiteral("generalNoteEdit"));
        note->setFocus();
        note->paste();
        // The picture came from another program, which keeps it; here the clipboard is ours, and would
        // hold the bytes on for as long as the run.
        QGuiApplication::clipboard()->clear();
        note->viewport()->update();
        waitForPaint(f);
        pasteKb = statusKb("VmHWM:");

        resetPeak();
        QPointer<TAppointmentsFrm> closing(f);
        f->SaveFromEditor(f->findChild<QPushButton*>(QStringLiteral("okButton")));
        for (int i = 0; closing && i < 1000; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        saveKb = statusKb("VmHWM:");

        settle();
        resetPeak();
        TAppointmentsFrm* again = openEditor(id);
        reopenKb = statusKb("VmHWM:");
        const auto* againNote = again->findChild<qv::RichTextEditor*>(QStringLiteral("generalNoteEdit"));
        const QList<int> pos = qv::rt::picturePositions(againNote->document());
        if (!pos.isEmpty()) {
            QTextCursor c(againNote->document());
            c.setPosition(pos.first() + 1);
            drawn = qv::rt::pictureInfo(c.charFormat()).displaySize * again->devicePixelRatio();
        }
        // A word added to the note opened again, and OK.
        resetPeak();
        auto* againEdit = again->findChild<qv::RichTextEditor*>(QStringLiteral("generalNoteEdit"));
        againEdit->setFocus();
        againEdit->moveCursor(QTextCursor::End);
        againEdit->insertPlainText(QStringLiteral(" again"));
        closing = again;
        again->SaveFromEditor(again->findChild<QPushButton*>(QStringLiteral("okButton")));
        for (int i = 0; closing && i < 1000; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        editKb = statusKb("VmHWM:");
        delete closing.data();
        settle();
    }

    void report(const char* what, double limitMb) const {
        auto mb = [this](long kb) { return (kb - idleKb) / 1024.0; };
        std::printf("%s (%.1f MB) drawn at %dx%d: idle %.0f MB; over it paste %.0f MB, OK %.0f MB, reopen %.0f MB, "
                    "a word added and OK %.0f MB\n",
                    what, fileBytes / 1048576.0, drawn.width(), drawn.height(), idleKb / 1024.0, mb(pasteKb),
                    mb(saveKb), mb(reopenKb), mb(editKb));
        benchgoal::check(std::string(what) + ": paste, OK, reopen, edit: peak MB over idle",
                         idleKb > 0 && peakKb() > 0 ? std::max(mb(peakKb()), 0.001) : 0.0, limitMb);
    }
};

struct Photo {
    QByteArray jpeg;
    QString withId, withoutId; // the pasted note, and the same note without its picture
    QSize drawn;               // the picture's size as the editor draws it
    PictureSteps jpegSteps, pngSteps;

    static Photo& get() {
        static Photo p;
        return p;
    }

    void pasteSaveReopen() {
        Data& d = Data::get();
        jpeg = bigPhoto("JPEG");
        jpegSteps.run(jpeg, QStringLiteral("image/jpeg"), QStringLiteral("Photo"));
        withId = jpegSteps.id;
        drawn = jpegSteps.drawn;
        pngSteps.run(bigPhoto("PNG"), QStringLiteral("image/png"), QStringLiteral("Photo as PNG"));
        malloc_trim(0);

        // The same note without the picture.
        QTextDocument doc;
        qv::db::Query q(d.module->ADOConnection1, QStringLiteral("SELECT Description FROM Calendar WHERE ID = ?"));
        q.bind(1, withId.toLongLong());
        q.next();
        qv::rt::readNoteStream(&doc, q.value(0).toByteArray());
        for (int p : qv::rt::picturePositions(&doc)) {
            QTextCursor c(&doc);
            c.setPosition(p);
            c.deleteChar();
        }
        const qint64 without = addRow(QStringLiteral("No photo"));
        qv::db::Query u(d.module->ADOConnection1, QStringLiteral("UPDATE Calendar SET Description = ? WHERE ID = ?"));
        u.bind(1, qv::rt::writeNoteStream(&doc));
        u.bind(2, without);
        u.exec();
        d.module->ReloadEntries();
        withoutId = QString::number(without);
    }
};

void BM_OpenPhotoNote(benchmark::State& state) {
    const Photo& p = Photo::get();
    for (auto _ : state) {
        TAppointmentsFrm* f = openEditor(p.withId);
        state.PauseTiming();
        delete f;
        state.ResumeTiming();
    }
}

void BM_OpenNoteWithoutPhoto(benchmark::State& state) {
    const Photo& p = Photo::get();
    for (auto _ : state) {
        TAppointmentsFrm* f = openEditor(p.withoutId);
        state.PauseTiming();
        delete f;
        state.ResumeTiming();
    }
}

// The photo decoded at the size the editor draws it, the least way Qt's JPEG reader does it: at the
// smallest of the decoder's own reductions that covers that size, into pixels kept from the last run
// (fresh pages cost as much as the decode here), then smoothed down to the size.
QImage decodePhoto(const Photo& p) {
    static QImage kept;
    QBuffer buf;
    buf.setData(p.jpeg);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, "jpeg");
    const QSize size = r.size();
    for (const int k : {8, 4, 2}) {
        const QSize reduced((size.width() + k - 1) / k, (size.height() + k - 1) / k);
        if (reduced.width() >= p.drawn.width() && reduced.height() >= p.drawn.height()) {
            r.setScaledSize(reduced);
            break;
        }
    }
    r.read(&kept);
    return kept.scaled(p.drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void BM_DecodePhotoAtDrawnSize(benchmark::State& state) {
    const Photo& p = Photo::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodePhoto(p));
}

BENCHMARK(BM_QTextEditShowsHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEntryFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPhotoNote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenNoteWithoutPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePhotoAtDrawnSize)->Unit(benchmark::kMillisecond);

// The first opening of a process that has shown nothing before: the editor on the note, the floor (a
// QTextEdit given the note's HTML at the editor's size) or a bare window of that size, each up to its
// first paint. Prints milliseconds. Each process first writes the editor's bounds an earlier session
// saved, as the warm openings have them (which leaves the settings read, as the program's are before
// any editor opens), but for "editor-ever": a user's first opening ever, which sizes the window to the
// note bars and so builds them.
int timeFirstOpening(const QString& what, const QRect& bounds) {
    Data::get();
    if (what != QLatin1String("editor-ever"))
        WriteFormBounds(TBoundsKey::CalendarForm, {bounds.left(), bounds.top(), bounds.width(), bounds.height()});
    const QSize size = bounds.size();
    QElapsedTimer t;
    t.start();
    QWidget* w = what.startsWith(QLatin1String("editor")) ? static_cast<QWidget*>(openEditor())
                 : what == QLatin1String("floor") ? static_cast<QWidget*>(showHtml(size))
                                                  : showBareWindow(size);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!w)
        return 1;
    std::printf("%.3f\n", ms);
    delete w;
    return 0;
}

struct FirstOpenings {
    double editor = -1, floor = -1, bare = -1, editorEver = -1;
};

// The medians of the first openings over fresh processes, taking turns; all -1 when one failed.
FirstOpenings firstOpeningMedians(const QRect& bounds, int rounds = 11) {
    std::vector<double> ms[4];
    const QString kinds[4] = {QStringLiteral("editor"), QStringLiteral("floor"), QStringLiteral("bare"),
                              QStringLiteral("editor-ever")};
    const QString geometry =
        QStringLiteral("%1,%2,%3x%4").arg(bounds.left()).arg(bounds.top()).arg(bounds.width()).arg(bounds.height());
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < 4; ++k) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--first-opening"), kinds[k], geometry});
            bool ok = false;
            if (child.waitForFinished(-1) && child.exitCode() == 0)
                ms[k].push_back(child.readAllStandardOutput().trimmed().toDouble(&ok));
            if (!ok)
                return {};
        }
    }
    for (auto& m : ms)
        std::sort(m.begin(), m.end());
    return {ms[0][ms[0].size() / 2], ms[1][ms[1].size() / 2], ms[2][ms[2].size() / 2], ms[3][ms[3].size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    qvbench::useQuietOffscreen();
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--first-opening") == 0) {
        // left,top,widthxheight
        const QStringList g = QString::fromLatin1(argv[3]).split(QRegularExpression(QStringLiteral("[,x]")));
        return timeFirstOpening(QString::fromLatin1(argv[2]),
                                QRect(g.value(0).toInt(), g.value(1).toInt(), g.value(2).toInt(), g.value(3).toInt()));
    }
    benchmark::Initialize(&argc, argv);
    Data::get();
    // Before anything else, so that the peak is this road's own.
    Photo::get().pasteSaveReopen();
    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    // The editor's goal from medians of alternated runs, as the load meets both alike. Each timed opening
    // follows an untimed one of its own kind and a settle(): without them the floor ran the events the
    // closed editor left and took two to four times as long, which flattered the ratio.
    const QSize size = editorSize();
    std::vector<double> ours, floor, bare;
    std::vector<long> oursFaults, floorFaults;
    QElapsedTimer t;
    for (int i = 0; i < 31; ++i) {
        delete openEditor();
        settle();
        long faults = minorFaults();
        t.start();
        QWidget* w = openEditor();
        ours.push_back(t.nsecsElapsed() / 1e6);
        oursFaults.push_back(minorFaults() - faults);
        delete w;
        settle();
        delete showHtml(size);
        settle();
        faults = minorFaults();
        t.start();
        w = showHtml(size);
        floor.push_back(t.nsecsElapsed() / 1e6);
        floorFaults.push_back(minorFaults() - faults);
        delete w;
        settle();
        delete showBareWindow(size);
        settle();
        t.start();
        w = showBareWindow(size);
        bare.push_back(t.nsecsElapsed() / 1e6);
        delete w;
        settle();
    }
    std::sort(ours.begin(), ours.end());
    std::sort(floor.begin(), floor.end());
    std::sort(bare.begin(), bare.end());
    std::sort(oursFaults.begin(), oursFaults.end());
    std::sort(floorFaults.begin(), floorFaults.end());
    const double openMs = ours[ours.size() / 2], floorMs = floor[floor.size() / 2], bareMs = bare[bare.size() / 2];
    std::printf("open editor %.2f ms, a QTextEdit showing the note read from HTML %.2f ms (medians of alternated "
                "runs)\n",
                openMs, floorMs);
    // Both carry what a window of that size costs whatever it shows, which neither can shed.
    std::printf("  of which a bare window of the editor's size with one label, to its first paint: %.2f ms "
                "(its buffer, filled); beyond it the editor takes %.2f ms, the QTextEdit %.2f ms\n",
                bareMs, openMs - bareMs, floorMs - bareMs);
    std::printf(
        "pages faulted in per opening: editor %ld, QTextEdit %ld (medians; the window's 32-bit buffer is %lld)\n",
        oursFaults[oursFaults.size() / 2], floorFaults[floorFaults.size() / 2],
        (qint64(size.width()) * size.height() * 4 + 4095) / 4096);
    benchgoal::check("open editor / a QTextEdit given the note's HTML, both warm", openMs / floorMs, 0.5);
    const TFormBounds saved = ReadFormBounds(TBoundsKey::CalendarForm);
    const auto [firstOpen, firstFloor, firstBare, firstEver] =
        firstOpeningMedians(QRect(saved.Left, saved.Top, size.width(), size.height()));
    std::printf("first opening in a fresh process, to its first paint, each process having written the editor's "
                "bounds an earlier session saved (so its settings are read, as the program's are by then): editor "
                "%.2f ms, a QTextEdit given the note's HTML %.2f ms (medians, taking turns)\n",
                firstOpen, firstFloor);
    std::printf("  of which a fresh process's bare window of that size with one label: %.2f ms (the platform, style, "
                "font database and the window's buffer any first window pays); beyond it the editor takes %.2f ms, "
                "the QTextEdit %.2f ms\n",
                firstBare, firstOpen - firstBare, firstFloor - firstBare);
    std::printf("  a user's first opening ever, no bounds saved (the window takes the note bars' width, so builds "
                "them): %.2f ms\n",
                firstEver);
    benchgoal::check("open editor / a QTextEdit given the note's HTML, both first in a process",
                     firstFloor > 0 ? firstOpen / firstFloor : 0.0, 0.5);
    reporter.goal("save from editor / SaveEntry with the stream", "BM_SaveEditor", "BM_SaveEntryFloor", 2.0);
    const Photo& photo = Photo::get();
    std::printf("8000x8000 JPEG (%.1f MB) drawn at %dx%d\n", photo.jpeg.size() / 1048576.0, photo.drawn.width(),
                photo.drawn.height());
    // The goal from medians of alternated runs: the separate benchmarks above may each meet another load.
    const std::vector<double> ms = benchgoal::alternatedMedians({
        [&] { delete openEditor(photo.withId); },
        [&] { decodePhoto(photo); },
        [&] { delete openEditor(photo.withoutId); },
    });
    std::printf("open photo note %.1f ms, decode at drawn size %.1f ms, open without it %.1f ms (medians of "
                "alternated runs)\n",
                ms[0], ms[1], ms[2]);
    benchgoal::check("open photo note / (decode at drawn size + open without it)", ms[0] / (ms[1] + ms[2]), 1.5);
    // The JPEG's bytes are held once and decoded only at the size drawn; the PNG's are held by the note
    // and by the row that SQLite writes or reads.
    photo.jpegSteps.report("8000x8000 JPEG", 150);
    photo.pngSteps.report("8000x8000 PNG", 2 * photo.pngSteps.fileBytes / 1048576.0 + 150);
    benchmark::Shutdown();
    return benchgoal::exitStatus();
}
