/*
 * Drives the note editor's find and replace, text wrapping, symbol and table dialogs and its
 * custom colour list, then checks the document, the module's state and the registry. The tests put
 * text and a caret in the fixture's editor, open a dialog directly or by triggering its command,
 * and work its named controls with mouse and keys. Where a command runs the dialog itself, a
 * recorder callback acts as the user while the dialog is open, so it has to be set before the
 * trigger. Undoing once or loading the note stream into a second editor shows that a change is one
 * step and is stored.
 */
#include "Controls.h"
#include "EditorFixture.h"

#include "TestEnvironment.h"
#include "app/Services.h"
#include "dialogs/DialogRecorder.h"
#include "editor/ColorDialogColors.h"
#include "editor/RVFindFrm.h"
#include "editor/SymbolGrid.h"
#include "editor/SymbolFrm.h"
#include "editor/TablePropertiesFrm.h"
#include "editor/TextWrappingFrm.h"
#include "platform/registry/Registry.h"
#include "platform/richtext/RichText.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QMenu>
#include <QTextTable>
#include <QToolButton>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

using qv::test::control;

// A note window with its own registry and a fresh search state.
class NoteTools : public EditorFixture {
protected:
    // The dialog holds a pointer to the fixture's editor, so it is destroyed before the base class
    // tears down its part.
    void TearDown() override {
        findDialog.reset();
        EditorFixture::TearDown();
    }
    // The dialog as the Find or Replace command shows it.
    TRVFindFrm* openFind(bool replace) {
        // The member owns the dialog: a second call destroys the earlier one, and the returned
        // pointer is good only until then or until TearDown.
        findDialog = std::make_unique<TRVFindFrm>();
        // The editor is set before the dialog is shown, because the find text can start from the
        // editor's selection.
        findDialog->FEditor = editor;
        findDialog->SelectPage(replace ? TRVFindFrm::ReplacePage : TRVFindFrm::FindPage);
        findDialog->show();
        QApplication::processEvents();
        return findDialog.get();
    }
    // Works through key events, so the combo reacts as it does to a user's typing. The old text is
    // deleted first; with an empty text nothing is typed after that and the box stays empty.
    static void typeInto(QComboBox* combo, const QString& text) {
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(combo->lineEdit(), text);
    }
    // Qt returns a paragraph break inside a selection as U+2029, not as a newline, so comparisons
    // with plain strings suit selections within one paragraph.
    QString selected() const { return editor->textCursor().selectedText(); }
    int selectionStart() const { return editor->textCursor().selectionStart(); }
    // textCursor() returns a copy, so the moved cursor has to be set back. Moving without
    // KeepAnchor also drops any selection.
    void caretTo(int pos) {
        QTextCursor c = editor->textCursor();
        c.setPosition(pos);
        editor->setTextCursor(c);
    }

    qv::test::TestEnvironment env{false};
    std::unique_ptr<TRVFindFrm> findDialog;
};

} // namespace

TEST_F(NoteTools, FindNextWalksForwardWithoutWrappingAndReportsTheMiss) {
    // Matches of "word" start at 0, 5, 11 and 16. The caret at 1 is past the start of the first
    // one, so only a search that wrapped would come back to 0.
    editor->setPlainText("word Word sword word");
    caretTo(1);
    qv::test::DialogRecorder recorder;
    TRVFindFrm* find = openFind(false);
    typeInto(control<QComboBox>(find, "findTextCombo"), "word");
    QTest::mouseClick(control<QPushButton>(find, "findNextButton"), Qt::LeftButton);
    EXPECT_EQ(selectionStart(), 5) << "from the caret, case ignored";
    QTest::mouseClick(control<QPushButton>(find, "findNextButton"), Qt::LeftButton);
    EXPECT_EQ(selectionStart(), 11) << "inside sword: not whole words";
    control<QCheckBox>(find, "findWholeWordsBox")->click(); // whole words only
    QTest::mouseClick(control<QPushButton>(find, "findNextButton"), Qt::LeftButton);
    EXPECT_EQ(selectionStart(), 16);
    EXPECT_EQ(recorder.count(qv::DialogKind::MessageBox), 0);
    // After 16 there is no further match: the search reports it and leaves the last match
    // selected.
    QTest::mouseClick(control<QPushButton>(find, "findNextButton"), Qt::LeftButton);
    EXPECT_EQ(recorder.lastMessageText(), "The search text was not found.");
    EXPECT_EQ(selectionStart(), 16) << "no wrap to the start";

    // Every search stores the options, the text and the history.
    EXPECT_TRUE(module->FWholeWords);
    EXPECT_EQ(module->FLastSearchText, "word");
    // One registry object serves both keys in turn: the options lie in Search itself, the history
    // in its subkey, with String0 as the first entry.
    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Search"));
    EXPECT_TRUE(reg.readBool("WholeWords"));
    ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Search\\SearchStrings"));
    EXPECT_EQ(reg.readString("String0"), "word");
}

TEST_F(NoteTools, ReplaceTakesTheMatchFindNextSelectedUnderTheCaseOption) {
    editor->setPlainText("Word and word");
    caretTo(0);
    qv::test::DialogRecorder recorder;
    TRVFindFrm* find = openFind(true);
    typeInto(control<QComboBox>(find, "replaceFindTextCombo"), "word");
    typeInto(control<QComboBox>(find, "replaceWithCombo"), "term");
    QTest::mouseClick(control<QPushButton>(find, "replaceFindNextButton"), Qt::LeftButton);
    ASSERT_EQ(selected(), "Word");
    // Replace works in two steps. A selection that matches the find text is replaced, here "Word"
    // because case is ignored; otherwise the click only selects the next match. After the first
    // replacement nothing matching is selected, so the second click finds "word" at 9 and the
    // third replaces it.
    QTest::mouseClick(control<QPushButton>(find, "replaceButton"), Qt::LeftButton);
    EXPECT_EQ(text(), "term and word");
    QTest::mouseClick(control<QPushButton>(find, "replaceButton"), Qt::LeftButton); // finds
    EXPECT_EQ(selected(), "word");
    QTest::mouseClick(control<QPushButton>(find, "replaceButton"), Qt::LeftButton); // replaces
    EXPECT_EQ(text(), "term and term");

    // With the option on, a selection of another case is no match: Replace looks further instead.
    editor->setPlainText("Word word");
    caretTo(0);
    control<QCheckBox>(find, "replaceMatchCaseBox")->click();
    // Selects the first "Word", positions 0 to 4, by hand, so that Replace starts with a selection
    // that differs from the find text only in case.
    QTextCursor c = editor->textCursor();
    c.setPosition(4, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    QTest::mouseClick(control<QPushButton>(find, "replaceButton"), Qt::LeftButton);
    EXPECT_EQ(text(), "Word word");
    // The search went on from the selection to the lower-case "word" at 5, and the text above
    // stayed unchanged.
    EXPECT_EQ(selectionStart(), 5);
    // "term" was used for several clicks but stands in the history once.
    EXPECT_EQ(module->FReplaceHistory, QStringList({"term"}));
}

TEST_F(NoteTools, ReplaceAllStartsAtTheTopAndCountsWhatItReplaced) {
    struct Case {
        const char* note;
        const char* find;
        const char* replacement;
        const char* result;
        const char* message;
    };
    // The first case has a replacement that contains the find text: searching the inserted text
    // again would count more than 2 and never come to an end. The second reports a count of 0
    // instead of a miss, and the third deletes its matches by an empty replacement.
    const Case cases[] = {
        {"a a", "a", "aa", "aa aa", "Search completed. 2 strings replaced."},
        {"nothing here", "x", "y", "nothing here", "Search completed. 0 strings replaced."},
        {"a-b-c", "-", "", "abc", "Search completed. 2 strings replaced."},
    };
    qv::test::DialogRecorder recorder;
    TRVFindFrm* find = openFind(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        editor->setPlainText(c.note);
        // characterCount() includes the final paragraph separator, so the last valid position is
        // one less: "a a" counts 4 and the caret goes to 3. From there a plain forward search
        // would find nothing, which shows that Replace All starts at the top.
        caretTo(editor->document()->characterCount() - 1); // the caret at the end
        typeInto(control<QComboBox>(find, "replaceFindTextCombo"), c.find);
        typeInto(control<QComboBox>(find, "replaceWithCombo"), c.replacement);
        QTest::mouseClick(control<QPushButton>(find, "replaceAllButton"), Qt::LeftButton);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(recorder.lastMessageText(), c.message);
        // Left out where nothing was replaced or the replacement is empty, since neither gives a
        // last replacement to look for. For "aa aa" the last "aa" starts at 3, so the caret must
        // be at 3 + 2 = 5.
        if (QString(c.result) != c.note && *c.replacement) { // the caret after the last replacement
            EXPECT_EQ(editor->textCursor().position(),
                      QString(c.result).lastIndexOf(c.replacement) + QString(c.replacement).size());
        }
    }
    // One undo step takes the whole replacement back.
    editor->undo();
    EXPECT_EQ(text(), "a-b-c");
    // An empty or blank replacement is used but never remembered.
    typeInto(control<QComboBox>(find, "replaceWithCombo"), "   ");
    QTest::mouseClick(control<QPushButton>(find, "replaceAllButton"), Qt::LeftButton);
    EXPECT_EQ(text(), "a   b   c");
    // The newest replacement comes first. "y" is kept although its search replaced nothing; the
    // empty and the blank one are missing.
    EXPECT_EQ(module->FReplaceHistory, QStringList({"y", "aa"}));
}

TEST_F(NoteTools, ButtonsFollowTheTrimmedFindTextAndPagesShareTheirState) {
    editor->setPlainText("first line\nsecond line");
    QTextCursor c = editor->textCursor();
    // Positions 6 to 17 cover "line", the line break and "second", so the selection runs over two
    // paragraphs.
    c.setPosition(6);
    c.setPosition(17, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    module->FSearchHistory = {"older"};
    TRVFindFrm* find = openFind(false);
    EXPECT_EQ(control<QComboBox>(find, "findTextCombo")->currentText(), "line") << "the selection up to its line break";
    // One item, as in the history set above: the selected text fills the box without being added
    // to the list.
    EXPECT_EQ(control<QComboBox>(find, "findTextCombo")->count(), 1);
    EXPECT_TRUE(control<QPushButton>(find, "findNextButton")->isEnabled());

    // Spaces alone count as no find text, so the button is disabled although the box is not empty.
    typeInto(control<QComboBox>(find, "findTextCombo"), "   ");
    EXPECT_FALSE(control<QPushButton>(find, "findNextButton")->isEnabled());
    typeInto(control<QComboBox>(find, "findTextCombo"), "Line");
    control<QCheckBox>(find, "findMatchCaseBox")->click();
    // Only the page changes here; the find text and the case option set on the Find page must
    // already be in the controls of the Replace page.
    control<QTabWidget>(find, "pages")->setCurrentIndex(TRVFindFrm::ReplacePage);
    EXPECT_EQ(control<QComboBox>(find, "replaceFindTextCombo")->currentText(), "Line");
    EXPECT_TRUE(control<QCheckBox>(find, "replaceMatchCaseBox")->isChecked());
    EXPECT_TRUE(control<QPushButton>(find, "replaceFindNextButton")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(find, "replaceButton")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(find, "replaceAllButton")->isEnabled());
    typeInto(control<QComboBox>(find, "replaceFindTextCombo"), "   ");
    for (QPushButton* b : {control<QPushButton>(find, "replaceFindNextButton"),
                           control<QPushButton>(find, "replaceButton"), control<QPushButton>(find, "replaceAllButton")})
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
    // A blank find text is never searched, even when asked by Enter.
    QTest::keyClick(control<QComboBox>(find, "replaceFindTextCombo")->lineEdit(), Qt::Key_Return);
    // No search has run earlier in this test, so a text here could only come from the Enter above.
    EXPECT_TRUE(module->FLastSearchText.isEmpty());
}

TEST_F(NoteTools, FindNextCommandOpensFindFirstThenRepeatsTheLastSearch) {
    editor->setPlainText("tax TAX");
    caretTo(0);
    qv::test::DialogRecorder recorder;
    int page = -1;
    QPoint at;
    // A QPointer becomes null when its object is destroyed, which lets the test ask later whether
    // the dialog was released.
    QPointer<QDialog> shown;
    // Runs inside the first trigger below, while the command waits for its dialog. The locals
    // taken by reference carry what it saw out to the checks.
    recorder.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TRVFindFrm*>(r.dialog);
        shown = d;
        page = control<QTabWidget>(d, "pages")->currentIndex();
        at = d->pos();
        d->show();
        typeInto(control<QComboBox>(d, "findTextCombo"), "tax");
        QTest::mouseClick(control<QPushButton>(d, "findNextButton"), Qt::LeftButton);
        // Rejecting the dialog does not take back its search: the match stays selected and the
        // text stays the last search.
        return qv::DialogAnswer::code(QDialog::Rejected);
    });
    trigger("rvActionFindNext1");
    ASSERT_EQ(recorder.count(qv::DialogKind::Dialog), 1);
    EXPECT_EQ(page, int(TRVFindFrm::FindPage));
    // The dialog opens with its corner on that of the editor window's frame.
    EXPECT_EQ(at, form->frameGeometry().topLeft());
    EXPECT_TRUE(shown.isNull()) << "released after each use";
    EXPECT_EQ(selectionStart(), 0);

    // With a last search known, the command searches at once: the caret goes on from the first
    // match to "TAX" at 4, again with case ignored.
    trigger("rvActionFindNext1");
    EXPECT_EQ(selectionStart(), 4);
    trigger("rvActionFindNext1");
    EXPECT_EQ(recorder.lastMessageText(), "The search text was not found.");
    // Still the one dialog of the first trigger: neither the repeated search nor the miss opened
    // Find again.
    EXPECT_EQ(recorder.count(qv::DialogKind::Dialog), 1);

    recorder.answerNext([&](const qv::DialogRequest& r) {
        page = control<QTabWidget>(r.dialog, "pages")->currentIndex();
        return qv::DialogAnswer::code(QDialog::Rejected);
    });
    trigger("rvActionReplace1");
    EXPECT_EQ(page, int(TRVFindFrm::ReplacePage));
    for (const char* name : {"rvActionFind1", "rvActionReplace1", "rvActionFindNext1"})
        EXPECT_TRUE(module->CommandWorks(name)) << name;
}

// ---- Text wrapping -------------------------------------------------------------------------------------

namespace {

// Makes a small real PNG in memory, so the tests need no picture file. data is declared before
// buf, which writes into it, so the buffer is destroyed first.
QByteArray smallPng() {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return data;
}

// Qt's charFormat() describes the character before the cursor, so the cursor goes one past the
// picture's own position. Asking at the position itself would read the character in front of the
// picture.
int pictureAlign(QTextDocument* doc, int position) {
    QTextCursor c(doc);
    c.setPosition(position + 1);
    return int(qv::rt::pictureInfo(c.charFormat()).align);
}

} // namespace

TEST_F(NoteTools, TextWrappingFramesThePictureOfTheAlignmentAndWritesTheChoice) {
    struct Case {
        int stored;
        int framed; // ImageN
    };
    // The image numbers do not follow the stored values: 5 frames image 3, while 3 frames image 7.
    // Values outside 0 to 6, such as 9 and -1, fall back to image 1.
    const Case cases[] = {{0, 1}, {1, 2}, {5, 3}, {6, 4}, {2, 5}, {4, 6}, {3, 7}, {9, 1}, {-1, 1}};
    for (const Case& c : cases) {
        TTextWrappingFrm d;
        d.SetSelectedAlign(c.stored);
        EXPECT_EQ(d.FramedImage(), c.framed) << c.stored;
    }

    editor->setPlainText("ab");
    caretTo(1);
    QTextCursor c = editor->textCursor();
    // The picture goes between the letters, so "a" is at 0, the picture at 1 and "b" at 2. The
    // insertion leaves c at 2.
    ASSERT_TRUE(qv::rt::insertPicture(c, smallPng(), {}, qv::rt::PictureAlign::AbsMiddle));
    editor->setTextCursor(c); // the caret just after the picture
    qv::test::DialogRecorder recorder;
    int framed = 0;
    recorder.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TTextWrappingFrm*>(r.dialog);
        framed = d->FramedImage();
        QTest::mouseClick(control<QLabel>(d, "leftFloatPicture"), Qt::LeftButton);
        QTest::mouseClick(control<QLabel>(d, "leftFloatPicture"), Qt::LeftButton); // the framed one again: it stays
        EXPECT_EQ(d->FramedImage(), 3);
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
        // The answer is taken from the dialog, so whether the command applies the choice depends
        // on the button clicked before.
        return qv::DialogAnswer::fromDialog(d);
    });
    trigger("rvActionVAlign1");
    // The dialog opened on the picture's own alignment: AbsMiddle frames image 6, which the table
    // above pairs with the stored value 4.
    EXPECT_EQ(framed, 6);
    EXPECT_EQ(pictureAlign(editor->document(), 1), int(qv::rt::PictureAlign::LeftFloat));
    editor->undo();
    EXPECT_EQ(pictureAlign(editor->document(), 1), int(qv::rt::PictureAlign::AbsMiddle));

    // Cancel stores nothing; without a picture at the caret the command shows nothing.
    recorder.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TTextWrappingFrm*>(r.dialog);
        QTest::mouseClick(control<QLabel>(d, "lineBottomPicture"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(d, "cancelButton"), Qt::LeftButton);
        return qv::DialogAnswer::fromDialog(d);
    });
    trigger("rvActionVAlign1");
    EXPECT_EQ(pictureAlign(editor->document(), 1), int(qv::rt::PictureAlign::AbsMiddle));
    // Position 3 is after "b", so the character before the caret is no picture. The count below
    // stays at the two dialogs opened so far.
    caretTo(3);
    trigger("rvActionVAlign1");
    EXPECT_EQ(recorder.count(qv::DialogKind::Dialog), 2);

    // The choice survives the note stream.
    caretTo(2);
    recorder.answerNext([&](const qv::DialogRequest& r) {
        auto* d = qobject_cast<TTextWrappingFrm*>(r.dialog);
        QTest::mouseClick(control<QLabel>(d, "rightFloatPicture"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
        return qv::DialogAnswer::fromDialog(d);
    });
    trigger("rvActionVAlign1");
    // A second editor loads the stream, so the alignment it shows can come only from what the
    // first one wrote.
    qv::RichTextEditor reopened;
    ASSERT_TRUE(reopened.loadNoteStream(editor->noteStream()));
    EXPECT_EQ(pictureAlign(reopened.document(), 1), int(qv::rt::PictureAlign::RightFloat));
}

// ---- Symbol --------------------------------------------------------------------------------------------

namespace {

// Picks an entry as a user would: setCurrentIndex() alone does not emit activated(), which Qt
// keeps for user choices, so it is emitted by hand. A missing entry is reported as a failure, but
// the assertion leaves only this helper and the test goes on.
void choose(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << qPrintable(text);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// cellRect() is used after the row has been scrolled, since the click needs the cell's place in
// the viewport as it then is. The column is left alone before the click, so the click itself has
// to choose it.
void clickCell(TSymbolGrid* grid, int column, int row) {
    grid->selectCell(grid->column(), row); // scrolls the row into view
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(column, row).center());
}

} // namespace

TEST_F(NoteTools, SymbolGridFollowsSetAndBlockAndNeverOffersALoneSurrogate) {
    TSymbolFrm d;
    d.show();
    // Nothing stored: code 183 is selected, in the "Symbol" font or, without it, in the first one.
    EXPECT_EQ(control<TSymbolGrid>(&d, "symbolGrid")->column(), 11);
    // Cells count from 32 in rows of 28, so column 11 of row 5 is 32 + 5 * 28 + 11 = 183.
    EXPECT_EQ(control<TSymbolGrid>(&d, "symbolGrid")->row(), 5);
    EXPECT_TRUE(control<QLabel>(&d, "codeLabel")->text().endsWith(": 183"))
        << qPrintable(control<QLabel>(&d, "codeLabel")->text());
    EXPECT_FALSE(qv::Registry().keyExists("\\Software\\Velmora\\Quorvel\\Symbol")) << "reading creates no key";

    choose(control<QComboBox>(&d, "fontCombo"), "DejaVu Sans");
    choose(control<QComboBox>(&d, "charsetCombo"), "Unicode");
    EXPECT_TRUE(control<QComboBox>(&d, "blockCombo")->isVisible());
    choose(control<QComboBox>(&d, "blockCombo"), "Basic Latin");
    // The block is shown from 32 to 127: 96 codes in rows of 28 need 4 rows, and the last holds
    // only 12.
    EXPECT_EQ(control<TSymbolGrid>(&d, "symbolGrid")->rowCount(), 4);
    // The last cell in use: 32 + 3 * 28 + 11 = 127. The next column, clicked below, lies in the
    // same row but past the block, so it has no character and cannot be inserted.
    clickCell(control<TSymbolGrid>(&d, "symbolGrid"), 11, 3);
    EXPECT_EQ(control<QLabel>(&d, "codeLabel")->text(), "Character Unicode Code: 127");
    EXPECT_TRUE(control<QPushButton>(&d, "okButton")->isEnabled());
    clickCell(control<TSymbolGrid>(&d, "symbolGrid"), 12, 3);
    EXPECT_EQ(control<QLabel>(&d, "codeLabel")->text(), "No Character");
    EXPECT_FALSE(control<QPushButton>(&d, "okButton")->isEnabled());
    EXPECT_TRUE(d.CellText(12, 3).isEmpty());

    choose(control<QComboBox>(&d, "blockCombo"), "All");
    // From 32 to 65535 there are 65504 codes; divided by 28 that is a little over 2339, so the
    // last row is a part row.
    EXPECT_EQ(control<TSymbolGrid>(&d, "symbolGrid")->rowCount(), 2340);
    choose(control<QComboBox>(&d, "blockCombo"), "Low Surrogates");
    EXPECT_EQ(control<TSymbolGrid>(&d, "symbolGrid")->column(), 0);
    // The block starts at 0xDC00, which is 56320. The code is shown, but half of a surrogate pair
    // is no character by itself, so OK stays disabled.
    EXPECT_EQ(control<QLabel>(&d, "codeLabel")->text(), "Character Unicode Code: 56320");
    EXPECT_FALSE(control<QPushButton>(&d, "okButton")->isEnabled());

    // A set of the font's own: the block list goes and the grid counts from 32 again.
    choose(control<QComboBox>(&d, "charsetCombo"), "Western");
    EXPECT_FALSE(control<QComboBox>(&d, "blockCombo")->isVisible());
    EXPECT_FALSE(control<QLabel>(&d, "blockLabel")->isVisible());
    // A single-byte set gives the codes 32 to 255, 224 in all, which fill exactly 8 rows of 28.
    EXPECT_EQ(control<TSymbolGrid>(&d, "symbolGrid")->rowCount(), 8);
    clickCell(control<TSymbolGrid>(&d, "symbolGrid"), 1, 0);
    EXPECT_EQ(control<QLabel>(&d, "codeLabel")->text(), "Character Code: 33");
    EXPECT_EQ(d.CellText(1, 0), "!");
    // The cell is 32 + 3 * 28 + 12 = 128. Its text is the euro sign, U+20AC, so the code is
    // converted from the set and not taken as a Unicode value.
    EXPECT_EQ(d.CellText(12, 3), QString(QChar(0x20AC))) << "code 128 of the Western set";
}

TEST_F(NoteTools, SymbolInsertsInItsOwnStyleAndRemembersTheChoice) {
    editor->setPlainText("ab");
    caretTo(1);
    QTextCharFormat typed;
    typed.setFontFamilies(QStringList{"Liberation Serif"});
    // With no selection this sets the format for the next typed text. The symbols must not change
    // it, which the "x" typed at the end checks.
    editor->setCurrentCharFormat(typed);
    int formats = 0;
    for (int round = 0; round < 2; ++round) {
        auto* d = new TSymbolFrm;
        // The dialog deletes itself once OK closes it, so d must not be used after the deferred
        // delete below.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->FEditor = editor;
        d->show();
        if (round == 0) {
            // The order matters: the sets depend on the font, and the block list is there only for
            // the Unicode set.
            choose(control<QComboBox>(d, "fontCombo"), "DejaVu Sans");
            choose(control<QComboBox>(d, "charsetCombo"), "Unicode");
            choose(control<QComboBox>(d, "blockCombo"), "Greek and Coptic");
            clickCell(control<TSymbolGrid>(d, "symbolGrid"), 1, 2); // 0370 + 2 * 28 + 1 = 03A9
        } else {
            // The second opening starts where the first one ended.
            EXPECT_EQ(control<QComboBox>(d, "fontCombo")->currentText(), "DejaVu Sans");
            EXPECT_EQ(control<QComboBox>(d, "blockCombo")->currentText(), "Greek and Coptic");
            EXPECT_EQ(control<TSymbolGrid>(d, "symbolGrid")->column(), 1);
            EXPECT_EQ(control<TSymbolGrid>(d, "symbolGrid")->row(), 2);
        }
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
        // Deferred deletes wait for an event loop that this test does not run, so they are sent
        // here. The first dialog is gone before the second one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (round == 0)
            formats = editor->document()->allFormats().size();
    }
    EXPECT_EQ(text(), QString("a") + QChar(0x3A9) + QChar(0x3A9) + "b");
    EXPECT_EQ(editor->document()->allFormats().size(), formats) << "the second symbol reuses the style";
    QTextCursor at(editor->document());
    // At 2 the format is that of the first symbol, the character before the cursor.
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList(), QStringList({"DejaVu Sans"}));
    QTest::keyClicks(editor, "x");
    // "x" was typed behind the second symbol and stands at 3, so its format is read at 4. It has
    // the font set before the symbols, not theirs.
    at.setPosition(4);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList(), QStringList({"Liberation Serif"}));

    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Symbol"));
    EXPECT_EQ(reg.readInteger("Symbol_C"), 1);
    EXPECT_EQ(reg.readInteger("Symbol_R"), 2);
    // Index 1 is Basic Latin in the cases of the next test. The exact index of the Greek block is
    // left open here.
    EXPECT_GE(reg.readInteger("BlockIndex"), 1);
}

TEST_F(NoteTools, StoredSymbolIndicesOutsideTheirListsAreIgnored) {
    const QString key = "\\Software\\Velmora\\Quorvel\\Symbol";
    struct Case {
        const char* what;
        int font, charset, block, column, row;
        int expectColumn, expectRow;
        const char* expectBlock;
        bool fontAsText = false; // a value of another type counts as not stored
    };
    // The font's place in the list depends on the fonts installed, so it is looked up and not
    // written as a number.
    const int dejavu = QFontDatabase::families().indexOf("DejaVu Sans");
    ASSERT_GE(dejavu, 0);
    // The Unicode set is the last one in a font's list.
    const int unicode = TSymbolFrm::FontCharsets("DejaVu Sans").size() - 1;
    // A bad value spoils only what depends on it. Without a usable font all the rest is ignored
    // and code 183 is selected; a bad block becomes "All" but keeps column 2 and row 1; row 50 in
    // a block of 4 rows selects the first cell.
    const Case cases[] = {
        {"font far past the list", 100000, 0, -1, 3, 3, 11, 5, "All"},
        {"block past the list", dejavu, unicode, 500, 2, 1, 2, 1, "All"},
        {"row past the block", dejavu, unicode, 1, 2, 50, 0, 0, "Basic Latin"}, // the block's first cell
        {"all in range", dejavu, unicode, 1, 4, 2, 4, 2, "Basic Latin"},
        {"font stored as text", dejavu, unicode, 1, 4, 2, 11, 5, "All", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block closes the key before the dialog reads it. Each case writes all five
            // values again, so nothing of the case before is left over.
            qv::Registry reg;
            ASSERT_TRUE(reg.openKey(key, true));
            if (c.fontAsText)
                reg.writeString("FontIndex", QString::number(c.font));
            else
                reg.writeInteger("FontIndex", c.font);
            reg.writeInteger("CharsetIndex", c.charset);
            reg.writeInteger("BlockIndex", c.block);
            reg.writeInteger("Symbol_C", c.column);
            reg.writeInteger("Symbol_R", c.row);
        }
        // The dialog is not shown here, so the stored choice has to be read by its constructor.
        TSymbolFrm d;
        EXPECT_EQ(control<QComboBox>(&d, "blockCombo")->currentText(), c.expectBlock);
        EXPECT_EQ(control<TSymbolGrid>(&d, "symbolGrid")->column(), c.expectColumn);
        EXPECT_EQ(control<TSymbolGrid>(&d, "symbolGrid")->row(), c.expectRow);
    }
}

// ---- Table properties ----------------------------------------------------------------------------------

TEST_F(NoteTools, TablePropertiesReadsTheWidthInItsUnitAndWritesEveryField) {
    struct Case {
        const char* what;
        double percent, pixels;
        int unit, shown, maximum;
        double percentAfter, pixelsAfter;
    };
    // Unit 0 is percent with a limit of 100, unit 1 is pixels with a limit of 10000. Both widths
    // at 0 mean an automatic width, which is shown as 100 %.
    const Case cases[] = {
        {"80 %", 80, 0, 0, 80, 100, 80, 0},
        {"500 pixels", 0, 500, 1, 500, 10000, 0, 500},
        {"automatic", 0, 0, 0, 100, 100, 100, 0}, // OK makes it 100 % wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->clear();
        QTextCursor cursor = editor->textCursor();
        qv::rt::TableStyle style;
        style.widthPercent = c.percent;
        style.widthPixels = c.pixels;
        QTextTable* table = qv::rt::insertTable(cursor, 2, 2, style);
        // The dialog is given only the editor, so the caret has to stand in a cell for it to find
        // the table.
        editor->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
        TTablePropertiesFrm d;
        d.FEditor = editor;
        d.show();
        EXPECT_EQ(control<QComboBox>(&d, "widthUnitCombo")->currentIndex(), c.unit);
        EXPECT_EQ(control<QSpinBox>(&d, "widthSpin")->value(), c.shown);
        EXPECT_EQ(control<QSpinBox>(&d, "widthSpin")->maximum(), c.maximum);
        EXPECT_EQ(control<QSpinBox>(&d, "widthSpin")->minimum(), 10);
        // Nothing was changed in the boxes, so OK must write a percent or pixel width back as it
        // was read, in the same unit.
        QTest::mouseClick(control<QPushButton>(&d, "okButton"), Qt::LeftButton);
        // Read through the pointer from before the dialog: OK changes the table in place and does
        // not put a new one there.
        const qv::rt::TableStyle after = qv::rt::tableStyle(table);
        EXPECT_EQ(after.widthPercent, c.percentAfter);
        EXPECT_EQ(after.widthPixels, c.pixelsAfter);
    }
}

TEST_F(NoteTools, TablePropertiesKeepsBothSpacingsAndColoursThroughTheNoteStream) {
    QTextCursor cursor = editor->textCursor();
    qv::rt::TableStyle style;
    style.color = qv::rgbColor(0xFF, 0xFF, 0xCC);
    QTextTable* table = qv::rt::insertTable(cursor, 2, 3, style);
    editor->setTextCursor(table->cellAt(1, 1).firstCursorPosition());
    // A text form of the whole document, compared twice below: after Cancel and after the undo.
    const QString before = qv::rt::dumpStructure(editor->document());
    {
        // Cancel leaves the table as it was, whatever was changed in the boxes.
        TTablePropertiesFrm d;
        d.FEditor = editor;
        d.show();
        control<QSpinBox>(&d, "borderWidthSpin")->setValue(9);
        QTest::mouseClick(control<QPushButton>(&d, "cancelButton"), Qt::LeftButton);
        EXPECT_EQ(qv::rt::dumpStructure(editor->document()), before);
    }
    TTablePropertiesFrm d;
    d.FEditor = editor;
    d.show();
    EXPECT_EQ(d.BoxColor(control<QToolButton>(&d, "tableColorBox")), qv::rgbColor(0xFF, 0xFF, 0xCC));
    // Each box gets a value of its own, so two fields written in each other's place would show
    // after the reload.
    for (auto [box, value] : {std::pair{control<QSpinBox>(&d, "borderWidthSpin"), 3},
                              {control<QSpinBox>(&d, "borderHSpacingSpin"), 4},
                              {control<QSpinBox>(&d, "borderVSpacingSpin"), 5},
                              {control<QSpinBox>(&d, "cellBorderWidthSpin"), 2},
                              {control<QSpinBox>(&d, "cellHSpacingSpin"), 6},
                              {control<QSpinBox>(&d, "cellVSpacingSpin"), 8}}) {
        // The old number is selected first, so the typed digits replace it instead of being added
        // to it.
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
    }
    // "None" takes the table colour away; a palette cell colours the border.
    QMenu* tableMenu = d.ColorMenu(control<QToolButton>(&d, "tableColorBox"));
    // popup() returns at once, unlike exec(), so the test can go on to work the open menu.
    tableMenu->popup(d.mapToGlobal(QPoint(0, 0)));
    tableMenu->findChild<QAction*>("dxBarButtonColorNone")->trigger();
    // Triggering the action from code does not close the menu, so it is hidden by hand.
    tableMenu->hide();
    EXPECT_EQ(d.BoxColor(control<QToolButton>(&d, "tableColorBox")), clNone);
    QMenu* borderMenu = d.ColorMenu(control<QToolButton>(&d, "borderColorBox"));
    borderMenu->popup(d.mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    TDrawGrid* grid = popupMenuControlsFrm()->ColorsDrawGrid;
    // The colour is taken from the palette before the click, so the check needs no fixed colour
    // value.
    const TColor picked = popupMenuControlsFrm()->CellColor(grid, 2, 1);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(2, 1).center());
    // Unlike the triggered action above, a click on a palette cell has to close the menu itself.
    EXPECT_FALSE(borderMenu->isVisible());
    EXPECT_EQ(d.BoxColor(control<QToolButton>(&d, "borderColorBox")), picked);
    QTest::mouseClick(control<QPushButton>(&d, "okButton"), Qt::LeftButton);

    qv::RichTextEditor reopened;
    ASSERT_TRUE(reopened.loadNoteStream(editor->noteStream()));
    QTextCursor in(reopened.document());
    // The table follows an empty first paragraph, so one step from the start puts the cursor in
    // its first cell.
    in.movePosition(QTextCursor::NextCharacter);
    ASSERT_TRUE(qv::rt::tableAt(in));
    const qv::rt::TableStyle s = qv::rt::tableStyle(qv::rt::tableAt(in));
    EXPECT_EQ(s.borderWidth, 3);
    EXPECT_EQ(s.borderHSpacing, 4);
    EXPECT_EQ(s.borderVSpacing, 5);
    EXPECT_EQ(s.cellBorderWidth, 2);
    EXPECT_EQ(s.hSpacing, 6);
    EXPECT_EQ(s.vSpacing, 8);
    EXPECT_EQ(s.color, clNone);
    EXPECT_EQ(s.borderColor, picked);
    EXPECT_TRUE(editor->document()->isModified());
    // The dump was taken before the first dialog, so a single undo has to take back all the fields
    // and colours that OK wrote.
    editor->undo();
    EXPECT_EQ(qv::rt::dumpStructure(editor->document()), before) << "one undo step";
}

TEST_F(NoteTools, TableAndSymbolCommandsOpenTheirDialogsOnTheEditor) {
    RegisterEditorParts();
    for (const char* name : {"rvActionSymbol1", "rvActionTableProperties1", "rvActionVAlign1"})
        EXPECT_TRUE(module->CommandWorks(name)) << name;
    QTextCursor cursor = editor->textCursor();
    QTextTable* table = qv::rt::insertTable(cursor, 1, 2);
    editor->setTextCursor(table->cellAt(0, 1).firstCursorPosition());
    qv::test::DialogRecorder recorder;
    QString name;
    QList<QPointer<QDialog>> shown;
    // A default answer instead of answerNext(), because the same callback serves all three dialogs
    // this test opens and tells them apart by their type.
    recorder.setDefault([&](const qv::DialogRequest& r) {
        name = r.name;
        shown << r.dialog;
        if (auto* t = qobject_cast<TTablePropertiesFrm*>(r.dialog)) {
            t->show();
            trigger("rvActionTableProperties1"); // one open at a time: this opens no second one
            // No unit is chosen: the new table's width is shown in percent, so 55 is checked as
            // widthPercent below.
            control<QSpinBox>(t, "widthSpin")->setValue(55);
            QTest::mouseClick(control<QPushButton>(t, "okButton"), Qt::LeftButton);
        }
        if (auto* s = qobject_cast<TSymbolFrm*>(r.dialog)) {
            choose(control<QComboBox>(s, "charsetCombo"), "Unicode");
            choose(control<QComboBox>(s, "blockCombo"), "Basic Latin");
            // Column 1 of row 0 is code 32 + 1 = 33, the "!" expected in the table cell.
            clickCell(control<TSymbolGrid>(s, "symbolGrid"), 1, 0);
            QTest::mouseClick(control<QPushButton>(s, "okButton"), Qt::LeftButton);
        }
        return qv::DialogAnswer::fromDialog(r.dialog);
    });
    trigger("rvActionTableProperties1");
    EXPECT_EQ(name, "TTablePropertiesFrm");
    EXPECT_EQ(qv::rt::tableStyle(table).widthPercent, 55);
    trigger("rvActionSymbol1");
    EXPECT_EQ(name, "TSymbolFrm");
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().block().text(), "!");
    // Two dialogs for three triggers: the one sent from inside the open table dialog added none.
    EXPECT_EQ(recorder.count(qv::DialogKind::Dialog), 2);
    // The dialogs are released by a deferred delete, which has to be sent by hand before the
    // pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QDialog>& d : shown)
        EXPECT_TRUE(d.isNull()) << "released after use";
    // Once closed, it opens again.
    trigger("rvActionTableProperties1");
    EXPECT_EQ(recorder.count(qv::DialogKind::Dialog), 3);
    // The editor kept by qv::app is no member of the fixture, so it is reset here before the test
    // ends.
    qv::app::setEditor(nullptr);
}

// ---- Custom colours ------------------------------------------------------------------------------------

// The custom colours' key is made by the first save, not by reading it or by a cancelled dialog.
TEST_F(NoteTools, CancelledMoreColorsLeavesNoCustomColoursKey) {
    const QString key = "\\Software\\Velmora\\Quorvel\\Options\\CustomColors";
    QTextCursor cursor = editor->textCursor();
    QTextTable* table = qv::rt::insertTable(cursor, 1, 1, qv::rt::TableStyle());
    editor->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    qv::test::DialogRecorder recorder; // cancels the colour dialog
    TTablePropertiesFrm d;
    d.FEditor = editor;
    d.show();
    QMenu* menu = d.ColorMenu(control<QToolButton>(&d, "tableColorBox"));
    menu->popup(d.mapToGlobal(QPoint(0, 0)));
    menu->findChild<QAction*>("dxBarButtonFontMoreColors")->trigger();
    menu->hide();
    // Shows that the colour dialog was really asked for; without this the missing key would prove
    // nothing.
    EXPECT_EQ(recorder.count(qv::DialogKind::Color), 1);
    EXPECT_FALSE(qv::Registry().keyExists(key));
}

TEST_F(NoteTools, CustomColoursKeepTheirStoredLinesAndWriteBlueGreenRed) {
    const QString key = "\\Software\\Velmora\\Quorvel\\Options\\CustomColors";
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(key, true));
        // Read as blue, green, red, "0000ff" has only its last part set, so it is pure red.
        reg.writeString("ColorB", "0000ff"); // red, blue and green from the left
        reg.writeString("ColorC", "");       // no text: not loaded
        reg.writeString("Extra", "x=y");     // not a colour: kept as it was
    }
    QList<QColor> colors;
    LoadColorDialogColors(colors);
    // The letter gives the place in the list: ColorB goes to index 1, and index 0 is filled
    // although ColorA was never stored.
    ASSERT_EQ(colors.size(), 2);
    EXPECT_EQ(colors[1], QColor(Qt::red));
    // The missing ColorA is written as white, the empty ColorC gives no line, and Extra follows
    // the colours. Its line keeps the second "=", which belongs to the value.
    EXPECT_EQ(ColorDialogLines(colors), QStringList({"ColorA=ffffff", "ColorB=0000ff", "Extra=x=y"}));

    colors[0] = QColor(0x12, 0x34, 0x56);
    // Red 0x12, green 0x34 and blue 0x56 are stored in reverse as "563412".
    SaveColorDialogColors(colors);
    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly(key));
    // Saving leaves no ColorC, though the key held an empty one before.
    EXPECT_EQ(reg.getValueNames(), QStringList({"ColorA", "ColorB", "Extra"}));
    EXPECT_EQ(reg.readString("ColorA"), "563412");
    EXPECT_EQ(reg.readString("Extra"), "x=y");
    QList<QColor> back;
    LoadColorDialogColors(back);
    // Loading turns the order round again, so the colours come back equal.
    EXPECT_EQ(back, colors);
}
