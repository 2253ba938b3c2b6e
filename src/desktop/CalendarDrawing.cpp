/*
 * Paints a month calendar onto an image and, for a wallpaper, reports where its cells and arrows
 * ended up. DrawCalendarImage runs the whole job: it scales the configured area, has
 * layoutCalendar turn it into cell sizes and positions, keeps a copy of the background, then lays
 * down shadows, title, weekday row, week numbers, day cells and the glow on today, in that order.
 * The day entries are gathered and sorted on the calling thread first, so the cells can then be
 * painted on several threads without touching the entry source.
 */
#include "desktop/CalendarDrawing.h"

#include "app/PaintHelpers.h"
#include "app/SharedFunctions.h"
#include "desktop/CellEffects.h"
#include "platform/desktop/Resample.h"
#include "platform/ui/Skins.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr TColor kTextShadow = qv::rgbColor(25, 25, 25);
constexpr TColor kHolidayTint = qv::rgbColor(255, 130, 92);
constexpr TColor kOtherMonth = qv::rgbColor(192, 192, 192);
constexpr TColor kTodayGlow = qv::rgbColor(255, 255, 192);
// Height in pixels of the mark for entries that did not fit. It both reserves room while the lines
// are laid out and places the mark.
constexpr int kMoreMarkHeight = 10;

// The percentage is not inverted: 0 gives 0 and 50 gives 127, the fraction being cut off. Results
// are held within 0 to 255.
int percentToAlpha(int percent) {
    return std::clamp(int(percent * 2.55), 0, 255);
}

QColor qcolor(TColor c) {
    const QColor q = qv::toQColor(c);
    return q.isValid() ? q : QColor(Qt::black);
}

// The shadow goes first, one pixel right and down, so the text covers it. The caller's clip cuts
// both.
void drawText(QPainter& p, const QRect& box, int flags, const QString& text, TColor colour, bool shadowed) {
    if (shadowed) {
        p.setPen(qcolor(kTextShadow));
        p.drawText(box.translated(1, 1), flags, text);
    }
    p.setPen(qcolor(colour));
    p.drawText(box, flags, text);
}

// Runs paint(image, i) for i in [0, count) on a few pool threads and this one. Each gets its own
// image over target's pixels (a painter holds its image for itself); the items must paint
// disjoint areas.
void paintInParallel(QImage& target, int count, const std::function<void(QImage&, int)>& paint) {
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    // With fewer than two items per thread, everything is painted here without starting tasks.
    if (threads == 1 || count < 2 * threads) {
        for (int i = 0; i < count; ++i)
            paint(target, i);
        return;
    }
    // Called once, before any task starts: bits() detaches a shared image, and the wrappers below
    // must all point at the pixels target ends up with. They do not own that memory.
    uchar* bits = target.bits();
    const auto run = [&, bits](int first) {
        QImage image(bits, target.width(), target.height(), target.bytesPerLine(), target.format());
        // Items are dealt out in strides. With 42 cells and 4 threads, this thread takes 0, 4 and
        // so on to 40, the next 1, 5 and so on to 41.
        for (int i = first; i < count; i += threads)
            paint(image, i);
    };
    QSemaphore done;
    for (int t = 1; t < threads; ++t) {
        const auto task = [&run, &done, t] {
            run(t);
            done.release();
        };
        // A busy pool (or a call from one of its threads) must not make us wait for a turn.
        if (!QThreadPool::globalInstance()->tryStart(task))
            task();
    }
    run(0);
    // The tasks hold references to run and done, so the function must not return before each of
    // them has released.
    done.acquire(threads - 1);
}

// A box that merely touches an edge still counts as inside.
bool outside(const QRect& r, const QImage& target) {
    return r.left() + r.width() < 0 || r.left() > target.width() || r.top() + r.height() < 0 ||
           r.top() > target.height();
}

} // namespace

// Converts at 96 pixels per inch, rounding to nearest: 10 points give 996 / 72, that is 13, and 11
// give 1092 / 72, that is 15. The floor of 1 is there because QFont::setPixelSize needs a value
// above zero.
int pointsToPixels(int points) {
    return std::max(1, (points * 96 + 36) / 72);
}

// Sizes the font in pixels, so the text does not depend on the resolution a paint device reports.
QFont calendarFont(const QString& name, int points, bool bold, bool italic, bool underline) {
    QFont f(name.isEmpty() ? QStringLiteral("DejaVu Sans") : name);
    f.setPixelSize(pointsToPixels(points));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The measured widths are thrown away; measuring makes Qt load both fonts ahead of the drawing.
void PrepareCalendarFonts(const CalendarSettings& s) {
    const QString sample = QStringLiteral("0123456789 AaBbMmWwYy");
    for (const QFont& f :
         {calendarFont(s.captionFontName, s.captionFontSize, s.captionBold, s.captionItalic, s.captionUnderline),
          calendarFont(s.recordFontName, s.recordFontSize, s.recordBold, s.recordItalic, s.recordUnderline)})
        QFontMetrics(f).horizontalAdvance(sample);
}

void scaleCalendarArea(const QRect& box, int previewWidth, int referenceWidth, int& left0, int& top0, int& aw,
                       int& ah) {
    // One factor, taken from the widths, serves both directions, so the box keeps its shape. With
    // a preview 480 wide and a reference of 1920 the factor is 4, and a box with left 11 and width
    // 200 becomes left 40 and width 800.
    const float scale = previewWidth > 0 ? float(referenceWidth) / float(previewWidth) : 1.0f;
    left0 = int((box.left() - 1) * scale);
    top0 = int((box.top() - 1) * scale);
    aw = int(box.width() * scale);
    ah = int(box.height() * scale);
}

CalendarLayout layoutCalendar(const QSize& target, int left0, int top0, int aw, int ah, int captionSize, int spacing,
                              bool weekNumbers, bool sample) {
    CalendarLayout L;
    L.HH = 2 * captionSize;
    L.t = std::max(spacing, 0);
    const int HH = L.HH, t = L.t;
    L.wn = weekNumbers ? HH : 0;
    // The week column takes its own width plus a gap of t + 3. With aw 760, HH 40 and t 4, a cell
    // is (760 - 40 - 28 - 3) / 7 = 98 wide and the grid 7 * 98 + 24 = 710.
    L.cellW = std::max(1, weekNumbers ? (aw - L.wn - 7 * t - 3) / 7 : (aw - 6 * t) / 7);
    L.gridW = 7 * L.cellW + 6 * t;
    // Seven gaps of t and twice 3 extra pixels separate the title, the weekday row and the six
    // cell rows. For ah 600, HH 40 and t 4 this leaves 486 / 6 = 81.
    L.cellH = std::max(1, (ah - 7 * t - 2 * HH - 6) / 6);
    // A calendar that would pass the right or bottom edge is pushed back until it ends there. If
    // it is larger than the target, left0 or top0 turns negative.
    if (weekNumbers) {
        if (target.width() < left0 + L.gridW + L.wn + t + 3)
            left0 = target.width() - L.gridW - L.wn - t - 3;
    } else if (target.width() < left0 + L.gridW) {
        left0 = target.width() - L.gridW;
    }
    if (target.height() < top0 + 2 * HH + 7 * t + 6 * L.cellH + 6)
        top0 = target.height() - 2 * HH - 7 * t - 6 * L.cellH - 6;
    L.left0 = left0;
    L.top0 = top0;
    L.gridLeft = weekNumbers ? left0 + L.wn + t + 3 : left0;
    L.wdTop = top0 + HH + t + 3;
    L.gridTop = top0 + 2 * (HH + t + 3);
    // The sample is pinned 40 pixels from the right edge and 20 from the top, whatever the area
    // says, so a small image shows the last columns and cuts off the first.
    if (sample) {
        L.gridLeft = target.width() - L.gridW - 40;
        L.top0 = 20;
        L.wdTop = HH + t + 23;
        L.gridTop = 2 * (HH + t + 3) + 20;
    }
    return L;
}

// With Sunday weeks the date has to be the Saturday that ends its week, which is what
// DrawCalendarImage passes, because the division counts whole weeks up to that day. Monday weeks
// use Qt's ISO week number and take any day.
int weekNumber(const QDate& date, bool weekStartsSunday) {
    if (!weekStartsSunday)
        return date.weekNumber();
    // Weeks run Sunday to Saturday; week 1 is the first with at least four days in the new year.
    const auto sundayWeekday = [](const QDate& x) { return x.dayOfWeek() % 7 + 1; }; // Sunday 1 ... Saturday 7
    // Returns the Saturday before week 1. When 1 January is a Wednesday (4), as in 2025, that is
    // 28 December, and 4 January lies 7 days later, giving week 1. For a Thursday (5), as in 2026,
    // it is 3 January.
    const auto weekOneStart = [&](const QDate& j) {
        const int w = sundayWeekday(j);
        return w < 5 ? j.addDays(-w) : j.addDays(7 - w);
    };
    QDate d = date;
    QDate j(d.year(), 1, 1);
    qint64 n = weekOneStart(j).daysTo(d) / 7;
    // The week still belongs to the previous year and is counted from that year's start. 3 January
    // 2026 gives 0 at first; from 28 December 2024 it is 371 days, so week 53.
    if (n == 0) {
        const QDate p = j.addDays(-1);
        d = p.addDays(7 - sundayWeekday(p));
        j = QDate(p.year(), 1, 1);
        n = weekOneStart(j).daysTo(d) / 7;
    }
    return int(n);
}

// workDays starts with Sunday, so Monday weeks shift the column by one and put Sunday last. With
// "0111110", columns 0 and 6 are off in Sunday weeks, 5 and 6 in Monday weeks. A day beyond the
// end of the string counts as working.
bool isNonWorkingColumn(const QString& workDays, bool weekStartsSunday, int column) {
    int index;
    if (weekStartsSunday)
        index = column;
    else
        index = column < 6 ? column + 1 : 0;
    return index < workDays.size() && workDays.at(index) == QLatin1Char('0');
}

// Draws a double and a single triangle at each end of the bar and returns the box around each. For
// L 100, H 40 and W 700 the boxes span 100 to 160, 160 to 220, 680 to 740 and 740 to 800.
// Neighbours share their border column, because a QRect built from two points includes both.
ArrowBoxes DrawNavigationArrows(QImage& bitmap, int L, int T, TColor shadowColour, bool shadowed, TColor colour, int H,
                                int W) {
    EnsureRgb32(bitmap);
    const int R = L + W, B = T + H, cy = T + H / 2;
    const int w1 = int(L + 1.5 * H), r2 = int(R - 1.5 * H);
    int h = H / 2;
    // An odd height gives the triangle a middle row for its tip: H 40 yields h 19 and l 9.
    if (h % 2 == 0)
        h -= 1;
    const int l = std::max(h / 2, 0), k = l + 1;
    const int b1 = (w1 - L) / 2, b2 = (R - r2) / 2;

    const auto triangles = [&](int shift, TColor c) {
        // A TColor keeps red in its lowest byte and a QRgb keeps blue there, so the channels are
        // reordered.
        const QRgb value = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        // Draws one vertical line, a pixel shorter at both ends for each step of i. Pixels outside
        // the bitmap are skipped, since the calendar may reach past its edges.
        const auto column = [&](int x, int i) {
            x += shift;
            if (x < 0 || x >= bitmap.width())
                return;
            for (int y = cy - l + i + shift; y <= cy + l - i + shift; ++y)
                if (y >= 0 && y < bitmap.height())
                    reinterpret_cast<QRgb*>(bitmap.scanLine(y))[x] = value;
        };
        const auto left = [&](int x0) {
            for (int i = 0; i <= l; ++i)
                column(x0 - i, i);
        };
        const auto right = [&](int x0) {
            for (int i = 0; i <= l; ++i)
                column(x0 + i, i);
        };
        // The argument is the tall base of a triangle; the tip lies l columns away. With L 100 and
        // H 40, the double arrow fills columns 121 to 140, around the middle of its box.
        left(L + b1 + k);
        left(L + b1 + k - l - 1);
        left(w1 + b1 + k / 2);
        right((2 * r2 - R) + b2 - k / 2);
        right(r2 + b2 - k);
        right(r2 + b2);
    };
    if (shadowed)
        triangles(1, shadowColour);
    triangles(0, colour);

    ArrowBoxes boxes;
    boxes.yearBack = QRect(QPoint(L, T), QPoint(w1, B));
    boxes.monthBack = QRect(QPoint(w1, T), QPoint(2 * w1 - L, B));
    boxes.monthForward = QRect(QPoint(2 * r2 - R, T), QPoint(r2, B));
    boxes.yearForward = QRect(QPoint(r2, T), QPoint(R, B));
    return boxes;
}

// Only the start counts, date before time. Equal starts give 0, so a stable sort keeps their
// order.
int CompareEventStarts(const CalendarEntry& a, const CalendarEntry& b) {
    const QDate da = a.start.date(), db = b.start.date();
    if (da != db)
        return da < db ? -1 : 1;
    const QTime ta = a.start.time(), tb = b.start.time();
    if (ta == tb)
        return 0;
    return ta < tb ? -1 : 1;
}

QImage plainSkinElement(const QSize& size) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(250, 250, 252));
    g.setColorAt(1, QColor(214, 220, 230));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(150, 160, 175));
    // drawRect with a one pixel pen covers one column and row more than the rectangle's size, so
    // it is reduced to keep the right and bottom lines inside.
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    return img;
}

namespace {

// An empty size gives a null image. Otherwise a missing skin element is replaced by
// plainSkinElement and a wrongly sized one is stretched. Painting over white leaves no transparent
// pixels.
QImage skinCell(const QString& skin, const QSize& size) {
    if (size.isEmpty())
        return {};
    QImage element = RenderSkinElement(skin, QStringLiteral("Common"), QStringLiteral("Button"), size);
    if (element.isNull() || element.size() != size)
        element = element.isNull() ? plainSkinElement(size) : element.scaled(size);
    QImage cell(size, QImage::Format_ARGB32);
    cell.fill(Qt::white);
    QPainter p(&cell);
    p.drawImage(0, 0, element);
    return cell;
}

} // namespace

// The use decides what is drawn: only a wallpaper has arrows and a filled HitGeometry, a print
// takes its area directly in target pixels and gets no glow on today, and a sample shows no week
// numbers, dates or entries.
HitGeometry DrawCalendarImage(QImage& target, const CalendarSettings& s, const CalendarDrawInput& in) {
    EnsureRgb32(target);
    const bool sample = in.use == CalendarUse::Sample;
    const bool whole = in.use == CalendarUse::WholePreview;
    const bool wallpaper = in.use == CalendarUse::Wallpaper;
    const bool print = in.use == CalendarUse::Print;

    int left0, top0, aw, ah;
    if (print) {
        left0 = in.area.x();
        top0 = in.area.y();
        aw = in.area.width();
        ah = in.area.height();
    } else {
        scaleCalendarArea(s.area, s.previewWidth, in.referenceWidth, left0, top0, aw, ah);
    }
    const bool weekNumbers = s.showWeekNumbers && !sample;
    // The sample keeps the full geometry (with the week column) and only leaves the column out.
    const CalendarLayout L =
        layoutCalendar(target.size(), left0, top0, aw, ah, s.captionFontSize, s.cellSpacing, s.showWeekNumbers, sample);
    const int HH = L.HH, t = L.t, e = std::max(s.cellBorder, 0);

    const int cellAlpha = percentToAlpha(s.cellTransparency);
    const int bevelAlpha = percentToAlpha(s.cellBorderTransparency);
    const int shadowAlpha = percentToAlpha(s.shadowTransparency);

    // Picture mode without a picture falls back to the plain mode, in which no painter bitmap is
    // made. Mode 0 takes its cells from the skin.
    const int cellMode = (s.cellMode == 1 && s.cellPicture.isNull()) ? 2 : s.cellMode;
    const bool skin = cellMode == 0;

    // The background copy only needs what lies under the calendar: a full-size image whose
    // pages outside that box are never touched (so never really allocated), filled in the box.
    QRect bounds = L.titleRect().united(L.dayRect(6, 5)).united(L.headerRect(0));
    if (weekNumbers)
        bounds = bounds.united(L.weekNumberRect(0));
    bounds = bounds.intersected(target.rect());
    // Must be filled before the shadows are drawn, since a later copy would hold shadows or
    // finished cells. A matching background from the caller is shared, not copied.
    QImage backgroundCopy;
    if (in.background && in.background->size() == target.size() && in.background->format() == QImage::Format_RGB32) {
        backgroundCopy = *in.background;
    } else {
        backgroundCopy = QImage(target.size(), QImage::Format_RGB32);
        for (int y = bounds.top(); y <= bounds.bottom(); ++y)
            memcpy(backgroundCopy.scanLine(y) + bounds.left() * 4, target.constScanLine(y) + bounds.left() * 4,
                   size_t(bounds.width()) * 4);
    }

    // All shadows are laid before the first cell, so that none falls on a neighbour already
    // painted.
    if (s.drawShadows && !skin) {
        const auto shadow = [&](const QRect& r) {
            DrawSoftShadow(target, r.x(), r.y(), s.shadowVertOffset, s.shadowHorOffset, shadowAlpha, s.shadowColor,
                           r.height(), r.width());
        };
        shadow(L.titleRect());
        for (int c = 0; c < 7; ++c)
            shadow(L.headerRect(c));
        if (weekNumbers)
            for (int r = 0; r < 6; ++r)
                shadow(L.weekNumberRect(r));
        for (int c = 0; c < 7; ++c)
            for (int r = 0; r < 6; ++r)
                shadow(L.dayRect(c, r));
    }

    // One painter bitmap per kind of cell.
    const auto painterFor = [&](const QSize& size) -> QImage {
        if (size.isEmpty())
            return {};
        if (skin)
            return skinCell(s.skinName, size);
        if (cellMode == 1)
            return qv::resample(s.cellPicture, size, qv::ResampleFilter::BSpline);
        // A null image makes paintCell pass no bitmap, only s.cellColor.
        return {};
    };
    const QImage titleCell = painterFor(QSize(L.gridW, HH));
    const QImage headerCell = painterFor(QSize(L.cellW, HH));
    const QImage weekCell = weekNumbers ? painterFor(QSize(L.wn, L.cellH)) : QImage();
    const QImage dayCell = painterFor(QSize(L.cellW, L.cellH));

    const auto paintCell = [&](const QImage& source, const QRect& r, bool dimmed, bool tinted) {
        BlendCellBitmap(target, source.isNull() ? nullptr : &source, backgroundCopy, skin, dimmed, kHolidayTint, tinted,
                        e, bevelAlpha, cellAlpha, s.cellColor, r.height(), r.width(), r.y(), r.x());
    };

    const QFont captionFont =
        calendarFont(s.captionFontName, s.captionFontSize, s.captionBold, s.captionItalic, s.captionUnderline);
    const QFont recordFont =
        calendarFont(s.recordFontName, s.recordFontSize, s.recordBold, s.recordItalic, s.recordUnderline);
    const QFontMetrics captionMetrics(captionFont);
    const QFontMetrics recordMetrics(recordFont);
    const int centred = Qt::AlignCenter | Qt::TextSingleLine;

    HitGeometry hit;

    // Title.
    paintCell(titleCell, L.titleRect(), false, false);
    ArrowBoxes arrows;
    if (wallpaper)
        arrows = DrawNavigationArrows(target, L.gridLeft, L.top0, kTextShadow, s.captionShadowed, s.captionColor, HH,
                                      L.gridW);
    {
        // The block ends this painter before the next cell is blended straight into target; the
        // loops below get the same effect with a painter per cell.
        QPainter p(&target);
        p.setFont(captionFont);
        QRect box = L.titleRect();
        QString title;
        // The sample's grid can start left of the image. Cutting the box to the visible part
        // centres the title in what is seen.
        if (sample) {
            title = s.sampleTitle;
            if (box.left() < 0)
                box.setLeft(0);
            if (box.bottom() >= target.height())
                box.setBottom(target.height() - 1);
        } else {
            title = MonthTitle(in.year, in.month);
        }
        p.setClipRect(box);
        drawText(p, box, centred, title, s.captionColor, s.captionShadowed);
    }

    // Weekday row.
    for (int c = 0; c < 7; ++c) {
        const QRect r = L.headerRect(c);
        if (sample && outside(r, target))
            continue;
        const bool holiday = isNonWorkingColumn(s.workDays, s.weekStartsSunday, c);
        paintCell(headerCell, r, false, holiday);
        // dayNames starts with Monday, so in Sunday weeks column 0 takes the last name.
        const QString name = s.weekStartsSunday ? (c == 0 ? s.dayNames[6] : s.dayNames[c - 1]) : s.dayNames[c];
        QPainter p(&target);
        p.setFont(captionFont);
        p.setClipRect(r);
        drawText(p, r, centred, name, holiday ? s.captionHolidayColor : s.captionColor, s.captionShadowed);
    }

    // Week numbers.
    if (weekNumbers) {
        for (int r = 0; r < 6; ++r) {
            const QRect rect = L.weekNumberRect(r);
            paintCell(weekCell, rect, false, false);
            // The last day of the row is what weekNumber needs: a Saturday in Sunday weeks.
            const QDate last = cellToDate(in.year, in.month, s.weekStartsSunday, 6, r);
            QPainter p(&target);
            p.setFont(captionFont);
            p.setClipRect(rect);
            drawText(p, rect, centred, QString::number(weekNumber(last, s.weekStartsSunday)), s.captionColor,
                     s.captionShadowed);
        }
    }

    // Day grid, column by column. The entries of all 42 days come in one go.
    const bool withEntries = (wallpaper || (print && !in.blank)) && in.entries;
    if (withEntries) {
        // A cell never shows more lines than fit its height; one more decides the "more" mark.
        const int perDay = L.cellH / std::max(recordMetrics.height(), 1) + 2;
        // Has to come before the entriesOfDay calls, with releaseWindow after the last of them.
        // For a cell 81 high and lines of 16, perDay is 5 + 2 = 7.
        in.entries->prepareWindow(cellToDate(in.year, in.month, s.weekStartsSunday, 0, 0),
                                  cellToDate(in.year, in.month, s.weekStartsSunday, 6, 5), perDay);
    }
    struct DayCell {
        int c = 0, r = 0;
        QRect rect;
        QDate date;
        bool dimmed = false, holiday = false;
        QList<CalendarEntry> entries; // the day's, in start order
    };
    // Collects everything a cell needs, so the painting tasks only read this list. Sample cells
    // off the image are left out, so it can hold fewer than 42.
    std::vector<DayCell> cells;
    cells.reserve(42);
    QRect todayCell;
    for (int c = 0; c < 7; ++c) {
        const bool holiday = isNonWorkingColumn(s.workDays, s.weekStartsSunday, c);
        for (int r = 0; r < 6; ++r) {
            DayCell d;
            d.c = c;
            d.r = r;
            d.rect = L.dayRect(c, r);
            d.holiday = holiday;
            if (!sample) {
                d.date = cellToDate(in.year, in.month, s.weekStartsSunday, c, r);
                d.dimmed = d.date.month() != in.month;
                if (d.date == in.today && !print)
                    todayCell = d.rect;
            } else if (outside(d.rect, target)) {
                continue;
            }
            if (withEntries) {
                for (const CalendarEntry& entry : in.entries->entriesOfDay(d.date))
                    if (entryTouchesDay(entry, d.date))
                        d.entries.append(entry);
                std::stable_sort(d.entries.begin(), d.entries.end(),
                                 [](const CalendarEntry& a, const CalendarEntry& b) {
                                     return CompareEventStarts(a, b) < 0;
                                 });
            }
            cells.push_back(std::move(d));
        }
    }
    if (withEntries)
        in.entries->releaseWindow();

    // Each cell paints only inside its own box, so cells may be painted in any order.
    const auto paintDay = [&](QImage& image, const DayCell& d) {
        const QRect& cell = d.rect;
        // Works on the image passed in and not on target, because in a parallel run each thread
        // has its own wrapper over the pixels.
        BlendCellBitmap(image, dayCell.isNull() ? nullptr : &dayCell, backgroundCopy, skin, d.dimmed, kHolidayTint,
                        d.holiday, e, bevelAlpha, cellAlpha, s.cellColor, cell.height(), cell.width(), cell.y(),
                        cell.x());
        QRect box = cell.adjusted(e + 2, e, -(e + 2), -e);
        QPainter p(&image);
        p.setClipRect(cell);
        p.setFont(captionFont);
        const QString number = QString::number(sample ? d.r * 7 + d.c + 1 : d.date.day());
        // Days of the neighbouring months stay grey even in a holiday column.
        const TColor numberColour = d.dimmed ? kOtherMonth : (d.holiday ? s.captionHolidayColor : s.captionColor);
        drawText(p, box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, number, numberColour, s.captionShadowed);
        int top = box.top() + captionMetrics.height();
        const int boxBottom = cell.top() + cell.height() - e; // exclusive
        const int boxWidth = box.width();

        if (sample) {
            // The sample text goes into the last two columns of the first row, near the corner the
            // sample is pinned to.
            if (d.r == 0 && (d.c == 5 || d.c == 6)) {
                p.setFont(recordFont);
                drawText(p, QRect(box.left(), top, boxWidth, std::max(boxBottom - top, 0)),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         FitTextToWidth(s.sampleCellText, recordFont, boxWidth), s.recordColor, s.recordShadowed);
            }
            return;
        }
        if (d.entries.isEmpty())
            return;
        bool more = false;
        const int n = int(d.entries.size());
        const int h = recordMetrics.height();
        for (int i = 0; i < n; ++i) {
            const int room = boxBottom - top;
            // Every entry but the last must also leave room for the mark. With h 16 and 50 pixels
            // free, three entries fit: 50 and 34 are at least 26, and the last needs only 16 of
            // the remaining 18. With four, the third finds 18, which is below 26, and the mark is
            // drawn instead.
            if ((i < n - 1 && room < h + kMoreMarkHeight) || room < h) {
                more = true;
                break;
            }
            QFont f = recordFont;
            f.setStrikeOut(d.entries[i].completion == 100);
            p.setFont(f);
            const QString text = FitTextToWidth(d.entries[i].caption, recordFont, boxWidth);
            // An entry keeps to its line (and its shadow): a letter under a pile of marks would
            // otherwise cover the entries and the day's number above it.
            const QRect line(box.left(), top, boxWidth, h);
            p.setClipRect(line.adjusted(0, 0, 1, 1).intersected(cell));
            drawText(p, line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text, s.recordColor, s.recordShadowed);
            top += h;
        }
        // The painter has to let go before DrawMoreEntriesMark works on the image itself.
        p.end();
        if (more)
            DrawMoreEntriesMark(image, box.left(), boxBottom - kMoreMarkHeight, kTextShadow, s.captionShadowed,
                                s.recordColor, kMoreMarkHeight, boxWidth);
    };
    // Progress is reported from this thread after each cell, so this branch stays serial. The
    // number counts down the columns: column 2, row 3 gives 16. Skipped sample cells leave gaps in
    // it.
    if (in.progress) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            paintDay(target, cells[i]);
            in.progress(cells[i].c * 6 + cells[i].r + 1);
        }
    } else {
        paintInParallel(target, int(cells.size()),
                        [&](QImage& image, int i) { paintDay(image, cells[std::size_t(i)]); });
    }

    // Comes after all cells, so that none painted later can cover the glow. A print leaves
    // todayCell invalid.
    if (!sample && todayCell.isValid())
        DrawCellGlow(target, todayCell.x(), todayCell.y(), kTodayGlow, todayCell.height(), todayCell.width());

    // The other uses return the geometry as constructed.
    if (wallpaper) {
        hit.gridLeft = L.gridLeft;
        hit.gridTop = L.gridTop;
        hit.cellWidth = L.cellW;
        hit.cellHeight = L.cellH;
        hit.cellSpacing = t;
        hit.yearBack = arrows.yearBack;
        hit.monthBack = arrows.monthBack;
        hit.yearForward = arrows.yearForward;
        hit.monthForward = arrows.monthForward;
    }
    (void)whole;
    return hit;
}
