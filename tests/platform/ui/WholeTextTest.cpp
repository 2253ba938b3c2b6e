#include "platform/ui/WholeText.h"
#include "IdleCaret.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A form as the program's are: a line edit, an editable combo box and a button, held whole.
struct Form {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* line = new QLineEdit(window.get());
    QComboBox* combo = new QComboBox(window.get());
    QPushButton* button = new QPushButton(QStringLiteral("OK"), window.get());

    Form() {
        combo->setEditable(true);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(line);
        layout->addWidget(combo);
        layout->addWidget(button);
        qv::holdWholeText(window.get());
        window->show();
        window->activateWindow();
    }
    // Gives edit the keyboard, as a click would, once the window is active.
    bool focus(QLineEdit* edit) {
        edit->setFocus(Qt::MouseFocusReason);
        return qv::test::waitFor([&] { return edit->hasFocus() && window->isActiveWindow(); });
    }
};

// Every line edit of a form holds a stored value whole, and past a length its caret stays lit with
// its timer stopped: an idle form with a long value paints nothing. A short value's caret blinks on,
// and blinks again once a long value was cut short and the field is focused anew.
TEST(WholeText, LongValuesAreHeldWholeAndKeepTheCaretSteady) {
    Form form;
    struct Case {
        const char* what;
        QLineEdit* edit;
        int letters;
        bool blinks;
    };
    const Case cases[] = {
        {"line edit, short", form.line, 20, true},
        {"line edit, long", form.line, 1000000, false},
        {"combo box, short", form.combo->lineEdit(), 20, true},
        {"combo box, long", form.combo->lineEdit(), 1000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit->setText(QString(c.letters, QLatin1Char('w')));
        EXPECT_EQ(c.edit->text().size(), c.letters);
        ASSERT_TRUE(form.focus(c.edit));
        const qv::test::IdleCaret idle = qv::test::watchIdleCaret(c.edit);
        EXPECT_EQ(idle.paints > 0, c.blinks) << idle.paints << " paints";
        EXPECT_EQ(idle.ticks > 0, c.blinks) << idle.ticks << " ticks of the caret's timer";
    }

    // Away and back on a long value: still; cut short and focused anew: the caret blinks again.
    form.line->setText(QString(1000000, QLatin1Char('w')));
    ASSERT_TRUE(form.focus(form.line));
    EXPECT_EQ(qv::test::watchIdleCaret(form.line).ticks, 0);
    form.button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(form.focus(form.line));
    EXPECT_EQ(qv::test::watchIdleCaret(form.line).ticks, 0);
    form.line->setText(QStringLiteral("short"));
    form.button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(form.focus(form.line));
    const qv::test::IdleCaret again = qv::test::watchIdleCaret(form.line);
    EXPECT_GT(again.ticks, 0);
    EXPECT_GT(again.paints, 0);
}

} // namespace
