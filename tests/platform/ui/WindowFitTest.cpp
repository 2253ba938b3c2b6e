/*
 * Checks that windows are kept within the usable part of a screen, first as plain rectangle
 * arithmetic through fitInside, then on real widgets once installWindowFit has been given the
 * application. The widget tests set a size before showing the window, wait until it is exposed,
 * and only then measure, since the fitting shows in the geometry after that. A form with a chosen
 * number of fields serves both the dialog that fits and the one that must scroll. Limits come from
 * the primary screen at run time, so the oversized cases are built relative to it.
 */
#include "platform/ui/WindowFit.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Both client and expected leave out the frame, while the area must hold client and frame
// together. With margins of 4 left, 28 top, 4 right and 4 bottom, a 1280x720 area leaves at most
// 1272x688 for the client, starting at (4, 28).
TEST(FitInside, SizesAndPlacesTheFrameInsideTheArea) {
    const QRect area(0, 0, 1280, 720);
    const QMargins frame(4, 28, 4, 4);
    struct Case {
        const char* what;
        QRect client;
        QRect area;
        QSize minimum;
        QRect expected;
    };
    // Moving in from the bottom right: the left edge becomes 1280 - 4 - 400 = 876 and the top 720
    // - 4 - 300 = 416. Size is limited per axis, so the 2000x100 minimum widens the client only to
    // 1272 and leaves its height at 200.
    const Case cases[] = {
        {"fits: stays", {100, 100, 400, 300}, area, {}, {100, 100, 400, 300}},
        {"too tall at y=40: as tall as the area, at its top", {300, 40, 500, 712}, area, {}, {300, 28, 500, 688}},
        {"off the right and bottom: moved in", {1200, 700, 400, 300}, area, {}, {876, 416, 400, 300}},
        {"left of and above the area: moved in", {-50, -10, 400, 300}, area, {}, {4, 28, 400, 300}},
        {"larger both ways: the whole area", {0, 0, 3000, 2000}, area, {}, {4, 28, 1272, 688}},
        {"a minimum larger than the area gives way", {10, 40, 200, 200}, area, {2000, 100}, {4, 40, 1272, 200}},
        {"a second screen right of the first",
         {100, 100, 400, 300},
         QRect(1920, 0, 1366, 768),
         {},
         {1924, 100, 400, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::fitInside(c.client, frame, c.area, c.minimum), c.expected) << c.what;
}

// A dialog as the forms are built: a column of fields over a row of buttons, OK the default.
struct FormDialog {
    explicit FormDialog(int fields) {
        dialog = std::make_unique<QDialog>();
        auto* column = new QVBoxLayout(dialog.get());
        for (int i = 0; i < fields; ++i) {
            auto* edit = new QLineEdit(dialog.get());
            // The name is how field() finds the edit again.
            edit->setObjectName(QStringLiteral("field%1").arg(i));
            column->addWidget(edit);
        }
        auto* row = new QHBoxLayout;
        row->addStretch();
        ok = new QPushButton(QStringLiteral("OK"), dialog.get());
        ok->setDefault(true);
        cancel = new QPushButton(QStringLiteral("Cancel"), dialog.get());
        row->addWidget(ok);
        row->addWidget(cancel);
        column->addLayout(row);
        QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    }
    // The search goes through all descendants, so it still finds a field that sits inside the
    // scroll area. An index past the last field gives null.
    QLineEdit* field(int i) const { return dialog->findChild<QLineEdit*>(QStringLiteral("field%1").arg(i)); }
    // Owns every widget of the form; ok and cancel are its children and must not be deleted
    // separately.
    std::unique_ptr<QDialog> dialog;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

class WindowFit : public ::testing::Test {
protected:
    void SetUp() override { qv::installWindowFit(qApp); }
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // Maps the widget's corner to global coordinates because a child's own geometry is relative to
    // its parent.
    static bool onScreen(const QWidget* w) { return screen().contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())); }
};

TEST_F(WindowFit, ADialogThatFitsKeepsItsLayoutSizeAndNoScrollArea) {
    FormDialog form(3);
    form.dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.dialog.get(), qv::test::kStateWaitMs));
    EXPECT_EQ(qv::scrolledBody(form.dialog.get()), nullptr);
    // Qt's own adjustment keeps a dialog at least 200 wide.
    EXPECT_EQ(form.dialog->size(), form.dialog->sizeHint().expandedTo(QSize(200, 0)));
}

TEST_F(WindowFit, ATallDialogScrollsItsFieldsAndKeepsItsButtonsOnTheScreen) {
    FormDialog form(60);
    // Without this the form might fit on a very tall screen, and the scrolling checks below would
    // prove nothing.
    ASSERT_GT(form.dialog->sizeHint().height(), screen().height()); // the fault it would have
    form.dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.dialog.get(), qv::test::kStateWaitMs));
    EXPECT_TRUE(screen().contains(form.dialog->frameGeometry()));
    QScrollArea* scroll = qv::scrolledBody(form.dialog.get());
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->isAncestorOf(form.ok));
    EXPECT_TRUE(form.ok->isVisible() && onScreen(form.ok) && onScreen(form.cancel));

    // Tabbing to the last field scrolls it into view; its text goes where the user types.
    form.field(0)->setFocus();
    // Key clicks go to the application's focus widget, which is null while no window is active.
    QApplication::setActiveWindow(form.dialog.get());
    // 59 Tabs lead from field 0 to field 59, each sent to whichever widget the previous one
    // reached.
    for (int i = 1; i < 60; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.field(59));
    // In viewport coordinates, so a field scrolled out of view falls outside the viewport's
    // rectangle.
    const QRect last(form.field(59)->mapTo(scroll->viewport(), QPoint(0, 0)), form.field(59)->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(last));
    QTest::keyClicks(form.field(59), QStringLiteral("last"));
    EXPECT_EQ(form.field(59)->text(), QStringLiteral("last"));
    // The body is no stop of its own: Tab goes on through the buttons and back to the first field,
    // which scrolls back into view.
    for (QWidget* next : std::initializer_list<QWidget*>{form.ok, form.cancel, form.field(0)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    const QRect first(form.field(0)->mapTo(scroll->viewport(), QPoint(0, 0)), form.field(0)->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(first));

    QTest::mouseClick(form.ok, Qt::LeftButton);
    EXPECT_EQ(form.dialog->result(), QDialog::Accepted);
}

TEST_F(WindowFit, FixedAndSavedSizesLargerThanTheScreenGiveWay) {
    QDialog fixed;
    // A fixed size sets minimum and maximum alike, so the dialog can only fit if its minimum gives
    // way too.
    fixed.setFixedSize(screen().width() + 300, 200);
    fixed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixed, qv::test::kStateWaitMs));
    EXPECT_TRUE(screen().contains(fixed.frameGeometry())) << fixed.width();

    // Bounds from a larger screen, set before the window shows.
    QWidget window;
    // Starts near the right edge at twice the screen's width, so it must be both moved and
    // narrowed; the height already fits and has to stay 300.
    window.setGeometry(screen().right() - 100, 50, 2 * screen().width(), 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qv::test::kStateWaitMs));
    EXPECT_TRUE(screen().contains(window.frameGeometry()));
    EXPECT_EQ(window.height(), 300);
}

} // namespace
