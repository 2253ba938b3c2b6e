// The real program under Xvfb: every key of the main window's command table, typed as a user types
// it, does its command's work in each interface style (the Ribbon style hides the menu bar and the
// toolbars, a minimized ribbon its groups too), with the keyboard in the grid or in the date
// navigator. A disabled command's key does nothing, and the grid's cell editor keeps the keys a
// text field owns.
#include "mainwin/CommandKeys.h"
#include "mainwin/MainFrm.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "Accessibility.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qv::test::AccessibleNode;
using qv::test::xdotool;

constexpr auto C = Qt::CTRL;
constexpr auto S = Qt::SHIFT;

const QString kTitle = QStringLiteral("Dentist");
// Longer than a double click: what has not come by then was not brought by the last click.
constexpr int kSettleMs = 1500;

// Where the keyboard is when the key is typed: on the first of the entry's rows in the grid, on
// today in the navigator, or on a day without entries (nothing selected in the grid).
enum class Focus { Grid, Navigator, EmptyDay };
// How the row proves its command ran: a modal window in the dialog log, a window on screen (closed
// again with Escape), the entry's rows in the grid going up or down, or the command's key doing
// nothing (Options, typed after it, reaches the log while the command's dialog never does).
enum class Proof { Logged, Window, Rows, Nothing };

struct Row {
    const char* command; // its name in the command table
    QKeyCombination key;
    Focus focus;
    Proof proof;
    const char* what = nullptr; // the logged dialog, the window's title
    int rows = 0;               // the entry's rows added
    QKeyCombination then = {};  // typed after the key (the paste that shows a copy)
};

const Row kRows[] = {
    {"dxBarButtonFind", C | Qt::Key_F, Focus::Navigator, Proof::Window, "Find"},
    {"dxBarButtonPrint", C | Qt::Key_P, Focus::Grid, Proof::Logged, "CalendarPrintFrm2"},
    {"dxBarButtonGoToDate", C | Qt::Key_G, Focus::Grid, Proof::Logged, "GoToDateFrm"},
    {"dxBarButtonDrevant", C | Qt::Key_1, Focus::Navigator, Proof::Logged, "ProgramFrm"},
    {"dxBarButtonFerrolin", C | Qt::Key_2, Focus::Grid, Proof::Logged, "ProgramFrm"},
    {"dxBarButtonNew", C | Qt::Key_N, Focus::Navigator, Proof::Window, "Untitled - Quorvel"},
    {"dxBarButtonEdit", C | Qt::Key_Return, Focus::Grid, Proof::Window, "Dentist - Quorvel"},
    // The confirmation is answered No: the entry stays.
    {"dxBarButtonDelete", C | Qt::Key_D, Focus::Grid, Proof::Logged, "DeleteConfirmationFrm"},
    {"dxBarButtonDelete", C | Qt::Key_D, Focus::EmptyDay, Proof::Nothing, "DeleteConfirmationFrm"},
    {"dxBarButtonRCopy", C | S | Qt::Key_C, Focus::Grid, Proof::Rows, nullptr, 1, C | S | Qt::Key_V},
    {"dxBarButtonRCut", C | S | Qt::Key_X, Focus::Grid, Proof::Rows, nullptr, -1},
    {"dxBarButtonRPaste", C | S | Qt::Key_V, Focus::Navigator, Proof::Rows, nullptr, 1},
    {"dxBarButtonOptions", C | Qt::Key_O, Focus::Navigator, Proof::Logged, "OptionsFrm"},
};

// The key as xdotool types it ("ctrl+shift+c", "ctrl+Return").
QString typed(QKeyCombination key) {
    QString out;
    if (key.keyboardModifiers() & Qt::ControlModifier)
        out += QStringLiteral("ctrl+");
    if (key.keyboardModifiers() & Qt::ShiftModifier)
        out += QStringLiteral("shift+");
    const QString name = QKeySequence(key.key()).toString(QKeySequence::PortableText);
    return out + (name.size() == 1 ? name.toLower() : name);
}

QString monthName(const QDate& d) {
    return QLocale().standaloneMonthName(d.month()) + QLatin1Char(' ') + QString::number(d.year());
}

class CommandKeys : public ::testing::TestWithParam<TMainFrm::Style> {
protected:
    void SetUp() override {
        qv::test::storeReturningUser();
        {
            qv::Registry reg;
            reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\MainForm"), true);
            reg.writeInteger(QStringLiteral("Interface"), GetParam());
        }
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        qv::test::insertCalendarRow(
            db, {{"Title", kTitle}, {"B_Date", qv::test::at(today, 10)}, {"End_Date", qv::test::at(today, 11)}});
    }

    AccessibleNode mainNode() const { return qv::test::programWindow(bus, QStringLiteral("Quorvel")); }
    int logged(const QString& name) const {
        return int(qv::test::readTextFile(env.dialogLog()).count("\"name\":\"" + name + "\""));
    }
    // The grid's rows of the entry, top down.
    QList<int> entryRows() const {
        QList<int> out;
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.cellAt(r, 1).name() == kTitle)
                out << r;
        return out;
    }
    AccessibleNode dayCell(const QDate& day) const {
        return navigator.findNamed(QStringLiteral("cell"), QLocale().toString(day, QLocale::LongFormat));
    }
    bool dayFocused(const QDate& day) const { return dayCell(day).hasState(AccessibleNode::Focused); }

    // Gives the keyboard to where the row wants it; false when it does not get there. A place that
    // has it already is not clicked again: a second click there could make a double click, which
    // opens the entry.
    bool focus(Focus where) {
        qv::test::activate(window);
        const auto clickUnlessFocused = [&](const std::function<AccessibleNode()>& place) {
            if (!qv::test::waitFor([&] { return place().hasState(AccessibleNode::Focused); }, kSettleMs))
                qv::test::clickAt(place().extents().center());
            return qv::test::waitFor([&] { return place().hasState(AccessibleNode::Focused); });
        };
        if (where == Focus::Grid) {
            // Back from a day without entries first.
            if (entryRows().isEmpty() && !focus(Focus::Navigator))
                return false;
            QList<int> rows;
            if (!qv::test::waitFor([&] { return !(rows = entryRows()).isEmpty(); }))
                return false;
            return clickUnlessFocused([&] { return grid.cellAt(rows.first(), 0); });
        }
        // A day of this month, so that the navigator keeps showing it.
        const QDate day = where == Focus::Navigator ? today : today.addDays(today.day() > 1 ? -1 : 1);
        return clickUnlessFocused([&] { return dayCell(day); }) && qv::test::waitFor([&] {
                   return where == Focus::Navigator ? !entryRows().isEmpty() : grid.rowCount() == 0;
               });
    }
    bool press(QKeyCombination key) { return qv::test::keys(window, {typed(key)}); }

    void runRow(const Row& row) {
        SCOPED_TRACE(std::string(row.command) + " " + typed(row.key).toStdString());
        ASSERT_TRUE(focus(row.focus)) << "the keyboard is not where the row wants it: window "
                                      << qPrintable(xdotool({"getwindowname", qv::test::focusedWindow()})) << " (main "
                                      << qPrintable(window) << "), today focused " << dayFocused(today) << ", "
                                      << entryRows().size() << " rows of the entry, " << grid.rowCount() << " in all";
        const QString what = row.what ? QString::fromLatin1(row.what) : QString();
        const int before = row.proof == Proof::Rows ? int(entryRows().size()) : logged(what);
        const QStringList windowsBefore = row.proof == Proof::Window ? qv::test::windowsTitled(what) : QStringList();
        ASSERT_TRUE(press(row.key));
        if (row.then != QKeyCombination()) {
            ASSERT_TRUE(press(row.then));
        }
        switch (row.proof) {
        case Proof::Logged:
            EXPECT_TRUE(qv::test::waitFor([&] { return logged(what) == before + 1; }))
                << qPrintable(qv::test::readTextFile(env.dialogLog()));
            break;
        case Proof::Window: {
            const QString shown = qv::test::waitForWindow(what, qv::test::kStateWaitMs, windowsBefore);
            ASSERT_FALSE(shown.isEmpty()) << "no window " << qPrintable(what);
            // Closed again, so that the next row starts from the main window alone.
            EXPECT_TRUE(qv::test::keys(shown, {"Escape"}));
            EXPECT_TRUE(qv::test::waitFor([&] { return !qv::test::windowsTitled(what).contains(shown); }));
            break;
        }
        case Proof::Rows:
            EXPECT_TRUE(qv::test::waitFor([&] { return entryRows().size() == before + row.rows; }))
                << entryRows().size() << " rows of the entry, " << before << " before";
            break;
        case Proof::Nothing: {
            const int options = logged(QStringLiteral("OptionsFrm"));
            ASSERT_TRUE(press(C | Qt::Key_O));
            ASSERT_TRUE(qv::test::waitFor([&] { return logged(QStringLiteral("OptionsFrm")) == options + 1; }));
            EXPECT_EQ(logged(what), before);
            break;
        }
        }
    }

    // In the grid's cell editor, Home, Delete, Ctrl+A, Ctrl+C, End and Ctrl+V edit its text (no entry
    // is deleted or pasted), and Return stores it as the entry's title; the title is then put back.
    void runCellEditorRow() {
        SCOPED_TRACE("the cell editor");
        const int deletions = logged(QStringLiteral("DeleteConfirmationFrm"));
        ASSERT_TRUE(focus(Focus::Grid));
        const auto titled = [&](const QString& title) {
            return qv::test::waitFor([&] {
                for (int r = 0; r < grid.rowCount(); ++r)
                    if (grid.cellAt(r, 1).name() == title)
                        return true;
                return false;
            });
        };
        ASSERT_TRUE(
            qv::test::keys(window, {"Right", "F2", "Home", "Delete", "ctrl+a", "ctrl+c", "End", "ctrl+v", "Return"}));
        EXPECT_TRUE(titled(QStringLiteral("entistentist")));
        EXPECT_EQ(logged(QStringLiteral("DeleteConfirmationFrm")), deletions);
        qv::test::activate(window);
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.cellAt(r, 1).name() == QLatin1String("entistentist")) {
                qv::test::clickAt(grid.cellAt(r, 0).extents().center());
                ASSERT_TRUE(qv::test::waitFor([&] { return grid.cellAt(r, 0).hasState(AccessibleNode::Focused); }));
                ASSERT_TRUE(qv::test::keys(window, {"Right", "F2", "ctrl+a"}));
                xdotool({"type", kTitle});
                ASSERT_TRUE(qv::test::keys(window, {"Return"}));
                break;
            }
        EXPECT_TRUE(titled(kTitle));
    }

    void runTable() {
        for (const Row& row : kRows)
            runRow(row);
    }

    qv::test::TestEnvironment env;
    const QDate today = QDate::currentDate();
    QDBusConnection bus{QString()};
    QString window;
    AccessibleNode grid, navigator;
};

TEST_P(CommandKeys, EveryKeyOfTheCommandTableDoesItsWorkInTheStyle) {
    // The table holds every key of the command table.
    QSet<QString> table, commands;
    for (const Row& row : kRows)
        if (row.proof != Proof::Nothing)
            table << QString::fromLatin1(row.command) + QLatin1Char(' ') + QKeySequence(row.key).toString();
    for (const auto& [name, key] : mainCommandKeys())
        commands << name + QLatin1Char(' ') + key.toString();
    EXPECT_EQ(table, commands);

    qv::test::ProgramUnderTest program(env);
    program.enableAccessibility();
    bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());
    window = qv::test::waitForMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "the main window never showed";
    ASSERT_TRUE(qv::test::waitFor([&] {
        const AccessibleNode m = mainNode();
        grid = m.findNamed(QStringLiteral("table"), QStringLiteral("Records"));
        navigator = m.findNamed(QStringLiteral("table"), monthName(today));
        return !grid.isNull() && !navigator.isNull() && !entryRows().isEmpty();
    })) << qPrintable(qv::test::windowNames(bus).join('|'));

    // The caption of the ribbon's first group shows while its groups do.
    const auto ribbonGroupsShow = [&] {
        return !mainNode()
                    .find([](const AccessibleNode& n) {
                        return n.name() == QLatin1String("File") && n.role() == QLatin1String("label") &&
                               n.hasState(AccessibleNode::Showing);
                    })
                    .isNull();
    };
    if (GetParam() == TMainFrm::RibbonStyle) {
        ASSERT_TRUE(ribbonGroupsShow());
    }
    runTable();
    runCellEditorRow();

    if (GetParam() == TMainFrm::RibbonStyle) {
        // Minimized: a double click on a tab hides the groups.
        SCOPED_TRACE("the ribbon minimized");
        const AccessibleNode tab = mainNode().findNamed(QStringLiteral("page tab"), QStringLiteral("General"));
        ASSERT_FALSE(tab.isNull());
        qv::test::activate(window);
        const QPoint at = tab.extents().center();
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2", "--delay",
                 "80", "1"});
        ASSERT_TRUE(qv::test::waitFor([&] { return !ribbonGroupsShow(); })) << "the ribbon did not minimize";
        runTable();
    }
    EXPECT_TRUE(program.end());
}

INSTANTIATE_TEST_SUITE_P(Styles, CommandKeys,
                         ::testing::Values(TMainFrm::StandardStyle, TMainFrm::RibbonStyle, TMainFrm::MixedStyle),
                         [](const auto& info) {
                             switch (info.param) {
                             case TMainFrm::RibbonStyle:
                                 return "Ribbon";
                             case TMainFrm::MixedStyle:
                                 return "Mixed";
                             default:
                                 return "Standard";
                             }
                         });

} // namespace
