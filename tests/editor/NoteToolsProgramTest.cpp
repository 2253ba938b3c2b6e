// The real program under Xvfb: in a new entry's note, Replace All from Ctrl+H changes every match; the
// entry is applied and its stored note holds the result.
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "platform/richtext/NoteStream.h"
#include "Accessibility.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using qv::test::clickNode;
using qv::test::focusWindow;
using qv::test::programWindow;
using qv::test::windowWithLabel;
using qv::test::xdotool;

TEST(NoteToolsProgram, ReplaceAllReachesTheStoredNote) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    // The dialogs on screen.
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus();
    // Without the bus no window or control can be found, so the test ends here, before the program
    // starts.
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());

    ASSERT_TRUE(focusWindow(QStringLiteral("Quorvel")));
    xdotool({"key", "--clearmodifiers", "ctrl+n"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Untitled - Quorvel")));
    xdotool({"type", "--delay", "20", "Errands"});
    // The window is looked up afresh at each call by its title, which follows the typed entry
    // title; once the window has closed the result is null, which the last wait relies on.
    const auto editor = [&] { return programWindow(bus, QStringLiteral("Errands - Quorvel")); };
    ASSERT_TRUE(clickNode(editor, QStringLiteral("page tab"), QStringLiteral("Description")));
    ASSERT_TRUE(clickNode(editor, QStringLiteral("text"), QStringLiteral("Description")));
    // The two words differ only in case, so with the options untouched both must be replaced and
    // the message must count 2.
    xdotool({"type", "--delay", "10", "tax and Tax"});

    // Replace All, from the note's Ctrl+H.
    xdotool({"key", "--clearmodifiers", "ctrl+h"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Find and Replace"))) << qPrintable(qv::test::windowNames(bus).join('|'));
    // No click comes first: the keys reach the find text only because that box has the focus when
    // the dialog opens.
    xdotool({"type", "--delay", "10", "tax"});
    const auto find = [&] { return programWindow(bus, QStringLiteral("Find and Replace")); };
    ASSERT_TRUE(clickNode(find, QStringLiteral("combo box"), QStringLiteral("Replace with:")));
    xdotool({"type", "--delay", "10", "fee"});
    ASSERT_TRUE(clickNode(find, QStringLiteral("push button"), QStringLiteral("Replace All")));
    const QString done = QStringLiteral("Search completed. 2 strings replaced.");
    ASSERT_TRUE(
        clickNode([&] { return windowWithLabel(bus, done); }, QStringLiteral("push button"), QStringLiteral("OK")))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    // The message has to be gone before the dialog gets the focus again, or the Escape below could
    // go to the wrong window.
    ASSERT_TRUE(qv::test::waitFor([&] { return windowWithLabel(bus, done).isNull(); }));
    ASSERT_TRUE(focusWindow(QStringLiteral("Find and Replace")));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([&] { return find().isNull(); }));

    // Applied with Ctrl+S, the window closes with Esc without a question.
    ASSERT_TRUE(focusWindow(QStringLiteral("Errands - Quorvel")));
    xdotool({"key", "--clearmodifiers", "ctrl+s"});
    // A question about unsaved changes would keep the editor open and make the wait below fail.
    xdotool({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([&] { return editor().isNull(); }));

    // The program ends before its database and registry file are read, so the checks see what it
    // left on disk.
    ASSERT_TRUE(program.end());

    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    qv::db::Query q(db, QStringLiteral("SELECT Title, Description FROM Calendar"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.textValue(0), "Errands");
    QTextDocument note;
    // The Description column holds a note stream rather than plain text, so it is decoded into a
    // document before its text is compared.
    ASSERT_TRUE(qv::rt::readNoteStream(&note, q.blobValue(1)));
    EXPECT_EQ(note.toPlainText(), "fee and fee");
    {
        qv::Registry reg(env.registryFile());
        ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Search\\SearchStrings"));
        EXPECT_EQ(reg.readString("String0"), "tax");
    }
}

} // namespace
