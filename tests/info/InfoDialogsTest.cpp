/*
 * Checks the about, newsletter and sibling program dialogs: their texts with and without a
 * language file, their links and buttons, and that their openers release them. Language writes a
 * small language file and keeps it loaded while it lives, so the order of scopes decides which
 * language a dialog is built in. runOpener answers a modal dialog through the dialog seam and
 * records what it showed, because the dialog is gone once the opener returns. Direct tests build
 * the dialog on the stack and read its controls by name.
 */
#include "info/AboutFrm.h"
#include "info/NewsletterFrm.h"
#include "info/ProgramFrm.h"

#include "app/Localization.h"
#include "platform/ui/Dialogs.h"
#include "Controls.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A language file of the given content, loaded as the named language for the test's lifetime.
class Language {
public:
    // The file is closed before it is loaded, so that its whole content has reached the disk.
    // Loaded language and name are program-wide, so a dialog must be created after this object to
    // show the translation.
    Language(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name + QStringLiteral(".qvlg"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        LoadLanguageFile(path);
        SetLanguageName(name);
    }
    // Runs before m_dir deletes the folder, so the language is unloaded while its file still
    // exists.
    ~Language() { CloseLanguageFile(); }

private:
    QTemporaryDir m_dir;
};

// Each call builds a new dialog, so the height reflects the language loaded at that moment. It is
// read only after the window is on screen.
int aboutHeight() {
    TAboutFrm dlg;
    dlg.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg, qv::test::kStateWaitMs));
    return dlg.height();
}

// Runs an opener with the dialog seam answering; returns the names of the dialogs asked for.
struct SeenDialog {
    QString name;
    QString caption;
    QStringList texts;
    QPointer<QDialog> dialog; // null again once the opener has released it
};
// Everything is copied inside the handler, while the dialog still lives. The handler holds a
// reference to the local result and so must be cleared before the return. Should an opener ask for
// several dialogs, name and caption are those of the last, while the texts add up.
SeenDialog runOpener(const std::function<void()>& opener) {
    SeenDialog seen;
    qv::DialogSeam::setHandler([&](const qv::DialogRequest& r) {
        seen.name = r.name;
        seen.dialog = r.dialog;
        if (r.dialog) {
            seen.caption = r.dialog->windowTitle();
            for (QLabel* l : r.dialog->findChildren<QLabel*>())
                seen.texts << l->text();
        }
        return qv::DialogAnswer::code(QDialog::Accepted);
    });
    opener();
    qv::DialogSeam::clearHandler();
    return seen;
}

} // namespace

TEST(About, TranslationLineOnlyForOtherLanguages) {
    qv::test::TestEnvironment env(false);
    // The reference height, taken with no language file loaded, when the translation line is
    // visible. The cases below compare with it: 32 pixels less means that the line is gone.
    const int full = aboutHeight();
    {
        TAboutFrm dlg;
        EXPECT_EQ(dlg.windowTitle(), "About Quorvel");
        EXPECT_EQ(qv::test::control<QLabel>(&dlg, "translationLabel")->text(), "Interface translation:");
        EXPECT_FALSE(qv::test::control<QLabel>(&dlg, "translationLabel")->isHidden());
    }
    {
        // English hides the line whatever the file says about a translator.
        Language english("English", "[Info]\nTranslator's name=Somebody\n");
        EXPECT_EQ(aboutHeight(), full - 32);
        TAboutFrm dlg;
        EXPECT_TRUE(qv::test::control<QLabel>(&dlg, "translationLabel")->isHidden());
        EXPECT_TRUE(qv::test::control<QFrame>(&dlg, "translationDivider")->isHidden());
    }
    {
        // The literal is split after \x9c because a hex escape takes in all hex digits that
        // follow, and the "b" and "e" of "ber" would count as such. The two bytes are the UTF-8
        // form of the capital U with umlaut.
        Language german("German", "[Info]\nTranslator's name=Quorvel team\n[Toolbars]\nAbout=\xc3\x9c"
                                  "ber %s\n"
                                  "[Miscellaneous]\nInterface translation=\xc3\x9c"
                                  "bersetzung\n");
        EXPECT_EQ(aboutHeight(), full);
        TAboutFrm dlg;
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("\xc3\x9c"
                                                       "ber Quorvel"));
        // The label joins the translated caption, a colon and the translator's name from the
        // [Info] section.
        EXPECT_EQ(qv::test::control<QLabel>(&dlg, "translationLabel")->text(),
                  QString::fromUtf8("\xc3\x9c"
                                    "bersetzung: Quorvel team"));
    }
    {
        // A language without a translator's name is as short as English.
        Language other("Other", "[Info]\n");
        EXPECT_EQ(aboutHeight(), full - 32);
    }
}

TEST(About, CommandShowsTheDialogModallyAndReleasesIt) {
    qv::test::TestEnvironment env(false);
    const SeenDialog seen = runOpener(&TAboutFrm::ShowAbout);
    EXPECT_EQ(seen.name, "AboutFrm");
    EXPECT_EQ(seen.caption, "About Quorvel");
    EXPECT_TRUE(seen.texts.contains("support@velmora.example"));
    // The guarded pointer turns null when the dialog is destroyed, so this shows that the opener
    // leaves no dialog behind.
    EXPECT_TRUE(seen.dialog.isNull());
}

TEST(Newsletter, MailLinkFollowsTheChoiceAndTextsNameTheProduct) {
    qv::test::TestEnvironment env(false);
    {
        // The block ends the English dialog before the German file is loaded below.
        TNewsletterFrm dlg;
        dlg.show();
        EXPECT_TRUE(qv::test::control<QRadioButton>(&dlg, "subscribeButton")->isChecked());
        // The link is worked out from the radio button chosen at the time of the call. Spaces in
        // the subject must be written as %20 to form a valid address.
        EXPECT_EQ(dlg.MailLink(),
                  "mailto:quorvel-subscribe@velmora.example?subject=Subscribe%20to%20Quorvel%20newsletter");
        QTest::mouseClick(qv::test::control<QRadioButton>(&dlg, "unsubscribeButton"), Qt::LeftButton);
        EXPECT_EQ(dlg.MailLink(),
                  "mailto:quorvel-unsubscribe@velmora.example?subject=Unsubscribe%20from%20Quorvel%20newsletter");
        EXPECT_TRUE(qv::test::control<QPlainTextEdit>(&dlg, "aboutText")
                        ->toPlainText()
                        .startsWith("If you like Quorvel software"));
        QTest::mouseClick(qv::test::control<QPushButton>(&dlg, "cancelButton"), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    Language german("German", "[Miscellaneous]\nInformation about updates text=Wenn Ihnen %s "
                              "gef\xc3\xa4llt,#n#rabonnieren Sie den %s-Newsletter.\n"
                              "Subscribe to newsletter=%s-Newsletter abonnieren\n"
                              "Unsubscribe from newsletter=Newsletter abbestellen\n"
                              "[Buttons]\nCancel=Abbrechen\n");
    TNewsletterFrm dlg;
    // The file's "#n#r" stands for one line break, and both "%s" in the text are replaced by the
    // program name.
    EXPECT_EQ(qv::test::control<QPlainTextEdit>(&dlg, "aboutText")->toPlainText(),
              QString::fromUtf8("Wenn Ihnen Quorvel gef\xc3\xa4llt,\nabonnieren Sie den Quorvel-Newsletter."));
    // A translation may use the placeholder, as here, or do without it, as the next button's text
    // does; both are shown.
    EXPECT_EQ(qv::test::control<QRadioButton>(&dlg, "subscribeButton")->text(), "Quorvel-Newsletter abonnieren");
    EXPECT_EQ(qv::test::control<QRadioButton>(&dlg, "unsubscribeButton")->text(), "Newsletter abbestellen");
    EXPECT_EQ(qv::test::control<QPushButton>(&dlg, "cancelButton")->text(), "Abbrechen");
    // Each opening starts at "Subscribe".
    const SeenDialog seen = runOpener(&TNewsletterFrm::ShowNewsletter);
    EXPECT_EQ(seen.name, "NewsletterFrm");
    EXPECT_TRUE(seen.dialog.isNull());
}

TEST(SiblingProgram, NotInstalledOffersTheDownloadPageInItsName) {
    qv::test::TestEnvironment env(false);
    // The fresh test environment has no such program installed, so the opener brings up the dialog
    // in place of starting it.
    SeenDialog seen = runOpener(&TProgramFrm::RunDrevant);
    EXPECT_EQ(seen.name, "ProgramFrm");
    EXPECT_EQ(seen.caption, "Drevant");
    EXPECT_TRUE(seen.texts.contains("Click here to download Drevant"));
    EXPECT_TRUE(seen.dialog.isNull());

    // A translation without the name is not shown; one with it is.
    Language german("German", "[Miscellaneous]\nRun Program window text2=Hier herunterladen\n"
                              "Run Program window text1=%s wurde nicht gefunden.\n");
    seen = runOpener(&TProgramFrm::RunFerrolin);
    EXPECT_EQ(seen.caption, "Ferrolin");
    // The translated text2 has no "%s" and could not say which program is meant, so the English
    // text appears. The translated text1 has one and is used with the name filled in.
    EXPECT_TRUE(seen.texts.contains("Click here to download Ferrolin"));
    EXPECT_TRUE(seen.texts.contains("Ferrolin wurde nicht gefunden."));
    for (const QString& t : seen.texts)
        EXPECT_FALSE(t.contains("%s"));
}
