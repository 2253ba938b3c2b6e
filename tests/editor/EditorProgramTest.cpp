// The real program under Xvfb, driven with xdotool as a user drives it: New, a title, Enter; the entry
// is selected in the grid, opens again with Edit, changes and is applied with Ctrl+S.
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/desktop/X11Keyboard.h"
#include "platform/registry/Registry.h"
#include "CalendarRows.h"
#include "ProgramX11.h"
#include "SpellingMarks.h"
#include "TestEnvironment.h"
#include "WindowClose.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using qv::test::activate;
using qv::test::waitForWindow;
using qv::test::windowsTitled;
using qv::test::xdotool;

// A click into the General tab's note, which fills the lower part of the tab above the buttons, and
// text typed there.
// A click into the note, which fills the lower part of the General tab, above the buttons.
void clickInNote(const QString& editor) {
    const QStringList size = xdotool({"getwindowgeometry", editor})
                                 .section(QStringLiteral("Geometry: "), 1)
                                 .section(QLatin1Char('\n'), 0, 0)
                                 .split(QLatin1Char('x'));
    ASSERT_EQ(size.size(), 2);
    xdotool({"mousemove", "--window", editor, QString::number(size[0].toInt() / 2),
             QString::number(size[1].toInt() * 2 / 3), "click", "1"});
}

void typeInNote(const QString& editor, const char* text) {
    ASSERT_NO_FATAL_FAILURE(clickInNote(editor));
    xdotool({"type", "--delay", "20", text});
}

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

// Pixels of the live-spelling marks' red in a window.
int redPixels(const QString& window) {
    return qv::test::spellingRedPixels(
        QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage());
}

// Spelling in the real program, with its shipped dictionaries: a misspelt word is underlined as it is
// typed and the line goes once it is mended; F7 in a note with a misspelling opens the Spelling dialog,
// in a note without one it says the check is complete; AutoCorrect mends a word typed with Caps Lock on
// and switches Caps Lock off.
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
    ASSERT_NO_FATAL_FAILURE(clickInNote(editor));
    const int unmarked = redPixels(editor);
    xdotool({"type", "--delay", "20", "A note wiht a mistake"});
    const auto log = [&] { return qv::test::readTextFile(env.dialogLog()); };
    // The dictionaries load in the background: until then F7 says they are not available.
    EXPECT_TRUE(qv::test::waitFor([&] {
        xdotool({"key", "F7"});
        return qv::test::waitFor([&] { return log().contains(QStringLiteral("TSpellingDialog")); },
                                 qv::test::kStateWaitMs);
    })) << qPrintable(log());

    EXPECT_TRUE(qv::test::waitFor([&] { return redPixels(editor) > unmarked + 10; }));

    xdotool({"key", "--clearmodifiers", "ctrl+a"});
    xdotool({"type", "--delay", "20", "A note without a mistake"});
    EXPECT_TRUE(qv::test::waitFor([&] { return redPixels(editor) <= unmarked + 2; }));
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

// Escape in a window the entry editor opened closes that window and leaves the editor as it was, with
// the program's real dialogs and their own event loops: the Spelling dialog, the spelling message,
// Select Font and the file dialogs of Picture and Text from File. The editor's own question then takes
// Escape as Cancel, also after the window manager asked to close the editor meanwhile, and No closes
// the editor with nothing saved, the program running on.
TEST(EditorProgram, EscapeInAWindowTheEditorOpenedClosesThatWindowAlone) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    ASSERT_TRUE(program.start());
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
    const QString shot = env.root() + QStringLiteral("/failure.png");
    const auto seen = [&](const QString& window) {
        if (window.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        return !window.isEmpty();
    };
    activate(main);
    xdotool({"key", "--clearmodifiers", "ctrl+n"});
    ASSERT_TRUE(seen(waitForWindow(QStringLiteral("Untitled - Quorvel")))) << "see " << qPrintable(shot);
    activate(waitForWindow(QStringLiteral("Untitled - Quorvel")));
    xdotool({"type", "--delay", "20", "Kept"});
    const QString editor = waitForWindow(QStringLiteral("Kept - Quorvel"));
    ASSERT_TRUE(seen(editor)) << "see " << qPrintable(shot);
    // Message boxes bear the program's name, as the main window (and Qt's helper windows) do.
    const QStringList before = windowsTitled(QStringLiteral("Quorvel"));
    const auto box = [&] {
        for (const QString& w : windowsTitled(QStringLiteral("Quorvel")))
            if (!before.contains(w))
                return w;
        return QString();
    };
    const auto gone = [](const QString& window) {
        return qv::test::waitFor([&] { return !qv::test::programWindows().contains(window); });
    };
    // Escape typed in the window: it goes, and the editor stays as it was without a question.
    const auto escapeIn = [&](const QString& window) {
        const bool done = qv::test::keys(window, {"Escape"}) && gone(window) &&
                          windowsTitled(QStringLiteral("Kept - Quorvel")) == QStringList{editor} && box().isEmpty();
        return seen(done ? window : QString());
    };

    ASSERT_NO_FATAL_FAILURE(typeInNote(editor, "A note wiht a mistake"));
    // The dictionaries load in the background; until then F7 says in a box that they are not there.
    QString spelling;
    bool kept = true;
    ASSERT_TRUE(qv::test::waitFor([&] {
        activate(editor);
        xdotool({"key", "F7"});
        QString other;
        qv::test::waitFor([&] {
            spelling = windowsTitled(QStringLiteral("Spelling")).value(0);
            other = box();
            return !spelling.isEmpty() || !other.isEmpty();
        });
        if (!other.isEmpty())
            kept = escapeIn(other);
        return !spelling.isEmpty() || !kept;
    })) << "see "
        << qPrintable(shot);
    ASSERT_TRUE(kept) << "Escape in the box about the dictionaries; see " << qPrintable(shot);
    ASSERT_TRUE(escapeIn(spelling)) << "see " << qPrintable(shot);

    activate(editor);
    xdotool({"key", "--clearmodifiers", "ctrl+a"});
    xdotool({"type", "--delay", "20", "A fine note"});
    xdotool({"key", "F7"});
    ASSERT_TRUE(qv::test::waitFor([&] { return !box().isEmpty(); })) << "no spelling message";
    ASSERT_TRUE(escapeIn(box())) << "see " << qPrintable(shot);

    for (const char* keys : {"ctrl+alt+t", "ctrl+shift+i", "ctrl+shift+f"}) {
        SCOPED_TRACE(keys);
        activate(editor);
        xdotool({"key", "--clearmodifiers", keys});
        const QString window = waitForWindow(QString::fromLatin1(keys) == "ctrl+alt+t" ? QStringLiteral("Select Font")
                                                                                       : QStringLiteral("Open"));
        ASSERT_TRUE(seen(window)) << "see " << qPrintable(shot);
        ASSERT_TRUE(escapeIn(window)) << "see " << qPrintable(shot);
    }

    // The editor's question: Escape is its Cancel; No closes the editor unsaved. The window
    // manager's close while it asks waits for the answer: after Cancel the editor is still there.
    activate(editor);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([&] { return !box().isEmpty(); })) << "Escape asked nothing";
    ASSERT_TRUE(qv::test::sendWindowClose(editor.toULong()));
    ASSERT_TRUE(escapeIn(box())) << "see " << qPrintable(shot);
    activate(editor);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([&] { return !box().isEmpty(); })) << "Escape asked nothing";
    ASSERT_TRUE(qv::test::keys(box(), {"n"}));
    ASSERT_TRUE(gone(editor));
    EXPECT_EQ(program.process().state(), QProcess::Running);
    ASSERT_TRUE(program.end());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);

    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    qv::db::Query q(db, QStringLiteral("SELECT count(*) FROM Calendar"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.intValue(0), 0);
}

// Dates as a user types them, in the real program on the night the clocks skip an hour (02:00 to
// 03:00 in Berlin): Go To Date takes "29 Mar 2026"; the entry stored at 02:30 keeps 02:30 when only its
// subject changes; a start typed as a whole date and time moves the other entry.
TEST(EditorProgram, TypedDatesAndAnEntryInTheSkippedHour) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    const QDate night(2026, 3, 29);
    const auto at = [](const QDate& day, int hour, int minute) { return qv::toDateSerial(day, QTime(hour, minute)); };
    qint64 skipped = 0, noon = 0;
    {
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        const auto add = [&](const char* title, double start, double end) {
            return qv::test::insertCalendarRow(
                db, {{"Title", title}, {"B_Date", start}, {"End_Date", end}, {"All_Day", "N"}});
        };
        skipped = add("night", at(night, 2, 30), at(night, 3, 30));
        noon = add("noon", at(night, 12, 0), at(night, 13, 0));
    }
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.setVariable(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    ASSERT_TRUE(program.start());
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
    const QString shot = env.root() + QStringLiteral("/failure.png");
    const auto open = [&](const QString& title) {
        const QString window = waitForWindow(title);
        if (window.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        return window;
    };
    const auto typeOver = [](const char* text) {
        xdotool({"key", "--clearmodifiers", "ctrl+a"});
        xdotool({"type", "--delay", "20", text});
    };

    activate(main);
    xdotool({"key", "--clearmodifiers", "ctrl+g"});
    const QString goTo = open(QStringLiteral("Go To Date"));
    ASSERT_FALSE(goTo.isEmpty()) << "Ctrl+G opened no Go To Date; see " << qPrintable(shot);
    activate(goTo);
    typeOver("29 Mar 2026");
    xdotool({"key", "Return"});
    ASSERT_TRUE(qv::test::waitFor([] { return windowsTitled(QStringLiteral("Go To Date")).isEmpty(); }));

    // The day's first entry; Enter in the subject is OK.
    activate(main);
    xdotool({"key", "Home", "--clearmodifiers", "ctrl+Return"});
    const QString first = open(QStringLiteral("night - Quorvel"));
    ASSERT_FALSE(first.isEmpty()) << "the entries of 29 March were not listed; see " << qPrintable(shot);
    activate(first);
    typeOver("night moved");
    xdotool({"key", "Return"});
    ASSERT_TRUE(qv::test::waitFor([] { return windowsTitled(QStringLiteral("night moved - Quorvel")).isEmpty(); }));

    // The next one: a start typed over the field's text, then Ctrl+S and Esc.
    activate(main);
    xdotool({"key", "Down", "--clearmodifiers", "ctrl+Return"});
    const QString second = open(QStringLiteral("noon - Quorvel"));
    ASSERT_FALSE(second.isEmpty()) << "the second entry did not open; see " << qPrintable(shot);
    activate(second);
    xdotool({"key", "Tab"});
    typeOver("30 Mar 2026 05:00");
    xdotool({"key", "Return", "--clearmodifiers", "ctrl+s"});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(qv::test::waitFor([] { return windowsTitled(QStringLiteral("noon - Quorvel")).isEmpty(); }));
    ASSERT_TRUE(program.end());

    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    const QVariantMap a = qv::test::readCalendarRow(db, skipped), b = qv::test::readCalendarRow(db, noon);
    EXPECT_EQ(a["Title"].toString(), "night moved");
    EXPECT_DOUBLE_EQ(a["B_Date"].toDouble(), at(night, 2, 30));
    EXPECT_DOUBLE_EQ(a["End_Date"].toDouble(), at(night, 3, 30));
    EXPECT_DOUBLE_EQ(b["B_Date"].toDouble(), at(night.addDays(1), 5, 0));
    EXPECT_DOUBLE_EQ(b["End_Date"].toDouble(), at(night.addDays(1), 6, 0));
}

} // namespace
