/*
 * Checks that qv::deferredStandardIcon returns an icon that asks the style for the real one only
 * when it is first used, and only once for all its copies. A counting style records the requests,
 * and an icon fetched from it directly serves as the reference for each kind of use.
 */
#include "platform/ui/StyleIcons.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The real style, counting the standard icons it is asked to make.
class CountingStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the style it wraps.
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override {
        ++made;
        return QProxyStyle::standardIcon(pixmap, option, widget);
    }
    // Mutable because standardIcon is const.
    mutable int made = 0;
};

QImage painted(const QIcon& icon, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; cleared first, two pictures differ only where the icons
    // do.
    image.fill(Qt::transparent);
    QPainter p(&image);
    icon.paint(&p, image.rect());
    return image;
}

} // namespace

TEST(StyleIcons, MadeOnceOnFirstUseAndDrawnAsTheStylesOwn) {
    CountingStyle style;
    const QIcon eager = style.standardIcon(QStyle::SP_TrashIcon, nullptr, nullptr);
    // Fetching the reference icon was itself counted.
    style.made = 0;
    const struct {
        const char* use;
        std::function<bool(const QIcon&)> same;
    } uses[] = {
        {"pixmap 16", [&](const QIcon& i) { return i.pixmap(16).toImage() == eager.pixmap(16).toImage(); }},
        {"pixmap 32 disabled",
         [&](const QIcon& i) {
             return i.pixmap(32, QIcon::Disabled).toImage() == eager.pixmap(32, QIcon::Disabled).toImage();
         }},
        {"paint 24", [&](const QIcon& i) { return painted(i, 24) == painted(eager, 24); }},
        {"sizes", [&](const QIcon& i) { return i.availableSizes() == eager.availableSizes(); }},
        {"actual size", [&](const QIcon& i) { return i.actualSize(QSize(20, 20)) == eager.actualSize(QSize(20, 20)); }},
        {"null", [&](const QIcon& i) { return !i.isNull() && !eager.isNull(); }},
    };
    for (const auto& u : uses) {
        style.made = 0;
        // A new icon for each use, so that each use has to trigger the making by itself, whatever
        // ran before it.
        const QIcon icon = qv::deferredStandardIcon(QStyle::SP_TrashIcon, &style);
        // Handed to two commands: nothing is made yet.
        QAction small, large;
        small.setIcon(icon);
        large.setIcon(icon);
        EXPECT_EQ(style.made, 0) << u.use;
        EXPECT_TRUE(u.same(small.icon())) << u.use;
        EXPECT_TRUE(u.same(large.icon())) << u.use;
        // Both actions have used their copy by now, yet the style was asked once.
        EXPECT_EQ(style.made, 1) << u.use << ": the copies share one";
    }
}
