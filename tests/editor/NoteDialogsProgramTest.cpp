// The real program under Xvfb: the note dialogs open from their commands in a new entry's note, change
// it, and what they did is in the note stream stored with the entry.
#include "app/WinMain.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "Accessibility.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

namespace {

using qv::test::AccessibleNode;
using qv::test::programWindow;

QString xdotool(const QStringList& args) {
    QProcess x;
    x.start(QStringLiteral("xdotool"), args);
    x.waitForFinished(30000);
    return QString::fromUtf8(x.readAllStandardOutput()).trimmed();
}

void clickAt(const QPoint& p) {
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "--delay", "60", "1"});
}

QString windowTitled(const QString& title) {
    for (const QString& w : xdotool({"search", "--onlyvisible", "--name", "."}).split('\n'))
        if (!w.isEmpty() && xdotool({"getwindowname", w}) == title)
            return w;
    return {};
}

bool focusWindow(const QString& title) {
    QString id;
    if (!qv::test::waitFor([&] { return !(id = windowTitled(title)).isEmpty(); }, 20000))
        return false;
    xdotool({"windowactivate", "--sync", id});
    xdotool({"windowfocus", "--sync", id});
    return true;
}

bool clickNode(const std::function<AccessibleNode()>& window, const QString& role, const QString& name) {
    AccessibleNode node;
    if (!qv::test::waitFor(
            [&] {
                const AccessibleNode w = window();
                // A button that stays down reads as a toggle button.
                node = w.isNull() ? AccessibleNode() : w.find([&](const AccessibleNode& n) {
                    const QString r = n.role();
                    return n.name() == name && (r == role || (role == "push button" && r == "toggle button"));
                });
                return !node.isNull() && node.extents().width() > 0;
            },
            15000))
        return false;
    clickAt(node.extents().center());
    return true;
}

TEST(NoteDialogsProgram, EachDialogChangesTheNoteAndTheEntryKeepsIt) {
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
    penv.remove(QStringLiteral("QUORVEL_DIALOG_LOG")); // the note dialogs on screen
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
    xdotool({"type", "--delay", "10", "Styled"});
    const auto editor = [&] { return programWindow(bus, QStringLiteral("Styled - Quorvel")); };
    ASSERT_TRUE(clickNode(editor, QStringLiteral("page tab"), QStringLiteral("Description")))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    ASSERT_TRUE(clickNode(editor, QStringLiteral("text"), QStringLiteral("Description")));
    xdotool({"type", "--delay", "10", "Intro"});

    // A horizontal line and a link by their shortcuts; OK is the default button.
    xdotool({"key", "--clearmodifiers", "End"});
    xdotool({"key", "--clearmodifiers", "ctrl+shift+l"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Horizontal Line")));
    xdotool({"key", "Return"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Styled - Quorvel")));
    xdotool({"key", "--clearmodifiers", "ctrl+shift+h"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Hyperlink")));
    xdotool({"type", "--delay", "10", "x.example"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Styled - Quorvel")));

    // Applied and closed; the stored note has all of it.
    xdotool({"key", "--clearmodifiers", "ctrl+s"});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([] { return windowTitled(QStringLiteral("Styled - Quorvel")).isEmpty(); }));
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_CLOSE_INSTANCE, 0,
                                                  0, 10000));
    EXPECT_TRUE(program.waitForFinished(20000));

    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    qv::db::Query q(db, QStringLiteral("SELECT Description FROM Calendar WHERE Title = 'Styled'"));
    ASSERT_TRUE(q.next());
    QTextDocument note;
    ASSERT_TRUE(qv::rt::readNoteStream(&note, q.blobValue(0)));
    EXPECT_EQ(note.begin().text(), "Intro");
    bool line = false, link = false;
    for (QTextBlock b = note.begin(); b.isValid(); b = b.next()) {
        line = line || qv::rt::isHorizontalLine(b.blockFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it)
            link = link || qv::rt::tag(it.fragment().charFormat()) == "http://x.example";
    }
    EXPECT_TRUE(line);
    EXPECT_TRUE(link);
}

} // namespace
