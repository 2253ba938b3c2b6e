#include "platform/ui/TabWidget.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

constexpr int kEdge = 8;                 // the corner band the style may draw anything in
constexpr int kSample = 2 * kEdge + 1;   // corners, and one line of each edge between them
constexpr int kTranslucentRows = 64;     // a taller translucent fill goes to Qt's thread pool

// The target lines that line s of the sample stands for: the edges one to one, the middle line
// for everything between them.
std::pair<int, int> targetLines(int s, int size) {
    if (s < kEdge)
        return {s, s};
    if (s == kEdge)
        return {kEdge, size - kEdge - 1};
    const int t = size - (kSample - s);
    return {t, t};
}

// Fills target with the sample stretched, a run of equal pixels at a time.
void paintStretched(QPainter& p, const QImage& sample, const QRect& target) {
    for (int r = 0; r < kSample; ++r) {
        const auto [y0, y1] = targetLines(r, target.height());
        const auto* line = reinterpret_cast<const QRgb*>(sample.constScanLine(r));
        for (int c = 0; c < kSample;) {
            int e = c;
            while (e + 1 < kSample && line[e + 1] == line[c])
                ++e;
            const QRgb pixel = line[c];
            if (qAlpha(pixel) != 0) {
                const int x0 = targetLines(c, target.width()).first;
                const int x1 = targetLines(e, target.width()).second;
                const QColor color = QColor::fromRgba(qUnpremultiply(pixel));
                const int step = qAlpha(pixel) == 255 ? y1 - y0 + 1 : kTranslucentRows;
                for (int y = y0; y <= y1; y += step)
                    p.fillRect(QRect(target.x() + x0, target.y() + y, x1 - x0 + 1, std::min(step, y1 - y + 1)),
                               color);
            }
            c = e + 1;
        }
    }
}

QImage drawFrame(const QStyle* style, QStyleOptionTabWidgetFrame option, const QSize& size, const QWidget* widget) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    option.rect = QRect(QPoint(0, 0), size);
    QPainter p(&image);
    style->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, widget);
    return image;
}

bool sameFrame(const QStyleOptionTabWidgetFrame& a, const QStyleOptionTabWidgetFrame& b) {
    return a.state == b.state && a.direction == b.direction && a.shape == b.shape && a.lineWidth == b.lineWidth &&
           a.midLineWidth == b.midLineWidth && a.tabBarSize == b.tabBarSize &&
           a.leftCornerWidgetSize == b.leftCornerWidgetSize && a.rightCornerWidgetSize == b.rightCornerWidgetSize &&
           a.tabBarRect == b.tabBarRect && a.selectedTabRect == b.selectedTabRect && a.palette == b.palette;
}

// The frame drawn small; null when its edges do not stretch (then the style draws it whole).
// The last one is kept: every tab widget of a window, and of the next window, draws the same.
QImage frameSample(QStyle* style, const QStyleOptionTabWidgetFrame& option, const QWidget* widget) {
    static QPointer<QStyle> lastStyle;
    static QStyleOptionTabWidgetFrame lastOption;
    static QImage lastSample;
    if (lastStyle == style && sameFrame(lastOption, option))
        return lastSample;
    lastStyle = style;
    lastOption = option;
    lastSample = QImage();
    // Fusion's frame is a fill and straight lines, the same along each edge. A check at a second
    // size keeps a frame that changes along its edges from being stretched.
    if (style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return lastSample;
    const QImage sample = drawFrame(style, option, QSize(kSample, kSample), widget);
    const QSize other(kSample + 3, kSample + 2);
    QImage stretched(other, QImage::Format_ARGB32_Premultiplied);
    stretched.fill(Qt::transparent);
    {
        QPainter p(&stretched);
        paintStretched(p, sample, stretched.rect());
    }
    if (stretched == drawFrame(style, option, other, widget))
        lastSample = sample;
    return lastSample;
}

} // namespace

void TabWidget::paintEvent(QPaintEvent* event) {
    m_stretched = false;
    if (documentMode() || devicePixelRatio() != 1) {
        QTabWidget::paintEvent(event);
        return;
    }
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const QRect pane = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    QPainter p(this);
    const QImage sample =
        pane.width() >= kSample && pane.height() >= kSample ? frameSample(style(), option, this) : QImage();
    if (sample.isNull()) {
        option.rect = pane;
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, this);
        return;
    }
    paintStretched(p, sample, pane);
    m_stretched = true;
}

} // namespace qv
