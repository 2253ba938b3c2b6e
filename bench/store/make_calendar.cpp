// For scripts/measure-startup: a calendar of N entries, a background picture, and the floor the
// program's start-up is compared with (a bare read of that calendar).
//   qv_make_calendar calendar <empty.qvd> <out.qvd> <entries>   single entries around today
//   qv_make_calendar background <out.jpg>
//   qv_make_calendar bare-read <calendar.qvd>     prints the best of three reads in ms
//   qv_make_calendar bare-read-first <calendar.qvd>   the same for a raw read of the rows the first
//                                                     wallpaper's 42 days show
#include "CalendarFill.h"

#include "store/Entries.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("calendar")) {
        QFile::remove(args[3]);
        if (!QFile::copy(args[2], args[3]))
            return 1;
        QFile(args[3]).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qvbench::fillCalendar(args[3], args[4].toInt(), QDate::currentDate());
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("background")) {
        // A photograph stand-in: gradients and noise, so JPEG has real work to do.
        QImage img(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator rng(7);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int n = int(rng.bounded(32));
                line[x] = qRgb((x / 16 + n) & 255, (y / 12 + n) & 255, ((x + y) / 28) & 255);
            }
        }
        return img.save(args[2], "JPEG", 90) ? 0 : 1;
    }
    if (args.size() == 3 && (args[1] == QLatin1String("bare-read") || args[1] == QLatin1String("bare-read-first"))) {
        const bool first = args[1] == QLatin1String("bare-read-first");
        qv::db::Connection c;
        c.open(args[2], qv::db::OpenMode::Shared);
        if (first)
            EnsureWindowIndex(c); // a calendar made before the program had the index gets it as on a start
        double best = 1e300;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (first && qvbench::rawReadShownDays(c.handle(), QDate::currentDate()) < 0) {
                std::fprintf(stderr, "the raw read failed: %s\n", sqlite3_errmsg(c.handle()));
                return 1;
            } else
                qvbench::bareRead(c);
            best = std::min(best,
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("%.1f\n", best);
        return 0;
    }
    std::fprintf(stderr, "usage: see the comment at the top of make_calendar.cpp\n");
    return 2;
}
