// The real program, idle, with the day list open over the wallpaper: the share of a core it takes,
// read from its CPU time in /proc, beside the same program idle with no window open (the floor).
// Goal: under 1% of a core with the list open. Runs under an X server of its own:
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" build/bench/bench_idle
#include "app/OptionSettings.h"
#include "desktop/DesktopCalendar.h"
#include "platform/db/Database.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"
#include "WallpaperCells.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QThread>

#include "../RatioReporter.h"

#include <unistd.h>

#include <cstdio>

namespace {

// The process's user and system time so far, in seconds.
double cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The share of a core the process takes over the next seconds of wall time.
double coreShare(qint64 pid, int seconds) {
    const double before = cpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(seconds);
    const double after = cpuSeconds(pid);
    if (before < 0 || after < 0)
        return -1;
    return (after - before) / (double(wall.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QUORVEL_STAGED_PROGRAM_DIR"))
        qputenv("QUORVEL_STAGED_PROGRAM_DIR", QV_PROGRAM_DIR);
    // The X server's own wallpaper, never the desktop's the bench was started from.
    qputenv("QUORVEL_WALLPAPER_BACKEND", "x11");
    QApplication app(argc, argv);
    constexpr int kSeconds = 10;

    qv::test::TestEnvironment env;
    qv::test::storeReturningUser(false);
    const QPoint cell = qv::test::quietPair({1, 2, 3}, [](const QDate&) { return true; });
    const QDate day = qv::test::dayInCell(cell.x(), cell.y());
    {
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        for (int hour = 9; hour < 13; ++hour)
            qv::test::insertCalendarRow(db, {{"Title", QStringLiteral("Meeting at %1").arg(hour)},
                                             {"B_Date", qv::test::at(day, hour)},
                                             {"End_Date", qv::test::at(day, hour, 45)}});
    }
    qv::test::ProgramUnderTest program(env);
    if (!program.start() || !qv::test::waitFor([&] { return !qv::test::wallpaperFile(env).isNull(); })) {
        std::printf("the program did not start\n");
        return 1;
    }
    qv::test::closeStartNotice();
    const qint64 pid = program.process().processId();
    // Settled after its start: then the floor, with no window open.
    qv::test::waitFor([&] { return coreShare(pid, 1) < 0.05; });
    const double floor = coreShare(pid, kSeconds);

    LoadAllOptions();
    const HitGeometry g =
        qv::test::dayGrid(qv::test::wallpaperFile(env), CalendarSettingsFromOptions(AppliedSettings()));
    const QPoint at = qv::test::cellRect(g, cell.x(), cell.y()).center();
    const QString title = QLocale().toString(day, QLocale::LongFormat);
    const bool open = qv::test::waitFor(
        [&] {
            qv::test::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                               "2", "--delay", "60", "1"});
            return !qv::test::waitForWindow(title, 10000).isEmpty();
        },
        3 * qv::test::kStateWaitMs);
    if (!open) {
        std::printf("no day list opened at %d,%d\n", at.x(), at.y());
        return 1;
    }
    QThread::sleep(1); // its first paints
    const double listOpen = coreShare(pid, kSeconds);
    std::printf("idle over %d s: %.2f%% of a core with the day list open, %.2f%% with no window open\n", kSeconds,
                100 * listOpen, 100 * floor);
    // No clock tick at all is below what /proc can tell: one tick over the span bounds it.
    const double resolution = 1.0 / (double(::sysconf(_SC_CLK_TCK)) * kSeconds);
    benchgoal::check("idle with the day list open: share of a core", listOpen == 0 ? resolution : listOpen, 0.01);
    program.end();
    return benchgoal::exitStatus();
}
