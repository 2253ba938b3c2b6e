// The real program under Xvfb, just started: a key that opens a window and at once, in one burst
// with no pause, the text meant for it. Every key lands in the new window's first field, none in the
// main window's grid.
#include "platform/db/Database.h"
#include "Accessibility.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using qv::test::AccessibleNode;
using qv::test::xdotool;

// The titles stored in calendar.qvd, read once the program has let go of it.
QStringList storedTitles(const qv::test::TestEnvironment& env) {
    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    qv::db::Query q(db, QStringLiteral("SELECT Title FROM Calendar ORDER BY ID"));
    QStringList titles;
    while (q.next())
        titles << q.textValue(0);
    return titles;
}

struct Case {
    const char* name;
    const char* key;
    const char* window; // its title once the text is in
    bool enterStores;   // Enter after the text is the window's OK, which stores an entry
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class TypeAhead : public ::testing::TestWithParam<Case> {};

TEST_P(TypeAhead, KeysTypedBeforeTheWindowHasTheKeyboardReachItsFirstField) {
    const Case& c = GetParam();
    const QString typed = QStringLiteral("Dentist at Nine");
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    qv::test::ProgramUnderTest program(env);
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus(); // before the program, so that it registers there
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
    qv::test::activate(main);

    // The window's first build is its slowest: the burst is well under way before it shows.
    xdotool({"key", "--clearmodifiers", QString::fromLatin1(c.key), "type", "--delay", "0", typed});
    QString title = QString::fromLatin1(c.window);
    title.replace(QStringLiteral("%1"), typed);
    AccessibleNode field;
    ASSERT_TRUE(qv::test::waitFor([&] {
        const AccessibleNode window = qv::test::programWindow(bus, title);
        field = window.isNull()
                    ? AccessibleNode()
                    : window.find([](const AccessibleNode& n) { return n.role() == QLatin1String("text"); });
        return !field.isNull() && field.text() == typed;
    })) << "the window's first field holds \""
        << qPrintable(field.text()) << "\"; windows: " << qPrintable(qv::test::windowNames(bus).join('|'));
    if (c.enterStores) {
        const QString window = qv::test::waitForWindow(title);
        ASSERT_TRUE(qv::test::keys(window, {QStringLiteral("Return")}));
        ASSERT_TRUE(qv::test::waitFor([&] { return qv::test::windowsTitled(title).isEmpty(); }));
    }
    ASSERT_TRUE(program.end());
    // Nothing reached the grid, whose new-item row would have stored it.
    EXPECT_EQ(storedTitles(env), c.enterStores ? QStringList{typed} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Keys, TypeAhead,
                         ::testing::Values(Case{"New", "ctrl+n", "%1 - Quorvel", true},
                                           Case{"Find", "ctrl+f", "Find", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
