// What a month switch on the desktop costs with 100,000 entries in the program's own storage,
// beside the JPEG library's own scaled decode of the background to the screen's size.
#include "app/CalendarState.h"
#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "app/OptionsView.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "desktop/CalendarDrawing.h"
#include "desktop/DesktopCalendar.h"
#include "desktop/StorageEntrySource.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"
#include "../store/CalendarFill.h"
#include "desktop/WallpaperComposer.h"
#include "XDisplayProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "../RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <malloc.h>

namespace {

QTemporaryDir* g_dir = nullptr;
// Whether the switches reach a real X server's root window (not the offscreen or minimal platform).
bool g_display = false;
// Why they are not measured when they are not.
std::string g_noDisplay = "no X display (scripts/bench runs this under Xvfb)";
QString g_jpeg;
ListEntrySource g_entries;
StorageEntrySource g_storageEntries(&EntriesStorage());

// A 4000x3000 photograph stand-in: gradients and noise, so JPEG has real work to do.
void makeBackground() {
    QImage img(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(32));
            line[x] = qRgb((x / 16 + n) & 255, (y / 12 + n) & 255, ((x + y) / 28) & 255);
        }
    }
    g_jpeg = g_dir->filePath(QStringLiteral("background.jpg"));
    img.save(g_jpeg, "JPEG", 90);
}

// The benchmarks' calendar of 100,000 entries (QUORVEL_BENCH_ENTRIES for another count), loaded
// into the storage the way the program does.
void loadCalendar() {
    const QString file = g_dir->filePath(QStringLiteral("calendar.qvd"));
    QFile::copy(QStringLiteral(QV_EMPTY_CALENDAR), file);
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    bool given = false;
    const int count = qEnvironmentVariableIntValue("QUORVEL_BENCH_ENTRIES", &given);
    qvbench::fillCalendar(file, given && count >= 0 ? count : 100000);
    static TDatabasesDM module;
    module.OpenDatabase(file);
}

// Five entries in every one of the 42 cells of any month around 2025.
void makeEntries() {
    for (QDate d(2024, 11, 20); d <= QDate(2026, 2, 10); d = d.addDays(1))
        for (int i = 0; i < 5; ++i)
            g_entries.entries.append({QStringLiteral("Entry number %1 of the day").arg(i + 1),
                                      QDateTime(d, QTime(8 + i, 0)), QDateTime(d, QTime(9 + i, 0)), false, 0});
}

void setUpOptions(int position) {
    qv::app::OptionsView& view = qv::app::optionsView();
    view.showValue(qv::settings::Key::BackgroundPicturePath, g_jpeg);
    view.showValue(qv::settings::Key::BackgroundMode, 1);
    view.showValue(qv::settings::Key::BackgroundPicturePosition, position);
    qv::settings::instance().setValue(qv::settings::Key::BackgroundMode, 1);
    qv::settings::instance().setValue(qv::settings::Key::BackgroundPicturePath, g_jpeg);
    qv::settings::instance().setValue(qv::settings::Key::BackgroundPicturePosition, position);
    qv::settings::instance().setValue(qv::settings::Key::CellMode, 2);
    qv::settings::instance().setValue(qv::settings::Key::CellTransparency, 30);
    qv::settings::instance().setValue(qv::settings::Key::CellBorder, 2);
    qv::settings::instance().setValue(qv::settings::Key::DrawShadows, true);
    qv::settings::instance().setValue(qv::settings::Key::ShadowHorOffset, 4);
    qv::settings::instance().setValue(qv::settings::Key::ShadowVertOffset, 4);
    qv::settings::instance().setValue(qv::settings::Key::ShadowTransparency, 50);
    qv::settings::instance().setValue(qv::settings::Key::ShowWeekNumbers, true);
    qv::settings::instance().setValue(qv::settings::Key::ShowOnPrimaryMonitor, false);
    const int pw = view.previewSize().width(), ph = view.previewSize().height();
    qv::settings::instance().setValue(qv::settings::Key::CalendarLeft, pw * 45 / 100);
    qv::settings::instance().setValue(qv::settings::Key::CalendarTop, ph * 15 / 100);
    qv::settings::instance().setValue(qv::settings::Key::CalendarWidth, pw * 50 / 100);
    qv::settings::instance().setValue(qv::settings::Key::CalendarHeight, ph * 70 / 100);
}

// The floor: the JPEG library decodes at its reduction and Qt scales the rest of the way.
void BM_ScaledDecode(benchmark::State& state) {
    const QSize size = QGuiApplication::primaryScreen()->size();
    for (auto _ : state) {
        QImageReader reader(g_jpeg);
        reader.setScaledSize(size);
        benchmark::DoNotOptimize(reader.read());
    }
}
BENCHMARK(BM_ScaledDecode)->Unit(benchmark::kMillisecond);

// Our own way to the background of a new picture: decode at the reduction that covers the screen,
// then lay it out and scale it.
void BM_DecodeAndScaleBackground(benchmark::State& state) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const BackgroundTarget target{screen->size(), QPoint(), true, screen->size()};
    for (auto _ : state) {
        QImage picture;
        loadPictureFile(g_jpeg, picture, nullptr, decodeCover(target, bpStretch));
        benchmark::DoNotOptimize(drawDesktopBackground(target, picture, bpStretch, clBlack));
    }
}
BENCHMARK(BM_DecodeAndScaleBackground)->Unit(benchmark::kMillisecond);

// The whole switch: compose over the kept background, draw the month with its entries, save
// Quorvel.bmp and put it on the root window.
void BM_MonthSwitch(benchmark::State& state) {
    if (!g_display) {
        state.SkipWithError(g_noDisplay.c_str());
        return;
    }
    setUpOptions(bpStretch);
    SetCalendarEntrySource(&g_storageEntries);
    DesktopServices& desktop = *qv::app::desktop();      // installed by main
    desktop.UpdateDesktopWallpaper(g_jpeg, true, false); // the first redraw decodes
    for (auto _ : state) {
        ++ShownMonth;
        if (ShownMonth > 12)
            ShownMonth = 1;
        desktop.UpdateDesktopWallpaper(g_jpeg, true, false);
    }
    SetCalendarEntrySource(nullptr);
    state.counters["monitors"] = double(QGuiApplication::screens().size());
}
BENCHMARK(BM_MonthSwitch)->Unit(benchmark::kMillisecond);

// What the switch asks of the storage: each of the 42 days' first entries, through the program's
// own source, as the drawing reads them.
void BM_MonthEntries(benchmark::State& state) {
    int month = 0, count = 0;
    for (auto _ : state) {
        const QDate first = QDate(2024, 1 + month++ % 12, 1).addDays(-3);
        g_storageEntries.prepareWindow(first, first.addDays(41), int(state.range(0)));
        count = 0;
        for (QDate d = first; d <= first.addDays(41); d = d.addDays(1))
            count += int(g_storageEntries.entriesOfDay(d).size());
        g_storageEntries.releaseWindow();
        benchmark::DoNotOptimize(count);
    }
    state.counters["entries"] = count;
}
BENCHMARK(BM_MonthEntries)->Arg(8)->Unit(benchmark::kMillisecond);

// The first switch after the program went idle and handed back what the switch rebuilds.
void BM_MonthSwitchAfterIdle(benchmark::State& state) {
    if (!g_display) {
        state.SkipWithError(g_noDisplay.c_str());
        return;
    }
    setUpOptions(bpStretch);
    SetCalendarEntrySource(&g_storageEntries);
    DesktopServices& desktop = *qv::app::desktop();
    desktop.UpdateDesktopWallpaper(g_jpeg, true, false);
    for (auto _ : state) {
        state.PauseTiming();
        desktop.ReleaseIdleMemory();
        malloc_trim(0);
        ++ShownMonth;
        if (ShownMonth > 12)
            ShownMonth = 1;
        state.ResumeTiming();
        desktop.UpdateDesktopWallpaper(g_jpeg, true, false);
    }
    SetCalendarEntrySource(nullptr);
}
BENCHMARK(BM_MonthSwitchAfterIdle)->Unit(benchmark::kMillisecond);

// The calendar alone on a 2560x1440 bitmap, for calendar areas of growing size: the cost follows
// the calendar, not the screen.
void BM_DrawCalendar(benchmark::State& state) {
    CalendarSettings s;
    s.cellMode = 2;
    s.cellTransparency = 30;
    s.cellBorder = 2;
    s.drawShadows = true;
    s.shadowHorOffset = 4;
    s.shadowVertOffset = 4;
    s.showWeekNumbers = true;
    s.previewWidth = 2560;
    const int side = int(state.range(0));
    s.area = QRect(100, 100, side * 7 / 5, side);
    CalendarDrawInput in;
    in.year = 2025;
    in.month = 3;
    in.today = QDate(2025, 3, 14);
    in.referenceWidth = 2560;
    in.entries = &g_entries;
    QImage base(2560, 1440, QImage::Format_RGB32);
    base.fill(Qt::darkCyan);
    for (auto _ : state) {
        state.PauseTiming();
        QImage target = base.copy();
        state.ResumeTiming();
        DrawCalendarImage(target, s, in);
        benchmark::DoNotOptimize(target.bits());
    }
    state.counters["area_kpx"] = double(side * 7 / 5) * side / 1000.0;
}
BENCHMARK(BM_DrawCalendar)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("QUORVEL_HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    if (qEnvironmentVariableIsSet("QUORVEL_BENCH_TWO_MONITORS")) {
        // Two 2560x1440 monitors on a 5120x1440 screen, set before the display is opened.
        QProcess::execute(QStringLiteral("xrandr"),
                          {QStringLiteral("--setmonitor"), QStringLiteral("*LEFTM"),
                           QStringLiteral("2560/677x1440/381+0+0"), QStringLiteral("screen")});
        QProcess::execute(QStringLiteral("xrandr"),
                          {QStringLiteral("--setmonitor"), QStringLiteral("RIGHTM"),
                           QStringLiteral("2560/677x1440/381+2560+0"), QStringLiteral("none")});
    }
    // Without a display the rest still runs, offscreen; a switch that reaches no root window proves
    // nothing about one that does, so the switches are then not measured. A platform asked for that
    // is not X's (offscreen, minimal) reaches none either.
    const bool reachable = xDisplayReachable();
    if (!reachable)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_display = reachable && QGuiApplication::platformName() == QLatin1String("xcb");
    if (reachable && !g_display)
        g_noDisplay = "the platform is " + QGuiApplication::platformName().toStdString() + ", not X's";
    makeBackground();
    makeEntries();
    loadCalendar();
    auto options = std::make_unique<TOptionsFrm>();
    auto calendar = std::make_unique<TDesktopCalendar>();
    qv::app::setDesktop(calendar.get());
    ShownYear = 2024;
    ShownMonth = 3;
    ::benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchgoal::runBenchmarks(&reporter);
    const double floor = reporter.times["BM_ScaledDecode"];
    const bool two = QGuiApplication::screens().size() == 2;
    std::printf("\n%d entries in the storage, %d monitor(s); ratios to the scaled decode (same run)\n",
                EntriesStorage().eventCount(), int(QGuiApplication::screens().size()));
    auto note = [&](const char* name, const char* what) {
        if (floor > 0 && reporter.times.count(name))
            std::printf("%-32s %6.3f  %s\n", name, reporter.times[name] / floor, what);
    };
    const double switchGoal = two ? 1.0 : 0.5;
    const std::string where = two ? " (two 2560x1440 monitors)" : "";
    for (const char* name : {"BM_MonthSwitch", "BM_MonthSwitchAfterIdle"}) {
        const std::string what = name + std::string(" / scaled decode") + where;
        if (g_display)
            reporter.goal(what, name, "BM_ScaledDecode", switchGoal);
        else if (benchgoal::wanted(what, name))
            benchgoal::notMeasured(what, g_noDisplay);
    }
    note("BM_DecodeAndScaleBackground", "goal: close to 1 (a picture change)");
    note("BM_MonthEntries/8", "(the month's entries from the storage, part of a switch)");
    ::benchmark::Shutdown();
    qv::app::setDesktop(nullptr);
    return benchgoal::exitStatus();
}
