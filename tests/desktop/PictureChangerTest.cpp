/*
 * Exercises the timed change of the wallpaper picture: the arithmetic for the next change time,
 * the list of pictures in a folder, and the step that moves to another picture. The fixture fills
 * a temporary folder with readable and unreadable files, stores settings in the registry and loads
 * them, with or without the Options dialog. The step is then checked in the applied settings, the
 * shared picture list, the registry and the dialog. Thumbnails are drawn in the background, so
 * tests wait for them before asking which pictures are bad, and stop them before the folder or the
 * fixture goes.
 */
#include "app/BackgroundPicture.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "desktop/PictureChanger.h"
#include "platform/core/DateSerial.h"

#include "BackgroundSettings.h"
#include "OptionsDialogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

namespace {

// The format takes text with or without milliseconds, which the 14:20:30.500 case needs.
double at(const char* text) {
    return qv::toDateSerial(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs));
}

// Going by the cases, units 0 to 3 are seconds, minutes, hours and days, and the result loses
// everything below its unit. Five minutes from 10:02:37 give 10:07:00, not 10:07:37, and one day
// gives the next midnight. When the old time is unset or too far back, counting starts from now:
// 12:34:56 plus two hours, cut to the hour, is 14:00.
TEST(PictureChangerSchedule, CutsTheTimeToTheUnitAndCountsFromNowWhenBehind) {
    struct Case {
        const char* base; // nullptr: not set
        const char* now;
        int count, unit;
        const char* expected;
    };
    const Case cases[] = {
        {"2026-03-10T10:02:37", "2026-03-10T10:03:00", 5, 1, "2026-03-10T10:07:00"},
        {"2026-03-10T10:02:37", "2026-03-10T10:03:00", 1, 3, "2026-03-11T00:00:00"},
        {"2026-03-10T10:59:59", "2026-03-10T10:00:00", 1, 2, "2026-03-10T11:00:00"},
        {nullptr, "2026-03-10T14:20:30.500", 30, 0, "2026-03-10T14:21:00"},
        // Not running for days: from now, not from the old time.
        {"2026-03-07T10:00:00", "2026-03-10T12:34:56", 2, 2, "2026-03-10T14:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A null base is passed as -700000.0, the serial that stands for a time not set.
        const double next = NextWallpaperChangeTime(c.base ? at(c.base) : -700000.0, at(c.now), c.count, c.unit);
        // Comparing as ISO text without milliseconds keeps rounding in the floating-point serial
        // from failing an exact match.
        EXPECT_EQ(qv::fromDateSerial(next).toString(Qt::ISODate), QString::fromLatin1(c.expected));
    }
}

class PictureChangerTest : public qv::test::OptionsDialogFixture {
protected:
    // The base class must run first, because the folder is made under the root of the environment
    // it sets up.
    void SetUp() override {
        OptionsDialogFixture::SetUp();
        folder = env->root() + "/pictures";
        QDir().mkpath(folder);
        returningUser();
    }
    void TearDown() override {
        // The picture list is reached through a function and is not a member of the fixture, so
        // its thread has to be stopped here, before the base class takes down what the test ran
        // on.
        folderPictures().stopThumbnails();
        OptionsDialogFixture::TearDown();
    }
    void picture(const QString& name, const char* format, QSize size = {640, 480}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(folder + "/" + name, format));
    }
    // Writes a file whose name may look like a picture while its bytes are not one. Empty bytes
    // give a file of length zero.
    void junk(const QString& name, const QByteArray& bytes) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Once drawing has ended, one round of events lets results still queued for this thread reach
    // the list and the dialog.
    void waitForThumbnails() {
        EXPECT_TRUE(qv::test::waitFor([] { return !folderPictures().drawing(); }, qv::test::kStateWaitMs));
        QCoreApplication::processEvents();
    }
    bool bad(const QString& name) {
        const int i = folderPictures().indexOf(name);
        EXPECT_GE(i, 0) << name.toStdString();
        return folderPictures().isBad(i);
    }
    // A start with the changer on in folder mode and `shown` on the desktop, with the Options
    // dialog as the program builds it or with none.
    void startWithChanger(const QString& shown, bool withDialog) {
        {
            // The block closes the key before the settings are loaded. The values have to be
            // stored first, since both ways of starting take the folder, picture and changer state
            // from the registry.
            qv::Registry reg;
            ASSERT_TRUE(reg.openKey(qv::test::kCalendar, true));
            reg.writeInteger("BackgroundMode", 2);
            reg.writeString("BackgroundFolderPath", folder);
            reg.writeString("FolderPictureName", shown);
            reg.writeBool("EnableRotation", true);
            reg.writeInteger("RotationValue", 5);
            reg.writeInteger("RotationValueType", 1);
        }
        if (withDialog)
            createForm();
        else
            LoadAllOptions();
        waitForThumbnails();
        // A step starts from the picture on display, so loading must not have swapped it for
        // another one.
        ASSERT_EQ(AppliedSettings().FFolderPictureName, shown);
    }
    QComboBox* shownList() { return control<QComboBox>("currentPictureCombo"); }
    QString folder;
};

// The extension decides what is listed, whatever its case, and the content decides what is bad. So
// drawing.wmf is listed and flagged, while notes.txt does not appear at all.
TEST_F(PictureChangerTest, ListsPicturesByExtensionAndFlagsTheOnesThatCannotBeShown) {
    picture("Sunset.JPG", "JPG", {4000, 3000});
    picture("b.png", "PNG");
    picture("old.dib", "BMP"); // a bitmap under its old name: told by its content
    junk("empty.png", {});
    junk("drawing.wmf", "not a picture Qt can read");
    junk("notes.txt", "text");
    createForm();
    control<TButtonEdit>("picturesFolderEdit")->setValueByUser(folder);
    waitForThumbnails();
    QComboBox* l = shownList();
    QSet<QString> names;
    for (int i = 0; i < l->count(); ++i)
        names << l->itemText(i);
    // Compared as a set, so the test does not depend on the order of the list; the count of 5
    // below is checked separately.
    EXPECT_EQ(names, (QSet<QString>{"Sunset.JPG", "b.png", "old.dib", "empty.png", "drawing.wmf"}));
    EXPECT_EQ(folderPictures().count(), 5);
    EXPECT_EQ(folderPictures().current(), 0);
    EXPECT_EQ(l->currentIndex(), 0);
    EXPECT_FALSE(bad("Sunset.JPG"));
    EXPECT_FALSE(bad("b.png"));
    EXPECT_FALSE(bad("old.dib"));
    EXPECT_TRUE(bad("empty.png"));
    EXPECT_TRUE(bad("drawing.wmf"));
    // A 4000 by 3000 picture still yields a square icon, so the thumbnail does not simply keep the
    // shape of the picture.
    EXPECT_EQ(l->itemIcon(folderPictures().indexOf("Sunset.JPG")).pixmap(50, 50).size(), QSize(50, 50));
    EXPECT_TRUE(MakeFolderThumbnail(folder + "/empty.png").isNull());

    // Choosing in the dialog chooses in the list.
    l->setCurrentIndex(folderPictures().indexOf("b.png"));
    EXPECT_EQ(folderPictures().name(folderPictures().current()), "b.png");
}

TEST_F(PictureChangerTest, StepSkipsBadAndMissingPicturesAndWrapsRoundWithOrWithoutTheDialog) {
    for (const bool withDialog : {true, false}) {
        SCOPED_TRACE(withDialog ? "with the dialog" : "without a dialog");
        // Drops the dialog of the previous pass, so that the second pass really runs without one.
        form.reset();
        picture("a.png", "PNG");
        junk("b.png", {});
        picture("c.png", "PNG");
        picture("d.png", "PNG");
        desktop.wallpaperUpdates = 0;
        startWithChanger("a.png", withDialog);
        QFile::remove(folder + "/d.png"); // vanished after its thumbnail was made
        const double before = qv::toDateSerial(QDateTime::currentDateTime());

        // From a.png the step passes b.png, which was flagged bad, and lands on c.png. The next
        // step finds d.png gone from the disk, although its thumbnail was good, and wraps round to
        // a.png.
        ChangeWallpaperPictureStep();
        EXPECT_EQ(AppliedSettings().FFolderPictureName, "c.png");
        EXPECT_EQ(folderPictures().current(), folderPictures().indexOf("c.png"));
        EXPECT_GT(AppliedSettings().FChangerTime, before);
        EXPECT_EQ(desktop.wallpaperUpdates, 1);
        EXPECT_TRUE(AppliedSettings().FEnableRotation);
        EXPECT_EQ(qv::test::storedBackground().folderPicture, "c.png");
        if (withDialog) {
            EXPECT_EQ(shownList()->currentText(), "c.png");
            // The step moves the dialog's selection too, but that must not count as an unsaved
            // change by the user.
            EXPECT_FALSE(control<QPushButton>("applyButton")->isEnabled());
        }

        ChangeWallpaperPictureStep();
        EXPECT_EQ(AppliedSettings().FFolderPictureName, "a.png");
        EXPECT_EQ(desktop.wallpaperUpdates, 2);
        EXPECT_EQ(qv::test::storedBackground().folderPicture, "a.png");
        if (withDialog) {
            EXPECT_EQ(shownList()->currentText(), "a.png");
            // The dialog is left taking the user's changes again.
            control<QCheckBox>("showSplashBox")->click();
            EXPECT_TRUE(control<QPushButton>("applyButton")->isEnabled());
        }
        // The next pass writes the same files again, so no thread may still be reading them.
        folderPictures().stopThumbnails();
    }
}

// The search comes round to only.png without finding another picture. The changer then goes off in
// the settings, the dialog and the registry, and the wallpaper is not drawn again. Each pass
// stores EnableRotation as true first, so the false read at the end comes from its own step.
TEST_F(PictureChangerTest, NoOtherUsablePictureTurnsTheChangerOff) {
    for (const bool withDialog : {true, false}) {
        SCOPED_TRACE(withDialog ? "with the dialog" : "without a dialog");
        form.reset();
        picture("only.png", "PNG");
        junk("broken.png", {});
        desktop.wallpaperUpdates = 0;
        startWithChanger("only.png", withDialog);
        ChangeWallpaperPictureStep();
        EXPECT_FALSE(AppliedSettings().FEnableRotation);
        EXPECT_EQ(AppliedSettings().FFolderPictureName, "only.png");
        EXPECT_EQ(desktop.wallpaperUpdates, 0);
        if (withDialog) {
            EXPECT_FALSE(control<QCheckBox>("changePictureBox")->isChecked());
            EXPECT_EQ(shownList()->currentText(), "only.png");
        }
        qv::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly(qv::test::kCalendar));
        EXPECT_FALSE(reg.readBool("EnableRotation"));
    }
}

TEST_F(PictureChangerTest, ANewListDropsTheOldThreadsThumbnails) {
    // Twenty large pictures keep the thread busy long enough for the second load to come while it
    // works. Waiting for thumbnails here would defeat the test.
    for (int i = 0; i < 20; ++i)
        picture(QString("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "JPG", {2000, 1500});
    createForm();
    folderPictures().load(folder);
    // At once: placeholders, the first picture chosen, the thread still at work.
    EXPECT_EQ(shownList()->count(), 20);
    EXPECT_EQ(shownList()->currentText(), "p00.jpg");
    const QString other = env->root() + "/empty";
    QDir().mkpath(other);
    folderPictures().load(other);
    EXPECT_EQ(shownList()->count(), 0);
    EXPECT_EQ(folderPictures().current(), -1);
    EXPECT_FALSE(folderPictures().drawing());
    // Gives late results of the first folder their chance to arrive; none may add an entry to the
    // list, which is now empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownList()->count(), 0);
    EXPECT_EQ(folderPictures().count(), 0);
}

} // namespace
