/*
 * Types into a live editor and follows links to check three things: corrections made at word ends,
 * addresses turned into links, and which link targets may be opened. Typing tests read the outcome
 * back from the document, where links() gathers the link ranges and sameFormat() compares
 * character formats. Opening tests put OpenedUrls in the desktop's place and a DialogRecorder in
 * the user's, so that both the URL passed on and the box shown can be counted. Most expectations
 * are character positions worked out from the literal text, so changing a typed string means
 * recounting the numbers that go with it.
 */
#include "EditorFixture.h"

#include "Controls.h"
#include "dialogs/DialogRecorder.h"
#include "editor/HyperlinkFrm.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTextBlock>
#include <QUrl>

namespace {

// Stands in for the desktop: records what would have been opened.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // openUrl() calls the handler by its name, so open has to stay a slot known to the moc. Only
    // the schemes listed here are caught.
    OpenedUrls() {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Handlers are registered for the whole process, so the list must match the one in the
    // constructor: a scheme left registered would outlast this object.
    ~OpenedUrls() override {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

struct LinkRun {
    int start = -1, end = -1;
    QString tag;
    TColor color = clNone;
};
// The links of the document, in order.
QList<LinkRun> links(QTextDocument* doc) {
    QList<LinkRun> runs;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // A fragment is a stretch of one format, and its position counts from the start of the
            // document, not of the paragraph.
            const QTextFragment fr = it.fragment();
            if (!qv::rt::isLink(fr.charFormat()))
                continue;
            // A link whose look changes midway is several fragments; touching ones with the same
            // tag count as one link. Neighbours with different tags stay apart, and so do links in
            // two paragraphs, since the break between them takes a position of its own.
            if (!runs.isEmpty() && runs.last().end == fr.position() && runs.last().tag == qv::rt::tag(fr.charFormat()))
                runs.last().end += fr.length();
            else
                runs.append({fr.position(), fr.position() + fr.length(), qv::rt::tag(fr.charFormat()),
                             qv::rt::textColor(fr.charFormat())});
        }
    return runs;
}

// Equal formats, or the properties in which they differ.
::testing::AssertionResult sameFormat(const QTextFormat& a, const QTextFormat& b) {
    if (a == b)
        return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    QMap<int, QVariant> pa = a.properties(), pb = b.properties();
    // Goes through the keys of both sides: a property set on one side only is compared with an
    // invalid QVariant and so gets reported too.
    for (int key : QSet<int>(pa.keyBegin(), pa.keyEnd()) | QSet<int>(pb.keyBegin(), pb.keyEnd()))
        if (pa.value(key) != pb.value(key))
            r << "property " << key << ": " << pa.value(key).toString().toStdString() << " / "
              << pb.value(key).toString().toStdString() << "; ";
    return r;
}

} // namespace

// Adds the single pair teh/the, so any "the" that turns up after "teh" was typed comes from the
// replacement list.
class TypingTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        module->FAutoCorrect.Add("teh", "the");
        // The replacement list alone, whatever the stored switches say.
        module->FAutoCorrect.Active = true;
        module->FAutoCorrect.CorrectSentenceCaps = module->FAutoCorrect.CorrectInitialCaps = false;
        module->FAutoCorrect.CorrectCapsLock = module->FAutoCorrect.AutomaticallyUseSuggestions = false;
    }
};

// Each row starts from an empty editor. A space, punctuation or Enter ends the word and corrects
// it; Delete, Insert and the movement keys do not. The whole word has to match, so "tehx" stays,
// and so does the "teh" inside a web address.
TEST_F(TypingTest, AutoCorrectRunsOnTypedWordEndsOnly) {
    struct Case {
        const char* typed;
        int key; // pressed after typing, 0 for none
        const char* expected;
    };
    const QList<Case> cases = {
        {"teh ", 0, "the "},
        {"teh.", 0, "the."},
        {"teh,", 0, "the,"},
        {"teh(", 0, "the("},
        {"teh", Qt::Key_Return, "the\n"},
        {"teh", Qt::Key_Delete, "teh"},
        {"teh", Qt::Key_Insert, "teh"},
        {"teh", Qt::Key_Down, "teh"},
        {"teh", Qt::Key_PageUp, "teh"},
        {"tehx ", 0, "tehx "},
        {"http://teh.org ", 0, "http://teh.org "},
    };
    for (const Case& c : cases) {
        editor->clear();
        QTest::keyClicks(editor, c.typed);
        if (c.key)
            QTest::keyClick(editor, Qt::Key(c.key));
        EXPECT_EQ(text(), c.expected) << c.typed << " + key " << c.key;
    }
    // Undo brings the word back as typed.
    editor->clear();
    QTest::keyClicks(editor, "teh ");
    ASSERT_EQ(text(), "the ");
    // The number of undo steps is left open. The loop ends at the wanted text or when nothing is
    // left to undo, and the check after it tells the two apart.
    while (editor->document()->isUndoAvailable() && text() != "teh")
        editor->undo();
    EXPECT_EQ(text(), "teh");
}

// The bold run begins after "some", so the word looked up is "teh" and not "someteh", giving
// "somethe ". The same keys in the Symbol font stay as typed.
TEST_F(TypingTest, AWordIsLookedUpFromTheStartOfItsFormattingRunAndNeverInASymbolFont) {
    QTest::keyClicks(editor, "some");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    editor->mergeCurrentCharFormat(bold);
    QTest::keyClicks(editor, "teh ");
    EXPECT_EQ(text(), "somethe ");

    editor->clear();
    QTextCharFormat symbol;
    symbol.setFontFamilies(QStringList{"Symbol"});
    editor->setCurrentCharFormat(symbol);
    QTest::keyClicks(editor, "teh ");
    EXPECT_EQ(text(), "teh ");

    editor->clear();
    // Active is still true here: this switch alone is enough to stop the replacement.
    module->FAutoCorrect.ReplaceAsYouType = false;
    QTest::keyClicks(editor, "teh ");
    EXPECT_EQ(text(), "teh ");
}

TEST_F(TypingTest, TypedAddressesBecomeLinksUpToTheirEdges) {
    struct Case {
        const char* typed;
        int start, end;
        const char* tag;
    };
    const QList<Case> cases = {
        {"http://a.b ", 0, 10, "http://a.b"},
        {"(http://a.b) ", 1, 11, "http://a.b"},
        {"see \"https://x.org/p?q=1\" ", 5, 24, "https://x.org/p?q=1"},
        {"go to http://a.b/c. ", 6, 18, "http://a.b/c"},
        {"me@example.org ", 0, 14, "mailto:me@example.org"},
        {"mailto:me@example.org ", 0, 21, "mailto:me@example.org"},
        {"www.example.org ", 0, 15, "http://www.example.org"},
        {"(see) x@y ", -1, -1, nullptr},
        {"http:// ", -1, -1, nullptr},
        {"javascript:alert(1) ", -1, -1, nullptr},
        {"file:///etc/passwd ", -1, -1, nullptr},
    };
    for (const Case& c : cases) {
        editor->clear();
        QTest::keyClicks(editor, c.typed);
        // Linking changes only the format. The scheme put before a www or mail address shows in
        // the tag, never in the text.
        EXPECT_EQ(text(), c.typed);
        const QList<LinkRun> found = links(editor->document());
        // Rows without a tag expect no link at all, so their -1 positions are not compared.
        if (!c.tag) {
            EXPECT_TRUE(found.isEmpty()) << c.typed;
            continue;
        }
        ASSERT_EQ(found.size(), 1) << c.typed;
        EXPECT_EQ(found[0].start, c.start) << c.typed;
        EXPECT_EQ(found[0].end, c.end) << c.typed;
        EXPECT_EQ(found[0].tag, c.tag) << c.typed;
        EXPECT_EQ(found[0].color, 0x00C45E2B) << c.typed;
    }
}

TEST_F(TypingTest, TextTypedAfterALinkIsPlainAndEnterEndsAnAddressToo) {
    QTest::keyClicks(editor, "http://a.b next");
    ASSERT_EQ(links(editor->document()).size(), 1);
    EXPECT_EQ(links(editor->document())[0].end, 10);

    editor->clear();
    QTest::keyClicks(editor, "http://a.b");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(links(editor->document()).size(), 1);
    // Enter still has to break the paragraph after making the link: the caret stands at the start
    // of the second block.
    EXPECT_EQ(editor->textCursor().block().blockNumber(), 1);
    EXPECT_EQ(editor->textCursor().positionInBlock(), 0);
    QTest::keyClicks(editor, "x");
    EXPECT_EQ(links(editor->document())[0].end, 10);
}

// A note in the note font holding links of every origin: typed addresses, one from the Hyperlink dialog
// at the end of a paragraph, and one stored in a font of its own. Text typed at the end of any of them,
// right away and after the note went through its stream, has the format of the text around the link.
TEST_F(TypingTest, TextTypedAtALinksEndHasTheFormatOfTheTextAroundIt) {
    module->ApplyEditorDefaults(editor, false);
    QTest::keyClicks(editor, "see www.example.org and mail bob@example.net next ");
    qv::test::DialogRecorder recorder;
    // Queued before the action is triggered, because the dialog is answered while the action runs.
    recorder.answerNext([](const qv::DialogRequest& r) {
        auto* d = qobject_cast<THyperlinkFrm*>(r.dialog);
        EXPECT_NE(d, nullptr);
        // A fatal assertion cannot be used in a lambda that returns a value, so a wrong dialog is
        // noted as a failure and cancelled.
        if (!d)
            return qv::DialogAnswer::cancel();
        d->show();
        QApplication::processEvents();
        QTest::keyClicks(qv::test::control<QLineEdit>(d, "linkEdit"), "x.example");
        QTest::keyClick(qv::test::control<QLineEdit>(d, "linkEdit"), Qt::Key_Return);
        return qv::DialogAnswer::fromDialog(d);
    });
    editor->setFocus();
    trigger("rvActionInsertHyperlink1");
    ASSERT_EQ(recorder.count(qv::DialogKind::Dialog), 1);
    ASSERT_EQ(text(), "see www.example.org and mail bob@example.net next http://x.example");
    // The first fragment is the plain "see ", which serves as the model for text around a link.
    // The check after it makes sure that the model is not a link itself.
    const QTextCharFormat note = editor->document()->begin().begin().fragment().charFormat();
    ASSERT_FALSE(qv::rt::isLink(note));
    // Typing straight after the dialog's link.
    QTest::keyClicks(editor, "Z");
    QTextCursor typed(editor->document());
    // A cursor reports the format of the character before it. The text was 66 characters long, so
    // the Z is character 66 and is read from position 67.
    typed.setPosition(67);
    EXPECT_TRUE(sameFormat(typed.charFormat(), note));
    // Takes the Z out again, so that the stream stored below holds the links with nothing typed
    // after them.
    QTest::keyClick(editor, Qt::Key_Backspace);
    ASSERT_EQ(text(), "see www.example.org and mail bob@example.net next http://x.example");
    // A second paragraph with a link in a font other than the note's, as a stored note may hold.
    QTextCursor c(editor->document());
    c.movePosition(QTextCursor::End);
    c.insertBlock(editor->document()->lastBlock().blockFormat(), note);
    c.insertText("read ", note);
    QTextCharFormat other = note;
    other.setFontFamilies({QStringLiteral("DejaVu Serif")});
    other.setFontPointSize(13);
    c.setCharFormat(other);
    qv::rt::insertLink(c, "www.other.org", "http://www.other.org");
    c.insertText(" end", note);
    // Taken before anything is typed at the links, so each later load brings back the same text,
    // and the fixed positions 19 and 66 hold.
    const QByteArray stored = editor->noteStream();

    // The links, from the back, so that what is typed does not move the places still to come.
    const QStringList cases = {"www.other.org", "http://x.example", "bob@example.net", "www.example.org"};
    // A failed ASSERT in here leaves only the lambda; the test itself goes on with its next part.
    auto typeAfterLinks = [&](const char* pass) {
        for (const QString& link : cases) {
            SCOPED_TRACE(std::string(pass) + ": after " + link.toStdString());
            // The plain text has one character for each paragraph break, so an index into it is
            // also a document position.
            const int end = int(editor->document()->toPlainText().indexOf(link) + link.size());
            QTextCursor at(editor->document());
            at.setPosition(end);
            // Makes sure that the character before the caret belongs to the link; otherwise the
            // plain Z would prove nothing.
            ASSERT_TRUE(qv::rt::isLink(at.charFormat()));
            // Places the caret with a real click, one pixel right of the caret's place, and then
            // checks that it landed exactly at the link's end.
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(at).center() + QPoint(1, 0));
            ASSERT_EQ(editor->textCursor().position(), end);
            QTest::keyClicks(editor, "Z");
            at.setPosition(end + 1);
            EXPECT_EQ(editor->document()->characterAt(end), QLatin1Char('Z'));
            EXPECT_TRUE(sameFormat(at.charFormat(), editor->document()->begin().begin().fragment().charFormat()));
        }
    };
    typeAfterLinks("as made");

    // Saved and read again: the links come back as they were and typing after them is as before.
    ASSERT_TRUE(editor->loadNoteStream(stored));
    typeAfterLinks("reopened");

    // Bold chosen at a link's end holds for what is typed there, in the note's font and no link.
    ASSERT_TRUE(editor->loadNoteStream(stored));
    QTextCursor link(editor->document());
    link.setPosition(19);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(link).center() + QPoint(1, 0));
    ASSERT_EQ(editor->textCursor().position(), 19);
    trigger("rvActionFontBold1");
    QTest::keyClicks(editor, "B");
    link.setPosition(20);
    // The expected format is the plain one with only the weight changed, so a leftover link
    // property or font would make the comparison fail.
    QTextCharFormat bold = editor->document()->begin().begin().fragment().charFormat();
    bold.setFontWeight(QFont::Bold);
    EXPECT_TRUE(sameFormat(link.charFormat(), bold));

    // Enter at a link's end starts a paragraph in the note's format.
    ASSERT_TRUE(editor->loadNoteStream(stored));
    QTextCursor end(editor->document());
    end.setPosition(66);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(end).center() + QPoint(1, 0));
    ASSERT_EQ(editor->textCursor().position(), 66);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "W");
    EXPECT_EQ(editor->textCursor().block().text(), "W");
    EXPECT_TRUE(
        sameFormat(editor->textCursor().charFormat(), editor->document()->begin().begin().fragment().charFormat()));
    // The paragraph's own character format counts as well as that of the W, since an emptied
    // paragraph has nothing else to give to new text.
    EXPECT_FALSE(qv::rt::isLink(editor->textCursor().block().charFormat()));
}

// At the start of a paragraph a cursor takes its format from the character after it, here the
// link's. The Q must not inherit that: the link moves from 0-13 to 1-14, and Q has the format of
// the "r" in "rest", read from position 16.
TEST_F(TypingTest, TextTypedBeforeALinkThatStartsAParagraphIsNoPartOfIt) {
    QTest::keyClicks(editor, "www.start.org rest");
    ASSERT_EQ(links(editor->document()).size(), 1);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClicks(editor, "Q");
    EXPECT_EQ(text(), "Qwww.start.org rest");
    const QList<LinkRun> found = links(editor->document());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].start, 1);
    EXPECT_EQ(found[0].end, 14);
    QTextCursor q(editor->document());
    q.setPosition(1);
    QTextCursor rest(editor->document());
    rest.setPosition(16);
    EXPECT_TRUE(sameFormat(q.charFormat(), rest.charFormat()));
}

// ---- Opening links -------------------------------------------------------------------------------------

class OpenLinkTest : public EditorFixture {};

// All three files have the same content, so the outcome rests on other things: notes.txt leads to
// a question, run.txt is refused once it has the execute permission, and app.desktop is refused
// without having it.
TEST_F(OpenLinkTest, WebAndMailOpenLocalPathsAskAndProgramsAndOtherSchemesAreRefused) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("notes.txt");
    const QString script = dir.filePath("run.txt");
    const QString launcher = dir.filePath("app.desktop");
    for (const QString& p : {doc, script, launcher}) {
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);

    enum Ask { NoBox, Question, Refusal };
    struct Case {
        QString target;
        int answer; // to a question
        Ask box;
        QString opened; // "" = nothing
    };
    const QList<Case> cases = {
        {"http://example.org/a b", 0, NoBox, "http://example.org/a b"},
        {"https://example.org", 0, NoBox, "https://example.org"},
        {"mailto:me@example.org", 0, NoBox, "mailto:me@example.org"},
        {"HTTP://EXAMPLE.ORG", 0, NoBox, "http://example.org"},
        {doc, IDNO, Question, ""},
        {doc, IDYES, Question, QUrl::fromLocalFile(doc).toString()},
        {QUrl::fromLocalFile(doc).toString(), IDYES, Question, QUrl::fromLocalFile(doc).toString()},
        {dir.path(), IDYES, Question, QUrl::fromLocalFile(dir.path()).toString()},
        {script, IDYES, Refusal, ""},
        {launcher, IDYES, Refusal, ""},
        {"/bin/sh", IDYES, Refusal, ""},
        {"javascript:alert(1)", IDYES, Refusal, ""},
        {"ftp://example.org/f", 0, NoBox, "ftp://example.org/f"}, // a link the editor makes opens too
        {"smb://server/share", IDYES, Refusal, ""},
        {"relative/path.txt", IDYES, Refusal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // Made anew for each row, so the counts start at zero and the handlers are given back at
        // the end of the turn.
        OpenedUrls opened;
        qv::test::DialogRecorder recorder;
        // An answer is queued only where a question is expected; the IDYES in the refusal rows is
        // not used.
        if (c.box == Question)
            recorder.answerNext(c.answer);
        const bool result = module->OpenLink(c.target);
        // OpenLink returns true exactly when a URL was passed on, so a question answered with No
        // gives false.
        EXPECT_EQ(result, !c.opened.isEmpty());
        ASSERT_EQ(opened.urls.size(), c.opened.isEmpty() ? 0 : 1);
        if (!c.opened.isEmpty()) {
            EXPECT_EQ(opened.urls[0].toString(), c.opened);
        }
        EXPECT_EQ(recorder.count(qv::DialogKind::MessageBox), c.box == NoBox ? 0 : 1);
        if (c.box != NoBox) {
            // The low four bits of the flags hold the set of buttons; the mask drops the rest,
            // such as the icon.
            EXPECT_EQ(recorder.entries().back().request.flags & 0xF, c.box == Question ? MB_YESNO : MB_OK);
        }
    }
}

// The link text says nothing about the target, so the decision has to come from the tag. "click
// me" covers positions 0 to 8 and " and me" 8 to 15, so the clicks at 2 and 12 fall inside the
// first and the second link.
TEST_F(OpenLinkTest, CtrlClickOnAPastedLinkToAProgramIsRefused) {
    QTextCursor c = editor->textCursor();
    qv::rt::insertLink(c, "click me", "file:///bin/sh");
    qv::rt::insertLink(c, " and me", "https://example.org/");
    editor->setTextCursor(c);
    QApplication::processEvents();
    OpenedUrls opened;
    qv::test::DialogRecorder recorder;
    auto clickAt = [&](int pos) {
        QTextCursor at(editor->document());
        at.setPosition(pos);
        // Three pixels to the right puts the click on a character rather than on the edge between
        // two.
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          editor->cursorRect(at).center() + QPoint(3, 0));
    };
    clickAt(2);
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_EQ(recorder.count(qv::DialogKind::MessageBox), 1);
    clickAt(12);
    // A size of one also shows that the refused click has added nothing.
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toString(), "https://example.org/");
}

#include "TypingAndLinksTest.moc"
