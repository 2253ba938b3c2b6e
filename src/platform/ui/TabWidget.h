#pragma once

#include <QTabWidget>

namespace qv {

// A tab widget that paints the same pane frame for a fraction of the cost. Qt's raster engine
// hands every translucent line of more than about a hundred pixels to its thread pool, and the
// frame of a large pane is four such lines: a window's first paint spent more on those hand-offs
// than on all its other controls. The frame is drawn small once, and the small drawing's edges are
// stretched over the pane, where its corners and edges hold the same pixels.
class TabWidget : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;
    // Whether the last paint stretched the small frame (false: the style drew it whole).
    bool stretchedFrame() const { return m_stretched; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_stretched = false;
};

} // namespace qv
