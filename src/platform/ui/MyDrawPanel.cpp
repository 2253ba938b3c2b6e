/*
 * Paints a filled, optionally outlined panel, lets OnDraw paint over it, and reports mouse
 * activity as signals. The setters skip equal values and otherwise go through changed(), which
 * repaints only a visible panel.
 */
#include "platform/ui/MyDrawPanel.h"

#include <QMouseEvent>
#include <QPainter>

TMyDrawPanel::TMyDrawPanel(QWidget* owner) : QWidget(owner) {
    resize(100, 100);
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the background, so paintEvent has to cover the whole panel; its fill
    // does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_color = palette().color(QPalette::Button);
    m_borderColor = palette().color(QPalette::Mid);
}

void TMyDrawPanel::changed() {
    // At once, as the panel's users expect after a colour change.
    if (isVisible())
        repaint();
}

void TMyDrawPanel::SetColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void TMyDrawPanel::SetBorderColor(const QColor& color) {
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    changed();
}

void TMyDrawPanel::SetBorders(bool borders) {
    if (borders == m_borders)
        return;
    m_borders = borders;
    changed();
}

void TMyDrawPanel::paintEvent(QPaintEvent*) {
    ++m_paints;
    QPainter p(this);
    p.fillRect(rect(), m_color);
    p.setPen(QPen(m_borders ? m_borderColor : m_color, 0));
    p.setBrush(Qt::NoBrush);
    // An outline reaches one pixel past its rectangle: at width 100 the rectangle is 99 wide,
    // putting the right edge on x = 99.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (OnDraw)
        OnDraw(this, p);
}

void TMyDrawPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void TMyDrawPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit mouseLeft();
}

void TMyDrawPanel::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event);
}

void TMyDrawPanel::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseReleased(event);
    // Letting go outside the panel still emits mouseReleased, but does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
