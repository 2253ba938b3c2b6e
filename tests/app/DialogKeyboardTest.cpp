// Every dialog of the program used from the keyboard alone: Tab visits its fields in reading order,
// a dialog with OK has a default button for Enter, and Esc closes it as Cancel does.
#include "platform/ui/AccessibleNames.h"
#include "platform/winmsg/ModalDialog.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "dialogs/DialogTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString describe(const QWidget* w) {
    if (!w)
        return QStringLiteral("nothing");
    QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        if (const QWidget* p = w->parentWidget())
            name = p->objectName() + QLatin1Char('/') + w->metaObject()->className();
    return name;
}

QRect onDialog(const QWidget* w, const QWidget* dialog) {
    return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size());
}

// `next` comes before `prev` as a reader goes: clearly above it without being a column further
// right, or on its row and to its left.
bool readBefore(const QRect& prev, const QRect& next) {
    const bool sameRow = next.center().y() >= prev.top() && next.center().y() <= prev.bottom();
    if (sameRow)
        return next.center().x() < prev.left();
    return next.bottom() < prev.top() && next.left() < prev.right();
}

bool tabbable(const QWidget* w, const QWidget* dialog) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && w->window() == dialog &&
           !w->focusProxy();
}

// Where a reader starts: the topmost of the fields Tab can reach, the leftmost of a row.
QWidget* firstField(QWidget* dialog) {
    QWidget* first = nullptr;
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
        if (tabbable(w, dialog) && (!first || readBefore(onDialog(first, dialog), onDialog(w, dialog))))
            first = w;
    return first;
}

// The fields Tab visits from the first one, until it comes round again. Tab first walks the parts
// of a date field; a field that keeps Tab for itself (a text box, a table) is left with Ctrl+Tab, as
// a user leaves it.
QList<QWidget*> tabWalk(QWidget* dialog) {
    QList<QWidget*> visited;
    QWidget* first = firstField(dialog);
    if (!first)
        return visited;
    first->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == first; }, qv::test::kStateWaitMs))
        return visited;
    visited << first;
    for (int step = 0; step < 200; ++step) {
        QWidget* here = QApplication::focusWidget();
        for (int part = 0; part < 8 && QApplication::focusWidget() == here; ++part)
            QTest::keyClick(here, Qt::Key_Tab);
        if (QApplication::focusWidget() == here)
            QTest::keyClick(here, Qt::Key_Tab, Qt::ControlModifier);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == here || now == first || visited.contains(now))
            break;
        visited << now;
    }
    return visited;
}

QPushButton* okButton(QWidget* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisible() && qv::spokenCaption(b->text()) == QLatin1String("OK"))
            return b;
    return nullptr;
}

class DialogKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env = std::make_unique<qv::test::TestEnvironment>(false);
    }
    // Shows the dialog as the active window.
    static std::unique_ptr<QWidget> open(const qv::test::DialogRow& row) {
        std::unique_ptr<QWidget> dialog = row.open();
        if (!dialog)
            return dialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), qv::test::kStateWaitMs));
        QApplication::setActiveWindow(dialog.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get(), qv::test::kStateWaitMs));
        return dialog;
    }
    std::unique_ptr<qv::test::TestEnvironment> env;
    qv::test::DialogRecorder recorder;
};

// The check itself: Tab going from a field up to the one above it is caught.
TEST(DialogKeyboardCheck, ATabOrderAgainstTheLayoutIsCaught) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* top = new QLineEdit(&dialog);
    auto* middle = new QLineEdit(&dialog);
    auto* bottom = new QLineEdit(&dialog);
    for (QWidget* w : {top, middle, bottom})
        layout->addWidget(w);
    QWidget::setTabOrder(top, bottom);
    QWidget::setTabOrder(bottom, middle);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qv::test::kStateWaitMs));
    const QList<QWidget*> walk = tabWalk(&dialog);
    ASSERT_EQ(walk, (QList<QWidget*>{top, bottom, middle}));
    EXPECT_FALSE(readBefore(onDialog(top, &dialog), onDialog(bottom, &dialog)));
    EXPECT_TRUE(readBefore(onDialog(bottom, &dialog), onDialog(middle, &dialog)));
}

TEST_F(DialogKeyboard, TabVisitsEveryDialogsFieldsInReadingOrder) {
    for (const qv::test::DialogRow& row : qv::test::dialogTable()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> dialog = open(row);
        ASSERT_TRUE(dialog);
        const QList<QWidget*> walk = tabWalk(dialog.get());
        EXPECT_FALSE(walk.isEmpty()) << "no field takes the focus";
        QStringList wrong;
        for (int i = 1; i < walk.size(); ++i)
            if (readBefore(onDialog(walk[i - 1], dialog.get()), onDialog(walk[i], dialog.get())))
                wrong << describe(walk[i - 1]) + QStringLiteral(" -> ") + describe(walk[i]);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("\n  ")).toStdString();
        QStringList missed;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // Of a row of exclusive buttons Tab visits the checked one; the arrow keys move along.
            auto* b = qobject_cast<QAbstractButton*>(w);
            if (b && b->autoExclusive() && !b->isChecked())
                continue;
            // A button kept from the focus has no other way in from the keyboard.
            const bool shunned = b && b->isVisible() && b->isEnabled() && b->focusPolicy() == Qt::NoFocus &&
                                 b->shortcut().isEmpty() && !b->objectName().startsWith(QLatin1String("qt_"));
            if ((tabbable(w, dialog.get()) && !walk.contains(w)) || shunned)
                missed << describe(w);
        }
        EXPECT_TRUE(missed.isEmpty()) << "Tab never reaches " << missed.join(QStringLiteral(", ")).toStdString();
        dialog->hide();
    }
}

TEST_F(DialogKeyboard, EnterHasADefaultButtonAndEscClosesEveryDialogAsCancel) {
    for (const qv::test::DialogRow& row : qv::test::dialogTable()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> window = open(row);
        ASSERT_TRUE(window);
        if (QPushButton* ok = okButton(window.get())) {
            QPushButton* byDefault = nullptr;
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->isVisible() && b->isDefault())
                    byDefault = b;
            EXPECT_EQ(byDefault, ok) << "Enter presses " << describe(byDefault).toStdString();
        }
        QWidget* field = firstField(window.get());
        ASSERT_TRUE(field);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, qv::test::kStateWaitMs))
            << "Esc left it open";
        // A tool window (Find) has no result; a dialog ends as Cancel ends it.
        if (auto* dialog = qobject_cast<QDialog*>(window.get())) {
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        }
        // Closed, the dialog no longer counts as open for the desktop, the tray and the hotkey.
        EXPECT_FALSE(ModalDialogActive) << "the modal flag stayed up after Esc";
        window.reset();
        EXPECT_FALSE(ModalDialogActive) << "the modal flag stayed up after the dialog went";
        ModalDialogActive = false;
    }
}

} // namespace
