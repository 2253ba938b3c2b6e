#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QPainter;

namespace qv {

// A transparent area its owner paints: a hint text the painting may show, and a small tag.
class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget* parent = nullptr);

    QString hint() const { return m_hint; }
    void setHint(const QString& hint);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    std::function<void(QPainter&)> onPaint;

signals:
    void mouseEntered();
    void mouseLeft();
    void mouseMoved(const QPoint& pos);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_hint;
    int m_tag = 0;
};

// A button its owner paints (a window's own close box): heard as a push button whose press action
// clicks it, as a mouse click does. Not a Tab stop, as the close box of a window frame is not.
class PaintButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaintButton(QWidget* parent = nullptr);

    std::function<void(QPainter&)> onPaint;

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace qv
