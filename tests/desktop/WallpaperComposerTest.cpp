#include "desktop/WallpaperComposer.h"

#include <QColorSpace>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

namespace {

const QRgb kColour = qRgb(10, 20, 30);
const TColor kTColour = qv::rgbColor(10, 20, 30);

// A picture whose every pixel says where it is.
QImage coded(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, 200));
    return img;
}

QImage uniform(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

BackgroundTarget primary(int w, int h) {
    return {QSize(w, h), QPoint(0, 0), true, QSize(w, h)};
}

} // namespace

TEST(DesktopBackground, NoPictureIsTheColour) {
    const QImage bg = drawDesktopBackground(primary(30, 20), QImage(), bpStretch, kTColour);
    EXPECT_EQ(bg.size(), QSize(30, 20));
    EXPECT_EQ(bg.pixel(0, 0), kColour);
    EXPECT_EQ(bg.pixel(29, 19), kColour);
}

TEST(DesktopBackground, CenterCropsALargePictureSymmetrically) {
    const QImage pic = coded(10, 10);
    const QImage bg = drawDesktopBackground(primary(6, 6), pic, bpCenter, kTColour);
    EXPECT_EQ(bg.pixel(0, 0), pic.pixel(2, 2));
    EXPECT_EQ(bg.pixel(5, 5), pic.pixel(7, 7));
    const QImage small = drawDesktopBackground(primary(10, 10), coded(4, 2), bpCenter, kTColour);
    EXPECT_EQ(small.pixel(3, 4), coded(4, 2).pixel(0, 0));
    EXPECT_EQ(small.pixel(2, 4), kColour);
}

TEST(DesktopBackground, FitKeepsTheAspect) {
    // Equal aspect: the whole primary screen.
    const QImage same = drawDesktopBackground(primary(40, 20), uniform(4, 2, qRgb(0, 255, 0)), bpFit, kTColour);
    EXPECT_EQ(same.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(same.pixel(39, 19), qRgb(0, 255, 0));
    // Wider: full width, 10 rows high, centred.
    const QImage wide = drawDesktopBackground(primary(40, 20), uniform(8, 2, qRgb(0, 255, 0)), bpFit, kTColour);
    EXPECT_EQ(wide.pixel(20, 4), kColour);
    EXPECT_EQ(wide.pixel(20, 5), qRgb(0, 255, 0));
    EXPECT_EQ(wide.pixel(20, 14), qRgb(0, 255, 0));
    EXPECT_EQ(wide.pixel(20, 15), kColour);
    // Narrower: full height.
    const QImage narrow = drawDesktopBackground(primary(40, 20), uniform(2, 2, qRgb(0, 255, 0)), bpFit, kTColour);
    EXPECT_EQ(narrow.pixel(9, 10), kColour);
    EXPECT_EQ(narrow.pixel(10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(narrow.pixel(29, 10), qRgb(0, 255, 0));
    EXPECT_EQ(narrow.pixel(30, 10), kColour);
}

TEST(DesktopBackground, FillCropsTheMiddle) {
    QImage pic(8, 2, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 2; ++y)
            pic.setPixel(x, y, x < 2 ? qRgb(255, 0, 0) : x < 6 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    const QImage bg = drawDesktopBackground(primary(40, 20), pic, bpFill, kTColour);
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 19), QPoint(20, 10)})
        EXPECT_EQ(bg.pixel(p), qRgb(0, 255, 0));
}

// Stretch and Fill over the whole screen hand back the scaled picture itself; it must be what
// painting that picture onto a canvas of the fill colour gives, and carry nothing from the file.
TEST(DesktopBackground, CoveringPicturesMatchAPaintedCanvas) {
    struct Case {
        int position;
        QSize picture;
        QSize screen;
    };
    const Case cases[] = {
        {bpStretch, {57, 31}, {40, 20}}, {bpStretch, {40, 20}, {40, 20}}, {bpStretch, {13, 29}, {40, 20}},
        {bpFill, {57, 31}, {40, 20}},    {bpFill, {13, 29}, {40, 20}},    {bpFill, {80, 40}, {40, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.picture.width() << "x" << c.picture.height());
        QImage pic = coded(c.picture.width(), c.picture.height());
        pic.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
        pic.setDotsPerMeterX(1234);
        pic.setDotsPerMeterY(4321);
        QImage expected(c.screen, QImage::Format_RGB32);
        expected.fill(kColour);
        {
            QRect crop = pic.rect();
            const double a = double(c.picture.width()) / c.picture.height();
            const double b = double(c.screen.width()) / c.screen.height();
            if (c.position == bpFill && a > b) {
                const int cw = c.picture.height() * c.screen.width() / c.screen.height();
                crop = QRect((c.picture.width() - cw) / 2, 0, cw, c.picture.height());
            } else if (c.position == bpFill && a < b) {
                const int ch = c.picture.width() * c.screen.height() / c.screen.width();
                crop = QRect(0, (c.picture.height() - ch) / 2, c.picture.width(), ch);
            }
            const QImage part = pic.copy(crop);
            QPainter p(&expected);
            p.drawImage(QPoint(0, 0), part.size() == c.screen
                                          ? part
                                          : part.scaled(c.screen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        const QImage bg = drawDesktopBackground(primary(c.screen.width(), c.screen.height()), pic, c.position, kTColour);
        ASSERT_EQ(bg.format(), QImage::Format_RGB32);
        EXPECT_EQ(bg, expected);
        EXPECT_FALSE(bg.colorSpace().isValid());
        const QImage canvas(1, 1, QImage::Format_RGB32);
        EXPECT_EQ(bg.dotsPerMeterX(), canvas.dotsPerMeterX());
        EXPECT_EQ(bg.dotsPerMeterY(), canvas.dotsPerMeterY());
    }
}

TEST(DesktopBackground, StretchOnALargerSecondMonitorIsCentred) {
    const BackgroundTarget second{QSize(60, 40), QPoint(40, 0), false, QSize(40, 20)};
    const QImage bg = drawDesktopBackground(second, uniform(3, 3, qRgb(0, 255, 0)), bpStretch, kTColour);
    EXPECT_EQ(bg.pixel(9, 20), kColour);
    EXPECT_EQ(bg.pixel(10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(bg.pixel(49, 29), qRgb(0, 255, 0));
    EXPECT_EQ(bg.pixel(50, 29), kColour);
    EXPECT_EQ(bg.pixel(20, 30), kColour);
}

TEST(DesktopBackground, TileContinuesAcrossMonitors) {
    const QImage pic = coded(3, 2);
    const QImage p = drawDesktopBackground(primary(40, 20), pic, bpTile, kTColour);
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 40; x += 5)
            EXPECT_EQ(p.pixel(x, y), pic.pixel(x % 3, y % 2));
    struct Case {
        QPoint pos;
        QSize size;
    };
    // Right of, left of, and below the primary (its origin is the tiling's origin).
    const Case cases[] = {{QPoint(40, 0), QSize(30, 20)},
                          {QPoint(-30, 0), QSize(30, 20)},
                          {QPoint(0, 20), QSize(40, 10)},
                          {QPoint(40, 0), QSize(31, 21)}};
    for (const Case& c : cases) {
        const BackgroundTarget t{c.size, c.pos, false, QSize(40, 20)};
        const QImage s = drawDesktopBackground(t, pic, bpTile, kTColour);
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x) {
                const int gx = ((c.pos.x() + x) % 3 + 3) % 3, gy = ((c.pos.y() + y) % 2 + 2) % 2;
                ASSERT_EQ(s.pixel(x, y), pic.pixel(gx, gy)) << c.pos.x() << "," << c.pos.y() << " at " << x << "," << y;
            }
    }
}

TEST(TwoMonitorCanvas, SecondaryLeftOfThePrimary) {
    const QImage P = uniform(40, 20, qRgb(255, 0, 0)), S = uniform(30, 20, qRgb(0, 255, 0));
    const QImage c = composeTwoMonitors(P, S, QPoint(-30, 0), QSize(70, 20));
    EXPECT_EQ(c.pixel(39, 5), qRgb(255, 0, 0));
    EXPECT_EQ(c.pixel(40, 5), qRgb(0, 255, 0));
    EXPECT_EQ(c.pixel(69, 19), qRgb(0, 255, 0));
}

TEST(TwoMonitorCanvas, SecondaryAboveAndShiftedLeftWraps) {
    const QImage P = uniform(40, 20, qRgb(255, 0, 0));
    QImage S = coded(30, 10);
    // S at (-10, -10): desktop 50 wide, 30 high.
    const QImage c = composeTwoMonitors(P, S, QPoint(-10, -10), QSize(50, 30));
    EXPECT_EQ(c.pixel(40, 20), S.pixel(0, 0)); // its left 10 columns at the right edge, below P
    EXPECT_EQ(c.pixel(49, 29), S.pixel(9, 9));
    EXPECT_EQ(c.pixel(0, 20), S.pixel(10, 0)); // the rest from x = 0
    EXPECT_EQ(c.pixel(19, 29), S.pixel(29, 9));
    EXPECT_EQ(c.pixel(30, 25), qRgb(0, 0, 0));
    // Right of the primary and above it: its top rows wrap to the bottom.
    const QImage r = composeTwoMonitors(P, coded(20, 30), QPoint(40, -10), QSize(60, 30));
    EXPECT_EQ(r.pixel(40, 20), coded(20, 30).pixel(0, 0));
    EXPECT_EQ(r.pixel(40, 0), coded(20, 30).pixel(0, 10));
}

TEST(BackgroundCache, BadAndMissingPicturesAndReuse) {
    QTemporaryDir dir;
    BackgroundCache cache;
    QImage pic;
    EXPECT_EQ(cache.picture(dir.filePath(QStringLiteral("gone.png")), pic), BackgroundCache::Load::Missing);
    QFile bad(dir.filePath(QStringLiteral("bad.png")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    QString error;
    EXPECT_EQ(cache.picture(bad.fileName(), pic, &error), BackgroundCache::Load::Bad);
    EXPECT_FALSE(error.isEmpty());
    QFile empty(dir.filePath(QStringLiteral("empty.bmp")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(cache.picture(empty.fileName(), pic), BackgroundCache::Load::Bad);
    // A bad picture gives the colour, never a division by zero.
    const QImage bg = cache.background(bad.fileName(), primary(20, 10), bpFit, kTColour);
    EXPECT_EQ(bg.pixel(5, 5), kColour);

    const QString good = dir.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(coded(16, 8).save(good));
    const QImage a = cache.background(good, primary(32, 16), bpStretch, kTColour);
    const QImage b = cache.background(good, primary(32, 16), bpStretch, kTColour);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());                 // drawn once
    ASSERT_TRUE(uniform(16, 9, qRgb(1, 2, 3)).save(good)); // another size: drawn again
    const QImage c = cache.background(good, primary(32, 16), bpStretch, kTColour);
    EXPECT_NE(a.cacheKey(), c.cacheKey());
    EXPECT_EQ(c.pixel(10, 10), qRgb(1, 2, 3));
}

TEST(TwoMonitorCanvas, PlacementOfTheOtherMonitor) {
    const QSize P(40, 20), S(30, 10);
    EXPECT_EQ(secondaryPlacement(P, S, QPoint(40, 0)), std::optional<QPoint>(QPoint(40, 0)));  // right
    EXPECT_EQ(secondaryPlacement(P, S, QPoint(-30, 5)), std::optional<QPoint>(QPoint(40, 5))); // left
    EXPECT_EQ(secondaryPlacement(P, S, QPoint(5, 20)), std::optional<QPoint>(QPoint(5, 20)));  // below
    EXPECT_EQ(secondaryPlacement(P, S, QPoint(5, -10)), std::optional<QPoint>(QPoint(5, 20))); // above
    EXPECT_EQ(secondaryPlacement(P, S, QPoint(-10, -10)), std::nullopt);                       // wrapped
    EXPECT_EQ(secondaryPlacement(P, S, QPoint(40, -5)), std::nullopt);
}

TEST(ChangedArea, IsTheBoxOfTheDifferingPixels) {
    const QImage base = coded(23, 17);
    struct Case {
        std::vector<QPoint> changed;
        QRect box;
    };
    const Case cases[] = {
        {{}, QRect()},
        {{QPoint(0, 0)}, QRect(0, 0, 1, 1)},
        {{QPoint(22, 16)}, QRect(22, 16, 1, 1)},
        {{QPoint(3, 9), QPoint(15, 2)}, QRect(QPoint(3, 2), QPoint(15, 9))},
        {{QPoint(0, 8), QPoint(22, 8)}, QRect(0, 8, 23, 1)},
    };
    for (const Case& c : cases) {
        QImage other = base.copy();
        for (const QPoint& p : c.changed)
            other.setPixel(p, other.pixel(p) ^ 0x010101);
        EXPECT_EQ(changedArea(other, base), c.box) << c.changed.size();
    }
}

// A file patched in place reads as the whole new picture, at widths with and without row padding.
TEST(WallpaperFile, PatchingTheChangedAreaGivesTheNewPicture) {
    QTemporaryDir dir;
    for (const int width : {24, 23, 22, 21}) {
        const QString path = dir.filePath(QStringLiteral("w%1.bmp").arg(width));
        const QImage before = coded(width, 13);
        ASSERT_TRUE(writeWallpaperBmp(path, before, nullptr));
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), before);
        const FileStamp written = fileStamp(path);
        EXPECT_TRUE(written.valid());
        QImage after = before.copy();
        for (int y = 4; y < 9; ++y)
            for (int x = 2; x < width - 1; ++x)
                after.setPixel(x, y, qRgb(y * 20, x * 9, 77));
        ASSERT_TRUE(patchWallpaperBmp(path, after, changedArea(after, before), nullptr));
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), after) << width;
        EXPECT_EQ(QFileInfo(path).size(), written.size);
        ASSERT_TRUE(patchWallpaperBmp(path, after, QRect(), nullptr)); // nothing changed: nothing written
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), after);
    }
    QString error;
    EXPECT_FALSE(patchWallpaperBmp(dir.filePath(QStringLiteral("gone.bmp")), coded(4, 4), QRect(0, 0, 2, 2), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(fileStamp(dir.filePath(QStringLiteral("gone.bmp"))).valid());
}

// The file is replaced whole (a reader never sees half of it) and a failed write leaves neither a
// file nor a stray temporary behind.
TEST(WallpaperFile, WritingReplacesTheFileWholeAndLeavesNothingOnFailure) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.bmp"));
    ASSERT_TRUE(writeWallpaperBmp(path, coded(30, 20), nullptr));
    const FileStamp first = fileStamp(path);
    ASSERT_TRUE(writeWallpaperBmp(path, coded(12, 9), nullptr));
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), coded(12, 9));
    EXPECT_NE(fileStamp(path).inode, first.inode); // a new file, not the old one rewritten
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("w.bmp")});

    QString error;
    const QString unwritable = dir.filePath(QStringLiteral("no/such/folder/w.bmp"));
    EXPECT_FALSE(writeWallpaperBmp(unwritable, coded(4, 4), &error));
    EXPECT_FALSE(error.isEmpty());
    // A target that cannot be replaced (a folder of that name): the temporary goes again.
    const QString blocked = dir.filePath(QStringLiteral("taken.bmp"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    error.clear();
    EXPECT_FALSE(writeWallpaperBmp(blocked, coded(4, 4), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("w.bmp")});
}

// For a desktop that never reads the file, a file of ours of the same size is written over; any
// other file (another size, a link, a file linked elsewhere) is still replaced, never written through.
TEST(WallpaperFile, OverwritingKeepsOnlyAPlainFileOfTheSameSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.bmp"));
    for (const int width : {23, 640}) { // row padding; more than one piece of pages
        ASSERT_TRUE(writeWallpaperBmp(path, coded(width, 9), nullptr, true));
        const FileStamp first = fileStamp(path);
        ASSERT_TRUE(writeWallpaperBmp(path, uniform(width, 9, qRgb(5, 6, 7)), nullptr, true));
        EXPECT_EQ(fileStamp(path).inode, first.inode) << width;
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), uniform(width, 9, qRgb(5, 6, 7)));
        EXPECT_EQ(QFileInfo(path).size(), first.size);
        ASSERT_TRUE(writeWallpaperBmp(path, coded(width, 10), nullptr, true));
        EXPECT_NE(fileStamp(path).inode, first.inode) << width;
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), coded(width, 10));
    }
    // A link in its place, and a second name of it: the other file keeps its picture.
    const QString other = dir.filePath(QStringLiteral("other.bmp"));
    for (const bool symbolic : {true, false}) {
        QFile::remove(path);
        QFile::remove(other);
        ASSERT_TRUE(writeWallpaperBmp(other, coded(23, 10), nullptr));
        ASSERT_TRUE(symbolic ? QFile::link(other, path) : ::link(QFile::encodeName(other), QFile::encodeName(path)) == 0);
        ASSERT_TRUE(writeWallpaperBmp(path, uniform(23, 10, qRgb(9, 9, 9)), nullptr, true));
        EXPECT_EQ(QImage(other).convertToFormat(QImage::Format_RGB32), coded(23, 10)) << symbolic;
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), uniform(23, 10, qRgb(9, 9, 9)));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
    }
}

// The worker's background is the one the cache would draw itself, and only for the layout it was
// drawn for.
TEST(BackgroundCache, APrefetchedBackgroundIsTheOneDrawnLater) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(coded(90, 50).save(file));
    BackgroundCache fresh;
    const QImage expected = fresh.background(file, primary(64, 36), bpFill, kTColour);

    BackgroundCache cache;
    cache.prefetch(file, decodeCover(primary(64, 36), bpFill),
                   BackgroundCache::Layout{primary(64, 36), bpFill, kTColour});
    const QImage taken = cache.background(file, primary(64, 36), bpFill, kTColour);
    EXPECT_TRUE(taken == expected);
    EXPECT_EQ(cache.background(file, primary(64, 36), bpFill, kTColour).cacheKey(), taken.cacheKey());
    // The copies to draw on, the prefetch's and then a new one, are equal and the drawn one's own.
    for (int i = 0; i < 2; ++i) {
        QImage canvas = cache.canvasFor(taken);
        EXPECT_TRUE(canvas == taken);
        canvas.fill(Qt::red);
        EXPECT_TRUE(taken == expected);
    }
    // Another position is drawn anew from the same picture.
    EXPECT_TRUE(cache.background(file, primary(64, 36), bpStretch, kTColour) ==
                fresh.background(file, primary(64, 36), bpStretch, kTColour));

    // A covering picture hides the colour: a prefetch drawn before the colour was known is taken
    // for any colour. Where the colour shows, another colour is drawn anew.
    const TColor other = kTColour ^ 0xFFFFFF;
    BackgroundCache colours;
    colours.prefetch(file, decodeCover(primary(64, 36), bpStretch),
                     BackgroundCache::Layout{primary(64, 36), bpStretch, kTColour});
    const QImage stretched = colours.background(file, primary(64, 36), bpStretch, other);
    EXPECT_TRUE(stretched == fresh.background(file, primary(64, 36), bpStretch, other));
    EXPECT_EQ(colours.background(file, primary(64, 36), bpStretch, kTColour).cacheKey(), stretched.cacheKey());
    const QImage centred = colours.background(file, primary(64, 36), bpCenter, kTColour);
    EXPECT_NE(colours.background(file, primary(64, 36), bpCenter, other).cacheKey(), centred.cacheKey());
    EXPECT_TRUE(colours.background(file, primary(64, 36), bpCenter, other) ==
                fresh.background(file, primary(64, 36), bpCenter, other));

    // A prefetch of a picture that is changed before it is asked for is not taken.
    BackgroundCache stale;
    stale.prefetch(file, QSize(), BackgroundCache::Layout{primary(64, 36), bpStretch, kTColour});
    QImage picture;
    ASSERT_EQ(stale.picture(file, picture), BackgroundCache::Load::Ok); // waits for the worker
    ASSERT_TRUE(uniform(90, 50, qRgb(1, 2, 3)).save(file));
    EXPECT_EQ(stale.background(file, primary(64, 36), bpStretch, kTColour).pixel(3, 3), qRgb(1, 2, 3));
}

// Once released, the cache keeps the backgrounds it was told to and decodes again for anything
// else. A file rewritten with the same size and time shows which: a kept background still has
// the old pixels, a decoded one the new.
TEST(BackgroundCache, AReleasedPictureIsDecodedAgainOnlyForOtherLayouts) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.bmp"));
    ASSERT_TRUE(coded(90, 50).save(file));
    const QRgb newPixel = qRgb(1, 2, 3);
    const auto rewriteInPlace = [&] {
        const QDateTime time = QFileInfo(file).lastModified();
        ASSERT_TRUE(uniform(90, 50, newPixel).save(file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    };
    struct Case {
        const char* name;
        int position;   // asked for after the release
        bool kept;      // among the backgrounds kept
        bool oldPixels; // what the answer shows
    } cases[] = {
        {"kept layout", bpStretch, true, true},
        {"dropped layout", bpFill, false, false},
        {"never drawn layout", bpFit, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(coded(90, 50).save(file));
        BackgroundCache cache;
        const QImage stretched = cache.background(file, primary(64, 36), bpStretch, kTColour);
        const QImage filled = cache.background(file, primary(64, 36), bpFill, kTColour);
        cache.release({stretched.cacheKey()});
        rewriteInPlace();
        QString error;
        EXPECT_EQ(cache.check(file, &error), BackgroundCache::Load::Ok);
        const QImage after = cache.background(file, primary(64, 36), c.position, kTColour);
        EXPECT_EQ(after.cacheKey() == stretched.cacheKey(), c.kept);
        EXPECT_EQ(after.pixel(20, 20) != newPixel, c.oldPixels);
        QImage picture;
        ASSERT_EQ(cache.picture(file, picture), BackgroundCache::Load::Ok);
        EXPECT_EQ(picture.pixel(5, 5), newPixel);
    }

    // A file changed, gone or broken after the release is seen as such.
    BackgroundCache cache;
    ASSERT_TRUE(coded(90, 50).save(file));
    const QImage first = cache.background(file, primary(64, 36), bpStretch, kTColour);
    cache.release({first.cacheKey()});
    ASSERT_TRUE(uniform(91, 50, newPixel).save(file)); // another size
    EXPECT_EQ(cache.background(file, primary(64, 36), bpStretch, kTColour).pixel(20, 20), newPixel);
    cache.release({});
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(cache.check(file), BackgroundCache::Load::Missing);
    QFile bad(file);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    QString error;
    EXPECT_EQ(cache.check(file, &error), BackgroundCache::Load::Bad);
    EXPECT_FALSE(error.isEmpty());
    cache.release({});
    EXPECT_EQ(cache.check(file), BackgroundCache::Load::Bad);
}

TEST(HugePageCopy, IsAnIndependentEqualImage) {
    for (const QSize size : {QSize(3, 2), QSize(1920, 1080), QSize(1023, 700)}) {
        SCOPED_TRACE(size.width());
        const QImage source = coded(size.width(), size.height());
        const QRgb corner = source.pixel(0, 0);
        QImage copy = hugePageCopy(source);
        EXPECT_TRUE(copy == source);
        EXPECT_EQ(copy.format(), source.format());
        EXPECT_NE(copy.constBits(), source.constBits());
        copy.setPixel(0, 0, qRgb(255, 255, 255));
        EXPECT_EQ(source.pixel(0, 0), corner);
        const QImage shared = copy; // an implicit copy of it still detaches before writing
        copy.setPixel(1, 1, qRgb(0, 0, 0));
        EXPECT_NE(shared.pixel(1, 1), copy.pixel(1, 1));
    }
    EXPECT_TRUE(hugePageCopy(QImage()).isNull());
}
