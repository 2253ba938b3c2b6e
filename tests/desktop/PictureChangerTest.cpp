#include "app/BackgroundPicture.h"
#include "app/OptionsControls.h"
#include "desktop/PictureChanger.h"
#include "platform/core/DateSerial.h"

#include "OptionsDialogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QRadioButton>
#include <QSet>

namespace {

double at(const char* text) {
    return qv::toDateSerial(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs));
}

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
        const double next = NextWallpaperChangeTime(c.base ? at(c.base) : -700000.0, at(c.now), c.count, c.unit);
        EXPECT_EQ(qv::fromDateSerial(next).toString(Qt::ISODate), QString::fromLatin1(c.expected));
    }
}

class PictureChangerTest : public qv::test::OptionsDialogFixture {
protected:
    void SetUp() override {
        OptionsDialogFixture::SetUp();
        folder = env->root() + "/pictures";
        QDir().mkpath(folder);
        createForm();
    }
    void TearDown() override {
        StopFolderThumbnails();
        OptionsDialogFixture::TearDown();
    }
    void picture(const QString& name, const char* format, QSize size = {640, 480}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(folder + "/" + name, format));
    }
    void junk(const QString& name, const QByteArray& bytes) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Lists the folder as the Options form does and waits for every thumbnail.
    QComboBox* list() {
        control<TButtonEdit>("picturesFolderEdit")->setText(folder);
        LoadFolderPictureList(folder);
        EXPECT_TRUE(qv::test::waitFor([&] { return !FolderThumbnailsDrawing(); }, qv::test::kStateWaitMs));
        QCoreApplication::processEvents();
        return control<QComboBox>("currentPictureCombo");
    }
    bool bad(const QString& name) {
        const int i = FolderPictureListIndex(name);
        EXPECT_GE(i, 0) << name.toStdString();
        return control<QComboBox>("currentPictureCombo")->itemData(i, FolderPictureBadRole).toBool();
    }
    void turnOn(const QString& current) {
        control<QRadioButton>("picturesFolderRadio")->setChecked(true);
        control<QCheckBox>("changePictureBox")->setChecked(true);
        control<QComboBox>("currentPictureCombo")->setCurrentIndex(FolderPictureListIndex(current));
        form->FFolderPictureIndex = FolderPictureListIndex(current);
    }
    QString folder;
};

TEST_F(PictureChangerTest, ListsPicturesByExtensionAndFlagsTheOnesThatCannotBeShown) {
    picture("Sunset.JPG", "JPG", {4000, 3000});
    picture("b.png", "PNG");
    picture("old.dib", "BMP"); // a bitmap under its old name: told by its content
    junk("empty.png", {});
    junk("drawing.wmf", "not a picture Qt can read");
    junk("notes.txt", "text");
    QComboBox* l = list();
    QSet<QString> names;
    for (int i = 0; i < l->count(); ++i)
        names << l->itemText(i);
    EXPECT_EQ(names, (QSet<QString>{"Sunset.JPG", "b.png", "old.dib", "empty.png", "drawing.wmf"}));
    EXPECT_EQ(form->FFolderPictureCount, 5);
    EXPECT_EQ(form->FFolderPictureIndex, 0);
    EXPECT_FALSE(bad("Sunset.JPG"));
    EXPECT_FALSE(bad("b.png"));
    EXPECT_FALSE(bad("old.dib"));
    EXPECT_TRUE(bad("empty.png"));
    EXPECT_TRUE(bad("drawing.wmf"));
    EXPECT_EQ(l->itemIcon(FolderPictureListIndex("Sunset.JPG")).pixmap(50, 50).size(), QSize(50, 50));
    EXPECT_TRUE(MakeFolderThumbnail(folder + "/empty.png").isNull());
}

TEST_F(PictureChangerTest, StepSkipsBadAndMissingPicturesAndWrapsRound) {
    picture("a.png", "PNG");
    junk("b.png", {});
    picture("c.png", "PNG");
    picture("d.png", "PNG");
    list();
    QFile::remove(folder + "/d.png"); // vanished after its thumbnail was made
    turnOn("a.png");
    const double before = qv::toDateSerial(QDateTime::currentDateTime());

    ChangeWallpaperPictureStep();
    EXPECT_EQ(control<QComboBox>("currentPictureCombo")->currentText(), "c.png");
    EXPECT_EQ(form->FFolderPictureIndex, FolderPictureListIndex("c.png"));
    EXPECT_GT(AppliedSettings().FChangerTime, before);
    EXPECT_EQ(desktop.wallpaperUpdates, 1);
    EXPECT_TRUE(control<QCheckBox>("changePictureBox")->isChecked());

    ChangeWallpaperPictureStep();
    EXPECT_EQ(control<QComboBox>("currentPictureCombo")->currentText(), "a.png");
    EXPECT_EQ(desktop.wallpaperUpdates, 2);
    EXPECT_FALSE(form->FUpdating);
}

TEST_F(PictureChangerTest, NoOtherUsablePictureTurnsTheChangerOff) {
    picture("only.png", "PNG");
    junk("broken.png", {});
    list();
    turnOn("only.png");
    ChangeWallpaperPictureStep();
    EXPECT_FALSE(control<QCheckBox>("changePictureBox")->isChecked());
    EXPECT_EQ(control<QComboBox>("currentPictureCombo")->currentText(), "only.png");
    EXPECT_EQ(desktop.wallpaperUpdates, 0);
    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly(qv::test::kCalendar));
    EXPECT_FALSE(reg.readBool("EnableRotation"));
}

TEST_F(PictureChangerTest, ANewListDropsTheOldThreadsThumbnails) {
    for (int i = 0; i < 20; ++i)
        picture(QString("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "JPG", {2000, 1500});
    control<TButtonEdit>("picturesFolderEdit")->setText(folder);
    LoadFolderPictureList(folder);
    // At once: placeholders, the first picture chosen, the thread still at work.
    EXPECT_EQ(control<QComboBox>("currentPictureCombo")->count(), 20);
    EXPECT_EQ(control<QComboBox>("currentPictureCombo")->currentText(), "p00.jpg");
    const QString other = env->root() + "/empty";
    QDir().mkpath(other);
    LoadFolderPictureList(other);
    EXPECT_EQ(control<QComboBox>("currentPictureCombo")->count(), 0);
    EXPECT_EQ(form->FFolderPictureIndex, -1);
    EXPECT_FALSE(FolderThumbnailsDrawing());
    QCoreApplication::processEvents();
    EXPECT_EQ(control<QComboBox>("currentPictureCombo")->count(), 0);
}

} // namespace
