// Which note commands may run and what their check marks say, driven as a user types and clicks.
#include "EditorFixture.h"
#include "FakeParts.h"
#include "TestEnvironment.h"

#include "dialogs/DialogRecorder.h"
#include "platform/richtext/RichText.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextTable>

namespace {

// ---- Commands need their handler ---------------------------------------------------------------------

TEST_F(EditorFixture, ACommandWithoutItsHandlerCannotBeEnabled) {
    // A command whose handler is not installed must stay disabled whatever a window asks for. Each
    // row names such a command and knows how to install and remove its handler.
    struct Row {
        const char* command;
        std::function<void(bool)> install; // installs a handler that counts, or removes it
    };
    int runs = 0;
    // Stands in for the report part and counts the calls. The counter is held by reference, so the
    // test can set it to 0 for a row and read it without going through the object.
    struct CountingReport : qv::test::FakeReport {
        explicit CountingReport(int& runs) : runs(runs) {}
        void RunReportCommand(ReportCommand) override { ++runs; }
        int& runs;
    } report(runs);
    const QList<Row> rows = {
        {"rvActionPrintDescription1",
         [&](bool on) {
             // Setting the part is not enough: HandlersChanged() makes the module look again at
             // which commands have a handler.
             qv::app::setReport(on ? &report : nullptr);
             module->HandlersChanged();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        QAction* a = module->Action(row.command);
        runs = 0;
        row.install(false);
        EXPECT_FALSE(module->CommandWorks(row.command));
        EXPECT_FALSE(a->isEnabled());
        // The general update must not enable the command either, so it runs before the window's
        // own request.
        module->UpdateActions();
        a->setEnabled(true); // a window's own rule asks for it
        // The request does not get through: without a handler the action still reports itself as
        // disabled, and triggering it reaches nobody.
        EXPECT_FALSE(a->isEnabled());
        a->trigger();
        EXPECT_EQ(runs, 0);

        row.install(true);
        EXPECT_TRUE(module->CommandWorks(row.command));
        // The command becomes available as soon as the handler is there, with no new setEnabled()
        // call in between.
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        EXPECT_EQ(runs, 1);

        // Also takes the global pointer to the local report away before that object is destroyed.
        row.install(false);
        EXPECT_FALSE(a->isEnabled());
    }
    // Whatever is installed: no command of the module is enabled without its handler.
    module->UpdateActions();
    // The rule works in one direction: a command without a handler is disabled, but one with a
    // handler may be disabled too, for instance because the caret is in the wrong place.
    for (QAction* a : module->Actions()) {
        if (!module->CommandWorks(a->objectName())) {
            EXPECT_FALSE(a->isEnabled()) << qPrintable(a->objectName());
        }
    }
    EXPECT_TRUE(module->CommandWorks("rvActionTableGrid1"));
    EXPECT_TRUE(module->CommandWorks("rvActionInsertHyperlink2"));
    // The note dialogs come with the editor: their commands need nothing installed.
    EXPECT_TRUE(module->CommandWorks("rvActionInsertHyperlink1"));
    EXPECT_TRUE(module->CommandWorks("rvActionVAlign1"));
}

// Each report command reaches the report part as itself, and only once the part is installed.
TEST_F(EditorFixture, ReportCommandsReachTheReportPartByName) {
    // Pairs every command name with the value the report part should receive, so two commands
    // wired to the same value would be noticed.
    const std::pair<const char*, ReportCommand> rows[] = {
        {"rvActionPrintDescription1", ReportCommand::PrintDescription},
        {"rvActionPPSave1", ReportCommand::Save},
        {"rvActionPPSaveAs1", ReportCommand::SaveAs},
        {"rvActionPrint1", ReportCommand::Print},
        {"ActionPageSetup1", ReportCommand::PageSetup},
        {"ActionPrintPreview1", ReportCommand::PrintPreview},
    };
    qv::test::FakeReport report;
    // Starts without a part, whatever ran before, and lets the module take notice.
    qv::app::setReport(nullptr);
    module->HandlersChanged();
    for (const auto& [name, command] : rows) {
        EXPECT_FALSE(module->Action(name)->isEnabled()) << name;
        module->Action(name)->trigger();
    }
    // The report object exists but is not installed, so nothing may have reached it.
    EXPECT_TRUE(report.commands.empty());

    qv::app::setReport(&report);
    module->HandlersChanged();
    // Grows by one entry per row and is compared as a whole, so a command that ran twice, or that
    // sent another's value, fails at its own row.
    std::vector<ReportCommand> expected;
    for (const auto& [name, command] : rows) {
        SCOPED_TRACE(name);
        QAction* a = module->Action(name);
        a->setEnabled(true); // as the report window enables its commands
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        expected.push_back(command);
        EXPECT_EQ(report.commands, expected);
    }
    // The report is a local object, so the global pointer has to be cleared before the test
    // returns.
    qv::app::setReport(nullptr);
    module->HandlersChanged();
}

// ---- Check marks follow the caret ------------------------------------------------------------------

struct Marks {
    // The check marks of one moment. The values are filled in by position, in marks() and in the
    // expected constants, so a new field or another order has to be changed in those places too.
    bool bullets, numbering, left, center, right, justify, superscript, bold;
    bool operator==(const Marks&) const = default;
};

// Lets the test framework print both sides by field name when a comparison fails, instead of as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Marks& m) {
    return os << "bullets " << m.bullets << " numbering " << m.numbering << " left " << m.left << " center " << m.center
              << " right " << m.right << " justify " << m.justify << " superscript " << m.superscript << " bold "
              << m.bold;
}

// Adds the helpers for reading the marks and clicking into a paragraph, so that the tests move the
// caret with the mouse as a user does.
class CheckMarks : public EditorFixture {
protected:
    void SetUp() override {
        // The base set-up goes first, because the next statement uses the fixture's form and
        // module.
        EditorFixture::SetUp();
        // The window carries the commands, so their keys work as in a notes window.
        form->addActions(module->Actions());
    }
    Marks marks() const {
        auto on = [this](const char* n) { return module->Action(n)->isChecked(); };
        // The order has to be that of the fields in Marks; all of them are bool, so the compiler
        // can't notice a swap.
        return {on("rvActionParaBullets1"), on("rvActionParaNumbering1"), on("rvActionAlignLeft1"),
                on("rvActionAlignCenter1"), on("rvActionAlignRight1"),    on("rvActionAlignJustify1"),
                on("rvActionSuperscript1"), on("rvActionFontBold1")};
    }
    // The user clicks into the middle of the paragraph's first line.
    void clickInto(qv::RichTextEditor* e, int paragraph) {
        // Aims halfway between the left edge of the first character and the end of the last one,
        // at the height of the first line. This holds for paragraphs that fit on one line. The
        // measuring uses a separate cursor, so the editor's caret does not move before the click.
        const QTextBlock b = e->document()->findBlockByNumber(paragraph);
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock);
        const QRect end = e->cursorRect(c);
        c.movePosition(QTextCursor::StartOfBlock);
        const QRect start = e->cursorRect(c);
        QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint((start.x() + end.x()) / 2, start.center().y()));
        // A failed ASSERT in a helper leaves just the helper; the test goes on and reports the
        // wrong marks as well.
        ASSERT_EQ(e->textCursor().blockNumber(), paragraph);
    }
};

TEST_F(CheckMarks, EveryMarkShowsTheParagraphAndTextAtTheCaret) {
    // Four paragraphs of different kinds, typed with the commands' keys.
    QTest::keyClicks(editor, "plain words here");
    QTest::keyClick(editor, Qt::Key_Return);
    // Return continues the paragraph format, so a list goes on into the next paragraph until its
    // key is pressed again. That is why the bullet and numbering keys each appear twice, once to
    // start and once to end the list.
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(editor, "a bulleted item");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier); // the list ends
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // Centring belongs to the third paragraph but is carried over by Return; Ctrl+J in the fourth
    // replaces it.
    QTest::keyClick(editor, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClicks(editor, "numbered and centred");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClicks(editor, "justified bold raised text");
    // The visits below address paragraphs by number, so a different count would make their results
    // meaningless.
    ASSERT_EQ(editor->document()->blockCount(), 4) << qPrintable(editor->toPlainText());

    // The values are bullets, numbering, left, center, right, justify, superscript and bold. A
    // plain paragraph therefore still has one mark, left alignment.
    const Marks plain{false, false, true, false, false, false, false, false};
    const Marks bulleted{true, false, true, false, false, false, false, false};
    const Marks numbered{false, true, false, true, false, false, false, false};
    const Marks raised{false, false, false, false, false, true, true, true};
    // Back and forth, so that every mark has to go off again.
    const QList<QPair<int, Marks>> visits = {{1, bulleted}, {0, plain},    {2, numbered}, {3, raised},
                                             {1, bulleted}, {2, numbered}, {0, plain}};
    for (const auto& [paragraph, expected] : visits) {
        clickInto(editor, paragraph);
        EXPECT_EQ(marks(), expected) << "paragraph " << paragraph;
    }

    // The caret in the list, then another note: nothing of the list is left checked.
    clickInto(editor, 1);
    ASSERT_TRUE(marks().bullets);
    auto* other = new qv::RichTextEditor(form.get());
    form->layout()->addWidget(other);
    // Makes the second editor known to the module, so that clicking into it can make it the target
    // of the commands.
    module->AttachEditor(other);
    other->setPlainText("another note");
    other->show();
    // The click below is placed by the viewport's geometry, which is not there until the new
    // editor has been laid out and shown.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return other->isVisible() && other->viewport()->height() > 0; }, qv::test::kStateWaitMs));
    QTest::mouseClick(other->viewport(), Qt::LeftButton, {}, other->cursorRect().center());
    // The click must have changed the target; otherwise the marks would still be those of the
    // first note.
    ASSERT_EQ(module->TargetEditor(), other);
    EXPECT_EQ(marks(), plain);

    // Back in the first note, which then gets a new note loaded into it.
    clickInto(editor, 1);
    ASSERT_TRUE(marks().bullets);
    // Replaces the text without a click or key, so the marks have to react to the new content
    // itself.
    editor->setPlainText("a fresh note");
    EXPECT_EQ(marks(), plain);
}

// ---- Grid lines ---------------------------------------------------------------------------------------

int dottedPixels(qv::RichTextEditor* e) {
    // Counts the screen pixels that have exactly the grey of the grid lines. The conversion to
    // RGB32 makes every pixel opaque, as qRgb() values are, so the two can be compared directly.
    e->viewport()->repaint();
    const QImage shot = e->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            n += shot.pixel(x, y) == qRgb(0xA0, 0xA0, 0xA0);
    return n;
}

TEST_F(EditorFixture, GridLinesShowABorderlessTableOnScreenAndTouchNoUndo) {
    // Both widths are zero, so the table draws no border of its own and grey pixels can come only
    // from the grid lines.
    qv::rt::TableStyle borderless;
    borderless.borderWidth = 0;
    borderless.cellBorderWidth = 0;
    QTextCursor c = editor->textCursor();
    qv::rt::insertTable(c, 2, 3, borderless);
    // Taken after the table was inserted, so switching the lines must leave exactly this number.
    const int undoSteps = editor->document()->availableUndoSteps();
    QAction* grid = module->Action("rvActionTableGrid1");
    module->UpdateActions();
    ASSERT_TRUE(grid->isEnabled());
    EXPECT_TRUE(grid->isChecked()) << "on by default";
    EXPECT_GT(dottedPixels(editor), 0);

    grid->trigger();
    EXPECT_FALSE(grid->isChecked());
    EXPECT_FALSE(editor->showGridLines());
    EXPECT_EQ(dottedPixels(editor), 0);
    EXPECT_EQ(editor->document()->availableUndoSteps(), undoSteps) << "a view setting, not an edit";

    grid->trigger();
    EXPECT_TRUE(grid->isChecked());
    EXPECT_GT(dottedPixels(editor), 0);

    // A read-only note may still show its lines.
    editor->setReadOnly(true);
    module->UpdateActions();
    EXPECT_TRUE(grid->isEnabled());
}

// ---- Commands only where they can act -------------------------------------------------------------------

// A note with plain text, a link, a paragraph that starts a page, a picture between two letters and
// a table. For each place of the caret, the commands that depend on it are enabled exactly where they
// can act; the states follow the caret without being asked.
TEST_F(EditorFixture, CommandsAreEnabledOnlyWhereTheyCanAct) {
    QImage image(12, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    QTextDocument* doc = editor->document();
    QTextCursor c(doc);
    c.insertText("plain text ");
    // The link follows 11 characters and is 15 long, so it covers positions 11 to 26. The
    // situations below use 14 for inside the link and 26 for its end.
    qv::rt::insertLink(c, "www.example.org", "http://www.example.org");
    c.insertText(" after");
    c.insertBlock();
    QTextBlockFormat pageStart = c.blockFormat();
    pageStart.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.setBlockFormat(pageStart);
    c.insertText("new page");
    // A new block takes over the format of the one before it. The page break is reset here, or the
    // picture's paragraph would start a page too.
    pageStart.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    c.insertBlock(pageStart);
    c.insertText("x");
    // Position of the picture itself, right after the "x": picture to picture + 1 selects it
    // alone, and picture - 1 adds the letter.
    const int picture = c.position();
    ASSERT_TRUE(qv::rt::insertPicture(c, png));
    c.insertText("y");
    c.insertBlock();
    QTextTable* table = qv::rt::insertTable(c, 2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText("a");
    table->cellAt(0, 1).firstCursorPosition().insertText("b");
    // Building the note has filled the undo history. It is emptied so that undo and redo are off
    // until the situations that type and undo.
    doc->clearUndoRedoStacks();
    const int pageText = doc->findBlockByNumber(1).position();

    // Short names for the expected lists. The enabled ones are joined in this order, so the
    // strings below must keep to it as well.
    const QList<std::pair<QString, const char*>> commands = {
        {"wrap", "rvActionVAlign1"},
        {"row", "rvActionTableInsertRowsBelow1"},
        {"cellColor", "rvActionCellColor1"},
        {"merge", "rvActionTableMergeCells1"},
        {"case", "rvActionCharCase1"},
        {"noBreak", "rvActionRemovePageBreak1"},
        {"undo", "rvActionUndo1"},
        {"redo", "rvActionRedo1"},
        {"bold", "rvActionFontBold1"},
        {"indent", "rvActionIndentInc1"},
        {"picture", "rvActionInsertPicture1"},
        {"link", "rvActionInsertHyperlink1"},
        {"cut", "rvActionCut1"},
        {"copy", "rvActionCopy1"},
    };
    // Sets a selection from anchor to position; the same value twice gives a plain caret.
    auto place = [&](int anchor, int position) {
        QTextCursor at(doc);
        at.setPosition(anchor);
        at.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(at);
    };
    // The situations run in order on one document and depend on it: the undo needs the typing
    // before it, and the read-only rows come last because the switch stays on.
    struct Situation {
        const char* name;
        std::function<void()> put;
        const char* enabled; // the commands enabled there
    };
    const char* editing = "bold indent picture link";
    // Changing case needs a selection. Text Wrapping needs a picture, either beside the caret or
    // selected alone; a picture selected together with a letter does not count.
    const QList<Situation> situations = {
        {"caret in plain text", [&] { place(3, 3); }, editing},
        {"plain text selected", [&] { place(0, 5); }, "case bold indent picture link cut copy"},
        {"caret in a link", [&] { place(14, 14); }, editing},
        {"caret at a link's end", [&] { place(26, 26); }, editing},
        {"caret in a paragraph that starts a page", [&] { place(pageText + 2, pageText + 2); },
         "noBreak bold indent picture link"},
        {"caret after a picture", [&] { place(picture + 1, picture + 1); }, "wrap bold indent picture link"},
        {"caret before a picture", [&] { place(picture, picture); }, "wrap bold indent picture link"},
        {"a picture selected alone", [&] { place(picture, picture + 1); },
         "wrap case bold indent picture link cut copy"},
        {"a picture selected with a letter", [&] { place(picture - 1, picture + 1); },
         "case bold indent picture link cut copy"},
        {"caret beside the picture's letters", [&] { place(picture + 2, picture + 2); }, editing},
        {"caret in a table cell",
         [&] { place(table->cellAt(0, 0).firstPosition(), table->cellAt(0, 0).firstPosition()); },
         "row cellColor bold indent picture link"},
        {"two table cells selected",
         [&] { place(table->cellAt(0, 0).firstPosition(), table->cellAt(0, 1).lastPosition()); },
         "row cellColor merge case bold indent picture link cut copy"},
        {"after typing",
         [&] {
             place(3, 3);
             // Shifts everything behind it by one. No stored position is used before the next
             // situation undoes the letter, after which picture and pageText are right again.
             QTest::keyClicks(editor, "q");
         },
         "undo bold indent picture link"},
        {"after an undo", [&] { editor->undo(); }, "redo bold indent picture link"},
        {"read-only, a picture selected alone",
         [&] {
             // Leaves copying as the one command that still works, because it does not change the
             // note.
             editor->setReadOnly(true);
             place(picture, picture + 1);
         },
         "copy"},
        {"read-only, caret in a table cell",
         [&] { place(table->cellAt(0, 0).firstPosition(), table->cellAt(0, 0).firstPosition()); }, ""},
    };
    for (const Situation& k : situations) {
        k.put();
        QStringList on;
        for (const auto& [shortName, action] : commands)
            if (module->Action(action)->isEnabled())
                on << shortName;
        EXPECT_EQ(on.join(' ').toStdString(), k.enabled) << k.name;
    }

    // Text Wrapping opens its dialog on a picture only.
    editor->setReadOnly(false);
    place(3, 3);
    qv::test::DialogRecorder recorder;
    // Every dialog is cancelled at once, so a command that opens one can't block the test.
    recorder.setDefault([](const qv::DialogRequest&) { return qv::DialogAnswer::code(QDialog::Rejected); });
    // With the caret in plain text the action is disabled, and triggering a disabled action does
    // nothing.
    module->Action("rvActionVAlign1")->trigger();
    EXPECT_EQ(recorder.count(qv::DialogKind::Dialog), 0);
    place(picture, picture + 1);
    module->Action("rvActionVAlign1")->trigger();
    ASSERT_EQ(recorder.count(qv::DialogKind::Dialog), 1);
    EXPECT_EQ(recorder.entries().back().request.name, "TTextWrappingFrm");
}

// ---- Hypertext links ------------------------------------------------------------------------------------

TEST_F(EditorFixture, HypertextLinkMakesTheSelectedAddressALinkInOneUndoStep) {
    struct Case {
        const char* text;
        const char* selected; // what the user selects
        const char* linked;   // the text that becomes the link
        const char* target;
    };
    const QList<Case> cases = {
        {"see www.example.com today", "www.example.com", "www.example.com", "http://www.example.com"},
        {"write to bob@example.org", "bob@example.org", "bob@example.org", "mailto:bob@example.org"},
        {"at  https://example.net/a?b=1  now", " https://example.net/a?b=1 ", "https://example.net/a?b=1",
         "https://example.net/a?b=1"},
    };
    QAction* link = module->Action("rvActionInsertHyperlink2");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        editor->clear();
        QTest::keyClicks(editor, k.text);
        // A full picture of the text and its formats, to be compared with the state after one
        // undo.
        const QString before = qv::rt::dumpStructure(editor->document());
        const int from = int(QString::fromUtf8(k.text).indexOf(QString::fromUtf8(k.selected)));
        QTextCursor c = editor->textCursor();
        c.setPosition(from);
        // qstrlen() counts bytes and the cursor counts characters; both agree because the sample
        // texts are plain ASCII.
        c.setPosition(from + int(qstrlen(k.selected)), QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
        module->UpdateActions();
        ASSERT_TRUE(link->isEnabled());
        link->trigger();

        QStringList linkedText;
        QString target;
        // Walks the runs of equal format in the first and only paragraph. A link may consist of
        // several runs, so their texts are joined before the comparison.
        for (auto it = editor->document()->begin().begin(); !it.atEnd(); ++it)
            if (qv::rt::isLink(it.fragment().charFormat())) {
                linkedText << it.fragment().text();
                target = qv::rt::tag(it.fragment().charFormat());
            }
        EXPECT_EQ(linkedText.join(QString()), QString::fromUtf8(k.linked));
        EXPECT_EQ(target, QString::fromUtf8(k.target));
        // If the text and its target were changed in separate steps, one undo would leave part of
        // the link behind.
        editor->undo();
        EXPECT_EQ(qv::rt::dumpStructure(editor->document()), before) << "one undo step";
    }

    // Text that is no address gets its target in the Hyperlink dialog; a read-only note offers nothing.
    editor->clear();
    QTest::keyClicks(editor, "just words");
    editor->selectAll();
    qv::test::DialogRecorder recorder;
    // The dialog is cancelled; what matters is that it was opened and which one it was.
    recorder.setDefault([](const qv::DialogRequest&) { return qv::DialogAnswer::code(QDialog::Rejected); });
    link->trigger();
    ASSERT_EQ(recorder.count(qv::DialogKind::Dialog), 1);
    EXPECT_EQ(recorder.entries().back().request.name, "THyperlinkFrm");
    editor->setReadOnly(true);
    module->UpdateActions();
    EXPECT_FALSE(link->isEnabled());
}

} // namespace
