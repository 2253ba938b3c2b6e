#include "Controls.h"
#include "ReportFixture.h"
#include "TestEnvironment.h"

#include "app/SharedFunctions.h"
#include "editor/NoteBars.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Ribbon.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolButton>
#include <QUrl>

using qv::DialogAnswer;
using qv::DialogKind;

namespace {
bool gone(const QPointer<TPrintPreviewFrm1>& w) {
    return qv::test::waitFor([&] { return w.isNull(); }, qv::test::kStateWaitMs);
}
} // namespace

// ---- Life cycle and the close question ------------------------------------------------------------------

TEST_F(ReportFixture, AFreshReportClosesWithoutAQuestion) {
    QPointer<TPrintPreviewFrm1> w = showReport({"Monday", "Tuesday"});
    EXPECT_EQ(w->GetActiveEditor()->toPlainText(), "Monday\nTuesday");
    EXPECT_EQ(w->StateText(), "Ready");
    EXPECT_EQ(w->windowTitle(), "Print Preview");
    w->close();
    ASSERT_TRUE(gone(w));
    EXPECT_EQ(qv::print::reportWindow(), nullptr);
    EXPECT_EQ(dialogs->count(), 0);
}

TEST_F(ReportFixture, AModifiedReportAsksAndEachAnswerDoesItsPart) {
    // Never saved: the question still comes, and Yes goes through Save As.
    QPointer<TPrintPreviewFrm1> w = showReport({"Monday"});
    type(w, " edited");
    EXPECT_EQ(w->StateText(), "Modified");

    dialogs->answerNext(IDCANCEL);
    w->close();
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(dialogs->lastMessageText(), "The document was modified. Save changes?");
    EXPECT_TRUE(w->isVisible());

    // Yes, then Save As cancelled: nothing written, the window stays.
    dialogs->answerNext(IDYES);
    dialogs->answerNext(DialogAnswer::cancel());
    w->close();
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(dialogs->count(DialogKind::SaveFile), 1);

    // Yes, then a file: written as RTF, and the window goes.
    const QString path = env->root() + "/week.rtf";
    dialogs->answerNext(IDYES);
    dialogs->answerNext(DialogAnswer::file(path, "RTF Files (*.rtf)"));
    w->close();
    ASSERT_TRUE(gone(w));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf")) << rtf.left(40).constData();
    EXPECT_TRUE(rtf.contains("Monday edited"));

    // No drops the changes.
    w = showReport({"Tuesday"});
    type(w, "!");
    dialogs->answerNext(IDNO);
    w->close();
    EXPECT_TRUE(gone(w));
}

// A close from the window manager while the report asks "Save changes?" waits for the answer:
// Cancel keeps the window shown with its text and the only report; No ends it.
TEST_F(ReportFixture, ACloseDuringTheSaveQuestionWaitsForItsAnswer) {
    QPointer<TPrintPreviewFrm1> w = showReport({"Monday"});
    type(w, " edited");
    for (const int answer : {IDCANCEL, IDNO}) {
        SCOPED_TRACE(answer);
        dialogs->answerNext([&](const qv::DialogRequest&) {
            qv::test::closeFromWindowManager(w);
            EXPECT_TRUE(qv::test::onScreen(w)) << "gone while the question is up";
            return DialogAnswer::code(answer);
        });
        w->close();
        EXPECT_EQ(dialogs->lastMessageText(), "The document was modified. Save changes?");
        if (answer == IDCANCEL) {
            ASSERT_FALSE(w.isNull());
            EXPECT_TRUE(qv::test::onScreen(w));
            EXPECT_EQ(w->GetActiveEditor()->toPlainText(), "Monday edited");
            EXPECT_EQ(qv::print::reportWindow(), w.data());
        }
    }
    EXPECT_TRUE(gone(w));
    EXPECT_EQ(qv::print::reportWindow(), nullptr);
}

TEST_F(ReportFixture, SaveWithoutAFileGoesToSaveAsAndThenWritesThere) {
    QPointer<TPrintPreviewFrm1> w = showReport({"Report line"});
    QAction* save = module->Action("rvActionPPSave1");
    EXPECT_TRUE(save->isEnabled()); // no file yet

    // Save As under the HTML filter with a typed name of another case: the filter's extension wins.
    const QString typed = env->root() + "/Report.HTM";
    dialogs->answerNext(DialogAnswer::file(typed, "HTML Files (*.htm)"));
    trigger("rvActionPPSave1");
    const QString html = env->root() + "/Report.htm";
    EXPECT_TRUE(QFileInfo::exists(html));
    EXPECT_TRUE(QFileInfo(env->root() + "/Report.images").isDir());
    EXPECT_EQ(w->FFileName, html);
    EXPECT_EQ(w->FFileFormat, 2);
    EXPECT_EQ(w->windowTitle(), "Report.htm - Print Preview");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(w->StateText(), "Ready");

    // Saved, then edited: Save writes to the same file without asking.
    type(w, " more");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(w->StateText(), "Modified");
    trigger("rvActionPPSave1");
    EXPECT_EQ(dialogs->count(DialogKind::SaveFile), 1);
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Report line more"));
    EXPECT_FALSE(w->GetActiveEditor()->document()->isModified());

    // Saved and edited again: closing asks, Yes writes again and closes.
    type(w, " last");
    dialogs->answerNext(IDYES);
    w->close();
    ASSERT_TRUE(gone(w));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Report line more last"));
}

TEST_F(ReportFixture, AFailedWriteIsReportedAndKeepsTheReportOpenAndModified) {
    QPointer<TPrintPreviewFrm1> w = showReport({"Keep me"});
    type(w, "!");
    const QString blocked = env->root() + "/missing-folder/out.txt";
    dialogs->answerNext(IDYES);
    dialogs->answerNext(DialogAnswer::file(blocked, "Text Files - Unicode (*.txt)"));
    w->close();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->GetActiveEditor()->document()->isModified());
    EXPECT_EQ(w->StateText(), "Modified");
    EXPECT_EQ(dialogs->count(DialogKind::MessageBox), 2); // the question, then the failure
    EXPECT_FALSE(QFileInfo::exists(blocked));
}

TEST_F(ReportFixture, TheExitAsksAboutAChangedReportAndCancelKeepsTheProgram) {
    QPointer<TPrintPreviewFrm1> w = showReport({"Exit"});
    type(w, "!");
    dialogs->answerNext(IDCANCEL);
    EXPECT_FALSE(w->CloseForExit(false));
    EXPECT_FALSE(w.isNull());
    dialogs->answerNext(IDNO);
    EXPECT_TRUE(w->CloseForExit(false));
    EXPECT_TRUE(gone(w));
    EXPECT_EQ(dialogs->count(DialogKind::MessageBox), 2); // no second question from the close itself
}

// ---- Printing ----------------------------------------------------------------------------------------------

namespace {
// Seven pages, "Page one" ... "Page seven", each after a page break.
QTextDocument* sevenPages(QObject* parent) {
    auto* doc = new QTextDocument(parent);
    QTextCursor c(doc);
    const char* names[] = {"one", "two", "three", "four", "five", "six", "seven"};
    for (int i = 0; i < 7; ++i) {
        if (i) {
            c.insertBlock();
            QTextBlockFormat f;
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.setBlockFormat(f);
        }
        c.insertText(QStringLiteral("Page ") + QLatin1String(names[i]));
    }
    return doc;
}
} // namespace

TEST_F(ReportFixture, PrintingWritesEveryPageWithItsHeaderAndFooter) {
    struct Case {
        QString header;
        bool headerOnFirst;
        QString footer;
        QString page1Header; // "" = none
        QString page3Header;
        QString page3Footer;
    };
    const Case cases[] = {
        {"&p/&P", true, "Footer &P", "1/7", "3/7", "Footer 7"},
        {"&&p", false, "", "", "&3", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.header.toStdString());
        module->FPrintHeaderText = t.header;
        module->FPrintHeaderOnFirstPage = t.headerOnFirst;
        module->FPrintFooterText = t.footer;
        module->FPrintFooterAlignment = "Left";
        std::unique_ptr<QTextDocument> doc(sevenPages(nullptr));
        QPointer<TPrintPreviewFrm1> w = qv::print::ShowReportDocument(*doc);
        const QString pdf = printToPdf(QStringLiteral("report.pdf"));
        EXPECT_EQ(dialogs->count(DialogKind::Print), 1);
        ASSERT_TRUE(QFileInfo::exists(pdf));
        const QString page1 = pdfText(pdf, 1, 1), page3 = pdfText(pdf, 3, 3);
        EXPECT_TRUE(page3.contains("Page three")) << page3.toStdString();
        EXPECT_TRUE(page3.contains(t.page3Header)) << page3.toStdString();
        EXPECT_TRUE(page3.contains(t.page3Footer)) << page3.toStdString();
        // The first line of page 1 is its header, or the text when there is none.
        const QString firstLine = page1.trimmed().section('\n', 0, 0).trimmed();
        EXPECT_EQ(firstLine, t.page1Header.isEmpty() ? QString("Page one") : t.page1Header);
        EXPECT_EQ(pdfText(pdf).count(QChar('\f')), 7);
        w->close();
        ASSERT_TRUE(gone(w));
        dialogs.reset();
        dialogs = std::make_unique<qv::test::DialogRecorder>();
    }
}

// A report of one long paragraph, with blanks and without: read into the window before it is laid out,
// it is shown laid out at the editor's width (also when the shown window gets another), and printed whole.
TEST_F(ReportFixture, ALongParagraphIsShownAtTheEditorsWidthAndPrintedWhole) {
    // Only the report on the pages, so that its text reads on from page to page.
    module->FPrintHeaderText.clear();
    module->FPrintFooterText.clear();
    for (const QString& blank : {QStringLiteral(" "), QString()}) {
        SCOPED_TRACE(blank.isEmpty() ? "without blanks" : "with blanks");
        QStringList words;
        for (int i = 0; i < 4000; ++i)
            words << QStringLiteral("w%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString paragraph = words.join(blank);
        QTextDocument doc;
        QTextCursor(&doc).insertText(QStringLiteral("Entry\n") + paragraph);
        const auto laidOutAtItsWidth = [](qv::RichTextEditor* e) {
            const QTextBlock b = e->document()->lastBlock();
            return qRound(e->document()->pageSize().width()) == e->viewport()->width() && b.layout() &&
                   b.layout()->lineCount() > 10 && e->document()->size().height() > e->viewport()->height();
        };
        QPointer<TPrintPreviewFrm1> w = qv::print::ShowReportDocument(doc);
        qv::RichTextEditor* e = w->GetActiveEditor();
        ASSERT_TRUE(qv::test::waitFor([&] { return e->isVisible() && laidOutAtItsWidth(e); }));
        EXPECT_EQ(e->toPlainText(), doc.toPlainText());
        ASSERT_EQ(qv::print::ShowReportDocument(doc), w.data());
        EXPECT_TRUE(laidOutAtItsWidth(e));

        const QString pdf = printToPdf(QStringLiteral("long.pdf"));
        ASSERT_TRUE(QFileInfo::exists(pdf));
        QString printed = pdfText(pdf);
        printed.remove(QRegularExpression(QStringLiteral("\\s")));
        // Every word in its order. A page's clip hides the line below it, yet the file keeps its text,
        // so that line is read twice.
        qsizetype at = 0;
        for (const QString& word : std::as_const(words)) {
            const qsizetype found = printed.indexOf(word, at);
            ASSERT_GE(found, 0) << qPrintable(word) << " after " << qPrintable(printed.mid(at - 40, 80));
            at = found + word.size();
        }
        w->close();
        ASSERT_TRUE(gone(w));
    }
}

TEST_F(ReportFixture, ACancelledPrintDialogPrintsNothing) {
    QPointer<TPrintPreviewFrm1> w = showReport({"Nothing"});
    const QString pdf = env->root() + "/none.pdf";
    qv::print::ReportPrinter()->setOutputFormat(QPrinter::PdfFormat);
    qv::print::ReportPrinter()->setOutputFileName(pdf);
    trigger("rvActionPrint1");
    EXPECT_EQ(dialogs->count(DialogKind::Print), 1);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(ReportFixture, AtTheSessionsEndAReportWithAFileIsSavedWithoutAQuestion) {
    QPointer<TPrintPreviewFrm1> w = showReport({"Session"});
    const QString path = env->root() + "/session.txt";
    dialogs->answerNext(DialogAnswer::file(path, "Text Files - Unicode (*.txt)"));
    trigger("rvActionPPSaveAs1");
    type(w, " end");
    const int before = dialogs->count();
    EXPECT_TRUE(w->CloseForExit(true));
    EXPECT_TRUE(gone(w));
    EXPECT_EQ(dialogs->count(), before);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xff\xfe")); // UTF-16LE with its mark
    EXPECT_EQ(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2).trimmed(),
        "Session end");
}

// ---- Print Description ------------------------------------------------------------------------------------

TEST_F(ReportFixture, PrintDescriptionCopiesTheNoteAndRefusesASecondWindow) {
    QWidget notes;
    auto* note = new qv::RichTextEditor(&notes);
    module->AttachEditor(note);
    note->setHtml("<p><b>Bold</b> note</p>");
    notes.show();
    QApplication::setActiveWindow(&notes);
    note->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(module->CommandWorks("rvActionPrintDescription1"));

    module->Action("rvActionPrintDescription1")->trigger();
    ASSERT_NE(qv::print::reportWindow(), nullptr);
    QPointer<TPrintPreviewFrm1> w = qv::print::reportWindow();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->GetActiveEditor()->toPlainText(), "Bold note");
    EXPECT_TRUE(w->GetActiveEditor()->document()->begin().begin().fragment().charFormat().fontWeight() > QFont::Normal);
    EXPECT_FALSE(w->GetActiveEditor()->document()->isModified());
    EXPECT_EQ(w->StateText(), "Ready");

    // The report is edited; the note editor asks again: the open report is kept as it is.
    type(w, " changed");
    w->showMinimized();
    QApplication::setActiveWindow(&notes);
    note->setFocus();
    module->Action("rvActionPrintDescription1")->trigger();
    EXPECT_EQ(dialogs->lastMessageText(), "Please close the print preview window.");
    EXPECT_EQ(qv::print::reportWindow(), w.data());
    EXPECT_EQ(w->GetActiveEditor()->toPlainText(), "Bold note changed");
    EXPECT_FALSE(w->isMinimized());
}

// ---- Interface styles -------------------------------------------------------------------------------------

TEST_F(ReportFixture, TheStandardStyleShowsMenusToolbarsAndThePlainStatusBar) {
    // Without a main window the report takes the Standard style.
    TPrintPreviewFrm1* w = showReport({"x"});
    EXPECT_TRUE(w->mainMenuBar()->isVisible());
    EXPECT_FALSE(w->ribbonBar()->isVisible());
    EXPECT_TRUE(qv::test::control<QStatusBar>(w, "standardStatusBar")->isVisible());
    EXPECT_FALSE(qv::test::control<QStatusBar>(w, "ribbonStatusBar")->isVisible());
    QStringList file;
    for (QAction* a : w->mainMenuBar()->actions().first()->menu()->actions())
        if (!a->isSeparator())
            file << a->objectName();
    EXPECT_EQ(file, (QStringList{"rvActionPPSave1", "rvActionPPSaveAs1", "ActionPageSetup1", "ActionPrintPreview1",
                                 "rvActionPrint1", "dxBarButtonClose"}));
}

// ---- Help and colours -----------------------------------------------------------------------------------

TEST_F(ReportFixture, F1InTheReportWindowOpensItsHelpPage) {
    qv::test::TestEnvironment withHelp; // a program folder with its help pages
    QStringList opened;
    qv::app::setUrlOpener([&](const QUrl& url) {
        opened << url.fileName();
        return true;
    });
    TPrintPreviewFrm1* w = showReport({"Help"});
    QTest::keyClick(w->GetActiveEditor(), Qt::Key_F1);
    qv::app::setUrlOpener({});
    EXPECT_EQ(opened, QStringList{"page-setup.html"});
    EXPECT_EQ(w->GetActiveEditor()->toPlainText(), "Help");
}

TEST_F(ReportFixture, AColourChosenInTheReportIsTheNextWindowsPreset) {
    module->FLastFontColor = 0x000000FF;
    QPointer<TPrintPreviewFrm1> w = showReport({"Colour"});
    auto* bars = w->findChild<TNoteBars*>();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->color(NoteColor::Font), 0x000000FF);
    // "More Colors..." with a green answer.
    dialogs->answerNext(DialogAnswer::colour(QColor(0, 128, 0)));
    for (QAction* a : bars->menu(NoteBarMenu::FontColor)->actions())
        if (a->objectName() == "dxBarButtonFontMoreColors")
            a->trigger();
    EXPECT_EQ(bars->color(NoteColor::Font), 0x00008000);
    w->close();
    ASSERT_TRUE(gone(w));
    EXPECT_EQ(module->FLastFontColor, 0x00008000);
}

// ---- Grid Lines and Hypertext Link -----------------------------------------------------------------------

TEST_F(ReportFixture, GridLinesAndHypertextLinkSitWhereTheirMenusListThemAndWork) {
    TPrintPreviewFrm1* w = showReport({"see www.example.com"});
    qv::RichTextEditor* e = w->GetActiveEditor();
    // The Table menu of the report and of the entry editor.
    QMenu* table = w->findChild<TNoteBars*>()->menu(NoteBarMenu::TableSubmenu);
    ASSERT_TRUE(table);
    bool tableInMainMenu = false;
    for (QAction* a : w->mainMenuBar()->actions())
        tableInMainMenu |= a->menu() == table;
    EXPECT_TRUE(tableInMainMenu);
    auto inRibbon = [&](QAction* a) {
        for (QToolButton* b : w->ribbonBar()->findChildren<QToolButton*>())
            if (b->defaultAction() == a)
                return true;
        return false;
    };
    struct Row {
        const char* command;
        bool inTableMenu, inRibbon;
        std::function<void()> prepare; // where the user puts the caret
        std::function<bool()> done;    // what the command did
        bool undoable;                 // one undo step takes it back; else it touches no undo at all
    };
    const QList<Row> rows = {
        {"rvActionTableGrid1", true, true, [] {}, [&] { return !e->showGridLines(); }, false},
        {"rvActionInsertHyperlink2", false, false,
         [&] {
             QTextCursor c(e->document());
             c.setPosition(4);
             c.setPosition(19, QTextCursor::KeepAnchor);
             e->setTextCursor(c);
         },
         [&] {
             QTextCursor c(e->document());
             c.setPosition(10);
             return qv::rt::tag(c.charFormat()) == "http://www.example.com";
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        QAction* a = module->Action(row.command);
        ASSERT_TRUE(a);
        EXPECT_TRUE(module->CommandWorks(row.command));
        EXPECT_EQ(table->actions().contains(a), row.inTableMenu);
        EXPECT_EQ(inRibbon(a), row.inRibbon);
        row.prepare();
        const QString before = qv::rt::dumpStructure(e->document());
        const int steps = e->document()->availableUndoSteps();
        module->UpdateActions();
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        EXPECT_TRUE(row.done());
        if (row.undoable) {
            e->undo(); // one step
            EXPECT_EQ(qv::rt::dumpStructure(e->document()), before);
        } else {
            EXPECT_EQ(e->document()->availableUndoSteps(), steps);
        }
    }
}

// What an assistive tool reads from a menu: its items' names, as the menu stands before it opens.
static QStringList heardItems(QMenu* menu) {
    QStringList out;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; iface && i < iface->childCount(); ++i)
        // An item that belongs to another (or a closed) menu is one the bridge leaves out.
        if (QAccessibleInterface* item = iface->child(i);
            item && item->isValid() && item->parent() && item->parent()->object() == menu)
            out << item->text(QAccessible::Name);
    return out;
}

TEST_F(ReportFixture, ASecondReportWindowOffersTheWholeFileMenuUnopened) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TPrintPreviewFrm1* w = showReport({"Body"});
        QMenu* file = w->mainMenuBar()->findChild<QMenu*>(QStringLiteral("dxBarSubItemFile"));
        ASSERT_NE(file, nullptr);
        const QStringList items = heardItems(file);
        for (const char* expected : {"Save", "Save As...", "Page Setup...", "Print Preview...", "Print...", "Close"})
            EXPECT_TRUE(items.contains(QString::fromLatin1(expected)))
                << expected << " not in " << items.join('|').toStdString();
        QPointer<TPrintPreviewFrm1> gone = w;
        w->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, qv::test::kStateWaitMs));
    }
}
