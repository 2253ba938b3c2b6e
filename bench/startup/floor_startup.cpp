// floor_startup <background.jpg>: the least a desktop calendar's start does before its first
// wallpaper, with Qt alone.
#include "floor_root.h"

#include <QApplication>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argc and argv, so only the picture's
    // path may remain.
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor_startup <background.jpg>\n");
        return 2;
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    // Set before read() so that the decoder can scale while it loads; the picture is stretched to
    // the screen whatever its proportions.
    reader.setScaledSize(screen);
    QImage picture = reader.read();
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // Four bytes a pixel, the layout setRootPixels takes.
    picture = picture.convertToFormat(QImage::Format_RGB32);

    // This month's grid: a title, the weekday names and 42 numbered cells.
    QPainter p(&picture);
    const QRect area(screen.width() - 760, 40, 720, 560);
    QFont font = app.font();
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(Qt::white);
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so the remainder is the days back to
    // Sunday: 3 for a Wednesday, 0 for a Sunday. At most 6 + 31 = 37 cells are needed, so 42 hold
    // any month.
    const QDate start = first.addDays(-(first.dayOfWeek() % 7));
    const QLocale locale;
    p.drawText(QRect(area.left(), area.top(), area.width(), 40), Qt::AlignCenter,
               locale.toString(first, QStringLiteral("MMMM yyyy")));
    // 720 / 7 gives 102, leaving 6 pixels over at the right; (560 - 80) / 6 gives 80.
    const int cellW = area.width() / 7, cellH = (area.height() - 80) / 6;
    // Column 0 is Sunday, which QLocale numbers 7.
    for (int d = 0; d < 7; ++d)
        p.drawText(QRect(area.left() + d * cellW, area.top() + 40, cellW, 40), Qt::AlignCenter,
                   locale.dayName(d == 0 ? 7 : d, QLocale::ShortFormat));
    for (int i = 0; i < 42; ++i) {
        const QRect cell(area.left() + (i % 7) * cellW, area.top() + 80 + (i / 7) * cellH, cellW, cellH);
        // An outlined rectangle is drawn one pixel wider and taller than its size, hence the -1.
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.drawText(cell.adjusted(4, 2, -4, -2), Qt::AlignTop | Qt::AlignRight, QString::number(start.addDays(i).day()));
    }
    p.end();

    if (!setRootPixels(picture.constBits(), picture.width(), picture.height(), int(picture.bytesPerLine()))) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    // The X server has its own copy by now, so the pixels need not stay in memory while idle.
    picture = QImage();
    return app.exec(); // idles as the program does, until it is ended
}
