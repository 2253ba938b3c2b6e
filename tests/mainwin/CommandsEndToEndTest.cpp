// The real program, started as a user starts it: the parts it installs are the real ones, and
// every command a user can reach enabled has a handler.

#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Starts the program as its own process, has it write a JSON report of its parts and commands, and
// checks that report from memory. The "parts" object maps each seam to the class name behind it,
// which shows whether a real implementation was installed. The "commands" array holds one object
// per command and place, with container, name, text, enabled and handled. A general pass over the
// array comes first, then lookups of single commands that must be present. Most checks are
// EXPECTs, so one run lists many faults, while a failed start or a missing report ends the test at
// once.
TEST(CommandsEndToEnd, RealPartsAndNoEnabledCommandWithoutHandler) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser(false);
    const QString reportPath = env.root() + QStringLiteral("/commands.json");
    // Declared after env and so destroyed before it.
    qv::test::ProgramUnderTest program(env);
    // Must come before start(), since a process gets its environment when it is launched.
    program.setVariable(QStringLiteral("QUORVEL_COMMAND_REPORT"), reportPath);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));

    QJsonObject report;
    ASSERT_TRUE(qv::test::waitFor([&] {
        // A file that is absent or only half written does not parse, which gives an empty object,
        // so the wait goes on until the whole report is there.
        report = QJsonDocument::fromJson(qv::test::readTextFile(reportPath).toUtf8()).object();
        return !report.isEmpty();
    })) << "no command report from the program";

    // The real parts.
    const QJsonObject parts = report.value("parts").toObject();
    EXPECT_EQ(parts.value("mainWindow").toString(), "TMainFrm");
    EXPECT_EQ(parts.value("entryViews").toString(), "TMainFrm");
    EXPECT_FALSE(parts.value("storeViews").toString().isEmpty());
    EXPECT_EQ(parts.value("desktop").toString(), "TDesktopCalendar");
    // Only the end of the name is compared, so a qualifier in front of the class name does not
    // matter.
    EXPECT_TRUE(parts.value("store").toString().endsWith("StoreServicesImpl"))
        << parts.value("store").toString().toStdString();
    EXPECT_TRUE(parts.value("editor").toString().endsWith("TEditorServices"))
        << parts.value("editor").toString().toStdString();
    EXPECT_TRUE(parts.value("info").toString().endsWith("TInfoServices"))
        << parts.value("info").toString().toStdString();
    EXPECT_TRUE(parts.value("report").toString().endsWith("TReportServices"))
        << parts.value("report").toString().toStdString();
    EXPECT_TRUE(parts.value("storeMessages").toString().endsWith("MessageBoxStoreMessages"))
        << parts.value("storeMessages").toString().toStdString();
    // Also covers seams that have no check of their own above, including ones added later.
    for (const QString& seam : parts.keys()) {
        EXPECT_FALSE(parts.value(seam).toString().isEmpty()) << seam.toStdString();
        EXPECT_FALSE(parts.value(seam).toString().contains("Fake")) << seam.toStdString();
    }

    const QJsonArray commands = report.value("commands").toArray();
    QSet<QString> containers;
    int enabled = 0;
    for (const QJsonValue& v : commands) {
        const QJsonObject c = v.toObject();
        // Keeps the kind of place only: "popup:dxBarPopupMenuTray" counts as "popup".
        containers << c.value("container").toString().section(':', 0, 0);
        if (!c.value("enabled").toBool())
            continue;
        ++enabled;
        EXPECT_TRUE(c.value("handled").toBool())
            << "enabled without a handler: " << c.value("container").toString().toStdString() << " "
            << c.value("name").toString().toStdString() << " \"" << c.value("text").toString().toStdString() << "\"";
    }
    // Every kind of place was looked at, and the commands that work are there.
    EXPECT_EQ(containers, (QSet<QString>{"menu", "toolbar", "ribbon", "qat", "popup", "daylist", "editor"}));
    // Keeps the loop above from passing merely because nearly everything was reported disabled.
    EXPECT_GT(enabled, 10);
    // Needs the full container, since one name such as dxBarButtonExit occurs in several. A
    // command not found gives an empty object, whose "enabled" reads as false, so the EXPECT_TRUE
    // checks below fail for a missing command too.
    auto find = [&](const QString& container, const QString& name) {
        for (const QJsonValue& v : commands)
            if (v["container"].toString() == container && v["name"].toString() == name)
                return v.toObject();
        return QJsonObject();
    };
    EXPECT_TRUE(find("popup:dxBarPopupMenuTray", "dxBarButtonExit").value("enabled").toBool());
    EXPECT_TRUE(find("menu:dxBarSubItemFile", "dxBarButtonExit").value("enabled").toBool());
    EXPECT_TRUE(find("ribbon:dxBarManagerMainBarFile", "dxBarButtonExit").value("enabled").toBool());
    // The day list and the entry editor's bars and menus are looked at too.
    EXPECT_TRUE(find("daylist:dxBarManager1Bar1", "dxBarButtonNew").value("enabled").toBool());
    // Only presence is asked here; the command may be reported disabled.
    EXPECT_FALSE(find("editor:dxBarManagerRTFStandardBar", "rvActionCut1").isEmpty());
    EXPECT_FALSE(find("editor:dxBarPopupMenuRVF", "rvActionUndo1").isEmpty());
    // Checks the handler alone, so this holds whether or not the command is enabled.
    EXPECT_TRUE(find("editor:dxBarPopupMenuFontColor", "dxBarButtonFontMoreColors").value("handled").toBool());
    for (const char* help : {"dxBarButtonAbout", "dxBarButtonTipOfTheDay", "dxBarButtonUpdates",
                             "dxBarButtonCheckUpdates", "dxBarButtonHomepage"})
        EXPECT_TRUE(find("menu:dxBarSubItemHelp", help).value("enabled").toBool()) << help;
    // The spelling commands are carried out by the real spell checker.
    for (const char* spelling : {"dxBarButtonAutoSpell", "dxBarButtonAutoCorrect", "dxBarButtonSpellingOptions",
                                 "dxBarButtonAutoCorrectOptions", "dxBarButtonAddDictionary"})
        EXPECT_TRUE(find("menu:dxBarSubItemTools", spelling).value("enabled").toBool()) << spelling;

    // Import is carried out by the real wizard.
    EXPECT_TRUE(find("menu:dxBarSubItemFile", "dxBarButtonImport").value("enabled").toBool());
    EXPECT_TRUE(program.end());
}

} // namespace
