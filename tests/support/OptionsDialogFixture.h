#pragma once

#include "Controls.h"
#include "FakeParts.h"
#include "TestEnvironment.h"
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "dialogs/DialogRecorder.h"
#include "platform/registry/Registry.h"
#include "SettingsModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

inline const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");
inline const QString kCalendar = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar");
inline const QString kMainForm = QStringLiteral("\\Software\\Velmora\\Quorvel\\MainForm");

// The Options dialog on a private program folder (the shipped language files and help pages), an
// empty registry file of its own, and a recorder that answers every message box. The dialog and
// every global it touches are released again in TearDown.
class OptionsDialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env = std::make_unique<TestEnvironment>(false);
        const QString share = QStringLiteral(QUORVEL_SHARE_DIR);
        ASSERT_TRUE(copyTree(share + "/Language", env->programFolder() + "/Language"));
        ASSERT_TRUE(copyTree(share + "/Help", env->programFolder() + "/Help"));
        QDir().mkpath(env->programFolder() + "/TmpFiles");
        recorder = std::make_unique<DialogRecorder>();
        qv::app::setDesktop(&desktop);
        qv::test::resetSettingsModel(); // each test starts as a new run
    }
    void TearDown() override {
        form.reset();
        qv::test::resetSettingsModel();
        qv::app::setDesktop(nullptr);
        CloseLanguageFile();
        recorder.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    TOptionsFrm* createForm() {
        form.reset();
        form = std::make_unique<TOptionsFrm>();
        return form.get();
    }
    // A control of the dialog built last.
    template <class W> W* control(const char* name) const { return qv::test::control<W>(form.get(), name); }
    // A returning user: MainForm exists, so no first-run defaults are written.
    void returningUser() {
        Registry reg;
        reg.openKey(kMainForm, true);
        reg.writeInteger("ToolbarsVersion", 4);
    }
    QString registryText() const { return readTextFile(env->registryFile()); }
    void writeFile(const QString& relative, const QByteArray& bytes) {
        const QString path = env->programFolder() + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    std::unique_ptr<TestEnvironment> env;
    FakeDesktop desktop;
    std::unique_ptr<DialogRecorder> recorder;
    std::unique_ptr<TOptionsFrm> form;
};

} // namespace qv::test
