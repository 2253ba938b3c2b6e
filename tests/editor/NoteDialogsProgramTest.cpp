// The real program under Xvfb: the note dialogs open from their commands in a new entry's note, change
// it, and what they did is in the note stream stored with the entry.
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "Accessibility.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

namespace {

using qv::test::clickNode;
using qv::test::focusWindow;
using qv::test::programWindow;
using qv::test::xdotool;

TEST(NoteDialogsProgram, EachDialogChangesTheNoteAndTheEntryKeepsIt) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    // The note dialogs on screen.
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());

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
    ASSERT_TRUE(
        qv::test::waitFor([] { return qv::test::windowsTitled(QStringLiteral("Styled - Quorvel")).isEmpty(); }));
    ASSERT_TRUE(program.end());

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
