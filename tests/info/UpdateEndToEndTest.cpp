// The real program checks a local server's version list from its Help menu, driven by xdotool.
#include "app/WinMain.h"
#include "platform/core/DateSerial.h"
#include "platform/registry/Registry.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "HttpServer.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using qv::test::waitFor;

const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");

QStringList xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList windowsNamed(const QString& pattern) {
    return xdotool({"search", "--onlyvisible", "--name", pattern});
}

int storedInt(const QString& name) {
    qv::Registry reg;
    if (!reg.openKeyReadOnly(kOptions) || reg.getDataType(name) != qv::RegDataType::Integer)
        return -1;
    return reg.readInteger(name);
}

// Help, then "Check for updates..." with the keyboard, as a user without a mouse would.
void chooseCheckForUpdates(const QString& mainWindow) {
    // The menu is one more window of the program's; until the program has taken the focus the
    // key may be lost, so it is pressed again.
    const auto windows = [] { return xdotool({"search", "--onlyvisible", "--name", ""}).size(); };
    const qsizetype before = windows();
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        xdotool({"windowfocus", "--sync", mainWindow});
        xdotool({"key", "alt+h"});
        open = waitFor([&] { return windows() > before; }, 5000);
    }
    ASSERT_TRUE(open) << "the Help menu did not open";
    // Contents, Tip of the day, Check for updates.
    xdotool({"key", "Down", "Down", "Return"});
}

// Ends the program however the test ends.
struct ProgramGuard {
    QProcess& program;
    ~ProgramGuard() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
};

TEST(UpdateEndToEnd, ProgramChecksTheListFromItsHelpMenu) {
    qv::test::TestEnvironment env;
    qv::test::HttpServer server;
    server.serve("/versions/quorvel.xml", "<VersionInfo><Title>Quorvel</Title><VersionText>v2.3</VersionText>"
                                          "<VersionNumber>2202</VersionNumber></VersionInfo>");
    {
        // A returning user with the main window shown at start and automatic checks off.
        qv::Registry reg;
        reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\MainForm"), true);
        reg.writeInteger(QStringLiteral("ToolbarsVersion"), 4);
        reg.openKey(kOptions, true);
        reg.writeBool(QStringLiteral("Open"), true);
        reg.writeBool(QStringLiteral("Splash"), false);
        reg.writeBool(QStringLiteral("ShowTips"), false);
        reg.writeBool(QStringLiteral("AutoCheckUpdates"), false);
        reg.writeString(QStringLiteral("UpdateListUrl"), server.url(QStringLiteral("/broken.xml")));
    }
    // The program writes its command report once it has started and waits for the user.
    const QString reportPath = env.root() + QStringLiteral("/commands.json");
    QProcessEnvironment pe = env.processEnvironment();
    pe.insert(QStringLiteral("QUORVEL_COMMAND_REPORT"), reportPath);
    QProcess program;
    program.setProcessEnvironment(pe);
    program.start(qv::test::TestEnvironment::executable(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ProgramGuard guard{program};
    QString main;
    ASSERT_TRUE(waitFor(
        [&] {
            main = windowsNamed(QStringLiteral("^Quorvel$")).value(0);
            return !main.isEmpty() && !qv::test::readTextFile(reportPath).isEmpty();
        },
        30000));

    // A list the server does not have: a warning with the server's answer, and nothing recorded.
    ASSERT_NO_FATAL_FAILURE(chooseCheckForUpdates(main));
    ASSERT_TRUE(waitFor([&] { return qv::test::readTextFile(env.dialogLog()).contains(QLatin1String("Not Found")); }))
        << qv::test::readTextFile(env.dialogLog()).toStdString();
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(windowsNamed(QStringLiteral("Update Checker")).isEmpty());
    EXPECT_NE(storedInt(QStringLiteral("UpdateChecked")), int(qv::toDateSerial(QDate::currentDate())));

    // The program is still at the user's service: the same command now finds the newer version.
    // (The address is read at start, so the broken path is served from now on.)
    server.serve("/broken.xml", "<VersionInfo><Title>Quorvel</Title><VersionText>v2.3</VersionText>"
                                "<VersionNumber>2202</VersionNumber></VersionInfo>");
    ASSERT_NO_FATAL_FAILURE(chooseCheckForUpdates(main));
    QString updateWindow;
    ASSERT_TRUE(waitFor(
        [&] {
            updateWindow = windowsNamed(QStringLiteral("^Quorvel - Update Checker$")).value(0);
            return !updateWindow.isEmpty();
        },
        20000));
    EXPECT_EQ(server.requestCount(), 2);
    ASSERT_TRUE(waitFor(
        [] { return storedInt(QStringLiteral("UpdateChecked")) == int(qv::toDateSerial(QDate::currentDate())); }));

    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_CLOSE_INSTANCE, 0,
                                                  0, 10000));
    EXPECT_TRUE(program.waitForFinished(20000));
}

} // namespace
