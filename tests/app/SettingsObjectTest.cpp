// The program's settings object: what the dialog loads and saves becomes the program's, and it
// answers without the dialog.
#include "app/OptionSettings.h"
#include "app/Settings.h"
#include "OptionsDialogFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

namespace s = qv::settings;
using qv::test::kCalendar;

class SettingsObjectTest : public qv::test::OptionsDialogFixture {};

TEST_F(SettingsObjectTest, TheBackgroundPictureComesFromTheModelWithoutADialog) {
    struct Case {
        int mode;
        const char* picture;
        const char* folder;
        const char* name;
        const char* expected;
    } cases[] = {
        {0, "/p/one.png", "/folder", "two.png", ""},
        {1, "/p/one.png", "/folder", "two.png", "/p/one.png"},
        {2, "/p/one.png", "/folder", "two.png", "/folder/two.png"},
        {2, "/p/one.png", "/folder", "", ""}, // no picture chosen in the folder yet
        {2, "/p/one.png", "", "two.png", ""},
    };
    ASSERT_EQ(optionsFrm(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            qv::Registry reg;
            ASSERT_TRUE(reg.openKey(kCalendar, true));
            reg.writeInteger("BackgroundMode", c.mode);
            reg.writeString("BackgroundPicturePath", c.picture);
            reg.writeString("BackgroundFolderPath", c.folder);
            reg.writeString("FolderPictureName", c.name);
        }
        LoadAllOptions();
        EXPECT_EQ(GetBackgroundPictureFile(false), QString::fromUtf8(c.expected));
        EXPECT_EQ(GetBackgroundPictureFile(true), QString()); // no controls to read
    }
}

TEST_F(SettingsObjectTest, TheDialogsValuesBecomeTheProgramsAndOutliveIt) {
    createForm();
    returningUser();
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(kCalendar, true));
        reg.writeInteger("BackgroundMode", 1);
        reg.writeString("BackgroundPicturePath", env->programFolder() + "/Quorvel.bmp");
    }
    writeFile("Quorvel.bmp", "BM");
    TOptionsFrm* f = createForm();
    // The load makes the stored values the program's.
    EXPECT_EQ(s::instance().intValue(s::Key::BackgroundMode), 1);
    EXPECT_EQ(s::instance().intValue(s::Key::NotePaddingTop), 5);

    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    control<QSpinBox>("paddingTopSpin")->setValue(9);
    ASSERT_TRUE(control<QPushButton>("applyButton")->isEnabled());
    QTest::mouseClick(control<QPushButton>("okButton"), Qt::LeftButton, {},
                      QPoint(6, control<QPushButton>("okButton")->height() / 2));
    ASSERT_FALSE(f->isVisible());
    EXPECT_EQ(s::instance().intValue(s::Key::NotePaddingTop), 9);
    EXPECT_EQ(s::readValue(s::Key::NotePaddingTop).toInt(), 9);

    const QString picture = GetBackgroundPictureFile(false);
    EXPECT_EQ(picture, env->programFolder() + "/Quorvel.bmp");
    form.reset();
    ASSERT_EQ(optionsFrm(), nullptr);
    EXPECT_EQ(GetBackgroundPictureFile(false), picture);
    EXPECT_EQ(s::instance().intValue(s::Key::NotePaddingTop), 9);
}

// A choice made in the open dialog is the program's only after OK: a save from elsewhere meanwhile
// (the picture changer, the desktop) writes the model's values, and Cancel leaves them. The dialog
// opens on the model's values, whatever its controls held before.
TEST_F(SettingsObjectTest, AnUnappliedChoiceStaysInTheDialogAndTheDialogOpensOnTheModel) {
    createForm();
    returningUser();
    TOptionsFrm* f = createForm();
    const auto open = [&] {
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    };
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); };
    open();
    control<QSpinBox>("cellSpacingSpin")->setValue(9);   // applied and shown
    control<QCheckBox>("showSplashBox")->click();        // kept by its control alone before
    control<QRadioButton>("noBackgroundRadio")->click(); // the background
    ASSERT_TRUE(control<QPushButton>("applyButton")->isEnabled());

    SaveAllOptions();
    SaveBackgroundSettings();
    EXPECT_EQ(s::instance().intValue(s::Key::CellSpacing), 1);
    EXPECT_TRUE(s::instance().boolValue(s::Key::Splash));
    EXPECT_EQ(s::instance().intValue(s::Key::BackgroundMode), 1);
    EXPECT_EQ(s::readValue(s::Key::CellSpacing).toInt(), 1);
    EXPECT_TRUE(s::readValue(s::Key::Splash).toBool());
    EXPECT_EQ(s::readValue(s::Key::BackgroundMode).toInt(), 1);
    EXPECT_EQ(GetBackgroundPictureFile(true), QString()); // what OK would apply: no picture

    click(control<QPushButton>("cancelButton"));
    ASSERT_FALSE(f->isVisible());
    EXPECT_EQ(s::instance().intValue(s::Key::CellSpacing), 1);
    EXPECT_TRUE(s::instance().boolValue(s::Key::Splash));

    // The program changes values while the dialog is closed; the dialog opens on them.
    s::instance().setValue(s::Key::CellSpacing, 4);
    s::instance().setValue(s::Key::Splash, false);
    open();
    EXPECT_EQ(control<QSpinBox>("cellSpacingSpin")->value(), 4);
    EXPECT_FALSE(control<QCheckBox>("showSplashBox")->isChecked());
    EXPECT_FALSE(control<QPushButton>("applyButton")->isEnabled());
    click(control<QPushButton>("cancelButton"));
}

} // namespace
