/*
 * Checks that the splash window takes its size from the stored Splash value: 0 by 0 when it is
 * switched off, 364 by 246 otherwise. Each case prepares the registry in a new environment, shows
 * the splash, compares the size and frees the window. The preparation has to come before
 * ShowSplashScreen(), and the window is freed before the environment goes.
 */
#include "app/SplashScreenFrm.h"
#include "platform/registry/Registry.h"
#include "TestEnvironment.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");

struct SplashCase {
    const char* name;
    std::function<void(qv::Registry&)> prepare;
    QSize expected;
};

TEST(Splash, SizeFollowsTheStoredSwitch) {
    const SplashCase cases[] = {
        {"no key", [](qv::Registry&) {}, QSize(364, 246)},
        {"key without value", [](qv::Registry& r) { r.openKey(kOptions, true); }, QSize(364, 246)},
        {"switched off",
         [](qv::Registry& r) {
             r.openKey(kOptions, true);
             r.writeBool("Splash", false);
         },
         QSize(0, 0)},
        {"switched on",
         [](qv::Registry& r) {
             r.openKey(kOptions, true);
             r.writeBool("Splash", true);
         },
         QSize(364, 246)},
        {"any non-zero is on",
         [](qv::Registry& r) {
             r.openKey(kOptions, true);
             r.writeInteger("Splash", 7);
         },
         QSize(364, 246)},
        {"wrong type does not stop the start",
         [](qv::Registry& r) {
             r.openKey(kOptions, true);
             // The text is "0" on purpose: converted to a number it would switch the splash off,
             // but a value of the wrong type must count as on.
             r.writeString("Splash", "0");
         },
         QSize(364, 246)},
    };
    for (const SplashCase& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::TestEnvironment env(false);
        qv::Registry reg;
        c.prepare(reg);
        TSplashScreenFrm* splash = ShowSplashScreen();
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splashScreenFrm(), splash);
        EXPECT_EQ(splash->size(), c.expected);
        EXPECT_FALSE(splash->BetaLabel->isVisible());
        FreeSplashScreen();
        EXPECT_EQ(splashScreenFrm(), nullptr);
    }
}

} // namespace
