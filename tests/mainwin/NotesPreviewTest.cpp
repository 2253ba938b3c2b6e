// The notes preview under a grid row, opened from the real main window and driven as a user would.
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "editor/RecordPreviewFrm.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/Skins.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"
#include "CalendarRows.h"
#include "Controls.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "DateSerials.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using qv::test::at;

QByteArray noteOf(const QString& text) {
    QTextDocument doc;
    doc.setPlainText(text);
    return qv::rt::writeNoteStream(&doc);
}

// "Visit the site" with "site" linked to the address.
QByteArray noteWithLink(const QString& address) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Visit the "));
    qv::rt::insertLink(c, QStringLiteral("site"), address);
    return qv::rt::writeNoteStream(&doc);
}

// Stands in for the desktop: records what would have been opened.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

QByteArray paragraphs(int n) {
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("Paragraph %1 of the note").arg(i);
    return noteOf(lines.join(QLatin1Char('\n')));
}

TEST(EntryPreviewPlace, GrowsThenFitsTheScreen) {
    struct Case {
        const char* name;
        int y, overflow;
        QRect expected;
    };
    // A 1000-pixel screen, a form of 102 at x 10 and width 400, minimum height 70.
    const Case cases[] = {
        {"a short note keeps its height", 300, -20, QRect(10, 300, 400, 102)},
        {"a long note grows by its overflow", 300, 150, QRect(10, 300, 400, 252)},
        {"near the bottom it shrinks to the room below", 900, 150, QRect(10, 900, 400, 100)},
        {"with too little room it opens above, its bottom at the point", 950, 150, QRect(10, 698, 400, 252)},
        {"too tall for above too: from the top down to the point", 950, 1000, QRect(10, 0, 400, 950)},
        {"no overflow never moves, even at the bottom", 990, 0, QRect(10, 990, 400, 102)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceEntryPreview(10, c.y, 400, 102, c.overflow, 1000, 70), c.expected) << c.name;
}

// A paragraph too long to lay out quickly is cut after a whole cluster, never inside a letter with
// its marks or a character outside the basic plane, and the cut is marked; the paragraphs around it
// stay whole.
TEST(EntryPreviewCopy, CutsLongParagraphsAfterAWholeClusterAndMarksTheCut) {
    struct Case {
        const char* what;
        QString cluster;
    };
    for (const Case& c : {Case{"letters", QStringLiteral("w")}, Case{"combining marks", QStringLiteral("e\u0301")},
                          Case{"surrogate pairs", QStringLiteral("\U0001F44D")}}) {
        SCOPED_TRACE(c.what);
        // Clusters from an odd offset on: a cut at an even count of characters falls inside one.
        const QString paragraph = QStringLiteral("a") + c.cluster.repeated(20000);
        auto note = std::make_unique<QTextDocument>();
        note->setPlainText(QStringLiteral("Before\n") + paragraph + QStringLiteral("\nAfter"));
        double height = 0;
        bool cut = false;
        const std::unique_ptr<QTextDocument> shown = PreviewCopy(std::move(note), 100, 100, &height, &cut);
        EXPECT_TRUE(cut);
        EXPECT_GE(height, 100);
        ASSERT_EQ(shown->blockCount(), 3);
        EXPECT_EQ(shown->firstBlock().text(), QStringLiteral("Before"));
        EXPECT_EQ(shown->lastBlock().text(), QStringLiteral("After"));
        const QString kept = shown->findBlockByNumber(1).text();
        ASSERT_GT(kept.size(), 1000);
        EXPECT_EQ(kept.back(), QChar(u'\u2026'));
        const QString before = kept.chopped(1);
        EXPECT_TRUE(paragraph.startsWith(before));
        EXPECT_EQ((before.size() - 1) % c.cluster.size(), 0) << before.size();
    }
}

TEST(EntryPreviewFrame, CursorZonesAndEdges) {
    const QSize form(300, 120);
    const QSize minimum(200, 70);
    const QRect viewer(5, 24, 290, 91);
    struct Case {
        QPoint p;
        Qt::CursorShape cursor;
        const char* edge;
    };
    const Case cases[] = {
        {{150, 60}, Qt::ArrowCursor, ""},        {{2, 10}, Qt::ArrowCursor, ""}, // above the caption rule
        {{298, 60}, Qt::SizeHorCursor, "R"},     {{2, 60}, Qt::SizeHorCursor, "L"},
        {{150, 118}, Qt::SizeVerCursor, "D"},    {{5, 115}, Qt::SizeBDiagCursor, "LD"},
        {{295, 115}, Qt::SizeFDiagCursor, "RD"},
    };
    for (const Case& c : cases) {
        const Qt::CursorShape shown = PreviewSizeCursor(c.p, form, Qt::NoButton);
        EXPECT_EQ(shown, c.cursor) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(PreviewResizeEdge(shown, c.p, viewer, minimum), QString::fromLatin1(c.edge));
    }
    EXPECT_EQ(PreviewSizeCursor({298, 60}, form, Qt::LeftButton | Qt::RightButton | Qt::MiddleButton), Qt::ArrowCursor);
}

class NotesPreviewTest : public qv::test::ProgramFixture {
protected:
    NotesPreviewTest() : ProgramFixture({.commandModule = true}) {}
    void SetUp() override {
        ProgramFixture::SetUp();
        RegisterEntryPreview();
        TMainFrm& m = startMain(false);
        ASSERT_TRUE(m.created());
        m.resize(900, 700);
        m.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m, qv::test::kStateWaitMs));
    }
    void TearDown() override {
        if (recordPreviewForm())
            delete recordPreviewForm();
        main.reset();
        qv::app::setEntryPreview(nullptr);
        ProgramFixture::TearDown();
    }
    // An entry of 7 May; without a note its Description stays NULL.
    qint64 addEntry(const QString& title, const QByteArray& note) {
        QVariantMap row{
            {"Title", title}, {"B_Date", at(2024, 5, 7, 9)}, {"End_Date", at(2024, 5, 7, 10)}, {"All_Day", "N"}};
        if (!note.isEmpty())
            row.insert(QStringLiteral("Description"), note);
        return qv::test::insertCalendarRow(db->ADOConnection1, row);
    }
    void showDay() {
        db->ReloadEntries();
        main->navigator()->selectRange(QDate(2024, 5, 7), QDate(2024, 5, 7));
        QCoreApplication::processEvents();
    }
    int rowOf(const QString& title) const {
        TEntriesModel* m = main->gridView()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->row(r).title == title)
                return r;
        return -1;
    }
    // A left click on the row's cell of the column, then the queued preview.
    void clickCell(const QString& title, int column, Qt::KeyboardModifiers mods = {}) {
        TGridView* g = main->gridView();
        const QRect cell = g->visualRect(g->model()->index(rowOf(title), column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, cell.center());
        QCoreApplication::processEvents();
    }
};

TEST_F(NotesPreviewTest, AClickOnTheNoteMarkOpensTheNoteUnderTheRowAtTheGridsWidth) {
    addEntry(QStringLiteral("short"), noteOf(QStringLiteral("One line")));
    addEntry(QStringLiteral("long"), paragraphs(30));
    addEntry(QStringLiteral("none"), {});
    showDay();
    ASSERT_GE(rowOf(QStringLiteral("none")), 0);

    // Not the Info cell, or a row without a note, or with Ctrl: nothing opens.
    clickCell(QStringLiteral("short"), TEntriesModel::Title);
    EXPECT_EQ(recordPreviewForm(), nullptr);
    clickCell(QStringLiteral("none"), TEntriesModel::Info);
    EXPECT_EQ(recordPreviewForm(), nullptr);
    clickCell(QStringLiteral("short"), TEntriesModel::Info, Qt::ControlModifier);
    EXPECT_EQ(recordPreviewForm(), nullptr);

    clickCell(QStringLiteral("short"), TEntriesModel::Info);
    ASSERT_NE(recordPreviewForm(), nullptr);
    TRecordPreviewFrm* preview = recordPreviewForm();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(qv::test::control<TPreviewViewer>(preview, "noteViewer")->toPlainText(), QStringLiteral("One line"));
    EXPECT_EQ(preview->height(), 102); // a short note keeps the design height
    TGridView* g = main->gridView();
    EXPECT_EQ(preview->width(), g->contentsRect().width());
    const QRect cell = g->visualRect(g->model()->index(rowOf(QStringLiteral("short")), TEntriesModel::Info));
    EXPECT_EQ(preview->x(), g->mapToGlobal(QPoint(0, 0)).x() + 1);
    EXPECT_NEAR(preview->y(), g->viewport()->mapToGlobal(cell.bottomLeft()).y() + 4, 1);
    EXPECT_TRUE(preview->capturesMouse());

    // A press outside while it holds the mouse closes it.
    QPointer<TRecordPreviewFrm> guard(preview);
    QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(-5, -5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(recordPreviewForm(), nullptr);

    // A long note grows the popup by exactly what did not fit.
    clickCell(QStringLiteral("long"), TEntriesModel::Info);
    ASSERT_NE(recordPreviewForm(), nullptr);
    preview = recordPreviewForm();
    EXPECT_GT(preview->height(), 102);
    const TPreviewViewer* viewer = qv::test::control<TPreviewViewer>(preview, "noteViewer");
    EXPECT_EQ(viewer->viewport()->height(), int(std::ceil(viewer->document()->size().height())));
    EXPECT_EQ(viewer->verticalScrollBar()->maximum(), 0);
}

// In German the note and its icon are heard in German, and nothing of the popup by an object's name.
TEST_F(NotesPreviewTest, ThePopupIsHeardInTheInterfaceLanguage) {
    addEntry(QStringLiteral("short"), noteOf(QStringLiteral("One line")));
    showDay();
    LoadLanguageFile(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
    clickCell(QStringLiteral("short"), TEntriesModel::Info);
    TRecordPreviewFrm* preview = recordPreviewForm();
    ASSERT_NE(preview, nullptr);
    QStringList names;
    for (const QWidget* w : preview->findChildren<QWidget*>())
        if (!w->accessibleName().isEmpty())
            names << w->objectName() + QLatin1Char('=') + w->accessibleName();
    names.sort();
    EXPECT_EQ(names.join(QLatin1Char('|')).toStdString(),
              "closeIcon=Schließen|noteIcon=Notiz|noteViewer=Notiz|titleLabel=Details");
    CloseLanguageFile();
}

// A note of one paragraph of a million letters without a blank, as a pasted key or log: laid out
// whole it would hold the program for half a minute. The popup takes all the room the screen gives it
// at the row and opens at the note's start, showing a copy cut to what could fill the screen, the cut
// marked; Save To File still writes the note whole.
TEST_F(NotesPreviewTest, AnUnbrokenParagraphOpensAtItsStartCutToTheScreenAsTallAsTheScreenAllows) {
    QString text(1000000, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(u'a' + char16_t(i * 7 % 26));
    addEntry(QStringLiteral("unbroken"), noteOf(text));
    showDay();
    clickCell(QStringLiteral("unbroken"), TEntriesModel::Info);
    TRecordPreviewFrm* preview = recordPreviewForm();
    ASSERT_NE(preview, nullptr);
    const TPreviewViewer* viewer = qv::test::control<TPreviewViewer>(preview, "noteViewer");
    // The viewer's own document is the cut copy: the note's beginning, then the mark.
    const QString shown = viewer->document()->toPlainText();
    EXPECT_LT(viewer->document()->characterCount(), 100000);
    ASSERT_GT(shown.size(), 1000);
    EXPECT_EQ(shown.back(), QChar(u'\u2026'));
    EXPECT_EQ(shown.chopped(1), text.left(shown.size() - 1));
    EXPECT_EQ(viewer->textCursor().position(), 0);
    EXPECT_EQ(viewer->verticalScrollBar()->value(), 0);
    EXPECT_GT(viewer->verticalScrollBar()->maximum(), 0);
    TGridView* g = main->gridView();
    const QRect cell = g->visualRect(g->model()->index(rowOf(QStringLiteral("unbroken")), TEntriesModel::Info));
    const int y = g->viewport()->mapToGlobal(cell.bottomLeft()).y() + 4;
    const int screenBottom = QGuiApplication::primaryScreen()->geometry().bottom() + 1;
    const QRect expected = PlaceEntryPreview(preview->x(), y, preview->width(), 102, 1 << 24, screenBottom, 70);
    EXPECT_NEAR(preview->y(), expected.y(), 1);
    EXPECT_NEAR(preview->height(), expected.height(), 1);

    QTemporaryDir dir;
    qv::test::DialogRecorder dialogs;
    dialogs.answerNext(qv::DialogAnswer::file(dir.filePath(QStringLiteral("note.txt")),
                                              QStringLiteral("Text Files - Unicode (*.txt)")));
    preview->popupMenu()->findChild<QAction*>(QStringLiteral("dxBarButtonRTFSaveToFile"))->trigger();
    QFile saved(dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QString written = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    written.remove(QChar(u'\ufeff')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    EXPECT_EQ(written.size(), text.size());
    EXPECT_TRUE(written == text);
}

// A note of ordinary paragraphs, however many, is shown as it is: nothing is cut.
TEST_F(NotesPreviewTest, ANoteOfShortParagraphsIsShownUncut) {
    addEntry(QStringLiteral("lines"), paragraphs(3000));
    showDay();
    clickCell(QStringLiteral("lines"), TEntriesModel::Info);
    ASSERT_NE(recordPreviewForm(), nullptr);
    const TPreviewViewer* viewer = qv::test::control<TPreviewViewer>(recordPreviewForm(), "noteViewer");
    EXPECT_EQ(viewer->document()->blockCount(), 3000);
    EXPECT_TRUE(viewer->document()->lastBlock().text().endsWith(QStringLiteral("Paragraph 3000 of the note")));
    EXPECT_FALSE(viewer->document()->toPlainText().contains(QChar(u'\u2026')));
}

TEST_F(NotesPreviewTest, TheViewerSelectsCopiesAndResizesWithinItsLimits) {
    addEntry(QStringLiteral("note"), noteOf(QStringLiteral("Copy me whole")));
    showDay();
    clickCell(QStringLiteral("note"), TEntriesModel::Info);
    ASSERT_NE(recordPreviewForm(), nullptr);
    TRecordPreviewFrm* preview = recordPreviewForm();

    // The first press inside ends the capture and reaches the viewer.
    TPreviewViewer* viewer = qv::test::control<TPreviewViewer>(preview, "noteViewer");
    QTest::mouseClick(preview, Qt::LeftButton, {}, viewer->mapTo(preview, QPoint(10, 10)));
    EXPECT_FALSE(preview->capturesMouse());
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(viewer->textCursor().selectedText(), QStringLiteral("Copy me whole"));
    QTest::keyClick(viewer, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Copy me whole"));

    // Dragging the left edge far right stops at the minimum width; the bottom edge up at the minimum height.
    auto drag = [&](const QPoint& from, const QPoint& to) {
        QWidget* frame = qv::test::control<QFrame>(preview, "frame");
        QMouseEvent hover(QEvent::MouseMove, from, preview->mapToGlobal(from), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(frame, &hover);
        QMouseEvent press(QEvent::MouseButtonPress, from, preview->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(frame, &press);
        // The pointer travels pixel by pixel; each step in the frame's coordinates of the moment.
        const QPoint start = preview->mapToGlobal(from);
        const int steps = (to - from).manhattanLength();
        for (int i = 1; i <= steps; ++i) {
            const QPoint global = start + (to - from) * i / steps;
            const QPoint step = global - preview->mapToGlobal(QPoint(0, 0));
            QMouseEvent move(QEvent::MouseMove, step, global, Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(frame, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, preview->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(frame, &release);
    };
    const int right = preview->geometry().right();
    drag(QPoint(2, 60), QPoint(preview->width() - 50, 60));
    EXPECT_EQ(preview->width(), 200);
    EXPECT_EQ(preview->geometry().right(), right); // the right edge stayed
    EXPECT_EQ(preview->FResizeEdge, QStringLiteral("L"));
    drag(QPoint(100, preview->height() - 2), QPoint(100, 10));
    EXPECT_EQ(preview->height(), 70);
    EXPECT_EQ(preview->FResizeEdge, QStringLiteral("D"));

    // Esc closes it.
    QPointer<TRecordPreviewFrm> guard(preview);
    QTest::keyClick(viewer, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(NotesPreviewTest, OnlyACtrlClickFollowsALink) {
    addEntry(QStringLiteral("link"), noteWithLink(QStringLiteral("https://example.org/")));
    showDay();
    clickCell(QStringLiteral("link"), TEntriesModel::Info);
    ASSERT_NE(recordPreviewForm(), nullptr);
    TPreviewViewer* viewer = qv::test::control<TPreviewViewer>(recordPreviewForm(), "noteViewer");
    OpenedUrls opened;
    QTextCursor onLink(viewer->document());
    onLink.setPosition(12);
    const QPoint p = viewer->cursorRect(onLink).center();
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(opened.urls.isEmpty());
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::ControlModifier, p);
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))}));
}

} // namespace

#include "NotesPreviewTest.moc"
