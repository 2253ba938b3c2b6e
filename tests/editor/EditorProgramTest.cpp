// The real program under Xvfb, driven with xdotool as a user drives it: New, a title, Enter; the entry
// is selected in the grid, opens again with Edit, changes and is applied with Ctrl+S.
#include "app/WinMain.h"
#include "platform/db/Database.h"
#include "platform/desktop/X11Keyboard.h"
#include "platform/registry/Registry.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString run(const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible window of the program with exactly this title, or "".
QString windowNamed(const QString& title) {
    const QStringList ids =
        run({"search", "--onlyvisible", "--classname", "quorvel"}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& id : ids)
        if (run({"getwindowname", id}) == title)
            return id;
    return {};
}

QString waitForWindow(const QString& title) {
    QString id;
    qv::test::waitFor([&] { return !(id = windowNamed(title)).isEmpty(); }, 20000);
    return id;
}

void activate(const QString& id) {
    run({"windowactivate", "--sync", id});
    run({"windowfocus", "--sync", id});
}

// A returning user's settings: the main window at start, no splash, no tip of the day.
void storeStartSettings(const qv::test::TestEnvironment& env) {
    qv::Registry reg(env.registryFile());
    reg.openKey("\\Software\\Velmora\\Quorvel\\MainForm", true);
    reg.writeInteger("ToolbarsVersion", 4);
    reg.openKey("\\Software\\Velmora\\Quorvel\\Options", true);
    reg.writeBool("Open", true);
    reg.writeBool("Splash", false);
    reg.writeBool("ShowTips", false);
}

// Asks the running program to end, as the session does, and waits for it.
void endProgram(QProcess& program) {
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_CLOSE_INSTANCE, 0,
                                                  0, 10000));
    EXPECT_TRUE(program.waitForFinished(20000));
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}

TEST(EditorProgram, NewTitleEnterThenEditAndApply) {
    qv::test::TestEnvironment env;
    storeStartSettings(env);
    QProcess program;
    program.setProcessEnvironment(env.processEnvironment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qv::test::TestEnvironment::executable(), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString main = waitForWindow(QStringLiteral("Quorvel"));
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
    // The composed wallpaper, rewritten on every redraw (the main window covers part of the root).
    const QString wallpaper = env.programFolder() + QStringLiteral("/Quorvel.bmp");
    QImage before;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(before = QImage(wallpaper)).isNull(); }, 30000));

    activate(main);
    run({"key", "--clearmodifiers", "ctrl+n"});
    const QString created = waitForWindow(QStringLiteral("Untitled - Quorvel"));
    ASSERT_FALSE(created.isEmpty()) << "New opened no editor";
    activate(created);
    run({"type", "--delay", "20", "Dentist"});
    ASSERT_FALSE(waitForWindow(QStringLiteral("Dentist - Quorvel")).isEmpty());
    // Enter in the subject is OK: the window goes and the wallpaper is drawn again with the entry.
    run({"key", "Return"});
    ASSERT_TRUE(qv::test::waitFor([] { return windowNamed(QStringLiteral("Dentist - Quorvel")).isEmpty(); }));
    EXPECT_TRUE(qv::test::waitFor(
        [&] {
            const QImage now(wallpaper);
            return !now.isNull() && now != before;
        },
        20000))
        << "the wallpaper was not drawn again";

    // OK selected the new row: Edit opens it.
    activate(main);
    run({"key", "--clearmodifiers", "ctrl+Return"});
    const QString again = waitForWindow(QStringLiteral("Dentist - Quorvel"));
    ASSERT_FALSE(again.isEmpty()) << "the new row was not selected in the grid";
    activate(again);
    run({"key", "--clearmodifiers", "ctrl+a"});
    run({"type", "--delay", "20", "Dentist at nine"});
    ASSERT_FALSE(waitForWindow(QStringLiteral("Dentist at nine - Quorvel")).isEmpty());
    run({"key", "--clearmodifiers", "ctrl+s"});
    // Applied, the window is no longer modified: Esc closes it without the save question.
    run({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([] { return windowNamed(QStringLiteral("Dentist at nine - Quorvel")).isEmpty(); }));

    endProgram(program);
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
    storeStartSettings(env);
    {
        qv::Registry reg(env.registryFile());
        reg.openKey("\\Software\\Velmora\\Quorvel\\SpellCheck", true);
        reg.writeBool("AutoCorrectionActive", true);
        reg.writeBool("AutomaticallyUseSuggestions", false);
        reg.writeBool("DisableCapsLock", true);
    }
    QProcess program;
    program.setProcessEnvironment(env.processEnvironment()); // dialogs logged and answered
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qv::test::TestEnvironment::executable(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString main = waitForWindow(QStringLiteral("Quorvel"));
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
    activate(main);
    run({"key", "--clearmodifiers", "ctrl+n"});
    const QString editor = waitForWindow(QStringLiteral("Untitled - Quorvel"));
    ASSERT_FALSE(editor.isEmpty()) << "New opened no editor";
    activate(editor);
    // The note fills the lower part of the General tab, above the buttons.
    const QStringList size = run({"getwindowgeometry", editor})
                                 .section(QStringLiteral("Geometry: "), 1)
                                 .section(QLatin1Char('\n'), 0, 0)
                                 .split(QLatin1Char('x'));
    ASSERT_EQ(size.size(), 2);
    run({"mousemove", "--window", editor, QString::number(size[0].toInt() / 2),
         QString::number(size[1].toInt() * 2 / 3), "click", "1"});
    run({"type", "--delay", "20", "A note wiht a mistake"});
    const auto log = [&] { return qv::test::readTextFile(env.dialogLog()); };
    // The dictionaries load in the background: until then F7 says they are not available.
    EXPECT_TRUE(qv::test::waitFor(
        [&] {
            run({"key", "F7"});
            return qv::test::waitFor([&] { return log().contains(QStringLiteral("TSpellingDialog")); }, 2000);
        },
        30000))
        << qPrintable(log());

    run({"key", "--clearmodifiers", "ctrl+a"});
    run({"type", "--delay", "20", "A note without a mistake"});
    run({"key", "F7"});
    EXPECT_TRUE(qv::test::waitFor([&] { return log().contains(QStringLiteral("The spelling check is complete.")); }))
        << qPrintable(log());

    // A word typed with Caps Lock on by mistake is mended, and Caps Lock goes off.
    run({"key", "Caps_Lock"});
    ASSERT_TRUE(qv::x11::capsLockOn());
    run({"key", "space", "shift+t", "h", "i", "s", "space"});
    EXPECT_TRUE(qv::test::waitFor([] { return !qv::x11::capsLockOn(); }));
    if (qv::x11::capsLockOn())
        run({"key", "Caps_Lock"});

    endProgram(program);
}

} // namespace
