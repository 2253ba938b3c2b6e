#include "platform/ui/TypeAhead.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The window a command is given on: a field that must get nothing typed for the new window, and a
// shortcut of its own that must not run while keys pass on.
struct Opener {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* field = new QLineEdit(window.get());
    int shortcutRuns = 0;

    Opener() {
        window->setWindowTitle(QStringLiteral("opener"));
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(field);
        auto* command = new QAction(window.get());
        command->setShortcut(QKeySequence(Qt::Key_D));
        QObject::connect(command, &QAction::triggered, [this] { ++shortcutRuns; });
        window->addAction(command);
        window->show();
        window->activateWindow();
        field->setFocus();
    }
};

// The window the command opens: a button first (never focused by Tab here), then its two fields.
struct Opened {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* first = new QLineEdit(window.get());
    QLineEdit* second = new QLineEdit(window.get());

    explicit Opened(bool focusFirst) {
        window->setWindowTitle(QStringLiteral("opened"));
        auto* layout = new QVBoxLayout(window.get());
        auto* button = new QPushButton(QStringLiteral("Help"), window.get());
        button->setFocusPolicy(Qt::ClickFocus);
        layout->addWidget(button);
        layout->addWidget(first);
        layout->addWidget(second);
        if (focusFirst)
            first->setFocus();
    }
    void open() {
        window->show();
        window->activateWindow();
        qv::passTypeAheadTo(window.get());
    }
};

// Keys as the window system delivers them to the window it sends them to, through its shortcuts, with no
// event handled in between (which would let the new window's activation in).
void type(QWidget* window, const QString& text) {
    for (const QChar c : text) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, key, mods, QString(c));
        qt_handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, key, mods, QString(c));
    }
}

class TypeAhead : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QTest::qWaitForWindowActive(opener.window.get()));
        ASSERT_FALSE(qv::typeAheadPending());
    }
    void TearDown() override {
        // Whatever a case left open ends with its windows.
        opened.reset();
        EXPECT_FALSE(qv::typeAheadPending());
    }
    Opener opener;
    std::unique_ptr<Opened> opened;
};

TEST_F(TypeAhead, KeysBeforeTheWindowIsActiveGoToItsFocusFieldInOrderAndRunNoShortcut) {
    for (const bool focusFirst : {true, false}) {
        SCOPED_TRACE(focusFirst ? "a field focused" : "no field focused: the first Tab reaches");
        opener.field->clear();
        opener.shortcutRuns = 0;
        opened = std::make_unique<Opened>(focusFirst);
        opened->open();
        // Before any event is handled the window is not active yet: these keys reach the opener.
        ASSERT_FALSE(opened->window->isActiveWindow());
        ASSERT_TRUE(qv::typeAheadPending());
        type(opener.window.get(), QStringLiteral("Dd Lunch"));
        EXPECT_EQ(opened->first->text(), QStringLiteral("Dd Lunch"));
        EXPECT_EQ(opened->second->text(), QString());
        EXPECT_EQ(opener.field->text(), QString());
        EXPECT_EQ(opener.shortcutRuns, 0);
        // Active, it takes its own keys; nothing passes on any more.
        ASSERT_TRUE(QTest::qWaitForWindowActive(opened->window.get()));
        EXPECT_FALSE(qv::typeAheadPending());
        type(opened->window.get(), QStringLiteral(" at one"));
        EXPECT_EQ(opened->first->text(), QStringLiteral("Dd Lunch at one"));
        opened.reset();
        opener.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(opener.window.get()));
    }
}

// Whatever ends the wait before the window takes the keyboard leaves later keys where they land.
TEST_F(TypeAhead, AClickElsewhereOrTheWindowGoingEndsThePassingOn) {
    struct Case {
        const char* what;
        std::function<void(Opener&, Opened&)> end;
    };
    const Case cases[] = {
        {"a click in the opener", [](Opener& o, Opened&) { QTest::mouseClick(o.field, Qt::LeftButton); }},
        {"the window hidden", [](Opener&, Opened& w) { w.window->hide(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opener.field->clear();
        opened = std::make_unique<Opened>(true);
        opened->open();
        type(opener.window.get(), QStringLiteral("ab"));
        c.end(opener, *opened);
        type(opener.window.get(), QStringLiteral("c"));
        EXPECT_FALSE(qv::typeAheadPending());
        EXPECT_EQ(opened->first->text(), QStringLiteral("ab"));
        EXPECT_EQ(opener.field->text(), QStringLiteral("c"));
        opened.reset();
    }
    // Gone before it was active: the same.
    opener.field->clear();
    opened = std::make_unique<Opened>(true);
    opened->open();
    opened.reset();
    type(opener.window.get(), QStringLiteral("d"));
    EXPECT_EQ(opener.field->text(), QStringLiteral("d"));
}

} // namespace
