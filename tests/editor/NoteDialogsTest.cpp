// The note dialogs opened from their commands, driven through their controls as a user would.
#include "Controls.h"
#include "EditorFixture.h"

#include "app/Localization.h"
#include "dialogs/DialogRecorder.h"
#include "editor/BackgroundFrm.h"
#include "editor/HorizontalLineFrm.h"
#include "editor/HyperlinkFrm.h"
#include "editor/InsertTableFrm.h"
#include "editor/NoteBars.h"
#include "editor/NoteColorBox.h"
#include "editor/NoteDialog.h"
#include "editor/ParagraphFrm.h"
#include "editor/PasteSpecialFrm.h"
#include "editor/BlankSpinEdit.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTextFrame>
#include <QTextTable>

namespace {

using qv::test::control;

// Each dialog test goes through run(), which opens one dialog by its command and lets the test act
// on it while it is open. select() and undoSteps() set up the caret beforehand and measure the
// note afterwards. The recorder lives on after run() returns, so a test can still ask it which
// messages and file dialogs came up.
class NoteDialogs : public EditorFixture {
protected:
    // Fires the command; the dialog is shown and handed to the user's steps, and the recorder answers
    // with whatever the dialog ended with.
    template <class Dialog> void run(const char* command, const std::function<void(Dialog*)>& steps) {
        // Assigning the new recorder straight away would construct it while the old one still
        // exists. The explicit reset destroys the old one first.
        recorder.reset();
        recorder = std::make_unique<qv::test::DialogRecorder>();
        // This answer is used while trigger() below is still running, so the references it
        // captures, steps among them, are still alive at that moment.
        recorder->answerNext([&](const qv::DialogRequest& r) {
            auto* d = qobject_cast<Dialog*>(r.dialog);
            EXPECT_NE(d, nullptr);
            // ASSERT_NE cannot be used here, because it returns nothing and this lambda must
            // return an answer. The expectation records the failure, and the early return keeps
            // the null pointer from being used.
            if (!d)
                return qv::DialogAnswer::cancel();
            d->show();
            // Showing a widget leaves events queued. They are handled before the steps run, since
            // the steps ask about focus and visibility and click at positions inside controls.
            QApplication::processEvents();
            steps(d);
            return qv::DialogAnswer::fromDialog(d);
        });
        editor->setFocus();
        trigger(command);
        // File dialogs and message boxes opened from within the dialog are recorded under kinds of
        // their own, so the count stays 1 for them. A failure here leaves run() alone; the calling
        // test carries on with its next line.
        ASSERT_EQ(recorder->count(qv::DialogKind::Dialog), 1);
        QApplication::processEvents();
    }
    // The anchor goes to from and the caret to to. Equal values make a bare caret with no
    // selection: select(1, 1) in "ab" stands between the two letters.
    void select(int from, int to) {
        QTextCursor c = editor->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
    }
    // Tests take this number before a dialog and compare it afterwards. The same number means that
    // nothing was recorded, one more means a single undoable change.
    int undoSteps() const { return editor->document()->availableUndoSteps(); }
    // Members are destroyed after TearDown has run, so without this reset the recorder would still
    // exist while the base fixture is being taken down.
    void TearDown() override {
        recorder.reset();
        EditorFixture::TearDown();
    }
    // The last run's recorder: what else the dialog asked (message boxes, file dialogs).
    std::unique_ptr<qv::test::DialogRecorder> recorder;
};

// A null text leaves the spin box untouched, so the first case checks the defaults of 3 by 3. The
// second types 100 into both boxes and then tries to step beyond it.
TEST_F(NoteDialogs, InsertTableDefaultsAndLargestSizeInOneUndoStep) {
    struct Case {
        const char* columns;
        const char* rows;
        int wantColumns, wantRows;
    };
    for (const Case& c : {Case{nullptr, nullptr, 3, 3}, Case{"100", "100", 100, 100}}) {
        SCOPED_TRACE(c.wantColumns);
        // Clearing empties the undo history along with the text. The table is then the first child
        // frame and its insertion the one step that undo() below takes back.
        editor->clear();
        run<TInsertTableFrm>("rvActionInsertTable1", [&](TInsertTableFrm* d) {
            for (auto [spin, typed] : {std::pair(control<QSpinBox>(d, "columnsSpin"), c.columns),
                                       std::pair(control<QSpinBox>(d, "rowsSpin"), c.rows)})
                if (typed) {
                    // With the old number selected, the typed digits replace it instead of being
                    // added to it.
                    spin->selectAll();
                    QTest::keyClicks(spin, typed);
                    QTest::keyClick(spin, Qt::Key_Up); // no further than 100
                }
            QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
        // value(0) yields null when the note has no child frame, and the cast passes null on, so a
        // missing table is reported by the assertion below instead of crashing the test.
        QTextTable* t = qobject_cast<QTextTable*>(editor->document()->rootFrame()->childFrames().value(0));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->columns(), c.wantColumns);
        EXPECT_EQ(t->rows(), c.wantRows);
        editor->document()->undo();
        EXPECT_TRUE(editor->document()->rootFrame()->childFrames().isEmpty()) << "one undo step takes it away";
    }
}

// The note's bars on a window too narrow for them: the Table button goes into the bar's overflow, a
// closed bar shows no button at all, and Paste Special is on no bar; their keys still work in the note.
TEST_F(NoteDialogs, NoteKeysWorkWhenTheirButtonsAreOutOfSight) {
    // A QMainWindow is a top-level window even when it has a parent. The plain widget flag turns
    // it into a child that can sit in the form's layout.
    auto* dock = new QMainWindow(form.get());
    dock->setWindowFlags(Qt::Widget);
    // The editor leaves the form's layout before the dock takes it as central widget, so that two
    // layouts do not both claim it.
    form->layout()->removeWidget(editor);
    dock->setCentralWidget(editor);
    form->layout()->addWidget(dock);
    TNoteBarsHost host;
    host.Form = form.get();
    host.Dock = dock;
    host.FocusAway = form.get();
    host.ActiveEditor = [this] { return editor; };
    host.Editors = {editor};
    TNoteBars bars(form.get(), host);
    auto* formatBar = qv::test::control<QToolBar>(dock, "dxBarManagerRTFFormatBar");
    auto* tableButton = qv::test::control<QToolButton>(dock, "dxBarButtonTable");
    ASSERT_TRUE(formatBar && tableButton);
    formatBar->hide();
    form->resize(160, 300);
    QApplication::processEvents();
    // This is the premise of the test. If the button were still in view, the key presses below
    // would prove nothing about hidden buttons.
    ASSERT_FALSE(tableButton->isVisible());
    // Paste Special is disabled when the clipboard is empty, so some text is put there first, and
    // UpdateActions() below brings the action's state in line with it.
    QGuiApplication::clipboard()->setText("pasted");
    editor->setFocus();
    module->UpdateActions();

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* dialog;
    };
    const Case cases[] = {{Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, "TInsertTableFrm"},
                          {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, "TPasteSpecialFrm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        recorder.reset(); // recorders nest: the old one goes first
        recorder = std::make_unique<qv::test::DialogRecorder>();
        // No answer is queued for these dialogs. It is enough that the key led to exactly one
        // request and that the request names the right form.
        QTest::keyClick(editor, c.key, c.modifiers);
        ASSERT_EQ(recorder->count(qv::DialogKind::Dialog), 1);
        EXPECT_EQ(recorder->entries().back().request.name, c.dialog);
    }

    // The format bar is still hidden here, so the bold weight can only come from the key. The
    // selection gives the command text to work on.
    editor->setPlainText("bold");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor->textCursor().charFormat().fontWeight(), QFont::Bold);
}

// Every control of a note dialog is heard by what it is, in the language on view, never by its
// object name; only the pictures and rules between the controls go unheard.
TEST_F(NoteDialogs, EveryControlIsHeardByANameFromTheLanguageFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Test.qvlg"));
    {
        // The enclosing braces end the file object's life, which closes the file and flushes it to
        // disk before LoadLanguageFile() reads it further down.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Buttons]\nPreview=Vorschau\n[Hyperlinks]\nLink=Verweis\n"
                "[Text Editor Toolbars]\nParagraph=Absatz\n[Paragraph]\nBorders=Rahmen\n");
    }
    struct Heard {
        const char* object;
        const char* english;
        const char* german;
    };
    // These controls must be heard by an exact word in both languages. The other named controls
    // are held to the looser rule in the loop below: a name that is not empty and differs from the
    // object name.
    const Heard expected[] = {
        {"pages", "Paragraph", "Absatz"},          {"bordersPage", "Borders", "Rahmen"},
        {"indentsPreview", "Preview", "Vorschau"}, {"bordersPreview", "Preview", "Vorschau"},
        {"preview", "Preview", "Vorschau"},        {"dxBarPopupMenuHyperlink", "Link", "Verweis"},
    };
    const QStringList unheard = {"iconLabel", "buttonLine", "pictureLine"};
    // The destructor runs on any way out of the test, including an ASSERT that returns early, so a
    // loaded language does not leak into the tests that follow.
    struct Closer {
        ~Closer() { CloseLanguageFile(); }
    } closer;
    // English has to come first: it is checked while no file is loaded, and nothing closes the
    // German file between the rounds.
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        if (german)
            LoadLanguageFile(path);
        // Names from all six dialogs are gathered in one table keyed by object name. Where two
        // dialogs share an object name, the later one overwrites the earlier.
        QHash<QString, QString> heard;
        for (const NoteDialogKind kind :
             {NoteDialogKind::Hyperlink, NoteDialogKind::HorizontalLine, NoteDialogKind::Paragraph,
              NoteDialogKind::InsertTable, NoteDialogKind::Background, NoteDialogKind::PasteSpecial}) {
            std::unique_ptr<QDialog> d(CreateNoteDialog(kind, editor));
            ASSERT_TRUE(d);
            // The unique_ptr owns the dialog. With delete-on-close switched off, the dialog cannot
            // delete itself as well.
            d->setAttribute(Qt::WA_DeleteOnClose, false);
            for (const QWidget* w : d->findChildren<QWidget*>()) {
                const QString object = w->objectName();
                // Qt gives its own inner widgets names starting with "qt_", such as the line edit
                // inside a spin box. These and nameless widgets are not controls the dialog itself
                // has named.
                if (object.isEmpty() || object.startsWith(QLatin1String("qt_")))
                    continue;
                SCOPED_TRACE(qPrintable(NoteDialogName(kind) + QLatin1Char(' ') + object));
                if (unheard.contains(object)) {
                    EXPECT_EQ(w->accessibleName(), QString());
                    continue;
                }
                EXPECT_FALSE(w->accessibleName().isEmpty());
                EXPECT_NE(w->accessibleName(), object);
                heard.insert(object, w->accessibleName());
            }
        }
        // A control that was not found gives an empty string here, which matches none of the
        // expected words, so a renamed or removed control fails too.
        for (const Heard& h : expected)
            EXPECT_EQ(heard.value(QLatin1String(h.object)), QLatin1String(german ? h.german : h.english)) << h.object;
    }
}

// The dialogs are left by the Cancel button and by Escape. The undo count is compared as well as
// the text, because a change of formatting alone would not show in the text.
TEST_F(NoteDialogs, CancelAndEscapeChangeNothing) {
    editor->setPlainText("keep");
    const int steps = undoSteps();
    run<TInsertTableFrm>("rvActionInsertTable1", [](TInsertTableFrm* d) {
        QTest::mouseClick(control<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
    run<THorizontalLineFrm>("rvActionHorizontalLine1",
                            [](THorizontalLineFrm* d) { QTest::keyClick(d, Qt::Key_Escape); });
    run<THyperlinkFrm>("rvActionInsertHyperlink1", [](THyperlinkFrm* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(text(), "keep");
    EXPECT_EQ(undoSteps(), steps);
}

TEST_F(NoteDialogs, HorizontalLineTakesWidthAndColourFromTheDropDown) {
    // Returns the format of the first block that is a horizontal line. If there is none it returns
    // an empty format, which the isHorizontalLine() check after the first run turns into a
    // failure.
    auto line = [&] {
        for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
            if (qv::rt::isHorizontalLine(b.blockFormat()))
                return b.blockFormat();
        return QTextBlockFormat();
    };
    run<THorizontalLineFrm>("rvActionHorizontalLine1", [](THorizontalLineFrm* d) {
        QTest::keyClick(control<QPushButton>(d, "okButton"), Qt::Key_Space);
    });
    ASSERT_TRUE(qv::rt::isHorizontalLine(line()));
    EXPECT_EQ(line().doubleProperty(qv::rt::HRuleWidth), 1);
    EXPECT_EQ(TColor(line().intProperty(qv::rt::HRuleColor)), qv::rt::clWindowText);

    editor->clear();
    // The grid has eight colours to a row, so column 0 of row 1 is index 1 * 8 + 0 = 8. The click
    // on CellRect(0, 1) below aims at the same cell, with the column given first.
    const TColor red = DropDownColors[8 + 0]; // second row, first column
    run<THorizontalLineFrm>("rvActionHorizontalLine1", [&](THorizontalLineFrm* d) {
        // The entry at index 4 stands for a width of 5, as the check after the dialog shows.
        control<QComboBox>(d, "widthCombo")->setCurrentIndex(4);
        TNoteColorBox* box = control<TNoteColorBox>(d, "colorBox");
        // popup() returns at once, where exec() would block until the menu closes, so the test can
        // go on to click inside the open menu.
        box->menu()->popup(box->mapToGlobal(QPoint(0, box->height())));
        QApplication::processEvents();
        TDrawGrid* grid = palette->ColorsDrawGrid;
        ASSERT_TRUE(grid->isVisible());
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(0, 1).center());
        // Picking a cell closes the menu by itself and hands the colour to the box before OK is
        // pressed.
        EXPECT_FALSE(box->menu()->isVisible());
        EXPECT_EQ(box->color(), red);
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(line().doubleProperty(qv::rt::HRuleWidth), 5);
    EXPECT_EQ(TColor(line().intProperty(qv::rt::HRuleColor)), red);

    // "Automatic" after a colour: the window-text colour again, and it shows pressed next time.
    run<THorizontalLineFrm>("rvActionHorizontalLine1", [&](THorizontalLineFrm* d) {
        // Red is set first so that going back to the automatic colour is a real change. The dialog
        // is then cancelled, since this run looks at the box and not at the note.
        TNoteColorBox* box = control<TNoteColorBox>(d, "colorBox");
        box->setColor(red);
        box->specialAction()->trigger();
        EXPECT_EQ(box->color(), qv::rt::clWindowText);
        box->menu()->popup(box->mapToGlobal(QPoint(0, box->height())));
        QApplication::processEvents();
        EXPECT_TRUE(box->specialAction()->isChecked());
        box->menu()->hide();
        QTest::mouseClick(control<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
}

TEST_F(NoteDialogs, PasteSpecialListsTheClipboardsFormatsInAFixedOrder) {
    struct Case {
        const char* what;
        // The clipboard takes ownership of the data it is given, so a case holds a function that
        // builds a fresh object and not the object itself.
        std::function<QMimeData*()> data;
        QStringList listed;
    };
    const QList<Case> cases = {
        {"plain text",
         [] {
             auto* m = new QMimeData;
             m->setText("plain");
             return m;
         },
         {"Text", "Unicode Text"}},
        {"html before note stream and rtf",
         [] {
             // The formats are added in a different order from the one expected: HTML goes in
             // first and is listed last. The list therefore does not follow the order of the
             // clipboard's data.
             auto* m = new QMimeData;
             m->setHtml("<b>x</b>");
             m->setData("text/rtf", "{\\rtf1 x}");
             QTextDocument note;
             note.setPlainText("n");
             m->setData(qv::NoteMimeType, qv::rt::writeNoteStream(&note));
             m->setText("x");
             return m;
         },
         {"RichView Format", "Rich text Format", "Text", "Unicode Text", "HTML Format"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGuiApplication::clipboard()->setMimeData(c.data());
        QStringList listed;
        QString selected;
        // Setting the text also puts the caret at the start, so what is pasted lands before "ab".
        // Pasting the note stream, whose text is "n", makes "nab".
        editor->setPlainText("ab");
        run<TPasteSpecialFrm>("rvActionPasteSpecial1", [&](TPasteSpecialFrm* d) {
            for (int i = 0; i < control<QListWidget>(d, "formatList")->count(); ++i)
                listed << control<QListWidget>(d, "formatList")->item(i)->text();
            if (control<QListWidget>(d, "formatList")->currentItem())
                selected = control<QListWidget>(d, "formatList")->currentItem()->text();
            QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
        EXPECT_EQ(listed, c.listed);
        // The first format listed is selected from the start, so pressing OK straight away pastes
        // that one.
        EXPECT_EQ(selected, c.listed.value(0));
    }
    // This looks at the note left by the last case, so the case with the note stream has to stay
    // at the end of the list.
    EXPECT_EQ(text(), "nab") << "the note stream comes first and is pasted";

    // With an empty clipboard the command is not offered; the dialog itself lists nothing and pastes nothing.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    module->UpdateActions();
    EXPECT_FALSE(module->Action("rvActionPasteSpecial1")->isEnabled());
    // The dialog may delete itself once OK closes it. QPointer then turns null, and the delete at
    // the end of the test does no harm; if the dialog is still there, that delete frees it.
    QPointer<TPasteSpecialFrm> d = new TPasteSpecialFrm(editor);
    d->show();
    EXPECT_EQ(control<QListWidget>(d, "formatList")->count(), 0);
    QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    EXPECT_EQ(text(), "nab");
    delete d;
}

// With HTML and plain text on the clipboard the list reads Text, Unicode Text, HTML Format. Item 2
// is thus the HTML, and the second run accepts the preselected Text.
TEST_F(NoteDialogs, PasteSpecialPastesOnlyTheChosenFormat) {
    auto* m = new QMimeData;
    m->setHtml("<b>bold</b>");
    m->setText("plain");
    QGuiApplication::clipboard()->setMimeData(m);
    // The brackets show where the paste lands. The caret is put between them, so the result must
    // read "[bold]" or "[plain]".
    editor->setPlainText("[]");
    select(1, 1);
    const int steps = undoSteps();
    run<TPasteSpecialFrm>("rvActionPasteSpecial1", [&](TPasteSpecialFrm* d) {
        ASSERT_EQ(control<QListWidget>(d, "formatList")->count(), 3);
        // An item view receives mouse clicks in its viewport, and visualItemRect() is given in the
        // viewport's coordinates, so the click goes there and not to the list widget.
        QTest::mouseClick(control<QListWidget>(d, "formatList")->viewport(), Qt::LeftButton, {},
                          control<QListWidget>(d, "formatList")
                              ->visualItemRect(control<QListWidget>(d, "formatList")->item(2))
                              .center());
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(text(), "[bold]");
    EXPECT_EQ(undoSteps(), steps + 1);
    // Undoing the first paste brings back "[]" with the caret between the brackets, ready for the
    // second run to paste in the same place.
    editor->document()->undo();
    run<TPasteSpecialFrm>("rvActionPasteSpecial1", [&](TPasteSpecialFrm* d) {
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(text(), "[plain]");
}

// ---- Hyperlink ---------------------------------------------------------------------------------------

TEST(HyperlinkLink, BlankAndBareSchemesAreRejected) {
    const QList<QPair<QString, bool>> cases = {
        {"", false},
        {"   ", false},
        {"\t\n", false},
        {"http://", false},
        {"mailto:", false},
        {" http://", true},
        {"http://x.example", true},
        {"mailto:a@b.example", true},
        {"/home/u/file", true},
        {"HTTP://", true}, // compared as typed
    };
    for (const auto& [link, valid] : cases)
        EXPECT_EQ(THyperlinkFrm::IsValidLink(link), valid) << link.toStdString();
}

TEST_F(NoteDialogs, HyperlinkWithoutSelectionMirrorsTheLinkIntoTheText) {
    editor->setPlainText("ab");
    select(1, 1);
    run<THyperlinkFrm>("rvActionInsertHyperlink1", [&](THyperlinkFrm* d) {
        EXPECT_EQ(control<QLineEdit>(d, "textEdit")->text(), "http://");
        EXPECT_EQ(control<QLineEdit>(d, "linkEdit")->text(), "http://");
        EXPECT_FALSE(d->dxBarButtonRemoveLink->isEnabled());
        EXPECT_TRUE(control<QLineEdit>(d, "linkEdit")->hasFocus());
        EXPECT_EQ(control<QLineEdit>(d, "linkEdit")->cursorPosition(), 7);
        QTest::keyClicks(control<QLineEdit>(d, "linkEdit"), "x.example");
        EXPECT_EQ(control<QLineEdit>(d, "textEdit")->text(), "http://x.example");
        // Return in the link field confirms the dialog, just as a click on OK does.
        QTest::keyClick(control<QLineEdit>(d, "linkEdit"), Qt::Key_Return);
    });
    EXPECT_EQ(text(), "ahttp://x.exampleb");
    QTextCursor c(editor->document());
    // A cursor reports the format of the character before it. The 16 characters of the link follow
    // the "a" and take up positions 1 to 17, so position 3 lies inside it.
    c.setPosition(3);
    EXPECT_EQ(qv::rt::tag(c.charFormat()), "http://x.example");
    EXPECT_TRUE(c.charFormat().fontUnderline());
    EXPECT_EQ(qv::rt::textColor(c.charFormat()), TColor(0x00C45E2B));
    // Typing after the link is plain text again.
    EXPECT_TRUE(qv::rt::tag(editor->currentCharFormat()).isEmpty());
}

TEST_F(NoteDialogs, HyperlinkOnASelectionKeepsItsTextAndRejectsABareScheme) {
    editor->setPlainText("see word here");
    // Positions 4 to 8 cover exactly "word" in "see word here".
    select(4, 8);
    run<THyperlinkFrm>("rvActionInsertHyperlink1", [&](THyperlinkFrm* d) {
        EXPECT_EQ(control<QLineEdit>(d, "textEdit")->text(), "word");
        control<QLineEdit>(d, "linkEdit")->selectAll();
        QTest::keyClicks(control<QLineEdit>(d, "linkEdit"), "mailto:");
        EXPECT_EQ(control<QLineEdit>(d, "textEdit")->text(), "word") << "a text of its own does not follow the link";
        // The first OK is refused: a message is recorded and the dialog stays open, so the same
        // run can correct the link and press OK again.
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << "a bare scheme keeps the dialog open";
        QTest::keyClicks(control<QLineEdit>(d, "linkEdit"), "me@x.example");
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(recorder->lastMessageText(), "The 'Link' value is not valid.");
    EXPECT_EQ(text(), "see word here");
    QTextCursor c(editor->document());
    // Position 6 lies within "word" and position 10 within "here". Together they show that the
    // link covers the selection and does not spill over into the text after it.
    c.setPosition(6);
    EXPECT_EQ(qv::rt::tag(c.charFormat()), "mailto:me@x.example");
    c.setPosition(10);
    EXPECT_TRUE(qv::rt::tag(c.charFormat()).isEmpty());
}

TEST_F(NoteDialogs, HyperlinkAtALinkReplacesItAndRemoveTwiceReusesOneFormat) {
    editor->setPlainText("x ");
    QTextCursor c = editor->textCursor();
    c.movePosition(QTextCursor::End);
    qv::rt::insertLink(c, "one", "http://one.example");
    c.insertText(" ");
    qv::rt::insertLink(c, "two", "http://two.example");
    editor->setTextCursor(c);
    // The note reads "x one two", so position 3 is inside "one" with nothing selected. Opening the
    // dialog there selects the whole link, and OK then replaces it instead of inserting a second
    // one.
    select(3, 3);
    run<THyperlinkFrm>("rvActionInsertHyperlink1", [&](THyperlinkFrm* d) {
        EXPECT_EQ(control<QLineEdit>(d, "textEdit")->text(), "one");
        EXPECT_EQ(control<QLineEdit>(d, "linkEdit")->text(), "http://one.example");
        EXPECT_TRUE(d->dxBarButtonRemoveLink->isEnabled());
        EXPECT_EQ(editor->textCursor().selectedText(), "one");
        // "uno" is as long as "one", so the second link stays at positions 6 to 9 and the
        // positions 3 and 7 used below fall inside the two links.
        control<QLineEdit>(d, "textEdit")->setText("uno");
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(text(), "x uno two");
    int formats = 0;
    for (int at : {3, 7}) {
        select(at, at);
        // Removing a link takes effect at once: the steps do not press OK, yet the link's tag,
        // anchor and underline are gone afterwards.
        run<THyperlinkFrm>("rvActionInsertHyperlink1", [&](THyperlinkFrm* d) { d->dxBarButtonRemoveLink->trigger(); });
        QTextCursor r(editor->document());
        r.setPosition(at);
        EXPECT_TRUE(qv::rt::tag(r.charFormat()).isEmpty());
        EXPECT_FALSE(r.charFormat().isAnchor());
        EXPECT_FALSE(r.charFormat().fontUnderline());
        // The first removal may add a format to the document, so the count is taken after it. The
        // second removal must leave that count as it is.
        if (at == 3)
            formats = editor->document()->allFormats().size();
    }
    EXPECT_EQ(text(), "x uno two");
    EXPECT_EQ(editor->document()->allFormats().size(), formats) << "the second removal reuses the first's format";
}

TEST_F(NoteDialogs, HyperlinkFileAndFolderKindsStoreThePathChosen) {
    QTemporaryDir dir;
    const QString file = dir.filePath("plan.txt");
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        // A pointer to the member picks the menu action, which lets one body serve both kinds of
        // link.
        QAction* THyperlinkFrm::*item;
        qv::DialogKind asked;
        QString chosen;
    };
    const Case cases[] = {{"file", &THyperlinkFrm::dxBarButtonFileLink, qv::DialogKind::OpenFile, file},
                          {"folder", &THyperlinkFrm::dxBarButtonFolderLink, qv::DialogKind::Directory, dir.path()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->setPlainText("ab");
        select(1, 1);
        run<THyperlinkFrm>("rvActionInsertHyperlink1", [&](THyperlinkFrm* d) {
            // The answer that opened the dialog is already in use at this point, so the one queued
            // here goes to the file or folder dialog that the action opens next.
            recorder->answerNext(qv::DialogAnswer::file(c.chosen));
            (d->*c.item)->trigger();
            EXPECT_EQ(control<QLineEdit>(d, "linkEdit")->text(), c.chosen);
            QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
        ASSERT_NE(recorder->last(c.asked), nullptr);
        // Only stored: nothing is opened or run until the link is followed.
        EXPECT_EQ(text(), "a" + c.chosen + "b");
        QTextCursor at(editor->document());
        // The path starts right after the "a", at position 1, so position 2 is inside the link
        // whatever the length of the temporary path.
        at.setPosition(2);
        EXPECT_EQ(qv::rt::tag(at.charFormat()), c.chosen);
    }
}

} // namespace

// ---- Paragraph -----------------------------------------------------------------------------------------

namespace {

// Adds helpers for notes whose paragraphs differ in format: paragraphs() builds and selects them,
// block() reads a paragraph's format back, and type() enters a number the way a user would.
class ParagraphDialog : public NoteDialogs {
protected:
    // Three paragraphs, each with the block format the test gives it.
    void paragraphs(const QList<QTextBlockFormat>& formats) {
        // There is one paragraph for each format in the list. The cleared note already has an
        // empty first block, so a new block is inserted from the second format on.
        editor->clear();
        QTextCursor c(editor->document());
        for (int i = 0; i < formats.size(); ++i) {
            if (i > 0)
                c.insertBlock();
            // A new block starts with a copy of the format before it. Setting the format replaces
            // it entirely, so nothing carries over from the paragraph above.
            c.setBlockFormat(formats[i]);
            c.insertText(QStringLiteral("para %1").arg(i));
        }
        // Building the note is no longer undoable after this, so the first undo() in a test takes
        // back the dialog's change.
        editor->document()->clearUndoRedoStacks();
        // The character count includes the closing paragraph mark, so the last caret position is
        // one less. A single "para 0" counts 7 and ends at position 6.
        select(0, editor->document()->characterCount() - 1);
    }
    QTextBlockFormat block(int i) const { return editor->document()->findBlockByNumber(i).blockFormat(); }
    static void type(QAbstractSpinBox* spin, const char* text) {
        spin->setFocus();
        // A spin box's line edit is not publicly accessible, so it is looked up as a child.
        // Selecting its text makes the typed number replace the old one, and a blank box simply
        // receives it.
        spin->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(spin, text);
    }
};

} // namespace

// The two paragraphs differ in left indent and alignment but share a space before of 0. Just the
// space before is edited, so the fields left blank must not overwrite what the paragraphs had.
TEST_F(ParagraphDialog, MixedValuesShowBlankAndStayEachParagraphsOwn) {
    QTextBlockFormat a, b;
    a.setLeftMargin(10);
    a.setAlignment(Qt::AlignHCenter);
    b.setLeftMargin(30);
    b.setAlignment(Qt::AlignRight);
    paragraphs({a, b});
    run<TParagraphFrm>("rvActionParagraph1", [&](TParagraphFrm* d) {
        EXPECT_TRUE(control<TBlankSpinEdit>(d, "leftIndentSpin")->text().isEmpty()) << "mixed left indents";
        for (QAbstractButton* btn : {static_cast<QAbstractButton*>(control<QToolButton>(d, "alignLeftButton")),
                                     static_cast<QAbstractButton*>(control<QToolButton>(d, "alignCenterButton")),
                                     static_cast<QAbstractButton*>(control<QToolButton>(d, "alignRightButton")),
                                     static_cast<QAbstractButton*>(control<QToolButton>(d, "justifyButton"))})
            EXPECT_FALSE(btn->isChecked()) << "a mixed alignment presses no button";
        type(control<TBlankSpinEdit>(d, "spaceBeforeSpin"), "5");
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(block(0).leftMargin(), 10);
    EXPECT_EQ(block(1).leftMargin(), 30);
    // The alignment may also carry vertical flags, so the horizontal part is masked out before it
    // is compared.
    EXPECT_EQ(block(0).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(block(1).alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(block(0).topMargin(), 5);
    EXPECT_EQ(block(1).topMargin(), 5);
    editor->document()->undo();
    EXPECT_EQ(block(0).topMargin(), 0) << "one undo step takes back the whole change";
    EXPECT_EQ(block(1).topMargin(), 0);
    editor->document()->redo();

    // Pressing Center centres all of them.
    select(0, editor->document()->characterCount() - 1);
    run<TParagraphFrm>("rvActionParagraph1", [&](TParagraphFrm* d) {
        QTest::mouseClick(control<QToolButton>(d, "alignCenterButton"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    // Paragraph 1 was aligned right until now, which makes it the one that shows the change.
    // Paragraph 0 was centred from the beginning.
    EXPECT_EQ(block(1).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// A hanging indent is stored as a negative first-line indent. The dialog splits it into an amount
// and a direction, so -20 shows as 20 with Hanging pressed, and OK must join the two into -20
// again.
TEST_F(ParagraphDialog, HangingIndentAndLineSpacingRoundTrip) {
    QTextBlockFormat hanging;
    hanging.setTextIndent(-20);
    struct Case {
        const char* typed; // line spacing typed; nullptr = untouched
        int percent;
    };
    // The spacing is typed as a factor and stored as a percentage: 1.25 becomes 125. The untouched
    // case shows "1.00" and must not turn into a proportional height.
    for (const Case& c : {Case{nullptr, 100}, Case{"1.25", 125}, Case{"1.5", 150}}) {
        SCOPED_TRACE(c.percent);
        paragraphs({hanging});
        run<TParagraphFrm>("rvActionParagraph1", [&](TParagraphFrm* d) {
            EXPECT_EQ(control<TBlankSpinEdit>(d, "firstLineSpin")->value(), 20);
            EXPECT_TRUE(control<QToolButton>(d, "hangingButton")->isChecked());
            EXPECT_FALSE(control<QToolButton>(d, "indentedButton")->isChecked());
            EXPECT_EQ(control<TBlankFloatEdit>(d, "lineSpacingSpin")->text(), "1.00");
            if (c.typed)
                type(control<TBlankFloatEdit>(d, "lineSpacingSpin"), c.typed);
            QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
        EXPECT_EQ(block(0).textIndent(), -20);
        if (c.percent == 100) {
            EXPECT_NE(block(0).lineHeightType(), QTextBlockFormat::ProportionalHeight);
        } else {
            EXPECT_EQ(block(0).lineHeightType(), QTextBlockFormat::ProportionalHeight);
            EXPECT_EQ(block(0).lineHeight(), c.percent);
        }
    }
}

TEST_F(ParagraphDialog, FirstLineButtonsFollowTheValue) {
    paragraphs({QTextBlockFormat()});
    run<TParagraphFrm>("rvActionParagraph1", [&](TParagraphFrm* d) {
        type(control<TBlankSpinEdit>(d, "firstLineSpin"), "12");
        EXPECT_TRUE(control<QToolButton>(d, "indentedButton")->isChecked()) << "a value with both up presses Indented";
        QTest::mouseClick(control<QToolButton>(d, "hangingButton"), Qt::LeftButton);
        EXPECT_FALSE(control<QToolButton>(d, "indentedButton")->isChecked());
        // Clicking Hanging while it is pressed releases it. Both buttons are then up, and the
        // amount drops from 12 to 0.
        QTest::mouseClick(control<QToolButton>(d, "hangingButton"), Qt::LeftButton);
        EXPECT_EQ(control<TBlankSpinEdit>(d, "firstLineSpin")->value(), 0)
            << "releasing the pressed button means no indent";
        // With both buttons up, typing 8 presses Indented again. The click on Hanging then
        // reverses the direction, and the stored indent is -8.
        type(control<TBlankSpinEdit>(d, "firstLineSpin"), "8");
        QTest::mouseClick(control<QToolButton>(d, "hangingButton"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(block(0).textIndent(), -8);
}

TEST_F(ParagraphDialog, BorderNoneKeepsTheBordersPartsAndAMixedTypeStillTakesThem) {
    QTextBlockFormat framed;
    const TColor red = qv::rgbColor(200, 0, 0);
    // The margins are given as left, top, right, bottom, so the top distance is 5. The border is
    // drawn on the left and top sides, which is why the box for the bottom is expected to be
    // clear.
    qv::rt::setParagraphBorder(
        framed, {qv::rt::ParagraphBorderStyle::Double, 3, red, qv::rt::Left | qv::rt::Top, QMarginsF(4, 5, 6, 7)});
    paragraphs({framed});
    run<TParagraphFrm>("rvActionParagraph1", [&](TParagraphFrm* d) {
        EXPECT_EQ(control<QComboBox>(d, "borderTypeCombo")->currentIndex(), 2);
        EXPECT_EQ(control<TBlankSpinEdit>(d, "borderWidthSpin")->value(), 3);
        EXPECT_TRUE(control<QCheckBox>(d, "topBorderBox")->isChecked());     // top
        EXPECT_FALSE(control<QCheckBox>(d, "bottomBorderBox")->isChecked()); // bottom
        EXPECT_EQ(control<TBlankSpinEdit>(d, "paddingTopSpin")->value(), 5); // top distance
        EXPECT_EQ(control<TNoteColorBox>(d, "borderColorBox")->color(), red);
        // Entry 0 is no border. It disables the width field, but the dialog still writes the
        // values the fields hold, so width, colour, sides and distances survive and just the style
        // changes.
        control<QComboBox>(d, "borderTypeCombo")->setCurrentIndex(0);
        EXPECT_FALSE(control<TBlankSpinEdit>(d, "borderWidthSpin")->isEnabled());
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    qv::rt::ParagraphBorder kept = qv::rt::paragraphBorder(block(0));
    EXPECT_EQ(kept.style, qv::rt::ParagraphBorderStyle::None);
    EXPECT_EQ(kept.width, 3);
    EXPECT_EQ(kept.color, red);
    EXPECT_EQ(kept.sides, qv::rt::Left | qv::rt::Top);
    EXPECT_EQ(kept.padding, QMarginsF(4, 5, 6, 7));

    // A framed and a plain paragraph: the type shows mixed, and the width typed applies to both.
    paragraphs({framed, QTextBlockFormat()});
    run<TParagraphFrm>("rvActionParagraph1", [&](TParagraphFrm* d) {
        // The styles Double and None differ, so no entry is selected. A mixed type does not count
        // as no border, and the width can therefore still be edited.
        EXPECT_EQ(control<QComboBox>(d, "borderTypeCombo")->currentIndex(), -1);
        EXPECT_TRUE(control<TBlankSpinEdit>(d, "borderWidthSpin")->isEnabled());
        type(control<TBlankSpinEdit>(d, "borderWidthSpin"), "6");
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(qv::rt::paragraphBorder(block(0)).style, qv::rt::ParagraphBorderStyle::Double);
    // The type was left mixed, so the plain paragraph remains without a border although it takes
    // the new width of 6.
    EXPECT_EQ(qv::rt::paragraphBorder(block(1)).style, qv::rt::ParagraphBorderStyle::None);
    EXPECT_EQ(qv::rt::paragraphBorder(block(0)).width, 6);
    EXPECT_EQ(qv::rt::paragraphBorder(block(1)).width, 6);
}

TEST_F(ParagraphDialog, EqualResultsShareOneFormatAndCancelChangesNothing) {
    paragraphs({QTextBlockFormat(), QTextBlockFormat(), QTextBlockFormat()});
    for (int i : {0, 2}) {
        // A bare caret at the start of the paragraph replaces the selection made by paragraphs(),
        // so the dialog changes that paragraph alone.
        const int at = editor->document()->findBlockByNumber(i).position();
        select(at, at);
        run<TParagraphFrm>("rvActionParagraph1", [&](TParagraphFrm* d) {
            type(control<TBlankSpinEdit>(d, "rightIndentSpin"), "15");
            QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
    }
    const QTextDocument* doc = editor->document();
    // The two paragraphs were changed in separate runs, yet both point at the same entry in the
    // document's format table. The untouched one between them points at another.
    EXPECT_EQ(doc->findBlockByNumber(0).blockFormatIndex(), doc->findBlockByNumber(2).blockFormatIndex());
    EXPECT_NE(doc->findBlockByNumber(0).blockFormatIndex(), doc->findBlockByNumber(1).blockFormatIndex());

    const int steps = undoSteps();
    select(0, 3);
    run<TParagraphFrm>("rvActionParagraph1", [&](TParagraphFrm* d) {
        type(control<TBlankSpinEdit>(d, "rightIndentSpin"), "40");
        QTest::mouseClick(control<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(block(0).rightMargin(), 15);
    EXPECT_EQ(undoSteps(), steps);
}

// ---- Background ----------------------------------------------------------------------------------------

namespace {

// Writes a small one-colour picture and returns its path. The file belongs to the temporary
// directory, so the path is good for as long as the caller keeps that directory.
QString writePicture(const QTemporaryDir& dir) {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString path = dir.filePath(QStringLiteral("back.png"));
    img.save(path);
    return path;
}

} // namespace

TEST_F(NoteDialogs, BackgroundWithoutAPictureThenOpenClearAndPadding) {
    QTemporaryDir dir;
    const QString picture = writePicture(dir);
    editor->setPlainText("note");
    const int steps = undoSteps();
    run<TBackgroundFrm>("rvActionBackground1", [&](TBackgroundFrm* d) {
        // -1 means that no position button is chosen, which is how a note without a background
        // starts out.
        EXPECT_EQ(d->TaggedPosition(), -1);
        EXPECT_FALSE(control<QPushButton>(d, "savePictureButton")->isEnabled());
        EXPECT_FALSE(control<QPushButton>(d, "clearPictureButton")->isEnabled());
        EXPECT_EQ(control<TNoteColorBox>(d, "colorBox")->color(),
                  qv::fromQColor(editor->palette().color(QPalette::Base)));
        // The answer has to be queued before the click, because the click opens the file dialog
        // and uses the answer straight away.
        recorder->answerNext(qv::DialogAnswer::file(picture));
        QTest::mouseClick(control<QPushButton>(d, "openPictureButton"), Qt::LeftButton);
        EXPECT_EQ(d->TaggedPosition(), 0) << "a picture with no position tiles";
        EXPECT_TRUE(control<QPushButton>(d, "clearPictureButton")->isEnabled());
        control<QSpinBox>(d, "paddingTopSpin")->setValue(12);
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    qv::rt::DocumentBackground bg = qv::rt::documentBackground(editor->document());
    EXPECT_EQ(bg.style, qv::rt::BackgroundStyle::Tiled);
    ASSERT_FALSE(bg.pictureId.isEmpty());
    EXPECT_EQ(bg.color, qv::fromQColor(editor->palette().color(QPalette::Base)))
        << "a note without a colour of its own keeps the one it is drawn on";
    const QTextFrameFormat frame = editor->document()->rootFrame()->frameFormat();
    EXPECT_EQ(frame.topMargin(), 12);
    EXPECT_TRUE(editor->document()->isModified());
    editor->document()->undo();
    EXPECT_EQ(qv::rt::documentBackground(editor->document()).style, qv::rt::BackgroundStyle::None)
        << "one undo step takes back the picture and the padding";
    // The margin the note had at first is not known to the test, so it checks that 12 is gone and
    // not that a certain value is back.
    EXPECT_NE(editor->document()->rootFrame()->frameFormat().topMargin(), 12);
    EXPECT_EQ(undoSteps(), steps);
    // The next run needs a note that has the picture and the padding, so the undone change is
    // applied again.
    editor->document()->redo();

    // Another position stays when the next picture comes; Clear then OK leaves no picture.
    run<TBackgroundFrm>("rvActionBackground1", [&](TBackgroundFrm* d) {
        EXPECT_EQ(control<QSpinBox>(d, "paddingTopSpin")->value(), 12);
        EXPECT_TRUE(control<QPushButton>(d, "savePictureButton")->isEnabled());
        QTest::mouseClick(control<QToolButton>(d, "topRightButton"), Qt::LeftButton);
        recorder->answerNext(qv::DialogAnswer::file(picture));
        QTest::mouseClick(control<QPushButton>(d, "openPictureButton"), Qt::LeftButton);
        // Top Right has the number 5. Loading a picture falls back to tiling when no position is
        // chosen, so the choice made here survives the new picture.
        EXPECT_EQ(d->TaggedPosition(), 5);
        // Clearing drops the position together with the picture, so OK stores the style None. The
        // padding is a separate setting and stays at 12.
        QTest::mouseClick(control<QPushButton>(d, "clearPictureButton"), Qt::LeftButton);
        EXPECT_EQ(d->TaggedPosition(), -1);
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    bg = qv::rt::documentBackground(editor->document());
    EXPECT_TRUE(bg.pictureId.isEmpty());
    EXPECT_EQ(bg.style, qv::rt::BackgroundStyle::None);
    EXPECT_EQ(editor->document()->rootFrame()->frameFormat().topMargin(), 12);
}

// A position may be stored without a picture: the note keeps TopRight though no file was loaded.
// The special entry of this colour box gives clNone, unlike the line dialog's, which gives the
// window text colour.
TEST_F(NoteDialogs, BackgroundPositionWithoutPictureIsKeptAndCancelDropsEverything) {
    editor->setPlainText("note");
    run<TBackgroundFrm>("rvActionBackground1", [&](TBackgroundFrm* d) {
        QTest::mouseClick(control<QToolButton>(d, "topRightButton"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(d, "topRightButton"), Qt::LeftButton); // again: nothing changes
        EXPECT_EQ(d->TaggedPosition(), 5);
        control<TNoteColorBox>(d, "colorBox")->specialAction()->trigger(); // "None"
        QTest::mouseClick(control<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    qv::rt::DocumentBackground bg = qv::rt::documentBackground(editor->document());
    EXPECT_EQ(bg.style, qv::rt::BackgroundStyle::TopRight);
    EXPECT_EQ(bg.color, clNone);
    // The dump describes the document's structure as text, so one comparison after Cancel covers
    // both the position and the padding that were changed in the dialog.
    const QString before = qv::rt::dumpStructure(editor->document());
    run<TBackgroundFrm>("rvActionBackground1", [&](TBackgroundFrm* d) {
        QTest::mouseClick(control<QToolButton>(d, "stretchButton"), Qt::LeftButton);
        control<QSpinBox>(d, "paddingRightSpin")->setValue(40);
        QTest::mouseClick(control<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(qv::rt::dumpStructure(editor->document()), before);
}
