/*
 * Checks the box that users drag and resize to set the calendar area. A mouse position is turned
 * into a handle name, the handle into a cursor, and the two together with the position where the
 * drag began into a new rectangle inside the panel. Most tests call these functions directly with
 * plain points and rectangles. The last one installs the editor in a real options dialog and sends
 * it mouse events, where hover, press and held move must come in that order.
 */
#include "app/CalendarAreaEditor.h"
#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "Controls.h"
#include "OptionsDialog.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The panel is the area the box has to stay inside, and kMin the smallest size it may be given.
const QSize kPanel(384, 240);
const QSize kMin(40, 40);

TEST(CalendarAreaTest, HandleZonesInTheirOrder) {
    const QSize box(169, 193);
    struct Case {
        QPoint p;
        const char* handle;
    };
    // Points are relative to the box, and its far edges count as inside: x = 169 still hits the
    // right side. A zone reaches 10 pixels inwards, so (11, 11) has no handle. An empty name
    // stands for the interior, where a drag moves the box.
    const Case cases[] = {{{5, 5}, "LU"},    {{84, 0}, "MU"},    {{0, 0}, "LU"},     {{168, 3}, "RU"},
                          {{169, 10}, "RU"}, {{2, 96}, "ML"},    {{160, 100}, "MR"}, {{0, 190}, "LD"},
                          {{84, 193}, "MD"}, {{165, 185}, "RD"}, {{84, 96}, ""},     {{11, 11}, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(CalendarAreaHandleAt(c.p, box), QLatin1String(c.handle)) << c.p.x() << "," << c.p.y();
    // Where zones meet (a 20-pixel box), the first in order wins.
    EXPECT_EQ(CalendarAreaHandleAt(QPoint(10, 10), QSize(20, 20)), QStringLiteral("LU"));
    EXPECT_EQ(CalendarAreaCursor(QStringLiteral("LU")), Qt::SizeFDiagCursor);
    EXPECT_EQ(CalendarAreaCursor(QStringLiteral("LD")), Qt::SizeBDiagCursor);
    EXPECT_EQ(CalendarAreaCursor(QStringLiteral("MD")), Qt::SizeVerCursor);
    // No handle means moving, hence the cursor with four arrows. Opposite corners share one
    // diagonal.
    EXPECT_EQ(CalendarAreaCursor(QString()), Qt::SizeAllCursor);
}

TEST(CalendarAreaTest, AMinimumBoxCannotShrinkFromAnyHandle) {
    const QRect box(100, 100, 40, 40);
    for (const char* h : {"LU", "MU", "RU", "ML", "MR", "LD", "MD", "RD"}) {
        const QString handle = QLatin1String(h);
        // A grab point 5 pixels inside the edge or corner in question, with 20, the middle of the
        // box, on the axis the handle does not change.
        const QPoint start = handle == QLatin1String("LU")   ? QPoint(5, 5)
                             : handle == QLatin1String("MU") ? QPoint(20, 5)
                             : handle == QLatin1String("RU") ? QPoint(35, 5)
                             : handle == QLatin1String("ML") ? QPoint(5, 20)
                             : handle == QLatin1String("MR") ? QPoint(35, 20)
                             : handle == QLatin1String("LD") ? QPoint(5, 35)
                             : handle == QLatin1String("MD") ? QPoint(20, 35)
                                                             : QPoint(35, 35);
        // Pull every edge 30 pixels inwards.
        const QPoint inwards(start.x() < 20   ? start.x() + 30
                             : start.x() > 20 ? start.x() - 30
                                              : start.x(),
                             start.y() < 20   ? start.y() + 30
                             : start.y() > 20 ? start.y() - 30
                                              : start.y());
        // For RU the mouse goes from (35, 5) to (5, 35), for MU from (20, 5) to (20, 35). Either
        // would take 30 pixels off a box that is already at its minimum, so the size must stay 40
        // x 40.
        const QRect r =
            CalendarAreaDragStep(box, inwards, CalendarAreaCursor(handle), handle, start, box.size(), kPanel, kMin);
        EXPECT_EQ(r.size(), kMin) << h;
    }
}

TEST(CalendarAreaTest, MovingStopsAtTheBordersAndFollowsTheMouse) {
    const QRect box(110, 21, 169, 193);
    const QPoint start(80, 90);
    auto moveTo = [&](QPoint mouse) {
        // The mouse and the start point are both measured from the corner of the box, so their
        // difference is the distance to move: (90, 95) - (80, 90) shifts it by 10 and 5.
        return CalendarAreaDragStep(box, mouse, Qt::SizeAllCursor, QString(), start, box.size(), kPanel, kMin);
    };
    EXPECT_EQ(moveTo(QPoint(90, 95)), QRect(120, 26, 169, 193));
    EXPECT_EQ(moveTo(QPoint(-200, -200)).topLeft(), QPoint(1, 1));
    // One pixel stays free on each side. The furthest corner is 384 - 169 - 1 = 214 across and 240
    // - 193 - 1 = 46 down, and the size does not change.
    EXPECT_EQ(moveTo(QPoint(400, 400)).topLeft(), QPoint(384 - 169 - 1, 240 - 193 - 1));
    // A resize cursor whose handle does not match leaves the box as it is.
    EXPECT_EQ(CalendarAreaDragStep(box, QPoint(0, 0), Qt::SizeVerCursor, QStringLiteral("ML"), start, box.size(),
                                   kPanel, kMin),
              box);
    // A cursor that belongs to no drag does nothing, even with a valid handle.
    EXPECT_EQ(
        CalendarAreaDragStep(box, QPoint(0, 0), Qt::ArrowCursor, QStringLiteral("LU"), start, box.size(), kPanel, kMin),
        box);
}

TEST(CalendarAreaTest, ResizingStopsOnePixelInside) {
    const QRect box(110, 21, 169, 193);
    const QPoint rd(165, 190);
    const QRect grown = CalendarAreaDragStep(box, QPoint(500, 500), Qt::SizeFDiagCursor, QStringLiteral("RD"), rd,
                                             box.size(), kPanel, kMin);
    // The top left corner stays put and the size is cut to what the panel leaves: 384 - 110 - 1 =
    // 273 by 240 - 21 - 1 = 218.
    EXPECT_EQ(grown, QRect(110, 21, 384 - 110 - 1, 240 - 21 - 1));
    const QRect left = CalendarAreaDragStep(box, QPoint(-300, 96), Qt::SizeHorCursor, QStringLiteral("ML"),
                                            QPoint(5, 96), box.size(), kPanel, kMin);
    EXPECT_EQ(left.left(), 1);
    // Dragging the left edge must not shift the right one. It stays at 110 + 169 - 1 = 278 while
    // the left edge stops at 1, so the box grows to 278 wide.
    EXPECT_EQ(left.right(), box.right());
}

TEST(CalendarAreaTest, InstalledBoxDragsAndEnablesApply) {
    qv::test::TestEnvironment env;
    const std::unique_ptr<TOptionsFrm> options = qv::test::newOptionsDialog();
    InstallCalendarAreaEditor(options.get());
    QWidget* box = qv::test::control<TOptionsPaintBox>(options.get(), "CalendarAreaPB");
    QWidget* panel = box->parentWidget();
    // Sizes are set by hand so that the expected positions do not depend on the dialog's own
    // layout.
    panel->resize(kPanel);
    box->setGeometry(110, 21, 169, 193);
    box->show();
    // Switched off first, so that finding it enabled later is the work of the drag. sendEvent
    // delivers at once, and the results can be read without running an event loop.
    qv::test::control<QPushButton>(options.get(), "applyButton")->setEnabled(false);

    // Hover sets the cursor, a press in the interior and a held move drag the box.
    QMouseEvent hover(QEvent::MouseMove, QPointF(80, 90), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &hover);
    EXPECT_EQ(box->cursor().shape(), Qt::SizeAllCursor);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(80, 90), QPointF(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    // A move names no button that caused it; the held one appears only in the set of pressed
    // buttons, which is what tells a drag from a hover.
    QMouseEvent drag(QEvent::MouseMove, QPointF(80, 90), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drag);
    EXPECT_TRUE(qv::test::control<QPushButton>(options.get(), "applyButton")->isEnabled())
        << "a step that changes nothing still counts";
    EXPECT_EQ(box->pos(), QPoint(110, 21));
    QMouseEvent drag2(QEvent::MouseMove, QPointF(90, 100), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drag2);
    // The event lies 10 pixels right of and below the press at (80, 90), so the box goes from
    // (110, 21) to (120, 31).
    EXPECT_EQ(box->pos(), QPoint(120, 31));
    EXPECT_EQ(options->FDragHandle, QString()); // an interior press keeps the previous handle

    // The handles are painted over the box.
    const QImage img = box->grab().toImage();
    // The handle in the top left corner is black at its outer pixel and white further in.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(4, 4), QColor(Qt::white));
}

} // namespace
