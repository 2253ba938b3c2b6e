// The real program checks a local server's version list from its Help menu, driven by xdotool.
#include "platform/core/DateSerial.h"
#include "platform/registry/Registry.h"
#include "HttpServer.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using qv::test::waitFor;

const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");

using qv::test::windowsTitled;
using qv::test::xdotool;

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
    const auto windows = [] {
        return xdotool({"search", "--onlyvisible", "--name", ""}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
    };
    const qsizetype before = windows();
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        xdotool({"windowfocus", "--sync", mainWindow});
        xdotool({"key", "alt+h"});
        open = waitFor([&] { return windows() > before; }, 15000);
    }
    ASSERT_TRUE(open) << "the Help menu did not open";
    // Contents, Tip of the day, Check for updates.
    xdotool({"key", "Down", "Down", "Return"});
}

TEST(UpdateEndToEnd, ProgramChecksTheListFromItsHelpMenu) {
    qv::test::TestEnvironment env;
    qv::test::HttpServer server;
    server.serve("/versions/quorvel.xml", "<VersionInfo><Title>Quorvel</Title><VersionText>v2.3</VersionText>"
                                          "<VersionNumber>2202</VersionNumber></VersionInfo>");
    // A returning user with the main window shown at start and automatic checks off.
    qv::test::storeReturningUser();
    {
        qv::Registry reg;
        reg.openKey(kOptions, true);
        reg.writeBool(QStringLiteral("AutoCheckUpdates"), false);
        reg.writeString(QStringLiteral("UpdateListUrl"), server.url(QStringLiteral("/broken.xml")));
    }
    // The program writes its command report once it has started and waits for the user.
    const QString reportPath = env.root() + QStringLiteral("/commands.json");
    qv::test::ProgramUnderTest program(env);
    program.setVariable(QStringLiteral("QUORVEL_COMMAND_REPORT"), reportPath);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    QString main;
    ASSERT_TRUE(waitFor([&] {
        main = windowsTitled(QStringLiteral("Quorvel")).value(0);
        return !main.isEmpty() && !qv::test::readTextFile(reportPath).isEmpty();
    }));

    // A list the server does not have: a warning with the server's answer, and nothing recorded.
    ASSERT_NO_FATAL_FAILURE(chooseCheckForUpdates(main));
    ASSERT_TRUE(waitFor([&] { return qv::test::readTextFile(env.dialogLog()).contains(QLatin1String("Not Found")); }))
        << qv::test::readTextFile(env.dialogLog()).toStdString();
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--name", "Update Checker"}).isEmpty());
    EXPECT_NE(storedInt(QStringLiteral("UpdateChecked")), int(qv::toDateSerial(QDate::currentDate())));

    // The program is still at the user's service: the same command now finds the newer version.
    // (The address is read at start, so the broken path is served from now on.)
    server.serve("/broken.xml", "<VersionInfo><Title>Quorvel</Title><VersionText>v2.3</VersionText>"
                                "<VersionNumber>2202</VersionNumber></VersionInfo>");
    ASSERT_NO_FATAL_FAILURE(chooseCheckForUpdates(main));
    QString updateWindow;
    ASSERT_TRUE(waitFor([&] {
        updateWindow = windowsTitled(QStringLiteral("Quorvel - Update Checker")).value(0);
        return !updateWindow.isEmpty();
    }));
    EXPECT_EQ(server.requestCount(), 2);
    ASSERT_TRUE(waitFor(
        [] { return storedInt(QStringLiteral("UpdateChecked")) == int(qv::toDateSerial(QDate::currentDate())); }));

    EXPECT_TRUE(program.end());
}

} // namespace
