/*
 * Tests the update check against a local HTTP server: what it downloads, when it opens its window,
 * what the window offers and what is stored afterwards. ListSpec and makeList build the version
 * list, check() runs one request through the event loop to its end, and the helpers then read the
 * window and the registry. A manual check reports its result in any case, a silent one only a new
 * version that is not skipped. An open window blocks further checks, so loops close it before the
 * next round. Links go to a recording opener and message boxes to a recorder, so nothing leaves
 * the test.
 */
#include "info/UpdateCheck.h"
#include "info/UpdateCheckerFrm.h"
#include "info/Updater.h"

#include "app/Settings.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/SharedFunctions.h"
#include "platform/core/DateSerial.h"
#include "platform/registry/Registry.h"
#include "dialogs/DialogRecorder.h"
#include "Controls.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "SettingsModel.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextBlock>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using qv::test::HttpServer;
using qv::test::waitFor;

namespace {

const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");
const QByteArray kPath = "/versions/quorvel.xml";

// The defaults describe a version newer than the program: the tests treat 2201 as the program's
// own number, so 2202 is an update. Tests change only the fields they are about.
struct ListSpec {
    int number = 2202;
    QByteArray versionText = "v2.3";
    QByteArray download = "https://www.velmora.example/download/";
    QByteArray changes = "https://www.velmora.example/history/";
    // An empty text here, or in the two links above, gives an element without an English entry, as
    // for a list that does not offer that item.
    QByteArray note;
    QByteArray noteUrl;
    bool showNote = true;
};

// The value goes into the attribute as it is, without escaping, so it must not contain quotes, "<"
// or "&".
QByteArray entry(const QByteArray& value, const char* language = "English") {
    return "<e language=\"" + QByteArray(language) + "\" value=\"" + value + "\"/>";
}

QByteArray makeList(const ListSpec& s) {
    QByteArray doc = "<VersionInfo><Title>Quorvel</Title><VersionText>" + s.versionText +
                     "</VersionText><VersionNumber>" + QByteArray::number(s.number) + "</VersionNumber><ShowNote>" +
                     (s.showNote ? "True" : "False") + "</ShowNote>";
    // A German entry first: the window takes the first English one.
    doc += "<Download>" + entry("https://de.example/", "German") + (s.download.isEmpty() ? "" : entry(s.download)) +
           "</Download>";
    // The element itself stays even when there is nothing to put in it, so an empty field tests a
    // missing entry and not a missing element.
    doc += "<Changes>" + (s.changes.isEmpty() ? QByteArray() : entry(s.changes)) + "</Changes>";
    doc += "<Note>" + (s.note.isEmpty() ? QByteArray() : entry(s.note)) + "</Note>";
    doc += "<NoteURL>" + (s.noteUrl.isEmpty() ? QByteArray() : entry(s.noteUrl)) + "</NoteURL>";
    return doc + "</VersionInfo>";
}

// Holds the server, the test environment and the two recorders for one test. Settings, timeout,
// opener and language are program-wide, so SetUp puts them into a known state and TearDown removes
// what would reach the next test.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<qv::test::TestEnvironment>(false);
        recorder = std::make_unique<qv::test::DialogRecorder>();
        qv::settings::instance().setValue(qv::settings::Key::AutoCheckUpdates, true);
        // Points the check at the local server; the two settings below make it look as if no check
        // was ever made and no version skipped.
        qv::test::setApplied(qv::settings::Key::UpdateListUrl, server.url(QString::fromLatin1(kPath)));
        qv::test::setApplied(qv::settings::Key::UpdateChecked, 0);
        qv::test::setApplied(qv::settings::Key::NotRemindVersion, 0);
        // Records the address and reports success, so no browser or mail program starts. The
        // function captures this fixture and must be taken out again in TearDown.
        qv::app::setUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        // Set each time because the test of failed checks shortens it for one of its cases.
        qv::info::SetUpdateCheckTimeout(TMyUpdater::DefaultTimeoutMs);
    }
    void TearDown() override {
        // A window is still here when a test ended without closing it, for instance after a failed
        // assertion. Left open, it would block the checks of the next test.
        if (updateCheckerFrm())
            delete updateCheckerFrm();
        qv::app::setUrlOpener({});
        CloseLanguageFile();
        recorder.reset();
    }

    // Runs a check to its end; what it showed is then in place.
    void check(bool silent) {
        // The count must grow by exactly one. With a window still open the start does nothing, and
        // this shows the mistake at once. Checks that do not reach the server cannot use this
        // helper.
        const int before = server.requestCount();
        qv::info::StartUpdateCheck(silent);
        ASSERT_TRUE(waitFor([] { return qv::info::RunningUpdateCheck() == nullptr; }, qv::test::kStateWaitMs));
        EXPECT_EQ(server.requestCount(), before + 1);
    }
    // A control of the open window, as a user finds it.
    template <class W> static W* ctl(const char* name) { return qv::test::control<W>(updateCheckerFrm(), name); }
    QString viewerText() { return ctl<QTextEdit>("messageView")->toPlainText(); }
    // Gives -1 when the key or the value is missing, which keeps "nothing written" apart from a
    // stored 0, the value for "no version skipped".
    static int stored(const char* name) {
        qv::Registry reg;
        if (!reg.openKeyReadOnly(kOptions) || !reg.valueExists(QString::fromLatin1(name)))
            return -1;
        return reg.readInteger(QString::fromLatin1(name));
    }
    // The day as a whole number, in the form in which the check stores it.
    static int today() { return int(qv::toDateSerial(QDate::currentDate())); }
    // The wait is needed because the window is released from the event loop, and until then a new
    // check would not start.
    void closeWindow() {
        QTest::mouseClick(ctl<QPushButton>("okButton"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([] { return !updateCheckerFrm(); }));
    }

    // Members are destroyed in reverse order, so the server outlives the environment and the
    // recorders declared after it.
    HttpServer server;
    std::unique_ptr<qv::test::TestEnvironment> env;
    std::unique_ptr<qv::test::DialogRecorder> recorder;
    QStringList opened;
};

TEST_F(UpdateCheckTest, ManualCheckOfTheSameVersionSaysUpToDate) {
    ListSpec s;
    // The program's own number, which makes this list "not newer".
    s.number = 2201;
    s.versionText = "v2.2";
    server.serve(kPath, makeList(s));
    {
        qv::Registry reg;
        reg.openKey(kOptions, true);
        // A mark written straight into the registry. It must survive the closing of the window,
        // which proves that nothing was stored over it.
        reg.writeInteger(QStringLiteral("NotRemindVersion"), 77);
    }
    check(false);
    ASSERT_TRUE(updateCheckerFrm());
    EXPECT_TRUE(updateCheckerFrm()->isVisible());
    // The window does not block the program, which is why the tests can go on working while it is
    // open.
    EXPECT_FALSE(updateCheckerFrm()->isModal());
    EXPECT_EQ(updateCheckerFrm()->windowTitle(), QStringLiteral("Quorvel - Update Checker"));
    EXPECT_EQ(ctl<QLabel>("yourVersionValue")->text(), QStringLiteral("Quorvel v2.2"));
    EXPECT_EQ(ctl<QLabel>("latestVersionValue")->text(), QStringLiteral("Quorvel v2.2"));
    EXPECT_FALSE(ctl<QLabel>("latestVersionValue")->font().bold());
    EXPECT_EQ(viewerText(), QStringLiteral("Your version of Quorvel is up to date."));
    EXPECT_TRUE(ctl<QCheckBox>("doNotRemindBox")->isHidden());
    EXPECT_FALSE(ctl<QPushButton>("downloadButton")->isVisible());
    EXPECT_FALSE(ctl<QPushButton>("historyButton")->isVisible());
    // A check that found nothing new still counts as made and records the day.
    EXPECT_EQ(stored("UpdateChecked"), today());
    EXPECT_EQ(recorder->count(), 0);
    // Nothing shown: closing stores no reminder choice.
    closeWindow();
    EXPECT_EQ(stored("NotRemindVersion"), 77);
}

TEST_F(UpdateCheckTest, NewerVersionOffersDownloadAndHistory) {
    ListSpec s;
    s.note = "Please read this.";
    s.noteUrl = "news@velmora.example";
    server.serve(kPath, makeList(s));
    check(false);
    ASSERT_TRUE(updateCheckerFrm());
    EXPECT_TRUE(ctl<QLabel>("latestVersionValue")->font().bold());
    EXPECT_EQ(ctl<QLabel>("latestVersionValue")->text(), QStringLiteral("Quorvel v2.3"));
    // The message is put together in a fixed order: the version, the advice, an empty line, the
    // note and last the note's address on a line of its own.
    EXPECT_EQ(viewerText(), QStringLiteral("New version is available:\nQuorvel v2.3\nIt is recommended that you "
                                           "download and install this update.\n\nPlease read this.\n"
                                           "news@velmora.example"));
    EXPECT_TRUE(ctl<QPushButton>("downloadButton")->isVisible());
    EXPECT_TRUE(ctl<QPushButton>("historyButton")->isVisible());
    EXPECT_TRUE(ctl<QPushButton>("downloadButton")->font().bold());
    QTest::mouseClick(ctl<QPushButton>("downloadButton"), Qt::LeftButton);
    QTest::mouseClick(ctl<QPushButton>("historyButton"), Qt::LeftButton);
    // Both addresses come from the English entries, although a German one stands first in the
    // download element.
    EXPECT_EQ(opened, QStringList({"https://www.velmora.example/download/", "https://www.velmora.example/history/"}));
    // The window stays open after a link.
    EXPECT_TRUE(updateCheckerFrm() && updateCheckerFrm()->isVisible());

    // The note's address is a mail link; a click on it opens the mail program.
    QTextEdit* viewer = ctl<QTextEdit>("messageView");
    const QTextBlock last = viewer->document()->lastBlock();
    QTextCursor at(last);
    // Two characters into the last line, so the rectangle taken from this cursor lies inside the
    // link and not at its edge, where a click could miss it.
    at.setPosition(last.position() + 2);
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, viewer->cursorRect(at).center());
    ASSERT_EQ(opened.size(), 3);
    // The list gives a bare mail address; the window adds "mailto:" when it opens it.
    EXPECT_EQ(opened.last(), QStringLiteral("mailto:news@velmora.example"));
}

TEST_F(UpdateCheckTest, LinkButtonsFollowTheLinksTheyMayOpen) {
    const struct {
        const char* name;
        QByteArray download;
        QByteArray changes;
        bool downloadShown;
        bool historyShown;
    } cases[] = {
        {"both", "https://d.example/", "http://h.example/", true, true},
        {"history only", "", "https://h.example/", false, true},
        {"download only", "https://d.example/", "", true, false},
        {"none", "", "", false, false},
        {"script and file", "javascript:alert(1)", "file:///etc/passwd", false, false},
        {"no host", "https:///x", "http:relative", false, false},
    };
    // Filled by the row that shows both buttons. That row must stay first, since later rows
    // compare their layout with these values.
    int bothX = -1;
    int bothFrameHeight = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListSpec s;
        s.download = c.download;
        s.changes = c.changes;
        server.serve(kPath, makeList(s));
        check(false);
        ASSERT_TRUE(updateCheckerFrm());
        EXPECT_EQ(ctl<QPushButton>("downloadButton")->isVisible(), c.downloadShown);
        EXPECT_EQ(ctl<QPushButton>("historyButton")->isVisible(), c.historyShown);
        if (c.downloadShown && c.historyShown) {
            bothX = ctl<QPushButton>("downloadButton")->x();
            bothFrameHeight = ctl<QFrame>("messageFrame")->height();
        }
        // History takes Download's place; without either, the message takes the row's room.
        if (c.historyShown && !c.downloadShown) {
            EXPECT_EQ(ctl<QPushButton>("historyButton")->x(), bothX);
        }
        if (!c.downloadShown && !c.historyShown) {
            // Compared with the frame height of the "both" row: the room of the missing button row
            // goes to the message.
            EXPECT_GT(ctl<QFrame>("messageFrame")->height(), bothFrameHeight);
        }
        opened.clear();
        for (QPushButton* b : {ctl<QPushButton>("downloadButton"), ctl<QPushButton>("historyButton")})
            if (b->isVisible())
                QTest::mouseClick(b, Qt::LeftButton);
        for (const QString& url : opened)
            EXPECT_TRUE(url.startsWith(QLatin1String("http"))) << url.toStdString();
        // Each visible button opens exactly one address, so the row "both" expects 2, "history
        // only" 1 and "none" 0.
        EXPECT_EQ(opened.size(), int(c.downloadShown) + int(c.historyShown));
        closeWindow();
    }
}

TEST_F(UpdateCheckTest, SilentCheckShowsOnlyANewVersionNotSkipped) {
    // The window comes up when the listed number is above 2201 and is not the skipped one.
    // Skipping 2202 does not hide 2203.
    const struct {
        const char* name;
        int number;
        int notRemind;
        bool shown;
    } cases[] = {
        {"newer", 2202, 0, true},
        {"newer but skipped", 2202, 2202, false},
        {"newer than the skipped one", 2203, 2202, true},
        {"same", 2201, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are put back for each row, because the check before it has recorded today
        // as the last day.
        qv::test::setApplied(qv::settings::Key::NotRemindVersion, c.notRemind);
        qv::test::setApplied(qv::settings::Key::UpdateChecked, 0);
        ListSpec s;
        s.number = c.number;
        server.serve(kPath, makeList(s));
        check(true);
        EXPECT_EQ(updateCheckerFrm() != nullptr, c.shown);
        // Every successful check records the day.
        EXPECT_EQ(int(AppliedSettings().FLastUpdateCheck), today());
        if (updateCheckerFrm()) {
            // After a silent check the box starts unchecked.
            EXPECT_TRUE(ctl<QCheckBox>("doNotRemindBox")->isVisible());
            EXPECT_FALSE(ctl<QCheckBox>("doNotRemindBox")->isChecked());
            closeWindow();
        }
    }
    // A silent check puts up no message box, whether or not it finds something.
    EXPECT_EQ(recorder->count(), 0);
}

TEST_F(UpdateCheckTest, FailedChecksWarnOnlyWhenAskedForAndSayWhy) {
    HttpServer::Response hang;
    // The server takes the request but sends no answer, so only the timeout can end this check.
    hang.hang = true;
    server.serve("/hang.xml", hang);
    server.serve("/empty.xml", QByteArray());
    // The cut takes the 14 characters of the closing VersionInfo tag and 6 of the tag before it,
    // leaving a document that breaks off inside a tag.
    server.serve("/cut.xml", makeList({}).chopped(20));
    // A valid list followed by as many spaces as the limit allows in total, so it is too long by
    // the length of the list. Only its size can be the reason for refusing it.
    server.serve("/huge.xml", makeList({}) + QByteArray(TMyUpdater::MaxListSize, ' '));
    // Entities that would grow a few hundred bytes into gigabytes.
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE VersionInfo [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity repeats the one before it ten times. With "a" at 10 characters, "b" stands for
    // 100 and "j", the tenth, for 10 to the power of 10.
    for (char e = 'b'; e <= 'j'; ++e)
        bomb += "<!ENTITY " + QByteArray(1, e) + " \"" + ("&" + QByteArray(1, char(e - 1)) + ";").repeated(10) + "\">";
    bomb += "]><VersionInfo><Title>&j;</Title><VersionText>v2.3</VersionText><VersionNumber>2202</VersionNumber>"
            "</VersionInfo>";
    server.serve("/bomb.xml", bomb);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The system picks a free port, and its number has to be read while the socket still listens.
    // After the close nobody answers there.
    const QString nobody = QStringLiteral("http://127.0.0.1:%1/versions.xml").arg(closed.serverPort());
    closed.close();
    const struct {
        const char* name;
        QString url;
        const char* reason; // after the lead, %1 the address
        // Only the case that gets no answer gives a value of its own, 300 ms, so that the test
        // does not wait for the full default.
        int timeoutMs = TMyUpdater::DefaultTimeoutMs;
    } cases[] = {
        {"404", server.url("/missing.xml"), "The server has no version list at %1 (it answered 404 Not Found)."},
        {"empty", server.url("/empty.xml"), "The file at %1 is not a readable version list."},
        {"cut off", server.url("/cut.xml"), "The file at %1 is not a readable version list."},
        {"entity bomb", server.url("/bomb.xml"), "The file at %1 is not a readable version list."},
        {"oversized", server.url("/huge.xml"), "The file at %1 is too large to be a version list."},
        {"never answers", server.url("/hang.xml"), "The server of %1 did not answer in time.", 300},
        {"nobody listening", nobody, "The server of %1 cannot be reached. Check the connection to the internet."},
    };
    for (bool silent : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (silent ? " silent" : " manual"));
            qv::info::SetUpdateCheckTimeout(c.timeoutMs);
            qv::test::setApplied(qv::settings::Key::UpdateListUrl, c.url);
            const int boxes = recorder->count();
            // check() would not do here, as it expects one request at the server and the last case
            // does not get that far.
            qv::info::StartUpdateCheck(silent);
            // The start returns at once; the check ends later, from the event loop.
            EXPECT_NE(qv::info::RunningUpdateCheck(), nullptr);
            EXPECT_EQ(recorder->count(), boxes);
            ASSERT_TRUE(waitFor([] { return qv::info::RunningUpdateCheck() == nullptr; }, qv::test::kStateWaitMs));
            EXPECT_EQ(updateCheckerFrm(), nullptr);
            // A failed check must not count as made: neither the registry nor the setting in
            // memory may name today.
            EXPECT_NE(stored("UpdateChecked"), today());
            EXPECT_EQ(AppliedSettings().FLastUpdateCheck, 0);
            if (silent) {
                EXPECT_EQ(recorder->count(), boxes);
            } else {
                ASSERT_EQ(recorder->count(), boxes + 1);
                // A manual check explains itself in one box: the fixed lead, an empty line, then
                // the reason with the address that was tried.
                EXPECT_EQ(recorder->lastMessageText(),
                          "Cannot load versions information.\n\n" + QString::fromLatin1(c.reason).arg(c.url));
            }
        }
}

TEST_F(UpdateCheckTest, DoNotRemindIsStoredWhenTheWindowCloses) {
    server.serve(kPath, makeList({}));
    // Ticking stores the number of the version shown, unticking stores 0. With automatic checks
    // off the box is hidden and closing writes nothing, although it would be ticked by the table.
    const struct {
        const char* name;
        bool autoCheck;
        int notRemindBefore;
        bool checkedAtStart;
        bool check; // the user's choice
        int stored; // -1: nothing written
    } cases[] = {
        {"tick", true, 0, false, true, 2202},
        {"shown ticked, untick", true, 2202, true, false, 0},
        {"leave it", true, 2202, true, true, 2202},
        {"automatic checks off", false, 5, false, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            qv::Registry reg;
            reg.openKey(kOptions, true);
            // Removed first, so that a -1 read at the end means that this closing wrote nothing.
            reg.deleteValue(QStringLiteral("NotRemindVersion"));
        }
        qv::settings::instance().setValue(qv::settings::Key::AutoCheckUpdates, c.autoCheck);
        qv::test::setApplied(qv::settings::Key::NotRemindVersion, c.notRemindBefore);
        // A manual check shows the version even when it is the skipped one, which is how the box
        // can come up ticked.
        check(false);
        ASSERT_TRUE(updateCheckerFrm());
        QCheckBox* box = ctl<QCheckBox>("doNotRemindBox");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->isVisible(), c.autoCheck);
        EXPECT_EQ(box->isChecked(), c.checkedAtStart);
        // Clicks only when the state has to change, since a click toggles. The point near the left
        // edge hits the box itself; the middle of a wide control might lie beyond its text.
        if (c.autoCheck && box->isChecked() != c.check)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        // Escape closes like OK.
        QTest::keyClick(updateCheckerFrm(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([] { return !updateCheckerFrm(); }));
        EXPECT_EQ(stored("NotRemindVersion"), c.stored);
    }
}

TEST_F(UpdateCheckTest, OneCheckAtATime) {
    server.serve(kPath, makeList({}));
    check(false);
    ASSERT_TRUE(updateCheckerFrm());
    // No check is running any more; it is the open window that keeps the state busy.
    EXPECT_TRUE(qv::info::UpdateCheckBusy());
    // With the window open a start does nothing at all.
    qv::info::StartUpdateCheck(false);
    EXPECT_EQ(qv::info::RunningUpdateCheck(), nullptr);
    closeWindow();
    EXPECT_FALSE(qv::info::UpdateCheckBusy());
    const int before = server.requestCount();
    qv::info::StartUpdateCheck(false);
    TMyUpdater* running = qv::info::RunningUpdateCheck();
    ASSERT_NE(running, nullptr);
    qv::info::StartUpdateCheck(false);
    // The second start neither replaces the running check nor queues another, as the single
    // request counted below confirms.
    EXPECT_EQ(qv::info::RunningUpdateCheck(), running);
    ASSERT_TRUE(waitFor([] { return qv::info::RunningUpdateCheck() == nullptr; }, qv::test::kStateWaitMs));
    EXPECT_EQ(server.requestCount(), before + 1);
}

TEST_F(UpdateCheckTest, TextsOfTheCheck) {
    // The advice to install is left out when the version text contains "beta" in small or capital
    // letters.
    const struct {
        const char* name;
        QByteArray versionText;
        bool recommended;
    } betas[] = {{"release", "v2.3", true}, {"beta", "v2.3 beta", false}, {"capital BETA", "v2.3 BETA 2", false}};
    for (const auto& b : betas) {
        SCOPED_TRACE(b.name);
        ListSpec s;
        s.versionText = b.versionText;
        // With ShowNote set to "False" the note is in the list but must not be shown.
        s.showNote = false;
        s.note = "hidden note";
        server.serve(kPath, makeList(s));
        check(false);
        ASSERT_TRUE(updateCheckerFrm());
        EXPECT_EQ(viewerText().contains(QLatin1String("It is recommended")), b.recommended);
        EXPECT_FALSE(viewerText().contains(QLatin1String("hidden note")));
        closeWindow();
    }

    // A translation that lost its "%s" falls back to English; one that keeps it names the program.
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray line;
        QString shown;
    } translations[] = {
        {"without placeholder", "Update Checker text1=Ihre Version ist aktuell.",
         QStringLiteral("Your version of Quorvel is up to date.")},
        {"with placeholder", "Update Checker text1=Ihre Version von %s ist aktuell.",
         QStringLiteral("Ihre Version von Quorvel ist aktuell.")},
    };
    ListSpec same;
    // The same number as the program's, so that the window shows the "up to date" text that the
    // two translations replace.
    same.number = 2201;
    server.serve(kPath, makeList(same));
    for (const auto& t : translations) {
        SCOPED_TRACE(t.name);
        const QString path = dir.filePath(QStringLiteral("Test.qvlg"));
        QFile f(path);
        // Both rows write to the same path, so the old content has to be cut off first.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Update Checker]\nUpdate Checker=Aktualisierung\nYour version=Ihre Version\n" + t.line + "\n");
        f.close();
        // Loaded before the check, so that the window is built with this language.
        LoadLanguageFile(path);
        check(false);
        ASSERT_TRUE(updateCheckerFrm());
        EXPECT_EQ(viewerText(), t.shown);
        EXPECT_EQ(updateCheckerFrm()->windowTitle(), QStringLiteral("Quorvel - Aktualisierung"));
        EXPECT_EQ(ctl<QLabel>("yourVersionLabel")->text(), QStringLiteral("Ihre Version:"));
        // The window goes first, then the language, so the next row starts without either.
        closeWindow();
        CloseLanguageFile();
    }
}

TEST_F(UpdateCheckTest, LongNoteGrowsTheWindowToShowIt) {
    ListSpec shortList;
    server.serve(kPath, makeList(shortList));
    check(false);
    ASSERT_TRUE(updateCheckerFrm());
    // The reference height, from a list without a note.
    const int normal = updateCheckerFrm()->height();
    closeWindow();

    ListSpec longList;
    QByteArray note;
    // Twelve sentences joined without line breaks form one long paragraph, so its height comes
    // from wrapping at the window's width.
    for (int i = 0; i < 12; ++i)
        note += "This line of the note is long enough to wrap at least once in the window. ";
    longList.note = note;
    server.serve(kPath, makeList(longList));
    check(false);
    ASSERT_TRUE(updateCheckerFrm());
    // The final size of the text area is settled only when the window is on screen, and the scroll
    // range depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(updateCheckerFrm(), qv::test::kStateWaitMs));
    EXPECT_GT(updateCheckerFrm()->height(), normal);
    // A maximum of 0 means that there is nothing to scroll to: the window has grown enough to show
    // the whole note.
    EXPECT_EQ(ctl<QTextEdit>("messageView")->verticalScrollBar()->maximum(), 0);
}

} // namespace
