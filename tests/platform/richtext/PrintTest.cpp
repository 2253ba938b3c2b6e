#include "platform/richtext/Paginator.h"
#include "platform/richtext/RichText.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace qv::rt;

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool dark(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 128;
}

int darkIn(const QImage& img, QRect r) {
    r = r.intersected(img.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += dark(img, x, y);
    return n;
}

struct Printed {
    QTemporaryDir dir;
    QString pdf;
    int pages = 0;
};

void printLongDocument(Printed& out, bool headerOnFirstPage) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("DejaVu Sans")});
    f.setFontPointSize(11);
    for (int i = 1; i <= 150; ++i) {
        if (i > 1)
            c.insertBlock();
        c.insertText(QStringLiteral("Line %1 of a long note that runs over several pages.").arg(i), f);
    }
    out.dir.setAutoRemove(!qEnvironmentVariableIsSet("QV_KEEP_PRINT_OUTPUT"));
    out.pdf = out.dir.filePath(QStringLiteral("note.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    Paginator pages;
    pages.setMarginsMm(QMarginsF(20, 20, 20, 20));
    HeaderFooter header{QStringLiteral("HEADER &p"), QStringLiteral("Center"), QFont(QStringLiteral("DejaVu Sans"), 12),
                        headerOnFirstPage};
    HeaderFooter footer{QStringLiteral("FOOTER &p/&P"), QStringLiteral("Right"),
                        QFont(QStringLiteral("DejaVu Sans"), 12), true};
    pages.setPageHook([&](const PageContext& page) {
        drawHeaderFooter(page, header, true);
        drawHeaderFooter(page, footer, false);
    });
    pages.setDocument(&doc);
    out.pages = pages.format(&printer);
    ASSERT_GT(out.pages, 1);
    ASSERT_TRUE(pages.print(&printer));
}

} // namespace

TEST(Print, PagesShowTheMarginsAndTheHeaderAndFooter) {
    Printed out;
    printLongDocument(out, true);
    // The text layer says what each band holds.
    const QString page2 =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                          QStringLiteral("2"), out.pdf, QStringLiteral("-")});
    EXPECT_TRUE(page2.contains(QStringLiteral("HEADER 2"))) << page2.toStdString();
    EXPECT_TRUE(page2.contains(QStringLiteral("FOOTER 2/%1").arg(out.pages))) << page2.toStdString();

    // The rendered page shows where things are: 40 dpi, so 20 mm is about 31 pixels.
    const QString prefix = out.dir.filePath(QStringLiteral("page2"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
         QStringLiteral("2"), QStringLiteral("-png"), QStringLiteral("-singlefile"), out.pdf, prefix});
    QImage img(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(img.isNull());
    const int margin = int(20 / 25.4 * 40); // 31
    const int w = img.width(), h = img.height();
    const QRect printArea(margin, margin, w - 2 * margin, h - 2 * margin);
    // Nothing in the side margins, text inside the print area.
    EXPECT_EQ(darkIn(img, QRect(0, 0, margin - 2, h)), 0);
    EXPECT_EQ(darkIn(img, QRect(w - margin + 2, 0, margin - 2, h)), 0);
    EXPECT_GT(darkIn(img, printArea), 100);
    // The header sits centred just above the print area, the footer right-aligned just below it.
    const int band = 12;
    const QRect headerBand(margin, margin - band, w - 2 * margin, band - 1);
    const QRect footerBand(margin, h - margin + 1, w - 2 * margin, band);
    const int third = (w - 2 * margin) / 3;
    EXPECT_GT(darkIn(img, headerBand.adjusted(third, 0, -third, 0)), 5);
    EXPECT_EQ(darkIn(img, headerBand.adjusted(0, 0, -2 * third, 0)), 0);
    EXPECT_GT(darkIn(img, footerBand.adjusted(2 * third, 0, 0, 0)), 5);
    EXPECT_EQ(darkIn(img, footerBand.adjusted(0, 0, -2 * third, 0)), 0);
    // Above the header band and below the footer band the paper is empty.
    EXPECT_EQ(darkIn(img, QRect(0, 0, w, margin - band - 2)), 0);
    EXPECT_EQ(darkIn(img, QRect(0, h - margin + band + 2, w, margin)), 0);
}

TEST(Print, HeaderCanSkipTheFirstPage) {
    Printed out;
    printLongDocument(out, false);
    const QString page1 =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), out.pdf, QStringLiteral("-")});
    const QString page2 =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                          QStringLiteral("2"), out.pdf, QStringLiteral("-")});
    EXPECT_FALSE(page1.contains(QStringLiteral("HEADER"))) << page1.toStdString();
    EXPECT_TRUE(page1.contains(QStringLiteral("FOOTER 1/")));
    EXPECT_TRUE(page2.contains(QStringLiteral("HEADER 2")));
    // Qt adds no page numbers of its own.
    EXPECT_FALSE(
        page1.contains(QRegularExpression(QStringLiteral("^\\s*1\\s*$"), QRegularExpression::MultilineOption)));
}
