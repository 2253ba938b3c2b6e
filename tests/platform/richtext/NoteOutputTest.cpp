/*
 * Checks the helpers that turn a note into saved or printed output, and those that prepare an
 * editor before use. Each test builds its own documents in memory and shares nothing with the
 * others; files go into a temporary folder that vanishes with the test. Picture checks take two
 * steps: the character format at a picture yields a PictureInfo, and its id then finds the stored
 * bytes in the document's PictureStore. Save checks go through both the plain call, which returns
 * an error text, and the reporting call, which shows a message box.
 */
#include "SampleDocument.h"

#include "platform/richtext/NoteOutput.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/RichTextEditor.h"

#include "dialogs/DialogRecorder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::rt;

// Fixes where emptiness ends: paragraphs and tabs alone count as nothing, while a single space
// already counts. Structures without typed text, such as a 1x1 table or a lone bullet, are content
// too.
TEST(NoteOutput, HasContent) {
    struct Case {
        const char* name;
        std::function<void(QTextCursor&)> build;
        bool content;
    };
    const Case cases[] = {
        {"empty", [](QTextCursor&) {}, false},
        {"empty paragraphs",
         [](QTextCursor& c) {
             c.insertBlock();
             c.insertBlock();
         },
         false},
        {"tabs only",
         [](QTextCursor& c) {
             c.insertText(QStringLiteral("\t\t"));
             c.insertBlock();
         },
         false},
        {"a blank",
         [](QTextCursor& c) {
             c.insertBlock();
             c.insertText(QStringLiteral(" "));
         },
         true},
        {"text", [](QTextCursor& c) { c.insertText(QStringLiteral("x")); }, true},
        {"table only", [](QTextCursor& c) { insertTable(c, 1, 1); }, true},
        {"picture only", [](QTextCursor& c) { insertPicture(c, encodedPicture("PNG")); }, true},
        {"bullet only", [](QTextCursor& c) { c.createList(QTextListFormat::ListDisc); }, true},
        {"check box", [](QTextCursor& c) { insertCheckBox(c, false); }, true},
        {"horizontal line", [](QTextCursor& c) { insertHorizontalLine(c); }, true},
    };
    for (const Case& k : cases) {
        // A new document for each case, since content left by one case would make a later "false"
        // case fail.
        QTextDocument doc;
        QTextCursor c(&doc);
        k.build(c);
        EXPECT_EQ(hasContent(&doc), k.content) << k.name;
    }
}

// The BMP has 31x17 pixels but is shown at 62x34, so the test can tell the two sizes apart:
// conversion may replace only the bytes and the format, while display size, alignment, name and
// tag stay on the character.
TEST(NoteOutput, BmpBecomesSameSizeJpegAndPngStays) {
    QTextDocument doc;
    QTextCursor c(&doc);
    ASSERT_TRUE(insertPicture(c, encodedPicture("BMP", {31, 17}), {62, 34}, PictureAlign::AbsBottom,
                              QStringLiteral("bmp item")));
    ASSERT_TRUE(insertPicture(c, encodedPicture("PNG", {9, 9})));
    QTextCursor tagged(&doc);
    // A picture is one character, so the selection from 0 to 1 covers just the first one. Merging
    // adds the tag and keeps the picture properties already in that format; setting the format
    // would replace them.
    tagged.setPosition(0);
    tagged.setPosition(1, QTextCursor::KeepAnchor);
    QTextCharFormat tf;
    setTag(tf, QStringLiteral("{Pic}"));
    tagged.mergeCharFormat(tf);
    const QByteArray pngBefore = PictureStore::find(&doc)
                                     ->get(pictureInfo([&] {
                                               QTextCursor x(&doc);
                                               // charFormat() describes the character before the
                                               // cursor, so position 2 reads the second picture,
                                               // which occupies 1 to 2.
                                               x.setPosition(2);
                                               return x.charFormat();
                                           }())
                                               .id)
                                     ->data;
    // The result counts converted pictures: the BMP makes 1, and the PNG is not counted.
    EXPECT_EQ(convertPicturesToJpeg(&doc), 1);
    const QList<int> pos = picturePositions(&doc);
    ASSERT_EQ(pos.size(), 2);
    QTextCursor first(&doc);
    first.setPosition(pos[0] + 1);
    const PictureInfo info = pictureInfo(first.charFormat());
    EXPECT_EQ(info.displaySize, QSize(62, 34));
    EXPECT_EQ(info.align, PictureAlign::AbsBottom);
    EXPECT_EQ(info.name, QStringLiteral("bmp item"));
    EXPECT_EQ(info.tag, QStringLiteral("{Pic}"));
    // The id is taken from the format as it stands after conversion, so the lookup does not depend
    // on the picture keeping its former id.
    const Picture* jpeg = PictureStore::find(&doc)->get(info.id);
    EXPECT_EQ(jpeg->format, QByteArray("jpeg"));
    EXPECT_EQ(pictureFormat(jpeg->data), QByteArray("jpeg"));
    // The pixel size must still be 31x17; a conversion that rendered the picture at its display
    // size would give 62x34.
    EXPECT_EQ(jpeg->image().size(), QSize(31, 17));
    QTextCursor second(&doc);
    second.setPosition(pos[1] + 1);
    const Picture* png = PictureStore::find(&doc)->get(pictureInfo(second.charFormat()).id);
    EXPECT_EQ(png->format, QByteArray("png"));
    EXPECT_EQ(png->data, pngBefore);
}

// Only the last suffix of the file name is replaced: "a.b.txt" becomes "a.b.htm", and the dot in
// the folder "x.y" is left alone. An extension that differs only in case is rewritten too, so
// "Week.HTM" ends in ".htm".
TEST(NoteOutput, ForceExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"Report", "/d/Report.htm"}, {"Week.HTM", "/d/Week.htm"},         {"a.htm", "/d/a.htm"},
        {"a.b.txt", "/d/a.b.htm"},   {"x.y/Report", "/d/x.y/Report.htm"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(forceExtension(QStringLiteral("/d/") + QLatin1String(in), QStringLiteral(".htm")), QLatin1String(out))
            << in;
}

// The picture folder takes its name from the page without the extension, so Report.htm goes with
// Report.images beside it. The sample holds pictures, hence the folder may not be empty.
TEST(NoteOutput, HtmlSaveOfReportMakesPageAndImagesFolder) {
    QTemporaryDir dir;
    QTextDocument doc;
    buildSampleDocument(&doc);
    const QString path = forceExtension(dir.filePath(QStringLiteral("Report")), QStringLiteral(".htm"));
    QString error;
    ASSERT_TRUE(saveDocument(&doc, path, SaveFormat::Html, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Report.htm"))));
    const QDir images(dir.filePath(QStringLiteral("Report.images")));
    ASSERT_TRUE(images.exists());
    const QStringList files = images.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files)
        EXPECT_TRUE(f.startsWith(QStringLiteral("img"))) << f.toStdString();
}

TEST(NoteOutput, FailedSaveIsShownAndTheDocumentStaysModified) {
    QTemporaryDir dir;
    // A file where a folder should be: nothing can be written below it.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    // Opening for writing creates the file, even though nothing is written to it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (SaveFormat format : {SaveFormat::Rtf, SaveFormat::Html, SaveFormat::AnsiText, SaveFormat::UnicodeText}) {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("note"));
        // Set explicitly, so that the later check of the flag does not rest on what setPlainText()
        // leaves behind.
        doc.setModified(true);
        // Made before the save and anew for each format; the expected count is one box per failed
        // save, not a running total.
        qv::test::DialogRecorder rec;
        EXPECT_FALSE(saveDocumentReporting(&doc, dir.filePath(QStringLiteral("blocker/x.rtf")), format));
        EXPECT_EQ(rec.count(DialogKind::MessageBox), 1);
        // The file, and why: the folder is a file (HTML first fails on the folder for its pictures).
        const QString path = dir.filePath(QStringLiteral("blocker/x.rtf"));
        const QString message = rec.lastMessageText();
        EXPECT_TRUE(message.startsWith("Cannot write the file " + path + ".\n")) << message.toStdString();
        if (format != SaveFormat::Html) {
            EXPECT_TRUE(message.endsWith("\n" + blocker.fileName() + " is not a folder.")) << message.toStdString();
        }
        EXPECT_TRUE(doc.isModified());
        // The same document now goes to a writable path. Success clears the modified flag, which
        // shows that the flag survived above because of the failure. Later rounds write over the
        // ok.out of the round before.
        EXPECT_TRUE(saveDocumentReporting(&doc, dir.filePath(QStringLiteral("ok.out")), format));
        EXPECT_FALSE(doc.isModified());
    }
}

// applyEditorDefaults() returns an error text, empty when there is nothing to report. Its second
// argument selects the report window's plain editor, which ignores the configured margins and
// background.
TEST(NoteOutput, ApplyEditorDefaults) {
    QTemporaryDir dir;
    const QString picPath = dir.filePath(QStringLiteral("bg.png"));
    {
        // The inner scope closes the file, which flushes it, before the defaults are applied and
        // the picture is read from disk.
        QFile f(picPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodedPicture("PNG", {16, 16}));
    }
    EditorDefaults d;
    d.font = QFont(QStringLiteral("DejaVu Serif"), 13);
    d.paddingLeft = 7;
    d.paddingTop = 8;
    d.paddingRight = 9;
    d.paddingBottom = 250; // clamped to 100
    d.addBackground = true;
    d.addBackgroundColor = true;
    d.backgroundColor = rgbColor(1, 2, 3);
    d.addBackgroundPicture = true;
    d.backgroundPicture = picPath;
    // A plain number here; it has to arrive as BackgroundStyle::TopRight.
    d.picturePosition = 5;

    RichTextEditor note;
    // Marked modified first, so the check below proves that applying defaults clears the flag: a
    // new note does not count as edited.
    note.document()->setModified(true);
    EXPECT_TRUE(applyEditorDefaults(&note, false, d).isEmpty());
    EXPECT_FALSE(note.document()->isModified());
    const QTextFrameFormat root = note.document()->rootFrame()->frameFormat();
    EXPECT_EQ(root.leftMargin(), 7);
    EXPECT_EQ(root.topMargin(), 8);
    EXPECT_EQ(root.rightMargin(), 9);
    EXPECT_EQ(root.bottomMargin(), 100);
    DocumentBackground bg = documentBackground(note.document());
    EXPECT_EQ(bg.color, rgbColor(1, 2, 3));
    EXPECT_EQ(bg.style, BackgroundStyle::TopRight);
    EXPECT_FALSE(bg.pictureId.isEmpty());
    // The document has no text yet, so the font has to be in the current character format, which
    // the next typed text takes.
    EXPECT_EQ(note.currentCharFormat().fontPointSize(), 13);
    EXPECT_EQ(note.currentCharFormat().fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));

    // The report window's plain editor: 5 pixels all round and no background.
    RichTextEditor report;
    applyEditorDefaults(&report, true, d);
    EXPECT_EQ(report.document()->rootFrame()->frameFormat().leftMargin(), 5);
    EXPECT_EQ(documentBackground(report.document()).style, BackgroundStyle::None);

    // A missing file is skipped quietly; an unreadable one is reported and the old background stays.
    RichTextEditor other;
    EditorDefaults missing = d;
    missing.backgroundPicture = dir.filePath(QStringLiteral("nope.png"));
    EXPECT_TRUE(applyEditorDefaults(&other, false, missing).isEmpty());
    EXPECT_TRUE(documentBackground(other.document()).pictureId.isEmpty());
    // Gives this editor a background picture first, so that the broken file has something to leave
    // in place.
    applyEditorDefaults(&other, false, d);
    const QString before = documentBackground(other.document()).pictureId;
    const QString brokenPath = dir.filePath(QStringLiteral("broken.png"));
    {
        QFile f(brokenPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    EditorDefaults broken = d;
    broken.backgroundPicture = brokenPath;
    EXPECT_FALSE(applyEditorDefaults(&other, false, broken).isEmpty());
    EXPECT_EQ(documentBackground(other.document()).pictureId, before);

    // The command module may bring its own font conversion.
    RichTextEditor hooked;
    int calls = 0;
    // The comparison adds 1 only for the right editor, so a total of 1 proves both that the hook
    // ran once and what it was given.
    applyEditorDefaults(&hooked, true, d, [&](RichTextEditor* e) { calls += e == &hooked; });
    EXPECT_EQ(calls, 1);
}

// Case matters: &p is the page and &P the page count. An ampersand that starts no macro stays as
// it is, so "&&p" on page 2 gives "&2": the first ampersand is kept and the second pairs with the
// p. A lone ampersand at the end is kept as well.
TEST(NoteOutput, HeaderFooterMacros) {
    // The short date form of the system locale, the same form &d is expected to produce.
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    const struct {
        const char* text;
        int page, count;
        QString expected;
    } cases[] = {
        {"Page &p of &P", 2, 5, QStringLiteral("Page 2 of 5")},
        {"&p/&P", 3, 7, QStringLiteral("3/7")},
        {"&&p", 2, 9, QStringLiteral("&2")},
        {"- &p - &p", 4, 4, QStringLiteral("- 4 - 4")},
        {"&d", 1, 1, date},
        {"&x &", 1, 1, QStringLiteral("&x &")},
    };
    for (const auto& k : cases)
        EXPECT_EQ(expandHeaderFooterMacros(QLatin1String(k.text), k.page, k.count), k.expected) << k.text;
}
