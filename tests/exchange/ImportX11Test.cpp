// The real program: File > Import..., a text file through the wizard's pages with the mouse, and
// the new entries in calendar.qvd, the main grid and the wallpaper.
#include "app/WinMain.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "Accessibility.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using qv::test::AccessibleNode;
using qv::test::clickAt;
using qv::test::clickNode;
using qv::test::programWindow;

void typeText(const QString& text) {
    QProcess x;
    x.start(QStringLiteral("xdotool"), {"type", "--delay", "5", text});
    x.waitForFinished(30000);
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

TEST(ImportProgram, AUserImportsATextFileThroughTheWizard) {
    qv::test::TestEnvironment env;
    {
        qv::Registry reg(env.registryFile());
        reg.openKey("\\Software\\Velmora\\Quorvel\\MainForm", true);
        reg.writeInteger("ToolbarsVersion", 4);
        reg.openKey("\\Software\\Velmora\\Quorvel\\Options", true);
        reg.writeBool("Open", true);
        reg.writeBool("Splash", false);
        reg.writeBool("ShowTips", false);
    }
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString csv = env.root() + "/entries.csv";
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("Subject,When\r\nImported dentist," + today + " 09:00\r\nImported review," + today +
                 " 14:00\r\nNo date,someday\r\n")
                    .toUtf8());
    }
    const QString wallpaper = env.programFolder() + "/Quorvel.bmp";

    QProcessEnvironment penv = env.processEnvironment();
    penv.remove(QStringLiteral("QUORVEL_DIALOG_LOG")); // the wizard and its message on screen
    penv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    QProcess program;
    program.setProcessEnvironment(penv);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qv::test::TestEnvironment::executable(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    struct Ender {
        QProcess& p;
        ~Ender() {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    } ender{program};

    const auto main = [&] { return programWindow(bus, QStringLiteral("Quorvel")); };
    ASSERT_TRUE(qv::test::waitFor([&] { return !fileHash(wallpaper).isEmpty(); }, 30000));
    const QByteArray wallpaperBefore = fileHash(wallpaper);
    ASSERT_TRUE(clickNode(main, QStringLiteral("menu item"), QStringLiteral("File")))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    // The open menu is a window of its own.
    AccessibleNode item;
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            const AccessibleNode desktop(bus, QStringLiteral("org.a11y.atspi.Registry"),
                                         QStringLiteral("/org/a11y/atspi/accessible/root"));
            item = desktop.findNamed(QStringLiteral("menu item"), QStringLiteral("Import..."));
            return !item.isNull() && item.extents().width() > 0;
        },
        15000));
    clickAt(item.extents().center());

    const auto wizard = [&] { return programWindow(bus, QStringLiteral("Import")); };
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("text"), QStringLiteral("Source file")))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    typeText(csv);
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Next")));
    // The preview shows the file's rows.
    ASSERT_TRUE(qv::test::waitFor(
        [&] { return wizard().namesBelow(QStringLiteral("cell")).contains(QStringLiteral("Imported review")); },
        15000));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Next")));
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
            const AccessibleNode desktop(bus, QStringLiteral("org.a11y.atspi.Registry"),
                                         QStringLiteral("/org/a11y/atspi/accessible/root"));
            message = desktop.find([](const AccessibleNode& n) {
                return n.name().startsWith(QLatin1String("Entries imported: 2. Rows that could not be imported: 1"));
            });
            return !message.isNull();
        },
        30000))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    {
        // The box is the one "Quorvel" window with an OK button.
        const AccessibleNode desktop(bus, QStringLiteral("org.a11y.atspi.Registry"),
                                     QStringLiteral("/org/a11y/atspi/accessible/root"));
        const AccessibleNode ok = desktop.findNamed(QStringLiteral("push button"), QStringLiteral("OK"));
        ASSERT_FALSE(ok.isNull());
        clickAt(ok.extents().center());
    }
    const QStringList results = wizard().namesBelow(QStringLiteral("cell"));
    EXPECT_EQ(results.count(QStringLiteral("Done")), 2) << qPrintable(results.join('|'));
    EXPECT_EQ(results.count(QStringLiteral("Failed")), 1) << qPrintable(results.join('|'));
    ASSERT_TRUE(clickNode(wizard, QStringLiteral("push button"), QStringLiteral("Close")));
    EXPECT_TRUE(qv::test::waitFor([&] { return wizard().isNull(); }, 10000));

    // Today's entries in the main grid and on a wallpaper composed again.
    EXPECT_TRUE(qv::test::waitFor(
        [&] {
            const QStringList cells = main().namesBelow(QStringLiteral("cell"));
            return cells.contains(QStringLiteral("Imported dentist")) &&
                   cells.contains(QStringLiteral("Imported review"));
        },
        15000))
        << qPrintable(main().namesBelow(QStringLiteral("cell")).join('|'));
    EXPECT_TRUE(qv::test::waitFor([&] { return fileHash(wallpaper) != wallpaperBefore; }, 15000));

    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_CLOSE_INSTANCE, 0,
                                                  0, 10000));
    EXPECT_TRUE(program.waitForFinished(20000));
    qv::db::Connection db;
    db.open(env.programFolder() + "/calendar.qvd", qv::db::OpenMode::Shared);
    qv::db::Query q(db, "SELECT count(*) FROM Calendar WHERE Title LIKE 'Imported %'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.intValue(0), 2);
}

} // namespace
