/*
 * Drives the note editor's command module through its actions, menus, keys and direct calls, and
 * checks the resulting document, dialogs and global state. The fixture supplies the module, an
 * editor and the form around them, and most checks read the formats back from the text document,
 * so they see what a command really stored. Modal dialogs are answered by a DialogRecorder, which
 * has to exist before the command fires. Language texts, the modal flag, the applied note font and
 * the registered editor part are shared by the whole process, so a test that changes one puts it
 * back before it ends.
 */
#include "EditorFixture.h"

#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Services.h"
#include "dialogs/DialogRecorder.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/MessageBox.h"
#include "SettingsModel.h"

#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>

// Writes the given ini text to a file in the scope's own temporary directory and loads it. The
// file is closed first, so that buffered bytes are on disk by the time LoadLanguageFile reads
// them.
LanguageFileScope::LanguageFileScope(const QByteArray& ini) {
    const QString path = m_dir.filePath(QStringLiteral("Test.qvlg"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(ini);
    f.close();
    LoadLanguageFile(path);
}

// Closing comes before applying: the forms take their texts again once no language file is loaded,
// which is what brings the English captions back for the rest of the test.
LanguageFileScope::~LanguageFileScope() {
    CloseLanguageFile();
    qv::app::applyLanguageToForms();
}

namespace {

// Encodes a single-colour picture in memory. A new QImage has undefined pixels, hence the fill;
// the tests care about the pixel size, not the content.
QByteArray pngOfSize(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return data;
}

// Displayed size of the one picture of the document.
QSize shownPicture(QTextDocument* doc) {
    // Returns an invalid size (-1 x -1) when the document has no picture or more than one, so a
    // comparison with an expected size fails instead of measuring the wrong picture.
    const QList<int> positions = qv::rt::picturePositions(doc);
    if (positions.size() != 1)
        return {};
    QTextCursor c(doc);
    // A cursor's charFormat() describes the character before it, so the cursor has to stand one
    // past the picture to read the picture's own format.
    c.setPosition(positions[0] + 1);
    return qv::rt::pictureInfo(c.charFormat()).displaySize;
}

} // namespace

// ---- Texts ---------------------------------------------------------------------------------------------

TEST_F(EditorFixture, CaptionsKeepAcceleratorsUntilALanguageFileReplacesThem) {
    EXPECT_EQ(module->Action("rvActionCut1")->text(), "Cu&t");
    EXPECT_EQ(module->Action("rvActionInsertPicture1")->text(), "&Picture...");
    EXPECT_EQ(module->Action("rvActionTableCellVAlignTop1")->toolTip(), "Align Top");
    {
        // Picture has no dots in the file and Symbol has three. Both must end up with exactly one
        // ellipsis in the menu caption, while the tooltip and status tip of Picture get none.
        LanguageFileScope lang("[Text Editor Toolbars]\nPicture=Bild\nSymbol=Sonderzeichen...\nPrint Preview=Vorschau\n"
                               "[Common]\nUntitled=Unbenannt\nReady=Bereit\n"
                               "[Hyperlinks]\nText Editor Hint=STRG + Klick\n"
                               "[Text Editor Ruler]\nLeft align=Links\n");
        EXPECT_EQ(module->Action("rvActionCut1")->text(), "Cut"); // no key in the file, no accelerator either
        EXPECT_EQ(module->Action("rvActionInsertPicture1")->text(), "Bild...");
        EXPECT_EQ(module->Action("rvActionInsertPicture1")->toolTip(), "Bild");
        EXPECT_EQ(module->Action("rvActionInsertPicture1")->statusTip(), "Bild");
        EXPECT_EQ(module->Action("rvActionSymbol1")->text(), "Sonderzeichen..."); // no second ellipsis
        EXPECT_EQ(module->Action("ActionRulerLeft1")->text(), "Links");
        EXPECT_EQ(module->Action("ActionRulerLeft1")->toolTip(), "Left align"); // caption only
        EXPECT_EQ(module->FUntitledText, "Unbenannt");
        EXPECT_EQ(module->FReadyText, "Bereit");
        // The file has no key for this text, so the English default stays although its neighbours
        // are translated.
        EXPECT_EQ(module->FModifiedText, "Modified");
        EXPECT_EQ(module->FPrintPreviewText, "Vorschau");
        EXPECT_EQ(editor->linkHint(), "STRG + Klick");

        // Registered while the language file is open, so the part answers in German now. The check
        // after the scope expects English from the same registration, which shows that the part
        // follows the language and does not keep the text it started with.
        RegisterEditorParts();
        ASSERT_TRUE(qv::app::editor());
        EXPECT_EQ(qv::app::editor()->untitledText(), "Unbenannt");
    }
    EXPECT_EQ(module->Action("rvActionCut1")->text(), "Cu&t");
    // The status bar's hint goes back to English with the caption and the tooltip.
    EXPECT_EQ(module->Action("rvActionInsertPicture1")->toolTip(), "Picture");
    EXPECT_EQ(module->Action("rvActionInsertPicture1")->statusTip(), "Picture");
    EXPECT_EQ(qv::app::editor()->untitledText(), "Untitled");
    // The registered part is global and would otherwise still be there for the next test.
    qv::app::setEditor(nullptr);
}

// ---- Dialog commands -----------------------------------------------------------------------------------

TEST_F(EditorFixture, DialogIsCentredOnTheFormOfWhatFiredItAndKeepsAnOuterModalFlag) {
    // One action is offered in three ways: in a menu of one form, on a button of another, and
    // fired with no control at all. The dialog has to find its owner from the control that fired
    // it and fall back to the fixture's form.
    QAction* paragraph = module->Action("rvActionParagraph1");

    QWidget menuForm;
    menuForm.setGeometry(500, 300, 601, 400);
    QMenu menu(&menuForm);
    menu.addAction(paragraph);
    QWidget buttonForm;
    buttonForm.setGeometry(40, 700, 300, 250);
    auto* button = new QToolButton(&buttonForm);
    button->setDefaultAction(paragraph);
    button->setGeometry(0, 0, 30, 30);
    menuForm.show();
    buttonForm.show();

    struct Case {
        const char* how;
        std::function<void()> fire;
        QWidget* owner;
        // Value of ModalDialogActive before the command, which is also the value expected after
        // it.
        bool flagBefore;
    };
    const QList<Case> cases = {
        {"menu item",
         [&] {
             // popup() returns at once, unlike exec(), so the test can go on and click the item
             // itself.
             menu.popup(QPoint(520, 320));
             QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(paragraph).center());
         },
         &menuForm, false},
        {"toolbar button", [&] { QTest::mouseClick(button, Qt::LeftButton); }, &buttonForm, true},
        {"no firing control", [&] { paragraph->trigger(); }, form.get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        qv::test::DialogRecorder recorder;
        QPoint shownAt;
        QSize size;
        // Position and size are copied while the dialog is open, because the request's dialog
        // pointer is not used after the answer. Rejected closes the dialog without changing the
        // paragraph.
        recorder.answerNext([&](const qv::DialogRequest& r) {
            EXPECT_EQ(r.name, "TParagraphFrm");
            shownAt = r.dialog->pos();
            size = r.dialog->size();
            return qv::DialogAnswer::code(QDialog::Rejected);
        });
        // The button case starts with the flag already set, as if an outer dialog were open. A
        // command that simply cleared the flag at the end would pass the other two cases and fail
        // this one.
        ModalDialogActive = c.flagBefore;
        editor->setFocus();
        QApplication::processEvents();
        c.fire();
        // Must be an ASSERT: the next line takes the last entry, which does not exist if no dialog
        // was shown.
        ASSERT_EQ(recorder.count(qv::DialogKind::Dialog), 1);
        EXPECT_TRUE(recorder.entries().back().modalDialogActive);
        EXPECT_EQ(ModalDialogActive, c.flagBefore);
        const QRect o = c.owner->frameGeometry();
        // Centring uses the owner's frame including its title bar. For example, a dialog 301 wide
        // on a frame 601 wide starts (601 - 301) / 2 = 150 pixels right of the frame's left edge.
        EXPECT_EQ(shownAt,
                  QPoint(o.left() + (o.width() - size.width()) / 2, o.top() + (o.height() - size.height()) / 2));
    }
    ModalDialogActive = false;
}

TEST_F(EditorFixture, RulerMenuCommandsChangeTheRightClickedTabOfTheirFormsRuler) {
    auto* ruler = new qv::TabRuler(editor, form.get());
    // The ruler goes above the editor, and the events are processed so that the layout has given
    // it a real size before the clicks are aimed at it.
    static_cast<QVBoxLayout*>(form->layout())->insertWidget(0, ruler);
    QApplication::processEvents();
    editor->setPlainText("a\tb");
    // A left click on an empty place of the ruler adds a left-aligned tab. toRuler() turns a tab
    // position into the widget's x coordinate, so the tabs land at 50 and 120.
    for (int x : {50, 120})
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(int(ruler->toRuler(x)), 9));
    ASSERT_EQ(ruler->tabStops().size(), 2);

    // The window opens its tab menu on the ruler's right click; the user picks an item.
    QMenu menu(ruler);
    for (const char* name : {"ActionRulerLeft1", "ActionRulerCenter1", "ActionRulerRight1", "ActionRulerDecimal1",
                             "ActionRulerWordBar1", "ActionRulerDelete1"})
        menu.addAction(module->Action(name));
    // Plays one use of the tab menu. The right click has to come first, since it determines which
    // tab the command will change; the menu is a child of the ruler, which leads the command to
    // the right form.
    auto pick = [&](int tabX, const char* name) {
        QTest::mouseClick(ruler, Qt::RightButton, {}, QPoint(int(ruler->toRuler(tabX)), 9));
        menu.popup(ruler->mapToGlobal(QPoint(0, 18)));
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(module->Action(name)).center());
        QApplication::processEvents();
    };
    using A = qv::TabRuler::TabAlign;
    // Reduces the tab stops to position and alignment, so that a whole step can be compared at
    // once and an unwanted change to the other tab shows up too.
    auto aligns = [&] {
        QList<std::pair<double, A>> out;
        for (const auto& t : ruler->tabStops())
            out.append({t.position, t.align});
        return out;
    };
    // The steps build on one another: the tabs after one row are the starting point of the next,
    // so rows can't be reordered or removed without changing the expected lists below them.
    const struct {
        int tabX;
        const char* action;
        QList<std::pair<double, A>> after;
    } steps[] = {
        {120, "ActionRulerRight1", {{50, A::Left}, {120, A::Right}}},
        {50, "ActionRulerCenter1", {{50, A::Center}, {120, A::Right}}},
        {50, "ActionRulerDecimal1", {{50, A::Decimal}, {120, A::Right}}},
        {120, "ActionRulerWordBar1", {{50, A::Decimal}, {120, A::Bar}}},
        {120, "ActionRulerLeft1", {{50, A::Decimal}, {120, A::Left}}},
        {90, "ActionRulerRight1", {{50, A::Decimal}, {120, A::Left}}}, // no tab under the click
        {50, "ActionRulerDelete1", {{120, A::Left}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.action);
        pick(s.tabX, s.action);
        EXPECT_EQ(aligns(), s.after);
    }
    // The one tab left on the ruler must also be the one stored in the paragraph, so the commands
    // have changed the document and not just the drawing.
    EXPECT_EQ(editor->document()->firstBlock().blockFormat().tabPositions().size(), 1);

    // From a form without a ruler the commands do nothing.
    QWidget other;
    other.setGeometry(0, 0, 200, 200);
    QMenu otherMenu(&other);
    otherMenu.addAction(module->Action("ActionRulerDelete1"));
    other.show();
    // Marks the remaining tab as clicked, so that Delete would have something to remove. If the
    // tab survives, it is because the command came from a form without a ruler.
    ruler->setClickedTab(0);
    otherMenu.popup(QPoint(10, 10));
    QTest::mouseClick(&otherMenu, Qt::LeftButton, {},
                      otherMenu.actionGeometry(module->Action("ActionRulerDelete1")).center());
    EXPECT_EQ(ruler->tabStops().size(), 1);
    EXPECT_EQ(TRichTextActionsDM::FindRuler(&other), nullptr);
    EXPECT_EQ(TRichTextActionsDM::FindRuler(form.get()), ruler);
}

TEST_F(EditorFixture, InsertDialogsFollowThePictureCommandInAReadOnlyNote) {
    for (bool readOnly : {false, true}) {
        editor->setReadOnly(readOnly);
        // Called by hand because only the read-only flag has changed; the caret has not moved.
        module->UpdateActions();
        const bool picture = module->Action("rvActionInsertPicture1")->isEnabled();
        EXPECT_EQ(picture, !readOnly);
        for (const char* a :
             {"rvActionInsertHyperlink1", "rvActionHorizontalLine1", "rvActionInsertTable1", "rvActionSymbol1"})
            EXPECT_EQ(module->Action(a)->isEnabled(), picture) << a;
        // Whether pasting is possible also depends on the clipboard, so the two commands are
        // compared with each other and not with a fixed value.
        EXPECT_EQ(module->Action("rvActionPasteSpecial1")->isEnabled(), module->Action("rvActionPaste1")->isEnabled());
    }
}

// ---- Tables --------------------------------------------------------------------------------------------

TEST_F(EditorFixture, InsertTableHasTheDefaultsAndTheNoteFontInEveryCell) {
    // The stored font is remembered here and written back on the last line, because the settings
    // outlive the test.
    const QVariant kept = qv::settings::instance().value(qv::settings::Key::TextEditorFont);
    TFont applied = AppliedFont(qv::settings::Key::TextEditorFont);
    applied.setPointSize(11); // the note font as Options applied it
    qv::test::setApplied(qv::settings::Key::TextEditorFont, FontToString(applied));
    // Bold 20 point text in front of the table gives the caret a format that the new cells must
    // not inherit.
    QTextCharFormat loud;
    loud.setFontWeight(QFont::Bold);
    loud.setFontPointSize(20);
    editor->setCurrentCharFormat(loud);
    QTest::keyClicks(editor, "x");
    // Columns come before rows in this call: 3, 2 gives three columns and two rows.
    module->InsertTable(editor, 3, 2);

    QTextTable* t = qv::rt::tableAt(editor->textCursor());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(t->rows(), 2);
    const QTextTableFormat f = t->format();
    EXPECT_EQ(qv::rt::tableColor(t), clWhite);
    EXPECT_EQ(f.border(), 1);
    EXPECT_EQ(f.intProperty(qv::rt::TableBorderColor), qv::rgbColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(f.intProperty(qv::rt::CellBorderColor), qv::rgbColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(f.width(), QTextLength(QTextLength::PercentageLength, 100));
    EXPECT_EQ(f.cellPadding(), 2);
    EXPECT_EQ(f.cellSpacing(), 0);
    // Read after the setting was changed, so this is the 11 point font and not the one the test
    // started with.
    const TFont note = AppliedFont(qv::settings::Key::TextEditorFont);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // The cells are empty, so there is no character to ask. The block's character format
            // is what the first typed letter would take over.
            const QTextCharFormat cf = t->cellAt(r, c).firstCursorPosition().blockCharFormat();
            EXPECT_NE(cf.fontWeight(), QFont::Bold);
            EXPECT_DOUBLE_EQ(cf.fontPointSize(), note.pointSizeF());
        }
    // What is typed in a cell is in the note font too.
    QTest::keyClicks(editor, "a");
    EXPECT_NE(editor->textCursor().charFormat().fontWeight(), QFont::Bold);
    qv::test::setApplied(qv::settings::Key::TextEditorFont, kept);
}

TEST_F(EditorFixture, CellColourOfTwoSelectedRowsIsOneUndoStep) {
    module->InsertTable(editor, 3, 3);
    QTextTable* t = qv::rt::tableAt(editor->textCursor());
    ASSERT_NE(t, nullptr);
    QTextCursor c = t->cellAt(0, 0).firstCursorPosition();
    // The selection runs from the first cell to the last cell of the second row. Qt turns a
    // selection across cells into a rectangle, here 2 rows by 3 columns, and reports it as
    // complex.
    c.setPosition(t->cellAt(1, 2).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    ASSERT_TRUE(editor->textCursor().hasComplexSelection());

    QToolButton button;
    const TColor red = qv::rgbColor(255, 0, 0);
    module->ApplyCellColor(editor, red, &button);
    // The button keeps the chosen colour in its Tag property.
    EXPECT_EQ(button.property("Tag").toInt(), red);
    // Six cells are coloured and the third row is not, which catches a command that paints the
    // whole table.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(qv::rt::cellColor(t, r, col), r < 2 ? red : clNone) << r << "," << col;
    // A single undo has to clear all six cells; one step per cell would leave five of them red.
    trigger("rvActionUndo1");
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(qv::rt::cellColor(t, r, col), clNone) << r << "," << col;

    // Without a cell selection the cell at the caret is coloured.
    editor->setTextCursor(t->cellAt(2, 1).firstCursorPosition());
    // The button is optional; with nullptr just the cell is coloured.
    module->ApplyCellColor(editor, red, nullptr);
    EXPECT_EQ(qv::rt::cellColor(t, 2, 1), red);
    EXPECT_EQ(qv::rt::cellColor(t, 2, 0), clNone);
}

// ---- Pictures ------------------------------------------------------------------------------------------

TEST_F(EditorFixture, PicturesAreFittedToTheUsableWidth) {
    setUsableWidth(600);
    QTemporaryDir dir;
    struct Case {
        int w, h;
        // The limit applies to the longer side of the fitted picture. A 1000 x 2000 picture in 600
        // pixels becomes 600 x 1200, so the limit is 1200; a picture that already fits the width,
        // such as 500 x 2000, gets 0 and keeps its size.
        int maxSize;    // the picture command's limit
        QSize inserted; // shown after the picture command
        QSize pasted;   // shown after a paste
    };
    // Scaling keeps the ratio: 1600 x 1200 at width 600 gives 1200 * 600 / 1600 = 450 rows.
    // Pasting yields 449 for the same picture, so the two paths have separate expectations.
    const QList<Case> cases = {
        {1600, 1200, 600, {600, 450}, {600, 449}},
        {1000, 2000, 1200, {600, 1200}, {600, 1200}},
        {900, 600, 600, {600, 400}, {600, 400}},
        {500, 2000, 0, {500, 2000}, {500, 2000}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(k.w).arg(k.h).toStdString());
        const QString path = dir.filePath(QStringLiteral("p%1x%2.png").arg(k.w).arg(k.h));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngOfSize(k.w, k.h));
        f.close();

        // Emptied before both the insertion and the paste, because shownPicture() gives no size
        // unless there is exactly one picture.
        editor->clear();
        {
            qv::test::DialogRecorder recorder;
            recorder.answerNext(qv::DialogAnswer::file(path));
            trigger("rvActionInsertPicture1");
            ASSERT_EQ(recorder.count(qv::DialogKind::OpenFile), 1);
            EXPECT_TRUE(recorder.entries().back().modalDialogActive);
        }
        EXPECT_FALSE(ModalDialogActive);
        EXPECT_EQ(module->FPictureMaxSize, k.maxSize);
        const QSize inserted = shownPicture(editor->document());
        // One pixel of rounding is allowed for the inserted picture, while the pasted size below
        // is compared exactly.
        EXPECT_NEAR(inserted.width(), k.inserted.width(), 1);
        EXPECT_NEAR(inserted.height(), k.inserted.height(), 1);

        editor->clear();
        QImage img(k.w, k.h, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        // The clipboard holds a bare image, without a file or rich text, so this is the path of a
        // pasted screenshot.
        QApplication::clipboard()->setImage(img);
        trigger("rvActionPaste1");
        EXPECT_EQ(shownPicture(editor->document()), k.pasted);
    }
}

TEST_F(EditorFixture, PastingTextAndTwoWidePicturesFitsBothAndLeavesTheCaretAfterThem) {
    setUsableWidth(600);
    QTextDocument src;
    QTextCursor sc(&src);
    sc.insertText("a ");
    qv::rt::insertPicture(sc, pngOfSize(1600, 1200));
    sc.insertText(" b ");
    qv::rt::insertPicture(sc, pngOfSize(900, 600));
    // The content is copied through a second editor, so the clipboard holds what an editor itself
    // puts there, with text and pictures mixed.
    qv::RichTextEditor other;
    qv::rt::copyDocument(other.document(), &src);
    other.selectAll();
    other.copy();

    // Text in front of the paste keeps the pasted range from starting at position 0, so positions
    // counted from the document's start and from the paste can't be confused.
    QTest::keyClicks(editor, "start ");
    trigger("rvActionPaste1");
    const QList<int> pics = qv::rt::picturePositions(editor->document());
    ASSERT_EQ(pics.size(), 2);
    QTextCursor c(editor->document());
    c.setPosition(pics[0] + 1);
    EXPECT_EQ(qv::rt::pictureInfo(c.charFormat()).displaySize, QSize(600, 449));
    c.setPosition(pics[1] + 1);
    EXPECT_EQ(qv::rt::pictureInfo(c.charFormat()).displaySize, QSize(600, 400));
    EXPECT_EQ(editor->textCursor().position(), pics[1] + 1);

    // Fitting puts the caret after the last item it was given, whatever the caret was doing.
    const int end = pics[1] + 1;
    // Puts the second picture back to 900 pixels, wider than the usable 600, so that the direct
    // call below has something to fit.
    qv::rt::setPictureDisplaySize(editor->document(), pics[1], QSize(900, 600));
    QTextCursor elsewhere(editor->document());
    elsewhere.setPosition(0);
    // A selection far from the picture: the call has to drop it as well as move the caret.
    elsewhere.setPosition(3, QTextCursor::KeepAnchor);
    editor->setTextCursor(elsewhere);
    module->FitPicturesToWidth(editor, pics[1], end);
    EXPECT_EQ(editor->textCursor().position(), end);
    EXPECT_FALSE(editor->textCursor().hasSelection());
}

// ---- Format painter, inserted texts, shortcuts ------------------------------------------------------------

TEST_F(EditorFixture, FormatPainterWithoutSelectionFormatsTheWordAtTheCaret) {
    QTest::keyClicks(editor, "hello world");
    QTextCursor c = editor->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    // Bold is set on "hello" only, positions 0 to 5, which leaves "world" plain as the target.
    trigger("rvActionFontBold1");
    c.setPosition(2);
    editor->setTextCursor(c);
    // The first trigger picks up the format at the caret and leaves the command checked; the
    // second, with the caret in "world", applies it and unchecks the command.
    trigger("rvActionFormatPainter1");
    EXPECT_TRUE(module->Action("rvActionFormatPainter1")->isChecked());
    c.setPosition(8);
    editor->setTextCursor(c);
    trigger("rvActionFormatPainter1");
    EXPECT_FALSE(module->Action("rvActionFormatPainter1")->isChecked());
    // charFormat() looks at the character before the position: 1 to 5 are "hello", 6 is the blank
    // and 7 to 11 are "world".
    for (int pos = 1; pos <= 11; ++pos) {
        QTextCursor at(editor->document());
        at.setPosition(pos);
        EXPECT_EQ(at.charFormat().fontWeight() == QFont::Bold, pos != 6) << pos; // the blank stays plain
    }
}

TEST_F(EditorFixture, DateAndTimeIsTheShortDateABlankAndTheShortTime) {
    const QLocale l;
    // The minute can change between reading the clock and running the command. A second attempt
    // covers that, since it can't happen twice in a row so quickly; a match ends the test as
    // passed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        editor->clear();
        const QDateTime now = QDateTime::currentDateTime();
        trigger("rvActionInsertDateTime1");
        const QString expected =
            l.toString(now.date(), QLocale::ShortFormat) + ' ' + l.toString(now.time(), QLocale::ShortFormat);
        if (text() == expected)
            return;
    }
    FAIL() << text().toStdString();
}

TEST_F(EditorFixture, ShortcutsFindTheirButtonByExactKeysButNeverTheClipboardKeys) {
    const QList<QAction*>& items = module->Actions();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* expected; // nullptr: none
    };
    // Modifiers must match exactly: the B key gives bold with Ctrl, bullets with Ctrl+Shift and
    // nothing with Ctrl+Alt.
    const QList<Case> cases = {
        {Qt::Key_B, Qt::ControlModifier, "rvActionFontBold1"},
        {Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, "rvActionParaBullets1"},
        {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, "rvActionInsertFile1"},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, nullptr}, // Ctrl held: the editor keeps it
        {Qt::Key_C, Qt::ControlModifier, nullptr},
        {Qt::Key_V, Qt::ControlModifier, nullptr},
        {Qt::Key_X, Qt::ControlModifier, nullptr},
        {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, nullptr},
        {Qt::Key_F7, Qt::NoModifier, "rvActionSpellChecking1"},
    };
    for (const Case& c : cases) {
        QAction* found = TRichTextActionsDM::FindShortcutButton(items, c.key, c.mods);
        // A missing action is compared as an empty name, so it fails with a message instead of
        // crashing. In the other branch the text after << is evaluated only on failure, when found
        // is not null.
        if (c.expected)
            EXPECT_EQ(found ? found->objectName() : QString(), c.expected) << c.key << " " << int(c.mods);
        else
            EXPECT_EQ(found, nullptr) << found->objectName().toStdString();
    }
}

TEST_F(EditorFixture, ConversionsChangeTheSelectionAndNoneRemovesTheHighlight) {
    QTest::keyClicks(editor, "one two");
    QTextCursor c = editor->textCursor();
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    QToolButton button;
    // The pixel checks below count on a 16 x 16 icon.
    button.setIconSize(QSize(16, 16));
    const TColor yellow = qv::rgbColor(255, 255, 0);
    module->ApplyHighlightColor(editor, yellow, &button);
    {
        // The bar: 15 x 3 pixels from (0, 12); the last column and the last row stay as they were.
        const QImage glyph = button.icon().pixmap(16, 16).toImage();
        // The first two points are opposite corners of the bar, and the next three lie just
        // outside it: one column to the right, one row below and one row above.
        EXPECT_EQ(glyph.pixelColor(0, 12), QColor(Qt::yellow));
        EXPECT_EQ(glyph.pixelColor(14, 14), QColor(Qt::yellow));
        EXPECT_NE(glyph.pixelColor(15, 13), QColor(Qt::yellow));
        EXPECT_NE(glyph.pixelColor(8, 15), QColor(Qt::yellow));
        EXPECT_NE(glyph.pixelColor(8, 11), QColor(Qt::yellow));
    }
    module->ApplyFontName(editor, "DejaVu Serif");
    module->ApplyFontSize(editor, "14");
    // Reads the character before the position, so at(6) is the "w" of the selected "two" and at(2)
    // is the "n" of "one".
    auto at = [&](int pos) {
        QTextCursor x(editor->document());
        x.setPosition(pos);
        return x.charFormat();
    };
    EXPECT_EQ(qv::rt::backColor(at(6)), yellow);
    EXPECT_EQ(at(6).fontFamilies().toStringList(), QStringList{"DejaVu Serif"});
    EXPECT_EQ(at(6).fontPointSize(), 14);
    EXPECT_EQ(qv::rt::backColor(at(2)), clNone); // outside the selection
    // A size that is not a number falls back to 10 points; it neither keeps the 14 nor fails.
    module->ApplyFontSize(editor, "big");
    EXPECT_EQ(at(6).fontPointSize(), 10);

    module->ApplyHighlightColor(editor, clNone, &button);
    EXPECT_EQ(qv::rt::backColor(at(6)), clNone);
    EXPECT_EQ(button.icon().pixmap(16, 16).toImage().pixelColor(8, 14), QColor(Qt::yellow)); // bar kept

    // Without a selection the conversion applies to what is typed next.
    c.clearSelection();
    // The caret is at 7, the end of the text, so the typed "z" is the character that at(8) reads.
    editor->setTextCursor(c);
    module->ApplyFontColor(editor, qv::rgbColor(0, 0, 255), nullptr);
    QTest::keyClicks(editor, "z");
    EXPECT_EQ(qv::rt::textColor(at(8)), qv::rgbColor(0, 0, 255));
}

TEST_F(EditorFixture, EditorDefaultsGiveAReadOnlyNoteMarginsOfFiveAndLeaveItUnmodified) {
    QTest::keyClicks(editor, "text");
    module->ApplyEditorDefaults(editor, true);
    // Typing has marked the document as modified, and setting margins is a change as well. The
    // flag must still be off afterwards, or a note would count as changed just for being opened.
    EXPECT_FALSE(editor->document()->isModified());
    const QTextFrameFormat root = editor->document()->rootFrame()->frameFormat();
    EXPECT_EQ(root.leftMargin(), 5);
    EXPECT_EQ(root.topMargin(), 5);
    EXPECT_TRUE(TRichTextActionsDM::HasContent(editor));
    editor->clear();
    EXPECT_FALSE(TRichTextActionsDM::HasContent(editor));
}

TEST_F(EditorFixture, ParagraphCommandsChangeEveryParagraphOfTheSelection) {
    QTest::keyClicks(editor, "one");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "two");
    // The selection stays in place over the whole table of commands, so each row acts on both
    // paragraphs.
    editor->selectAll();
    struct Case {
        const char* action;
        std::function<bool(const QTextBlock&)> holds;
    };
    const QList<Case> cases = {
        {"rvActionLineSpacing150",
         [](const QTextBlock& b) {
             // The type matters as much as the number: 150 means one and a half lines only when
             // the height is proportional.
             return b.blockFormat().lineHeight() == 150 &&
                    b.blockFormat().lineHeightType() == QTextBlockFormat::ProportionalHeight;
         }},
        {"rvActionLineSpacing200", [](const QTextBlock& b) { return b.blockFormat().lineHeight() == 200; }},
        {"rvActionAlignCenter1", [](const QTextBlock& b) { return b.blockFormat().alignment() == Qt::AlignHCenter; }},
        {"rvActionParaNumbering1",
         [](const QTextBlock& b) {
             // textList() is null for a paragraph outside a list, so it is tested before its
             // format is read.
             return b.textList() && b.textList()->format().style() == QTextListFormat::ListDecimal;
         }},
        {"rvActionParaNumbering1", [](const QTextBlock& b) { return !b.textList(); }}, // again: off
    };
    for (const Case& c : cases) {
        trigger(c.action);
        for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
            EXPECT_TRUE(c.holds(b)) << c.action << " block " << b.blockNumber();
    }
}
