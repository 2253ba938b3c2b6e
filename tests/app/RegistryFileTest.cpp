// The registry file as the settings write it, compared byte for byte with files kept beside the
// test: a change in how the settings are arranged must not change a single byte a user keeps.
#include "OptionsDialogFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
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

} // namespace
