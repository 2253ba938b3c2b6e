// The real program under Xvfb, driven with xdotool as a user drives it: New, a title, Enter; the entry
// is selected in the grid, opens again with Edit, changes and is applied with Ctrl+S.
#include "platform/db/Database.h"
#include "platform/desktop/X11Keyboard.h"
#include "platform/registry/Registry.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using qv::test::activate;
using qv::test::waitForWindow;
using qv::test::windowsTitled;
using qv::test::xdotool;

TEST(EditorProgram, NewTitleEnterThenEditAndApply) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    qv::test::ProgramUnderTest program(env);
    ASSERT_TRUE(program.start());

    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
    // The composed wallpaper, rewritten on every redraw (the main window covers part of the root).
    const QString wallpaper = env.programFolder() + QStringLiteral("/Quorvel.bmp");
    QImage before;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(before = QImage(wallpaper)).isNull(); }));

    activate(main);
    xdotool({"key", "--clearmodifiers", "ctrl+n"});
    const QString created = waitForWindow(QStringLiteral("Untitled - Quorvel"));
    ASSERT_FALSE(created.isEmpty()) << "New opened no editor";
    activate(created);
    xdotool({"type", "--delay", "20", "Dentist"});
    ASSERT_FALSE(waitForWindow(QStringLiteral("Dentist - Quorvel")).isEmpty());
    // Enter in the subject is OK: the window goes and the wallpaper is drawn again with the entry.
    xdotool({"key", "Return"});
    ASSERT_TRUE(qv::test::waitFor([] { return windowsTitled(QStringLiteral("Dentist - Quorvel")).isEmpty(); }));
    EXPECT_TRUE(qv::test::waitFor([&] {
        const QImage now(wallpaper);
        return !now.isNull() && now != before;
    })) << "the wallpaper was not drawn again";

    // OK selected the new row: Edit opens it.
    activate(main);
    xdotool({"key", "--clearmodifiers", "ctrl+Return"});
    const QString again = waitForWindow(QStringLiteral("Dentist - Quorvel"));
    ASSERT_FALSE(again.isEmpty()) << "the new row was not selected in the grid";
    activate(again);
    xdotool({"key", "--clearmodifiers", "ctrl+a"});
    xdotool({"type", "--delay", "20", "Dentist at nine"});
    ASSERT_FALSE(waitForWindow(QStringLiteral("Dentist at nine - Quorvel")).isEmpty());
    xdotool({"key", "--clearmodifiers", "ctrl+s"});
    // Applied, the window is no longer modified: Esc closes it without the save question.
    xdotool({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([] { return windowsTitled(QStringLiteral("Dentist at nine - Quorvel")).isEmpty(); }));

    ASSERT_TRUE(program.end());
    EXPECT_FALSE(qv::test::readTextFile(env.dialogLog()).contains(QStringLiteral("Save changes?")))
        << qPrintable(qv::test::readTextFile(env.dialogLog()));

    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    qv::db::Query q(db, QStringLiteral("SELECT Title, All_Day, B_Date, End_Date FROM Calendar"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.textValue(0), "Dentist at nine");
    EXPECT_EQ(q.textValue(1), "Y");
    EXPECT_DOUBLE_EQ(q.doubleValue(3) - q.doubleValue(2), 1.0);
    EXPECT_FALSE(q.next()) << "Apply wrote a second row";
}

// Spelling in the real program, with its shipped dictionaries: F7 in a note with a misspelling opens
// the Spelling dialog, in a note without one it says the check is complete; AutoCorrect mends a word
// typed with Caps Lock on and switches Caps Lock off.
TEST(EditorProgram, F7ChecksTheNoteAndAutoCorrectSwitchesCapsLockOff) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    {
        qv::Registry reg(env.registryFile());
        reg.openKey("\\Software\\Velmora\\Quorvel\\SpellCheck", true);
        reg.writeBool("AutoCorrectionActive", true);
        reg.writeBool("AutomaticallyUseSuggestions", false);
        reg.writeBool("DisableCapsLock", true);
    }
    qv::test::ProgramUnderTest program(env); // dialogs logged and answered
    ASSERT_TRUE(program.start());
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
    activate(main);
    xdotool({"key", "--clearmodifiers", "ctrl+n"});
    const QString editor = waitForWindow(QStringLiteral("Untitled - Quorvel"));
    ASSERT_FALSE(editor.isEmpty()) << "New opened no editor";
    activate(editor);
    // The note fills the lower part of the General tab, above the buttons.
    const QStringList size = xdotool({"getwindowgeometry", editor})
                                 .section(QStringLiteral("Geometry: "), 1)
                                 .section(QLatin1Char('\n'), 0, 0)
                                 .split(QLatin1Char('x'));
    ASSERT_EQ(size.size(), 2);
    xdotool({"mousemove", "--window", editor, QString::number(size[0].toInt() / 2),
             QString::number(size[1].toInt() * 2 / 3), "click", "1"});
    xdotool({"type", "--delay", "20", "A note wiht a mistake"});
    const auto log = [&] { return qv::test::readTextFile(env.dialogLog()); };
    // The dictionaries load in the background: until then F7 says they are not available.
    EXPECT_TRUE(qv::test::waitFor([&] {
        xdotool({"key", "F7"});
        return qv::test::waitFor([&] { return log().contains(QStringLiteral("TSpellingDialog")); },
                                 qv::test::kStateWaitMs);
    })) << qPrintable(log());

    xdotool({"key", "--clearmodifiers", "ctrl+a"});
    xdotool({"type", "--delay", "20", "A note without a mistake"});
    xdotool({"key", "F7"});
    EXPECT_TRUE(qv::test::waitFor([&] { return log().contains(QStringLiteral("The spelling check is complete.")); }))
        << qPrintable(log());

    // A word typed with Caps Lock on by mistake is mended, and Caps Lock goes off.
    xdotool({"key", "Caps_Lock"});
    ASSERT_TRUE(qv::x11::capsLockOn());
    xdotool({"key", "space", "shift+t", "h", "i", "s", "space"});
    EXPECT_TRUE(qv::test::waitFor([] { return !qv::x11::capsLockOn(); }));
    if (qv::x11::capsLockOn())
        xdotool({"key", "Caps_Lock"});

    ASSERT_TRUE(program.end());
}

} // namespace
