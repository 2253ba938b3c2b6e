// The real program under Xvfb: each window command's shortcut, typed on the main window, reaches
// its command (Find shows its window; Options and the sibling programs' windows come up and are
// answered from the dialog log, the Print dialog too).
#include "app/WinMain.h"
#include "platform/registry/Registry.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "TestEnvironment.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString windowNamed(const QString& title) {
    const QStringList ids =
        xdotool({"search", "--onlyvisible", "--classname", "quorvel"}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& id : ids)
        if (xdotool({"getwindowname", id}) == title)
            return id;
    return {};
}

QString waitForWindow(const QString& title) {
    QString id;
    qv::test::waitFor([&] { return !(id = windowNamed(title)).isEmpty(); }, 20000);
    return id;
}

TEST(WindowShortcuts, EachShortcutReachesItsCommand) {
    qv::test::TestEnvironment env;
    {
        qv::Registry reg(env.registryFile());
        reg.openKey("\\Software\\Velmora\\Quorvel\\Options", true);
        reg.writeBool("Open", true);
        reg.writeBool("Splash", false);
        reg.writeBool("ShowTips", false);
    }
    QProcess program;
    program.setProcessEnvironment(env.processEnvironment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qv::test::TestEnvironment::executable(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString main = waitForWindow(QStringLiteral("Quorvel"));
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";

    const auto press = [&](const char* keys) {
        xdotool({"windowactivate", "--sync", main});
        xdotool({"windowfocus", "--sync", main});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    };
    // Modal windows are answered from the dialog log; each leaves its line there.
    const auto logged = [&](const QString& name, int times) {
        return qv::test::waitFor(
            [&] { return qv::test::readTextFile(env.dialogLog()).count("\"name\":\"" + name + "\"") >= times; }, 20000);
    };
    press("ctrl+o");
    EXPECT_TRUE(logged("OptionsFrm", 1)) << qPrintable(qv::test::readTextFile(env.dialogLog()));
    // Neither sibling program is installed here: each shortcut brings up the window about it.
    press("ctrl+1");
    EXPECT_TRUE(logged("ProgramFrm", 1));
    press("ctrl+2");
    EXPECT_TRUE(logged("ProgramFrm", 2));
    press("ctrl+p");
    EXPECT_TRUE(logged("CalendarPrintFrm2", 1));
    press("ctrl+f");
    EXPECT_FALSE(waitForWindow(QStringLiteral("Find")).isEmpty()) << "Ctrl+F showed no Find window";

    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_CLOSE_INSTANCE, 0,
                                                  0, 10000));
    EXPECT_TRUE(program.waitForFinished(20000));
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}

} // namespace
