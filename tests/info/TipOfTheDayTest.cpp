/*
 * Exercises the tip window from opening to closing and checks the two values it leaves in the
 * registry, the next tip's number and the choice to show tips. The helpers open the window, read
 * its text, close it and read or preset the stored values. The window frees itself some time after
 * it is closed, so a pointer from open() is good only until then, and stored values are read after
 * that wait. A fresh TestEnvironment gives a test its own starting state.
 */
#include "info/TipOfTheDayFrm.h"

#include "app/Localization.h"
#include "platform/registry/Registry.h"
#include "Controls.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");

// The pointer comes from the program's single window variable, which goes back to null when the
// window is released. Callers do not own it.
TTipOfTheDayFrm* open() {
    TTipOfTheDayFrm::ShowTipOfTheDay();
    return tipOfTheDayFrm();
}

QString memo(TTipOfTheDayFrm* f) {
    return qv::test::control<QPlainTextEdit>(f, "tipText")->toPlainText();
}

// Clicks OK and waits until the window has released itself.
void closeWithOk(TTipOfTheDayFrm* f) {
    // The release happens later, from the event loop. Without the wait a following open() could
    // meet the old window.
    QTest::mouseClick(qv::test::control<QPushButton>(f, "okButton"), Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitFor([] { return !tipOfTheDayFrm(); }));
}

int storedTip() {
    qv::Registry reg;
    // Opening read-only does not create the key, so the check fails when the window has stored
    // nothing at all.
    EXPECT_TRUE(reg.openKeyReadOnly(kOptions));
    return reg.readInteger(QStringLiteral("TipNumber"));
}

bool storedShowTips() {
    qv::Registry reg;
    EXPECT_TRUE(reg.openKeyReadOnly(kOptions));
    return reg.readBool(QStringLiteral("ShowTips"));
}

void storeTip(int number) {
    qv::Registry reg;
    // The second argument has the key created when it is absent, as it may be before the program
    // has stored an option.
    ASSERT_TRUE(reg.openKey(kOptions, true));
    reg.writeInteger(QStringLiteral("TipNumber"), number);
}

} // namespace

TEST(TipOfTheDay, FirstStartShowsTipZeroAndStoresTheNext) {
    qv::test::TestEnvironment env(false);
    TTipOfTheDayFrm* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "Tip of the day");
    EXPECT_TRUE(memo(f).startsWith("Quorvel draws a calendar"));
    EXPECT_TRUE(qv::test::control<QCheckBox>(f, "showAtStartupBox")->isChecked());
    closeWithOk(f);
    // Closing stores the shown index plus one: tip 0 leaves 1, and the second opening, on tip 1,
    // leaves 2.
    EXPECT_EQ(storedTip(), 1);
    EXPECT_TRUE(storedShowTips());

    // The next opening shows the stored tip.
    f = open();
    EXPECT_TRUE(memo(f).startsWith("You can simply double click"));
    closeWithOk(f);
    EXPECT_EQ(storedTip(), 2);
}

TEST(TipOfTheDay, ArrowsWrapBothWaysAndClosingOnTheLastStoresZero) {
    qv::test::TestEnvironment env(false);
    TTipOfTheDayFrm* f = open();
    QTest::mouseClick(qv::test::control<QToolButton>(f, "previousButton"), Qt::LeftButton);
    // The indexes run from 0 to 8, so going back from 0 lands on 8 and going forward from 8 lands
    // on 0.
    EXPECT_EQ(f->FTipIndex, 8);
    EXPECT_EQ(memo(f), "If you are interested in Quorvel updates, you can subscribe to a special newsletter using "
                       "\"Help - Information about updates\" main menu item.");
    QTest::mouseClick(qv::test::control<QToolButton>(f, "nextButton"), Qt::LeftButton);
    EXPECT_EQ(f->FTipIndex, 0);
    EXPECT_TRUE(memo(f).startsWith("Quorvel draws a calendar"));
    // Back on tip 8 before closing, so that the number to store would be 9 and has to wrap to 0.
    QTest::mouseClick(qv::test::control<QToolButton>(f, "previousButton"), Qt::LeftButton);
    // Unchecking the box and closing with Escape stores both.
    QTest::mouseClick(qv::test::control<QCheckBox>(f, "showAtStartupBox"), Qt::LeftButton);
    QTest::keyClick(f, Qt::Key_Escape);
    ASSERT_TRUE(qv::test::waitFor([] { return !tipOfTheDayFrm(); }));
    EXPECT_EQ(storedTip(), 0);
    EXPECT_FALSE(storedShowTips());

    f = open();
    EXPECT_FALSE(qv::test::control<QCheckBox>(f, "showAtStartupBox")->isChecked());
    closeWithOk(f);
}

TEST(TipOfTheDay, StoredNumberPicksTheTipAndOutOfRangeStartsOver) {
    // The bad numbers are the first one past the last tip, one below zero and one far outside;
    // each must give tip 0, not an access outside the list.
    const struct {
        int stored;
        int shown;
        const char* begins;
    } cases[] = {
        {3, 3, "When you close Quorvel, it will be minimized"},
        {4, 4, "Quorvel supports various interface types"},
        {9, 0, "Quorvel draws"},
        {-1, 0, "Quorvel draws"},
        {1000000, 0, "Quorvel draws"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Made anew for each row, so the number stored by one row's closing does not reach the
        // next.
        qv::test::TestEnvironment env(false);
        storeTip(c.stored);
        TTipOfTheDayFrm* f = open();
        EXPECT_EQ(f->FTipIndex, c.shown);
        EXPECT_TRUE(memo(f).startsWith(QString::fromUtf8(c.begins))) << memo(f).toStdString();
        closeWithOk(f);
        // Counting goes on from the tip shown and not from the stored number: a stored 9 shows tip
        // 0 and leaves 1.
        EXPECT_EQ(storedTip(), c.shown + 1);
    }
}

TEST(TipOfTheDay, NoTipShowsALiteralPlaceholderInAnyLanguage) {
    qv::test::TestEnvironment env(false);
    TTipOfTheDayFrm* f = open();
    for (const QString& tip : f->FTips)
        EXPECT_FALSE(tip.contains("%s")) << tip.toStdString();
    EXPECT_TRUE(f->FTips.at(4).contains("\"View \u2013 Color Scheme\""));

    // Changing the language while the window is open gives the shown tip in the new language.
    QTemporaryDir dir;
    const QString path = dir.filePath("Test.qvlg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In this file Tip19 belongs to index 0 and Tip22 to index 3. Tip22 holds "%s" twice to check
    // that each place is filled. The literal is split after \x9f because the "e" that follows
    // would be read as a hex digit.
    file.write("[Toolbars]\nTip of the day=Tipp des Tages\n"
               "[Tip of the Day]\nTip22=Wenn Sie %s schlie\xc3\x9f"
               "en, bleibt %s im Infobereich.\n"
               "Tip19=Erster Tipp %s.\nShow tips at startup=Tipps beim Start anzeigen\n");
    file.close();
    // Three clicks lead from tip 0 to tip 3, the one whose translation is checked below.
    QTest::mouseClick(qv::test::control<QToolButton>(f, "nextButton"), Qt::LeftButton);
    QTest::mouseClick(qv::test::control<QToolButton>(f, "nextButton"), Qt::LeftButton);
    QTest::mouseClick(qv::test::control<QToolButton>(f, "nextButton"), Qt::LeftButton);
    LoadLanguageFile(path);
    // Nothing was reopened: loading the file alone must update the title, the box, the shown tip
    // and the list, while the index stays.
    EXPECT_EQ(f->windowTitle(), "Tipp des Tages");
    EXPECT_EQ(qv::test::control<QCheckBox>(f, "showAtStartupBox")->text(), "Tipps beim Start anzeigen");
    EXPECT_EQ(memo(f), QString::fromUtf8("Wenn Sie Quorvel schlie\xc3\x9f"
                                         "en, bleibt Quorvel im Infobereich."));
    EXPECT_EQ(f->FTips.at(0), "Erster Tipp Quorvel.");
    // Untranslated tips keep their English text.
    EXPECT_TRUE(f->FTips.at(8).startsWith("If you are interested in Quorvel updates"));
    EXPECT_EQ(qv::test::control<QToolButton>(f, "nextButton")->toolTip(), "Next Tip");
    closeWithOk(f);
    // The loaded language is program-wide, so it is closed here to leave English for the tests
    // that follow.
    CloseLanguageFile();
}
