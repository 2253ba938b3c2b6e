// The real program under Xvfb: each note command that opens a dialog is fired in a new entry's note as a
// user fires it (shortcut, toolbar button, or the note's context menu), something is set in the dialog
// and confirmed; the entry is applied and closed, and the note stored holds what every dialog did.
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "Accessibility.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using qv::test::AccessibleNode;

const QString kEditor = QStringLiteral("Kept - Quorvel");

using qv::test::focusWindow;
using qv::test::xdotool;

void key(const QString& keys) {
    xdotool({"key", "--clearmodifiers", keys});
}

void type(const QString& text) {
    xdotool({"type", "--delay", "10", text});
}

QString windowTitled(const QString& title) {
    return qv::test::windowsTitled(title).value(0);
}

// The program as the tests drive it: its windows on the accessibility bus.
class Driver {
public:
    explicit Driver(QDBusConnection bus) : m_bus(std::move(bus)) {}

    // Waits for a control of the window (a button that stays down reads as a toggle button or a check box)
    // and clicks it.
    bool click(const QString& title, const QString& role, const QString& name, int index = 0) const {
        AccessibleNode node;
        const bool found =
            qv::test::waitFor([&] {
                const AccessibleNode w = qv::test::programWindow(m_bus, title);
                if (w.isNull())
                    return false;
                int seen = 0;
                node = w.find([&](const AccessibleNode& n) {
                    const QString r = n.role();
                    const bool hit =
                        n.name() == name && (r == role || (role == "push button" && (r == "toggle button" || r == "check box")));
                    return hit && n.extents().width() > 0 && seen++ == index;
                });
                return !node.isNull();
            });
        if (found)
            qv::test::clickAt(node.extents().center());
        return found;
    }

    // A spin box takes a new value as typed over its old one.
    bool setSpin(const QString& title, const QString& name, int value) const {
        if (!click(title, QStringLiteral("spin box"), name))
            return false;
        key(QStringLiteral("ctrl+a"));
        type(QString::number(value));
        return true;
    }

    // The note's context menu, opened by a right click (which leaves the caret where it is): the submenu
    // so many items up from the bottom is opened, and the item so many down from its first (up, when
    // negative) is chosen.
    bool menu(int up, int down) const {
        const AccessibleNode note = node(kEditor, QStringLiteral("Description"), QStringLiteral("text"));
        if (note.isNull())
            return false;
        const int before = windowCount();
        xdotool({"mousemove", QString::number(note.extents().center().x()),
                 QString::number(note.extents().center().y()), "click", "3"});
        if (!qv::test::waitFor([&] { return windowCount() > before; }))
            return false;
        for (int i = 0; i < up; ++i)
            key(QStringLiteral("Up"));
        key(QStringLiteral("Right"));
        for (int i = 0; i < std::abs(down); ++i)
            key(down > 0 ? QStringLiteral("Down") : QStringLiteral("Up"));
        key(QStringLiteral("Return"));
        return true;
    }

    // A control of the window by name alone, once it is on screen.
    AccessibleNode node(const QString& title, const QString& name, const QString& role = {}) const {
        AccessibleNode n;
        qv::test::waitFor([&] {
            const AccessibleNode w = qv::test::programWindow(m_bus, title);
            return !w.isNull() && !(n = w.find([&](const AccessibleNode& c) {
                                        return c.name() == name && (role.isEmpty() || c.role() == role);
                                    })).isNull() &&
                   n.extents().width() > 0;
        });
        return n;
    }

    QStringList names() const { return qv::test::windowNames(m_bus); }
    // Every control of the window as role:name, for a failure's message.
    QString controls(const QString& title) const {
        QStringList out;
        qv::test::programWindow(m_bus, title).find([&](const AccessibleNode& n) {
            out << n.role() + ':' + n.name();
            return false;
        });
        return out.join('|');
    }

private:
    // Popup menus are no part of the accessibility tree: they are counted as the windows they are.
    static int windowCount() {
        return xdotool({"search", "--onlyvisible", "--classname", "quorvel"}).split('\n', Qt::SkipEmptyParts).size();
    }

    QDBusConnection m_bus;
};

// The first paragraph whose text starts so.
QTextBlock blockStarting(const QTextDocument& doc, const QString& text) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().startsWith(text))
            return b;
    return {};
}

QTextTable* firstTable(const QTextDocument& doc) {
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            return t;
    return nullptr;
}

// One command: the text typed into a paragraph of its own (none: the caret stays where the case before
// left it), what the user does first, how the command is fired, its dialog, what is set there (ending
// with OK), and what the stored note holds afterwards.
struct DialogCase {
    const char* name;
    QString lead;
    std::function<bool(const Driver&)> prepare;
    std::function<bool(const Driver&)> open;
    QString dialog;
    std::function<bool(const Driver&)> use;
    std::function<void(const QTextDocument&)> check;
};

std::function<bool(const Driver&)> shortcut(const QString& keys) {
    return [keys](const Driver&) {
        key(keys);
        return true;
    };
}

// The context menu's submenus, counted from its bottom item (Spell Checking).
enum Submenu { TableMenu = 2, InsertMenu = 3, FormatMenu = 4 };

std::function<bool(const Driver&)> contextMenu(Submenu submenu, int down) {
    return [submenu, down](const Driver& d) { return d.menu(submenu, down); };
}

std::function<bool(const Driver&)> toolbar(const QString& button) {
    return [button](const Driver& d) { return d.click(kEditor, QStringLiteral("push button"), button); };
}

std::function<bool(const Driver&)> keys(const QStringList& sequence) {
    return [sequence](const Driver&) {
        for (const QString& k : sequence)
            key(k);
        return true;
    };
}

TEST(NoteDialogsKeptProgram, EveryDialogsResultIsStoredWithTheEntry) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    const QString picture = env.root() + QStringLiteral("/dot.png");
    {
        QImage dot(24, 16, QImage::Format_RGB32);
        dot.fill(Qt::darkCyan);
        ASSERT_TRUE(dot.save(picture));
    }

    const std::vector<DialogCase> cases = {
        {"paragraph", "Centered", nullptr, contextMenu(FormatMenu, 0), "Paragraph",
         [](const Driver& d) {
             return d.click("Paragraph", "push button", "Center") && d.setSpin("Paragraph", "Before:", 12) &&
                    d.click("Paragraph", "push button", "OK");
         },
         [](const QTextDocument& doc) {
             const QTextBlock b = blockStarting(doc, "Centered");
             ASSERT_TRUE(b.isValid());
             EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
             EXPECT_EQ(b.blockFormat().topMargin(), 12);
         }},
        {"find and replace", "Beta beta", keys({"Home"}), shortcut("ctrl+f"), "Find and Replace",
         [](const Driver& d) {
             // Case sensitive: Find Next passes over "Beta" to "beta", and Replace takes that match.
             const QString w = QStringLiteral("Find and Replace");
             type("beta");
             if (!d.click(w, "check box", "Case sensitive") || !d.click(w, "push button", "Find Next") ||
                 !d.click(w, "page tab", "Replace") || !d.click(w, "combo box", "Replace with:"))
                 return false;
             type("gamma");
             return d.click(w, "push button", "Replace") && d.click(w, "push button", "Cancel");
         },
         [](const QTextDocument& doc) { EXPECT_TRUE(blockStarting(doc, "Beta gamma").isValid()); }},
        {"symbol", "Sign ", nullptr, contextMenu(InsertMenu, 3), "Symbol",
         [](const Driver& d) {
             // The cell in column 1 of row 1 holds code 32 + 28 + 1, "=", in any character set offered.
             const AccessibleNode grid = d.node("Symbol", "Symbol", "filler");
             if (grid.isNull())
                 return false;
             const QRect r = grid.extents();
             qv::test::clickAt(r.topLeft() + QPoint(r.width() * 3 / 56, r.height() * 3 / 16));
             return d.click("Symbol", "push button", "OK");
         },
         [](const QTextDocument& doc) { EXPECT_TRUE(blockStarting(doc, "Sign =").isValid()); }},
        // Ctrl+Shift+T with the Table button out of sight (the window is too narrow for the bar).
        {"insert table", "Table below", keys({"Return"}), shortcut("ctrl+shift+t"), "Insert Table",
         [](const Driver& d) {
             return d.setSpin("Insert Table", "Number of columns:", 2) && d.click("Insert Table", "push button", "OK");
         },
         [](const QTextDocument& doc) {
             QTextTable* t = firstTable(doc);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->columns(), 2);
             EXPECT_EQ(t->rows(), 3);
         }},
        {"table properties", {}, nullptr, contextMenu(TableMenu, -1), "Table Properties",
         [](const Driver& d) {
             return d.setSpin("Table Properties", "Table width:", 80) &&
                    d.click("Table Properties", "push button", "OK");
         },
         [](const QTextDocument& doc) {
             QTextTable* t = firstTable(doc);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(qv::rt::tableStyle(t).widthPercent, 80);
         }},
        {"paste special", "Copied", keys({"shift+Home", "ctrl+c", "End"}), shortcut("ctrl+alt+v"), "Paste Special",
         [](const Driver& d) {
             return d.click("Paste Special", "list item", "Unicode Text") &&
                    d.click("Paste Special", "push button", "OK");
         },
         [](const QTextDocument& doc) { EXPECT_TRUE(blockStarting(doc, "CopiedCopied").isValid()); }},
        {"text wrapping", "Picture ",
         [picture](const Driver&) {
             // Room for every button of the bars: Text Wrapping, and Background after it.
             const QString window = windowTitled(kEditor);
             xdotool({"windowmove", "--sync", window, "0", "0"});
             xdotool({"windowsize", "--sync", window, "1900", "1000"});
             key("ctrl+shift+i");
             if (!focusWindow("Open"))
                 return false;
             type(picture);
             key("Return");
             if (!focusWindow(kEditor))
                 return false;
             key("shift+Left");
             return true;
         },
         toolbar("Text Wrapping"), "Text Wrapping",
         [](const Driver& d) {
             return d.click("Text Wrapping", "graphic", "To left side") &&
                    d.click("Text Wrapping", "push button", "OK");
         },
         [](const QTextDocument& doc) {
             const QList<int> at = qv::rt::picturePositions(&doc);
             ASSERT_EQ(at.size(), 1);
             QTextCursor c(const_cast<QTextDocument*>(&doc));
             c.setPosition(at[0] + 1);
             EXPECT_EQ(qv::rt::pictureInfo(c.charFormat()).align, qv::rt::PictureAlign::LeftFloat);
         }},
        {"background", {}, nullptr,
         toolbar("Background"), "Background",
         [](const Driver& d) {
             return d.click("Background", "push button", "Top Right") && d.setSpin("Background", "Left:", 12) &&
                    d.click("Background", "push button", "OK");
         },
         [](const QTextDocument& doc) {
             EXPECT_EQ(qv::rt::documentBackground(&doc).style, qv::rt::BackgroundStyle::TopRight);
             EXPECT_EQ(doc.rootFrame()->frameFormat().leftMargin(), 12);
         }},
    };

    // The dialogs on screen.
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    const Driver d(bus);
    ASSERT_TRUE(program.start());

    ASSERT_TRUE(focusWindow(QStringLiteral("Quorvel")));
    key("ctrl+n");
    ASSERT_TRUE(focusWindow(QStringLiteral("Untitled - Quorvel")));
    type("Kept");
    ASSERT_TRUE(focusWindow(kEditor));
    ASSERT_TRUE(d.click(kEditor, "page tab", "Description")) << qPrintable(d.names().join('|'));
    ASSERT_TRUE(d.click(kEditor, "text", "Description"));

    bool first = true;
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.lead.isEmpty()) {
            if (!first) {
                key("ctrl+End");
                key("Return");
            }
            type(c.lead);
            first = false;
        }
        if (c.prepare) {
            ASSERT_TRUE(c.prepare(d));
        }
        ASSERT_TRUE(c.open(d));
        ASSERT_TRUE(focusWindow(c.dialog)) << qPrintable(d.names().join('|'));
        ASSERT_TRUE(c.use(d)) << qPrintable(d.controls(c.dialog));
        ASSERT_TRUE(qv::test::waitFor([&] { return windowTitled(c.dialog).isEmpty(); }));
        ASSERT_TRUE(focusWindow(kEditor));
    }

    // Applied and closed with OK.
    key("ctrl+End");
    type("End");
    key("ctrl+s");
    ASSERT_TRUE(d.click(kEditor, "push button", "OK"));
    ASSERT_TRUE(qv::test::waitFor([] { return windowTitled(kEditor).isEmpty(); }));
    EXPECT_TRUE(program.end());

    qv::db::Connection db;
    db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
    qv::db::Query q(db, QStringLiteral("SELECT Description FROM Calendar WHERE Title = 'Kept'"));
    ASSERT_TRUE(q.next());
    QTextDocument note;
    ASSERT_TRUE(qv::rt::readNoteStream(&note, q.blobValue(0)));
    EXPECT_TRUE(note.lastBlock().text().endsWith("End")) << qPrintable(note.toPlainText());
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(note);
    }
    EXPECT_FALSE(q.next());

    // The dialogs' own settings.
    qv::Registry reg(env.registryFile());
    ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Search"));
    EXPECT_TRUE(reg.readBool("CaseSensitive"));
    ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Search\\ReplaceStrings"));
    EXPECT_EQ(reg.readString("String0"), "gamma");
    ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Symbol"));
    EXPECT_EQ(reg.readInteger("Symbol_C"), 1);
    EXPECT_EQ(reg.readInteger("Symbol_R"), 1);
}

} // namespace
