// The registry file as the settings write it, compared byte for byte with files kept beside the
// test: a change in how the settings are arranged must not change a single byte a user keeps.
#include "OptionsDialogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

using qv::test::kCalendar;
using qv::test::kOptions;

class RegistryFileTest : public qv::test::OptionsDialogFixture {
protected:
    // The file as written, with the one machine-dependent value (the program's own path) named.
    QByteArray writtenFile() const {
        QFile f(env->registryFile());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        bytes.replace(QCoreApplication::applicationFilePath().toUtf8(), "<program>");
        return bytes;
    }
    static QByteArray fixture(const char* name) {
        QFile f(QStringLiteral(QUORVEL_FIXTURE_DIR "/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }
};

TEST_F(RegistryFileTest, AFirstRunWritesTheKeptFile) {
    createForm();
    EXPECT_EQ(writtenFile(), fixture("first-run.reg"));
}

// A returning user whose file holds changed, missing and wrong-typed values: the load heals what it
// must, and OK after one change writes every value back.
TEST_F(RegistryFileTest, OptionsOkWritesTheKeptFile) {
    returningUser();
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(kOptions, true));
        reg.writeBool("Open", false);
        reg.writeString("Hotkey", "Ctrl+Alt+Q");
        reg.writeInteger("ProxyPort", 8080);
        reg.writeString("PTop", "not a number"); // wrong type: heals to its default
        reg.writeString("WorkDays", "1101000");
        reg.writeString("TextEditorFont", "DejaVu Serif,11,BIUS,255,204");
        reg.writeString("BackupPath", "/backups"); // not an Options value: kept as it is
        ASSERT_TRUE(reg.openKey(kCalendar, true));
        reg.writeInteger("BackgroundMode", 0);
        reg.writeInteger("CellSpacing", 7);
        reg.writeString("CaptionFont", "DejaVu Sans,14,0IU0,255,1");
        reg.writeBinaryData("ChangerTime", QByteArray::fromHex("0000000000f6e640"));
    }
    TOptionsFrm* f = createForm();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    control<QTabWidget>("optionsTabs")->setCurrentIndex(0);
    click(control<QCheckBox>("showSplashBox")); // "Splash" off
    ASSERT_TRUE(control<QPushButton>("applyButton")->isEnabled());
    click(control<QPushButton>("okButton"));
    ASSERT_FALSE(f->isVisible());
    EXPECT_EQ(writtenFile(), fixture("options-ok.reg"));
}

// The program's own start: the options read before the dialog exists, the dialog built after and
// shown, one value of each kind of control changed on each tab, OK. First run, then a returning user
// with the damaged file above.
TEST_F(RegistryFileTest, TheStartThenOptionsOkWriteTheKeptFiles) {
    struct Case {
        const char* name;
        bool returning;
        const char* afterStart;
        const char* afterOk;
    };
    for (const Case& c : {Case{"first run", false, "first-run.reg", "start-first-run-ok.reg"},
                          Case{"returning user", true, nullptr, "start-returning-ok.reg"}}) {
        SCOPED_TRACE(c.name);
        form.reset();
        QFile::remove(env->registryFile());
        qv::test::resetSettingsModel();
        if (c.returning) {
            returningUser();
            qv::Registry reg;
            ASSERT_TRUE(reg.openKey(kOptions, true));
            reg.writeString("PTop", "not a number");
            reg.writeString("WorkDays", "1101000");
            ASSERT_TRUE(reg.openKey(kCalendar, true));
            reg.writeInteger("CellSpacing", 7);
            reg.writeString("CaptionFont", "DejaVu Sans,14,0IU0,255,1");
        }
        LoadProgramOptions();
        if (c.afterStart) {
            EXPECT_EQ(writtenFile(), fixture(c.afterStart));
        }
        TOptionsFrm* f = createForm();
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
        auto* tabs = control<QTabWidget>("optionsTabs");
        tabs->setCurrentIndex(0);
        control<QCheckBox>("showSplashBox")->click();
        control<QCheckBox>("workDayBox1")->click();
        tabs->setCurrentIndex(1);
        control<QRadioButton>("noBackgroundRadio")->click();
        tabs->setCurrentIndex(2);
        control<QRadioButton>("cellColorRadio")->click();
        control<QSpinBox>("cellSpacingSpin")->setValue(3);
        tabs->setCurrentIndex(3);
        control<QComboBox>("captionSizeCombo")->setEditText(QStringLiteral("12"));
        control<QCheckBox>("recordBoldBox")->click();
        ASSERT_TRUE(control<QPushButton>("applyButton")->isEnabled());
        click(control<QPushButton>("okButton"));
        ASSERT_FALSE(f->isVisible());
        EXPECT_EQ(writtenFile(), fixture(c.afterOk));
    }
}

} // namespace
