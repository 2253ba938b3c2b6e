/*
 * Operates the options dialog as a user would, with simulated clicks and key presses, and checks
 * what OK, Apply and Cancel do to the settings. showDialog supplies a visible form in the state of
 * a later start; tests that need special stored values prepare the registry themselves before
 * creating the form. After the input they compare the registry, AppliedSettings() and the
 * controls. Message boxes and font dialogs go to a recorder, which keeps each request and hands
 * out answers queued beforehand, so an answer has to be queued before the click that asks for it.
 */
#include "app/OptionsControls.h"
#include "TestEnvironment.h"
#include "app/DisplayState.h"
#include "app/OptionSettings.h"
#include "app/SharedFunctions.h"
#include "BackgroundSettings.h"
#include "OptionsDialogFixture.h"
#include "SettingsModel.h"
#include "SmallDisk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <tuple>

namespace {

// The dialog as the user meets it: created, then shown.
class OptionsDialogTest : public qv::test::OptionsDialogFixture {
protected:
    // The first createForm writes the first-run defaults; the second one, after returningUser,
    // gives the dialog of a later start. The wait uses EXPECT because a failing ASSERT returns
    // without a value, which does not compile in a function that returns a pointer.
    TOptionsFrm* showDialog() {
        createForm();
        returningUser();
        TOptionsFrm* f = createForm();
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f, qv::test::kStateWaitMs));
        return f;
    }
    // Clicks near the left edge at half height and not in the centre. A check box or radio button
    // can be wider than its indicator and text, and a click on the empty part to the right would
    // not toggle it.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }
    // The page must already belong to optionsTabs. It has to be in front before the widgets on it
    // can be given the focus or clicked.
    void showTab(QWidget* tab) { control<QTabWidget>("optionsTabs")->setCurrentWidget(tab); }
};

// The untouched defaults are Picture mode without a picture, which a save would turn into mode 0.
// An unchanged registry text therefore shows that OK did not save at all.
TEST_F(OptionsDialogTest, OkWithoutChangesClosesWithoutSaving) {
    TOptionsFrm* f = showDialog();
    const QString before = registryText();
    EXPECT_FALSE(control<QPushButton>("applyButton")->isEnabled());
    click(control<QPushButton>("okButton"));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(registryText(), before);
    EXPECT_FALSE(ModalDialogActive);
}

TEST_F(OptionsDialogTest, AMissingPictureKeepsTheDialogOpenOnTheDesktopTab) {
    TOptionsFrm* f = showDialog();
    const QString before = registryText();
    showTab(control<QWidget>("desktopTab"));
    QLineEdit* picture = control<TButtonEdit>("picturePathEdit")->lineEdit();
    picture->setFocus();
    QTest::keyClicks(picture, "/nowhere/missing.jpg");
    QTest::keyClick(picture, Qt::Key_Return); // the edit posts its value
    EXPECT_TRUE(control<QRadioButton>("pictureRadio")->isChecked());
    ASSERT_TRUE(control<QPushButton>("applyButton")->isEnabled());
    // Another tab is brought to the front before OK, so desktopTab can be the current one
    // afterwards only because the failed check switched to it.
    showTab(control<QWidget>("calendarTab"));

    click(control<QPushButton>("okButton"));
    EXPECT_EQ(recorder->lastMessageText(), QStringLiteral("File not found. (/nowhere/missing.jpg)"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(control<QTabWidget>("optionsTabs")->currentWidget(), control<QWidget>("desktopTab"));
    EXPECT_EQ(registryText(), before);

    // Cancel throws the change away: the controls hold the stored values again.
    click(control<QPushButton>("cancelButton"));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(control<TButtonEdit>("picturePathEdit")->text(), QString());
    EXPECT_EQ(registryText(), before);
}

// A picture mode that names no picture shows the colour alone: OK after a change elsewhere takes
// it for the None it is, with no word of a missing file and nothing else of the background lost.
TEST_F(OptionsDialogTest, APictureModeWithoutAPictureIsSavedAsTheNoneItShows) {
    const QString emptyFolder = env->root() + "/no-pictures";
    ASSERT_TRUE(QDir().mkpath(emptyFolder));
    writeFile("pictures/readme.txt", "not a picture");
    const struct {
        const char* name;
        qv::test::BackgroundSettings stored;
    } cases[] = {
        {"Picture without a file (as a first start over an unnamed picture left it)", {1, {}, {}, {}, 0, 255}},
        {"Pictures Folder without a folder", {2, {}, {}, {}, 4, 255}},
        {"Pictures Folder without pictures", {2, {}, emptyFolder, {}, 4, 255}},
        {"Pictures Folder whose files are no pictures", {2, {}, env->programFolder() + "/pictures", {}, 4, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        createForm();
        returningUser();
        // The background is stored between two forms: after the first has written its defaults and
        // before the one under test loads.
        qv::test::storeBackground(c.stored);
        {
            qv::Registry reg;
            reg.openKey(qv::test::kOptions, true);
            // Splash is set to a known state, so that the click on its box below turns it off.
            // That click is the change that enables Apply and makes OK save.
            reg.writeBool("Splash", true);
        }
        TOptionsFrm* f = createForm();
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f, qv::test::kStateWaitMs));
        // The recorder goes on counting from case to case, so the check below compares with the
        // count taken here.
        const int messages = recorder->count(qv::DialogKind::MessageBox);
        click(control<QCheckBox>("showSplashBox"));
        ASSERT_TRUE(control<QPushButton>("applyButton")->isEnabled());
        click(control<QPushButton>("okButton"));
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(recorder->count(qv::DialogKind::MessageBox), messages) << qPrintable(recorder->lastMessageText());
        EXPECT_TRUE(control<QRadioButton>("noBackgroundRadio")->isChecked());
        // Only the mode may change, from 1 or 2 to 0. The expected record is a copy of the stored
        // one, so a folder, position or colour lost in the save makes the comparison fail.
        qv::test::BackgroundSettings saved = c.stored;
        saved.mode = 0;
        EXPECT_EQ(qv::test::storedBackground(), saved);
        EXPECT_EQ(AppliedSettings().FBackgroundMode, 0);
        qv::Registry reg;
        reg.openKeyReadOnly(qv::test::kOptions);
        EXPECT_FALSE(reg.readBool("Splash")); // the change itself was saved
    }
}

// Likewise Cell Image without a picture draws the cells in their colour: OK saves Cell Color.
TEST_F(OptionsDialogTest, ACellImageWithoutAPictureIsSavedAsTheCellColourItShows) {
    TOptionsFrm* f = showDialog();
    showTab(control<QWidget>("calendarTab"));
    click(control<QRadioButton>("cellImageRadio"));
    ASSERT_TRUE(control<TButtonEdit>("cellImageEdit")->text().isEmpty());
    click(control<QPushButton>("okButton"));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(recorder->count(qv::DialogKind::MessageBox), 0) << qPrintable(recorder->lastMessageText());
    EXPECT_TRUE(control<QRadioButton>("cellColorRadio")->isChecked());
    qv::Registry reg;
    reg.openKeyReadOnly(qv::test::kCalendar);
    // 2 is the mode of cellColorRadio. The default is 0, so the value was really written by this
    // save.
    EXPECT_EQ(reg.readInteger("CellMode"), 2);
}

// The start reads the options before the dialog exists and builds the dialog after the first
// wallpaper: that dialog shows what a dialog reading for itself shows, writes nothing and leaves
// the calendar on the desktop.
TEST_F(OptionsDialogTest, ADialogBuiltAfterTheStartShowsWhatTheStartRead) {
    // The registry gets only three values here. The first form below fills in the rest, so nothing
    // is left to heal by the time the registry text is taken for comparison.
    returningUser();
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(qv::test::kCalendar, true));
        reg.writeInteger("CellSpacing", 7);                             // applied and shown
        reg.writeString("BackgroundPicturePath", "/pictures/back.jpg"); // applied and shown
        ASSERT_TRUE(reg.openKey(qv::test::kOptions, true));
        reg.writeInteger("Open", 0); // kept by its control alone
    }
    // The widgets are looked up at each call, so the same lambda serves both dialogs, and the
    // tuple lets them be compared in one step.
    const auto shown = [this] {
        return std::make_tuple(control<QSpinBox>("cellSpacingSpin")->value(),
                               control<TButtonEdit>("picturePathEdit")->text(),
                               control<QCheckBox>("openAtRunBox")->isChecked());
    };
    createForm();
    const auto readByTheDialog = shown();
    ASSERT_EQ(readByTheDialog, std::make_tuple(7, QStringLiteral("/pictures/back.jpg"), false));
    // LoadProgramOptions is to run with no dialog in existence, as it does at the start.
    form.reset();

    LoadProgramOptions();
    qv::app::wallpaperState().calendarShown = true; // the first wallpaper is up
    // Taken after LoadProgramOptions and before createForm, so a difference at the end can come
    // only from building the dialog.
    const QString before = registryText();
    createForm();
    EXPECT_EQ(shown(), readByTheDialog);
    EXPECT_EQ(AppliedSettings().FCellSpacing, 7);
    EXPECT_TRUE(qv::app::wallpaperState().calendarShown);
    EXPECT_FALSE(control<QPushButton>("applyButton")->isEnabled());
    EXPECT_EQ(registryText(), before);
    qv::app::wallpaperState().calendarShown = false; // nothing of ours to take off at the end
}

TEST_F(OptionsDialogTest, ApplySavesAndStaysOpen) {
    TOptionsFrm* f = showDialog();
    showTab(control<QWidget>("calendarTab"));
    control<QSpinBox>("cellSpacingSpin")->setFocus();
    // Selecting the content lets the typed 12 replace the default 1 instead of being added to it.
    control<QSpinBox>("cellSpacingSpin")->selectAll();
    QTest::keyClicks(control<QSpinBox>("cellSpacingSpin"), "12");
    ASSERT_TRUE(control<QPushButton>("applyButton")->isEnabled());
    // The default Picture mode, with a picture to show.
    writeFile("back.png", "png");
    control<TButtonEdit>("picturePathEdit")->setValueByUser(env->programFolder() + "/back.png");
    click(control<QPushButton>("applyButton"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(control<QPushButton>("applyButton")->isEnabled());
    EXPECT_EQ(AppliedSettings().FCellSpacing, 12);
    qv::Registry reg;
    reg.openKeyReadOnly(qv::test::kCalendar);
    EXPECT_EQ(reg.readInteger("CellSpacing"), 12);
    // Cancel goes back to the values last saved, not to those the dialog opened with: the box
    // keeps the 12 from Apply and does not return to 1.
    click(control<QPushButton>("cancelButton"));
    EXPECT_EQ(control<QSpinBox>("cellSpacingSpin")->value(), 12);
}

// The order of the steps matters. The small disk has to be in place before the form writes its
// settings file there, and the disk is filled only after the defaults and back.png are written and
// the text for comparison is taken. From then on the only write left to fail is the one of Apply.
TEST_F(OptionsDialogTest, ApplyOnAFullDiskSaysWhyAndKeepsTheSettingsFile) {
    qv::test::SmallDisk disk(QFileInfo(env->registryFile()).absolutePath());
    QV_SKIP_WITHOUT(disk);
    TOptionsFrm* f = showDialog();
    writeFile("back.png", "png");
    control<TButtonEdit>("picturePathEdit")->setValueByUser(env->programFolder() + "/back.png");
    const QByteArray before = registryText().toUtf8();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(disk.fill());

    showTab(control<QWidget>("calendarTab"));
    control<QSpinBox>("cellSpacingSpin")->setFocus();
    control<QSpinBox>("cellSpacingSpin")->selectAll();
    // The change has to be real: it enables Apply, which must still be enabled after the failed
    // save.
    QTest::keyClicks(control<QSpinBox>("cellSpacingSpin"), "12");
    const int messages = recorder->count(qv::DialogKind::MessageBox);
    click(control<QPushButton>("applyButton"));
    EXPECT_EQ(recorder->count(qv::DialogKind::MessageBox), messages + 1);
    EXPECT_EQ(recorder->lastMessageText(),
              "Cannot save the settings.\nCannot write the file " + env->registryFile() + ".\nThe disk is full.");
    // Nothing was saved: the file keeps its bytes, and Apply stays there to try again.
    EXPECT_EQ(registryText().toUtf8(), before);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(control<QPushButton>("applyButton")->isEnabled());
}

// A letter or digit pressed alone gets a prefix, so A gives Ctrl+Alt+A, while a function key
// stands by itself, so F5 gives F5. Shift alone, Backspace and Delete leave the field empty, even
// if it held a key before. A new key replaces the old text: F12 over Ctrl+Alt+Q gives F12.
TEST_F(OptionsDialogTest, HotkeyCaptureWritesWhatThePressedKeyGives) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString before;
        QString after;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "", "Ctrl+Alt+A"},
        {Qt::Key_7, Qt::NoModifier, "", "Ctrl+Alt+7"},
        {Qt::Key_Shift, Qt::ShiftModifier, "", ""},
        {Qt::Key_Shift, Qt::ShiftModifier, "F2", ""},
        {Qt::Key_F5, Qt::NoModifier, "", "F5"},
        {Qt::Key_F12, Qt::NoModifier, "Ctrl+Alt+Q", "F12"},
        {Qt::Key_Backspace, Qt::NoModifier, "Ctrl+Alt+Q", ""},
        {Qt::Key_Delete, Qt::NoModifier, "F3", ""},
    };
    showDialog();
    QLineEdit* edit = control<QLineEdit>("hotkeyEdit");
    edit->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after.toStdString() + " after key " + std::to_string(c.key));
        edit->setText(c.before);
        QTest::keyPress(edit, c.key, c.modifiers);
        QTest::keyRelease(edit, c.key, c.modifiers);
        EXPECT_EQ(edit->text(), c.after);
    }
    EXPECT_TRUE(control<QPushButton>("applyButton")->isEnabled());
}

// The stored default 0111110 shows as Monday to Friday. Switching Monday off clears the second
// digit and switching Sunday on sets the first, which gives 1011110, although Monday is the first
// box on the page and Sunday the last.
TEST_F(OptionsDialogTest, AMondayFirstLocaleShowsMondayFirstAndStoresSundayFirst) {
    // Has to come before the form is created, which takes the names and the order of its day boxes
    // from the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TOptionsFrm* f = showDialog();
    QCheckBox* first = control<QCheckBox>("workDayBox1");
    EXPECT_EQ(first->text(), QStringLiteral("Montag"));
    EXPECT_EQ(control<QCheckBox>("workDayBox7")->text(), QStringLiteral("Sonntag"));
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(control<QCheckBox>("workDayBox7")->isChecked());

    // The day boxes are on the page of the second child in the tree, which has to be on view
    // before they can be clicked.
    control<QTreeWidget>("pageTree")->setCurrentItem(control<QTreeWidget>("pageTree")->topLevelItem(0)->child(1));
    click(first);                             // Monday off
    click(control<QCheckBox>("workDayBox7")); // Sunday on
    // An existing picture gives the default Picture mode something to show, so OK has nothing to
    // object to or change in the background.
    writeFile("back.png", "png");
    control<TButtonEdit>("picturePathEdit")->setValueByUser(env->programFolder() + "/back.png");
    click(control<QPushButton>("okButton"));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(AppliedSettings().FWorkDays, QStringLiteral("1011110"));
    qv::Registry reg;
    reg.openKeyReadOnly(qv::test::kOptions);
    EXPECT_EQ(reg.readString("WorkDays"), QStringLiteral("1011110"));
}

// Going from Cell Color to Cell Skin does more than grey out the shadow box: its check mark is
// removed as well.
TEST_F(OptionsDialogTest, CellModesAndChangerUnitsSetTheirDependents) {
    showDialog();
    showTab(control<QWidget>("calendarTab"));
    click(control<QRadioButton>("cellColorRadio")); // Cell Color
    EXPECT_TRUE(control<QCheckBox>("drawShadowsBox")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("drawShadowsBox")->isEnabled());
    EXPECT_TRUE(control<QSpinBox>("cellBordersSpin")->isEnabled());
    click(control<QRadioButton>("cellSkinRadio")); // Cell Skin
    EXPECT_FALSE(control<QCheckBox>("drawShadowsBox")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("drawShadowsBox")->isEnabled());
    EXPECT_FALSE(control<QSpinBox>("borderTransparencySpin")->isEnabled());

    struct Range {
        int unit, low, high;
    };
    // The chosen unit sets both limits of the number. Unit 0 is the only one that starts at 5; the
    // others start at 1. QSpinBox moves a value that falls outside new limits to the nearest one,
    // so a 40 becomes 23 on a change to unit 2.
    for (const Range& r : {Range{0, 5, 59}, Range{1, 1, 59}, Range{2, 1, 23}, Range{3, 1, 100}}) {
        control<QComboBox>("changeIntervalUnitCombo")->setCurrentIndex(r.unit);
        EXPECT_EQ(control<QSpinBox>("changeIntervalSpin")->minimum(), r.low);
        EXPECT_EQ(control<QSpinBox>("changeIntervalSpin")->maximum(), r.high);
    }
}

TEST_F(OptionsDialogTest, TheNotesFontTakesItsColourFromTheFontDialog) {
    showDialog();
    QFont chosen(QStringLiteral("DejaVu Serif"), 13);
    chosen.setBold(true);
    qv::DialogAnswer answer = qv::DialogAnswer::fontChoice(chosen);
    answer.color = QColor(0x11, 0x22, 0x33);
    // The answer is queued before the click, because the click opens the font dialog and needs the
    // answer at once.
    recorder->answerNext(answer);
    control<TButtonEdit>("defaultFontEdit")->button()->click();
    const auto* asked = recorder->last(qv::DialogKind::Font);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->request.initialColor.isValid()); // the colour is offered with the font
    EXPECT_EQ(control<TButtonEdit>("defaultFontEdit")->lineEdit()->palette().color(QPalette::Text),
              QColor(0x11, 0x22, 0x33));

    // The records list font offers no colour and keeps the window-text colour.
    recorder->answerNext(answer);
    // The same answer, colour included, is given to a font that offers no colour. The colour must
    // then be ignored, which the check on FRecordsListFont after OK confirms.
    control<TButtonEdit>("recordsListFontEdit")->button()->click();
    EXPECT_FALSE(recorder->last(qv::DialogKind::Font)->request.initialColor.isValid());

    writeFile("back.png", "png");
    control<TButtonEdit>("picturePathEdit")->setValueByUser(env->programFolder() + "/back.png");
    click(control<QPushButton>("okButton"));
    // OK applies the fonts as chosen.
    EXPECT_EQ(AppliedSettings().FTextEditorFont.Color, qv::rgbColor(0x11, 0x22, 0x33));
    EXPECT_EQ(AppliedSettings().FRecordsListFont.Color, kWindowTextColor);
    qv::Registry reg;
    reg.openKeyReadOnly(qv::test::kOptions);
    // The colour is stored as a decimal number in the fourth field, after the size 13 and the B
    // for bold.
    EXPECT_EQ(reg.readString("TextEditorFont"),
              QStringLiteral("DejaVu Serif,13,B000,%1,1").arg(qv::rgbColor(0x11, 0x22, 0x33)));
    // A new start applies it: the notes' default font carries the colour.
    qv::test::resetSettingsModel();
    // The settings model has just been reset, so the colour found after this load has to come from
    // the registry.
    createForm();
    EXPECT_EQ(AppliedSettings().FTextEditorFont.Color, qv::rgbColor(0x11, 0x22, 0x33));
}

// On tabs 1 to 3 the tab alone decides the help topic. On tab 0 the page chosen in the tree does:
// child 2 leads to topic 6 and child 0 to topic 4.
TEST_F(OptionsDialogTest, F1OpensTheHelpPageOfThePageOnView) {
    QList<QUrl> opened;
    // Stands in for the real opener, so no browser is started. Returning true reports success,
    // which is why no message may appear while the topic files exist.
    qv::app::setUrlOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    TOptionsFrm* f = showDialog();
    struct Case {
        int tab;
        int treeChild; // -1: leave the tree
        int context;
    };
    for (const Case& c : {Case{2, -1, 9}, Case{1, -1, 8}, Case{3, -1, 10}, Case{0, 2, 6}, Case{0, 0, 4}}) {
        control<QTabWidget>("optionsTabs")->setCurrentIndex(c.tab);
        if (c.treeChild >= 0)
            control<QTreeWidget>("pageTree")
                ->setCurrentItem(control<QTreeWidget>("pageTree")->topLevelItem(0)->child(c.treeChild));
        QTest::keyClick(f, Qt::Key_F1);
        ASSERT_FALSE(opened.isEmpty());
        EXPECT_EQ(opened.last(), QUrl::fromLocalFile(HelpTopicFile(c.context))) << c.context;
    }
    EXPECT_EQ(recorder->count(), 0);

    // Topic 10 belongs to tab 3, as the table above has it. With its file gone, F1 must answer
    // with a message.
    QFile::remove(HelpTopicFile(10));
    control<QTabWidget>("optionsTabs")->setCurrentIndex(3);
    QTest::keyClick(f, Qt::Key_F1);
    EXPECT_EQ(recorder->lastMessageText(), QStringLiteral("Cannot open Help file."));
    // The opener holds a reference to the local list opened, so it is taken off before that list
    // goes out of scope.
    qv::app::setUrlOpener({});
    click(control<QPushButton>("cancelButton"));
}

} // namespace
