/*
 * Puts off building a style's standard icon until something is needed from it. The returned QIcon
 * owns an engine that starts with just the pixmap id and the style. Painting, size queries and
 * additions go through icon(), which builds the real icon on the first call and reuses it
 * afterwards; key() and clone() leave it unbuilt.
 */
#include "platform/ui/StyleIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace qv {

namespace {

class DeferredStyleIconEngine : public QIconEngine {
public:
    DeferredStyleIconEngine(QStyle::StandardPixmap pixmap, QStyle* style) : m_pixmap(pixmap), m_style(style) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    // Builds the standard icon first, so the addition joins it and is not overwritten by a later
    // build.
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        icon().addFile(fileName, size, mode, state);
    }
    QString key() const override { return QStringLiteral("qv.deferredstyle"); }
    QIconEngine* clone() const override {
        auto* e = new DeferredStyleIconEngine(m_pixmap, m_style);
        // The flag travels with the icon: a copy of an unbuilt engine still builds its own on
        // first use.
        e->m_icon = m_icon;
        e->m_made = m_made;
        return e;
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }

private:
    QIcon& icon() {
        if (!m_made) {
            // Set before the lookup, so a null result, or no style at all, is kept and not tried
            // again.
            m_made = true;
            QStyle* style = m_style ? m_style.data() : QApplication::style();
            if (style)
                m_icon = style->standardIcon(m_pixmap);
        }
        return m_icon;
    }

    QStyle::StandardPixmap m_pixmap;
    // Becomes null if the style is destroyed before the first use; icon() then falls back to the
    // application's style.
    QPointer<QStyle> m_style;
    QIcon m_icon;
    bool m_made = false;
};

} // namespace

QIcon deferredStandardIcon(QStyle::StandardPixmap pixmap, QStyle* style) {
    return QIcon(new DeferredStyleIconEngine(pixmap, style));
}

} // namespace qv
