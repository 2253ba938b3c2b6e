/*
 * Checks that decoding a JPEG in strips gives the same bytes as one whole decode, and that files
 * it does not take come back as a null image. Each test builds its JPEGs in memory with encode,
 * puts them in a temporary folder through writeFile and decodes them from there. readerDecode
 * supplies the expected picture, so the tests hold no stored pixels. The last test goes through
 * loadPictureFile, which has to give the reader's picture even for a cut file.
 */
#include "desktop/JpegStrips.h"
#include "desktop/WallpaperComposer.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

struct Encoding {
    int hSamp = 2, vSamp = 2; // the luma's sampling against the chroma's
    bool progressive = false;
    bool gray = false;
};

// A photo-like picture (gradients under noise, so that every block has detail), written by the JPEG
// library itself so that each chroma sampling can be chosen.
QByteArray encode(int w, int h, const Encoding& e) {
    // Seeded from the size alone, so within one build equal sizes get equal pixels and a failure
    // can be repeated.
    std::mt19937 rng(unsigned(w * 31 + h));
    std::uniform_int_distribution<int> noise(-40, 40);
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
            // Noise at the edges leaves the byte range: at x = 0 a noise of -40 would wrap to 216
            // without the clamp.
            p[0] = static_cast<unsigned char>(std::clamp(x * 255 / w + noise(rng), 0, 255));
            p[1] = static_cast<unsigned char>(std::clamp(y * 255 / h + noise(rng), 0, 255));
            p[2] = static_cast<unsigned char>(std::clamp((x ^ y) % 256 + noise(rng), 0, 255));
        }
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The library's standard handler ends the process on a fatal error, so the calls below return
    // no status to test.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // Starting from null makes the library allocate the buffer itself. The pointer and size are
    // final only after jpeg_finish_compress, and the caller has to free the buffer.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    if (e.gray) {
        jpeg_set_colorspace(&c, JCS_GRAYSCALE);
    } else {
        // The defaults leave both chroma components at 1x1, so the luma's factors alone choose the
        // sampling: 2x2 is 4:2:0, 2x1 is 4:2:2 and 1x1 is 4:4:4.
        c.comp_info[0].h_samp_factor = e.hSamp;
        c.comp_info[0].v_samp_factor = e.vSamp;
    }
    // Comes after the colour space is set, because the scan script is built from the number of
    // components.
    if (e.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &rgb[size_t(c.next_scanline) * w * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// What a single decode by the usual reader gives at 1/denom.
QImage readerDecode(const QString& path, int denom) {
    QImageReader reader(path);
    const QSize size = reader.size();
    // Rounds up, as the JPEG library does for its scaled sizes; 1208 at a half is (1208 + 1) / 2 =
    // 604.
    if (denom > 1)
        reader.setScaledSize(QSize((size.width() + denom - 1) / denom, (size.height() + denom - 1) / denom));
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

constexpr qint64 kLimit = qint64(1024) << 20;

TEST(JpegStrips, TheSamePixelsAsOneDecode) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int w, h;
        Encoding e;
        std::vector<int> denoms;
    };
    // 4:2:0 is coded in 16x16 blocks, and 1203 = 75 * 16 + 3, 911 = 56 * 16 + 15, so the last
    // column and row of blocks are partly filled. In the second case the halves, 604x452, are no
    // multiples of 8.
    const Case cases[] = {
        {"4:2:0, sizes off the blocks", 1203, 911, {2, 2}, {1}},
        {"4:2:0, halves off the blocks", 1208, 904, {2, 2}, {1, 2}},
        {"4:2:2", 1000, 1280, {2, 1}, {1, 2}},
        {"4:4:4", 900, 700, {1, 1}, {1, 2}},
        {"4:2:0, a photo at a half and a quarter", 2400, 1800, {2, 2}, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 4:2:0 cases share one file name; each overwrites the last, which is decoded by then.
        const QString path = writeFile(dir, QString::fromLatin1(c.name).left(5) + ".jpg", encode(c.w, c.h, c.e));
        for (const int denom : c.denoms) {
            SCOPED_TRACE(denom);
            const QImage strips = decodeJpegInStrips(path, denom, kLimit);
            const QImage one = readerDecode(path, denom);
            ASSERT_FALSE(strips.isNull());
            ASSERT_EQ(strips.format(), QImage::Format_RGB32);
            ASSERT_EQ(strips.size(), one.size());
            int differing = 0;
            for (int y = 0; y < one.height(); ++y)
                differing += std::memcmp(strips.constScanLine(y), one.constScanLine(y), size_t(one.width()) * 4) != 0;
            EXPECT_EQ(differing, 0) << "rows that differ";
        }
    }
}

TEST(JpegStrips, LeavesOtherFilesToTheUsualReader) {
    QTemporaryDir dir;
    const QByteArray photo = encode(1600, 1200, {});
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 limit;
    };
    // The last limit is one byte less than the 7,680,000 that 1600x1200 pixels of four bytes need.
    const Case cases[] = {
        {"progressive", encode(1600, 1200, {2, 2, true}), kLimit},
        {"grey", encode(1600, 1200, {1, 1, false, true}), kLimit},
        {"small", encode(300, 200, {}), kLimit},
        {"cut short", photo.left(photo.size() / 2), kLimit},
        {"damaged in the middle", [&] {
             // Writing to b detaches it, so photo stays whole for the case that follows.
             QByteArray b = photo;
             for (qsizetype i = b.size() / 2; i < b.size() / 2 + 64; ++i)
                 b[i] = char(0xff);
             return b;
         }(), kLimit},
        {"not a JPEG", QByteArray("GIF89a not at all"), kLimit},
        {"over the limit", photo, 1600 * 1200 * 4 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, QString::fromLatin1(c.name) + ".jpg", c.bytes);
        EXPECT_TRUE(decodeJpegInStrips(path, 1, c.limit).isNull());
    }
    EXPECT_TRUE(decodeJpegInStrips(dir.filePath("missing.jpg"), 1, kLimit).isNull());
}

// The background's own loading takes the strips where it can and gives what the reader gives.
TEST(JpegStrips, PicturesLoadAsBefore) {
    QTemporaryDir dir;
    const QByteArray photo = encode(2000, 1500, {});
    const QString whole = writeFile(dir, "photo.jpg", photo);
    const QString cut = writeFile(dir, "cut.jpg", photo.left(photo.size() * 3 / 4));
    // The asked size is half of 2000x1500, hence the reader's decode at 2. The cut file still has
    // to load, with whatever the reader makes of its missing end.
    for (const QString& path : {whole, cut}) {
        SCOPED_TRACE(path.toStdString());
        QImage loaded;
        QString error;
        ASSERT_TRUE(loadPictureFile(path, loaded, &error, QSize(1000, 750)));
        EXPECT_EQ(loaded, readerDecode(path, 2));
    }
}

} // namespace
