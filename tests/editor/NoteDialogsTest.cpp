// The note dialogs opened from their commands, driven through their controls as a user would.
#include "EditorFixture.h"

#include "dialogs/DialogRecorder.h"
#include "editor/HorizontalLineFrm.h"
#include "editor/HyperlinkFrm.h"
#include "editor/InsertTableFrm.h"
#include "editor/NoteColorBox.h"
#include "editor/NoteDialog.h"
#include "editor/PasteSpecialFrm.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "ui_HorizontalLineFrm.h"
#include "ui_HyperlinkFrm.h"
#include "ui_InsertTableFrm.h"
#include "ui_PasteSpecialFrm.h"

#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextTable>

namespace {

class NoteDialogs : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        RegisterNoteDialogs();
    }
    // Fires the command; the dialog is shown and handed to the user's steps, and the recorder answers
    // with whatever the dialog ended with.
    template <class Dialog> void run(const char* command, const std::function<void(Dialog*)>& steps) {
        recorder.reset();
        recorder = std::make_unique<qv::test::DialogRecorder>();
        recorder->answerNext([&](const qv::DialogRequest& r) {
            auto* d = qobject_cast<Dialog*>(r.dialog);
            EXPECT_NE(d, nullptr);
            if (!d)
                return qv::DialogAnswer::cancel();
            d->show();
            QApplication::processEvents();
            steps(d);
            return qv::DialogAnswer::fromDialog(d);
        });
        editor->setFocus();
        trigger(command);
        ASSERT_EQ(recorder->count(qv::DialogKind::Dialog), 1);
        QApplication::processEvents();
    }
    void select(int from, int to) {
        QTextCursor c = editor->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
    }
    int undoSteps() const { return editor->document()->availableUndoSteps(); }
    void TearDown() override {
        recorder.reset();
        EditorFixture::TearDown();
    }
    // The last run's recorder: what else the dialog asked (message boxes, file dialogs).
    std::unique_ptr<qv::test::DialogRecorder> recorder;
};

TEST_F(NoteDialogs, InsertTableDefaultsAndLargestSizeInOneUndoStep) {
    struct Case {
        const char* columns;
        const char* rows;
        int wantColumns, wantRows;
    };
    for (const Case& c : {Case{nullptr, nullptr, 3, 3}, Case{"100", "100", 100, 100}}) {
        SCOPED_TRACE(c.wantColumns);
        editor->clear();
        run<TInsertTableFrm>("rvActionInsertTable1", [&](TInsertTableFrm* d) {
            for (auto [spin, typed] : {std::pair(d->ui->cxSpinEdit1, c.columns), std::pair(d->ui->cxSpinEdit2, c.rows)})
                if (typed) {
                    spin->selectAll();
                    QTest::keyClicks(spin, typed);
                    QTest::keyClick(spin, Qt::Key_Up); // no further than 100
                }
            QTest::mouseClick(d->ui->cxButton1, Qt::LeftButton);
        });
        QTextTable* t = qobject_cast<QTextTable*>(editor->document()->rootFrame()->childFrames().value(0));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->columns(), c.wantColumns);
        EXPECT_EQ(t->rows(), c.wantRows);
        editor->document()->undo();
        EXPECT_TRUE(editor->document()->rootFrame()->childFrames().isEmpty()) << "one undo step takes it away";
    }
}

TEST_F(NoteDialogs, CancelAndEscapeChangeNothing) {
    editor->setPlainText("keep");
    const int steps = undoSteps();
    run<TInsertTableFrm>("rvActionInsertTable1",
                         [](TInsertTableFrm* d) { QTest::mouseClick(d->ui->cxButton2, Qt::LeftButton); });
    run<THorizontalLineFrm>("rvActionHorizontalLine1",
                            [](THorizontalLineFrm* d) { QTest::keyClick(d, Qt::Key_Escape); });
    run<THyperlinkFrm>("rvActionInsertHyperlink1", [](THyperlinkFrm* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(text(), "keep");
    EXPECT_EQ(undoSteps(), steps);
}

TEST_F(NoteDialogs, HorizontalLineTakesWidthAndColourFromTheDropDown) {
    auto line = [&] {
        for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
            if (qv::rt::isHorizontalLine(b.blockFormat()))
                return b.blockFormat();
        return QTextBlockFormat();
    };
    run<THorizontalLineFrm>("rvActionHorizontalLine1",
                            [](THorizontalLineFrm* d) { QTest::keyClick(d->ui->cxButton1, Qt::Key_Space); });
    ASSERT_TRUE(qv::rt::isHorizontalLine(line()));
    EXPECT_EQ(line().doubleProperty(qv::rt::HRuleWidth), 1);
    EXPECT_EQ(TColor(line().intProperty(qv::rt::HRuleColor)), qv::rt::clWindowText);

    editor->clear();
    const TColor red = DropDownColors[8 + 0]; // second row, first column
    run<THorizontalLineFrm>("rvActionHorizontalLine1", [&](THorizontalLineFrm* d) {
        d->ui->cxComboBox1->setCurrentIndex(4);
        TNoteColorBox* box = d->ui->cxColorComboBox1;
        box->menu()->popup(box->mapToGlobal(QPoint(0, box->height())));
        QApplication::processEvents();
        TDrawGrid* grid = palette->ColorsDrawGrid;
        ASSERT_TRUE(grid->isVisible());
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(0, 1).center());
        EXPECT_FALSE(box->menu()->isVisible());
        EXPECT_EQ(box->color(), red);
        QTest::mouseClick(d->ui->cxButton1, Qt::LeftButton);
    });
    EXPECT_EQ(line().doubleProperty(qv::rt::HRuleWidth), 5);
    EXPECT_EQ(TColor(line().intProperty(qv::rt::HRuleColor)), red);

    // "Automatic" after a colour: the window-text colour again, and it shows pressed next time.
    run<THorizontalLineFrm>("rvActionHorizontalLine1", [&](THorizontalLineFrm* d) {
        TNoteColorBox* box = d->ui->cxColorComboBox1;
        box->setColor(red);
        box->specialAction()->trigger();
        EXPECT_EQ(box->color(), qv::rt::clWindowText);
        box->menu()->popup(box->mapToGlobal(QPoint(0, box->height())));
        QApplication::processEvents();
        EXPECT_TRUE(box->specialAction()->isChecked());
        box->menu()->hide();
        QTest::mouseClick(d->ui->cxButton2, Qt::LeftButton);
    });
}

TEST_F(NoteDialogs, PasteSpecialListsTheClipboardsFormatsInAFixedOrder) {
    struct Case {
        const char* what;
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
        editor->setPlainText("ab");
        run<TPasteSpecialFrm>("rvActionPasteSpecial1", [&](TPasteSpecialFrm* d) {
            for (int i = 0; i < d->ui->cxListBox1->count(); ++i)
                listed << d->ui->cxListBox1->item(i)->text();
            if (d->ui->cxListBox1->currentItem())
                selected = d->ui->cxListBox1->currentItem()->text();
            QTest::mouseClick(d->ui->cxButton1, Qt::LeftButton);
        });
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(selected, c.listed.value(0));
    }
    EXPECT_EQ(text(), "nab") << "the note stream comes first and is pasted";

    // With an empty clipboard the command is not offered; the dialog itself lists nothing and pastes nothing.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    module->UpdateActions();
    EXPECT_FALSE(module->Action("rvActionPasteSpecial1")->isEnabled());
    QPointer<TPasteSpecialFrm> d = new TPasteSpecialFrm(editor);
    d->show();
    EXPECT_EQ(d->ui->cxListBox1->count(), 0);
    QTest::mouseClick(d->ui->cxButton1, Qt::LeftButton);
    EXPECT_EQ(text(), "nab");
    delete d;
}

TEST_F(NoteDialogs, PasteSpecialPastesOnlyTheChosenFormat) {
    auto* m = new QMimeData;
    m->setHtml("<b>bold</b>");
    m->setText("plain");
    QGuiApplication::clipboard()->setMimeData(m);
    editor->setPlainText("[]");
    select(1, 1);
    const int steps = undoSteps();
    run<TPasteSpecialFrm>("rvActionPasteSpecial1", [&](TPasteSpecialFrm* d) {
        ASSERT_EQ(d->ui->cxListBox1->count(), 3);
        QTest::mouseClick(d->ui->cxListBox1->viewport(), Qt::LeftButton, {},
                          d->ui->cxListBox1->visualItemRect(d->ui->cxListBox1->item(2)).center());
        QTest::mouseClick(d->ui->cxButton1, Qt::LeftButton);
    });
    EXPECT_EQ(text(), "[bold]");
    EXPECT_EQ(undoSteps(), steps + 1);
    editor->document()->undo();
    run<TPasteSpecialFrm>("rvActionPasteSpecial1",
                          [&](TPasteSpecialFrm* d) { QTest::mouseClick(d->ui->cxButton1, Qt::LeftButton); });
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
        EXPECT_EQ(d->ui->cxTextEdit1->text(), "http://");
        EXPECT_EQ(d->ui->cxButtonEdit1->text(), "http://");
        EXPECT_FALSE(d->dxBarButtonRemoveLink->isEnabled());
        EXPECT_TRUE(d->ui->cxButtonEdit1->hasFocus());
        EXPECT_EQ(d->ui->cxButtonEdit1->cursorPosition(), 7);
        QTest::keyClicks(d->ui->cxButtonEdit1, "x.example");
        EXPECT_EQ(d->ui->cxTextEdit1->text(), "http://x.example");
        QTest::keyClick(d->ui->cxButtonEdit1, Qt::Key_Return);
    });
    EXPECT_EQ(text(), "ahttp://x.exampleb");
    QTextCursor c(editor->document());
    c.setPosition(3);
    EXPECT_EQ(qv::rt::tag(c.charFormat()), "http://x.example");
    EXPECT_TRUE(c.charFormat().fontUnderline());
    EXPECT_EQ(qv::rt::textColor(c.charFormat()), TColor(0x00C45E2B));
    // Typing after the link is plain text again.
    EXPECT_TRUE(qv::rt::tag(editor->currentCharFormat()).isEmpty());
}

TEST_F(NoteDialogs, HyperlinkOnASelectionKeepsItsTextAndRejectsABareScheme) {
    editor->setPlainText("see word here");
    select(4, 8);
    run<THyperlinkFrm>("rvActionInsertHyperlink1", [&](THyperlinkFrm* d) {
        EXPECT_EQ(d->ui->cxTextEdit1->text(), "word");
        d->ui->cxButtonEdit1->selectAll();
        QTest::keyClicks(d->ui->cxButtonEdit1, "mailto:");
        EXPECT_EQ(d->ui->cxTextEdit1->text(), "word") << "a text of its own does not follow the link";
        QTest::mouseClick(d->ui->cxButton1, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << "a bare scheme keeps the dialog open";
        QTest::keyClicks(d->ui->cxButtonEdit1, "me@x.example");
        QTest::mouseClick(d->ui->cxButton1, Qt::LeftButton);
    });
    EXPECT_EQ(recorder->lastMessageText(), "The 'Link' value is not valid.");
    EXPECT_EQ(text(), "see word here");
    QTextCursor c(editor->document());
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
    select(3, 3);
    run<THyperlinkFrm>("rvActionInsertHyperlink1", [&](THyperlinkFrm* d) {
        EXPECT_EQ(d->ui->cxTextEdit1->text(), "one");
        EXPECT_EQ(d->ui->cxButtonEdit1->text(), "http://one.example");
        EXPECT_TRUE(d->dxBarButtonRemoveLink->isEnabled());
        EXPECT_EQ(editor->textCursor().selectedText(), "one");
        d->ui->cxTextEdit1->setText("uno");
        QTest::mouseClick(d->ui->cxButton1, Qt::LeftButton);
    });
    EXPECT_EQ(text(), "x uno two");
    int formats = 0;
    for (int at : {3, 7}) {
        select(at, at);
        run<THyperlinkFrm>("rvActionInsertHyperlink1", [&](THyperlinkFrm* d) { d->dxBarButtonRemoveLink->trigger(); });
        QTextCursor r(editor->document());
        r.setPosition(at);
        EXPECT_TRUE(qv::rt::tag(r.charFormat()).isEmpty());
        EXPECT_FALSE(r.charFormat().isAnchor());
        EXPECT_FALSE(r.charFormat().fontUnderline());
        if (at == 3)
            formats = editor->document()->allFormats().size();
    }
    EXPECT_EQ(text(), "x uno two");
    EXPECT_EQ(editor->document()->allFormats().size(), formats) << "the second removal reuses the first's format";
}

} // namespace
