// The real program under Xvfb: in a new entry's note, Replace All from Ctrl+H changes every match; the
// entry is applied and its stored note holds the result.
#include "app/WinMain.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "platform/richtext/NoteStream.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "Accessibility.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using qv::test::AccessibleNode;
using qv::test::clickNode;
using qv::test::programWindow;

QString xdotool(const QStringList& args) {
    QProcess x;
    x.start(QStringLiteral("xdotool"), args);
    x.waitForFinished(30000);
    return QString::fromUtf8(x.readAllStandardOutput()).trimmed();
}

bool focusWindow(const QString& title) {
    QString id;
    const bool found = qv::test::waitFor(
        [&] {
            for (const QString& w : xdotool({"search", "--onlyvisible", "--name", "."}).split('\n'))
                if (!w.isEmpty() && xdotool({"getwindowname", w}) == title) {
                    id = w;
                    return true;
                }
            return false;
        },
        20000);
    if (found) {
        xdotool({"windowactivate", "--sync", id});
        xdotool({"windowfocus", "--sync", id});
    }
    return found;
}

// The window of the program that shows this label.
AccessibleNode windowWithLabel(const QDBusConnection& bus, const QString& text) {
    const AccessibleNode desktop(bus, QStringLiteral("org.a11y.atspi.Registry"),
                                 QStringLiteral("/org/a11y/atspi/accessible/root"));
    for (const AccessibleNode& app : desktop.children())
        if (app.name() == QLatin1String("Quorvel"))
            for (const AccessibleNode& w : app.children())
                if (!w.findNamed(QStringLiteral("label"), text).isNull())
                    return w;
    return {};
}

TEST(NoteToolsProgram, ReplaceAllReachesTheStoredNote) {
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
    QProcessEnvironment penv = env.processEnvironment();
    penv.remove(QStringLiteral("QUORVEL_DIALOG_LOG")); // the dialogs on screen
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

    ASSERT_TRUE(focusWindow(QStringLiteral("Quorvel")));
    xdotool({"key", "--clearmodifiers", "ctrl+n"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Untitled - Quorvel")));
    xdotool({"type", "--delay", "20", "Errands"});
    const auto editor = [&] { return programWindow(bus, QStringLiteral("Errands - Quorvel")); };
    ASSERT_TRUE(clickNode(editor, QStringLiteral("page tab"), QStringLiteral("Description")));
    ASSERT_TRUE(clickNode(editor, QStringLiteral("text"), QStringLiteral("Description")));
    xdotool({"type", "--delay", "10", "tax and Tax"});

    // Replace All, from the note's Ctrl+H.
    xdotool({"key", "--clearmodifiers", "ctrl+h"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Find and Replace"))) << qPrintable(qv::test::windowNames(bus).join('|'));
    xdotool({"type", "--delay", "10", "tax"});
    const auto find = [&] { return programWindow(bus, QStringLiteral("Find and Replace")); };
    ASSERT_TRUE(clickNode(find, QStringLiteral("combo box"), QStringLiteral("cxComboBox2")));
    xdotool({"type", "--delay", "10", "fee"});
    ASSERT_TRUE(clickNode(find, QStringLiteral("push button"), QStringLiteral("cxButton3")));
    const QString done = QStringLiteral("Search completed. 2 strings replaced.");
    ASSERT_TRUE(
        clickNode([&] { return windowWithLabel(bus, done); }, QStringLiteral("push button"), QStringLiteral("OK")))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    ASSERT_TRUE(qv::test::waitFor([&] { return windowWithLabel(bus, done).isNull(); }));
    ASSERT_TRUE(focusWindow(QStringLiteral("Find and Replace")));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([&] { return find().isNull(); }));

    // Applied with Ctrl+S, the window closes with Esc without a question.
    ASSERT_TRUE(focusWindow(QStringLiteral("Errands - Quorvel")));
    xdotool({"key", "--clearmodifiers", "ctrl+s"});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([&] { return editor().isNull(); }, 15000));

    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_CLOSE_INSTANCE, 0,
                                                  0, 10000));
    EXPECT_TRUE(program.waitForFinished(20000));

    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    qv::db::Query q(db, QStringLiteral("SELECT Title, Description FROM Calendar"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.textValue(0), "Errands");
    QTextDocument note;
    ASSERT_TRUE(qv::rt::readNoteStream(&note, q.blobValue(1)));
    EXPECT_EQ(note.toPlainText(), "fee and fee");
    {
        qv::Registry reg(env.registryFile());
        ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Search\\SearchStrings"));
        EXPECT_EQ(reg.readString("String0"), "tax");
    }
}

} // namespace
