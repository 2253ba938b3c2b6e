#include "app/CalendarState.h"
#include "app/SharedFunctions.h"
#include "SettingsTestSupport.h"

#include <QDate>
#include <QFileInfo>

namespace {

class SharedFunctionsTest : public qv::test::SettingsTest {};

TEST_F(SharedFunctionsTest, CheckDateOrderTellsOnlyAboutAnEndBeforeTheStart) {
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));
    EXPECT_TRUE(CheckDateOrder(start, start));
    EXPECT_TRUE(CheckDateOrder(start, start.addSecs(60)));
    EXPECT_EQ(recorder->count(), 0);

    for (const bool alreadySet : {false, true}) {
        ModalDialogActive = alreadySet;
        EXPECT_FALSE(CheckDateOrder(start, start.addSecs(-60)));
        EXPECT_EQ(recorder->lastMessageText(),
                  QStringLiteral("The end date you entered occurs before the start date."));
        EXPECT_TRUE(recorder->entries().back().modalDialogActive);
        EXPECT_EQ(ModalDialogActive, alreadySet);
    }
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
    QFile(env->programFolder() + "/tool.sh").setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ShellOpen("https://example.org/a?b=1");
    ShellOpen("mailto:someone@example.org");
    ShellOpen("ftp://example.org/pub/file.txt");
    ShellOpen(env->programFolder() + "/doc.txt");
    ShellOpen(env->programFolder() + "/tool.sh");
    ShellOpen("javascript:alert(1)");
    ShellOpen(env->programFolder() + "/missing.txt");
    qv::app::setUrlOpener({});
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
    ChangeDesktopMonth(QDate(2027, 3, 1));
    EXPECT_EQ(ShownYear, 2027);
    EXPECT_EQ(ShownMonth, 3);
}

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
    EXPECT_EQ(HelpTopicFile(25), QString());
    ShowHelpTopic(99);
    EXPECT_EQ(recorder->lastMessageText(), QStringLiteral("Cannot open Help file."));
    EXPECT_FALSE(recorder->entries().back().modalDialogActive); // clicks elsewhere still work
    EXPECT_FALSE(ModalDialogActive);
}

} // namespace
