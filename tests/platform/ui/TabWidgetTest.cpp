/*
 * Compares qv::TabWidget with a plain QTabWidget pixel by pixel. Both are built by the same
 * function from the same case and style, so a difference in the pictures can come only from the
 * class. stretchedFrame then tells whether the faster-looking result was reached by stretching or
 * left to the style.
 */
#include "platform/ui/TabWidget.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The defaults describe the common case, so an entry names its size and gives further values only
// up to the one it changes.
struct Case {
    const char* name;
    QSize size;
    bool dark = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QTabWidget::TabPosition position = QTabWidget::North;
    bool enabled = true;
    const char* style = "Fusion";
};

template <class T>
std::unique_ptr<QTabWidget> makeTabs(const Case& c, QStyle* style) {
    auto tabs = std::make_unique<T>();
    tabs->setStyle(style);
    tabs->addTab(new QWidget, QStringLiteral("General"));
    tabs->addTab(new QWidget, QStringLiteral("Description"));
    tabs->setLayoutDirection(c.direction);
    tabs->setTabPosition(c.position);
    tabs->setEnabled(c.enabled);
    // Only these three colours change; the rest of the palette stays as it was.
    if (c.dark) {
        QPalette pal = tabs->palette();
        pal.setColor(QPalette::Window, QColor(53, 57, 61));
        pal.setColor(QPalette::Button, QColor(71, 75, 81));
        pal.setColor(QPalette::WindowText, QColor(230, 231, 232));
        tabs->setPalette(pal);
    }
    tabs->resize(c.size);
    tabs->show();
    return tabs;
}

// The frame must look exactly as the style draws it, whatever it is stretched over.
TEST(TabWidgetTest, PaintsThePaneFrameExactlyAsTheStyleDoes) {
    const Case cases[] = {
        {"the editor's size", {531, 353}},
        {"small", {60, 48}},
        {"wide and low", {1000, 60}},
        {"too low to stretch", {300, 30}},
        {"dark palette", {300, 200}, true},
        {"right to left", {300, 200}, false, Qt::RightToLeft},
        {"tabs below", {300, 200}, false, Qt::LeftToRight, QTabWidget::South},
        {"tabs on the left", {300, 200}, false, Qt::LeftToRight, QTabWidget::West},
        {"disabled", {300, 200}, false, Qt::LeftToRight, QTabWidget::North, false},
        {"another style", {300, 200}, false, Qt::LeftToRight, QTabWidget::North, true, "Windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // setStyle does not take ownership, so the style is declared before both widgets and
        // destroyed after them.
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(c.style)));
        ASSERT_TRUE(style);
        auto ours = makeTabs<qv::TabWidget>(c, style.get());
        auto plain = makeTabs<QTabWidget>(c, style.get());
        const QImage mine = ours->grab().toImage();
        const QImage theirs = plain->grab().toImage();
        ASSERT_EQ(mine.size(), theirs.size());
        EXPECT_TRUE(mine == theirs);
        // Stretching is expected from 48 pixels of height up and with Fusion only: 60x48 just
        // qualifies, 300x30 does not, and "Windows" does not at any size.
        const bool stretches = QByteArray(c.style) == "Fusion" && c.size.height() >= 48;
        EXPECT_EQ(static_cast<qv::TabWidget*>(ours.get())->stretchedFrame(), stretches);
    }
}

} // namespace
