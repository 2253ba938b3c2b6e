// For scripts/measure-startup: a calendar of N entries, a background picture, and the floor the
// program's start-up is compared with (a bare read of that calendar).
//   qv_make_calendar calendar <empty.qvd> <out.qvd> <entries>   single entries around today
//   qv_make_calendar background <out.jpg>
//   qv_make_calendar note <empty.qvd> <out.qvd> <MB>   one entry today whose note holds a picture of
//                                                      noise (a PNG of about MB megabytes; 0: no note)
//   qv_make_calendar bare-read <calendar.qvd>     prints the time of a raw read of the whole calendar
//                                                 in ms, the first of the process
//   qv_make_calendar bare-read-first <calendar.qvd>   the same for a raw read of the rows the first
//                                                     wallpaper's 42 days need
//   qv_make_calendar rows-first <calendar.qvd>    prints how many rows that read takes, and how
//                                                 many entries the program's first read makes
#include "CalendarFill.h"
#include "ReadFloors.h"

#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/core/DateSerial.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QBuffer>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

#include <chrono>
#include <cstdio>
#include <vector>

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
    if (args.size() == 5 && args[1] == QLatin1String("note")) {
        QFile::remove(args[3]);
        if (!QFile::copy(args[2], args[3]))
            return 1;
        QFile(args[3]).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QByteArray note;
        if (const double mb = args[4].toDouble(); mb > 0) {
            // Noise, stored without compression: its file is as large as its pixels.
            const int side = int(std::sqrt(mb * 1e6 / 3));
            QByteArray png;
            {
                QImage img(side, side, QImage::Format_RGB888);
                QRandomGenerator rng(11);
                for (int y = 0; y < side; ++y)
                    rng.fillRange(reinterpret_cast<quint32*>(img.scanLine(y)), side * 3 / 4);
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                if (!img.save(&buf, "PNG", 100))
                    return 1;
            }
            QTextDocument doc;
            QTextCursor c(&doc);
            c.insertText(QStringLiteral("A photo: "));
            if (!qv::rt::insertPicture(c, png, QSize(640, 640)))
                return 1;
            note = qv::rt::writeNoteStream(&doc);
        }
        qv::db::Connection db;
        db.open(args[3], qv::db::OpenMode::Shared);
        qv::db::Query q(db, QStringLiteral("INSERT INTO Calendar (Title, B_Date, End_Date, All_Day, Description) "
                                           "VALUES ('Photo', ?, ?, 'N', ?)"));
        const double start = qv::toDateSerial(QDateTime(QDate::currentDate(), QTime(9, 0)));
        q.bind(1, start);
        q.bind(2, start + 1.0 / 24);
        if (note.isEmpty())
            q.bindNull(3);
        else
            q.bind(3, note);
        q.exec();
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
        const qvbench::Days days = qvbench::shownDays(QDate::currentDate());
        std::vector<qvbench::SeriesOccurrences> occurrences;
        if (first) {
            qv::db::Connection c;
            c.open(args[2], qv::db::OpenMode::Shared);
            EnsureWindowIndex(c); // a calendar made before the program had the index gets it as on a start
            occurrences = qvbench::occurrencesOnDays(c.handle(), days);
        }
        // One read on a connection of its own, as the program's start reads.
        qv::db::Connection c;
        c.open(args[2], qv::db::OpenMode::Shared);
        const auto t0 = std::chrono::steady_clock::now();
        const qint64 read =
            first ? qvbench::rawReadShownDays(c.handle(), days, occurrences) : qvbench::rawReadWhole(c.handle());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (read < 0) {
            std::fprintf(stderr, "the raw read failed: %s\n", sqlite3_errmsg(c.handle()));
            return 1;
        }
        std::printf("%.1f\n", ms);
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("rows-first")) {
        // The rows the first wallpaper's floor reads, and the entries the program's first read
        // makes (one a row).
        qv::db::Connection c;
        c.open(args[2], qv::db::OpenMode::Shared);
        EnsureWindowIndex(c);
        const qvbench::Days days = qvbench::shownDays(QDate::currentDate());
        std::vector<qint64> ids;
        if (qvbench::rawReadShownDays(c.handle(), days, qvbench::occurrencesOnDays(c.handle(), days), &ids) < 0)
            return 1;
        qv::SchedulerStorage first(EntriesStorageAsIs().customFields());
        const EntryWindow window = FirstWallpaperDays(QDate::currentDate());
        ReadEntries(c, first, &window);
        std::printf("%zu %d\n", ids.size(), first.eventCount());
        return 0;
    }
    std::fprintf(stderr, "usage: see the comment at the top of make_calendar.cpp\n");
    return 2;
}
