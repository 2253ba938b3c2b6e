// Pictures keep the bytes they came with, whichever way they reach a note, and are decoded only at
// the size they are drawn: on the screen, and at the printer's resolution on paper.
#include "SampleDocument.h"
#include "TestEnvironment.h"

#include "platform/richtext/Paginator.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace qv;
using namespace qv::rt;

namespace {

struct OpenEditor : RichTextEditor {
    using RichTextEditor::canInsertFromMimeData;
    using RichTextEditor::createMimeDataFromSelection;
    using RichTextEditor::insertFromMimeData;
};

// The smallest GIF there is: one pixel. Qt reads GIFs but cannot write them.
QByteArray tinyGif() {
    return QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401"
                               "003b");
}

QByteArray writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return bytes;
}

// The one picture of a document.
const Picture* onlyPicture(const QTextDocument* doc) {
    const QList<int> pos = picturePositions(doc);
    EXPECT_EQ(pos.size(), 1);
    if (pos.size() != 1)
        return nullptr;
    QTextCursor c(const_cast<QTextDocument*>(doc));
    c.setPosition(pos[0] + 1);
    const PictureStore* store = PictureStore::find(doc);
    return store ? store->get(pictureInfo(c.charFormat()).id) : nullptr;
}

// How many pixels of img are within 40 of colour in every channel.
int pixelsLike(const QImage& img, QColor colour) {
    int n = 0;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            n += std::abs(qRed(p) - colour.red()) < 40 && std::abs(qGreen(p) - colour.green()) < 40 &&
                 std::abs(qBlue(p) - colour.blue()) < 40;
        }
    return n;
}

// Qt's allocation limit lowered for one test, so that small fixtures stand for large photos.
struct AllocationLimit {
    explicit AllocationLimit(int mb) : m_was(QImageReader::allocationLimit()) { QImageReader::setAllocationLimit(mb); }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_was); }
    int m_was;
};

} // namespace

TEST(Pictures, PastedPicturesKeepTheirBytesWhicheverWayTheyCome) {
    QTemporaryDir dir;
    const QByteArray jpeg = writeFile(dir, QStringLiteral("photo.jpg"), encodedPicture("JPEG", {64, 48}));
    const QByteArray png = encodedPicture("PNG", {30, 20});
    const QByteArray gif = tinyGif();
    ASSERT_EQ(pictureSize(gif), QSize(1, 1));
    const QString fileUrl = QUrl::fromLocalFile(dir.filePath(QStringLiteral("photo.jpg"))).toString();

    // Another note's copy of a picture.
    OpenEditor other;
    QTextCursor oc(other.document());
    ASSERT_TRUE(insertPicture(oc, png));
    other.selectAll();
    const std::unique_ptr<QMimeData> fromNote(other.createMimeDataFromSelection());

    struct Case {
        const char* source;
        std::function<void(QMimeData&)> fill;
        QByteArray bytes;
        QByteArray format;
    };
    const Case cases[] = {
        {"image/jpeg", [&](QMimeData& m) { m.setData(QStringLiteral("image/jpeg"), jpeg); }, jpeg, "jpeg"},
        {"image/png", [&](QMimeData& m) { m.setData(QStringLiteral("image/png"), png); }, png, "png"},
        {"image/gif", [&](QMimeData& m) { m.setData(QStringLiteral("image/gif"), gif); }, gif, "gif"},
        // A program that holds pixels offers every type it can write: a GIF among them is the original.
        {"image/gif beside image/png",
         [&](QMimeData& m) {
             m.setData(QStringLiteral("image/png"), png);
             m.setData(QStringLiteral("image/gif"), gif);
         },
         gif, "gif"},
        {"a file URL", [&](QMimeData& m) { m.setUrls({QUrl(fileUrl)}); }, jpeg, "jpeg"},
        {"HTML with a data: URL",
         [&](QMimeData& m) {
             m.setHtml(
                 QStringLiteral("<img src=\"data:image/jpeg;base64,%1\">").arg(QString::fromLatin1(jpeg.toBase64())));
         },
         jpeg, "jpeg"},
        {"HTML with a local file", [&](QMimeData& m) { m.setHtml(QStringLiteral("<img src=\"%1\">").arg(fileUrl)); },
         jpeg, "jpeg"},
        // A browser's copy: the page's address cannot be fetched, the bytes beside it are taken.
        {"HTML with a web picture beside image/png",
         [&](QMimeData& m) {
             m.setHtml(QStringLiteral("<img src=\"http://127.0.0.1:9/p.png\">"));
             m.setData(QStringLiteral("image/png"), png);
         },
         png, "png"},
        {"another note",
         [&](QMimeData& m) {
             for (const QString& f : fromNote->formats())
                 m.setData(f, fromNote->data(f));
         },
         png, "png"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        QMimeData mime;
        k.fill(mime);
        OpenEditor e;
        ASSERT_TRUE(e.canInsertFromMimeData(&mime));
        e.insertFromMimeData(&mime);
        const Picture* p = onlyPicture(e.document());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->format, k.format);
        EXPECT_EQ(p->data, k.bytes);
    }
}

TEST(Pictures, PixelsWithoutBytesAreEncodedOnceAsJpeg) {
    QImage pixels(50, 40, QImage::Format_ARGB32);
    pixels.fill(QColor(30, 90, 200));
    QMimeData mime;
    mime.setImageData(pixels);
    OpenEditor e;
    e.insertFromMimeData(&mime);
    const Picture* p = onlyPicture(e.document());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->format, "jpeg");
    EXPECT_EQ(p->size, QSize(50, 40));
    EXPECT_EQ(pixelsLike(p->image(), QColor(30, 90, 200)), 50 * 40);
}

// Qt's limit lowered to 1 MB: each of these pictures takes 4 MB or more as full pixels, as a large
// photo would take more than the default 256 MB. They are read, kept and drawn all the same.
TEST(Pictures, DrawnAtTheSizeShownEvenOverQtsAllocationLimit) {
    const QColor colour(30, 90, 200);
    const QByteArray jpeg = encodedPicture("JPEG", {1600, 1200}, colour);
    const QByteArray png = encodedPicture("PNG", {1200, 1000}, colour);
    const AllocationLimit limit(1);
    for (const QByteArray& bytes : {jpeg, png}) {
        SCOPED_TRACE(pictureFormat(bytes).constData());
        RichTextEditor e;
        e.resize(500, 300);
        e.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&e, qv::test::kStateWaitMs));
        QTextCursor c(e.document());
        ASSERT_TRUE(insertPicture(c, bytes, QSize(200, 150)));
        const Picture* p = onlyPicture(e.document());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->data, bytes);
        // Decoded at the size asked for, and never beyond the picture's own.
        const PictureStore* store = PictureStore::find(e.document());
        const QString id = store->ids().first();
        EXPECT_EQ(store->drawn(id, QSize(200, 150)).size(), QSize(200, 150));
        EXPECT_EQ(store->drawn(id, QSize(90000, 150)).size(), QSize(p->size.width(), 150));
        // The shown picture is the picture, neither blank nor a placeholder.
        const QImage shown = e.viewport()->grab().toImage();
        const qreal ratio = shown.devicePixelRatio();
        EXPECT_GT(pixelsLike(shown, colour), int(200 * 150 * ratio * ratio * 0.9));
    }
}

// A photo drawn smaller than its pixels is decoded at one of the JPEG decoder's reductions and smoothed
// down to the size drawn: Qt's reader's pixels at that size within a smoothing step's rounding,
// whatever was decoded before.
TEST(Pictures, JpegDrawnSmallerHasTheReadersPixels) {
    QImage source(1001, 751, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 255 / 1000, y * 255 / 750, (x + y) * 255 / 1750));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buf, "JPEG", 90));
    QTextDocument doc;
    PictureStore* store = PictureStore::of(&doc);
    const QString id = store->add(bytes);
    const Picture* p = store->get(id);
    ASSERT_NE(p, nullptr);
    const struct {
        QSize at;
        const char* what;
    } cases[] = {
        {{126, 94}, "exactly an eighth"},        {{300, 200}, "between a half and a quarter"},
        {{1000, 750}, "just under the picture"}, {{64, 200}, "squeezed"},
        {{1001, 751}, "the picture's own size"},
    };
    std::vector<QImage> drawn;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in, "jpeg");
        if (k.at != p->size)
            reader.setScaledSize(k.at);
        const QImage expected = reader.read();
        drawn.push_back(p->image(k.at));
        EXPECT_EQ(drawn.back().size(), k.at);
        int worst = 0;
        for (int y = 0; y < k.at.height(); ++y)
            for (int x = 0; x < k.at.width(); ++x) {
                const QRgb a = drawn.back().pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 3);
    }
    // Each picture handed out stays as it was while the later ones were decoded.
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_TRUE(drawn[i] == p->image(cases[i].at)) << cases[i].what;
}

TEST(Pictures, BytesThatCannotBeDecodedKeepTheirPlaceAndShowABox) {
    // A PNG whose header is whole and whose pixel data is gone.
    QByteArray png = encodedPicture("PNG", {120, 80});
    png.truncate(png.indexOf("IDAT") + 8);
    RichTextEditor e;
    e.resize(300, 200);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e, qv::test::kStateWaitMs));
    QTextCursor c(e.document());
    ASSERT_TRUE(insertPicture(c, png));
    EXPECT_EQ(onlyPicture(e.document())->size, QSize(120, 80));
    const QImage shown = e.viewport()->grab().toImage();
    // The placeholder's frame and cross.
    EXPECT_GT(pixelsLike(shown, QColor(0x90, 0x90, 0x90)), 120);
}

// The printout carries each picture at the size it takes on paper in printer pixels, up to the
// picture's own pixels: pdfimages lists what the PDF holds.
TEST(Pictures, PrintedAtThePrintersResolution) {
    QTemporaryDir dir;
    QTextDocument doc;
    QTextCursor c(&doc);
    // 100 x 10 document pixels are 1250 x 125 printer pixels at 1200 dpi.
    ASSERT_TRUE(insertPicture(c, encodedPicture("PNG", {400, 40}), QSize(100, 10)));
    c.insertBlock();
    ASSERT_TRUE(insertPicture(c, encodedPicture("JPEG", {3000, 300}), QSize(100, 10)));
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(1200);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    Paginator pages;
    pages.setDocument(&doc);
    ASSERT_EQ(pages.format(&printer), 1);
    ASSERT_TRUE(pages.print(&printer));

    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(list.waitForFinished(qv::test::kProgramWaitMs));
    QList<QSize> sizes;
    // page num type width height ...
    static const QRegularExpression row(QStringLiteral("^\\s*1\\s+\\d+\\s+image\\s+(\\d+)\\s+(\\d+)"),
                                        QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(QString::fromLatin1(list.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        sizes << QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    EXPECT_EQ(sizes, (QList<QSize>{{400, 40}, {1250, 125}}));
}
