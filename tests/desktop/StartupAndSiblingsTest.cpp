/*
 * Checks three links between the program and the desktop around it: reading a hotkey from its
 * text, the autostart entry that runs the program at login, and launching sibling programs through
 * paths kept in the registry. The autostart and sibling tests work on real files under a temporary
 * environment. Launches are proved by small shell scripts that each leave a mark file, which the
 * test waits for because the script runs as a separate process.
 */
#include "app/GlobalHotkey.h"
#include "app/SiblingPrograms.h"
#include "platform/registry/Registry.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// Key 0 means the text names no key, and ctrlAlt is then false as well. F1 to F12 map to 112 to
// 123, so F5 is 112 + 4 = 116, while F13 and the zero-padded F05 are refused. After "Ctrl+Alt+"
// only the first character counts, raised to upper case, so "QX" gives Q.
TEST(Hotkey, TextNamesTheKey) {
    struct Case {
        const char* text;
        int key;
        bool ctrlAlt;
    };
    const Case cases[] = {
        {"F1", 112, false},        {"F5", 116, false}, {"F12", 123, false},       {"F13", 0, false},
        {"Fx", 0, false},          {"F05", 0, false},  {"Ctrl+Alt+7", '7', true}, {"Ctrl+Alt+Q", 'Q', true},
        {"Ctrl+Alt+q", 'Q', true}, // hand-edited: the same key, not another one
        {"Ctrl+Alt+", 0, false},   {"", 0, false},     {"Ctrl+Alt+!", 0, false},  {"Ctrl+Alt+QX", 'Q', true},
        {"Shift+Q", 0, false},
    };
    for (const Case& c : cases) {
        const HotkeyKey k = ParseHotkeyText(QString::fromLatin1(c.text));
        EXPECT_EQ(k.key, c.key) << c.text;
        EXPECT_EQ(k.ctrlAlt, c.ctrlAlt) << c.text;
    }
}

TEST(RunAtStartup, AutostartEntryComesAndGoes) {
    qv::test::TestEnvironment env(false);
    const QString entry = env.configHome() + QStringLiteral("/autostart/Quorvel.desktop");
    EXPECT_EQ(StartupEntryPath(), entry);
    EXPECT_FALSE(IsRunAtStartup());
    SetRunAtStartup(true);
    ASSERT_TRUE(IsRunAtStartup());
    const QString text = qv::test::readTextFile(entry);
    // The running executable is the test itself, so its own path is expected, inside quotes.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() + QLatin1Char('"')))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Type=Application")));
    SetRunAtStartup(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    // A file put there by hand counts.
    QDir().mkpath(QFileInfo(entry).absolutePath());
    QFile f(entry);
    // Opening for writing creates an empty file, so its presence alone counts as switched on,
    // without any Exec line.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(IsRunAtStartup());
}

// Inside the quotes a double quote and a dollar sign each get a backslash, and a percent sign is
// doubled because a single one begins a field code in a desktop entry. The space needs only the
// quotes.
TEST(RunAtStartup, ExecIsQuotedForOddPaths) {
    const QString text = StartupEntryText(QStringLiteral("/opt/my apps/\"q\"$x/100%/quorvel"));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/my apps/\\\"q\\\"\\$x/100%%/quorvel\""))) << qPrintable(text);
}

namespace {

// A program that leaves a mark, in a folder whose name a shell would trip over.
QString makeProgram(const QString& folder, const QString& name, const QString& mark) {
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\necho started > \"%1\"\n").arg(mark).toUtf8());
    // Closed before it is run, since Linux refuses to execute a file that is open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Registering the same key again replaces its path, which the launch test uses to change the first
// edition between steps.
void registerFile(const QString& key, const QString& path) {
    qv::Registry reg;
    ASSERT_TRUE(reg.openKey(key, true));
    reg.writeString(QStringLiteral("File"), path);
}

} // namespace

TEST(SiblingPrograms, LaunchTheInstalledEdition) {
    qv::test::TestEnvironment env(false);
    // If this path went through a shell unquoted, the semicolon would split the command and the
    // substitution would create "pwned" in the current folder, which is checked after the launch.
    const QString folder = env.root() + QStringLiteral("/odd; name $(touch pwned)");
    const QString markB = env.root() + QStringLiteral("/birch-started");
    const QString birch = makeProgram(folder, QStringLiteral("birch"), markB);
    EXPECT_FALSE(LaunchDrevant());
    EXPECT_FALSE(LaunchFerrolin());

    // Only the second edition, and the first pointing at a deleted program.
    registerFile(QStringLiteral("\\Software\\Velmora\\DrevantAster"), folder + QStringLiteral("/deleted"));
    registerFile(QStringLiteral("\\Software\\Velmora\\DrevantBirch"), birch);
    EXPECT_TRUE(LaunchDrevant());
    EXPECT_TRUE(qv::test::waitFor([&] { return QFileInfo::exists(markB); }));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/pwned")));

    // Both: the first edition wins.
    const QString markA = env.root() + QStringLiteral("/aster-started");
    registerFile(QStringLiteral("\\Software\\Velmora\\DrevantAster"),
                 makeProgram(folder, QStringLiteral("aster"), markA));
    // The mark of the earlier launch has to go, or its presence would say nothing about this one.
    QFile::remove(markB);
    EXPECT_TRUE(LaunchDrevant());
    EXPECT_TRUE(qv::test::waitFor([&] { return QFileInfo::exists(markA); }));
    EXPECT_FALSE(QFileInfo::exists(markB));

    // A first edition that is there but cannot be run: the second edition is tried.
    const QString notRunnable = folder + QStringLiteral("/aster-text");
    {
        QFile f(notRunnable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a program\n");
    }
    // The case needs a file that exists but lacks execute permission, unlike the deleted path
    // tried above.
    ASSERT_FALSE(QFileInfo(notRunnable).isExecutable());
    registerFile(QStringLiteral("\\Software\\Velmora\\DrevantAster"), notRunnable);
    QFile::remove(markA);
    EXPECT_TRUE(LaunchDrevant());
    EXPECT_TRUE(qv::test::waitFor([&] { return QFileInfo::exists(markB); }));

    registerFile(QStringLiteral("\\Software\\Velmora\\Ferrolin"), folder + QStringLiteral("/gone"));
    EXPECT_FALSE(LaunchFerrolin());
}
