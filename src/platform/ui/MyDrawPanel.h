#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

// A flat panel, optionally outlined, whose owner draws its content after the fill.
class TMyDrawPanel : public QWidget {
    Q_OBJECT
public:
    explicit TMyDrawPanel(QWidget* owner = nullptr);

    QColor Color() const { return m_color; }
    QColor BorderColor() const { return m_borderColor; }
    bool Borders() const { return m_borders; }
    // Each setter repaints at once, and only when the value changes.
    void SetColor(const QColor& color);
    void SetBorderColor(const QColor& color);
    void SetBorders(bool borders);

    // Called at the end of every paint, with the panel's painter.
    std::function<void(TMyDrawPanel*, QPainter&)> OnDraw;
    // How many times the panel painted itself (a change that repaints shows here).
    int paintCount() const { return m_paints; }

signals:
    void mouseEntered();
    void mouseLeft();
    void mousePressed(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void changed();
    QColor m_color;
    QColor m_borderColor;
    bool m_borders = true;
    int m_paints = 0;
};
