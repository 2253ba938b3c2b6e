// The real program: File > Import..., a text file through the wizard's pages with the mouse, and
// the new entries in calendar.qvd, the main grid and the wallpaper.
#include "platform/db/Database.h"
#include "Accessibility.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using qv::test::accessibleDesktop;
using qv::test::AccessibleNode;
using qv::test::clickAt;
using qv::test::clickNode;
using qv::test::programWindow;

// An empty result means the file could not be opened, so callers can use isEmpty() as "not there
// yet". A file that opens but holds no bytes still gives a 20-byte SHA-1 digest.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

TEST(ImportProgram, AUserImportsATextFileThroughTheWizard) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    // The rows carry today's date because the test later looks for them among today's entries in
    // the main grid and on the wallpaper.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString csv = env.root() + "/entries.csv";
    {
        // The inner scope closes the file, which flushes it to disk before the program reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two rows have a readable start and the third has "someday", which gives the 2 imported
        // and 1 failed that the message, the result cells and the database are checked against.
        f.write(("Subject,When\r\nImported dentist," + today + " 09:00\r\nImported review," + today +
                 " 14:00\r\nNo date,someday\r\n")
                    .toUtf8());
    }
    const QString wallpaper = env.programFolder() + "/Quorvel.bmp";

    // The wizard and its message on screen.
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());

    // The window is looked up afresh on each call, so a polling loop sees the current tree and not
    // a stale node.
    const auto main = [&] { return programWindow(bus, QStringLiteral("Quorvel")); };
    // The first wallpaper must exist before its hash is kept. With an empty hash as the baseline,
    // the last comparison would pass as soon as any wallpaper was written, with or without the
    // imported entries.
    ASSERT_TRUE(qv::test::waitFor([&] { return !fileHash(wallpaper).isEmpty(); }, qv::test::kStateWaitMs));
    const QByteArray wallpaperBefore = fileHash(wallpaper);
    ASSERT_TRUE(qv::test::chooseMenuItem(bus, main, QStringLiteral("File"), QStringLiteral("Import...")))
        << qPrintable(qv::test::windowNames(bus).join('|'));

    const auto wizard = [&] { return programWindow(bus, QStringLiteral("Import")); };
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("text"), QStringLiteral("Source file")))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    // xdotool types into whatever holds the keyboard focus, so the click on the field has to come
    // first.
    qv::test::xdotool({"type", "--delay", "5", csv});
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Next")));
    // The preview shows the file's rows.
    ASSERT_TRUE(qv::test::waitFor(
        [&] { return wizard().namesBelow(QStringLiteral("cell")).contains(QStringLiteral("Imported review")); },
        15000));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Next")));
    // Each mapping takes three clicks: the file's column, the entry's field, then Map. Here
    // Subject goes to Title, and the next three clicks send When to Start.
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("list item"), QStringLiteral("Subject")));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("list item"), QStringLiteral("Title")));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Map")));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("list item"), QStringLiteral("When")));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("list item"), QStringLiteral("Start")));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Map")));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Import")));

    // The counts, with the failed row, in the program's message; OK closes it.
    AccessibleNode message;
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            // The node found is kept outside the lambda, and matching only the start of its name
            // leaves room for further text after the counts.
            message = accessibleDesktop(bus).find([](const AccessibleNode& n) {
                return n.name().startsWith(QLatin1String("Entries imported: 2. Rows that could not be imported: 1"));
            });
            return !message.isNull();
        },
        30000))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    {
        // The box is the one "Quorvel" window with an OK button.
        const AccessibleNode ok = accessibleDesktop(bus).findNamed(QStringLiteral("push button"), QStringLiteral("OK"));
        ASSERT_FALSE(ok.isNull());
        clickAt(ok.extents().center());
    }
    // The cells are read once, without polling, because the message with the final counts has
    // already appeared.
    const QStringList results = wizard().namesBelow(QStringLiteral("cell"));
    EXPECT_EQ(results.count(QStringLiteral("Done")), 2) << qPrintable(results.join('|'));
    EXPECT_EQ(results.count(QStringLiteral("Failed")), 1) << qPrintable(results.join('|'));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Close")));
    EXPECT_TRUE(qv::test::waitFor([&] { return wizard().isNull(); }, qv::test::kStateWaitMs));

    // Today's entries in the main grid and on a wallpaper composed again.
    EXPECT_TRUE(qv::test::waitFor(
        [&] {
            const QStringList cells = main().namesBelow(QStringLiteral("cell"));
            return cells.contains(QStringLiteral("Imported dentist")) &&
                   cells.contains(QStringLiteral("Imported review"));
        },
        15000))
        << qPrintable(main().namesBelow(QStringLiteral("cell")).join('|'));
    // A changed hash shows only that the image was written anew with other content; the entries
    // themselves are checked in the grid above.
    EXPECT_TRUE(qv::test::waitFor([&] { return fileHash(wallpaper) != wallpaperBefore; }, qv::test::kStateWaitMs));

    // The program is ended before the database is opened, so the query sees what it left on disk.
    ASSERT_TRUE(program.end());
    qv::db::Connection db;
    db.open(env.programFolder() + "/calendar.qvd", qv::db::OpenMode::Shared);
    // The pattern matches both imported titles but not "No date". Since count(*) yields a row even
    // when nothing matches, the check that matters is the value: 0 would mean nothing was stored,
    // 4 that both rows went in twice.
    qv::db::Query q(db, "SELECT count(*) FROM Calendar WHERE Title LIKE 'Imported %'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.intValue(0), 2);
}

// The second step in the real program takes F1, the wizard's help page handed to the desktop's
// opener, and Escape, which closes the wizard, as the first step does.
TEST(ImportProgram, TheSecondStepTakesF1AndEscape) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    const QString csv = env.root() + "/entries.csv";
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A fixed date will do here, as the test leaves the wizard at the preview and imports
        // nothing.
        f.write("Subject,When\r\nPreviewed,2026-03-04 09:00\r\n");
    }
    // The desktop's opener, as the program finds it on its path: it notes what it was asked to open.
    const QString opened = env.root() + "/opened.txt";
    QDir(env.root()).mkpath("bin");
    {
        QFile opener(env.root() + "/bin/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        // Appending creates the file on the first call and keeps one line per call. The single
        // quotes hold the path together if it contains spaces.
        opener.write("#!/bin/sh\necho \"$1\" >> '" + QFile::encodeName(opened) + "'\n");
        // Without the execute bit a search of the path would pass over the script.
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
    }

    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    // The script's folder goes first so that it is found before an installed xdg-open, and the
    // rest of the path stays usable. This has to precede start(), since a process receives its
    // environment at launch.
    program.setVariable("PATH", env.root() + "/bin:" + qEnvironmentVariable("PATH"));
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());
    const auto main = [&] { return programWindow(bus, QStringLiteral("Quorvel")); };
    ASSERT_TRUE(qv::test::chooseMenuItem(bus, main, QStringLiteral("File"), QStringLiteral("Import...")))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    const auto wizard = [&] { return programWindow(bus, QStringLiteral("Import")); };
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("text"), QStringLiteral("Source file")));
    qv::test::xdotool({"type", "--delay", "5", csv});
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Next")));
    // The previewed row proves that the second step is showing; without this wait F1 could reach
    // the first step instead.
    ASSERT_TRUE(qv::test::waitFor(
        [&] { return wizard().namesBelow(QStringLiteral("cell")).contains(QStringLiteral("Previewed")); }, 15000));

    ASSERT_TRUE(qv::test::focusWindow(QStringLiteral("Import")));
    qv::test::xdotool({"key", "F1"});
    // Only the end of the page's address is compared, because what comes before it depends on
    // where the program's folder lies.
    EXPECT_TRUE(qv::test::waitFor([&] { return qv::test::readTextFile(opened).contains("/Help/import.html"); }))
        << qPrintable(qv::test::readTextFile(opened));
    // The focus is set again because Escape, too, goes to whichever window holds it after the help
    // request.
    ASSERT_TRUE(qv::test::focusWindow(QStringLiteral("Import")));
    qv::test::xdotool({"key", "Escape"});
    EXPECT_TRUE(qv::test::waitFor([&] { return wizard().isNull(); }));
    ASSERT_TRUE(program.end());
}

} // namespace
