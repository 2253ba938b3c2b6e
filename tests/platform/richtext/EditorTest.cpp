/*
 * The tests here drive the rich text editor, its read-only viewer and the tab ruler through
 * simulated mouse and key events, and call the table, picture and save functions directly on
 * documents. A typical test builds content with a QTextCursor, shows the widget through Shown,
 * turns a document position into a click point with pointOf, and then checks the document, the
 * emitted signals or the grabbed pixels. Content has to be in place before pointOf is called,
 * because the point comes from the current layout. Many tests clear the modified flag or a signal
 * spy just before the action, so that what they read afterwards comes from that action alone. Save
 * dialogs are answered in advance by a DialogRecorder, and undo is used to show that an action is
 * a single step.
 */
#include "SampleDocument.h"
#include "SpellingMarks.h"
#include "TestEnvironment.h"

#include "platform/richtext/NoteOutput.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"

#include "dialogs/DialogRecorder.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextTable>
#include <QThread>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::rt;

namespace {

// The viewport point at the middle of the character at pos.
QPoint pointOf(RichTextEditor& e, int pos) {
    // Takes the caret rectangles on both sides of the character and halves the distance, in the
    // viewport coordinates that the mouse events use. Both carets must be on the same line: for a
    // character at a line wrap the second rectangle would belong to the next line and the middle
    // would be wrong.
    QTextCursor c(e.document());
    c.setPosition(pos);
    const QRect before = e.cursorRect(c);
    c.setPosition(pos + 1);
    const QRect after = e.cursorRect(c);
    return QPoint((before.left() + after.left()) / 2, before.center().y());
}

// Reaches the clipboard conversions without the system clipboard.
struct OpenEditor : RichTextEditor {
    using RichTextEditor::createMimeDataFromSelection;
    using RichTextEditor::insertFromMimeData;
};

// Gives a widget a fixed size, shows it and waits until the window is exposed, since pixels and
// clicks mean little before that. The check is an EXPECT because a gtest ASSERT returns from its
// function and cannot be used in a constructor. The widget is neither kept nor owned, so it may be
// deleted while the Shown object is still in scope, as the live spelling test does.
struct Shown {
    explicit Shown(QWidget& w) {
        w.resize(500, 300);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, qv::test::kStateWaitMs));
    }
};

} // namespace

TEST(Editor, OnlyContentWiderThanTheNoteGetsAHorizontalScrollBar) {
    // At 900 pixels the picture is wider than the 500 pixel window and than the widths tried
    // below, so it cannot fit, while a full-width table should adapt to the note.
    QImage wide(900, 20, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    wide.save(&buf, "PNG");
    struct Case {
        const char* name;
        int columns; // a full-width table, or a picture wider than the note when 0
        bool bar;
    };
    for (const Case& c : {Case{"four columns", 4, false}, Case{"five columns", 5, false},
                          Case{"seven columns", 7, false}, Case{"wide picture", 0, true}}) {
        SCOPED_TRACE(c.name);
        RichTextEditor e;
        // Wrapping at the widget's width ties the page to the viewport, so a bar can only come
        // from content that refuses to shrink.
        e.setLineWrapMode(QTextEdit::WidgetWidth);
        QTextCursor cur(e.document());
        cur.insertText(QStringLiteral("Above"));
        if (c.columns)
            insertTable(cur, 2, c.columns);
        else
            ASSERT_TRUE(insertPicture(cur, png));
        Shown shown(e);
        // Qt rounds a full-width table past the page at some widths and not at others.
        for (int width = 400; width < 408; ++width) {
            e.resize(width, 200);
            // Lets the resize and the scroll bar changes that follow from it take effect before
            // the bar is looked at.
            QApplication::processEvents();
            EXPECT_EQ(e.horizontalScrollBar()->isVisible(), c.bar) << "width " << width;
        }
    }
}

TEST(Editor, CheckBoxClickTogglesAndMarksModified) {
    RichTextEditor e;
    Shown s(e);
    QTextCursor c(e.document());
    c.insertText(QStringLiteral("Done: "));
    // "Done: " has six characters, so the check box becomes the character at position 6.
    const int pos = c.position();
    insertCheckBox(c, false);
    // Inserting the text and the box has already modified the document; the flag is cleared so
    // that only the click can set it again.
    e.document()->setModified(false);
    QSignalSpy toggled(&e, &RichTextEditor::checkBoxToggled);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, pointOf(e, pos));
    ASSERT_EQ(toggled.count(), 1);
    QTextCursor at(e.document());
    // QTextCursor::charFormat() describes the character before the cursor, so the box at pos is
    // read from pos + 1.
    at.setPosition(pos + 1);
    EXPECT_TRUE(at.charFormat().boolProperty(CheckBoxChecked));
    EXPECT_TRUE(e.document()->isModified());
    e.undo(); // the click is one undo step
    at.setPosition(pos + 1);
    EXPECT_FALSE(at.charFormat().boolProperty(CheckBoxChecked));

    // A read-only viewer never changes its document.
    RichTextViewer v;
    Shown sv(v);
    v.document()->setPlainText(QString());
    QTextCursor vc(v.document());
    insertCheckBox(vc, false);
    v.document()->setModified(false);
    // The same click as above, on a box at position 0: in the viewer it must leave the modified
    // flag alone.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, pointOf(v, 0));
    EXPECT_FALSE(v.document()->isModified());
}

TEST(Editor, LinksHoverAndOpenOnCtrlClickOnly) {
    RichTextEditor e;
    e.setLinkHint(QStringLiteral("CTRL + Click to follow link"));
    Shown s(e);
    QTextCursor c(e.document());
    c.insertText(QStringLiteral("See "));
    // The address carries a line break on purpose: the hovered and the opened link are both
    // expected without it, as one unbroken address.
    insertLink(c, QStringLiteral("the site"), QStringLiteral("https://example.org/\r\npage"));
    QSignalSpy opened(&e, &RichTextEditor::linkActivated);
    // The link text starts at 4, after "See ", so position 6 is the "e" of "the", well inside the
    // link.
    const QPoint p = pointOf(e, 6);
    QTest::mouseMove(e.viewport(), p);
    EXPECT_EQ(e.hoveredLink(), QStringLiteral("https://example.org/page"));
    // The hover colour is an extra selection, which belongs to the widget and not to the document,
    // so hovering leaves the text's formats and undo history untouched.
    ASSERT_EQ(e.extraSelections().size(), 1);
    EXPECT_EQ(fromQColor(e.extraSelections()[0].format.foreground().color()), rgbColor(255, 111, 75));
    // A plain click in the editor only places the caret; the same point has to be clicked with
    // Ctrl to emit linkActivated.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(opened.count(), 0);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ControlModifier, p);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("https://example.org/page"));
    // Position 1 lies in "See", outside the link, so moving there must clear the hovered address.
    QTest::mouseMove(e.viewport(), pointOf(e, 1));
    EXPECT_TRUE(e.hoveredLink().isEmpty());

    // In the viewer there is no caret to place by clicking, so a click without Ctrl follows the
    // link.
    RichTextViewer v;
    Shown sv(v);
    QTextCursor vc(v.document());
    insertLink(vc, QStringLiteral("mail"), QStringLiteral("mailto:a@b.c"));
    QSignalSpy vopened(&v, &RichTextEditor::linkActivated);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, pointOf(v, 1));
    ASSERT_EQ(vopened.count(), 1);
    EXPECT_EQ(vopened[0][0].toString(), QStringLiteral("mailto:a@b.c"));
}

namespace {

// A named stand-in for the spelling layer: the words of a fixed list are the misspelt ones.
class ListSpellChecker : public SpellChecker {
public:
    // Returns start and length pairs counted from the beginning of the paragraph, not of the
    // document. For "sat on teh mat" the result is {7, 3}. The comparison is exact, so "Teh" would
    // not be reported.
    QList<QPair<int, int>> misspellings(const QString& paragraph) const override {
        QList<QPair<int, int>> out;
        static const QRegularExpression word(QStringLiteral("\\w+"));
        for (auto it = word.globalMatch(paragraph); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (wrong.contains(m.captured()))
                out.append({int(m.capturedStart()), int(m.capturedLength())});
        }
        return out;
    }
    // Public, so a test can change which words count as wrong without another class.
    QStringList wrong = {QStringLiteral("teh"), QStringLiteral("mistaek")};
};

// The marked words, in document order.
QStringList markedWords(const RichTextEditor& e) {
    // Marks are positions in the whole document. They can index the plain text directly because
    // toPlainText() turns each paragraph break into a single newline: in "teh cat\nsat on teh mat"
    // the second mark starts at 8 + 7 = 15, and mid(15, 3) is "teh".
    QStringList out;
    const QString text = e.document()->toPlainText();
    for (const auto& [start, length] : e.spellingMarks())
        out << text.mid(start, length);
    return out;
}

// Pixels of the mark's red in the viewport.
int redPixels(RichTextEditor& e) {
    // Grabbing renders the viewport afresh, so the count reflects the marks as they are now and
    // needs no pending repaint to be processed first.
    return qv::test::spellingRedPixels(e.viewport()->grab().toImage());
}

} // namespace

// Live marks follow the text as it is edited and are drawn under their words; starting, stopping and
// an editor that goes never lay the note out again (a paragraph of a million letters takes Qt as long
// to lay out again as to open).
TEST(Editor, LiveSpellingMarksFollowEditsAndNeverLayTheNoteOutAgain) {
    QTextDocument doc; // outlives the editor, as a note shared with another window would
    doc.setPlainText(QStringLiteral("teh cat\nsat on teh mat"));
    auto* e = new RichTextEditor;
    e->setDocument(&doc);
    Shown s(*e);
    ListSpellChecker checker;
    // Attached after the editor is shown, so the first layout does not count. The document's
    // layout emits update for areas that changed, which makes it a witness for a new layout.
    QSignalSpy laidOut(doc.documentLayout(), &QAbstractTextDocumentLayout::update);
    e->setSpellChecker(&checker);
    EXPECT_EQ(markedWords(*e), (QStringList{"teh", "teh"}));
    EXPECT_GT(redPixels(*e), 10);

    // Typing checks the paragraph it changes; a mark before the edit moves with its word.
    e->moveCursor(QTextCursor::End);
    // The caret is at the end of the second paragraph, so only that one is edited, and the mark on
    // its earlier "teh" has to survive.
    QTest::keyClicks(e, QStringLiteral(" a mistaek"));
    EXPECT_EQ(markedWords(*e), (QStringList{"teh", "teh", "mistaek"}));
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Oh, "));
    // After "Oh, " the cursor stands before "teh". Moving to the next word also selects the space
    // behind it, hence the replacement "the " with a space of its own. The edit goes through a
    // separate cursor, not through the editor's key handling, and must be noticed all the same.
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor); // "teh" mended in one edit
    c.insertText(QStringLiteral("the "));
    EXPECT_EQ(markedWords(*e), (QStringList{"teh", "mistaek"}));
    // The editor's own caret is still at the end of the text, since the edits through the other
    // cursor happened before it. Return therefore opens a third paragraph for "teh end".
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClicks(e, QStringLiteral("teh end"));
    EXPECT_EQ(markedWords(*e), (QStringList{"teh", "mistaek", "teh"}));

    // The edits above rightly changed the layout; from here on only stopping, starting and
    // deleting are counted.
    laidOut.clear();
    e->setSpellChecker(nullptr);
    EXPECT_TRUE(markedWords(*e).isEmpty());
    EXPECT_EQ(redPixels(*e), 0);
    e->setSpellChecker(&checker);
    EXPECT_EQ(markedWords(*e).size(), 3);
    // The document and its layout live on, so the spy can still see anything the editor's
    // destruction does to them.
    delete e;
    // Runs whatever was queued by the steps above, so that a delayed layout would be counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(laidOut.count(), 0);
}

// A note read into a document of its own on another thread, then given to a shown editor (as the entry
// editor reads a stored note while its window is built), is the editor's as if read there: laid out once
// at the editor's width, whatever the width (a full-width table rounds a pixel past some of them), with
// live spelling and nothing to undo; the editor's own document goes.
TEST(Editor, ANoteReadOnAnotherThreadIsShownAsOneReadInPlace) {
    QTextDocument source;
    QTextCursor c(&source);
    c.insertText(QStringLiteral("teh words above"));
    insertTable(c, 2, 4);
    const QByteArray stream = writeNoteStream(&source);
    ListSpellChecker checker;
    // A fresh editor for each width from 400 to 407, because the rounding of a full-width table
    // shows only at some of them.
    for (int width = 400; width < 408; ++width) {
        SCOPED_TRACE(width);
        RichTextEditor e;
        e.setLineWrapMode(QTextEdit::WidgetWidth);
        e.setSpellChecker(&checker);
        Shown s(e);
        e.resize(width, 200);
        QCoreApplication::processEvents();
        QTextDocument* read = nullptr;
        std::unique_ptr<QThread> reader(QThread::create([&] {
            // The document is created inside the lambda so that it belongs to the reader thread. A
            // QObject can only be pushed to another thread from the one it lives in, so
            // moveToThread has to be called here and not after the wait.
            auto* doc = new QTextDocument;
            if (readNoteStream(doc, stream)) {
                doc->moveToThread(e.thread());
                read = doc;
            } else {
                // On failure the pointer outside stays null, which the check after the wait turns
                // into a test failure.
                delete doc;
            }
        }));
        reader->start();
        // Waiting for the thread to finish also makes its write to the shared pointer visible
        // here, so no lock is needed.
        ASSERT_TRUE(reader->wait());
        ASSERT_TRUE(read);
        read->setPageSize(QSizeF(0, 0)); // so that its layout, made here to be watched, lays nothing out
        // Asking for documentLayout() creates the layout if there is none yet; this is why the
        // page size is cleared first.
        QSignalSpy laidOut(read->documentLayout(), &QAbstractTextDocumentLayout::update);
        // A QPointer becomes null when its object is deleted, so it can tell that the editor's
        // former document is gone by the time adoptDocument returns.
        const QPointer<QTextDocument> own(e.document());

        e.adoptDocument(read);
        EXPECT_EQ(e.document(), read);
        EXPECT_TRUE(own.isNull());
        // Exactly one: zero would mean that the note was never laid out for this editor, two that
        // it was laid out first at another width.
        EXPECT_EQ(laidOut.count(), 1);
        EXPECT_EQ(read->defaultFont(), e.font());
        EXPECT_FALSE(e.horizontalScrollBar()->isVisible());
        // The misspelt word is marked straight away, although the checker was set while the editor
        // still had its own document.
        EXPECT_EQ(markedWords(e), QStringList{"teh"});
        EXPECT_FALSE(read->isUndoAvailable());
        EXPECT_FALSE(read->isModified());
        e.moveCursor(QTextCursor::End);
        // Typing proves that the adopted document is connected for live checking and not merely
        // marked once.
        QTest::keyClicks(&e, QStringLiteral(" mistaek"));
        EXPECT_TRUE(read->isModified());
        EXPECT_EQ(markedWords(e), (QStringList{"teh", "mistaek"}));
    }
}

TEST(Editor, WordEndIsSignalledBeforeTheDelimiterAndTypingLeavesALink) {
    RichTextEditor e;
    Shown s(e);
    e.setFocus();
    QStringList seen;
    // Each entry is the text at the moment of the signal, a bar, and the delimiter. For the first
    // space the text is still "teh", which gives "teh| " and shows that the signal comes before
    // the delimiter is inserted.
    QObject::connect(&e, &RichTextEditor::wordEnded, [&](QChar d) { seen << e.toPlainText() + QLatin1Char('|') + d; });
    QTest::keyClicks(&e, QStringLiteral("teh x"));
    QTest::keyClick(&e, Qt::Key_Return);
    QTest::keyClicks(&e, QStringLiteral("a.b"));
    // Return is reported as a carriage return, though the text then holds a newline. The final "b"
    // ends nothing, so there are three entries and not four.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("teh| "), QStringLiteral("teh x|\r"), QStringLiteral("teh x\na|.")}));

    RichTextEditor l;
    Shown sl(l);
    l.setFocus();
    QTextCursor c(l.document());
    insertLink(c, QStringLiteral("link"), QStringLiteral("https://x.org"));
    l.setTextCursor(c);
    QTextCursor at = l.textCursor();
    // Gives the caret the link's own format, the state in which typing would normally extend the
    // link. The typed text must still come out as ordinary text.
    at.setCharFormat(linkFormat(QTextCharFormat(), QStringLiteral("https://x.org")));
    l.setTextCursor(at);
    QTest::keyClicks(&l, QStringLiteral("after"));
    QTextCursor end(l.document());
    end.movePosition(QTextCursor::End);
    EXPECT_FALSE(isLink(end.charFormat()));
    QTextCursor inLink(l.document());
    // Reads the second character of "link", to show that leaving the link did not strip the format
    // from the link itself.
    inLink.setPosition(2);
    EXPECT_TRUE(isLink(inLink.charFormat()));
}

TEST(Editor, CellColourIsOneUndoStepAndSkipsMergedCells) {
    RichTextEditor e;
    QTextCursor c(e.document());
    QTextTable* t = insertTable(c, 3, 3);
    t->mergeCells(0, 1, 2, 1); // (1,1) is covered
    e.document()->setModified(false);
    const QString before = dumpStructure(e.document());
    QTextCursor sel = t->cellAt(0, 0).firstCursorPosition();
    // From cell (0,0) to (1,2) the selection covers rows 0 and 1 over three columns. Crossing cell
    // borders is what makes it a complex selection, which works on whole cells.
    sel.setPosition(t->cellAt(1, 2).firstPosition(), QTextCursor::KeepAnchor);
    ASSERT_TRUE(sel.hasComplexSelection());
    ASSERT_TRUE(setSelectedCellsColor(sel, rgbColor(255, 0, 0)));
    int coloured = 0;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) {
            const QTextTableCell cell = t->cellAt(r, col);
            // For a covered place cellAt() returns the merged cell, whose row and column are those
            // of its top left corner. Asking for (1,1) gives the cell at (0,1), so the comparison
            // counts each merged cell once.
            if (cell.row() == r && cell.column() == col && cellColor(t, r, col) == rgbColor(255, 0, 0))
                ++coloured;
        }
    EXPECT_EQ(coloured, 5); // six places, one hidden by the merge
    // Row 2 is below the selection and must keep no colour.
    EXPECT_EQ(cellColor(t, 2, 0), clNone);
    e.document()->undo();
    EXPECT_EQ(dumpStructure(e.document()), before);

    // With no cell selection the cell at the caret is coloured.
    QTextCursor one = t->cellAt(2, 2).firstCursorPosition();
    setSelectedCellsColor(one, rgbColor(0, 0, 255));
    EXPECT_EQ(cellColor(t, 2, 2), rgbColor(0, 0, 255));
    QTextCursor outside(e.document());
    // Qt keeps a paragraph after a table, so the end of the document is outside every cell and
    // there is nothing to colour.
    outside.movePosition(QTextCursor::End);
    EXPECT_FALSE(setSelectedCellsColor(outside, rgbColor(0, 0, 255)));
}

// Splitting a plain cell adds a row or column to the grid, and the neighbours span it to keep
// their size. Splitting a merged cell takes apart the span it already has, and the grid stays 2 x
// 2.
TEST(Editor, SplittingUnmergedAndMergedCells) {
    struct Case {
        const char* name;
        bool vertically;
        int mergeRows, mergeCols; // merge at (0,0) first; 1x1 = none
        int rows, cols;           // grid after the split
        // The spans expected at (0,0) and at the first cell of the last row. For "unmerged into
        // columns" the grid grows to 2 x 3: the split cell spans one column, and the cell below it
        // spans two to stay as wide as both halves.
        int span00Rows, span00Cols, span10Rows, span10Cols;
    };
    const Case cases[] = {
        {"unmerged into columns", true, 1, 1, 2, 3, 1, 1, 1, 2},
        {"unmerged into rows", false, 1, 1, 3, 2, 1, 1, 1, 1},
        {"merged columns into columns", true, 1, 2, 2, 2, 1, 1, 1, 1},
        {"merged rows into rows", false, 2, 1, 2, 2, 1, 1, 1, 1},
    };
    for (const Case& k : cases) {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextTable* t = insertTable(c, 2, 2);
        if (k.mergeRows > 1 || k.mergeCols > 1)
            t->mergeCells(0, 0, k.mergeRows, k.mergeCols);
        // A caret without a selection, so the cell it stands in is the one split.
        QTextCursor at = t->cellAt(0, 0).firstCursorPosition();
        ASSERT_TRUE(splitSelectedCells(at, k.vertically)) << k.name;
        EXPECT_EQ(t->rows(), k.rows) << k.name;
        EXPECT_EQ(t->columns(), k.cols) << k.name;
        EXPECT_EQ(t->cellAt(0, 0).rowSpan(), k.span00Rows) << k.name;
        EXPECT_EQ(t->cellAt(0, 0).columnSpan(), k.span00Cols) << k.name;
        // The last row is row 1 in a grid of two rows and row 2 after a split into rows, so it is
        // looked up from the current row count.
        const QTextTableCell below = t->cellAt(t->rows() - 1, 0);
        EXPECT_EQ(below.rowSpan(), k.span10Rows) << k.name;
        EXPECT_EQ(below.columnSpan(), k.span10Cols) << k.name;
        // A split that added a row or column leaves six places; a single undo has to bring the
        // grid back to 2 x 2.
        doc.undo();
        EXPECT_EQ(t->rows() * t->columns(), 4) << k.name << ": one undo step";
    }
}

TEST(Editor, CopyAndPasteBetweenEditorsKeepsPicturesAndFormats) {
    OpenEditor a, b;
    QTextCursor c(a.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("bold "), bold);
    // The picture is 20 x 10 but is shown at 40 x 20, so the check after pasting can tell the
    // display size from the picture's own.
    ASSERT_TRUE(insertPicture(c, encodedPicture("PNG", {20, 10}), {40, 20}));
    a.selectAll();
    std::unique_ptr<QMimeData> mime(a.createMimeDataFromSelection());
    ASSERT_TRUE(mime->hasFormat(QLatin1String(NoteMimeType)));
    ASSERT_TRUE(mime->hasFormat(QStringLiteral("text/rtf")));
    // The plain text form leaves the picture out, with no placeholder character in its place.
    EXPECT_EQ(mime->text(), QStringLiteral("bold "));
    QSignalSpy pics(&b, &RichTextEditor::picturesInserted);
    b.insertFromMimeData(mime.get());
    EXPECT_EQ(pics.count(), 1);
    const QList<int> pos = picturePositions(b.document());
    ASSERT_EQ(pos.size(), 1);
    QTextCursor pc(b.document());
    // One past the picture, because charFormat() looks at the character before the cursor.
    pc.setPosition(pos[0] + 1);
    EXPECT_EQ(pictureInfo(pc.charFormat()).displaySize, QSize(40, 20));
    // The id has to resolve in the second document's own store: the picture's data must travel
    // with the paste, not just a reference into the first document.
    ASSERT_NE(PictureStore::find(b.document())->get(pictureInfo(pc.charFormat()).id), nullptr);
    QTextCursor bc(b.document());
    bc.setPosition(1);
    EXPECT_EQ(bc.charFormat().fontWeight(), QFont::Bold);
}

TEST(Viewer, RightClickRemembersAPictureThatNeverOutlivesItsDocument) {
    RichTextViewer v;
    Shown s(v);
    QTextCursor c(v.document());
    c.insertText(QStringLiteral("text "));
    ASSERT_TRUE(insertPicture(c, encodedPicture("PNG", {30, 30})));
    QSignalSpy menu(&v, &RichTextViewer::contextMenuRequested);
    // "text " fills positions 0 to 4, so the picture is at 5. The press alone is enough to ask for
    // the menu and to remember the picture.
    QTest::mousePress(v.viewport(), Qt::RightButton, {}, pointOf(v, 5));
    ASSERT_EQ(menu.count(), 1);
    EXPECT_TRUE(menu[0][1].toBool());
    ASSERT_TRUE(v.rememberedPicture().has_value());
    EXPECT_TRUE(viewerMenuState(&v).savePicture);
    QTest::mousePress(v.viewport(), Qt::RightButton, {}, pointOf(v, 1));
    EXPECT_FALSE(v.rememberedPicture().has_value()); // a right click on text clears it
    QTest::mousePress(v.viewport(), Qt::RightButton, {}, pointOf(v, 5));
    ASSERT_TRUE(v.rememberedPicture().has_value());
    v.document()->clear(); // the document changes: the picture goes with it
    EXPECT_FALSE(v.rememberedPicture().has_value());
    EXPECT_FALSE(viewerMenuState(&v).savePicture);
    QTest::mousePress(v.viewport(), Qt::RightButton, {}, pointOf(v, 0));
    auto* other = new QTextDocument(&v);
    v.setDocument(other);
    EXPECT_FALSE(v.rememberedPicture().has_value());
}

// A 1 x 1 GIF (Qt reads GIF but cannot write it).
const QByteArray TinyGif = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c000000000100"
                                               "01000002024401003b");

TEST(Viewer, SavePictureOffersGifOnlyForGifsAndWritesBmpOtherwise) {
    QTemporaryDir dir;
    // One save: the picture, the filter picked in the dialog, the filters that should be offered,
    // and the file name and format that should result. The PNG picks no filter and still has to
    // end up as a bitmap.
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize size;
        QString chosenFilter;
        QString expectedFilter;
        QString written;
        QByteArray writtenFormat;
    };
    const Case cases[] = {
        {"png",
         encodedPicture("PNG", {13, 7}),
         {13, 7},
         {},
         QStringLiteral("Bitmap (*.bmp)"),
         QStringLiteral("png.bmp"),
         "bmp"},
        {"gif as gif",
         TinyGif,
         {1, 1},
         QStringLiteral("GIF (*.gif)"),
         QStringLiteral("GIF (*.gif);;Bitmap (*.bmp)"),
         QStringLiteral("gif.gif"),
         "gif"},
        {"gif as bmp",
         TinyGif,
         {1, 1},
         QStringLiteral("Bitmap (*.bmp)"),
         QStringLiteral("GIF (*.gif);;Bitmap (*.bmp)"),
         QStringLiteral("gif.bmp"),
         "bmp"},
    };
    for (const Case& k : cases) {
        RichTextViewer v;
        Shown s(v);
        QTextCursor c(v.document());
        ASSERT_TRUE(insertPicture(c, k.bytes, {20, 20})) << k.name;
        QTest::mousePress(v.viewport(), Qt::RightButton, {}, pointOf(v, 0));
        ASSERT_TRUE(v.rememberedPicture().has_value()) << k.name;
        qv::test::DialogRecorder rec;
        // The part before the first dot, so "gif.gif" gives "gif" and the dialog answers with
        // "gif.BMP".
        const QString base = k.written.section(QLatin1Char('.'), 0, 0);
        // The typed extension differs in case only; the filter's own one wins.
        rec.answerNext(DialogAnswer::file(dir.filePath(base + QStringLiteral(".BMP")), k.chosenFilter));
        ASSERT_TRUE(savePictureAs(&v, QStringLiteral("Untitled"))) << k.name;
        const DialogRequest& req = rec.last(DialogKind::SaveFile)->request;
        EXPECT_EQ(req.directory, QStringLiteral("Untitled"));
        EXPECT_EQ(req.filter, k.expectedFilter) << k.name;
        // Opening the file by its expected name also checks the extension: "gif.BMP" with the GIF
        // filter has to be written as gif.gif.
        QImageReader r(dir.filePath(k.written));
        EXPECT_EQ(r.format(), k.writtenFormat) << k.name;
        // The size is that of the picture itself, such as 13 x 7, and not the 20 x 20 at which it
        // is shown in the note.
        EXPECT_EQ(r.size(), k.size) << k.name;
    }
}

TEST(Viewer, SaveBackgroundAndDocument) {
    QTemporaryDir dir;
    RichTextViewer v;
    Shown s(v);
    EXPECT_FALSE(viewerMenuState(&v).saveBackground);
    EXPECT_FALSE(viewerMenuState(&v).saveDocument);
    QTextCursor c(v.document());
    c.insertText(QStringLiteral("\u0436\u0443\u043a note"));
    // The background has no colour, only a 9 x 5 picture that is first put in the document's store
    // and then referred to by the id that add() returns.
    setDocumentBackground(v.document(), {clNone, PictureStore::of(v.document())->add(encodedPicture("PNG", {9, 5})),
                                         BackgroundStyle::Centered});
    const ViewerMenuState st = viewerMenuState(&v);
    EXPECT_TRUE(st.saveBackground);
    EXPECT_TRUE(st.saveDocument);
    // Copying depends on a selection, and nothing is selected until viewerSelectAll runs.
    EXPECT_FALSE(st.copy);
    viewerSelectAll(&v);
    EXPECT_TRUE(viewerMenuState(&v).copy);

    qv::test::DialogRecorder rec;
    // The name has no extension and no filter is chosen, so the saved file has to receive .bmp by
    // itself.
    rec.answerNext(DialogAnswer::file(dir.filePath(QStringLiteral("bg"))));
    ASSERT_TRUE(saveBackgroundAs(&v, QStringLiteral("Untitled")));
    QImageReader r(dir.filePath(QStringLiteral("bg.bmp")));
    EXPECT_EQ(r.format(), QByteArray("bmp"));
    EXPECT_EQ(r.size(), QSize(9, 5));

    // The chosen filter decides over the typed extension: note.rtf with the Unicode text filter is
    // written as note.txt.
    rec.answerNext(
        DialogAnswer::file(dir.filePath(QStringLiteral("note.rtf")), QStringLiteral("Text Files - Unicode (*.txt)")));
    ASSERT_TRUE(saveDocumentAs(&v, QStringLiteral("Untitled")));
    QFile f(dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_TRUE(f.readAll().startsWith(QByteArray("\xff\xfe", 2)));

    // Here the name has no extension, and the RTF filter supplies it.
    rec.answerNext(DialogAnswer::file(dir.filePath(QStringLiteral("note")), QStringLiteral("RTF Files (*.rtf)")));
    ASSERT_TRUE(saveDocumentAs(&v, QStringLiteral("Untitled")));
    QFile rtf(dir.filePath(QStringLiteral("note.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf.readAll().startsWith("{\\rtf1"));
}

TEST(Editor, FormatPainterAndTabRuler) {
    RichTextEditor e;
    QTextCursor c(e.document());
    QTextCharFormat big;
    big.setFontPointSize(20);
    big.setFontItalic(true);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("styled"), big);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(QStringLiteral("plain"), QTextCharFormat());
    FormatPainter painter;
    QTextCursor from(e.document());
    from.setPosition(2);
    painter.pick(from);
    QTextCursor to(e.document());
    // "styled" takes 0 to 5 and the paragraph break 6, so "plain" starts at 7 and the selection
    // covers only "lain". The alignment is a property of the whole paragraph and is still expected
    // to be carried over.
    to.setPosition(8);
    to.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    ASSERT_TRUE(painter.apply(to));
    QTextCursor check(e.document());
    check.setPosition(10);
    EXPECT_TRUE(check.charFormat().fontItalic());
    EXPECT_EQ(check.charFormat().fontPointSize(), 20);
    EXPECT_EQ(check.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    QWidget host;
    auto* editor = new RichTextEditor(&host);
    auto* ruler = new TabRuler(editor, &host);
    ruler->setGeometry(0, 0, 500, 18);
    editor->setGeometry(0, 20, 500, 200);
    host.resize(500, 220);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, qv::test::kStateWaitMs));
    QSignalSpy changed(ruler, &TabRuler::tabsChanged);
    // toRuler converts a position in the text to a ruler coordinate, so the click aims at 100
    // whatever the offset between the two. Cutting it to whole pixels can lose a fraction, hence
    // the tolerance of 1 further down.
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(int(ruler->toRuler(100)), 9));
    ASSERT_EQ(changed.count(), 1);
    const QList<QTextOption::Tab> tabs = editor->textCursor().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_NEAR(tabs[0].position, 100, 1);
}

TEST(Editor, TabRulerRightClickPicksAStopWhoseAlignmentCanChange) {
    QWidget host;
    auto* editor = new RichTextEditor(&host);
    auto* ruler = new TabRuler(editor, &host);
    ruler->setGeometry(0, 0, 500, 18);
    editor->setGeometry(0, 20, 500, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, qv::test::kStateWaitMs));
    editor->setPlainText(QStringLiteral("one\ttwo\nthree\tfour\nfive"));
    QTextCursor sel(editor->document());
    // The selection ends at the very start of the second paragraph, which is enough for that
    // paragraph to count as selected; the third stays outside.
    sel.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    editor->setTextCursor(sel); // the first two paragraphs
    // Clicked out of order on purpose. Sorted, the stops are 60, 100 and 150, so the one at 100
    // has index 1 although it was added last.
    for (int x : {150, 60, 100})
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(int(ruler->toRuler(x)), 9));
    ASSERT_EQ(ruler->tabStops().size(), 3);

    QSignalSpy menu(ruler, &TabRuler::tabMenuRequested);
    // Two pixels beside the stop still hits it, while 120 in the next click is too far from any
    // stop and gives -1.
    QTest::mouseClick(ruler, Qt::RightButton, {}, QPoint(int(ruler->toRuler(100)) + 2, 9));
    EXPECT_EQ(ruler->clickedTab(), 1); // stops are counted by position
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toInt(), 1);
    QTest::mouseClick(ruler, Qt::RightButton, {}, QPoint(int(ruler->toRuler(120)), 9));
    EXPECT_EQ(ruler->clickedTab(), -1);

    using A = TabRuler::TabAlign;
    const struct {
        A align;
        QTextOption::TabType type;
    } cases[] = {{A::Center, QTextOption::CenterTab},
                 {A::Right, QTextOption::RightTab},
                 {A::Decimal, QTextOption::DelimiterTab},
                 {A::Bar, QTextOption::LeftTab},
                 {A::Left, QTextOption::LeftTab}};
    // The cases run one after another on the same stop, so Left after Bar also shows that a bar
    // turns back into an ordinary stop.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.align));
        ASSERT_TRUE(ruler->setTabAlignment(1, c.align));
        for (QTextBlock b : {editor->document()->firstBlock(), editor->document()->firstBlock().next()}) {
            const QList<QTextOption::Tab> tabs = b.blockFormat().tabPositions();
            const QList<double> bars = barTabs(b.blockFormat());
            // Bars are kept apart from Qt's tab positions: while the stop at 100 is a bar, the
            // block format lists only 60 and 150, yet the ruler still counts three stops.
            if (c.align == A::Bar) {
                ASSERT_EQ(tabs.size(), 2);
                EXPECT_EQ(bars, QList<double>{100});
            } else {
                ASSERT_EQ(tabs.size(), 3);
                EXPECT_TRUE(bars.isEmpty());
                EXPECT_EQ(tabs[1].position, 100);
                EXPECT_EQ(tabs[1].type, c.type);
            }
        }
        EXPECT_EQ(ruler->tabStops()[1].align, c.align);
        // The last paragraph was not selected and must never receive a stop.
        EXPECT_TRUE(editor->document()->lastBlock().blockFormat().tabPositions().isEmpty());
    }
    // A bar tab keeps its place among the stops and can be removed like any other.
    ASSERT_TRUE(ruler->setTabAlignment(2, A::Bar));
    // Removing the stop at 60 leaves 100 and the bar at 150, so the bar moves from index 2 to 1,
    // and index 2 is out of range for the next call.
    ASSERT_TRUE(ruler->removeTab(0));
    ASSERT_EQ(ruler->tabStops().size(), 2);
    EXPECT_EQ(ruler->tabStops()[1].align, A::Bar);
    EXPECT_FALSE(ruler->setTabAlignment(2, A::Right));
    EXPECT_FALSE(ruler->removeTab(-1));
    // Takes back the removal alone, which brings the ruler to three stops again.
    editor->undo();
    // A caret in the first paragraph replaces the selection, so the ruler now shows the stops of
    // that paragraph.
    editor->setTextCursor(QTextCursor(editor->document()));
    EXPECT_EQ(ruler->tabStops().size(), 3);
    editor->setReadOnly(true);
    // A read-only editor refuses the change but still shows its stops.
    EXPECT_FALSE(ruler->removeTab(0));
    EXPECT_EQ(ruler->tabStops().size(), 3);
}

// A note opens laid out only as far as it is shown, tables without borders further down included;
// their grid lines are drawn once they come into view.
TEST(Tables, GridLinesOfTablesBelowTheViewLeaveThemUnlaidOut) {
    RichTextEditor e;
    e.resize(400, 300);
    e.show();
    // Read as the entry editor reads a note: without a width, then given it back.
    e.document()->setPageSize(QSizeF(0, 0));
    QTextCursor c(e.document());
    for (int i = 0; i < 300; ++i)
        c.insertText(QStringLiteral("Paragraph %1 of a long note, long enough to wrap a line.\n").arg(i));
    QTextTableFormat borderless;
    // Without a border the table draws no lines of its own, so what appears around its cells are
    // the editor's grid lines.
    borderless.setBorder(0);
    borderless.setCellPadding(4);
    QTextTable* table = c.insertTable(3, 3, borderless);
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("cell"));
    // insertTable leaves the cursor in the first cell; without this move the following paragraphs
    // would go into the table.
    c.movePosition(QTextCursor::End);
    for (int i = 0; i < 100; ++i)
        c.insertText(QStringLiteral("\nAfter the table %1.").arg(i));
    // Sets the value it already has. The call is made for its side effect, as QTextEdit then gives
    // the document its page width again.
    e.setLineWrapColumnOrWidth(e.lineWrapColumnOrWidth());
    ASSERT_TRUE(e.showGridLines());
    // Counts pixels of exactly the grid line grey. The conversion to RGB32 makes the pixels
    // opaque, so they compare equal to qRgb values.
    const auto gridPixels = [&] {
        const QImage shot = e.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixel(x, y) == qRgb(0xA0, 0xA0, 0xA0);
        return n;
    };
    // Smoothed text can contain the same grey, so this count need not be zero and the later one is
    // compared with it. The grab also paints the top of the note, which must not cause the rest to
    // be laid out.
    const int before = gridPixels();
    // A block without lines has not been laid out; the last one lies far below the table.
    EXPECT_EQ(e.document()->lastBlock().layout()->lineCount(), 0);
    // Bringing the caret into view forces the layout down to the table, and its lines can be
    // drawn.
    e.setTextCursor(table->cellAt(1, 1).firstCursorPosition());
    e.ensureCursorVisible();
    EXPECT_GT(gridPixels(), before + 100);
}

TEST(Tables, JoiningKeepsRowsContentAndLook) {
    // Puts a white 1 x 2 table in front of a 2 x 2 one in the given colour. Column 1 is 80 wide in
    // the first and secondWidth in the second, so a caller can make the widths agree or differ.
    // The tables belong to the document, which must outlive the returned pointers.
    auto build = [](QTextDocument& doc, double secondWidth, TColor secondColor) {
        QTextCursor c(&doc);
        TableStyle a;
        a.color = rgbColor(255, 255, 255);
        QTextTable* p = insertTable(c, 1, 2, a);
        p->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("p0"));
        // The first position behind the first table, so the second is inserted after it and not
        // inside its last cell.
        c.setPosition(p->lastPosition() + 1);
        TableStyle b;
        b.color = secondColor;
        QTextTable* n = insertTable(c, 2, 2, b);
        n->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("n0"));
        n->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("n3"));
        QTextCharFormat own;
        setBackColor(own, rgbColor(0, 255, 0));
        QTextTableCell green = n->cellAt(1, 0);
        // A table cell hands out its format by value, so the colour is merged into a copy and the
        // copy is set back; this keeps the cell's other properties.
        QTextCharFormat gf = green.format();
        gf.merge(own);
        green.setFormat(gf);
        for (QTextTable* t : {p, n})
            for (int r = 0; r < t->rows(); ++r) {
                QTextTableCell cell = t->cellAt(r, 1);
                QTextCharFormat f = cell.format();
                f.setProperty(CellBestWidth, t == n ? secondWidth : 80.0);
                cell.setFormat(f);
            }
        return std::make_pair(p, n);
    };
    {
        QTextDocument doc;
        auto [p, n] = build(doc, 80, rgbColor(200, 200, 0));
        ASSERT_TRUE(joinTables(p, n));
        // One row plus two. The first table is the one that remains, so later checks go through
        // it: row 0 of the second table is now row 1, and its cell (1,1) is at (2,1).
        EXPECT_EQ(p->rows(), 3);
        EXPECT_EQ(doc.rootFrame()->childFrames().size(), 1);
        EXPECT_EQ(p->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("n0"));
        EXPECT_EQ(p->cellAt(2, 1).firstCursorPosition().block().text(), QStringLiteral("n3"));
        EXPECT_EQ(cellColor(p, 1, 0), rgbColor(200, 200, 0)); // transparent: takes the second table's colour
        EXPECT_EQ(cellColor(p, 2, 0), rgbColor(0, 255, 0));   // its own colour stays
        // One undo brings back both tables, so the join is a single step.
        doc.undo();
        EXPECT_EQ(doc.rootFrame()->childFrames().size(), 2);
    }
    {
        QTextDocument doc;
        // 81 against 80 in one column is already enough to refuse, and a refused join leaves both
        // tables in place.
        auto [p, n] = build(doc, 81, rgbColor(200, 200, 0));
        EXPECT_FALSE(joinTables(p, n)); // one column's width differs
        EXPECT_EQ(doc.rootFrame()->childFrames().size(), 2);
    }
}
