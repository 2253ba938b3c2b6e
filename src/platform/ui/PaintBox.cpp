/*
 * Two widgets that leave their drawing to an onPaint callback and report the pointer through
 * signals; without a callback they draw nothing. PaintBox works out clicks itself, while
 * PaintButton inherits them from QAbstractButton.
 */
#include "platform/ui/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace qv {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    // Without tracking, mouseMoved would come only while a button is held down.
    setMouseTracking(true);
}

void PaintBox::setHint(const QString& hint) {
    if (hint == m_hint)
        return;
    m_hint = hint;
    // Only schedules a paint, so several changes in a row can share one.
    update();
}

void PaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (onPaint)
        onPaint(p);
}

void PaintBox::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void PaintBox::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit mouseLeft();
}

void PaintBox::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event->position().toPoint());
}

void PaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

PaintButton::PaintButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void PaintButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (onPaint)
        onPaint(p);
}

void PaintButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    emit mouseEntered();
}

void PaintButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    emit mouseLeft();
}

} // namespace qv
