/*
 * Turns a picture file into the wallpaper of one or two monitors and stores it as a 24-bit BMP.
 * The file is decoded, at reduced size where the position allows it, laid out for one screen,
 * joined with the second screen's image if there is one, and then written whole or patched in a
 * rectangle. BackgroundCache keeps the decoded picture and a few finished backgrounds under the
 * file's path, time and size. Its prefetch does the decoding on another thread, and the next
 * picture() call takes the result over; until then the cache's own state stays untouched by that
 * thread.
 */
#include "desktop/WallpaperComposer.h"

#include "desktop/JpegStrips.h"
#include "platform/core/AtomicFile.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stretches to exactly the given size, so callers that want to keep the proportions work them out
// first. An empty size gives a null image, and an equal size gives the same shared pixels without
// a copy.
QImage scaledTo(const QImage& picture, const QSize& size) {
    if (size.isEmpty())
        return {};
    if (picture.size() == size)
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void fillTiled(QImage& image, const QImage& tile, const QPoint& origin) {
    QPainter p(&image);
    p.fillRect(image.rect(), QBrush(tile));
    (void)origin;
}

// Compares the picture's aspect with the primary screen's: 1 wider, -1 narrower, 0 equal.
int compareAspect(const QSize& picture, const QSize& screen) {
    const double a = double(picture.width()) / picture.height();
    const double b = double(screen.width()) / screen.height();
    return a > b ? 1 : (a < b ? -1 : 0);
}

// The middle part of the picture with the screen's aspect, which Fill scales to the screen.
QRect fillCrop(const QSize& picture, const QSize& screen) {
    const int pw = picture.width(), ph = picture.height();
    const int cmp = compareAspect(picture, screen);
    if (cmp > 0) {
        // A picture that is too wide loses columns on both sides. 4000x2000 for a 1920x1080 screen
        // keeps 2000 * 1920 / 1080 = 3555 columns, starting at (4000 - 3555) / 2 = 222. The 64-bit
        // product keeps large sizes from overflowing.
        const int cw = int(qint64(ph) * screen.width() / screen.height());
        return QRect((pw - cw) / 2, 0, cw, ph);
    }
    if (cmp < 0) {
        const int ch = int(qint64(pw) * screen.height() / screen.width());
        return QRect(0, (ph - ch) / 2, pw, ch);
    }
    return QRect(0, 0, pw, ph);
}

// An image in memory the kernel may back with huge pages: a few page faults where a screen-sized
// image would take thousands. Null when it is too small to gain or the memory is not there.
QImage hugePageImage(const QSize& size, QImage::Format format, qsizetype bytesPerLine) {
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t bytes = size_t(bytesPerLine) * size_t(std::max(size.height(), 0));
    if (size.isEmpty() || bytes < kHuge)
        return {};
    // Rounded up because aligned_alloc wants a multiple of the alignment: 1920x1080 at 4 bytes a
    // pixel is 8294400 bytes and becomes 8388608, four blocks of 2 MiB. The memory comes
    // uninitialised, so the caller has to fill every row.
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    void* memory = std::aligned_alloc(kHuge, rounded);
    if (!memory)
        return {};
#ifdef MADV_HUGEPAGE
    // A hint whose result does not matter: without huge pages the image works on ordinary ones.
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    // QImage does not free a buffer it was given, so the cleanup function does it once the last
    // image sharing the pixels is gone.
    return QImage(
        static_cast<uchar*>(memory), size.width(), size.height(), bytesPerLine, format, [](void* p) { std::free(p); },
        memory);
}

} // namespace

// Cuts the secondary screen's part out of a pattern of whole tiles, with the offset chosen so that
// the tiling carries on from the primary's top left corner. Both axes are worked out alike and
// independently. The picture must not be empty, since its width and height are divisors here.
QImage tileForSecondary(const BackgroundTarget& target, const QImage& picture) {
    const int W = target.size.width(), H = target.size.height();
    const int SW = target.primarySize.width(), SH = target.primarySize.height();
    const int pw = picture.width(), ph = picture.height();
    struct Axis {
        int w = 0, off = 0, extra = 0, n = 0;
    };
    const auto axis = [](int W, int L, int SW, int pw) {
        Axis a;
        a.w = W;
        const int cols = SW / pw;
        const int rem = cols > 0 ? SW - pw * cols : 0;
        // At or beyond the primary's far edge the tile that was cut off there goes on. With SW =
        // 1920, pw = 500 and L = 1920, three tiles leave rem = 420, so the secondary begins 420
        // columns into a tile.
        if (L >= SW && rem > 0) {
            a.w += rem - pw;
            a.extra += 1;
            a.off += rem;
        }
        if (L < 0 && L + W > 0) {
            // The primary's edge falls inside this screen, and a tile has to begin there. With L =
            // -300 and pw = 500, off is 200, so column 300 of the screen reads pattern column 500,
            // the start of the second tile.
            const int m = (-L) % pw;
            if (m > 0) {
                a.w -= m;
                a.extra += 1;
                a.off += pw - m;
            }
        }
        if (L > 0 && L < SW) {
            // The screen begins part of the way along the primary, so it starts as far into a tile
            // as the primary's own tiling is at that place.
            const int m = L % pw;
            if (m > 0) {
                a.w += m - pw;
                a.extra += 1;
                a.off += m;
            }
        }
        // Whole tiles needed for the length left, rounded up and at least one, plus the partly
        // shown tile counted in extra. For the example of 420 above and W = 1920: a.w is 1840,
        // which takes 4 tiles, and 5 with the extra one, so 2500 columns hold the 420 + 1920 that
        // are read.
        a.n = a.w / pw;
        if (a.w % pw != 0 || a.n == 0)
            a.n += 1;
        a.n += a.extra;
        return a;
    };
    Axis ax = axis(W, target.pos.x(), SW, pw);
    Axis ay = axis(H, target.pos.y(), SH, ph);
    QImage pattern(pw * std::max(ax.n, 1), ph * std::max(ay.n, 1), QImage::Format_RGB32);
    fillTiled(pattern, picture, QPoint());
    // The screen ends exactly where the primary begins, so its last column must be the last one of
    // a tile. With W = 1200 and pw = 500 the pattern is 1500 wide and reading starts at 300.
    if (W == -target.pos.x())
        ax.off = pattern.width() - W;
    if (pw >= SW + W && ax.off != SW)
        ax.off += SW;
    if (H == -target.pos.y())
        ay.off = pattern.height() - H;
    if (ph >= SH + H && ay.off != SH)
        ay.off += SH;
    QImage result(target.size, QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter p(&result);
    p.drawImage(QPoint(0, 0), pattern, QRect(ax.off, ay.off, W, H));
    return result;
}

// Tells whether the fill colour may be seen beside or through the picture. drawDesktopBackground
// takes its short way when this is false, and the cache then reuses the image for other colours as
// well. It leans towards true: tiling is counted as showing the colour, which costs no more than
// another drawing.
bool backgroundShowsColour(const BackgroundTarget& target, const QImage& picture, int position) {
    const int W = target.size.width(), H = target.size.height();
    // Without a primary size the target stands in for the primary, here and in
    // drawDesktopBackground; the two have to agree on this.
    const int SW = target.primarySize.width() > 0 ? target.primarySize.width() : W;
    const int SH = target.primarySize.height() > 0 ? target.primarySize.height() : H;
    const bool samePrimarySize = target.primary || (W == SW && H == SH);
    return !(samePrimarySize && !target.size.isEmpty() && picture.width() > 0 && picture.height() > 0 &&
             picture.format() == QImage::Format_RGB32 && position != bpCenter && position != bpFit &&
             position != bpTile);
}

// Draws one screen's background. Fit, Fill and Stretch are measured against the primary screen and
// then centred on the target, so a 2560x1440 secondary beside a 1920x1080 primary gets its picture
// at (320, 180) with the colour around it, and on a smaller secondary the offset is negative and
// the edges are cut off.
QImage drawDesktopBackground(const BackgroundTarget& target, const QImage& picture, int position, TColor colour) {
    const int W = target.size.width(), H = target.size.height();
    const int SW = target.primarySize.width() > 0 ? target.primarySize.width() : W;
    const int SH = target.primarySize.height() > 0 ? target.primarySize.height() : H;
    const int pw = picture.width(), ph = picture.height();
    const bool samePrimarySize = target.primary || (W == SW && H == SH);
    if (!backgroundShowsColour(target, picture, position)) {
        // An opaque picture stretched or cropped over the whole screen hides the fill: the scaled
        // picture is the result, and no second full-size image is made and touched.
        QImage scaled;
        if (position == bpFill) {
            const QRect crop = fillCrop(picture.size(), QSize(SW, SH));
            scaled = scaledTo(crop == picture.rect() ? picture : picture.copy(crop), target.size);
        } else {
            scaled = scaledTo(picture, target.size);
        }
        // A scaling that failed or came back in another format falls through to the general
        // drawing below.
        if (scaled.size() == target.size && scaled.format() == QImage::Format_RGB32) {
            // Look like a canvas made here: no colour space or resolution carried from the file.
            const QImage canvas(1, 1, QImage::Format_RGB32);
            scaled.setColorSpace(QColorSpace());
            scaled.setDotsPerMeterX(canvas.dotsPerMeterX());
            scaled.setDotsPerMeterY(canvas.dotsPerMeterY());
            return scaled;
        }
    }
    QImage result(target.size, QImage::Format_RGB32);
    const QColor fill = qv::toQColor(colour).isValid() ? qv::toQColor(colour) : QColor(Qt::black);
    result.fill(fill);
    // A missing picture is a normal case: the result is the plain colour. It also keeps the
    // divisions by pw and ph below from meeting a zero.
    if (result.isNull() || picture.isNull() || pw <= 0 || ph <= 0)
        return result;
    QPainter p(&result);
    switch (position) {
    case bpCenter:
        p.drawImage(QPoint((W - pw) / 2, (H - ph) / 2), picture);
        break;
    case bpFit: {
        int fw, fh;
        const int cmp = compareAspect(picture.size(), QSize(SW, SH));
        if (cmp > 0) {
            fw = SW;
            // A wider picture fills the width and leaves bars above and below: 4000x2000 on
            // 1920x1080 becomes 1920x960, drawn at y = 60. For an extremely thin picture the
            // computed side can reach 0; scaledTo then returns a null image and the colour alone
            // remains.
            fh = int(qint64(ph) * SW / pw);
        } else if (cmp < 0) {
            fw = int(qint64(pw) * SH / ph);
            fh = SH;
        } else {
            fw = SW;
            fh = SH;
        }
        p.drawImage(QPoint((W - fw) / 2, (H - fh) / 2), scaledTo(picture, QSize(fw, fh)));
        break;
    }
    case bpFill: {
        const QRect crop = fillCrop(picture.size(), QSize(SW, SH));
        const QImage cropped = crop == QRect(0, 0, pw, ph) ? picture : picture.copy(crop);
        if (!samePrimarySize)
            p.drawImage(QPoint((W - SW) / 2, (H - SH) / 2), scaledTo(cropped, QSize(SW, SH)));
        else
            p.drawImage(QPoint(0, 0), scaledTo(cropped, QSize(W, H)));
        break;
    }
    case bpTile:
        if (target.primary) {
            p.fillRect(result.rect(), QBrush(picture));
        } else {
            // The painter has to let go of result before another image takes its place.
            p.end();
            result = tileForSecondary(target, picture);
        }
        break;
    case bpStretch:
    default:
        if (samePrimarySize)
            p.drawImage(QPoint(0, 0), scaledTo(picture, QSize(W, H)));
        else
            p.drawImage(QPoint((W - SW) / 2, (H - SH) / 2), scaledTo(picture, QSize(SW, SH)));
        break;
    }
    return result;
}

// Gives the point where composeTwoMonitors draws the secondary in one piece, or nothing when it
// splits the image in two; the two functions must keep the same rules. With a 1920x1080 primary, a
// secondary at (300, -1080) lands at (300, 1080), one at (1920, 200) stays there, and a 1280 wide
// one at (-200, 1080) is split.
std::optional<QPoint> secondaryPlacement(const QSize& primary, const QSize& secondary, const QPoint& pos) {
    if (pos.x() + secondary.width() > 0 && pos.x() < primary.width())
        return pos.x() < 0 ? std::nullopt : std::optional<QPoint>(QPoint(pos.x(), primary.height()));
    return pos.y() < 0 ? std::nullopt : std::optional<QPoint>(QPoint(primary.width(), pos.y()));
}

// Joins both screens on a canvas whose origin is the primary's top left corner. What lies to the
// left of the primary or above it wraps round to the far side, so a secondary on the left is drawn
// on the right, and one above is drawn below.
QImage composeTwoMonitors(const QImage& P, const QImage& S, const QPoint& pos, const QSize& desktopSize) {
    const int DW = desktopSize.width(), DH = desktopSize.height();
    QImage canvas = hugePageImage(desktopSize, QImage::Format_RGB32, qsizetype(desktopSize.width()) * 4);
    if (canvas.isNull())
        canvas = QImage(desktopSize, QImage::Format_RGB32);
    // Needed for more than looks: the huge page memory holds arbitrary bytes, and screens of
    // unequal size leave corners that neither image covers.
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.drawImage(QPoint(0, 0), P);
    const int L = pos.x(), T = pos.y();
    const int sw = S.width(), sh = S.height();
    if (L + sw > 0 && L < P.width()) {
        // Above or below the primary: into the rows from the primary's height down.
        const int y = P.height();
        if (L < 0) {
            // The part left of the primary goes to the canvas's right end. With L = -300 and DW =
            // 2220, the first 300 columns are drawn from x = 1920 and the rest from x = 0.
            const int a = -L;
            p.drawImage(QPoint(DW - a, y), S, QRect(0, 0, a, sh));
            p.drawImage(QPoint(0, y), S, QRect(a, 0, sw - a, sh));
        } else {
            p.drawImage(QPoint(L, y), S);
        }
    } else {
        const int x = P.width();
        if (T < 0) {
            const int a = -T;
            p.drawImage(QPoint(x, DH - a), S, QRect(0, 0, sw, a));
            p.drawImage(QPoint(x, 0), S, QRect(0, a, sw, sh - a));
        } else {
            p.drawImage(QPoint(x, T), S);
        }
    }
    return canvas;
}

// The smallest decoded size that still gives a sharp result, taken side by side from the target
// and the primary: 1080x1920 with a 1920x1080 primary asks for 1920x1920. An invalid size stands
// for full resolution, which Center and Tile need because they draw the picture pixel for pixel.
QSize decodeCover(const BackgroundTarget& target, int position) {
    if (position != bpStretch && position != bpFit && position != bpFill)
        return {};
    const QSize& screen = target.primarySize.isEmpty() ? target.size : target.primarySize;
    return target.size.expandedTo(screen);
}

namespace {

// Limits the decoded image, not the file. At 4 bytes a pixel it allows 268435456 pixels, and the
// reader, the strip decoder and pictureTooLargeToShow all go by it.
constexpr int kPictureLimitMB = 1024;

// Sets up the reader for cover: a JPEG decodes at exactly one of its DCT reductions when one is big
// enough.
void planDecode(QImageReader& reader, const QSize& cover) {
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kPictureLimitMB); // a huge picture is refused, not a crash
    if (cover.isValid() && reader.format() == "jpeg") {
        const QSize size = reader.size();
        // The reader scales before it turns the picture upright.
        const QSize need =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? cover.transposed() : cover;
        // The strongest reduction is tried first. For 6000x4000 and a need of 1920x1080, 8 gives
        // 750x500 and 4 gives 1500x1000, both too small, so 2 is taken with 3000x2000. Sides are
        // rounded up, as the JPEG decoder does it.
        for (const int k : {8, 4, 2}) {
            const QSize reduced((size.width() + k - 1) / k, (size.height() + k - 1) / k);
            if (size.isValid() && reduced.width() >= need.width() && reduced.height() >= need.height()) {
                reader.setScaledSize(reduced); // exactly a DCT reduction: no scaling by the reader
                break;
            }
        }
    }
}

} // namespace

// Returns the file's full size when its decoded form would pass the limit, else an invalid size,
// also when the size cannot be read. The reduction counts: a 20000x15000 JPEG needs 1.2 billion
// bytes in full and is too large for Center, but fits when Stretch lets it decode at an eighth.
QSize pictureTooLargeToShow(const QString& path, const QSize& cover) {
    QImageReader reader(path);
    planDecode(reader, cover);
    const QSize decoded = reader.scaledSize().isValid() ? reader.scaledSize() : reader.size();
    if (!decoded.isValid() || qint64(decoded.width()) * decoded.height() * 4 <= qint64(kPictureLimitMB) << 20)
        return {};
    return reader.size();
}

bool loadPictureFile(const QString& path, QImage& picture, QString* error, const QSize& cover) {
    QImageReader reader(path);
    planDecode(reader, cover);
    // A large photo decodes in two strips at once: the decode is most of the first wallpaper's wait.
    if (reader.format() == "jpeg" && reader.transformation() == QImageIOHandler::TransformationNone) {
        const QSize size = reader.size(), scaled = reader.scaledSize();
        // The reduction the reader itself would decode at, and only where it would not scale after.
        int denom = 1;
        if (scaled.isValid() && !scaled.isEmpty()) {
            // Finds which reduction planDecode chose. The integer division may come out a step
            // low: a width of 1001 reduced by 8 is 126, and 1001 / 126 is 7, which suggests 4. The
            // check below then sees 251 instead of 126 and sets denom to 0, leaving the file to
            // the reader.
            const int ratio = std::min(size.width() / scaled.width(), size.height() / scaled.height());
            denom = ratio < 2 ? 1 : ratio < 4 ? 2 : ratio < 8 ? 4 : 8;
            if (scaled != QSize((size.width() + denom - 1) / denom, (size.height() + denom - 1) / denom))
                denom = 0;
        }
        if (denom > 0 && size.isValid()) {
            // A null image is no error yet: the ordinary reader below tries the file again and
            // supplies the message if it fails too.
            QImage img = decodeJpegInStrips(path, denom, qint64(kPictureLimitMB) << 20);
            if (!img.isNull()) {
                picture = img;
                return true;
            }
        }
    }
    QImage img = reader.read();
    if (img.isNull() || img.width() <= 0 || img.height() <= 0) {
        if (error)
            *error = img.isNull() ? reader.errorString() : QStringLiteral("The picture is empty.");
        picture = QImage();
        return false;
    }
    // The drawing code counts on this format: without alpha, a picture that covers the screen
    // hides the colour completely.
    picture = img.convertToFormat(QImage::Format_RGB32);
    return true;
}

BackgroundCache::~BackgroundCache() {
    if (m_pending.valid())
        m_pending.wait();
}

// An invalid size means full resolution on both sides: a full picture serves any need, while a
// need for full resolution is met by nothing less.
bool BackgroundCache::covers(const QSize& have, const QSize& need) {
    if (!have.isValid())
        return true; // full size
    return need.isValid() && have.width() >= need.width() && have.height() >= need.height();
}

// Time and size belong to the key, so a file rewritten under the same name is decoded again.
BackgroundCache::Key BackgroundCache::keyOf(const QString& path) const {
    const QFileInfo info(path);
    return Key{info.absoluteFilePath(), info.lastModified().toMSecsSinceEpoch(), info.size()};
}

void BackgroundCache::prefetch(const QString& path, const QSize& cover, const std::optional<Layout>& layout) {
    // One prefetch at a time: while a result waits to be collected, further requests are dropped.
    if (path.isEmpty() || !QFileInfo(path).isFile() || m_pending.valid())
        return;
    const Key key = keyOf(path);
    if (key == m_key && covers(m_cover, cover))
        return;
    // The key is taken before the decoding starts. If the file changes meanwhile, picture()
    // computes a different key and drops the result.
    m_pendingKey = key;
    m_pendingCover = cover;
    // Everything is captured by value and the task calls free functions, so it shares no member
    // with the calling thread. The async policy makes it start at once instead of waiting for
    // get().
    m_pending = std::async(std::launch::async, [path, cover, layout] {
        Decoded d;
        d.ok = loadPictureFile(path, d.picture, &d.error, cover);
        if (d.ok && layout) {
            d.layout = layout;
            d.drawn = drawDesktopBackground(layout->target, d.picture, layout->position, layout->colour);
            // The composition draws the calendar on a copy: made here, it is off the GUI thread's way.
            d.canvas = hugePageCopy(d.drawn);
        }
        return d;
    });
}

BackgroundCache::Load BackgroundCache::picture(const QString& path, QImage& picture, QString* error,
                                               const QSize& cover) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return Load::Missing;
    const Key key = keyOf(path);
    if (m_pending.valid()) {
        // Blocks until the decoding is done. get() also empties the future, so a result for
        // another file is used up and thrown away, and a new prefetch becomes possible.
        Decoded d = m_pending.get();
        if (m_pendingKey == key) {
            m_key = key;
            m_cover = m_pendingCover;
            m_drawn.clear();
            m_released = false;
            m_picture = d.picture;
            m_error = d.error;
            m_bad = !d.ok;
            if (d.layout && !d.drawn.isNull()) {
                m_drawn.append({d.layout->target, d.layout->position, d.layout->colour, d.drawn,
                                backgroundShowsColour(d.layout->target, d.picture, d.layout->position)});
                m_canvas = d.canvas;
                // Ties the canvas to the image it was copied from; canvasFor hands it out for that
                // background alone.
                m_canvasOf = d.drawn.cacheKey();
            }
        }
    }
    // Also reached after a prefetch was taken over, when that one was decoded for a smaller size
    // than is now wanted.
    if (!(key == m_key) || !covers(m_cover, cover)) {
        // A smaller picture was kept: decode for what both need.
        const QSize need = key == m_key && cover.isValid() ? cover.expandedTo(m_cover) : cover;
        m_key = key;
        m_cover = need;
        m_drawn.clear();
        m_error.clear();
        m_released = false;
        // A failure is remembered with its message, so a broken file is not decoded again on each
        // call while its key stays the same and the kept size suffices.
        m_bad = !loadPictureFile(path, m_picture, &m_error, need);
    } else if (m_released) {
        // The same file as before: the backgrounds drawn from it stay good.
        m_released = false;
        m_bad = !loadPictureFile(path, m_picture, &m_error, m_cover);
        if (m_bad)
            m_drawn.clear();
    }
    if (m_bad) {
        if (error)
            *error = m_error;
        picture = QImage();
        return Load::Bad;
    }
    picture = m_picture;
    return Load::Ok;
}

BackgroundCache::Load BackgroundCache::check(const QString& path, QString* error, const QSize& cover) {
    // release() sets m_released for pictures that had loaded well, so the unchanged file needs no
    // new decoding just to be checked. Otherwise picture() does the work and keeps the result for
    // the drawing that follows.
    if (m_released && !m_pending.valid() && !path.isEmpty() && QFileInfo(path).isFile() && keyOf(path) == m_key)
        return Load::Ok;
    QImage unused;
    return picture(path, unused, error, cover);
}

// The pointer leads into m_drawn and holds until that list changes, so callers copy the image at
// once. While a prefetch is pending nothing is found, as its result may replace the whole list.
const QImage* BackgroundCache::findDrawn(const QString& path, const BackgroundTarget& target, int position,
                                         TColor colour) const {
    if (m_pending.valid() || m_bad || m_drawn.isEmpty() || path.isEmpty() || !QFileInfo(path).isFile() ||
        !(keyOf(path) == m_key))
        return nullptr;
    for (const Drawn& d : m_drawn)
        if (d.target.size == target.size && d.target.pos == target.pos && d.target.primary == target.primary &&
            d.target.primarySize == target.primarySize && d.position == position &&
            (d.colour == colour || !d.showsColour))
            return &d.image;
    return nullptr;
}

QImage BackgroundCache::background(const QString& path, const BackgroundTarget& target, int position, TColor colour) {
    // Looked up before picture() is called, so that a background kept through release() is served
    // without decoding the file again.
    if (const QImage* drawn = findDrawn(path, target, position, colour))
        return *drawn;
    QImage pic;
    // With no usable picture the plain colour is returned and not stored, so a file that turns up
    // later is noticed.
    if (picture(path, pic, nullptr, decodeCover(target, position)) != Load::Ok)
        return drawDesktopBackground(target, QImage(), position, colour);
    if (const QImage* drawn = findDrawn(path, target, position, colour))
        return *drawn; // the prefetch drew it
    Drawn d{target, position, colour, drawDesktopBackground(target, pic, position, colour),
            backgroundShowsColour(target, pic, position)};
    m_drawn.append(d);
    // Four images are kept, and the one drawn longest ago goes first, however recently it was
    // used.
    while (m_drawn.size() > 4)
        m_drawn.removeFirst();
    return d.image;
}

QImage BackgroundCache::canvasFor(const QImage& background) {
    // The caller may draw on what it gets, so the prepared canvas is given away once; later calls,
    // or a call for another background, make a fresh copy.
    QImage canvas = std::exchange(m_canvas, QImage());
    if (!canvas.isNull() && m_canvasOf == background.cacheKey() && canvas.size() == background.size() &&
        canvas.format() == background.format())
        return canvas;
    return hugePageCopy(background);
}

void BackgroundCache::release(const QList<qint64>& keep) {
    if (m_pending.valid())
        return; // a picture on its way is taken first
    m_canvas = QImage();
    // Drops the backgrounds whose cache keys the caller did not list. The decoded picture goes as
    // well, but m_key and m_cover stay, so picture() can load it again while the kept backgrounds
    // remain valid.
    m_drawn.removeIf([&](const Drawn& d) { return !keep.contains(d.image.cacheKey()); });
    if (!m_picture.isNull() && !m_bad) {
        m_picture = QImage();
        m_released = true;
    }
}

void BackgroundCache::clear() {
    if (m_pending.valid())
        m_pending.wait();
    // The finished result is discarded without being looked at.
    m_pending = {};
    m_canvas = QImage();
    m_key = Key();
    m_cover = QSize();
    m_picture = QImage();
    m_drawn.clear();
    m_bad = false;
    m_released = false;
}

QImage hugePageCopy(const QImage& image) {
    QImage copy = hugePageImage(image.size(), image.format(), image.bytesPerLine());
    if (copy.isNull())
        return image.copy();
    // One block copy is enough because the new image was made with the same format and bytes per
    // line. The lines below carry over what is stored outside the pixels.
    std::memcpy(copy.bits(), image.constBits(), size_t(image.sizeInBytes()));
    copy.setColorTable(image.colorTable());
    copy.setDevicePixelRatio(image.devicePixelRatio());
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    return copy;
}

// The smallest rectangle that holds every differing pixel, empty when the images are equal. Pixels
// differing at (10, 5) and (40, 8) give columns 10 to 40 and rows 5 to 8. Images of unequal size,
// or not 32 bits deep, count as changed all over.
QRect changedArea(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.depth() != 32 || b.depth() != 32)
        return a.rect().united(b.rect());
    const int w = a.width();
    int top = -1, bottom = -1, left = w, right = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const quint32*>(b.constScanLine(y));
        if (std::memcmp(p, q, size_t(w) * 4) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x = 0;
        // The search stops at the edge already found, so later rows look only at columns that
        // could still widen the rectangle.
        while (x < left && p[x] == q[x])
            ++x;
        left = std::min(left, x);
        x = w - 1;
        while (x > right && p[x] == q[x])
            --x;
        right = std::max(right, x);
    }
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

int bmpStride(int width) {
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
    return (width * 3 + 3) & ~3;
}

// The file header and the info header; the pixels follow directly.
constexpr int kBmpHeader = 14 + 40;

// Columns [left, right) of row y as the file stores them.
void bmpRow(const QImage& image, int y, int left, int right, uchar* out) {
    // Reads 32-bit pixels, so the writers convert other depths first. BMP stores blue, green, red.
    const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = left; x < right; ++x, out += 3) {
        out[0] = uchar(qBlue(s[x]));
        out[1] = uchar(qGreen(s[x]));
        out[2] = uchar(qRed(s[x]));
    }
}

void putLE(QByteArray& b, int at, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

// Lets a caller notice that a file was replaced or rewritten, since a new file at the path or a
// later write shows up in these values. A path that cannot be read or is no regular file gives the
// default stamp.
FileStamp fileStamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {qint64(st.st_size), qint64(st.st_ino), qint64(st.st_dev),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

namespace {

// The file's bytes in pieces of whole pages: writing over a file then never reads back the rest of
// a page. False as soon as sink is.
template <typename Sink>
bool forEachBmpPiece(const QImage& image, const QByteArray& header, Sink&& sink) {
    constexpr qsizetype kPiece = 64 * 1024;
    const int w = image.width(), h = image.height();
    const qsizetype stride = bmpStride(w);
    QByteArray piece;
    piece.reserve(kPiece + stride);
    piece.append(header);
    for (int y = h - 1; y >= 0; --y) {
        const qsizetype at = piece.size();
        piece.resize(at + stride);
        uchar* row = reinterpret_cast<uchar*>(piece.data() + at);
        bmpRow(image, y, 0, w, row);
        // Resizing leaves the new bytes undefined, so the padding is cleared to make equal images
        // give equal files.
        std::memset(row + 3 * qsizetype(w), 0, size_t(stride - 3 * qsizetype(w)));
        // For a width of 1920 a row takes 5760 bytes, so after the header and 12 rows there are
        // 69174: 65536 go out and 3638 stay for the next piece. Writes thus begin at multiples of
        // 64 KiB, and the last one takes the remainder.
        if (piece.size() >= kPiece) {
            if (!sink(piece.constData(), kPiece))
                return false;
            piece.remove(0, kPiece);
        }
    }
    return piece.isEmpty() || sink(piece.constData(), piece.size());
}

// Writes over the file at path when it is a plain file of ours with this header and length; false
// when it is not, or when a write failed.
bool overwriteBmp(const QString& path, const QImage& image, const QByteArray& header, qint64 length) {
    // Opened for reading too, because the old header is compared first. A symbolic link at the
    // path is refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    QByteArray old(header.size(), '\0');
    // A second hard link would let the write change a file under another name. Equal length and
    // header mean the same picture size, so the new bytes cover the old ones exactly and nothing
    // has to be cut off.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size != length ||
        ::pread(fd, old.data(), size_t(old.size()), 0) != old.size() || old != header) {
        ::close(fd);
        return false;
    }
    off_t at = 0;
    bool ok = forEachBmpPiece(image, header, [&](const char* data, qsizetype size) {
        qsizetype done = 0;
        while (done < size) {
            // A write may take fewer bytes than offered or be interrupted by a signal, so it goes
            // on from done until the piece is complete.
            const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), at + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        at += size;
        return true;
    });
    // close comes first in the condition so that the descriptor is closed after a failed write as
    // well.
    return ::close(fd) == 0 && ok;
}

} // namespace

bool writeWallpaperBmp(const QString& path, const QImage& source, QString* error, bool overwrite) {
    const QImage image = source.depth() == 32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const quint32 dataSize = quint32(bmpStride(w)) * quint32(h);
    QByteArray header(kBmpHeader, '\0');
    header[0] = 'B';
    header[1] = 'M';
    // For 1920x1080 the pixels take 5760 * 1080 = 6220800 bytes and the file 6220854.
    putLE(header, 2, kBmpHeader + dataSize, 4);
    putLE(header, 10, kBmpHeader, 4);
    putLE(header, 14, 40, 4);
    putLE(header, 18, quint32(w), 4);
    // A positive height means that the rows are stored from the bottom up, which forEachBmpPiece
    // and patchWallpaperBmp follow.
    putLE(header, 22, quint32(h), 4);
    putLE(header, 26, 1, 2);
    putLE(header, 28, 24, 2);
    putLE(header, 34, dataSize, 4);
    putLE(header, 38, 3780, 4); // 96 dpi
    putLE(header, 42, 3780, 4);
    if (overwrite) {
        if (overwriteBmp(path, image, header, qint64(kBmpHeader) + dataSize))
            return true;
        // A failed write over it leaves a mixed picture: the whole one below replaces it.
    }
    // Replaced whole, so that a desktop reading it never sees half a picture, but not synced: the
    // file is made again at every start, and syncing megabytes held up the first wallpaper.
    qv::AtomicFile file(path, qv::AtomicFile::Durability::Unsynced, qv::AtomicFile::Links::Replace);
    if (file.open() &&
        forEachBmpPiece(image, header,
                        [&](const char* data, qsizetype size) { return file.write(data, size) == size; }) &&
        file.commit())
        return true;
    if (error)
        *error = file.error().reason();
    return false;
}

// Rewrites a rectangle inside an existing wallpaper file, which must already hold a BMP of this
// image's size as writeWallpaperBmp makes it: the header is not read, and a missing file is an
// error. The area is clipped to the image, and an empty one succeeds without writing.
bool patchWallpaperBmp(const QString& path, const QImage& source, const QRect& area, QString* error) {
    int top = area.top(), bottom = area.bottom() + 1, left = area.left(), right = area.right() + 1;
    const QImage image = source.depth() == 32 ? source : source.convertToFormat(QImage::Format_RGB32);
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height());
    if (top >= bottom)
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Each row's changed columns where the file keeps them (rows bottom-up).
    left = std::max(left, 0);
    right = std::min(right, image.width());
    std::vector<uchar> buffer(size_t(std::max(right - left, 0)) * 3);
    const off_t stride = bmpStride(image.width());
    bool ok = true;
    for (int y = top; ok && y < bottom && !buffer.empty(); ++y) {
        bmpRow(image, y, left, right, buffer.data());
        // In a 1920x1080 file the bottom row 1079 starts at byte 54 and row 0 at 54 + 5760 * 1079
        // = 6215094; every column further right adds 3.
        const off_t at = kBmpHeader + stride * (image.height() - 1 - y) + off_t(left) * 3;
        size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::pwrite(fd, buffer.data() + done, buffer.size() - done, at + off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ok = done == buffer.size();
    }
    // Saved before close, which may set errno itself.
    const int saved = errno;
    ::close(fd);
    if (!ok && error)
        *error = QString::fromLocal8Bit(std::strerror(saved));
    return ok;
}
