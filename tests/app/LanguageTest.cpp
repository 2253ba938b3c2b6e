/*
 * Checks how the program picks, loads and applies a language file, and how texts are looked up in
 * it. The stored name is read when the language menu is built; a menu item or ChangeLanguage
 * switches it, and the registered windows are then told to fetch their texts again. The open
 * language file is shared by the whole program, so lookups, file error messages and Qt's own texts
 * all change with it and return to English when it is closed. One test reads the program's sources
 * instead, to find message texts that bypass the lookup. The rest pin down the small text helpers
 * and the choice of menu accelerators.
 */
#include "app/FormRegistry.h"
#include "platform/core/AtomicFile.h"
#include "platform/ini/IniFile.h"
#include "OptionsDialogFixture.h"
#include "app/OptionsControls.h"

#include <QRadioButton>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFontDialog>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

#include <cerrno>

namespace {

class LanguageTest : public qv::test::OptionsDialogFixture {
protected:
    // Must run before BuildLanguageMenu, which takes up the stored name. Nothing is checked here,
    // so unusable names can be stored as well.
    void storeLanguage(const QString& name) {
        qv::Registry reg;
        reg.openKey(qv::test::kOptions, true);
        reg.writeString("Language", name);
    }
    // Matches the language name kept in the action's data, not its visible text. Gives null when
    // no item has that name, so a test that is unsure of the item asserts on it before using it.
    QAction* item(QMenu& menu, const QString& name) {
        for (QAction* a : menu.actions())
            if (a->data().toString() == name)
                return a;
        return nullptr;
    }
};

TEST_F(LanguageTest, ASwitchRetranslatesTheOpenDialogAndKeepsItsChoices) {
    TOptionsFrm* f = createForm();
    f->show();
    // Both combo boxes are moved off index 0, so a retranslation that refilled them and lost the
    // selection would show up below.
    control<QComboBox>("picturePositionCombo")->setCurrentIndex(3);
    control<QComboBox>("changeIntervalUnitCombo")->setCurrentIndex(2);
    // Taken after the two choices above, so that the comparison at the end isolates the effect of
    // the language switch.
    const bool applyBefore = control<QPushButton>("applyButton")->isEnabled();
    f->FSampleTitle = "stale";
    f->ApplyLanguage(); // no language file yet: only the sample texts are set
    EXPECT_EQ(f->FSampleTitle, QStringLiteral("Sample Cells"));

    QMenu menu;
    BuildLanguageMenu(&menu, true);
    // Building the menu has also opened a language file, which the first ApplyLanguage call above
    // did not have.
    ASSERT_NE(LanguageFile(), nullptr);
    EXPECT_EQ(LanguageName(), QStringLiteral("English"));
    ASSERT_NE(item(menu, "German"), nullptr);
    EXPECT_TRUE(item(menu, "English")->isChecked());
    EXPECT_EQ(control<QPushButton>("cancelButton")->text(), QStringLiteral("Cancel"));

    item(menu, "German")->trigger();
    EXPECT_EQ(LanguageName(), QStringLiteral("German"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(control<QPushButton>("cancelButton")->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(control<QCheckBox>("runAtLoginBox")->text(), QString::fromUtf8("Quorvel bei der Anmeldung starten"));
    EXPECT_EQ(control<QCheckBox>("noteBackgroundPictureBox")->text(), QStringLiteral("Bild:"));
    EXPECT_EQ(control<QRadioButton>("pictureRadio")->text(), QStringLiteral("Bild"));
    EXPECT_EQ(control<QTabWidget>("optionsTabs")->tabText(1), QStringLiteral("Desktop"));
    EXPECT_EQ(control<TOptionsPaintBox>("GeneralOptionsPB")->toolTip(), QStringLiteral("Allgemein"));
    EXPECT_EQ(control<QComboBox>("picturePositionCombo")->itemText(0), QStringLiteral("Gestreckt"));
    // The item texts changed from English to German while the selected position stayed at 3.
    EXPECT_EQ(control<QComboBox>("picturePositionCombo")->currentIndex(), 3);
    EXPECT_EQ(control<QComboBox>("changeIntervalUnitCombo")->currentIndex(), 2);
    EXPECT_EQ(f->FSampleCellText, QStringLiteral("Zellentext"));
    EXPECT_EQ(control<QPushButton>("applyButton")->isEnabled(), applyBefore); // texts are no change of options
    qv::Registry reg;
    reg.openKeyReadOnly(qv::test::kOptions);
    // Triggering the item also stored the choice, not just applied it to the open dialog.
    EXPECT_EQ(reg.readString("Language"), QStringLiteral("German"));
    EXPECT_TRUE(item(menu, "German")->isChecked());
    EXPECT_FALSE(item(menu, "English")->isChecked());
}

TEST_F(LanguageTest, LoadingALanguageReachesTheOpenWindowsInOrder) {
    QStringList calls;
    QObject editor1, main, editor2, options;
    // The registration order is deliberately not the expected call order: editor1 comes before
    // main, and options comes last.
    qv::app::registerForm(&editor1, qv::app::FormRank::AppointmentsFrm, [&] { calls << "editor1"; });
    qv::app::registerForm(&main, qv::app::FormRank::MainFrm, [&] { calls << "main"; });
    qv::app::registerForm(&editor2, qv::app::FormRank::AppointmentsFrm, [&] { calls << "editor2"; });
    qv::app::registerForm(&options, qv::app::FormRank::OptionsFrm, [&] { calls << "options"; });
    {
        // This form is destroyed at the end of the block, before the language is loaded. Its
        // callback must not run, so "closed" must be absent from the list.
        QObject closed;
        qv::app::registerForm(&closed, qv::app::FormRank::FindFrm, [&] { calls << "closed"; });
    }
    LoadLanguageFile(env->programFolder() + "/Language/German.qvlg");
    // Rank decides first, which puts main and options ahead of the editors. Within the same rank
    // the order of registration holds, so editor1 precedes editor2.
    EXPECT_EQ(calls, (QStringList{"main", "options", "editor1", "editor2"}));
}

TEST_F(LanguageTest, AMissingLanguageWarnsOnceAndFallsBackToEnglish) {
    storeLanguage("Klingon");
    QMenu menu;
    BuildLanguageMenu(&menu, true);
    ASSERT_EQ(recorder->count(qv::DialogKind::MessageBox), 1);
    // The warning names the full path that was tried, so the user can see which file is absent.
    EXPECT_EQ(recorder->lastMessageText(), "Cannot find the " + env->programFolder() + "/Language/Klingon.qvlg file.");
    EXPECT_EQ(LanguageName(), QStringLiteral("English"));
    EXPECT_EQ(LoadLanguageName(), QStringLiteral("English"));
    EXPECT_TRUE(item(menu, "English")->isChecked());
    // A second build must not warn again: the count is still 1 after it.
    BuildLanguageMenu(&menu, true);
    EXPECT_EQ(recorder->count(qv::DialogKind::MessageBox), 1);
}

TEST_F(LanguageTest, AStoredNameNeverLeavesTheLanguageFolder) {
    // A real language file outside the folder that a crafted name would reach.
    writeFile("Secret.qvlg", "[Buttons]\nCancel=LEAKED\n");
    // Four ways out of the folder: a parent step with a slash, one with a backslash, one hidden
    // behind a subfolder, and an absolute path. For example, "../Secret" plus the extension would
    // lead from Language to the Secret.qvlg written above.
    for (const QString& name : {QStringLiteral("../Secret"), QStringLiteral("..\\Secret"),
                                QStringLiteral("sub/../../Secret"), env->programFolder() + "/Secret"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(IsSafeLanguageName(name));
        EXPECT_EQ(LanguageFilePath(name), QString());
        storeLanguage(name);
        // No menu is passed, since only the choice of the language matters here. The stored name
        // is still taken up.
        BuildLanguageMenu(nullptr, true);
        EXPECT_EQ(LanguageName(), QStringLiteral("English"));
        // Had the outside file been opened, this would read LEAKED. The default coming back shows
        // it was not.
        EXPECT_EQ(ReadLanguageText("Buttons", "Cancel", "Cancel"), QStringLiteral("Cancel"));
        EXPECT_EQ(LoadLanguageName(), QStringLiteral("English"));
    }
    // The check must not be too strict either: spaces, brackets and accented letters are
    // legitimate in a language name.
    EXPECT_TRUE(IsSafeLanguageName(QStringLiteral("Português (Brasil)")));
}

TEST_F(LanguageTest, ANameInOtherLettersFindsTheFileButChecksNoItem) {
    storeLanguage("gERMAN");
    QMenu menu;
    BuildLanguageMenu(&menu, true);
    // No dialog means the file was found despite the different letter case. The menu compares
    // names exactly, so neither "German" nor another item gets the check mark.
    EXPECT_EQ(recorder->count(), 0);
    EXPECT_EQ(ReadLanguageText("Buttons", "Cancel", "Cancel"), QStringLiteral("Abbrechen"));
    for (QAction* a : menu.actions())
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
}

// Every message the program can show is looked up under a section and key, and the German file
// has it. The sources are read: a message box whose text is a bare literal fails here.
TEST_F(LanguageTest, EveryMessageBoxTextIsLookedUpAndTranslatedInGerman) {
    // Captures the section and key of a lookup whose first two arguments are both literals. Keys
    // assembled at run time are not seen by this pattern.
    static const QRegularExpression lookup(QStringLiteral(
        R"re((?:GetLanguageText|ReadLanguageText)\(QStringLiteral\("([^"]+)"\), QStringLiteral\("([^"]+)"\))re"));
    // Such a call gives only the key; its section is taken to be Messages further down.
    static const QRegularExpression storeMessage(
        QStringLiteral(R"re(ShowStoreMessage\(QStringLiteral\("([^"]+)"\))re"));
    // Finds keys kept in tables: a section of letters followed by a key such as "Store message12",
    // both preceded by another quoted column.
    static const QRegularExpression tableRow(QStringLiteral(R"re(", "([A-Za-z]+)", "([A-Za-z]+ message\d+)")re"));
    // Captures the beginning of a literal handed straight to a message box. An empty literal
    // matches too, because the group may be empty.
    static const QRegularExpression literalBox(QStringLiteral(
        R"re((?:messageBox|warn)\((?:QStringLiteral|QString::fromLatin1|QString::fromUtf8)\("([^"]*))re"));
    QSet<QPair<QString, QString>> keys;
    QStringList literals;
    QDirIterator it(QStringLiteral(QUORVEL_SOURCE_DIR), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Collapsing all white space to single spaces lets the patterns match calls that are
        // wrapped over several lines.
        const QString text = QString::fromUtf8(f.readAll()).simplified();
        for (auto m = lookup.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            // Ordinary interface texts use the same lookup functions; only numbered messages and
            // the Hyperlinks section belong to this test.
            if (hit.captured(2).contains(QStringLiteral(" message")) || hit.captured(1) == QLatin1String("Hyperlinks"))
                keys.insert({hit.captured(1), hit.captured(2)});
        }
        for (auto m = storeMessage.globalMatch(text); m.hasNext();)
            keys.insert({QStringLiteral("Messages"), m.next().captured(1)});
        for (auto m = tableRow.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            keys.insert({hit.captured(1), hit.captured(2)});
        }
        // Missing-language-file warnings stay English: no language file is open to translate them.
        for (auto m = literalBox.globalMatch(text); m.hasNext();) {
            const QString start = m.next().captured(1);
            if (!start.startsWith(QLatin1String("Cannot find the ")))
                literals << it.fileName() + QStringLiteral(": ") + start;
        }
    }
    // Guards the scan itself: if the patterns stopped matching, the loop below would have nothing
    // to check and would pass.
    EXPECT_GT(keys.size(), 25);
    EXPECT_TRUE(literals.isEmpty()) << literals.join(QLatin1Char('\n')).toStdString();

    LoadLanguageFile(QStringLiteral(QUORVEL_SHARE_DIR "/Language/German.qvlg"));
    // The default is a marker that no translation would contain, so getting it back means the key
    // is absent from the German file.
    for (const auto& [section, key] : keys)
        EXPECT_NE(ReadLanguageText(section, key, QStringLiteral("\x01missing")), QStringLiteral("\x01missing"))
            << section.toStdString() << " / " << key.toStdString();
}

// Why a file could not be written comes from the layer that wrote it, in the loaded language.
TEST_F(LanguageTest, WhyAFileCannotBeWrittenIsToldInTheLanguage) {
    const int codes[] = {ENOSPC, EDQUOT, EACCES, EROFS, ENOENT, ENOTDIR, EISDIR, EFBIG, ENAMETOOLONG, EIO};
    QStringList english;
    // Collected before a language file is loaded, so these are the built-in English reasons.
    for (int code : codes)
        english << qv::FileWriteError{"/d/f", "/d", code}.reason();
    LoadLanguageFile(QStringLiteral(QUORVEL_SHARE_DIR "/Language/German.qvlg"));
    for (qsizetype i = 0; i < english.size(); ++i) {
        const QString german = qv::FileWriteError{"/d/f", "/d", codes[i]}.reason();
        // A different text shows that the reason was translated. The path must then appear in
        // German exactly where it does in English, so a translation cannot drop or add it.
        EXPECT_NE(german, english[i]);
        EXPECT_EQ(german.contains("/d"), english[i].contains("/d")) << german.toStdString();
    }
    // The German text breaks its line with a carriage return and line feed, while the built-in
    // English one below uses a line feed alone.
    EXPECT_EQ((qv::FileWriteError{"/d/f", "/d/f", ENOSPC}.message()),
              QString::fromUtf8("Die Datei /d/f kann nicht geschrieben werden.\r\nDer Datenträger ist voll."));
    // Closing the file is enough to bring back the English message; nothing needs to be reloaded.
    CloseLanguageFile();
    EXPECT_EQ((qv::FileWriteError{"/d/f", "/d/f", ENOSPC}.message()), "Cannot write the file /d/f.\nThe disk is full.");
}

TEST_F(LanguageTest, ALanguageNameStandsForItsLocale) {
    struct Case {
        const char* name;
        const char* locale; // "C": no locale, Qt's own texts stay English
    };
    // Letter case does not matter, and a language's own name works like its English one. A region
    // in brackets selects the country, but an unknown region falls back to the language's usual
    // one: "French (Nowhere)" gives fr_FR. An unknown or empty name gives "C".
    for (const Case& c :
         {Case{"German", "de_DE"}, Case{"gERMAN", "de_DE"}, Case{"Deutsch", "de_DE"}, Case{"English", "en_US"},
          Case{"Portuguese (Brazil)", "pt_BR"}, Case{"Portuguese (Portugal)", "pt_PT"},
          Case{"Português (Portugal)", "pt_PT"}, Case{"French (Nowhere)", "fr_FR"}, Case{"Elvish", "C"}, Case{"", "C"}})
        EXPECT_EQ(LanguageLocale(QString::fromUtf8(c.name)).name(), QString::fromLatin1(c.locale)) << c.name;
}

// Qt's own texts (key names, standard buttons, a text field's menu, standard dialogs) follow the language file where
// Qt has them, from Qt's folder or else the program folder's; elsewhere they stay English.
TEST_F(LanguageTest, QtsOwnTextsFollowTheLanguage) {
    // Creates every widget anew on each call, so the texts come from the translation active at
    // that moment and not from one seen earlier.
    const auto qtTexts = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QLineEdit edit;
        // The caller owns the menu that Qt returns here, hence the smart pointer.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O).toString(QKeySequence::NativeText)};
        for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            texts << box.button(button)->text();
        // A menu text may carry its shortcut after a tab. Only the part before it is compared, as
        // the shortcut is not what is tested here.
        texts << menu->actions().constFirst()->text().section(QLatin1Char('\t'), 0, 0);
        texts << QFontDialog().windowTitle() << QColorDialog().windowTitle();
        return texts.join(QLatin1Char('|'));
    };
    const QString english = QStringLiteral("Ctrl+Shift+O|&Yes|&No|Cancel|&Undo|Select Font|Select Color");
    const QString german =
        QString::fromUtf8("Strg+Umschalt+O|&Ja|&Nein|Abbrechen|&Rückgängig|Schriftart auswählen|Farbauswahl");
    // A file with an empty Info section is enough to make Esperanto a selectable language, without
    // any program text translated.
    writeFile("Language/Esperanto.qvlg", "[Info]\n");
    struct Case {
        const char* language;
        bool ownCopy; // Qt's German as the program folder's Esperanto
        const QString& qt;
    };
    // The order matters. English after German shows that Qt's translation is removed again, and
    // Esperanto must run without the copy first, since the copied file then stays in the program
    // folder. The last German case shows that Qt's own folder is still used once that copy exists.
    for (const Case& c :
         {Case{"German", false, german}, Case{"English", false, english}, Case{"Esperanto", false, english},
          Case{"Esperanto", true, german}, Case{"German", false, german}}) {
        SCOPED_TRACE(std::string(c.language) + (c.ownCopy ? " with its own copy" : ""));
        if (c.ownCopy) {
            ASSERT_TRUE(QDir(env->programFolder()).mkpath("translations"));
            // The copy carries the language code eo in its name, so Esperanto picks it up while
            // its contents are German. It needs Qt's German translation to be installed.
            ASSERT_TRUE(QFile::copy(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm",
                                    env->programFolder() + "/translations/qtbase_eo.qm"));
        }
        ChangeLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(qtTexts(), c.qt);
    }
    CloseLanguageFile();
    EXPECT_EQ(qtTexts(), english);
}

TEST_F(LanguageTest, TextHelpersFollowTheirRules) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Each "#n#r" becomes one line break, and a single break at the end is dropped. So
    // "end#n#r#n#r" keeps one of its two breaks, "one#n#rtwo#n#r" loses its last, and breaks at
    // the start are all kept.
    for (const Case& c : {Case{"one#n#rtwo", "one\r\ntwo"}, Case{"one#n#rtwo#n#r", "one\r\ntwo"},
                          Case{"end#n#r#n#r", "end\r\n"}, Case{"#n#r#n#rrest", "\r\n\r\nrest"}, Case{"plain", "plain"}})
        EXPECT_EQ(ExpandLineBreaks(c.in), QString::fromLatin1(c.out)) << c.in;
    // A colon is added only if the text does not end in one already; an empty text becomes a lone
    // colon.
    for (const Case& c : {Case{"Port:", "Port:"}, Case{"Port", "Port:"}, Case{"", ":"}})
        EXPECT_EQ(AddColon(c.in), QString::fromLatin1(c.out)) << c.in;
    // Only three full dots at the end count as an ellipsis. Two dots are ordinary text and get
    // three more, which makes five.
    for (const Case& c :
         {Case{"More Colors", "More Colors..."}, Case{"Open...", "Open..."}, Case{"", "..."}, Case{"..", "....."}})
        EXPECT_EQ(AddEllipsis(c.in), QString::fromLatin1(c.out)) << c.in;

    writeFile("Language/Test.qvlg", "[Messages]\nTwo lines=first#n#rsecond\nBlank=\n");
    LoadLanguageFile(env->programFolder() + "/Language/Test.qvlg");
    // GetLanguageText expands the line break marks, while ReadLanguageText gives the stored text
    // as it is.
    EXPECT_EQ(GetLanguageText("Messages", "Two lines", "x"), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(ReadLanguageText("Messages", "Two lines", "x"), QStringLiteral("first#n#rsecond"));
    // A key with an empty value counts as found, so the result is empty. The English default is
    // used only when the key is absent.
    EXPECT_EQ(GetLanguageText("Messages", "Blank", "English"), QString());
    EXPECT_EQ(GetLanguageText("Messages", "Missing", "English"), QStringLiteral("English"));
}

TEST_F(LanguageTest, MenuAcceleratorsTakeTheFirstFreeCharacterPerLevel) {
    QMenu bar;
    QAction* file = bar.addAction("File");
    QAction* find = bar.addAction("Find");
    QAction* fixed = bar.addAction("&Format");
    QAction* after = bar.addAction("Fa");
    // The letters f and i are already taken by File and Find, and brackets and the dash are not
    // eligible, so this item ends up without an accelerator.
    QAction* blocked = bar.addAction("(f-i)");
    QMenu* sub = bar.addMenu("Items");
    QAction* subFile = sub->addAction("File");
    QMenu* language = bar.addMenu("Language");
    QAction* english = language->addAction("English");
    AssignMenuAccelerators(bar.actions(), language);
    EXPECT_EQ(file->text(), QStringLiteral("&File"));
    EXPECT_EQ(find->text(), QStringLiteral("F&ind"));
    EXPECT_EQ(fixed->text(), QStringLiteral("&Format"));
    EXPECT_EQ(after->text(), QStringLiteral("F&a")); // "&Format" keeps no letter from later items
    EXPECT_EQ(blocked->text(), QStringLiteral("(f-i)"));
    EXPECT_EQ(sub->menuAction()->text(), QStringLiteral("I&tems"));
    EXPECT_EQ(subFile->text(), QStringLiteral("&File")); // a sub-menu has its own set
    EXPECT_EQ(language->menuAction()->text(), QStringLiteral("&Language"));
    EXPECT_EQ(english->text(), QStringLiteral("English"));
}

} // namespace
