/*
 * Prints documents through Paginator into PDF files and examines the result with the programs
 * pdftotext and pdftoppm. Each test builds a document, has format() lay it out and count its pages
 * for a printer, then calls print() with that same printer. Wording is checked in the PDF's text
 * layer, places and colours in the rendered pixels. One test compares digests of whole pages with
 * a record file, which it can also write. The temporary folder holds the PDF and the rendered
 * images, so it has to live until the last check.
 */
#include "platform/richtext/Paginator.h"
#include "TestEnvironment.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"
#include "SampleDocument.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qv::rt;
using qv::RichTextEditor;

namespace {

// Returns what the program wrote to standard output. A failure comes back as a marker text with
// the error output instead of stopping the test, so a caller's check on the text fails and prints
// the reason.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // waitForFinished is also false when the program could not be started or took too long; the
    // exit code means something only once it has finished.
    if (!p.waitForFinished(qv::test::kProgramWaitMs) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Grey 127 still counts as dark and 128 does not, so the pale edges of smoothed letters are left
// out. The point must lie inside the image; darkIn sees to that by clipping.
bool dark(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 128;
}

int darkIn(const QImage& img, QRect r) {
    // Callers may pass bands that reach past the page. What lies outside is cut off, and a
    // rectangle wholly outside counts 0.
    r = r.intersected(img.rect());
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
    // loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += dark(img, x, y);
    return n;
}

// One printout: its folder, the PDF in it and the page count, which stays 0 until format() has
// run. The folder goes when this is destroyed, so callers keep it until they have read the files.
struct Printed {
    QTemporaryDir dir;
    QString pdf;
    int pages = 0;
};

// A printer of A4 pages into a PDF file in out's folder.
std::unique_ptr<QPrinter> a4Pdf(Printed& out) {
    // Setting QV_KEEP_PRINT_OUTPUT, even to nothing, leaves the folder on disk to look at after a
    // run.
    out.dir.setAutoRemove(!qEnvironmentVariableIsSet("QV_KEEP_PRINT_OUTPUT"));
    out.pdf = out.dir.filePath(QStringLiteral("note.pdf"));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out.pdf);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

// Prints 150 numbered lines with a centred header and a right-aligned footer. The result goes into
// out because gtest's ASSERT macros need a function returning void; one that fails leaves this
// function, while the calling test carries on.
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
    const std::unique_ptr<QPrinter> printer = a4Pdf(out);
    Paginator pages;
    // The test of the margins works out its bands from these 20 mm, so the two have to change
    // together.
    pages.setMarginsMm(QMarginsF(20, 20, 20, 20));
    // The tests expect &p to become the page's number and &P the page count: on page 2 of 4 the
    // footer reads "FOOTER 2/4".
    HeaderFooter header{QStringLiteral("HEADER &p"), QStringLiteral("Center"), QFont(QStringLiteral("DejaVu Sans"), 12),
                        headerOnFirstPage};
    HeaderFooter footer{QStringLiteral("FOOTER &p/&P"), QStringLiteral("Right"),
                        QFont(QStringLiteral("DejaVu Sans"), 12), true};
    // The hook refers to header and footer by reference, so both must still exist when print()
    // runs.
    pages.setPageHook([&](const PageContext& page) {
        drawHeaderFooter(page, header, true);
        drawHeaderFooter(page, footer, false);
    });
    pages.setDocument(&doc);
    out.pages = pages.format(printer.get());
    // The callers look at page 2, so a single page would not do.
    ASSERT_GT(out.pages, 1);
    ASSERT_TRUE(pages.print(printer.get()));
}

// Letters as a pasted key has them: no blank, nowhere to break.
QString unbrokenLetters(int n) {
    QString text;
    text.reserve(n);
    // A fixed start value gives the same letters on every run, which the recorded digests depend
    // on. It must not be 0, since shifting and xoring 0 yields 0 for ever and every letter would
    // be an "a".
    quint32 s = 2463534242u;
    for (int i = 0; i < n; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The remainder runs from 0 to 25, giving "a" to "z".
        text.append(QChar(char16_t(u'a' + s % 26)));
    }
    return text;
}

// The note of every feature, then an indented, bordered paragraph and a table cell each holding a
// paragraph too long to break but anywhere.
void addUnbrokenParagraphs(QTextDocument* doc) {
    buildSampleDocument(doc);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    QTextBlockFormat indented;
    indented.setLeftMargin(30);
    indented.setRightMargin(15);
    indented.setTextIndent(12);
    setParagraphBorder(indented,
                       {ParagraphBorderStyle::Single, 1, qv::rgbColor(0, 0, 0), AllSides, QMarginsF(4, 2, 4, 2)});
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("DejaVu Sans")});
    f.setFontPointSize(11);
    c.insertBlock(indented, f);
    c.insertText(unbrokenLetters(12000), f);
    // An explicit empty format stops the indents and the border of the long paragraph from
    // carrying over to where the table goes.
    c.insertBlock(QTextBlockFormat());
    TableStyle ts;
    ts.widthPixels = 500;
    ts.widthPercent = 0;
    QTextTable* t = insertTable(c, 2, 2, ts);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("key"), f);
    t->cellAt(0, 1).firstCursorPosition().insertText(unbrokenLetters(11000), f);
}

// A cursor in a new paragraph at the end of the document.
QTextCursor newParagraph(QTextDocument* doc) {
    // Qt keeps a paragraph behind a table at the document's end, so the new one lies outside the
    // table even when the table came last. It takes over that last paragraph's format.
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    return c;
}

// Each page of a PDF as pdftoppm renders it, as a digest of its pixels.
QStringList renderedPages(const QString& pdf, const QString& dir) {
    const QString prefix = QDir(dir).filePath(QStringLiteral("page"));
    // The result of run() is not looked at: if rendering fails there are no images, and the caller
    // notices that the number of digests differs from the number of pages.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"), QStringLiteral("-png"), pdf, prefix});
    QStringList digests;
    // pdftoppm pads page numbers with zeros to equal length, so sorting by name is sorting by
    // page, also from page 10 on.
    const QStringList files = QDir(dir).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QImage img = QImage(QDir(dir).filePath(file)).convertToFormat(QImage::Format_Grayscale8);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // Rows in a QImage are padded to a multiple of four bytes: 413 grey pixels take 416.
        // Hashing just the width keeps the padding, whose content is not defined, out of the
        // digest.
        for (int y = 0; y < img.height(); ++y)
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(img.constScanLine(y)), img.width()));
        digests.append(QString::fromLatin1(hash.result().toHex()));
    }
    return digests;
}

} // namespace

// Pages as the paginator printed them before a long paragraph without a place to break was laid out
// any faster: each case's pages, rendered, match what was recorded then, pixel for pixel.
// QV_WRITE_PRINT_DIGESTS=1 records them anew.
TEST(Print, NotesPrintAsRecorded) {
    // The name is the key in the record file, whose lines are split at blanks, so it must not
    // contain one. A changed build function needs its digests recorded anew.
    const struct {
        const char* name;
        std::function<void(QTextDocument*)> build;
    } cases[] = {
        {"every-feature",
         [](QTextDocument* doc) {
             buildSampleDocument(doc);
             newParagraph(doc).insertText(QStringLiteral("words that wrap ").repeated(80));
         }},
        {"unbroken", addUnbrokenParagraphs},
        // A larger letter at its end gives every line of the paragraph before it more height.
        {"unbroken-taller-at-end",
         [](QTextDocument* doc) {
             addUnbrokenParagraphs(doc);
             QTextCursor c = newParagraph(doc);
             c.insertText(unbrokenLetters(11000));
             QTextCharFormat big;
             big.setFontPointSize(20);
             c.insertText(QStringLiteral("XYZ"), big);
         }},
        // Blanks at its end trail its last line.
        {"unbroken-trailing-blanks",
         [](QTextDocument* doc) {
             addUnbrokenParagraphs(doc);
             QTextCursor c = newParagraph(doc);
             c.insertText(unbrokenLetters(10500) + QStringLiteral("    "));
             // If the blanks took a line of their own, this paragraph would be printed lower and
             // the digest would change.
             c.insertBlock();
             c.insertText(QStringLiteral("after"));
         }},
        {"unbroken-beside-words",
         [](QTextDocument* doc) {
             addUnbrokenParagraphs(doc);
             newParagraph(doc).insertText(QStringLiteral("words that wrap ").repeated(80));
         }},
    };
    const QString recordFile = QStringLiteral(QV_RICHTEXT_TEST_DATA "/printed-pages.txt");
    QMap<QString, QStringList> recorded;
    {
        QFile f(recordFile);
        // Without a readable file the map stays empty, and each case then fails its comparison
        // unless the digests are being written.
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QByteArray& line : f.readAll().split('\n')) {
                // A line holds the case's name, the page number and the digest. The number is for
                // the reader; the order of the lines gives the order of the pages.
                const QList<QByteArray> parts = line.split(' ');
                // Skips the empty piece that split() leaves after the last newline.
                if (parts.size() == 3)
                    recorded[QString::fromLatin1(parts[0])].append(QString::fromLatin1(parts[2]));
            }
    }
    const bool write = qEnvironmentVariableIsSet("QV_WRITE_PRINT_DIGESTS");
    // Collected here and written after the loop, so an ASSERT that fails in a case returns before
    // the old record is touched.
    QString written;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        c.build(&doc);
        // A new folder for each case: renderedPages takes in every page image it finds, so a
        // shared one would mix the pages of two cases.
        Printed out;
        const std::unique_ptr<QPrinter> printer = a4Pdf(out);
        Paginator pages;
        pages.setDocument(&doc);
        out.pages = pages.format(printer.get());
        ASSERT_TRUE(pages.print(printer.get()));
        const QStringList digests = renderedPages(out.pdf, out.dir.path());
        EXPECT_EQ(digests.size(), out.pages);
        if (write)
            for (int i = 0; i < digests.size(); ++i)
                written += QStringLiteral("%1 %2 %3\n").arg(QLatin1String(c.name)).arg(i + 1).arg(digests[i]);
        else
            EXPECT_EQ(digests.join(u'\n').toStdString(),
                      recorded.value(QLatin1String(c.name)).join(u'\n').toStdString())
                << out.dir.path().toStdString();
    }
    if (write) {
        // Opening for writing empties the file, so the new text has to cover all cases; it does,
        // as they all run in this one test.
        QFile f(recordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(written.toLatin1());
    }
}

// Prints with the header on every page and examines page 2 twice: its text for the page numbers,
// its pixels for the places of body, header and footer.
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
    // Also catches a failed pdftoppm, which would have left no image to load.
    ASSERT_FALSE(img.isNull());
    const int margin = int(20 / 25.4 * 40); // 31
    const int w = img.width(), h = img.height();
    // A4 at 40 dpi is about 331 by 468 pixels, which leaves a print area of about 269 by 406.
    const QRect printArea(margin, margin, w - 2 * margin, h - 2 * margin);
    // Nothing in the side margins, text inside the print area.
    EXPECT_EQ(darkIn(img, QRect(0, 0, margin - 2, h)), 0);
    // The two columns next to the print area are left out on either side, as rounding to whole
    // pixels can shift the edge of the text.
    EXPECT_EQ(darkIn(img, QRect(w - margin + 2, 0, margin - 2, h)), 0);
    EXPECT_GT(darkIn(img, printArea), 100);
    // The header sits centred just above the print area, the footer right-aligned just below it.
    const int band = 12;
    // With a margin of 31 this covers rows 19 to 29, so row 30 stays between it and the print
    // area.
    const QRect headerBand(margin, margin - band, w - 2 * margin, band - 1);
    const QRect footerBand(margin, h - margin + 1, w - 2 * margin, band);
    // Alignment is judged by thirds: centred text marks the middle third and leaves the left one
    // empty, right-aligned text marks the right third and leaves the left one empty.
    const int third = (w - 2 * margin) / 3;
    EXPECT_GT(darkIn(img, headerBand.adjusted(third, 0, -third, 0)), 5);
    EXPECT_EQ(darkIn(img, headerBand.adjusted(0, 0, -2 * third, 0)), 0);
    EXPECT_GT(darkIn(img, footerBand.adjusted(2 * third, 0, 0, 0)), 5);
    EXPECT_EQ(darkIn(img, footerBand.adjusted(0, 0, -2 * third, 0)), 0);
    // Above the header band and below the footer band the paper is empty.
    EXPECT_EQ(darkIn(img, QRect(0, 0, w, margin - band - 2)), 0);
    // Starts 17 rows above the page's end and is 31 high, so it runs past the image; darkIn clips
    // it.
    EXPECT_EQ(darkIn(img, QRect(0, h - margin + band + 2, w, margin)), 0);
}

TEST(Print, HeaderCanSkipTheFirstPage) {
    Printed out;
    printLongDocument(out, false);
    // -f and -l name the first and last page to read, and "-" as the output sends the text to
    // standard output, where run() picks it up.
    const QString page1 =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), out.pdf, QStringLiteral("-")});
    const QString page2 =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                          QStringLiteral("2"), out.pdf, QStringLiteral("-")});
    EXPECT_FALSE(page1.contains(QStringLiteral("HEADER"))) << page1.toStdString();
    // Finding the footer also shows that page 1 was read at all; a missing "HEADER" alone would
    // say nothing if pdftotext had failed.
    EXPECT_TRUE(page1.contains(QStringLiteral("FOOTER 1/")));
    EXPECT_TRUE(page2.contains(QStringLiteral("HEADER 2")));
    // Qt adds no page numbers of its own.
    EXPECT_FALSE(
        page1.contains(QRegularExpression(QStringLiteral("^\\s*1\\s*$"), QRegularExpression::MultilineOption)));
}

// Goes in three steps: pageStarts() must name the positions where the printed pages begin, the
// editor must draw something for breaks set there, and typing, undoing or changing the document
// must leave it without breaks.
TEST(Print, SoftPageBreaksMarkWherePagesBeginUntilTheNoteIsEdited) {
    RichTextEditor editor;
    editor.resize(500, 300);
    QTextCursor c(editor.document());
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("DejaVu Sans")});
    f.setFontPointSize(11);
    for (int i = 1; i <= 90; ++i) {
        if (i > 1)
            c.insertBlock();
        // Every seventh paragraph wraps over several lines, so a page can begin inside a paragraph.
        const QString words = i % 7 ? QStringLiteral("short") : QStringLiteral("word ").repeated(120).trimmed();
        // The number makes the beginning of each paragraph unique, so a page that starts at the
        // wrong paragraph is noticed.
        c.insertText(QStringLiteral("P%1 %2").arg(i).arg(words), f);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    Paginator pages;
    pages.setDocument(editor.document());
    const int count = pages.format(&printer);
    ASSERT_GT(count, 2);
    const QList<int> starts = pages.pageStarts();
    // The first page has no entry, since it begins where the document does. Three pages give two
    // starts, and page p is found at index p - 2.
    ASSERT_EQ(starts.size(), count - 1);
    ASSERT_TRUE(pages.print(&printer));
    bool insideAParagraph = false;
    for (int p = 2; p <= count; ++p) {
        SCOPED_TRACE(p);
        const int pos = starts[p - 2];
        const QTextBlock b = editor.document()->findBlock(pos);
        // Notes whether some page starts past the beginning of its paragraph. The check after the
        // loop makes sure that the text really produced this case.
        insideAParagraph = insideAParagraph || pos != b.position();
        // The printed page begins with the words found at its start position.
        const QString printed =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                              QString::number(p), pdf, QStringLiteral("-")})
                .trimmed();
        // Twelve characters fit on the first printed line, and simplified() drops a blank at the
        // break as trimmed() does on the other side. A page starting at paragraph 35 gives "P35
        // word wor".
        const QString expected = b.text().mid(pos - b.position()).simplified().left(12);
        EXPECT_TRUE(printed.startsWith(expected)) << printed.left(40).toStdString() << " / " << expected.toStdString();
    }
    EXPECT_TRUE(insideAParagraph);

    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, qv::test::kStateWaitMs));
    QTextCursor at(editor.document());
    // Brings the first break into view, as the comparison of the two grabs needs it on the screen.
    at.setPosition(starts[0]);
    editor.setTextCursor(at);
    editor.ensureCursorVisible();
    QApplication::processEvents();
    // Taken before the breaks are set, with the same scroll position, to compare with the view
    // that has them.
    const QImage plain = editor.viewport()->grab().toImage();
    editor.setSoftPageBreaks(starts);
    QApplication::processEvents();
    EXPECT_EQ(editor.softPageBreaks(), starts);
    EXPECT_NE(editor.viewport()->grab().toImage(), plain);

    QTest::keyClick(&editor, Qt::Key_X);
    EXPECT_TRUE(editor.softPageBreaks().isEmpty());
    QApplication::processEvents();
    // Undo restores the text the breaks were computed for, yet they must not come back with it.
    editor.undo();
    EXPECT_TRUE(editor.softPageBreaks().isEmpty());
    // Set once more so that the change of document has something to clear.
    editor.setSoftPageBreaks(starts);
    editor.setDocument(new QTextDocument(&editor));
    EXPECT_TRUE(editor.softPageBreaks().isEmpty());
}

namespace {
// Pixels of a rendered page near a colour.
int pixelsNear(const QImage& img, QColor color) {
    // Adds up the differences of the three channels, and a pixel counts below 120: (50, 50, 255)
    // is 100 away from blue and counts. Greys and black text stay out, being at least 160 away
    // from the green used below and further from pure blue or red.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                     std::abs(c.blue() - color.blue()) <
                 120;
        }
    return n;
}
} // namespace

// Each page draws the borders and horizontal lines of its own paragraphs: a bordered paragraph on every
// page, in the root frame or in the cells of a table over pages, shows on that page, and one horizontal
// line shows on its page alone.
TEST(Print, EachPageDrawsItsOwnParagraphDecorations) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("DejaVu Sans")});
    f.setFontPointSize(11);
    QTextBlockFormat plain, bordered;
    setParagraphBorder(bordered,
                       {ParagraphBorderStyle::Single, 3, qv::rgbColor(0, 0, 255), AllSides, QMarginsF(2, 2, 2, 2)});
    // Bordered paragraphs are numbers 20, 60 and so on up to 380. 230 is not among them, so the
    // horizontal line stands between plain ones.
    const int paragraphs = 400, rule = 230;
    for (int i = 0; i < paragraphs; ++i) {
        // Each new paragraph gets its format by name, as it would otherwise inherit the border of
        // the one before.
        if (i)
            c.insertBlock(i % 40 == 20 ? bordered : plain, f);
        if (i == rule) {
            insertHorizontalLine(c, qv::rgbColor(255, 0, 0), 6);
            // Replaces whatever block format the cursor is left with, so that the text of
            // paragraph 230 is a plain one.
            c.setBlockFormat(plain);
        }
        c.insertText(i % 40 == 20 ? QStringLiteral("Bordered %1").arg(i) : QStringLiteral("Line %1").arg(i), f);
    }
    // A table over pages of its own, a green-bordered paragraph in the second column every 15 rows.
    c.insertBlock(plain, f);
    const int rows = 120;
    QTextTable* table = insertTable(c, rows, 2);
    QTextBlockFormat green;
    setParagraphBorder(green,
                       {ParagraphBorderStyle::Single, 3, qv::rgbColor(0, 160, 0), AllSides, QMarginsF(2, 2, 2, 2)});
    for (int r = 0; r < rows; ++r) {
        table->cellAt(r, 0).firstCursorPosition().insertText(QStringLiteral("Row %1").arg(r), f);
        QTextCursor cell = table->cellAt(r, 1).firstCursorPosition();
        // Rows 7, 22 and so on up to 112, eight in all.
        if (r % 15 == 7) {
            // A new cell already has its one empty paragraph, so the format is set on that instead
            // of on an inserted one.
            cell.setBlockFormat(green);
            cell.insertText(QStringLiteral("Framed %1").arg(r), f);
        } else {
            cell.insertText(QStringLiteral("cell"), f);
        }
    }
    Printed out;
    const std::unique_ptr<QPrinter> printer = a4Pdf(out);
    Paginator pages;
    pages.setDocument(&doc);
    out.pages = pages.format(printer.get());
    ASSERT_GE(out.pages, 6);
    ASSERT_TRUE(pages.print(printer.get()));
    QList<int> ruled;
    for (int p = 1; p <= out.pages; ++p) {
        SCOPED_TRACE(p);
        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                              QString::number(p), out.pdf, QStringLiteral("-")});
        // With -singlefile pdftoppm writes exactly the prefix plus ".png", so the page number goes
        // into the prefix to keep the pages apart.
        const QString prefix = out.dir.filePath(QStringLiteral("colour%1").arg(p));
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
             QString::number(p), QStringLiteral("-png"), QStringLiteral("-singlefile"), out.pdf, prefix});
        const QImage img(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(img.isNull());
        // Every page holds a bordered paragraph (one each 40, or in the table one each 15 rows), and its
        // border is drawn there and only there.
        const bool framed = text.contains(QStringLiteral("Framed"));
        EXPECT_TRUE(text.contains(QStringLiteral("Bordered")) || framed) << text.left(80).toStdString();
        // Compares two yes-or-no answers: a border missing beside its paragraph fails, and so does
        // one drawn on a page without such a paragraph. Up to 20 pixels count as no border.
        EXPECT_EQ(pixelsNear(img, Qt::blue) > 20, text.contains(QStringLiteral("Bordered")));
        EXPECT_EQ(pixelsNear(img, QColor(0, 160, 0)) > 20, framed);
        if (pixelsNear(img, Qt::red) > 10) {
            ruled.append(p);
            // The line lies between the paragraphs around it.
            EXPECT_TRUE(text.contains(QStringLiteral("Line %1").arg(rule - 1)) ||
                        text.contains(QStringLiteral("Line %1").arg(rule)));
        }
    }
    // None would mean the line was not drawn, more than one that it was repeated on another page.
    EXPECT_EQ(ruled.size(), 1) << "pages with the horizontal line";
}
