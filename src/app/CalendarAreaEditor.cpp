/*
 * Lets the user move and resize a box over a preview picture with the mouse. An event filter on
 * the box stores the start point, handle and size of a press in the form. Moves without the left
 * button set the cursor from the handle under the mouse; moves with it read that cursor back to
 * decide what the drag does, so the hover has to come first. The hit test and the drag arithmetic
 * are free functions that work on plain values, and the filter applies their result to the box.
 */
#include "app/CalendarAreaEditor.h"

#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "app/PaintHelpers.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

namespace {

bool inside(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// The event filter that makes a plain widget the calendar-area box.
class CalendarAreaEditor : public QObject {
public:
    // The box is the parent, so the filter is deleted along with it.
    CalendarAreaEditor(TOptionsFrm* form, QWidget* box, QWidget* preview)
        : QObject(box), m_form(form), m_box(box), m_preview(preview) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_box)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            press(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            move(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::Paint:
            paint();
            // Returning true keeps the event from the widget, so this drawing replaces its own.
            return true;
        default:
            return false;
        }
    }

private:
    void press(QMouseEvent* e) {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const QPoint p = e->position().toPoint();
        m_form->FDragStartX = p.x();
        m_form->FDragStartY = p.y();
        const QString handle = CalendarAreaHandleAt(p, m_box->size());
        // A press off the handles leaves the previous handle stored. That does no harm under the
        // move cursor, for which CalendarAreaDragStep() ignores the handle.
        if (!handle.isEmpty())
            m_form->FDragHandle = handle;
        // Needed for the right and bottom edges, whose new size is counted from the size at the
        // press.
        m_form->FDragStartWidth = m_box->width();
        m_form->FDragStartHeight = m_box->height();
    }

    void move(QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        if (!(e->buttons() & Qt::LeftButton)) {
            m_box->setCursor(CalendarAreaCursor(CalendarAreaHandleAt(p, m_box->size())));
            return;
        }
        // A widget without a cursor of its own reports its parent's, so the attribute is tested
        // first. The arrow used instead starts no drag.
        const Qt::CursorShape cursor =
            m_box->testAttribute(Qt::WA_SetCursor) ? m_box->cursor().shape() : Qt::ArrowCursor;
        if (!CalendarAreaCursorDrags(cursor))
            return;
        m_form->SetApplyEnabled(true);
        const QWidget* panel = m_box->parentWidget();
        const QRect r = CalendarAreaDragStep(m_box->geometry(), p, cursor, m_form->FDragHandle,
                                             QPoint(m_form->FDragStartX, m_form->FDragStartY),
                                             QSize(m_form->FDragStartWidth, m_form->FDragStartHeight),
                                             panel ? panel->size() : QSize(), m_box->minimumSize());
        if (r != m_box->geometry())
            m_box->setGeometry(r);
    }

    void paint() {
        QPainter p(m_box);
        QPoint offset = m_box->pos();
        // Goes through global coordinates, so the box need not be a child of the preview.
        if (m_preview)
            offset = m_preview->mapFromGlobal(m_box->mapToGlobal(QPoint(0, 0)));
        const QString hint = m_box->toolTip().isEmpty() ? QStringLiteral("Calendar Area") : m_box->toolTip();
        DrawCalendarAreaBox(p, m_box->size(), offset, m_form->FPreviewTint, hint, m_box->font());
    }

    TOptionsFrm* m_form;
    QWidget* m_box;
    QWidget* m_preview; // the picture the box lies over
};

} // namespace

// Each handle is an 11-pixel square, both ends included. In a box of 200 by 100, "MU" covers x 95
// to 105 and y 0 to 10. Where squares overlap in a small box the first match wins, and a point off
// all of them gives an empty string.
QString CalendarAreaHandleAt(const QPoint& P, const QSize& Box) {
    const int W = Box.width(), H = Box.height(), w2 = W / 2, h2 = H / 2;
    const int x = P.x(), y = P.y();
    if (inside(x, 0, 10) && inside(y, 0, 10))
        return QStringLiteral("LU");
    if (inside(x, w2 - 5, w2 + 5) && inside(y, 0, 10))
        return QStringLiteral("MU");
    if (inside(x, W - 10, W) && inside(y, 0, 10))
        return QStringLiteral("RU");
    if (inside(x, 0, 10) && inside(y, h2 - 5, h2 + 5))
        return QStringLiteral("ML");
    if (inside(x, W - 10, W) && inside(y, h2 - 5, h2 + 5))
        return QStringLiteral("MR");
    if (inside(x, 0, 10) && inside(y, H - 10, H))
        return QStringLiteral("LD");
    if (inside(x, w2 - 5, w2 + 5) && inside(y, H - 10, H))
        return QStringLiteral("MD");
    if (inside(x, W - 10, W) && inside(y, H - 10, H))
        return QStringLiteral("RD");
    return {};
}

Qt::CursorShape CalendarAreaCursor(const QString& Handle) {
    if (Handle == QLatin1String("LU") || Handle == QLatin1String("RD"))
        return Qt::SizeFDiagCursor;
    if (Handle == QLatin1String("RU") || Handle == QLatin1String("LD"))
        return Qt::SizeBDiagCursor;
    if (Handle == QLatin1String("MU") || Handle == QLatin1String("MD"))
        return Qt::SizeVerCursor;
    if (Handle == QLatin1String("ML") || Handle == QLatin1String("MR"))
        return Qt::SizeHorCursor;
    // An empty handle ends here: the inside of the box moves it as a whole.
    return Qt::SizeAllCursor;
}

// These are the five shapes CalendarAreaCursor() can return.
bool CalendarAreaCursorDrags(Qt::CursorShape Cursor) {
    return Cursor == Qt::SizeAllCursor || Cursor == Qt::SizeHorCursor || Cursor == Qt::SizeVerCursor ||
           Cursor == Qt::SizeFDiagCursor || Cursor == Qt::SizeBDiagCursor;
}

// Mouse and Start are relative to the box, which matters for the arithmetic. When the left or top
// edge moves, the origin follows the mouse, so x - x0 is only the step since the last move and is
// added to the present position. When the right or bottom edge moves, the origin stays, so the
// difference is the whole way since the press and is added to StartSize.
QRect CalendarAreaDragStep(const QRect& Box, const QPoint& Mouse, Qt::CursorShape Cursor, const QString& Handle,
                           const QPoint& Start, const QSize& StartSize, const QSize& Panel, const QSize& Minimum) {
    int L = Box.x(), T = Box.y(), W = Box.width(), H = Box.height();
    const int x = Mouse.x(), y = Mouse.y(), x0 = Start.x(), y0 = Start.y();
    const int PW = Panel.width(), PH = Panel.height();
    const int minW = Minimum.width(), minH = Minimum.height();

    if (Cursor == Qt::SizeAllCursor) {
        int left = x + L - x0;
        // Keeps the box at least one pixel inside the panel. With a panel 300 wide and a box of
        // 100, a left of 230 becomes 300 - 100 - 1 = 199, and a left of 0 or less becomes 1.
        if (left < 1 || left + W >= PW)
            left = left > 0 ? PW - W - 1 : 1;
        int top = y + T - y0;
        if (!(top > 0 && top + H < PH))
            top = top > 0 ? PH - H - 1 : 1;
        return QRect(left, top, W, H);
    }

    // Cursor and handle must agree for an edge to move; if they do not, all four flags stay false
    // and the box comes back unchanged.
    bool leftEdge = false, topEdge = false, rightEdge = false, bottomEdge = false;
    if (Cursor == Qt::SizeHorCursor) {
        leftEdge = Handle == QLatin1String("ML");
        rightEdge = Handle == QLatin1String("MR");
    } else if (Cursor == Qt::SizeVerCursor) {
        topEdge = Handle == QLatin1String("MU");
        bottomEdge = Handle == QLatin1String("MD");
    } else if (Cursor == Qt::SizeFDiagCursor) {
        leftEdge = topEdge = Handle == QLatin1String("LU");
        rightEdge = bottomEdge = Handle == QLatin1String("RD");
    } else if (Cursor == Qt::SizeBDiagCursor) {
        rightEdge = topEdge = Handle == QLatin1String("RU");
        leftEdge = bottomEdge = Handle == QLatin1String("LD");
    } else {
        return Box;
    }

    if (leftEdge) {
        // The right edge stays fixed. With L = 50, W = 100 and a mouse step of 10, left becomes 60
        // and the width 90. A step of 70 would leave 30, so with a minimum of 40 left stops at 150
        // - 40 = 110.
        const int right = L + W;
        int left = x + L - x0;
        if (left < 1 || W + x0 - x < minW)
            left = left > 0 ? right - minW : 1;
        L = left;
        W = right - left;
    }
    if (topEdge) {
        // The same for the top, with the bottom edge fixed.
        const int bottom = T + H;
        int top = y + T - y0;
        if (top < 1 || H + y0 - y < minH)
            top = top > 0 ? bottom - minH : 1;
        T = top;
        H = bottom - top;
    }
    if (rightEdge) {
        // A start width of 100 dragged 30 to the right gives 130. With L = 50 in a panel of 160
        // that would pass the edge, so W becomes 160 - 50 - 1 = 109.
        const int w = x + StartSize.width() - x0;
        if (w > minW && w + L < PW)
            W = w;
        else if (w > minW)
            W = PW - L - 1;
        else
            W = minW;
    }
    if (bottomEdge) {
        // The same limits as for the width, with the last two cases in the other order.
        const int h = y + StartSize.height() - y0;
        if (h > minH && h + T < PH)
            H = h;
        else if (!(h > minH))
            H = minH;
        else
            H = PH - T - 1;
    }
    return QRect(L, T, W, H);
}

void InstallCalendarAreaEditor(TOptionsFrm* Form) {
    if (!Form)
        return;
    QWidget* box = Form->calendarArea();
    // Only raises the minimum, never lowers it. At 40 pixels the middle handle covers 15 to 25,
    // clear of the corners at 0 to 10 and 30 to 40.
    if (box->minimumWidth() < 40 || box->minimumHeight() < 40)
        box->setMinimumSize(std::max(40, box->minimumWidth()), std::max(40, box->minimumHeight()));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    box->setFont(f);
    // Without tracking, Qt sends moves only while a button is held; hovering would then never set
    // the cursor a drag depends on.
    box->setMouseTracking(true);
    box->installEventFilter(new CalendarAreaEditor(Form, box, Form->previewImage()));
}
