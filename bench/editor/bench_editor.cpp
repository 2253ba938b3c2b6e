// Opening and saving an entry editor on an entry with a large note (200 paragraphs, 10 tables, 10
// pictures), beside the floors: reading the same note stream alone, and SaveEntry of the same row with
// the stream already serialized.
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/RichTextActionsDM.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"
#include "../RatioReporter.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>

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

    Data() {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        const QString calendar = dir.filePath(QStringLiteral("calendar.qvd"));
        QFile::copy(QStringLiteral(QV_EMPTY_CALENDAR), calendar);
        QFile(calendar).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        note = buildNote();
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

// Notes when a widget of a window paints.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QWidget* window) : m_window(window) {}
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget* m_window;
};

// Opens the editor and runs the events up to its first paint: the window as the user first sees it.
// The window paints all its controls in one go.
TAppointmentsFrm* openEditor() {
    qv::SchedulerEvent* e = FindEventByID(Data::get().id);
    EntryEditorForms().OpenEntryEditor(e);
    TAppointmentsFrm* f = EntryEditorForms().FEditorForms().value(0);
    if (f) {
        PaintWatch watch(f);
        qApp->installEventFilter(&watch);
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        qApp->removeEventFilter(&watch);
    }
    return f;
}

void BM_ReadNoteStream(benchmark::State& state) {
    const QByteArray& note = Data::get().note;
    for (auto _ : state) {
        QTextDocument doc;
        benchmark::DoNotOptimize(qv::rt::readNoteStream(&doc, note));
    }
    state.counters["bytes"] = double(note.size());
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
        f->cxTextEdit1->setText(QStringLiteral("Applied %1").arg(++n)); // marks the window modified
        benchmark::DoNotOptimize(f->SaveFromEditor(f->cxButton3));
    }
    delete f;
}

BENCHMARK(BM_ReadNoteStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEntryFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEditor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns on each window it cannot raise or give size hints, which the
    // real one never does; the writes would be timed with the editor.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Data::get();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        const double x = reporter.times[a], y = reporter.times[b];
        return y > 0 ? x / y : 0.0;
    };
    std::printf("open editor / read note stream: %.2f (goal <= 3)\n", ratio("BM_OpenEditor", "BM_ReadNoteStream"));
    std::printf("save from editor / SaveEntry with the stream: %.2f (goal <= 2)\n",
                ratio("BM_SaveEditor", "BM_SaveEntryFloor"));
    benchmark::Shutdown();
    return 0;
}
