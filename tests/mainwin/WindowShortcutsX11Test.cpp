// The real program under Xvfb: each window command's shortcut, typed on the main window, reaches
// its command (Find shows its window; Options and the sibling programs' windows come up and are
// answered from the dialog log, the Print dialog too).
#include "platform/registry/Registry.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using qv::test::waitForWindow;
using qv::test::xdotool;

// The stored interface style: Standard (menus and toolbars), Ribbon (no menu bar at all).
class WindowShortcuts : public ::testing::TestWithParam<int> {};

TEST_P(WindowShortcuts, EachShortcutReachesItsCommand) {
    qv::test::TestEnvironment env;
    // Not a first run: that would open the Options by itself.
    qv::test::storeReturningUser();
    {
        qv::Registry reg;
        reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\MainForm"), true);
        reg.writeInteger(QStringLiteral("Interface"), GetParam());
    }
    qv::test::ProgramUnderTest program(env);
    ASSERT_TRUE(program.start());
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";

    const auto press = [&](const char* keys) {
        qv::test::activate(main);
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    };
    // Modal windows are answered from the dialog log; each leaves its line there.
    const auto logged = [&](const QString& name, int times) {
        return qv::test::waitFor(
            [&] { return qv::test::readTextFile(env.dialogLog()).count("\"name\":\"" + name + "\"") >= times; });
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

    EXPECT_TRUE(program.end());
}

INSTANTIATE_TEST_SUITE_P(Styles, WindowShortcuts, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Standard" : "Ribbon"; });

} // namespace
