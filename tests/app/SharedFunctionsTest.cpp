/*
 * Checks the program's free functions for date order, temporary files, opening links, the shown
 * month, month titles and help pages. Message texts and flags are read back from the fixture's
 * recorder. Several tests touch process-wide state, such as ModalDialogActive and the URL opener,
 * and those two are put back by hand before the test ends. The last two tests form a pair: one
 * starts this same executable again with an altered environment, and the other does the checking
 * inside that child.
 */
#include "app/CalendarState.h"
#include "TestEnvironment.h"
#include "app/SharedFunctions.h"
#include "platform/ui/MessageBox.h"
#include "OptionsDialogFixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QProcess>

namespace {

// The class name is also spelled out in the child's --gtest_filter below, so a rename must change
// both.
class SharedFunctionsTest : public qv::test::OptionsDialogFixture {};

TEST_F(SharedFunctionsTest, CheckDateOrderTellsOnlyAboutAnEndBeforeTheStart) {
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));
    // An end equal to the start is accepted; only an earlier one is refused.
    EXPECT_TRUE(CheckDateOrder(start, start));
    EXPECT_TRUE(CheckDateOrder(start, start.addSecs(60)));
    EXPECT_EQ(recorder->count(), 0);

    // The flag must read true while the message is up and then return to its earlier value. The
    // pass that starts with true would catch a plain reset to false.
    for (const bool alreadySet : {false, true}) {
        ModalDialogActive = alreadySet;
        EXPECT_FALSE(CheckDateOrder(start, start.addSecs(-60)));
        EXPECT_EQ(recorder->lastMessageText(),
                  QStringLiteral("The end date you entered occurs before the start date."));
        EXPECT_TRUE(recorder->entries().back().modalDialogActive);
        EXPECT_EQ(ModalDialogActive, alreadySet);
    }
    // The last pass leaves the flag true, and later tests in this process would see it.
    ModalDialogActive = false;
}

TEST_F(SharedFunctionsTest, ClearTmpFilesDeletesFilesOnly) {
    writeFile("TmpFiles/a.rtf", "x");
    writeFile("TmpFiles/.hidden", "x");
    writeFile("TmpFiles/keep/inner.txt", "x");
    writeFile("calendar.qvd", "db");
    ClearTmpFiles();
    EXPECT_FALSE(QFileInfo::exists(env->programFolder() + "/TmpFiles/a.rtf"));
    EXPECT_FALSE(QFileInfo::exists(env->programFolder() + "/TmpFiles/.hidden"));
    EXPECT_TRUE(QFileInfo::exists(env->programFolder() + "/TmpFiles/keep/inner.txt"));
    EXPECT_TRUE(QFileInfo::exists(env->programFolder() + "/calendar.qvd"));
}

TEST_F(SharedFunctionsTest, ShellOpenOpensLinksAndDocumentsButRunsNothing) {
    QList<QUrl> opened;
    qv::app::setUrlOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    writeFile("doc.txt", "text");
    writeFile("tool.sh", "#!/bin/sh\n");
    // The execute permission makes the script a program rather than a document, and the expected
    // list leaves it out.
    QFile(env->programFolder() + "/tool.sh").setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ShellOpen("https://example.org/a?b=1");
    ShellOpen("mailto:someone@example.org");
    ShellOpen("ftp://example.org/pub/file.txt");
    ShellOpen(env->programFolder() + "/doc.txt");
    ShellOpen(env->programFolder() + "/tool.sh");
    ShellOpen("javascript:alert(1)");
    ShellOpen(env->programFolder() + "/missing.txt");
    qv::app::setUrlOpener({});
    // Comparing the whole list checks the order as well, and that the script, the javascript link
    // and the missing file added nothing.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://example.org/a?b=1"), QUrl("mailto:someone@example.org"),
                                   QUrl("ftp://example.org/pub/file.txt"),
                                   QUrl::fromLocalFile(env->programFolder() + "/doc.txt")}));
}

TEST_F(SharedFunctionsTest, ChangeDesktopMonthMovesOnlyToAnotherMonth) {
    ShownYear = 2026;
    ShownMonth = 3;
    ShownDay = 14;
    ChangeDesktopMonth(QDate(2026, 3, 30));
    EXPECT_EQ(ShownDay, 14); // same month: nothing moves
    // March to March of the next year: comparing the month number alone would miss this move.
    ChangeDesktopMonth(QDate(2027, 3, 1));
    EXPECT_EQ(ShownYear, 2027);
    EXPECT_EQ(ShownMonth, 3);
}

// Russian and Polish decline month names. Inside a full date January is "января" or "stycznia",
// while a title standing alone needs "январь" or "styczeń".
TEST(MonthTitle, TheMonthIsNamedInTheNominative) {
    struct Case {
        const char* locale;
        int month;
        const char* title;
    };
    const Case cases[] = {
        {"en_US", 1, "January, 2025"},
        {"ru_RU", 1, "январь, 2025"},
        {"pl_PL", 1, "styczeń, 2025"},
        {"de_DE", 3, "März, 2025"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonthTitle(2025, c.month, QLocale(QString::fromLatin1(c.locale))), QString::fromUtf8(c.title))
            << c.locale;
}

TEST_F(SharedFunctionsTest, EveryHelpContextHasItsPage) {
    for (int context = 0; context <= 24; ++context)
        EXPECT_TRUE(QFileInfo(HelpTopicFile(context)).isFile()) << context;
    // The pages run from 0 to 24, so 25 is the first context without one and yields an empty name.
    EXPECT_EQ(HelpTopicFile(25), QString());
    ShowHelpTopic(99);
    EXPECT_EQ(recorder->lastMessageText(), QStringLiteral("Cannot open Help file."));
    EXPECT_FALSE(recorder->entries().back().modalDialogActive); // clicks elsewhere still work
    EXPECT_FALSE(ModalDialogActive);
}

// Run by the test below in a child whose PATH and browser variables lead nowhere: the real opener
// finds nothing to start.
TEST_F(SharedFunctionsTest, NoBrowserChild) {
    // In an ordinary run the real opener could start a browser on the tester's desktop, so the
    // test skips itself unless the parent has set the variable.
    if (!qEnvironmentVariableIsSet("QV_NO_BROWSER_CHILD"))
        GTEST_SKIP() << "started by ALinkThatCannotBeOpenedSaysSoOnce";
    writeFile("doc.txt", "text");
    const QString doc = env->programFolder() + "/doc.txt";
    struct Case {
        QString target, shown;
    };
    for (const Case& c : {Case{"https://example.org/a?b=1", "https://example.org/a?b=1"}, Case{doc, doc}}) {
        const int before = recorder->count();
        ShellOpen(c.target);
        EXPECT_EQ(recorder->count(), before + 1) << c.target.toStdString();
        EXPECT_EQ(recorder->lastMessageText(),
                  "Cannot open " + c.shown + ": no web browser or other program to open it could be started.");
        // The mask keeps only the icon bits of the message box flags, so the choice of buttons
        // does not matter here.
        EXPECT_EQ(recorder->entries().back().request.flags & 0xF0, MB_ICONWARNING);
    }
}

TEST_F(SharedFunctionsTest, ALinkThatCannotBeOpenedSaysSoOnce) {
    const QString nowhere = env->root() + "/no-programs";
    // The folder exists but stays empty, so a search along PATH finds no program.
    QDir().mkpath(nowhere);
    QProcessEnvironment e = env->processEnvironment();
    e.insert("QV_NO_BROWSER_CHILD", "1");
    e.insert("PATH", nowhere);
    e.insert("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
        e.remove(name);
    QProcess child;
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SharedFunctionsTest.NoBrowserChild"});
    ASSERT_TRUE(child.waitForFinished(qv::test::kProgramWaitMs));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // A skipped test or a filter that matches nothing also exits with 0. Only this line proves
    // that the child ran its test and passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

} // namespace
